// The guns of a network image: slots from the owner's weapon modes without flight-model guns, and
// their replay from the replicated payload, convergence, carriage bits, shot parameters and
// firing flags; the carriage movements of owner and image.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/GunBlocks.h"
#include "base/FixedText.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/StaticObject.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
// Fills the gun slots of a network image from its weapon-mode mask, then replays the owner's fire
// in those slots step by step. initNetGuns must run first: it hands the Gun blocks to initNetGun,
// which places and types the gun, and raises the flag netGunsSimulate waits for. The firing flags
// arrive from the shot counter channel in m_Net.m_Firing, where entry 0 is the burst and entry 1 +
// n is gun n. gunsMoving serves both sides: an owner publishes its carriage commands as one word
// of bits, and an image moves its carriages to match that word.
constexpr const char* NET_GUNS_METHOD = "SimulationSystem::CPlane::initNetGuns";
constexpr const char* NET_GUN_METHOD = "SimulationSystem::CPlane::initNetGun";
constexpr const char* MOVING_METHOD = "SimulationSystem::CPlane::gunsMoving";
// Byte 0 of this command carries the payload variant and byte 1 the convergence, both as
// fractions.
constexpr std::int32_t NET_GUNS_CMD_PAYLOAD = 2043;
constexpr std::int32_t CMD_GUN_MOVING = 2044;
// The first of a run of commands: gun n has its rate in byte 0 of 2045 + n.
constexpr std::int32_t CMD_GUN_SHOT = 2045;
constexpr std::uint16_t MOVING_SEND_MODE = 2;
// Turns the replicated fraction into rounds per minute: 0.06 stands for 600.
constexpr double RATE_SCALE = 10000.0;
constexpr double MIN_RATE = 1.0;
// Without a heartbeat for this long a burst counts as ended.
constexpr double FIRING_WATCHDOG = 10.0;

bool hasSubBlock(CFGREADER* block, const char* name)
{
  for (int i = 0; i < block->GetAllBlocks(); ++i)
    if (strcasecmp(block->GetBlock(i)->GetName(), name) == 0)
      return true;
  return false;
}

// A missing variable leaves the three values in out as they were, so the caller's defaults
// survive.
void readTriple(const CFGREADER* block, const char* name, double* out, double scale = 1.0)
{
  if (const CFGVARIABLE* v = block->GetVar(name, 3))
    for (int k = 0; k < 3; ++k)
      out[k] = v->getDouble(k) * scale;
}
} // namespace

void CPlane::initNetGuns()
{
  CFGREADER* config = getConfig();
  if (!config)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, NET_GUNS_METHOD,
                                  "The pointer to the Config file is NULL!");
    return;
  }
  m_bGunsVisualize = config->GetVarBoolean("GunsVisualize", false);
  // Taken as unsigned so that testing bit 31 does not shift a negative number.
  const std::uint32_t mask = std::uint32_t(m_Net.m_iWeaponModes);
  // High modes go first, and initNetGun skips a slot that is already present. If modes 5 and 2
  // both describe gun 3, the block of mode 5 is used.
  for (int n = 31; n >= 0; --n)
  {
    if (!((mask >> n) & 1u))
      continue;
    CFGREADER* mode = findWeaponModeBlock(*config, n, NET_GUNS_METHOD);
    if (!mode)
      continue;
    for (int i = 0; i < mode->GetAllBlocks(); ++i)
      if (strcasecmp(mode->GetBlock(i)->GetName(), "Gun") == 0)
        initNetGun(mode->GetBlock(i));
  }
  // The shot counters go by these slots on both sides.
  for (SPlaneGun& gun : m_Guns)
  {
    // Presence is settled again by the name alone. A Reserved slot was marked present just to keep
    // lower modes out, and without a name it drops out here. m_bExists must come out the same as
    // on the owner, because the counter packet carries no gun numbers.
    gun.m_bPresent = gun.m_sName[0] != '\0';
    gun.m_bExists = gun.m_bPresent ? 1 : 0;
  }
  // Raised after the slots are settled: this flag opens netGunsSimulate, and the one in m_Net
  // opens receiveShotCounters. A missing config returns earlier and raises neither.
  m_bGunsInitialised = true;
  m_Net.m_bGunsInitialised = true;
}

