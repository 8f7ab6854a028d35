/*
 * Reads a turret's positions, guns, flares, sights and timings from its configuration and then
 * runs them step by step. init fills positions before guns, because guns are linked to positions
 * by index, and applies ammunition before the first reload order. simulate then drives one step: a
 * pending position change moves the blend, the positions take that blend and the turret's matrix,
 * and the guns are mounted on the current position's gun matrix. Requests for a position or a
 * reload only leave a mark, which a later step carries out. The current position, the pending
 * position and the selected gun are the state most methods share.
 */
#include "turrets/Turret.h"

#include "turrets/TurretCarrier.h"
#include "turrets/TurretRiffle.h"
#include "turrets/TurretSoundTables.h"
#include "turrets/TurretsMachineGun.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/common/MemStream.h"
#include "interfaces/mission/MissionManager.h"
#include "crew/bot/Bot.h"
#include "objects/CrewMember.h"
#include "objects/Damage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr double FULL_TURN = 6.2831854820251465;
constexpr float MIN_DURATION = 0.1f;
constexpr float MAX_DURATION = 60.0f;
constexpr float DRIFT_BASE = 0.003f;
constexpr float DRIFT_SCALE = 4.656613e-13f;
// Turns configured seconds into a count of simulation steps.
constexpr int STEPS_PER_SECOND = 50;
constexpr float ATTACK_DISTANCE = 2500.0f;
constexpr float ATTACK_DISTANCE_TARGET = 500.0f;

bool readBool(const CFGREADER* config, const char* key, bool def)
{
  return config->GetVarBoolean(key, def);
}

// Seconds of a gunner's move; a value that is not a number takes the shortest.
float readDuration(const CFGREADER* config, const char* key, float def)
{
  // The NaN test has to come before the clamp: comparisons with NaN are false, so std::clamp would
  // hand it through. With the limits here 0 becomes 0.1 and 90 becomes 60.
  const float value = config->GetVarFloat(key, def);
  return std::isnan(value) ? MIN_DURATION : std::clamp(value, MIN_DURATION, MAX_DURATION);
}

// Three floats into doubles; false (out untouched) when the key has fewer values.
bool readVector(const CFGREADER* config, const char* key, Math::Vector<3, double>& out)
{
  float v[3];
  if (!config->GetVarFloatVector(key, v, 3))
    return false;
  out = {v[0], v[1], v[2]};
  return true;
}

// Scales v to unit length. The negated comparison rejects a NaN length as well as zero, and v is
// then left as it was, so the caller picks its own fallback direction.
template <class T>
bool normalise(Math::Vector<3, T>& v)
{
  const T length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > T(0)))
    return false;
  v = {v.x / length, v.y / length, v.z / length};
  return true;
}

// A bounded text key, always terminated; a longer value is cut.
template <std::size_t N>
void readText(const CFGREADER* config, const char* key, std::array<char, N>& out)
{
  const char* value = config->GetVarString(key, "");
  const std::size_t length = std::min(std::strlen(value), N - 1);
  std::memcpy(out.data(), value, length);
  out[length] = '\0';
}

float degrees(const CFGREADER* config, const char* key, float def)
{
  return config->GetVarFloat(key, def) * DEG_TO_RAD;
}
} // namespace

namespace
{
// One sender serves every turret of the process; until it is set, radio phrases are dropped
// silently.
TurretRadioSender s_RadioSender = nullptr;
} // namespace

void setTurretRadioSender(TurretRadioSender sender)
{
  s_RadioSender = sender;
}

void sendTurretRadio(IObjectWorld* world, const char* phrase, std::int32_t speaker)
{
  if (s_RadioSender && world)
    s_RadioSender(world, phrase, speaker);
}

// Says each kind of message at most once per speaker, remembered as bits in m_uSaid. A dead or
// unconscious gunner returns before a bit is set, so the message is still due if he comes round.
void CTurretRadioSpeaker::update()
{
  const ICrewMember* crew = m_pTurret ? m_pTurret->getCrewMember() : nullptr;
  if (!crew || crew->getHealth() < 1e-5f || crew->getLossOfConsciousness() == 1.0)
    return;
  if (crew->getHealth() < 1.0f && !(m_uSaid & SAID_WOUNDED))
  {
    // Keyed by turret type. A type that is not listed says nothing, yet SAID_WOUNDED is still set
    // below, so the table is searched only once per turret.
    static const std::map<std::int32_t, std::vector<const char*>> PHRASES = {
      {11, {"gun_wounded", "load_wounded"}},
      {13, {"radmn_wounded", "gun_wounded", "load_wounded"}},
      {14, {"load_wounded"}}};
    if (auto it = PHRASES.find(m_pTurret->getTurretType()); it != PHRASES.end())
      for (const char* phrase : it->second)
        m_pTurret->speakForCrew(phrase);
    m_uSaid |= SAID_WOUNDED;
  }
  if (m_pTurret->getHealth() < 1.0f && !(m_uSaid & SAID_DAMAGED_GUN) && m_pTurret->getTurretType() == 11)
  {
    m_pTurret->speakForCrew("gun_damgun");
    m_uSaid |= SAID_DAMAGED_GUN;
  }
}

// Gives the mission's shared generator, or one process-wide fallback when there is no world or no
// manager. The sequence is shared, so adding, dropping or reordering a draw shifts the numbers
// that all later users receive.
MissionManagerSpace::CPhysicsRandom& physicsRandom(IObjectWorld* world)
{
  static MissionManagerSpace::CPhysicsRandom s_NoManagerRandom;
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  return manager ? manager->getPhysicsRandom() : s_NoManagerRandom;
}

float drawAimDrift(MissionManagerSpace::CPhysicsRandom& random)
{
  return DRIFT_BASE - float(std::int32_t(random.step())) * DRIFT_SCALE;
}

// The five keys are taken by place: automatic, travel time, lock sound mask, open by default,
// fixed. A caller's key table must keep this order.
void STurretOpening::read(CFGREADER* config, CTurret* owner, const char* const keys[5])
{
  m_pOwner = owner;
  m_bAuto = readBool(config, keys[0], true);
  m_fTravelTime = config->GetVarFloat(keys[1], 2.0f);
  m_iLockSoundMask = config->GetVarInt(keys[2], 9);
  const bool open = readBool(config, keys[3], false);
  m_bOpenByDefault = open;
  // Request and value are set to the same end, 1 and 1 or 0 and 0, so the opening starts at rest
  // and does not travel on the first step.
  m_OpenRequest = open ? 1 : 0;
  m_fValue = open ? 1.0f : 0.0f;
  m_bFixed = readBool(config, keys[4], false);
}

CTurretsAxis::CTurretsAxis(CTurret* turret) : m_pTurret(turret)
{
  m_LocalMatrix.set(1.0);
  m_RotationMatrix.set(1.0);
  m_WorldMatrix.set(1.0);
}

