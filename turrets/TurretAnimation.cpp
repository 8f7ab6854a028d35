/*
 * Turns the turret's state into animation arguments: ids, each with a value and flags. Positions,
 * axes and guns write into a map keyed by id, where a later write replaces an earlier one, so the
 * visiting order decides who owns a shared id. The turret then copies that map into the caller's
 * list and appends its own damage, sight, visor, sway and hatch arguments, for which no such
 * merging happens. On the receiving side the base class takes the arguments first, and the values
 * worked out locally are written over them.
 */
#include "turrets/Turret.h"

#include "crew/character/BotCharacter.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/GunDrawAnimation.h"
#include "simulation/SimulationThread.h"
#include "turrets/TurretsMachineGun.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t ARG_ALWAYS = 1;
constexpr std::int32_t ARG_SWAY = 660;
// These are bits of one flag word and may be combined: the literals 10 and 130 further down
// contain FLAGS_SNAPSHOT, the second together with FLAGS_CYCLIC.
constexpr std::uint16_t FLAGS_SMOOTH = 1;
constexpr std::uint16_t FLAGS_SNAPSHOT = 2;
constexpr std::uint16_t FLAGS_CYCLIC = 128;
constexpr std::uint16_t FLAGS_SWAY_RECEIVED = 512;
constexpr float FIRE_LIGHT_ON = 1.0f;
constexpr float FIRE_LIGHT_OFF = 0.81f;
constexpr float GROUPS_ALIVE = 0.001f;

// Finds or creates the entry and overwrites both value and flags, so the last caller for an id
// wins completely.
void put(CPhysicsBody::CCommandMap& arguments, std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal& arg = arguments.findOrInsert(id);
  arg.m_iId = id;
  arg.setValue(value);
  arg.m_uFlags = flags;
}

// Appends without looking for an entry of the same id, unlike put; a second push of an id leaves
// two entries in the list.
void push(CQuickVector<SAnimationVal>& list, std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal arg;
  arg.m_iId = id;
  arg.setValue(value);
  arg.m_uFlags = flags;
  list.push_back(arg);
}

// A control argument: 0.5 at rest, 0 and 1 at full speed either way.
float controlValue(double rate, double speed)
{
  // A speed of 0.01 or less reads as rest, which also keeps the division away from zero. A rate of
  // 0.3 at speed 0.6 gives 0.5 + 0.25 = 0.75, and a rate beyond the speed is clamped to an end.
  return speed > 0.01 ? float(std::clamp(0.5 + 0.5 * rate / speed, 0.0, 1.0)) : 0.5f;
}

// The visor's argument of an axis at its current angle.
float visorValue(const CVisorController::SAxis& axis)
{
  // Maps the angle linearly from its limits to the argument's range: with limits -90 to 90 and
  // arguments 0 to 1, an angle of 45 gives 135 / 180 = 0.75.
  return axis.m_fArgMin + (axis.m_fCurrent - axis.m_fMin) / (axis.m_fMax - axis.m_fMin) * (axis.m_fArgMax - axis.m_fArgMin);
}

const CBotCharacter* gunnerFigure(const CTurret& turret)
{
  ICrewMember* crew = turret.getCrewMember();
  return crew ? dynamic_cast<const CBotCharacter*>(crew->getCrewBody()) : nullptr;
}

// The gun's fire and cocking argument ids of the position, then its arguments.
void putGunArguments(CTurretsGun& gun, const SGunAnimation& animation, CPhysicsBody::CCommandMap& arguments)
{
  // The fire id goes in the low 16 bits and the cocking id in the high 16. Going through uint16_t
  // first keeps a negative fire id from spreading its sign bits over the cocking half. The ids are
  // set before the state is collected because the collection writes under them.
  gun.setAnimationArgs(std::uint32_t(std::uint16_t(animation.m_FireArg)) |
                       std::uint32_t(std::uint16_t(animation.m_CockingArg)) << 16);
  gun.getAnimationState(arguments);
}