void CPlane::initNetGun(CFGREADER* block)
{
  if (!block)
    return gunAssertion(__LINE__, NET_GUN_METHOD);
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, NET_GUN_METHOD,
                                  "The pointer to the Aeroplane is NULL!");
    return;
  }
  // A parameter that does not begin with a number reads as slot 0.
  const int index = std::atoi(block->GetParam());
  if (index < 0 || index >= MAX_GUNS)
  {
    reportGunIndex(__LINE__, NET_GUN_METHOD, index);
    return;
  }
  SPlaneGun& gun = m_Guns[index];
  if (gun.m_bPresent)
    return;
  const char* type = block->GetVarString("GunType", "");
  // Holds the slot against the lower modes still to come, with nothing else read for it.
  if (std::strcmp(type, "Reserved") == 0)
  {
    gun.m_bPresent = true;
    return;
  }
  // Filled by readGunBlock and used twice: to set up the carriage, and for the default mount pose
  // in initNetGunPosition, which a gun without a carriage needs as well.
  TVK::SCarriagePerformance carriage;
  readGunBlock(block, gun, carriage);
  // The part the belt sits in: the image's part checks look at it as the owner's do.
  readAmmunitionPlace(block, gun);
  gun.m_iShotSoundType = block->GetVarInt("ShotSoundType", gun.m_iShotSoundType);
  gun.m_iGunSoundsIdx = block->GetVarInt("GunSoundsIdx", gun.m_iGunSoundsIdx);
  // Only a gun that moves, or whose cases leave from its type's point, needs its carriage.
  if (hasSubBlock(block, "AdditionalGunPosition") || gun.m_bEjectionFromGunType)
  {
    if (gun.m_pCarriage)
      return gunAssertion(__LINE__, NET_GUN_METHOD);
    gun.m_pCarriage = std::make_unique<TVK::CCarriage>();
    noteFittedGunSlot(index);
    // Marked before the remaining steps, so a lower mode cannot build a second gun over this
    // carriage even if one of them fails.
    gun.m_bPresent = true;
    if (gun.m_pCarriage->init(carriage, true) != 0)
      gunAssertion(__LINE__, NET_GUN_METHOD);
    // The aeroplane gets a plain pointer; the slot goes on owning the carriage, so the two must
    // not be separated while it is attached.
    if (m_pAeroplane->attachCarriage(gun.m_iAttachToPart, gun.m_pCarriage.get()) != 0)
      gunAssertion(__LINE__, NET_GUN_METHOD);
    readGunPositions(block, gun);
  }
  // Without a position the type is not read either, so the name that initNetGuns tests is not
  // copied.
  if (!initNetGunPosition(index, carriage))
    return;
  readNetGunType(index, type);
}

// Converts the default mount pose from the aircraft's frame to that of the part the gun is
// attached to. On failure the slot is left with no position and the caller stops.
bool CPlane::initNetGunPosition(int index, const TVK::SCarriagePerformance& carriage)
{
  SPlaneGun& gun = m_Guns[index];
  if (gun.m_pCurrentPosition)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, NET_GUN_METHOD,
                                  "Non NULL pCurrentGunPositionAndOrientation_ics detected and will be delete!\nGun idx "
                                  "= %i",
                                  index);
    gun.m_pCurrentPosition.reset();
  }
  TVK::CStaticObject inAircraft;
  inAircraft.setPosition(TVK::CVector3D(carriage.m_DefaultGunPosition[0], carriage.m_DefaultGunPosition[1],
                                        carriage.m_DefaultGunPosition[2]));
  TVK::COrientation& orientation = inAircraft.getOrientation();
  orientation.setYaw(carriage.m_DefaultGunYawPitchRoll[0]);
  orientation.setPitch(carriage.m_DefaultGunYawPitchRoll[1]);
  orientation.setRoll(carriage.m_DefaultGunYawPitchRoll[2]);
  // The setters change just the angles. The matrix has to follow from them and the quaternion from
  // the matrix, in this order, before the pose is converted.
  orientation.updateRotationMatrixByAngles();
  orientation.updateQuaternionByRotationMatrix();
  // Built in a local owner and moved into the slot on success, so a failed conversion never leaves
  // a half-filled pose behind.
  auto position = std::make_unique<TVK::CStaticObject>();
  if (m_pAeroplane->calcStaticObject_icsByStaticObject_acs(gun.m_iAttachToPart, inAircraft, *position) != 0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_NOT_CREATED, 1, 1, __LINE__, NET_GUN_METHOD,
                                  "CurrentGunPositionAndOrientation_ics has not created!\nGun idx = %i", index);
    return false;
  }
  gun.m_pCurrentPosition = std::move(position);
  return true;
}

