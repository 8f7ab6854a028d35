// The cockpit's gun indicators: the rounds counters' drums, the cylindrical counter and the ready
// and cocking lamps, computed with the aircraft's animation state.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Fraction of a turn a drum moves per call. One digit is 0.1 of a turn, or 5.5 steps, so moving to
// the next digit takes six calls, the last cut short by the snap in moveDrum.
constexpr double DRUM_STEP = 1.0 / 55.0;
constexpr int DRUM_DIGITS = 10;
constexpr std::int32_t ARG_CYLINDRICAL_COUNTER = 470;
constexpr std::int32_t ARG_COCKING_LAMP = 473;
constexpr std::int32_t ARG_READY_LAMP = 476;
constexpr int MAX_LAMP_INDEX = 3;
// Larger than the lamp's whole range of 0 to 1, so with the clamp a single call takes the lamp
// fully on or fully off.
constexpr double READY_LAMP_STEP = 1.0 / 0.6;
constexpr double COCKING_PHASE_STEP = 1.0 / 6.0;
constexpr double COCKING_VALUE_STEP = 0.275;
// This type shows its cocking lamps among the ready lamps, two guns on.
constexpr int COCKING_ON_READY_TYPE = 25;
constexpr const char* COUNTER_ARGUMENT_TEXT =
  "Error in CPlane::cylindricalAmmoCounterAnimation() method: invalid function argument";
constexpr const char* COUNTER_AMMUNITION_TEXT = "Error in CPlane::cylindricalAmmoCounterAnimation() method: invalid gun ammunition";
constexpr const char* COUNTER_DIVISION_TEXT =
  "Error in CPlane::cylindricalAmmoCounterAnimation() method: divide by zero, invalid counter size";

// The signed way round the drum from position to point, within (−0.5, 0.5].
double drumDistance(double point, double position)
{
  double d = point - position;
  // Removing the nearest whole turn picks the near side: from 0.0 to 0.9 the raw 0.9 becomes -0.1.
  d -= std::floor(d + 0.5);
  return d;
}

// The shorter way from digit c to t round the ten positions; an exact half keeps the direction.
bool drumDirection(int c, int t, bool previous)
{
  // Counts the digits going down when c < t and going up otherwise, wrapping between 0 and 9. From
  // 9 to 0 it is 1 going up, so the result is true; from 2 to 9 it is 3 going down, so false.
  const int way = c < t ? c - t + DRUM_DIGITS : t - c + DRUM_DIGITS;
  if (way == DRUM_DIGITS / 2)
    return previous;
  return c < t ? way > DRUM_DIGITS / 2 : way < DRUM_DIGITS / 2;
}

void moveDrum(double& position, int digit, bool up)
{
  const double point = digit * 0.1;
  const double before = drumDistance(point, position);
  if (before == 0.0)
    return;
  position += up ? DRUM_STEP : -DRUM_STEP;
  position -= std::floor(position);
  const double after = drumDistance(point, position);
  // The steps do not divide 0.1 evenly, so the drum would pass over its digit. A change of sign in
  // the distance puts it exactly on the point, and the next call then returns early.
  if (after == 0.0 || (after > 0.0) != (before > 0.0))
    position = point;
}

// LEAST (waits for the cockpit instruments' power readings): the cockpit counts as powered.
bool isCockpitPowered(int)
{
  return true;
}
} // namespace

std::int32_t CPlane::gunBulletsDigitsCountersSimulate(int gun)
{
  if (gun < 0 || gun >= MAX_GUNS || !m_Guns[gun].m_pGun)
    return TVK::RESULT_NOTHING_TO_DO;
  SPlaneGun& g = m_Guns[gun];
  const TVK::CGun& flightGun = *g.m_pGun;
  const int rounds = flightGun.m_pAmmunitionBelt ? flightGun.m_pAmmunitionBelt->getRoundsLeft(flightGun.m_iAmmunitionBeltPosition) : 0;
  // Units, tens and hundreds: 347 gives 7, 4 and 3. Thousands are dropped, so 1250 shows as 250.
  const int targets[3] = {rounds % 10, rounds / 10 % 10, rounds / 100 % 10};
  for (int k = 0; k < 3; ++k)
  {
    const int target = targets[k] == DRUM_DIGITS ? 0 : targets[k];
    if (target != g.m_Digits[k])
    {
      // Chosen only when the digit changes, then kept while the drum travels over later calls. It
      // needs the old digit, so it must come before m_Digits[k] is overwritten.
      g.m_DrumDirections[k] = drumDirection(g.m_Digits[k], target, g.m_DrumDirections[k]);
      g.m_Digits[k] = target;
    }
    moveDrum(g.m_DrumPositions[k], g.m_Digits[k], g.m_DrumDirections[k]);
  }
  return TVK::RESULT_OK;
}

