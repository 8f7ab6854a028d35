#pragma once
// What an aircraft gathers for one flight-model item during a world step: the impulses and
// angular impulses, each summed weighted by its own magnitude, until the next flight-model step
// turns them into a force and a moment on the item.
#include <cstdint>

namespace Collision
{
class CConvexInstance;
}

namespace SimulationSystem
{
// A slow first touch of another body's part holds the item to it by a spring until the parts slide
// apart; all zero without an anchor.
struct SContactAnchor
{
  const Collision::CConvexInstance* m_pOtherPart = nullptr;
  double m_LocalPoint[3] = {};      // item's frame
  double m_WorldPoint[3] = {};      // this step
  double m_OtherLocalPoint[3] = {}; // the other body's frame
  double m_OtherWorldPoint[3] = {};
  double m_Separation[3] = {}; // other world point − world point
  double m_dSeparationLength = 0.0;
};

struct SPartCollisionsInfo
{
  // Items of an aircraft at most.
  static constexpr int MAX_ITEMS = 200;

  // Σ |J| · J, world axes.
  double m_ForceSum[3] = {};
  // Σ |L| · L, world axes.
  double m_MomentSum[3] = {};
  std::uint8_t m_bForcePending = 0;
  std::uint8_t m_bMomentPending = 0;
  SContactAnchor m_Anchor;

  void resetAnchor() { m_Anchor = SContactAnchor(); }
};
} // namespace SimulationSystem
