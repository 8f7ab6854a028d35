#pragma once
// What the airframe, equipment and damage reports of the technical chat last sent.
#include <cstdint>

namespace SimulationSystem
{
struct STechnoChatGun
{
  std::uint8_t m_bOverheat = 0;
  std::uint8_t m_bDamaged = 0;
  std::uint8_t m_bEmpty = 0;
  double m_dBlink = 0.0;
};

struct STechnoChatReports
{
  static constexpr int GUNS = 12;
  static constexpr int TRIMMERS = 3;

  double m_dGear = 0.0;
  double m_dAirBrakes = 0.0;
  double m_dGunsightDistance = 0.0;
  double m_dGunsightBase = 0.0;
  double m_dGunsightAngle = 0.0;
  std::int32_t m_iFlapMotion = 0;
  std::int32_t m_iFlapPosition = -1;
  std::int32_t m_Trimmers[TRIMMERS] = {};
  std::int32_t m_iStabilizer = 0;
  std::int32_t m_iContactAltitude = 0;
  std::int32_t m_iRadioVolume = -1;
  std::int32_t m_iSelectorA = -1;
  std::int32_t m_iSelectorB = -1;
  std::int32_t m_iGunsightMode = 0;
  std::int32_t m_iCargo = 0;
  std::uint8_t m_uTailWheel = 0;
  std::uint8_t m_uControlMode = 0;
  std::int8_t m_iAltimeterSetting = -1;
  std::int8_t m_iRadioChannel = -1;
  // Maintenance: the previous states of refuel, rearm and repair, and the repair item reported.
  std::uint8_t m_Maintenance[3] = {};
  std::uint8_t m_uRepairItem = 0;
  std::uint8_t m_bParkingBrake = 0;
  std::uint8_t m_bAirBrakesDamaged = 0;
  std::uint8_t m_TrimmersDamaged[TRIMMERS] = {};
  std::uint8_t m_bStabilizerDamaged = 0;
  // Items 561..570 by code − 561; 564 shares 562's flag.
  std::uint8_t m_ControlDamage[10] = {};
  std::uint8_t m_bMaintenanceOffered = 0;
  std::uint8_t m_Lights[7] = {};
  std::uint8_t m_bCanopy = 0;
  std::uint8_t m_bCanopyJammed = 0;
  std::uint8_t m_bReleaseToggle = 0;
  // Items 511..514: cockpit values 8, 10, 12 and 13.
  std::uint8_t m_CockpitValues[4] = {};
  std::uint8_t m_bBombFuse = 0;
  std::uint8_t m_bInjection = 0;
  std::uint8_t m_bOxygenDamaged = 0;
  std::uint8_t m_bOxygenValve = 0;
  std::uint8_t m_bOxygenLow = 0;
  std::uint8_t m_TankLeaks[5] = {};
  // Raised by a leaking pipeline tank each pass; the tips take it.
  std::uint8_t m_bLeakNotice = 0;
  STechnoChatGun m_Guns[GUNS];
};
} // namespace SimulationSystem
