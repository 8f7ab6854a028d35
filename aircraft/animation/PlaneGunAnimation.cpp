// The guns' animation arguments and the cockpit's ammunition counters, once per step with the
// aircraft's animation state.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/GunDrawAnimation.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// Walks the fitted gun slots and turns each gun's state into list entries, then hands the same
// slot to the cockpit counters. A slot may have a carriage without a gun, so the carriage comes
// first and the rest is skipped when there is no gun. Argument numbers come mostly from the gun,
// its slot or its draw animations, and a negative one means there is nothing to push. Three plane
// types have their digit drums driven after the loop instead of by the counters.
constexpr const char* ANIMATION_METHOD = "SimulationSystem::CPlane::getAnimationState";
constexpr std::uint16_t FLAGS_SMOOTH = 1;
constexpr std::uint16_t FLAGS_SNAPSHOT = 2;
constexpr std::uint16_t FLAGS_CYCLIC = 0x80;
// The cyclic and snapshot bits together: 0x80 | 2.
constexpr std::uint16_t FLAGS_CYCLIC_SNAPSHOT = 0x82;
constexpr std::int32_t ARG_ROUNDS_LEFT = 9049;
constexpr int ROUNDS_LEFT_GUNS = 4;
constexpr double ROUNDS_LEFT_SCALE = 0.001;
// One 360th, which turns degrees into a share of a full turn.
constexpr double TURN_SHARE = 0.002777777777777778;
// This type's belt shows nothing while its magazine is nearly spent.
constexpr int BELT_HIDDEN_TYPE = 73;
constexpr std::int32_t ARG_COCKPIT_DIGITS = 477;

// The gun records keep doubles; the list takes them as floats, within 0..1.
void pushArg(CQuickVector<SAnimationVal>& list, std::int32_t id, double value, std::uint16_t flags)
{
  CPlane::animationArg_push_back(list, id, float(value), flags);
}

// The gun's own argument k when the gun has it; its value is read only then.
const TVK::CGun::SArgument* gunArg(const TVK::CGun& gun, int k)
{
  const TVK::CGun::SArgument& arg = gun.m_Arguments[k];
  return arg.m_iIdx >= 0 ? &arg : nullptr;
}

// A gun without a belt counts as empty, and a negative count is raised to 0.
int roundsLeft(const TVK::CGun& gun)
{
  return gun.m_pAmmunitionBelt ? std::max(0, gun.m_pAmmunitionBelt->m_iRoundsLeft) : 0;
}
} // namespace

void CPlane::gunsAnimation(CQuickVector<SAnimationVal>& list)
{
  for (int g = 0; g < m_iFittedGunSlots; ++g)
  {
    const SPlaneGun& gun = m_Guns[g];
    if (gun.m_pCarriage && gun.m_pCarriage->getGunPositionArgIdx() >= 0)
      pushArg(list, gun.m_pCarriage->getGunPositionArgIdx(), gun.m_pCarriage->getGunPositionArg(), FLAGS_SMOOTH);
    // The two calls below rely on this test, as they use the gun pointer without checking it
    // again.
    if (!gun.m_pGun)
      continue;
    gunArguments(list, g);
    gunCounters(g);
  }
  // These types are not in the list that leads gunCounters to the digit drums, so their drums
  // advance once per step, here. Gun l writes its three drum positions to cockpit argument 477 +
  // l.
  if (m_planeType == 41 || m_planeType == 42 || m_planeType == 70)
    for (int l = 0; l < 2; ++l)
    {
      gunBulletsDigitsCountersSimulate(l);
      for (int m = 0; m < 3; ++m)
        setCockpitArg(ARG_COCKPIT_DIGITS + l, m, float(m_Guns[l].m_DrumPositions[m]));
    }
}