void CTurretsAxis::read(CFGREADER* block, bool localRotation)
{
  m_bLocalRotation = localRotation;
  const float min = block->GetVarFloat("SectorAngleMin", 0.0f);
  const float max = block->GetVarFloat("SectorAngleMax", 0.0f);
  // The sight sector falls back to the gun's sector, which is why min and max are read first and
  // kept as read until here.
  m_dSightMin = block->GetVarFloat("SightSectorAngleMin", min);
  m_dSightMax = block->GetVarFloat("SightSectorAngleMax", max);
  const float speed = block->GetVarFloat("AngularSpeed", 0.0f);
  m_dAngularSpeed = speed * DEG_TO_RAD;
  m_dManualAngularSpeed = block->GetVarFloat("ManualAngularSpeed", speed) * DEG_TO_RAD;
  m_dMaxInclineAngle = degrees(block, "MaxInclineAngle", 0.0f);
  m_dPrecisionAngle = degrees(block, "PrecisionAngle", 0.0f);
  m_fAnimationArgMin = block->GetVarFloat("AnimationArgMin", 0.0f);
  m_fAnimationArgMax = block->GetVarFloat("AnimationArgMax", 0.0f);
  m_iAnimationArgComNum = block->GetVarInt("AnimationArgComNum", 0);
  m_iAnimationArgNum = block->GetVarInt("AnimationArgNum", 0);
  m_iControlAnimationArgNum = block->GetVarInt("ControlAnimationArgNum", 0);
  m_iManualControlAnimationArgNum = block->GetVarInt("ManualControlAnimationArgNum", 0);
  m_iNextLinkedId = block->GetVarInt("NextLinkedId", -1);
  m_iPrevLinkedId = block->GetVarInt("PrevLinkedId", -1);
  m_bDependFromPrevious = readBool(block, "DependFromPrevious", false);
  m_dMin = min * DEG_TO_RAD;
  m_dMax = max * DEG_TO_RAD;
  Math::Vector<3, double> point{};
  if (readVector(block, "Point", point))
  {
    m_Point[0] = point.x;
    m_Point[1] = point.y;
    m_Point[2] = point.z;
  }
  // A missing key leaves m_Axis as it was. Either way it must end as a unit vector, so a zero or
  // NaN axis is replaced by the vertical one before frameAxisOf looks at it.
  readVector(block, "Axis", m_Axis);
  if (!normalise(m_Axis))
    m_Axis = {0.0, 1.0, 0.0};
  m_iFrameAxis = frameAxisOf(m_Axis);
  // A sector given across the half turn is made continuous by taking a full turn off its start.
  // From 170 to -170 degrees becomes -190 to -170, a sector of 20 degrees, and the minimum then
  // stays below the maximum for limits within one turn.
  if (m_dMin > m_dMax)
    m_dMin -= FULL_TURN;
  m_bIsCycled = readBool(block, "IsCycled", false);
  m_bNoMoveFar = readBool(block, "NoMoveFar", false);
  // The flag records that the key was given, so an absent step can be told from one that happens
  // to be 5.
  if (block->HasVar("AimingStep"))
  {
    m_dAimingStep = block->GetVarDouble("AimingStep", 5.0);
    m_bHasAimingStep = true;
  }
  m_iSoundNumber = block->GetVarInt("SoundNumber", 1);
  m_dRate = 0.0;
  const double rest = block->GetVarDouble("DefaultPos", 0.5);
  // The rest position is a fraction from 0 to 1, with 0.5 as the default. NaN is caught first
  // because the clamp would let it pass.
  m_dRestValue = std::isnan(rest) ? 0.0 : std::clamp(rest, 0.0, 1.0);
  m_dValue = m_dRestValue;
  m_bLinkedAligned = false;
  // These two calls take no arguments, so whatever they use from the block, such as the limits,
  // the unit axis and the value, has to be stored before them.
  layFrames();
  setValue();
  m_bHaveManualControl = readBool(block, "HaveManualControl", true);
  m_bHaveElectroControl = readBool(block, "HaveElectroControl", false);
  m_bHaveHydraulicControl = readBool(block, "HaveHydraulicControl", false);
  m_bHaveSelfPowered = readBool(block, "HaveSelfPowered", false);
  m_bGunMovement = readBool(block, "GunMovement", false);
  m_bNetworkSend = readBool(block, "NetworkSend", true);
}

// Builds the chain of axes from the Joint blocks in file order, with one speed command beside each
// axis, so the two lists must keep the same length and order.
void CTurretsPos::read(CFGREADER* block, bool localPosRot)
{
  for (int i = 0; CFGREADER* sub = block->GetBlock(i); ++i)
  {
    if (strcasecmp(sub->GetName(), "Joint") != 0)
      continue;
    // The counter i runs over blocks of every name, not over joints alone. With localPosRot set,
    // only a joint that is the very first block gets false for its local rotation; joints after it
    // get true.
    m_Axes.emplace_back(m_pTurret).read(sub, !(localPosRot && i == 0));
    m_SpeedCommands.push_back(0.0);
  }
  m_bHMDSingleEye = readBool(block, "HMDSingleEye", false);
  m_FireLightArg = std::int16_t(block->GetVarInt("FireLightArg", 0));
  m_iSeatArg = block->GetVarInt("SeatArg", -1);
  m_fSeatUpTime = block->GetVarFloat("SeatUpTime", 1.0f);
  m_fSeatDownTime = block->GetVarFloat("SeatDownTime", 2.0f);
  m_iPosMoveArg = block->GetVarInt("PosMoveArg", -1);
  m_fBlend = 0.0f;
  m_bLockTurretCamera = readBool(block, "LockTurretCamera", false);
  m_bLockVisorCamera = readBool(block, "LockVisorCamera", false);
  block->GetVarFloatVector("CamDisplacement", m_CamDisplacement, 3);
  readVector(block, "position", m_Position);
  readVector(block, "defaultDirection", m_DefaultDirection);
  // Aiming needs a unit direction, so a zero or NaN one becomes a unit vector along negative x.
  if (!normalise(m_DefaultDirection))
    m_DefaultDirection = {-1.0, 0.0, 0.0};
  // Named blocks are counted from 1, while the unnamed lookup above counts from 0. The first
  // missing number ends the list.
  for (int i = 1; CFGREADER* animation = block->GetBlock("GunAnimation", i); ++i)
    m_GunAnimations.push_back({std::int16_t(animation->GetVarInt("FireArg", -1)),
                               std::int16_t(animation->GetVarInt("CockingArg", -1))});
  m_fTransitionStandPower = std::clamp(block->GetVarFloat("TransitionStandPower", 1.0f), -30.0f, 30.0f);
  m_fTransitionDeadPower = std::clamp(block->GetVarFloat("TransitionDeadPower", 1.0f), -30.0f, 30.0f);
  readVector(block, "relativeBotStand", m_RelativeBotStand);
  readVector(block, "relativeBotSit", m_RelativeBotSit);
  readVector(block, "relativeBotDead", m_RelativeBotDead);
  // The four angles are scaled only when the key was read, so values the member already held are
  // not multiplied a second time.
  if (block->GetVarFloatVector("AimSector", m_AimSector, 4))
    for (float& angle : m_AimSector)
      angle *= DEG_TO_RAD;
  readVector(block, "SightPosition", m_SightPosition);
  m_BotJoints[0] = block->GetVarInt("BotAttachJointId", -1);
  m_BotJoints[1] = block->GetVarInt("BotFirstAnimJointId", -1);
  m_BotJoints[2] = block->GetVarInt("BotSecondAnimJointId", -1);
  m_DefaultPos = readBool(block, "defaultturretpos", false);
  m_IdlePos = readBool(block, "idlepos", false);
  m_fReloadDelay = block->GetVarFloat("ReloadDelay", 0.3f);
  static const char* const ARG_KEYS[ARG_COUNT - 1] = {"BotSwitchArg",     "BotRotationArg",   "BotDisplAnimArgX",
                                                      "BotDisplAnimArgY", "BotDisplAnimArgZ", "BotFirstAnimArg",
                                                      "BotSecondAnimArg"};
  static const std::int32_t ARG_DEFAULTS[ARG_COUNT] = {21000, 22001, 22006, 22007, 22005, 22002, 22003, 22012};
  // The loop stops one short of ARG_COUNT because ARG_KEYS has no entry for the last id; the z
  // rotation id is read further down with its own key and the same table of defaults.
  for (int i = 0; i < ARG_COUNT - 1; ++i)
    m_ArgIds[std::size_t(i)] = block->GetVarInt(ARG_KEYS[i], ARG_DEFAULTS[i]);
  const float maxSecond = block->GetVarFloat("BotMaxSecondAngle", 25.0f);
  const float minSecond = block->GetVarFloat("BotMinSecondAngle", -25.0f);
  const float maxFirst = block->GetVarFloat("BotMaxFirstAngle", 45.0f);
  const float minFirst = block->GetVarFloat("BotMinFirstAngle", -45.0f);
  m_iBotHeadVertAnimArg = block->GetVarInt("BotHeadVertAnimArg", 22011);
  m_iBotHeadHorizAnimArg = block->GetVarInt("BotHeadHorizAnimArg", 22010);
  m_fBotMaxSecondAngle = maxSecond * DEG_TO_RAD;
  m_fBotMinSecondAngle = minSecond * DEG_TO_RAD;
  m_fBotMaxFirstAngle = maxFirst * DEG_TO_RAD;
  m_fBotMinFirstAngle = minFirst * DEG_TO_RAD;
  // The rotation value read next is divided by 360 and centred on one half, so 0 gives 0.5, 90
  // gives 0.75 and -180 gives 0.
  m_ArgIds[ARG_ROTATION_Z] = block->GetVarInt("BotRotationArgZ", ARG_DEFAULTS[ARG_ROTATION_Z]);
  // The key's spelling is the one configurations use.
  m_fBotRotationValueZ = block->GetVarFloat("BotRotaionValueZ", 0.0f) * 0.0027777778f + 0.5f;
  m_fFirstToSecondInterp = block->GetVarFloat("FirstToSecondInterp", 1.0f);
  m_bKeepUserDirection = readBool(block, "KeepUserDirection", false);
  m_iBotAnimatorIndex = block->GetVarInt("BotAnimatorIndex", 0);
}

