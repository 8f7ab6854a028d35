// What is seen of the character beyond its motion: goggles, oxygen mask and armour, the health
// notices of a human crew, the scarf in the airflow, the animation arguments it sends and the
// overlay a replica lays over the arguments it receives.
#include "crew/bot/CrewWorld.h"
#include "crew/character/BotCharacter.h"
#include "crew/character/CharacterAnimator.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "objects/Controller.h"
#include "objects/OxygenProvider.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t CMD_CREW_GEAR = 20012;
constexpr std::uint32_t GEAR_GOGGLES = 0x1;
constexpr std::uint32_t GEAR_ARMOR = 0x2;
// Share of the remaining gap closed on each call: from 0 towards 1 the value goes 0.05, 0.0975 and
// so on, reaching about half after 14 calls.
constexpr float GEAR_RATE = 0.05f;
constexpr float ARMOR_STEP = 0.05f;
constexpr std::int32_t HEALTH_PERIOD = 16;
constexpr float SCARF_VISIBLE = 0.083333336f;
constexpr float SCARF_EASE = 0.01f;
constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
// Ids below this limit get the controller's defaults on the sending side. Ids from it upwards are
// dropped from received arguments and refilled from the local animator.
constexpr std::int32_t ANIMATOR_ARG_LIMIT = 65536;
constexpr std::uint16_t SCARF_FLAGS = 128;
constexpr std::uint16_t GUN_VIS_FLAGS = 2;
constexpr std::uint16_t DIRT_FLAGS = 6;
constexpr std::uint16_t CLOTH_FLAGS = 2;
constexpr std::uint16_t REPLICATED_FLAGS = 1;
constexpr std::uint16_t OWNER_COPY_MASK = 0x81;
// Keeps one flag bit more (0x200) than the owner's mask, so a copied argument can carry different
// flags on the two sides.
constexpr std::uint16_t REPLICA_COPY_MASK = 0x281;

SAnimationVal argument(std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal entry;
  entry.m_iId = id;
  entry.setValue(value);
  entry.m_uFlags = flags;
  return entry;
}

// Replaces the entry of the same id or adds a new one, so the last overlay of an id wins.
void overlay(CPhysicsBody::CCommandMap& arguments, const SAnimationVal& entry)
{
  arguments.findOrInsert(entry.m_iId) = entry;
}
} // namespace

void CBotCharacter::updateFaceGear()
{
  CControlled* vehicle = crewVehicle();
  // The targets are chosen only while health is above zero. Afterwards they keep their last values
  // and the easing below still runs towards them.
  if (getHealth() > 0.0f)
  {
    std::int32_t gear = 0;
    const bool flying = m_iState == BS_FALLING || m_iState == BS_PARACHUTE;
    // A falling or parachuting figure wears goggles without asking the vehicle. The gear bit is
    // tested only once the command has been read.
    m_GogglesTarget = flying || (vehicle && vehicle->getCommandValue(CMD_CREW_GEAR, &gear) && (gear & GEAR_GOGGLES));
    // Casting a null vehicle yields null, so a figure outside any vehicle eases its mask off.
    const auto* oxygen = dynamic_cast<COxygenProvider*>(vehicle);
    m_MaskTarget = oxygen && const_cast<COxygenProvider*>(oxygen)->getOxygenSupply() > 0.5f;
  }
  m_fGoggles += (float(m_GogglesTarget) - m_fGoggles) * GEAR_RATE;
  m_fMask += (float(m_MaskTarget) - m_fMask) * GEAR_RATE;
}

void CBotCharacter::updateArmorLevel()
{
  // Death freezes the armour level where it stands, unlike the goggles and mask, which go on
  // easing.
  if (getHealth() <= 0.0f)
    return;
  const CControlled* vehicle = crewVehicle();
  std::int32_t gear = 0;
  const bool on = m_iEjectCountdown <= 0 && m_iState != BS_FALLING && m_iState != BS_LEAVING && vehicle &&
                  vehicle->getCommandValue(CMD_CREW_GEAR, &gear) && (gear & GEAR_ARMOR);
  // Moves by a fixed step instead of a share of the gap, so full travel takes about 20 calls and
  // the clamp ends it exactly at 0 or 1.
  m_fArmor = std::clamp(m_fArmor + (on ? ARMOR_STEP : -ARMOR_STEP), 0.0f, 1.0f);
}

void CBotCharacter::updateHealthMessage()
{
  // Health is sampled on every 16th step, so a drop and a recovery between two samples go
  // unnoticed.
  if (m_UpdateCount % HEALTH_PERIOD != 0)
    return;
  CControlled* vehicle = crewVehicle();
  auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld);
  // Only a human crew of the vehicle is told.
  if (!vehicle || !vehicle->findCrewInTree(nullptr) || m_iHealthMessage <= 0 || !crewWorld)
    return;
  const float h = getHealth(), p = m_fLastHealth;
  std::int32_t notice = -1;
  // Death is tested first because a fall from 0.8 to 0 also crosses the half mark. With a base
  // message of 10, going from 0.8 to 0.4 posts 10, death posts 11 and a return to full health
  // posts 12.
  if (p != 0.0f && h == 0.0f)
    notice = m_iHealthMessage + 1;
  else if (p > 0.5f && h <= 0.5f)
    notice = m_iHealthMessage;
  else if (p < 1.0f && h == 1.0f)
    notice = m_iHealthMessage + 2;
  if (notice >= 0)
    crewWorld->postControlValue(CONTROL_HEALTH_MESSAGE, float(notice), 0.0f);
  // Reached only when the guards above let the sample through, so a change that happens while no
  // notice can be sent is compared at the next sample that passes.
  m_fLastHealth = h;
}

