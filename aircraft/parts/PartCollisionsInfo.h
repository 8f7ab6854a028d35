#pragma once
// What an aircraft gathers for one flight-model item during a world step: the impulses and
// angular impulses, each summed weighted by its own magnitude, until the next flight-model step
// turns them into a force and a moment on the item.
#include <cstdint>

namespace SimulationSystem
{
// The collision response's anchor of a contact with another body on the item.
struct SPartContact
{
  // Id of the body in contact; 0 when none.
  std::int32_t m_iBodyId = 0;
  double m_Anchor[3] = {};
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
  SPartContact m_Contact;

  void resetContact() { m_Contact = SPartContact(); }
};
} // namespace SimulationSystem