// The kept direction is used only when the option is on and a direction has really been stored;
// otherwise the configured default is returned. kept may be null, and reports which of the two was
// chosen. The reference points into this position and lives no longer than it.
const Math::Vector<3, double>& CTurretsPos::getAimDirection(std::uint8_t* kept) const
{
  const bool useKept = m_bKeepUserDirection && m_bHasKeptDirection;
  if (kept)
    *kept = useKept ? 1 : 0;
  return useKept ? m_KeptDirection : m_DefaultDirection;
}

// Every axis must be within the angle, in either direction. A position without axes counts as
// settled, and an axis whose offset is NaN does not.
bool CTurretsPos::isAimSettled(float angle) const
{
  return std::all_of(m_Axes.begin(), m_Axes.end(),
                     [angle](const CTurretsAxis& axis) { return std::fabs(axis.offset()) <= angle; });
}

CTurret::CTurret(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CControlled(gid, typeId, world, GOT_VEHICLE_TURRET)
{
  CTurretMovementData::m_pOwner = this;
  m_LocalSightMatrix.set(1.0f);
  m_ImageAttrs |= imageAttrBits("IA_CLOSEVIEWARG");
  registerFunction("SpawnTrash", new CDirectFunc<CTurret, bool, std::int32_t>(this, &CTurret::scriptSpawnTrash));
}

CTurret::~CTurret() = default;

// Without a configuration only the base is initialised and the call still succeeds, leaving a
// turret with no positions or guns from here. The turret's own keys are read before the base init
// and the rest after it. Later steps depend on earlier ones: positions, then guns, then the
// ammunition and the first reload order.
bool CTurret::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (config)
    readTurretKeys(config);
  CControlled::init(config, attr);
  if (!config)
    return true;
  CDamageGroups::initFromConfig(config, this);
  CVisorController::init(config, this);
  CTurretMovementData::m_pOwner = this;
  m_pTurnMain = findGroupByName("TurretTurnMain");
  m_pTurn = findGroupByName("TurretTurn");
  m_pGunTurn = findGroupByName("GunTurn");
  CCrewEjector::init(config, this);
  m_iBotAnimatorIndex = 0;
  // A turret given an attach id of 0 or more ignores LocalPosRot. This must be settled before
  // readPositions, which hands the flag to the joints.
  m_bLocalPosRot = config->GetVarInt("CopyPosAttachID", -1) < 0 && readBool(config, "LocalPosRot", false);
  m_iSelfPoweredArg = config->GetVarInt("SelfPoweredArg", 0);
  readPositions(config);
  readGuns(config);
  for (std::size_t j = 0; j < m_Positions.size(); ++j)
  {
    m_PositionGunAnimations[int(j)] = m_Positions[j].getGunAnimations();
    // One self-powered axis in any position is enough to mark the whole turret, and the flag is
    // never cleared by a later axis.
    for (const CTurretsAxis& axis : m_Positions[j].getAxes())
      m_HasSelfPowered = m_HasSelfPowered || axis.m_bHaveSelfPowered;
  }
  // Each of the three axes gets two command numbers, keyed 1 and 2. Axis 1, for example, has 391
  // under key 1 and 394 under key 2.
  for (int i = 0; i < 3; ++i)
    m_AxisCommandMaps[i] = {{1, 390 + i}, {2, 393 + i}};
  turretSoundTables();
  m_iDamageArg = config->GetVarInt("DamageArg", 0);
  m_fMaxDamageArgValue = config->GetVarFloat("maxDamageArgValue", 1.0f);
  m_SightPos = {};
  readVector(config, "SightPos", m_SightPos);
  m_fDirectAimPower = config->GetVarFloat("DirectAimPower", 3.0f);
  m_fDirectAimSpeed = config->GetVarFloat("DirectAimSpeed", 1.0f) * 0.1f;
  m_bTurretPosWrap = readBool(config, "TurretPosWrap", true);
  m_fPositionChangeTime = config->GetVarFloat("PositionChangeTime", 1.0f);
  m_bFreezeOnReload = readBool(config, "FreezeOnReload", true);
  m_NoAimingWhenOpened = readBool(config, "NoAimingWhenOpened", false);
  m_NoAimingWhenClosed = readBool(config, "NoAimingWhenClosed", false);
  m_StopIfAimingProhibited = readBool(config, "StopIfAimingProhibited", false);
  m_bAimingRay = readBool(config, "AimingRay", false);
  m_AutoRecharge = readBool(config, "AutoRecharge", false);
  m_NoAimIfGunsDamaged = readBool(config, "NoAimIfGunsDamaged", false);
  m_bDenyDisabledTurretCamera = readBool(config, "DenyDisabledTurretCamera", false);
  m_bNoVisorCameraWhenOpened = readBool(config, "NoVisorCameraWhenOpened", false);
  m_iSelectedGun = std::int16_t(m_iDefaultGun);
  m_fChangeProgress = 0.0f;
  m_iPendingPos = -1;
  // At most one request is raised, with the seated position preferred. It is not carried out here:
  // changePosition runs it over the first steps like any other change.
  m_GoIdleRequest = m_HasIdlePos;
  m_GoDefaultRequest = !m_HasIdlePos && m_HasDefaultPos;
  // Two draws of the mission's sequence, which every other user of it sees too.
  m_fAimDriftTimer = 0.0f;
  MissionManagerSpace::CPhysicsRandom& random = physicsRandom(getWorld());
  m_fAimDriftPrevious = drawAimDrift(random);
  m_fAimDrift = drawAimDrift(random);
  // Entries are numbered from 1 and end at the first gap. One with fewer than four values is
  // skipped, but the search goes on after it.
  for (int n = 1; CFGVARIABLE* limits = config->GetVarN("SectorLimits", n); ++n)
    if (limits->valueCount() >= 4)
      m_SectorLimits.push_back({limits->getFloat(0) * DEG_TO_RAD, limits->getFloat(1) * DEG_TO_RAD,
                                limits->getFloat(2) * DEG_TO_RAD, limits->getFloat(3) * DEG_TO_RAD});
  m_bSwapSectorAxes = readBool(config, "SwapSectorAxes", false);
  // A peer's copy shows only its main image unless told to keep them all. The set is this body's
  // own, so it is replaced whole and no other object sees it change.
  if (isNetworkReplica() && !readBool(config, "KeepNetworkImages", false))
  {
    auto kept = m_VisualImages;
    std::erase_if(kept, [](const auto& image) { return image.first != 0; });
    m_VisualImages = std::move(kept);
  }
  readFlares(config);
  CTrashSpawner::init(config);
  readDeviators(config);
  m_TurretType = std::uint8_t(config->GetVarInt("TurretType", 0));
  m_fStandDuration = readDuration(config, "StandDuration", 2.0f);
  m_fSitDuration = readDuration(config, "SitDuration", 4.0f);
  m_fPreEjectDuration = readDuration(config, "PreEjectDuration", 1.0f);
  readAttackDistances(config);
  if (CFGVARIABLE* gas = config->GetVar("GunGasPoisoning"))
  {
    m_GunGasPoisoning[0] = gas->getFloat(0);
    m_GunGasPoisoning[1] = gas->getFloat(2);
  }
  readSights(config);
  // The time is stored as a rate to spare a division per step: 20 seconds give 0.05 of a rearm per
  // second. Zero or a negative time leaves the rate at its member default.
  const float reArmTime = config->GetVarFloat("ReArmTime", 0.0f);
  if (reArmTime > 0.0f)
    m_fReArmRate = 1.0f / reArmTime;
  m_fAIAimDelayModifier = config->GetVarFloat("AIAimDelayModifier", 1.0f);
  m_fAIStartAimErrModifier = config->GetVarFloat("AIStartAimErrModifier", 1.0f);
  // Seconds become whole steps at 50 per second, the fraction being cut: 2.5 seconds give 125
  // steps.
  if (config->HasVar("DefaultTimeout"))
    m_iDefaultTimeout = std::int32_t(config->GetVarFloat("DefaultTimeout", 0.0f) * STEPS_PER_SECOND);
  // Ammunition has to be in place first, because orderReload passes over guns that have no
  // ammunition set or no rounds in its first search.
  applyAmmunitionPreset(0);
  // A negative record makes orderReload address all guns of the current position instead of one.
  // The record is set to the real selection straight after, so the wider order applies to this
  // call only.
  m_iRecordSelectedGun = -1;
  orderReload();
  m_iRecordSelectedGun = std::int16_t(m_iSelectedGun);
  return true;
}