void CBotCharacter::updateScarf(float dt)
{
  const auto cloth = m_Clothes.find(0);
  if (cloth == m_Clothes.end() || cloth->second.m_uSelected >= cloth->second.m_Variants.size() ||
      cloth->second.m_Variants[cloth->second.m_uSelected].m_fValue < SCARF_VISIBLE)
    return;
  const Vec3d at = getWorldPosition();
  double wind[3] = {};
  if (const TVK::CAtmosphere* air = TVK::CAtmosphere::instance())
    air->getWind(&at[0], false, 1.0, wind);
  const Vec3f v = getWorldVelocity();
  // Airflow as the figure feels it: the wind less its own velocity.
  const float a[3] = {float(wind[0]) - v.x, float(wind[1]) - v.y, float(wind[2]) - v.z};
  const float s = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  // Gravity plus an air force that grows with the square of the airspeed. At speed 10 it is 0.1 *
  // 10 * 10 = 10, about equal to gravity, so in level flow the scarf hangs near 45 degrees. In
  // nearly still air only gravity is left, which also avoids dividing by a tiny speed.
  float force[3] = {0.0f, -9.8f, 0.0f};
  if (s > 0.01f)
    for (int i = 0; i < 3; ++i)
      force[i] = a[i] / s * s * s * 0.1f - (i == 1 ? 9.8f : 0.0f);
  const float length = std::sqrt(force[0] * force[0] + force[1] * force[1] + force[2] * force[2]);
  const Mat4d& matrix = getWorldMatrix();
  for (int axis = 0; axis < 3; ++axis)
  {
    // The dot product with a matrix row turns the world force into the body's own axis, and
    // dividing by its length leaves only the direction.
    const Vec3d row = matrix.getRow3(axis);
    const float target = float(row.x * force[0] + row.y * force[1] + row.z * force[2]) / length;
    m_Scarf[axis] += (target - m_Scarf[axis]) * SCARF_EASE;
  }
  // The flutter rate is bounded between 0.09 and 3 cycles per second. Speed 10 gives 0.5 * 3 =
  // 1.5, and above speed 20 it rises no further.
  m_fScarfPhase += std::max(std::min(s * 0.05f, 1.0f), 0.03f) * 3.0f * dt;
  if (m_fScarfPhase > 1.0f)
    m_fScarfPhase -= std::trunc(m_fScarfPhase);
}

// The value and flags of a replicated argument: the vehicle's own argument of the id while the
// character copies it, else the configured value. The vehicle's list index is cached.
bool CBotCharacter::replicatedArgFrom(const SReplicatedArg& arg, SAnimationVal& value, std::uint16_t mask) const
{
  // The configured value goes in first, so each early return below still hands back a usable
  // argument.
  value = argument(arg.m_iArgument, arg.m_fValue, REPLICATED_FLAGS);
  const CControlled* vehicle = crewVehicle();
  const bool dead = getHealth() <= 0.0f || m_iState == BS_KNOCKED_OUT;
  if (!vehicle || (dead && !arg.m_bCopyDead) || (m_iState == BS_LOOKOUT && !arg.m_bCopyLookout))
    return true;
  const SWorldState* model = vehicle->getPhysModel();
  if (!model)
    return true;
  const auto& list = model->m_Animation;
  auto matches = [&](int i) { return i >= 0 && i < list.size() && list[i].m_iId == arg.m_iArgument; };
  int index = arg.m_iIndex;
  // The cached index is checked against the id on each call because the vehicle's list may have
  // changed. A failed search stores -1, which forces a new search next time.
  if (!matches(index))
  {
    index = -1;
    for (int i = 0; i < list.size() && index < 0; ++i)
      if (matches(i))
        index = i;
  }
  arg.m_iIndex = index;
  if (index >= 0)
  {
    // Copies the raw value without converting it. The flags are cut to the bits the caller's mask
    // allows.
    value.m_uValue = list[index].m_uValue;
    value.m_uFlags = list[index].m_uFlags & mask;
  }
  return true;
}

void CBotCharacter::appendReplicatedArgs(CQuickVector<SAnimationVal>& list, std::uint16_t mask) const
{
  for (const auto& [id, arg] : m_ReplicatedArgs)
  {
    SAnimationVal value;
    replicatedArgFrom(arg, value, mask);
    list.push_back(value);
  }
}