// Other positions in index order, then the previous one, then the current one last.
template <class F>
void forPositionsCurrentLast(std::int32_t count, std::int32_t current, F&& visit)
{
  // The previous index wraps round: with 4 positions and current 0 it is 3, and the order is 1, 2,
  // 3, 0. With a single position previous equals current, and the test below keeps it from being
  // visited twice.
  const std::int32_t previous = current - 1 < 0 ? count - 1 : current - 1;
  for (std::int32_t p = 0; p < count; ++p)
    if (p != previous && p != current)
      visit(p);
  if (previous != current)
    visit(previous);
  visit(current);
}
} // namespace

void CTurretsAxis::getAnimationState(CPhysicsBody::CCommandMap& arguments) const
{
  // A cycled axis is marked cyclic instead of smooth.
  const std::uint16_t cycle = m_bIsCycled ? FLAGS_CYCLIC : FLAGS_SMOOTH;
  // Linear between the two ends: m_dValue 0 gives the minimum argument and 1 the maximum. With
  // ends -1 and 1, a value of 0.75 gives 0.5.
  const auto value = float(double(m_fAnimationArgMin) + double(m_fAnimationArgMax - m_fAnimationArgMin) * m_dValue);
  if (m_iAnimationArgNum != 0)
    put(arguments, m_iAnimationArgNum, value, std::uint16_t((m_bNetworkSend ? 10 : 8) | cycle));
  // The second argument follows the same value but is held at its centre, 0.5, while direct
  // control is active.
  if (m_iAnimationArgComNum != 0)
    put(arguments, m_iAnimationArgComNum, m_pTurret && m_pTurret->isDirectControlActive() ? 0.5f : value, cycle);
  // The hand and powered controls exclude each other: the one in use shows the rate as a share of
  // its own speed, and the other is put back to 0.5 so that it doesn't stay deflected after a
  // change.
  const bool byHand = isManuallyDriven();
  if (m_iManualControlAnimationArgNum > 0)
    put(arguments, m_iManualControlAnimationArgNum, byHand ? controlValue(m_dRate, m_dManualAngularSpeed) : 0.5f, 0);
  if (m_iControlAnimationArgNum > 0)
    put(arguments, m_iControlAnimationArgNum, byHand ? 0.5f : controlValue(m_dRate, m_dAngularSpeed), 0);
}

void CTurretsPos::getAnimationState(CPhysicsBody::CCommandMap& arguments) const
{
  for (const CTurretsAxis& axis : m_Axes)
    axis.getAnimationState(arguments);
  // Id 0 counts as an argument here and for the seat; only a negative id names none, unlike the
  // axes and guns, which skip 0.
  if (m_iPosMoveArg >= 0)
    put(arguments, m_iPosMoveArg, m_fBlend, 130);
  if (m_iSeatArg >= 0)
    put(arguments, m_iSeatArg, m_fSeatValue, 0);
}

void CTurretsGun::getAnimationState(CPhysicsBody::CCommandMap& arguments) const
{
  // A missing argument reads -1: ids below 1 name none.
  if (m_iFireArg > 0)
    put(arguments, m_iFireArg, m_fFireValue, 0);
  // The fire argument is written even for a gun without a turret; cocking and sight need one.
  if (!m_pTurret)
    return;
  if (m_iCockingArg > 0)
    put(arguments, m_iCockingArg, m_fCockingValue, 0);
  if (const std::int32_t sight = getGunSightTypeArg(); sight > 0)
    put(arguments, sight, getGunSightTypeArgValue(), 0);
}