void CTurret::readTurretKeys(CFGREADER* config)
{
  readText(config, "TargetingScript", m_TargetingScript);
  float limit[2] = {45.0f, 45.0f};
  // The pair is filled with 45 degrees beforehand as the default. The limit in force starts at the
  // first value and is blended towards the second in simulate.
  config->GetVarFloatVector("AimAngleLimit", limit, 2);
  m_AimAngleLimit[0] = limit[0] * DEG_TO_RAD;
  m_AimAngleLimit[1] = limit[1] * DEG_TO_RAD;
  m_fAimAngleLimitInForce = m_AimAngleLimit[0];
  m_iDefaultGun = config->GetVarInt("defaultgun", -1);
  m_bKillChildObjectsOnParentDeath = readBool(config, "KillChildObjectsOnParentDeath", false);
  m_bTurnParentForAim = readBool(config, "TurnParentForAim", false);
  m_bDirectControl = readBool(config, "directcontrol", false);
  // The order of both key tables is fixed by STurretOpening::read, which takes the keys by place.
  static const char* const HATCH_KEYS[5] = {"AutoCanopy", "canopytime", "canopyLockSoundMask", "CanopyOpenByDefault",
                                            "FixedHatch"};
  static const char* const WINDOW_KEYS[5] = {"AutoWindow", "windowtime", "windowLockSoundMask",
                                             "WindowOpenByDefault", "FixedWindow"};
  m_Hatch.read(config, this, HATCH_KEYS);
  m_Hatch.m_fRemoveDelay = config->GetVarFloat("CanopyRemoveTimeDelay", -1.0f);
  m_Hatch.m_fParentOpenValue = config->GetVarFloat("ParentCockpitOpenValue", 0.95f);
  m_Window.read(config, this, WINDOW_KEYS);
}

// Keeps the bot animator index in step with the position, so the current position should be
// changed through here. A negative index means no position and leaves the animator index alone.
// The upper bound is not checked, so the caller must pass an index below the number of positions.
void CTurret::makeCurrent(std::int32_t index)
{
  m_iCurrentPos = index;
  if (index >= 0)
    m_iBotAnimatorIndex = m_Positions[std::size_t(index)].getBotAnimatorIndex();
}

// Collects the positions and chooses the starting one: the last seated position, failing that the
// last standing one, failing that the last of all. With standing, seated, standing the start is
// index 1, since the third is passed over once a seated one is known.
void CTurret::readPositions(CFGREADER* config)
{
  m_iCurrentPos = -1;
  for (int i = 0; CFGREADER* block = config->GetBlock(i); ++i)
  {
    if (strcasecmp(block->GetName(), "TurretsPos") != 0)
      continue;
    m_Positions.emplace_back(this).read(block, m_bLocalPosRot);
    const std::int32_t index = std::int32_t(m_Positions.size()) - 1;
    const CTurretsPos& position = m_Positions.back();
    if (position.isStandingPos())
    {
      m_HasDefaultPos = true;
      if (!m_HasIdlePos)
        makeCurrent(index);
    }
    if (position.isSeatedPos())
    {
      m_HasIdlePos = true;
      makeCurrent(index);
    }
    m_PositionGuns[index];
  }
  // With no positions at all this passes -1, which makeCurrent accepts and getCurrentPos answers
  // with null.
  if (m_iCurrentPos < 0)
    makeCurrent(std::int32_t(m_Positions.size()) - 1);
}

// Guns are built once; a repeated init keeps those that exist. A gun's number is its place among
// the TurretsGun blocks, not among all blocks, and that number is what positions and ammunition
// presets refer to.
void CTurret::readGuns(CFGREADER* config)
{
  if (!m_Guns.empty())
    return;
  for (int i = 0; CFGREADER* block = config->GetBlock(i); ++i)
  {
    if (strcasecmp(block->GetName(), "TurretsGun") != 0)
      continue;
    const std::int32_t gun = std::int32_t(m_Guns.size());
    auto made = std::make_unique<CTurretsMachineGun>();
    made->init(block, this, gun);
    m_Guns.push_back(std::move(made));
    const CFGVARIABLE* linked = block->GetVar("LinkedTurretPos");
    for (std::size_t pos = 0; pos < m_Positions.size(); ++pos)
    {
      // A gun without the key belongs to every position. With the key it belongs to the listed
      // zero-based positions: the values 0 and 2 link it to the first and third. Numbers that
      // match no position have no effect, and a repeated number links the gun only once.
      bool links = !linked;
      for (int v = 0; linked && v < linked->valueCount(); ++v)
        links = links || linked->getInt(v) == int(pos);
      if (!links)
        continue;
      m_Positions[pos].addGun(gun);
      m_PositionGuns[int(pos)].push_back(gun);
    }
  }
}