void CPlane::gunArguments(CQuickVector<SAnimationVal>& list, int g)
{
  const SPlaneGun& slot = m_Guns[g];
  const TVK::CGun& gun = *slot.m_pGun;
  const TVK::CAmmunitionBelt* belt = gun.m_pAmmunitionBelt;
  if (slot.m_iFireButtonArgIdx >= 0)
    pushArg(list, slot.m_iFireButtonArgIdx, slot.m_dTriggerPosition, FLAGS_SMOOTH);
  for (int k : {TVK::CGun::GUN_ARG_SAFETY_LOCK, TVK::CGun::GUN_ARG_TRIGGER})
    if (const TVK::CGun::SArgument* arg = gunArg(gun, k))
      pushArg(list, arg->m_iIdx, arg->m_dValue, FLAGS_SMOOTH);
  // The index comes from the gun's argument, but the value is asked from the gun and not taken
  // from the stored field.
  if (const TVK::CGun::SArgument* arg = gunArg(gun, TVK::CGun::GUN_ARG_FIRING_PIN))
    pushArg(list, arg->m_iIdx, gun.getFiringPinPosition(), FLAGS_SMOOTH);
  if (const TVK::CGun::SArgument* arg = gunArg(gun, TVK::CGun::GUN_ARG_AMMUNITION_MOVING); arg && belt)
  {
    // With one cartridge left type 73 pushes 0.0, and with two it pushes the stored value. The
    // argument is still pushed when hidden, so the belt is actively set to nothing.
    const bool hidden = m_planeType == BELT_HIDDEN_TYPE && belt->getNumCartridgesInMagazine(gun.m_iAmmunitionBeltPosition) < 2;
    pushArg(list, arg->m_iIdx, hidden ? 0.0 : arg->m_dValue, FLAGS_CYCLIC);
  }
  magazineArgument(list, g);
  if (const TVK::CGun::SArgument* arg = gunArg(gun, TVK::CGun::GUN_ARG_HIDE_AMMUNITION))
    pushArg(list, arg->m_iIdx, gun.getHideAmmunitionArg(), FLAGS_SNAPSHOT);
  for (int k : {TVK::CGun::GUN_ARG_AZIMUTH_DEVIATION, TVK::CGun::GUN_ARG_ELEVATION_DEVIATION})
    if (const TVK::CGun::SArgument* arg = gunArg(gun, k))
      pushArg(list, arg->m_iIdx, arg->m_dValue / TVK::g_DegToRad * TURN_SHARE + 0.5, FLAGS_SMOOTH);
  if (const TVK::CGun::SArgument* arg = gunArg(gun, TVK::CGun::GUN_ARG_RELOADING))
    pushArg(list, arg->m_iIdx, arg->m_dValue, FLAGS_CYCLIC_SNAPSHOT);
  for (int k = 0; k < gun.getGunDrawAnimationsCount(); ++k)
  {
    const TVK::CGunDrawAnimation* draw = gun.getGunDrawAnimation(k);
    // A null entry is reported and passed over; the loop goes on with the next animation.
    if (!draw)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, ANIMATION_METHOD, "ASSERTE!");
    else if (draw->getDrawArgumentIdx() >= 0)
      pushArg(list, draw->getDrawArgumentIdx(), draw->getValue(), draw->m_bSmoothAsPeriodic ? FLAGS_CYCLIC : FLAGS_SMOOTH);
  }
  if (slot.m_iReservedMagazinesArgIdx >= 0)
  {
    const double n = slot.m_iMaxReservedMagazines;
    double value = 1.0;
    if (n > 0.5)
    {
      // Splits 0 to 1 into n + 1 equal bands and aims at the middle of one. With n = 3 the band is
      // 0.25 wide: four magazines give 0.125 and one gives 0.875, the same as no belt. When n is
      // zero the value stays 1.0.
      const double a = 1.0 / (n + 1.0);
      value = belt ? 1.0 - (belt->getNumMagazines(gun.m_iAmmunitionBeltPosition) - 1 + 0.5) * a : 1.0 - a * 0.5;
    }
    pushArg(list, slot.m_iReservedMagazinesArgIdx, value, FLAGS_SNAPSHOT);
  }
  if (slot.m_iFlashAnimationArgIdx >= 0)
    pushArg(list, slot.m_iFlashAnimationArgIdx, slot.m_dFlashValue, 0);
  // Only slots 0 to 3 have this argument: 9049, 9059, 9069 and 9079. 250 rounds are pushed as
  // 0.25.
  if (g < ROUNDS_LEFT_GUNS)
    pushArg(list, ARG_ROUNDS_LEFT + 10 * g, roundsLeft(gun) * ROUNDS_LEFT_SCALE, FLAGS_SNAPSHOT);
}

// The magazine record the payload gives the slot; an index beyond the records reads nothing.
void CPlane::magazineArgument(CQuickVector<SAnimationVal>& list, int g)
{
  const TVK::CGun& gun = *m_Guns[g].m_pGun;
  const std::int32_t m = gunAmmunitionIndex(g);
  // -1 is the ordinary answer for a slot with no record and passes silently; any other index
  // outside the array is reported below.
  if (m == -1)
    return;
  if (m < 0 || m >= MAX_GUN_AMMUNITIONS)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, ANIMATION_METHOD, "ASSERTE!");
    return;
  }
  const SGunAmmunition& magazine = m_GunAmmunitions[m];
  // Both the capacity and the current count come from the record, while the gun turns them into
  // the argument's value.
  if (const TVK::CGun::SArgument* arg = gunArg(gun, TVK::CGun::GUN_ARG_ROUNDS_IN_MAGAZINE))
    pushArg(list, arg->m_iIdx, gun.getCartridgesInMagazineArg(magazine.m_iMaxRoundsInMagazine, magazine.m_iRoundsInMagazine),
            FLAGS_SMOOTH);
}
} // namespace SimulationSystem