// Shows the share used up, 0 for full and 1 for empty. A counterSize of 0 takes the size from the
// gun's ammunition record instead.
std::int32_t CPlane::cylindricalAmmoCounterAnimation(int gun, int argIndex, int counterSize)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::cylindricalAmmoCounterAnimation";
  if (gun < 0 || gun >= MAX_GUNS || argIndex < 0 || argIndex > MAX_LAMP_INDEX || counterSize < 0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD, "%s", COUNTER_ARGUMENT_TEXT);
  const std::int32_t index = gunAmmunitionIndex(gun);
  if (index == -1)
    return TVK::RESULT_NOTHING_TO_DO;
  if (index < 0 || index >= MAX_GUN_AMMUNITIONS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD, "%s", COUNTER_AMMUNITION_TEXT);
  const TVK::CGun* flightGun = m_Guns[gun].m_pGun.get();
  const TVK::CAmmunitionBelt* belt = flightGun ? flightGun->m_pAmmunitionBelt : nullptr;
  double rounds = belt ? belt->getRoundsLeft(flightGun->m_iAmmunitionBeltPosition) : 0;
  if (counterSize > 0)
  {
    // The size is subtracted once at most. With a size of 100, 150 rounds become 50 and show 0.5;
    // 250 become 150, which min limits to a full counter, 0.
    if (counterSize < rounds)
      rounds -= counterSize;
    setCockpitArg(ARG_CYLINDRICAL_COUNTER, argIndex, float(1.0 - std::min(rounds / counterSize, 1.0)));
    return TVK::RESULT_OK;
  }
  const SGunAmmunition& ammunition = m_GunAmmunitions[index];
  // The loaded magazine counts along with the reserved ones: 3 reserved magazines of 50 rounds
  // give 200, so 150 rounds left show 0.25.
  const double capacity = double(ammunition.m_iReservedMagazines + 1) * ammunition.m_iMaxRoundsInMagazine;
  if (capacity == 0.0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, METHOD, "%s", COUNTER_DIVISION_TEXT);
  setCockpitArg(ARG_CYLINDRICAL_COUNTER, argIndex, float(1.0 - std::min(rounds / capacity, 1.0)));
  return TVK::RESULT_OK;
}

void CPlane::gunReadyLampAnimation(int gun, int argIndex)
{
  if (gun < 0 || gun >= MAX_GUNS || !m_Guns[gun].m_pGun)
    return;
  SGunLamps& lamp = m_GunLamps[gun];
  lamp.m_bReadyRising = m_Guns[gun].m_pGun->isReadyForFire();
  lamp.m_dReady = std::clamp(lamp.m_dReady + (lamp.m_bReadyRising ? READY_LAMP_STEP : -READY_LAMP_STEP), 0.0, 1.0);
  if (m_pAeroplane && argIndex >= 0 && argIndex <= MAX_LAMP_INDEX)
    setCockpitArg(ARG_READY_LAMP, argIndex, isCockpitPowered(m_planeType) ? float(lamp.m_dReady) : 0.0f);
}

void CPlane::gunCockingLampAnimation(int gun, int argIndex)
{
  if (gun < 0 || gun >= MAX_GUNS || !m_Guns[gun].m_pGun)
    return;
  SGunLamps& lamp = m_GunLamps[gun];
  const bool ready = m_Guns[gun].m_pGun->isReadyForFire();
  // m_bCockingToggle holds the readiness the lamp has already answered. A change during a running
  // animation is not lost: it is compared again once the animation ends.
  if (!lamp.m_bCockingAnimating && ready != lamp.m_bCockingToggle)
  {
    lamp.m_bCockingAnimating = true;
    const double old = lamp.m_dCockingPhase;
    lamp.m_dCockingPhase += COCKING_PHASE_STEP;
    // Past 5/6 the lamp restarts from 0 with a lower goal: a phase of 1 becomes 1/3. One step of
    // 0.275 does not reach that, so this move takes two calls, while an ordinary 1/6 takes one.
    if (old > 5.0 / 6.0)
    {
      lamp.m_dCocking = 0.0;
      lamp.m_dCockingPhase -= 5.0 / 6.0;
    }
  }
  if (lamp.m_bCockingAnimating)
  {
    lamp.m_dCocking = std::min(lamp.m_dCocking + COCKING_VALUE_STEP, lamp.m_dCockingPhase);
    if (lamp.m_dCocking >= lamp.m_dCockingPhase)
    {
      lamp.m_bCockingAnimating = false;
      lamp.m_bCockingToggle = !lamp.m_bCockingToggle;
    }
  }
  const float value = float(std::clamp(lamp.m_dCocking, 0.0, 1.0));
  if (m_planeType == COCKING_ON_READY_TYPE)
    setCockpitArg(ARG_READY_LAMP, gun - 2, value);
  else
    setCockpitArg(ARG_COCKING_LAMP, argIndex, value);
}
} // namespace SimulationSystem