void CTurret::readFlares(CFGREADER* config)
{
  m_iGunSightDistanceArg = config->GetVarInt("GunSightDistanceArg", 0);
  m_iGunSightYawArg = config->GetVarInt("GunSightYawArg", 0);
  m_GunSightAxisDefaults[0] = config->GetVarFloat("GunSightDistanceAxisDefault", 0.0f);
  m_GunSightAxisDefaults[1] = config->GetVarFloat("GunSightYawAxisDefault", 0.5f);
  m_fGunsightDistance = m_GunSightAxisDefaults[0];
  m_fGunsightYaw = m_GunSightAxisDefaults[1];
  m_iColimatorHideArg = config->GetVarInt("ColimatorHideArg", 0);
  m_iFlareHatchArg = config->GetVarInt("FlareHatchArg", 32);
  const float hatchTime = config->GetVarFloat("FlareHatchTime", 1.0f);
  // The comparison is written so that NaN also takes the shortest time of 0.1, which keeps the
  // hatch time above zero.
  m_fFlareHatchTime = hatchTime >= 0.1f ? hatchTime : 0.1f;
  Math::Vector<3, double> v{0.0, 1.0, 0.0};
  // A missing, short or zero-length direction falls back to straight up, so the flare always has a
  // unit direction.
  if (!readVector(config, "FlareDir", v) || !normalise(v))
    v = {0.0, 1.0, 0.0};
  m_FlareDir = {float(v.x), float(v.y), float(v.z)};
  v = {};
  readVector(config, "FlarePos", v);
  m_FlarePos = {float(v.x), float(v.y), float(v.z)};
  readText(config, "FlarePath", m_FlarePath);
  m_bFlareDisabled = readBool(config, "FlareDisabled", false);
  // The store is created once and only for a turret that names a flare path; elsewhere
  // m_pFlareStore stays null.
  if (!m_pFlareStore && m_FlarePath[0])
  {
    m_pFlareStore = std::make_unique<SFlareStore>(getWorld());
    m_pFlareStore->load(m_FlarePath.data());
  }
}

// Sets up the sway of the turret and of its bot by the same steps. The table refers to the
// turret's own members by reference and pointer, so filling an entry writes straight into them.
void CTurret::readDeviators(CFGREADER* config)
{
  struct SDeviatorKeys
  {
    const char* m_Block;
    std::unique_ptr<SMoveDeviator>& m_Deviator;
    float* m_Coefficients;
    const char* m_Keys[5];
  };
  SDeviatorKeys sets[2] = {
    {"movedeviator", m_pMoveDeviator, m_SwayCoefficients,
     {"accelDirK", "accelDirSmooth", "accelSideK", "accelSideSmooth", "PrioritySpeed"}},
    {"botmovedeviator", m_pBotMoveDeviator, m_BotSwayCoefficients,
     {"accelBotDirK", "accelBotDirSmooth", "accelBotSideK", "accelBotSideSmooth", "PriorityBotSpeed"}}};
  for (SDeviatorKeys& set : sets)
  {
    CFGREADER* block = config->GetBlock(set.m_Block);
    if (!block)
      continue;
    set.m_Deviator = std::make_unique<SMoveDeviator>();
    set.m_Deviator->init(block);
    set.m_Deviator->setAmplitude(1.0f);
    set.m_Deviator->setFrequency(1.0f);
    // The coefficients come from the turret's configuration, not from the deviator's block, though
    // they are read only if that block exists. Each key that is absent keeps the value the member
    // already has.
    for (int i = 0; i < 5; ++i)
      set.m_Coefficients[i] = config->GetVarFloat(set.m_Keys[i], set.m_Coefficients[i]);
  }
}

// Fills three distances from whichever keys are present. With only the ground key at 1200 all
// three are 1200. With only the air key at 1500 the ground and air distances are 1500 and the
// general one is 2500. With no key they are 2500, 500 and 500.
void CTurret::readAttackDistances(CFGREADER* config)
{
  const bool general = config->HasVar("AttackDistance");
  const bool ground = config->HasVar("AttackDistanceTrgGnd");
  const bool air = config->HasVar("AttackDistanceTrgAir");
  // The general distance falls back to the ground key even when only the air key is given.
  m_fAttackDistance = config->GetVarFloat(general ? "AttackDistance" : "AttackDistanceTrgGnd", ATTACK_DISTANCE);
  m_fAttackDistanceGround = config->GetVarFloat(
    ground ? "AttackDistanceTrgGnd" : air ? "AttackDistanceTrgAir" : "AttackDistance", ATTACK_DISTANCE_TARGET);
  m_fAttackDistanceAir = config->GetVarFloat(
    air ? "AttackDistanceTrgAir" : ground ? "AttackDistanceTrgGnd" : "AttackDistance", ATTACK_DISTANCE_TARGET);
}

// Reads numbered entries until a number is missing or the array is full. An entry with fewer than
// two values is skipped without using up a slot, so the stored sights stay contiguous.
void CTurret::readSights(CFGREADER* config)
{
  CFGREADER* block = config->GetBlock("Sights");
  for (int n = 1; block && m_iSightCount < MAX_SIGHTS; ++n)
  {
    const CFGVARIABLE* sight = block->GetVarN("SightDGroup", n);
    if (!sight)
      break;
    if (sight->valueCount() < 2)
      continue;
    m_Sights[m_iSightCount++] = {findGroupByName(sight->text(0)), sight->getFloat(1)};
  }
}

bool CTurret::deinit()
{
  CDamageGroups::deinit();
  CVisorController::deinit();
  m_pFlareStore.reset();
  return CControlled::deinit();
}

// Gives the turret's own array; only the first count entries are filled, and the turret keeps
// ownership.
const STurretSight* CTurret::getSights(int& count) const
{
  count = m_iSightCount;
  return m_Sights;
}

// An id that no position has registered reads as 0. The table is filled when a position change
// finishes.
float CTurret::getControlDefault(std::int32_t id) const
{
  auto it = m_ControlDefaults.find(id);
  return it == m_ControlDefaults.end() ? 0.0f : it->second;
}

// Runs one step in a fixed order. The position change comes before updatePositions, which hands
// its blend on, and that comes before simulateGuns, which mounts the guns on the resulting
// matrices. Reordering these would make the guns work from the previous step's placement.
void CTurret::simulate(float step)
{
  CControlled::simulate(step);
  CCrewEjector::update();
  CVisorController::update(step);
  updateGunDamage();
  m_RadioSpeaker.update();
  updateFlares(step);
  // The setting blends the two configured limits: 0 gives the first and 1 the second. With limits
  // of 45 and 60 degrees, a setting of 0.5 gives 52.5.
  m_fAimAngleLimitInForce =
    m_AimAngleLimit[0] + (m_AimAngleLimit[1] - m_AimAngleLimit[0]) * m_AngleLimitSetting.get();
  updatePendingFlare(step);
  updateSelfPowered(step);
  copyParentCommand(COMMAND_DAMAGE_SETTINGS, true);
  setCommandI(COMMAND_POSITION, std::uint32_t(m_iCurrentPos), 2);
  setCommand(COMMAND_SIT_AMOUNT, m_fSitAmount, 130);
  setCommand(COMMAND_PENDING_POSITION, float(m_iPendingPos), 130);
  const ICrewMember* gunner = getCrewMember();
  // Rises by the step time while the gunner is dead and stops at 1, so the fade takes one second.
  if (gunner && gunner->getHealth() < 0.01f)
    m_fGunnerDeathFade = std::min(m_fGunnerDeathFade + step, 1.0f);
  updateHatch(step);
  updateWindow(step);
  changePosition(step);
  updateCrewLoss();
  updatePositions(step);
  const CPhysicsBody* parent = getParentBody();
  const bool local = isGunnerLocal();
  // A local gunner reports on every step. Otherwise a parent with the lowest info flag set causes
  // a report on every fifth update.
  if ((parent && (parent->getInfoFlags() & 1) != 0 && getUpdateCount() % 5 == 0) || local)
    sendStatusReport();
  m_fCollimatorHide = local ? 0.0f : 1.0f;
  if (local)
    updateGunStatusEvents();
  updateSighting();
  simulateGuns(step);
  publishDriveState();
  updateAimDrift(step);
  updateSway(step);
  updateBotPose();
  publishGunnerInfo();
  updateCanopyState();
  // Counts down once. A start of 3 raises the flag on the third step, the next step takes the
  // counter to -1, and the first test then keeps it idle. A negative counter means nothing is due.
  if (m_iStateFlagCountdown >= 0 && --m_iStateFlagCountdown == 0)
    setStateFlag(1);
  if (const CTurretsPos* pos = getCurrentPos(); pos && m_pRifle)
    m_pRifle->setMountMatrix(pos->getWorldGunMatrix());
  copyParentCommand(COMMAND_PARENT_STATE, false);
}

