/*
 * Declares one class per state id of the searchlight's state machine. Each counts its own steps in
 * update() and gives the next state in evaluate(). None refers to another: what passes between
 * them, the target and the last tracking direction, goes through the owning CSpotlight.
 */
#pragma once
// The searchlight's four behaviours: dark (idle), the sweep around a candidate (search), the
// random sweep of the sky or of a target area (random search) and the beam on one aircraft (track).
#include "ai/common/StateMachine.h"
#include "objects/WorldState.h"

#include <cstdint>

namespace SimulationSystem
{
class CSpotlight;

class CSLIdle : public AI::CState<CSpotlight>
{
public:
  explicit CSLIdle(CSpotlight* owner);
  void enter(std::int32_t previous) override;
  void update(float dt) override;
  std::int32_t evaluate() override;

private:
  std::int32_t m_iSteps = 0;
};

class CSLRandomSearch : public AI::CState<CSpotlight>
{
public:
  explicit CSLRandomSearch(CSpotlight* owner);
  void enter(std::int32_t previous) override;
  void update(float dt) override;
  std::int32_t evaluate() override;

private:
  std::int32_t m_iSteps = 0;
  std::int32_t m_iOffsetChange = 0;
  std::int32_t m_iBaseChange = 0;
  Vec3d m_Offset{};
  Vec3d m_Base{0.0, 1.0, 0.0};
};

class CSLSearch : public AI::CState<CSpotlight>
{
public:
  // Limits the looks for a candidate that fail in a row, not steps.
  static constexpr std::int32_t MAX_MISSES = 8;
  static constexpr std::int32_t CANDIDATE_HOLD = 150;
  static constexpr double CLOSING = 0.008;

  explicit CSLSearch(CSpotlight* owner);
  void enter(std::int32_t previous) override;
  void update(float dt) override;
  std::int32_t evaluate() override;

  std::int32_t getCandidate() const { return m_iCandidate; }
  double getCloseness() const { return m_fCloseness; }

private:
  void renewOffset();

  std::int32_t m_iSteps = 0;
  std::int32_t m_iChange = 0;
  std::int32_t m_iMisses = 0;
  std::int32_t m_iCandidate = -1;
  // 0 stands for the fully open cone and 1 for a closed one; it creeps toward the candidate's
  // nearness and so stays within 0..1.
  double m_fCloseness = 0.0;
  Vec3d m_Offset{};
  Vec3d m_Base{0.0, 1.0, 0.0};
};

class CSLTrack : public AI::CState<CSpotlight>
{
public:
  // Limits single missed steps since the track began, unlike the looks of CSLSearch.
  static constexpr std::int32_t MAX_MISSES = 100;
  static constexpr float LIT_BY_OTHERS = 2.001f;
  static constexpr int DROP_BELOW = 80;
  static constexpr double AREA_MARGIN = 1.1;

  explicit CSLTrack(CSpotlight* owner);
  void enter(std::int32_t previous) override;
  void update(float dt) override;
  std::int32_t evaluate() override;

  std::int32_t getMisses() const { return m_iMisses; }

private:
  // Set by update() and read by evaluate(); only enter() clears it.
  bool m_bLost = false;
  std::int32_t m_iSteps = 0;
  std::int32_t m_iMisses = 0;
};
} // namespace SimulationSystem