// An empty type, a missing world or an unknown object config ends this quietly, with the slot's
// name untouched.
void CPlane::readNetGunType(int index, const char* type)
{
  IObjectWorld* world = getWorld();
  const CFGREADER* config = world && *type ? world->getObjectConfig(type) : nullptr;
  if (!config)
    return;
  SPlaneGun& gun = m_Guns[index];
  const char* name = config->GetVarString("Name", "");
  // A missing name is reported but the rest is still read. The slot may then be marked present
  // below, yet initNetGuns clears it again for want of a name.
  if (!*name)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, NET_GUN_METHOD,
                                  "The Gun model name is not initialized!");
  else
    copyFixedText(gun.m_sName, name);
  gun.m_iBulletsAmmunition = -1;
  const double snapping = config->GetVarDouble("SnappingTime", 0.0);
  const double autoCocking = config->GetVarDouble("AutoCockingTime", -1.0);
  readTriple(config, "CartridgeCasesEjectionPosition", gun.m_GunEjectionPosition);
  readTriple(config, "CartridgeCasesEjectionSpeed", gun.m_GunEjectionSpeed);
  // The defaults make a missing time fail here: SnappingTime falls to 0 and AutoCockingTime to -1.
  // An AutoCockingTime of exactly 0 is accepted, but leaves the default rate unchanged.
  if (config->GetAllVars() > 0 && snapping > 0.0 && autoCocking >= 0.0)
  {
    gun.m_bPresent = true;
    // One cycle is the sum of both times in seconds: 0.04 + 0.06 gives 60 / 0.1 = 600 rounds per
    // minute.
    if (autoCocking > 0.0)
      gun.m_dNetDefaultRate = 60.0 / (autoCocking + snapping);
    return;
  }
  TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, NET_GUN_METHOD,
                                "The Gun %i is not initialized properly!", index);
}

// The image's carriages where they stand and its guns' muzzle flashes.
void CPlane::netGunMounts(CCommandMap& arguments)
{
  for (const SPlaneGun& gun : m_Guns)
  {
    // A negative argument index means there is nothing to drive, here and for the flash below.
    if (gun.m_pCarriage && gun.m_pCarriage->getGunPositionArgIdx() >= 0)
      CPlane::writeNetArgument(arguments, gun.m_pCarriage->getGunPositionArgIdx(),
                               float(gun.m_pCarriage->getGunPositionArg()), 0);
    if (gun.m_iFlashAnimationArgIdx >= 0)
      CPlane::writeNetArgument(arguments, gun.m_iFlashAnimationArgIdx, float(gun.m_dFlashValue), 0);
  }
}

void CPlane::simulateNetImage(float step)
{
  CControlled::simulateNetImage(step);
  // A hidden image still gets the base step above, but its guns neither move nor fire.
  if (!isNetworkReplica() || m_Net.m_bHidden)
    return;
  netGunsSimulate(step);
  gunFlashAnimationsSimulate(step);
}