void CTurret::publishGunnerInfo()
{
  const ICrewMember* gunner = getCrewMember();
  const bool alive = gunner && gunner->getHealth() > 0.001f;
  const bool human = gunner && gunner->isHumanControlled();
  // Only the low four bits are rewritten; the other info flags are kept for their own users.
  setInfoFlags((getInfoFlags() & ~0xF) | (alive ? INFO_GUNNER_ALIVE : 0) | (human ? INFO_GUNNER_HUMAN : 0));
}

// Copies one command from the parent to the turret under the same id. If the parent lacks the
// value, onlyPresent decides whether the turret keeps its own or is set to 0. Without a parent
// nothing is written.
void CTurret::copyParentCommand(std::int32_t id, bool onlyPresent)
{
  const CPhysicsBody* parent = getParentBody();
  std::int32_t value = 0;
  if (!parent)
    return;
  if (!parent->getCommandValue(id, &value))
  {
    if (onlyPresent)
      return;
    value = 0;
  }
  setCommandI(id, std::uint32_t(value), 0);
}

void CTurret::updatePositions(float dt)
{
  const Matrix4d& world = getWorldMatrix();
  for (CTurretsPos& pos : m_Positions)
  {
    // Blend and world matrix are set before update, so the position works with this step's values.
    pos.m_fBlend = m_fPositionBlend;
    pos.m_WorldMatrix = world;
    // Each position shares the turret's orientation and has its origin moved by the offset in
    // turret axes. The rows of the matrix are the axes and row 3 is the origin, so an offset of
    // (1, 0, 0) adds row 0 to it.
    for (int c = 0; c < 3; ++c)
      pos.m_WorldMatrix.m[3][c] += pos.m_Position.x * world.m[0][c] + pos.m_Position.y * world.m[1][c] +
                                   pos.m_Position.z * world.m[2][c];
    pos.update(dt);
  }
}

void CTurret::publishDriveState()
{
  const CPhysicsBody* parent = getParentBody();
  if (!parent || parent->getObjectType() != GOT_PHYS_PLATFORM || getUpdateCount() % 5 != 0)
    return;
  publishGunState();
  std::uint8_t bytes[3];
  std::uint8_t flags = 0;
  // Packs the flags into the top byte with the three state bytes below: flags 1 and bytes 2, 3, 4
  // give 0x01020304. The unsigned arithmetic keeps a high flag bit from overflowing a signed
  // value.
  if (packDriveState(bytes, flags))
    setCommandI(1, ((std::uint32_t(flags) * 256u + bytes[0]) * 256u + bytes[1]) * 256u + bytes[2], 2);
}

// Draws a new drift each time the period has passed and keeps the old one as the previous value.
// The size lies between about 0.0051 and 0.0071, and the sign is always opposite to the last, so
// the aim swings from side to side.
void CTurret::updateAimDrift(float dt)
{
  m_fAimDriftTimer += dt;
  if (m_fAimDriftTimer <= AIM_DRIFT_PERIOD)
    return;
  const float sign = m_fAimDrift < 0.0f ? -1.0f : 1.0f;
  m_fAimDriftPrevious = m_fAimDrift;
  const auto r = std::int32_t(physicsRandom(getWorld()).step());
  m_fAimDrift = -sign * (0.001f - float(r) * 4.656613e-13f + 0.0051f);
  m_fAimDriftTimer = 0.0f;
}

// Returns the lowest index with the wanted mark, seated when idle is true and standing otherwise,
// or -1 when there is none.
std::int32_t CTurret::firstMarkedPos(bool idle) const
{
  for (std::size_t i = 0; i < m_Positions.size(); ++i)
    if (idle ? m_Positions[i].isSeatedPos() : m_Positions[i].isStandingPos())
      return std::int32_t(i);
  return -1;
}

// Tells where the gunner would go next. A seated request comes first, then a standing one, then
// the pending index. With nothing pending it is the following position, and after the last one it
// is 0.
std::int32_t CTurret::getTargetPos() const
{
  const auto n = std::int32_t(m_Positions.size());
  std::int32_t target = m_iPendingPos;
  if (target < 0)
    target = m_iCurrentPos + 1 < n ? m_iCurrentPos + 1 : 0;
  if (m_GoIdleRequest && m_HasIdlePos)
    return firstMarkedPos(true);
  if (m_GoDefaultRequest && m_HasDefaultPos)
    return firstMarkedPos(false);
  return target;
}

// Moves the gunner between positions over m_fPositionChangeTime. While nothing is asked for, the
// blend rests at the current position; otherwise time is added up, the blend is moved towards the
// target, and finishPositionChange makes the switch once the time is exceeded.
void CTurret::changePosition(float dt)
{
  const auto n = std::int32_t(m_Positions.size());
  // Positions are spread evenly over 0 to 1, so the middle one of three sits at 0.5. The lower
  // bound of 1 avoids dividing by zero for a single position.
  const float d = float(std::max(n - 1, 1));
  const std::int32_t idle = firstMarkedPos(true);
  const std::int32_t standing = firstMarkedPos(false);
  // The default request runs its course even where the switch at its end keeps the position:
  // left pending, the gunner would never be ready at the gun.
  const bool accepted = m_iPendingPos >= 0 || (m_GoIdleRequest && idle >= 0) ||
                        (!m_GoIdleRequest && m_GoDefaultRequest && standing >= 0);
  if (!accepted)
  {
    m_bNoChangeInProgress = true;
    m_fChangeProgress = 0.0f;
    m_fPositionBlend = float(m_iCurrentPos) / d;
    return;
  }
  // While this is false the triggers are held released, and a turret with a seated position
  // refuses further requests.
  m_bNoChangeInProgress = false;
  m_fChangeElapsed += dt;
  // A change time of zero or less counts as complete at once and avoids the division.
  m_fChangeProgress = m_fPositionChangeTime > 0.0f ? m_fChangeElapsed / m_fPositionChangeTime : 1.0f;
  std::int32_t target = m_iPendingPos;
  if (m_GoIdleRequest && idle >= 0)
    target = idle;
  else if (!m_GoIdleRequest && m_GoDefaultRequest && standing >= 0)
    target = standing;
  float from = float(m_iCurrentPos) / d;
  float to = float(target) / d;
  if (!m_bTurretPosWrap && target > n - 1)
  {
    from = 1.0f;
    to = 0.0f;
  }
  m_fPositionBlend = from + (to - from) * m_fChangeProgress;
  if (m_fChangeElapsed > m_fPositionChangeTime)
    finishPositionChange();
}

