#pragma once
// What an aircraft keeps of its guns' firing between steps: the weapon-group triggers with their
// click flags, the one service timer, the muzzle-flash groups, the dispersion generator and the
// cartridge-case limit; and the pure helpers the firing code draws on.
#include "turrets/GunServices.h"

#include <cstdint>

namespace SimulationSystem
{

struct SWeaponGroupTrigger
{
  bool m_bExists = false;
  bool m_bHeld = false;
  // 0..1, the cockpit button's travel.
  double m_dButtonPosition = 0.0;
};

struct SGunFiringState
{
  static constexpr int GROUPS = 4;
  static constexpr int FLASH_GROUPS = 6;
  static constexpr int GUNS = 12;
  static constexpr double DEFAULT_MIN_CASE_TIME = 0.1;

  SWeaponGroupTrigger m_Groups[GROUPS];
  // Read and cleared by the sound arguments.
  bool m_bGroupWentDown = false;
  bool m_bGroupWentUp = false;
  // −1 marks a gun movement seen while a service was starting.
  double m_dServiceTimer = 0.0;
  double m_FlashTimers[FLASH_GROUPS] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
  double m_FlashValues[FLASH_GROUPS] = {};
  std::uint32_t m_uDispersionState = 0;
  double m_dMinCartridgeCaseTime = DEFAULT_MIN_CASE_TIME;
  // Milliseconds of the monotonic clock, compared modulo 2^32.
  std::uint32_t m_LastCaseTime[GUNS] = {};
  bool m_CaseEjected[GUNS] = {};
};

// Whether a case may go now: never ejected, or at least minSeconds since the last, both counts of
// the same millisecond clock that wraps at 2^32.
bool isCaseDue(bool ejected, std::uint32_t nowMs, std::uint32_t lastMs, double minSeconds);

// The monotonic millisecond clock, as a count that wraps.
std::uint32_t caseClockMs();
} // namespace SimulationSystem