void CBotCharacter::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CBot::getAnimationState(list);
  if (m_iOxygenMaskArg != 0)
    list.push_back(argument(m_iOxygenMaskArg, m_fMask, 0));
  list.push_back(argument(m_iGogglesArg, m_fGoggles, 0));
  list.push_back(argument(m_iArmorArg, m_fArmor, 0));
  list.push_back(argument(m_iDirtArg, m_fDirt, DIRT_FLAGS));
  if (m_pAnimator)
  {
    // How far the clip moves in one and a half steps, for the client's smoothing.
    const float speed = 1.5f * m_pAnimator->getFrameRate() * m_fLastStep / m_pAnimator->getFrameCount();
    for (SAnimationVal entry : m_pAnimator->getOutput())
    {
      // The float's bits travel unchanged in the integer field, so a reader must cast the bits
      // back rather than convert the number.
      entry.m_iExtra = std::bit_cast<std::int32_t>(speed);
      list.push_back(entry);
    }
    if (CController* controller = getCurrentController())
    {
      std::int32_t id = 0;
      bool automatic = false;
      // The loop ends when the animator has no channel at the index. Only channels that are not
      // automatic, with ids from 3 up to the limit, send the controller's defaults.
      for (std::size_t i = 0; m_pAnimator->getChannelByIndex(i, id, automatic); ++i)
        if (!automatic && id >= 3 && id < ANIMATOR_ARG_LIMIT)
          list.push_back(argument(id, controller->getDefaultArgValue(id), controller->getDefaultArgFlags(id)));
    }
  }
  if (m_ScarfArgs[2] != 0)
  {
    // Maps the angle from -pi..pi onto 0..1: a scarf pointing along negative x gives 0.5.
    list.push_back(argument(m_ScarfArgs[0], 0.5f - std::atan2(-m_Scarf[2], -m_Scarf[0]) / TWO_PI, SCARF_FLAGS));
    // Straight down gives 0, level 0.5 and straight up 1. The clamp keeps a component slightly
    // beyond 1 from making asin return NaN.
    list.push_back(argument(m_ScarfArgs[1], std::asin(std::clamp(m_Scarf[1], -1.0f, 1.0f)) / PI + 0.5f, SCARF_FLAGS));
    list.push_back(argument(m_ScarfArgs[2], m_fScarfPhase, SCARF_FLAGS));
  }
  // Each gun takes a band 1/32 wide and the value sits in its middle: gun 0 gives 0.046875 and gun
  // 1 gives 0.078125.
  if (m_iGunVisArg != 0)
    list.push_back(argument(m_iGunVisArg, m_bDelegated ? 0.0f : float(m_iCurrentGun + 1) * 0.03125f + 0.015625f,
                            GUN_VIS_FLAGS));
  if (m_iFaceArg != 0)
    list.push_back(argument(m_iFaceArg, m_fFacePhase, 0));
  for (const auto& [id, cloth] : m_Clothes)
  {
    const bool chosen = cloth.m_uSelected < cloth.m_Variants.size();
    list.push_back(argument(cloth.m_iArgument, chosen ? cloth.m_Variants[cloth.m_uSelected].m_fValue : 0.0f, CLOTH_FLAGS));
  }
  appendReplicatedArgs(list, OWNER_COPY_MASK);
}

void CBotCharacter::receiveNetArguments(CCommandMap& arguments)
{
  CBot::receiveNetArguments(arguments);
  // Removal runs from the end so that erasing an entry does not disturb the indices still to be
  // visited.
  if (m_pAnimator)
  {
    // The blend arguments of a channel come from the replica's own animator.
    for (int i = arguments.size() - 1; i >= 0; --i)
      if (arguments.keyAt(i) >= ANIMATOR_ARG_LIMIT)
        arguments.erase(arguments.keyAt(i));
    for (const SAnimationVal& entry : m_pAnimator->getOutput())
      overlay(arguments, entry);
  }
  // The owner's formula: the same yaw whichever side draws the scarf.
  overlay(arguments, argument(m_ScarfArgs[0], 0.5f - std::atan2(-m_Scarf[2], -m_Scarf[0]) / TWO_PI, SCARF_FLAGS));
  overlay(arguments, argument(m_ScarfArgs[1], std::asin(std::clamp(m_Scarf[1], -1.0f, 1.0f)) / PI + 0.5f, SCARF_FLAGS));
  overlay(arguments, argument(m_ScarfArgs[2], m_fScarfPhase, SCARF_FLAGS));
  for (const auto& [id, value] : {std::pair{m_iFaceArg, m_fFacePhase}, std::pair{m_iOxygenMaskArg, m_fMask},
                                  std::pair{m_iGogglesArg, m_fGoggles}, std::pair{m_iArmorArg, m_fArmor}})
    if (id != 0)
      overlay(arguments, argument(id, value, 0));
  // Laid on last, so a replicated argument overrides any value set above under the same id.
  for (const auto& [id, arg] : m_ReplicatedArgs)
  {
    SAnimationVal value;
    replicatedArgFrom(arg, value, REPLICA_COPY_MASK);
    overlay(arguments, value);
  }
}
} // namespace SimulationSystem
