#pragma once
// The technical chat of a player-flown aircraft: the state it last reported for every item, the
// pass gate (at most eight passes a second of wall-clock time) and the posting of items to the
// simulation thread's out-queue (out-message 59: item code, value, optional extra value).
#include "aircraft/technochat/TechnoChatReports.h"

#include <cstdint>

namespace SimulationSystem
{
class IObjectWorld;

// What the engine reports last sent for one engine; −1 unset.
struct STechnoChatEngine
{
  std::int32_t m_iThrottle = -1;
  std::int32_t m_iAltitudeThrottle = -1;
  std::int32_t m_iPitchPosition = -1;
  std::int32_t m_iPitchControl = -1;
  std::int32_t m_iMixture = -1;
  std::int32_t m_iTurbo = -1;
  std::int32_t m_iSuperchargerGear = -1;
  std::int32_t m_iAECSFlag = -1;
  std::int32_t m_iAECSBoolean = -1;
  std::int32_t m_iIgnitionSwitch = -1;
  std::int32_t m_iIgnitionMode = -1;
  std::int32_t m_iCriticalMode = -1;
  std::int32_t m_iWaterRadiator = -1;
  std::int32_t m_iOilRadiator = -1;
  std::int32_t m_iInnerCowl = -1;
  std::int32_t m_iOuterCowl = -1;
  std::int32_t m_iSelection = -1;
  std::int32_t m_iEngineCommand = -1;
  std::int32_t m_iStartFailure = -1;
  std::int32_t m_iEngineFailure = -1;
  std::int32_t m_iConditionLevel = -1;
  static constexpr std::uint8_t HEALTHY = 0;
  static constexpr std::uint8_t REDUCED = 1;
  static constexpr std::uint8_t DEAD = 2;

  std::uint8_t m_uEfficiency = HEALTHY;
  std::uint8_t m_bFeathered = 0;
  std::uint8_t m_bManualPitch = 0;
  std::uint8_t m_bOilManual = 0;
  std::uint8_t m_bWaterManual = 0;
  std::uint8_t m_bFirstDamage = 0;
  std::uint8_t m_bSecondDamage = 0;
  std::uint8_t m_bTurboDamage = 0;
  std::uint8_t m_bWaterLeak = 0;
  std::uint8_t m_bOilLeak = 0;
  // Codes 365 and 369: 0 unset, 1 not engaged, 2 engaged, 3 engaged and active.
  std::uint8_t m_Interlocks[2] = {};
};

class CTechnoChat
{
public:
  static constexpr std::uint32_t PASS_PERIOD_MS = 125;
  static constexpr int ENGINES = 4;
  static constexpr std::int32_t UNSET = -1;

  CTechnoChat();

  // Adds dt to the time gathered since the last pass. True when a pass runs now: the gathered
  // time moves to passTime.
  bool beginPass(double dt, double& passTime);
  // Where the items of a pass go.
  void setWorld(IObjectWorld* world) { m_pWorld = world; }

  // One item, whatever was sent before.
  void post(std::int32_t code, float value, float extra = 0.0f) const;
  // The percent rule: sent when last is set and now differs from it; now is always stored.
  void postChange(std::int32_t code, std::int32_t& last, std::int32_t now) const;
  // The flag rule: becoming true sends 1, becoming false sends 0.
  void postFlag(std::int32_t code, std::uint8_t& flag, bool on) const;
  // Sent as 1 the first time the condition holds; the flag is never cleared.
  void postOnce(std::int32_t code, std::uint8_t& flag, bool on) const;

  STechnoChatEngine m_Engines[ENGINES];
  std::int32_t m_iAllEngines = UNSET;
  std::int32_t m_iCommonStartFailure = UNSET;
  // Flags of codes 8, 9, 377, 390 and 409.
  std::uint8_t m_bAirStart = 0;
  std::uint8_t m_bAutoThrottleLimit = 0;
  std::uint8_t m_bAutoPitch = 0;
  std::uint8_t m_bAutoMixture = 0;
  std::uint8_t m_bAutoRadiators = 0;
  // The airframe, equipment and damage reports.
  STechnoChatReports m_Reports;

private:
  IObjectWorld* m_pWorld = nullptr;
  double m_dGathered = 0.0;
  std::uint32_t m_uLastPass;
};
} // namespace SimulationSystem