void CTurretsMachineGun::getAnimationState(CPhysicsBody::CCommandMap& arguments) const
{
  CTurretsGun::getAnimationState(arguments);
  // The base arguments above are written in any case. Those taken from the gun model are left out
  // without a model or turret, and on a network replica.
  const TVK::CGun* model = m_pGunModel.get();
  if (!model || !m_pTurret || m_pTurret->isNetworkReplica())
    return;
  const TVK::CAmmunitionBelt* loaded = model->m_pAmmunitionBelt;
  auto arg = [&](TVK::CGun::EGunArgument which, double value, std::uint16_t flags) {
    if (const int id = model->m_Arguments[which].m_iIdx; id > 0)
      put(arguments, id, float(value), flags);
  };
  // Converts radians to degrees and maps 120 degrees onto the argument's unit range, centred at
  // 0.5: a deviation of 15 degrees gives 45 / 360 + 0.5 = 0.625. The result isn't clamped.
  auto deviation = [](double angle) { return angle * 3.0 / TVK::g_DegToRad / 360.0 + 0.5; };
  // An index outside the sets gives null; the magazine round count is then skipped and the reserve
  // capacity below counts as 0.
  const STurretAmmunitionSet* set =
    m_iAmmunitionSetIndex >= 0 && std::size_t(m_iAmmunitionSetIndex) < m_AmmunitionSets.size()
      ? &m_AmmunitionSets[std::size_t(m_iAmmunitionSetIndex)]
      : nullptr;
  arg(TVK::CGun::GUN_ARG_SAFETY_LOCK, model->getSafetyLockPosition(), FLAGS_SMOOTH);
  arg(TVK::CGun::GUN_ARG_TRIGGER, model->getTriggerPosition(), FLAGS_SMOOTH);
  arg(TVK::CGun::GUN_ARG_FIRING_PIN, model->getFiringPinPosition(), FLAGS_SMOOTH);
  arg(TVK::CGun::GUN_ARG_AMMUNITION_MOVING,
      loaded ? model->m_Arguments[TVK::CGun::GUN_ARG_AMMUNITION_MOVING].m_dValue : 0.0, FLAGS_CYCLIC);
  if (set)
    arg(TVK::CGun::GUN_ARG_ROUNDS_IN_MAGAZINE,
        model->getCartridgesInMagazineArg(set->m_iMaxRoundsInMagazine, set->m_iRoundsInMagazine), FLAGS_CYCLIC);
  arg(TVK::CGun::GUN_ARG_HIDE_AMMUNITION, model->getHideAmmunitionArg(), FLAGS_CYCLIC);
  arg(TVK::CGun::GUN_ARG_AZIMUTH_DEVIATION, deviation(model->m_dAzimuthDeviation), FLAGS_SMOOTH);
  arg(TVK::CGun::GUN_ARG_ELEVATION_DEVIATION, deviation(model->m_dElevationDeviation), FLAGS_SMOOTH);
  arg(TVK::CGun::GUN_ARG_RELOADING, model->m_Arguments[TVK::CGun::GUN_ARG_RELOADING].m_dValue, FLAGS_CYCLIC);
  for (const TVK::CGunDrawAnimation* draw : model->getPointersToGunDrawAnimations())
    if (draw && draw->getDrawArgumentIdx() > 0)
      put(arguments, draw->getDrawArgumentIdx(), float(draw->getValue()),
          draw->m_bSmoothAsPeriodic ? FLAGS_CYCLIC : FLAGS_SMOOTH);
  if (m_iReservedMagazinesArg > 0)
  {
    const double w = set ? set->m_iMaxReservedMagazines : 0;
    // Without a loaded belt the count is 1, which gives the same value as one magazine.
    const int n = loaded ? loaded->getNumMagazines(model->m_iAmmunitionBeltPosition) : 1;
    // The range is split into w + 1 equal steps and the added 0.5 aims at the middle of one, so
    // rounding can't tip the value into its neighbour. With w = 4 and n = 3 it is 1 - 2.5 / 5 =
    // 0.5. Without reserve capacity the argument stays at 1.
    put(arguments, m_iReservedMagazinesArg, w <= 0.5 ? 1.0f : float(1.0 - (n - 1 + 0.5) / (w + 1.0)), FLAGS_CYCLIC);
  }
  if (m_iCartridgesTotalArg > 0)
  {
    const CBelts& belts = activeBelts();
    std::int32_t total = 0;
    for (std::size_t i = 0; i < belts.size(); ++i)
      if (const TVK::CAmmunitionBelt* belt = belts[i].get())
      {
        const bool selected = std::int32_t(i) == m_iAmmunitionSetIndex;
        // Only the loaded belt is read from the model's current belt position; the others are read
        // from position 0. The selected set then counts one round fewer while it has any, so an
        // empty one stays at 0.
        const std::int32_t left = belt->getRoundsLeft(belt == loaded ? model->m_iAmmunitionBeltPosition : 0);
        total += selected && left > 0 ? left - 1 : left;
      }
    const double c = m_iMaxRoundsTotal;
    // The value falls as rounds remain: with a maximum of 99 and 49 left it is 1 - 49.5 / 100 =
    // 0.505. The total is capped at the maximum, which keeps the value above 0.
    put(arguments, m_iCartridgesTotalArg, c < 2.0 ? 0.0f : float(1.0 - (std::min(c, double(total)) + 0.5) / (c + 1.0)),
        FLAGS_SMOOTH);
  }
}