// Makes the new position current, clears every request and resets the timing, so the next change
// starts from zero. A standing request switches only if there is a seated position too; otherwise
// the current one stays and the request is still cleared.
void CTurret::finishPositionChange()
{
  const auto n = std::int32_t(m_Positions.size());
  const std::int32_t idle = firstMarkedPos(true);
  const std::int32_t standing = firstMarkedPos(false);
  if (m_iPendingPos >= 0)
  {
    // A pending index past the positions (from a peer) leaves the current one.
    if (m_iPendingPos < n)
      makeCurrent(m_iPendingPos);
  }
  else if (m_GoIdleRequest && idle >= 0)
    makeCurrent(idle);
  else if (!m_GoIdleRequest && m_GoDefaultRequest && standing >= 0 && idle >= 0)
    makeCurrent(standing);
  m_iPendingPos = -1;
  m_GoIdleRequest = m_GoDefaultRequest = false;
  m_fChangeElapsed = 0.0f;
  m_fChangeProgress = 0.0f;
  CTurretsPos* pos = getCurrentPos();
  if (!pos)
    return;
  // The new position puts its control defaults into the turret's table, where getControlDefault
  // looks them up.
  pos->registerControlDefaults(m_ControlDefaults);
  const auto count = std::int32_t(pos->getGuns().size());
  // Limits the default gun to this position's list. A default of 3 with two guns becomes 1, a
  // position without guns gives -1 for a default of 0, and a default of -1 stays, meaning no
  // single gun.
  m_iSelectedGun = m_iDefaultGun >= count ? count - 1 : m_iDefaultGun;
  if (m_iRecordSelectedGun != m_iSelectedGun)
    m_iRecordSelectedGun = std::int16_t(m_iSelectedGun);
}

CTurretsPos* CTurret::getCurrentPos()
{
  return m_iCurrentPos >= 0 && m_iCurrentPos < std::int32_t(m_Positions.size()) ? &m_Positions[std::size_t(m_iCurrentPos)]
                                                                              : nullptr;
}

// Returns 0 when there is no current position or the argument is out of range.
std::int32_t CTurret::getPosBotArg(CTurretsPos::EArg arg)
{
  const CTurretsPos* pos = getCurrentPos();
  return pos && arg >= 0 && arg < CTurretsPos::ARG_COUNT ? pos->getArgIds()[std::size_t(arg)] : 0;
}

bool CTurret::isHMDSingleEye()
{
  const CTurretsPos* pos = getCurrentPos();
  return pos && pos->m_bHMDSingleEye;
}

// Only marks the wanted position; changePosition carries it out. A negative index asks for the
// next one and an index past the end goes to 0, so with three positions and the last one current,
// -1 leads to 0. Asking for the current position does nothing.
void CTurret::requestPosition(std::int32_t index)
{
  if (m_Positions.size() <= 1)
    return;
  // A turret with a seated position changes only for a gunner up and aiming.
  if (m_HasIdlePos)
  {
    // The cast fails for a null crew member and for one that is not a CBot, and the request is
    // dropped in both cases.
    const auto* gunner = dynamic_cast<const CBot*>(getCrewMember());
    if (!gunner || !gunner->isAiming() || !isAimingAllowed() || !m_bNoChangeInProgress)
      return;
  }
  const std::int32_t p = index < 0 ? m_iCurrentPos + 1 : index;
  if (p == m_iCurrentPos)
    return;
  m_iPendingPos = p < std::int32_t(m_Positions.size()) ? p : 0;
}

// The index is the gun's number in the turret. An index out of range gives null, so callers test
// the result.
CTurretsGun* CTurret::getGun(int index)
{
  return index >= 0 && index < int(m_Guns.size()) ? m_Guns[std::size_t(index)].get() : nullptr;
}

// The index is a place in the current position's list, which is then turned into the turret's gun
// number. For a position holding guns 1 and 3, index 1 gives gun 3.
CTurretsGun* CTurret::getPosGun(int index)
{
  CTurretsPos* pos = getCurrentPos();
  if (!pos || index < 0 || index >= int(pos->getGuns().size()))
    return nullptr;
  return getGun(pos->getGuns()[std::size_t(index)]);
}

// Tells every gun on each call, so a gun that may not fire receives a release instead of keeping
// an earlier pull. A pull during a position change therefore releases them all. A negative
// selection lets all guns fire.
void CTurret::pullTrigger(bool pulled)
{
  for (std::size_t i = 0; i < m_Guns.size(); ++i)
    m_Guns[i]->pullTrigger(pulled && m_bNoChangeInProgress && (m_iSelectedGun < 0 || m_iSelectedGun == int(i)));
}

void CTurret::pullSecondTrigger(bool pulled)
{
  for (std::size_t i = 0; i < m_Guns.size(); ++i)
    m_Guns[i]->pullSecondTrigger(pulled && m_bNoChangeInProgress &&
                                 (m_iSelectedGun < 0 || m_iSelectedGun == int(i)));
}

void CTurret::reloadGuns()
{
  // Ignored while a numbered position is pending, since the order would go to the guns of the
  // position being left.
  if (m_iPendingPos < 0)
    orderReload();
}

void CTurret::toggleSafetyLock()
{
  for (auto& gun : m_Guns)
    gun->setSafetyLock(!gun->isSafetyLockOn());
}

// Steps through the current position's guns and returns to 0 after the last. A negative selection,
// meaning all guns, stays as it is. Guns marked to unload on a switch are unloaded both on leaving
// and on being selected.
void CTurret::selectNextGun()
{
  CTurretsGun* selected = m_iSelectedGun >= 0 ? getPosGun(m_iSelectedGun) : nullptr;
  if (selected && selected->isUnloadIfSwitched())
    selected->unloadCommand();
  const CTurretsPos* pos = getCurrentPos();
  if (m_iSelectedGun >= 0 && m_iCurrentPos >= 0 && pos && !pos->getGuns().empty())
    if (++m_iSelectedGun >= std::int32_t(pos->getGuns().size()))
      m_iSelectedGun = 0;
  m_iRecordSelectedGun = std::int16_t(m_iSelectedGun);
  if (CTurretsGun* next = m_iSelectedGun >= 0 ? getPosGun(m_iSelectedGun) : nullptr; next && next->isUnloadIfSwitched())
    next->unloadCommand();
}

// Works only while no single gun is selected, and then on the first gun of the current position. A
// gun marked for it gets the unload command on both sides of the change of set.
void CTurret::switchAmmunition()
{
  if (m_iSelectedGun >= 0)
    return;
  CTurretsGun* gun = getPosGun(0);
  if (!gun)
    return;
  if (gun->isUnloadIfSwitched())
    gun->unloadCommand();
  gun->nextAmmunitionSet();
  if (gun->isUnloadIfSwitched())
    gun->unloadCommand();
}