// Takes over payload and convergence first, then moves the carriages, then fires. Until the
// payload byte has arrived the step ends early and no gun is touched.
void CPlane::netGunsSimulate(double dt)
{
  if (!m_bGunsInitialised)
    return;
  float payload = 0.0f;
  if (!getCommandByte(NET_GUNS_CMD_PAYLOAD, 0, &payload))
    return;
  // Through the setter's range check: a byte of 255 would name variant 128.
  const auto variant = std::int32_t(std::lround(double(payload) * 128.0));
  setPayloadVariant(variant);
  if (m_Options.m_bGunsParallaxDirty)
  {
    float convergence = 0.0f;
    // Leaves the dirty flag as it stands, so the next step tries again.
    if (!getCommandByte(NET_GUNS_CMD_PAYLOAD, 1, &convergence))
      return;
    // Maps 0..1 onto 50..1000: a fraction of 0.5 gives 525.
    setParallaxDistance(double(convergence) * 950.0 + 50.0);
    if (initGunsParallax() == TVK::RESULT_FAULT_9)
      return;
  }
  gunsMoving(dt);
  bool firing = false;
  for (int gun = 0; gun < MAX_GUNS; ++gun)
    firing = firing || m_Net.m_Firing[1 + gun] != 0;
  if (firing)
  {
    // Runs on until receiveShotCounters sees the burst entry flip and sets it back to zero. Past
    // the limit all guns fall silent although their flags are still up.
    m_Net.m_dBurstTimer += dt;
    firing = m_Net.m_dBurstTimer <= FIRING_WATCHDOG;
  }
  else
    m_Net.m_dBurstTimer = 0.0;
  for (int n = 0; n < MAX_GUNS; ++n)
  {
    SPlaneGun& gun = m_Guns[n];
    if (!firing || !m_Net.m_Firing[1 + n] || !gun.m_bPresent)
    {
      // Starting again from zero makes the first round of the next burst leave at once, since any
      // positive sum fires.
      gun.m_dNetShotAccumulator = 0.0;
      gun.m_dNetRate = 0.0;
      continue;
    }
    float replicated = 0.0f;
    // If nothing has arrived, replicated stays 0 and the gun's default rate is used, with MIN_RATE
    // as the floor.
    getCommandByte(CMD_GUN_SHOT + n, 0, &replicated);
    const double rate = std::max(replicated > 0.0f ? double(replicated) * RATE_SCALE : gun.m_dNetDefaultRate, MIN_RATE);
    gun.m_dNetRate = rate;
    // At 600 rounds per minute and a step of 0.03 s this adds 0.3. The first step fires and leaves
    // -0.7; the next sums are -0.4, -0.1 and 0.2, so the second round goes on the fourth step.
    gun.m_dNetShotAccumulator += rate / 60.0 * dt;
    // At most one shot a step.
    if (gun.m_dNetShotAccumulator > 0.0)
    {
      // Subtracting one rather than clearing keeps the remainder, so the average rate holds when a
      // cycle is not a whole number of steps.
      gun.m_dNetShotAccumulator -= 1.0;
      // The flight model must stand at the image's pose before the shot. For further guns this
      // returns at once while the pose is marked as synced.
      setNetAeroplanePositionAndOrientation();
      gunShot(n, dt);
      ejectCartridgeCase(n, false);
    }
  }
  // Called on silent steps too, once the loop has settled the rate of all slots.
  setShootingExternalSound();
  setShootingInternalSound();
}

void CPlane::gunsMoving(double dt)
{
  const bool mirrored = isNetworkReplica();
  const std::uint32_t bits = mirrored ? netBits(CMD_GUN_MOVING) : 0;
  // An owner's carriage commands, gathered into one write of the word.
  std::uint32_t commands = 0;
  std::uint32_t carriages = 0;
  for (int n = 0; n < MAX_GUNS; ++n)
  {
    SPlaneGun& gun = m_Guns[n];
    if (!gun.m_pCarriage)
    {
      // An image builds a carriage just for guns that need one, so a missing carriage is an error
      // for the owner alone.
      if (gun.m_bPresent && !mirrored && gun.m_sName[0])
        TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, MOVING_METHOD,
                                      "Error inside CPlane::gunsMoving(dTime):\n\nThe pointer to the Carriage of Gun "
                                      "%i is NULL!\n\nAirplane model name: \"%s\"",
                                      n, getModelName());
      continue;
    }
    TVK::CCarriage& carriage = *gun.m_pCarriage;
    const std::uint32_t bit = 1u << n;
    if (!mirrored)
    {
      carriages |= bit;
      commands |= carriage.getGunMovingCommand() ? bit : 0u;
      continue;
    }
    // The command takes no target state, so it is given just when the replicated bit and the
    // carriage disagree; repeating it every step would not hold a state.
    if (((bits & bit) != 0) != carriage.getGunMovingCommand())
      carriage.gunMoveCommand();
    if (!carriage.isGunMoving())
      continue;
    // Checks the part before its index is used on m_ppItems below.
    if (checkGunPart(n, MOVING_METHOD, "gunsMoving(dTime)", gun.m_iAttachToPart) != TVK::RESULT_OK)
      continue;
    // The part is brought up to date first, as the carriage then moves on it.
    m_ppItems[gun.m_iAttachToPart]->updateNetItemPositionAndOrientation(true);
    carriage.simulate(dt);
  }
  // An owner without carriages never writes the word.
  if (carriages)
    publishCarriageCommands(carriages, commands);
}

void CPlane::publishCarriageCommands(std::uint32_t carriages, std::uint32_t commands)
{
  // Written only when a bit changes: the guns rarely move.
  std::int32_t current = 0;
  const bool there = getCommandRaw(CMD_GUN_MOVING, current);
  // Bits of slots without a carriage are kept. With current 1010, carriages 0011 and commands 0001
  // the word becomes 1000 | 0001 = 1001.
  const std::uint32_t word = (std::uint32_t(current) & ~carriages) | commands;
  // The first write happens even for a word of zero, so that the command exists.
  if (!there || word != std::uint32_t(current))
    setCommandI(CMD_GUN_MOVING, word, MOVING_SEND_MODE);
}
} // namespace SimulationSystem