void CTurret::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CControlled::getAnimationState(list);
  collectPositionAnimationState(list);
  if (m_iColimatorHideArg != 0)
    push(list, m_iColimatorHideArg, m_fCollimatorHide, 0);
  push(list, ARG_ALWAYS, 0.0f, 0);
  if (m_iDamageArg != 0)
  {
    // While the groups' health is above 0.001 the value is capped at m_fMaxDamageArgValue, so
    // values beyond that cap are kept for a turret whose groups are used up. With a cap of 0.8 and
    // health 0.1, the 0.9 is shown as 0.8.
    float v = 1.0f - CDamage::getHealth();
    // The groups' kept health; evaluating it again changes nothing until a hit marks it dirty.
    if (const_cast<CTurret*>(this)->CDamageGroups::evaluateHealth() > GROUPS_ALIVE)
      v = std::clamp(v, 0.0f, m_fMaxDamageArgValue);
    push(list, m_iDamageArg, v, FLAGS_SNAPSHOT);
  }
  if (m_iGunSightDistanceArg != 0)
    push(list, m_iGunSightDistanceArg, m_fGunsightDistance, 0);
  if (m_iGunSightYawArg != 0)
    push(list, m_iGunSightYawArg, m_fGunsightYaw, 0);
  const SAxis& yaw = getVisorYawAxis();
  const SAxis& pitch = getVisorPitchAxis();
  // The visor's default argument -1 names none, as for the guns.
  if (yaw.m_iArg > 0)
    push(list, yaw.m_iArg, visorValue(yaw), isFullTurnVisor() ? FLAGS_CYCLIC : 0);
  if (pitch.m_iArg > 0)
    push(list, pitch.m_iArg, visorValue(pitch), 0);
  for (std::int16_t i = 0; i < getGroupCount(); ++i)
    if (const SDamageGroup* group = getGroup(i))
    {
      if (group->getDamageArg() != 0)
        push(list, group->getDamageArg(), group->getLife(), FLAGS_SNAPSHOT);
      if (group->getSmokeArg() != 0)
        push(list, group->getSmokeArg(), group->getEffectLevel(), FLAGS_SNAPSHOT);
    }
  // Four consecutive ids from ARG_SWAY; a sway of -1, 0 or 1 becomes 0, 0.5 or 1.
  for (int i = 0; i < 4; ++i)
    push(list, ARG_SWAY + i, (m_SwayValues[i] + 1.0f) * 0.5f, 0);
  // The flare port's hatch argument has the default 32; below 1 it names none.
  if (const CBotCharacter* figure = gunnerFigure(*this); figure && m_iFlareHatchArg > 0)
  {
    const float t = m_fFlareHatchValue;
    // With a weapon index set, the hatch is written only for a gun in a closed cockpit. Below a
    // canopy opening of 0.05, 20 times the opening is taken off the hatch value: an opening of
    // 0.02 lowers it by 0.4. From 0.05 on the full value returns, unless the gun is always
    // delegated.
    if (figure->getCurrentWeaponIndex() < 0)
      push(list, m_iFlareHatchArg, t, FLAGS_SNAPSHOT);
    else if (figure->isGunInClosedCockpit())
    {
      const float c = getCanopyOpening();
      push(list, m_iFlareHatchArg, c >= 0.05f && !figure->isGunAlwaysDelegated() ? t : t - 20.0f * c, FLAGS_SNAPSHOT);
    }
  }
  if (m_iSelfPoweredArg != 0 && m_HasSelfPowered)
    push(list, m_iSelfPoweredArg, m_fPowerLevel, 0);
}