// Marks guns for reloading in two passes; simulateGuns does the reload itself. The first pass
// takes guns that are due and still have rounds. Only if it finds none, and recharging is not
// automatic, does the second take guns that merely can reload. Guns damaged beyond 0.99 are passed
// over in both.
void CTurret::orderReload()
{
  const CTurretsPos* pos = getCurrentPos();
  if (!pos)
    return;
  const std::vector<int>& guns = pos->getGuns();
  auto chosen = [this](std::size_t i) { return m_iRecordSelectedGun < 0 || m_iRecordSelectedGun == int(i); };
  bool ordered = false;
  for (std::size_t i = 0; i < guns.size(); ++i)
  {
    CTurretsGun* gun = chosen(i) ? getGun(guns[i]) : nullptr;
    if (gun && gun->getDamage() <= 0.99f && gun->isReloadDue() && gun->getAmmunitionSetCount() > 0 &&
        gun->getRounds(true, -1) > 0)
    {
      gun->requestReload();
      ordered = true;
    }
  }
  if (ordered)
  {
    if (m_TurretType == 12 || m_TurretType == 13)
      speakForCrew("radmn_reload");
    return;
  }
  if (m_AutoRecharge)
    return;
  for (std::size_t i = 0; i < guns.size(); ++i)
    if (CTurretsGun* gun = chosen(i) ? getGun(guns[i]) : nullptr; gun && gun->getDamage() <= 0.99f && gun->canReload())
      gun->requestReload();
}

void CTurret::unloadPosGun(int index)
{
  if (CTurretsGun* gun = getPosGun(index))
    gun->unloadCommand();
}

// One missing round is tolerated: with a capacity of 100, 99 rounds need nothing and 98 do. Guns
// with unlimited ammunition do not count.
bool CTurret::isNeedToReArm()
{
  return std::any_of(m_Guns.begin(), m_Guns.end(), [](const auto& gun) {
    return gun->isLimitedAmmo() && gun->getRounds(true, 0) < gun->getRoundsCapacity() - 1;
  });
}

// Adds up a share of the rearm each step and refills all guns when it reaches 1. With ReArmTime at
// 20 and a rate factor of 1 that takes 20 seconds. Losing the request or having full guns drops
// the progress to zero.
void CTurret::updateReArm(float dt)
{
  CPhysicsBody* parent = getParentBody();
  // An aircraft rearms its turrets at its own stage of the rearm.
  const auto* aircraft = dynamic_cast<const ITurretCarrier*>(parent);
  if (parent && parent->getObjectType() == GOT_PLANE && aircraft &&
      aircraft->getReArmStage() != ITurretCarrier::REARM_STAGE_TURRETS)
    return;
  const float rate = maintenanceRateFactor(getMaintenanceRequest(), 2) * m_fReArmRate;
  if (rate <= 0.0f || !isNeedToReArm())
  {
    m_fReArmAccumulator = 0.0f;
    m_bReArming = false;
    return;
  }
  m_fReArmAccumulator += rate * dt;
  if (m_fReArmAccumulator < 1.0f)
  {
    m_bReArming = true;
    return;
  }
  m_bReArming = false;
  if (!parent)
    return;
  m_fReArmAccumulator = 0.0f;
  // The parent may name the preset to load. If it gives none, or one that cannot be applied,
  // preset 0 is used.
  std::int32_t preset = 0;
  const bool given = parent->getCommandValue(PRESET_COMMAND, &preset);
  if (!given || !applyAmmunitionPreset(preset))
    applyAmmunitionPreset(0);
}

bool CTurret::posHasAmmo(std::int32_t set, bool exact)
{
  const CTurretsPos* pos = getCurrentPos();
  return pos && std::any_of(pos->getGuns().begin(), pos->getGuns().end(),
                            [&](int gun) { return getGun(gun) && getGun(gun)->getRounds(exact, set) > 0; });
}

std::int32_t CTurret::getPosGunRounds(int index, std::int32_t set)
{
  const CTurretsGun* gun = getPosGun(index);
  return gun ? gun->getRounds(false, set) : 0;
}

float CTurret::getPosMaxHeat()
{
  const CTurretsPos* pos = getCurrentPos();
  float heat = 0.0f;
  // The conditional expression makes a copy of the list that lives as long as the loop, and an
  // empty one when there is no position, so the heat is then 0.
  for (int index : pos ? pos->getGuns() : std::vector<int>())
    if (const CTurretsGun* gun = getGun(index))
      heat = std::max(heat, gun->getHeat());
  return heat;
}

// Loads each gun's belts from a numbered preset. For preset 1, the block ammunition1 lists numbers
// for gun 0 under gunammunition0, and the values 2 and 5 there name the blocks gunammunition2 and
// gunammunition5. It returns false, with the guns unchanged, when the number is out of range or
// the block is absent.
bool CTurret::applyAmmunitionPreset(std::int32_t preset)
{
  CFGREADER* config = getConfig();
  // The preset may come from a peer's command: a bounded number and name.
  if (!config || preset < 0 || preset > MAX_PRESET)
    return false;
  char name[32];
  std::snprintf(name, sizeof(name), "ammunition%i", int(preset));
  CFGREADER* block = config->GetBlock(name);
  if (!block)
    return false;
  for (std::size_t i = 0; i < m_Guns.size(); ++i)
  {
    std::snprintf(name, sizeof(name), "gunammunition%i", int(i));
    std::vector<CFGREADER*> blocks;
    if (const CFGVARIABLE* list = block->GetVar(name))
      for (int v = 0; v < list->valueCount(); ++v)
      {
        std::snprintf(name, sizeof(name), "gunammunition%i", list->getInt(v));
        // A number without a block is left out. A gun without any list still reaches
        // setAmmunition, with a count of 0.
        if (CFGREADER* found = config->GetBlock(name))
          blocks.push_back(found);
      }
    m_Guns[i]->setAmmunition(blocks.data(), std::int32_t(blocks.size()));
  }
  return true;
}

// The current position's guns run in the owner's step from the gun matrix of the position, and
// in a copy's image step from the turret's own matrix.
void CTurret::simulateGuns(float dt)
{
  const CTurretsPos* pos = getCurrentPos();
  if (!pos)
    return;
  for (int index : pos->getGuns())
  {
    CTurretsGun* gun = getGun(index);
    if (!gun)
      continue;
    // Guns are carried by the parent body, or by the turret itself when it stands alone.
    gun->setCarrier(getParentBody() ? getParentBody() : this);
    gun->setMountMatrix(isNetworkReplica() ? getWorldMatrix() : pos->getWorldGunMatrix());
    if (gun->isReloadRequested())
    {
      // Cleared before the reload, so a request raised during it survives for the next step.
      gun->clearReloadRequest();
      gun->reload();
    }
    if (isNetworkReplica())
      gun->simulateImage(dt);
    else
      gun->simulate(dt);
  }
  // Only the owner rearms, once per step after all guns have run. A turret without a current
  // position has returned earlier and does not rearm.
  if (!isNetworkReplica())
    updateReArm(dt);
}

// Speaks only for a gunner who is alive and conscious, so callers need not test this. A crew
// member without a body is sent as speaker -1.
void CTurret::speakForCrew(const char* phrase)
{
  const ICrewMember* crew = getCrewMember();
  if (!crew || crew->getHealth() <= 1e-5f || crew->getLossOfConsciousness() >= 1.0)
    return;
  CControlled* body = const_cast<ICrewMember*>(crew)->getCrewBody();
  sendTurretRadio(getWorld(), phrase, body ? body->getId() : -1);
}

// PLACEHOLDER: switching between one gun and all guns waits for the gun-selection record.
void CTurret::selectNextGunAll() {}

void CTurret::setLimitAmmo(bool limited)
{
  for (auto& gun : m_Guns)
    gun->setLimitedAmmo(limited);
}

// Both the configuration and the current setting must allow direct control.
bool CTurret::isDirectControlActive() const
{
  return m_bDirectControl && m_DirectControlSetting.get() != 0;
}
} // namespace SimulationSystem