void CTurret::collectPositionAnimationState(CQuickVector<SAnimationVal>& list) const
{
  const auto count = std::int32_t(m_Positions.size());
  if (count == 0)
    return;
  // Collected in a map first so that positions sharing an id leave one entry, the one written
  // last, before the list is filled.
  CCommandMap arguments;
  auto guns = [&](std::int32_t p) {
    auto list = m_PositionGuns.find(p);
    auto animations = m_PositionGunAnimations.find(p);
    if (list == m_PositionGuns.end() || animations == m_PositionGunAnimations.end())
      return;
    // Gun i belongs to animation i; the shorter list bounds the pairs, and an index without a gun
    // is passed over.
    const std::size_t n = std::min(list->second.size(), animations->second.size());
    for (std::size_t i = 0; i < n; ++i)
      if (CTurretsGun* gun = const_cast<CTurret*>(this)->getGun(list->second[i]))
        putGunArguments(*gun, animations->second[i], arguments);
  };
  // A current index outside the positions (a replica before the first one arrived) adds none.
  const bool valid = m_iCurrentPos >= 0 && m_iCurrentPos < count;
  // Guns are visited even without a valid current position, with position 0 taken as current for
  // the order.
  const std::int32_t current = valid ? m_iCurrentPos : 0;
  forPositionsCurrentLast(count, current, guns);
  if (valid)
    forPositionsCurrentLast(count, current, [&](std::int32_t p) { m_Positions[std::size_t(p)].getAnimationState(arguments); });
  for (int i = 0; i < arguments.size(); ++i)
    list.push_back(arguments.valueAt(i));
  appendFireLightArgs(list);
}

void CTurret::appendFireLightArgs(CQuickVector<SAnimationVal>& list) const
{
  for (std::size_t p = 0; p < m_Positions.size(); ++p)
  {
    const CTurretsPos& pos = m_Positions[p];
    if (pos.m_FireLightArg == 0)
      continue;
    // One gun whose fire progress lies strictly between 0.2 and 0.8 lights the whole position, so
    // the search stops at the first. A position without guns still writes the unlit value.
    float a = FIRE_LIGHT_OFF;
    if (auto guns = m_PositionGuns.find(std::int32_t(p)); guns != m_PositionGuns.end())
      for (std::int32_t index : guns->second)
        if (const CTurretsGun* gun = const_cast<CTurret*>(this)->getGun(index);
            gun && std::abs(gun->getFireProgress() - 0.5f) < 0.3f)
        {
          a = FIRE_LIGHT_ON;
          break;
        }
    push(list, std::uint16_t(pos.m_FireLightArg), a, 0);
  }
}

void CTurret::receiveNetArguments(CCommandMap& arguments)
{
  // The base goes first because everything below overwrites entries in the same map. Only the
  // current position's guns are written, but the seats and fire lights of every position.
  CControlled::receiveNetArguments(arguments);
  if (auto guns = m_PositionGuns.find(m_iCurrentPos); guns != m_PositionGuns.end())
    if (auto animations = m_PositionGunAnimations.find(m_iCurrentPos); animations != m_PositionGunAnimations.end())
      for (std::size_t i = 0; i < std::min(guns->second.size(), animations->second.size()); ++i)
        if (CTurretsGun* gun = getGun(guns->second[i]))
          putGunArguments(*gun, animations->second[i], arguments);
  for (const CTurretsPos& pos : m_Positions)
    if (pos.m_iSeatArg >= 0)
      put(arguments, pos.m_iSeatArg, pos.m_fSeatValue, 0);
  // The shared helper appends to a list, so its results pass through a temporary one into the map.
  CQuickVector<SAnimationVal> lights;
  appendFireLightArgs(lights);
  for (int i = 0; i < lights.size(); ++i)
    put(arguments, lights[i].m_iId, lights[i].getValue(), 0);
  // Each call hands the spawner one simulation step's time, which ties this method to one call per
  // step.
  CTrashSpawner::update(float(CSimulationThread::getStepTime()));
  for (int i = 0; i < 4; ++i)
    put(arguments, ARG_SWAY + i, (m_SwayValues[i] + 1.0f) * 0.5f, FLAGS_SWAY_RECEIVED);
}
} // namespace SimulationSystem
