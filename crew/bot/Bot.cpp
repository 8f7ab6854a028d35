/*
 * Carries a crew figure through its life as a world object, from reading its configuration and
 * creating its controllers to the work of every step and the final release. init fills the
 * settings and armour sets that the later steps rely on, and deinit undoes it by detaching the
 * controllers before the base classes shut down. In simulate the order matters: controls come
 * first, then motion and damage, and after them the death state, the destruction countdown, the
 * posture and the status report, which judge what the step has left behind. Health, the posture
 * state and the current controller are the state these parts share. A replica creates no
 * controllers from its configuration and takes its health from what its owner publishes.
 */
#include "crew/bot/Bot.h"

#include "crew/bot/CrewHead.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ArmorBox.h"
#include "objects/CommandMonitor.h"
#include "objects/Controller.h"
#include "objects/ObjectWorld.h"
#include "script/game/GameTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr float PI = 3.14159265358979f;
constexpr float DEG_TO_RAD = PI / 180.0f;
// Report timer while nothing is due.
constexpr float REPORT_IDLE = 1.0e10f;
constexpr std::int32_t INFO_ALIVE = ICrewMember::INFO_ACTIVE_CREW;
constexpr std::uint16_t COMMAND_FLAGS_NET = 2;
constexpr std::uint16_t SOUND_FLAGS = 256;
// The bot's sound variables that start silent; 5231 is the head touching the cockpit.
constexpr std::int32_t QUIET_SOUND_VARIABLES[] = {5235, 5231};

// Two values in degrees, used only when the key has exactly two.
void readNeckLimits(CFGREADER* config, const char* key, float (&limits)[2])
{
  const CFGVARIABLE* entry = config->GetVar(key);
  if (entry && entry->valueCount() == 2)
  {
    // The file holds degrees while the limits are kept in radians, so an entry of 30 is stored as
    // about 0.524.
    limits[0] = entry->getFloat(0) * DEG_TO_RAD;
    limits[1] = entry->getFloat(1) * DEG_TO_RAD;
  }
}

// Takes as many of the two values as the key has and leaves the rest at their defaults: a
// walkspeed with the single value 1.5 gives {1.5, -1}.
void readPair(CFGREADER* config, const char* key, float (&pair)[2])
{
  const CFGVARIABLE* entry = config->GetVar(key);
  if (!entry)
    return;
  for (int i = 0; i < 2 && i < entry->valueCount(); ++i)
    pair[i] = entry->getFloat(i);
}

// Unlike isControllerArtificial, a bot without a controller is no AI to its scripts.
bool scriptIsControllerArtificial(CBot* bot)
{
  const CController* current = bot->getCurrentController();
  return current && current->isArtificial();
}

// The match is exact and case-sensitive; any other text, the default "Common" included, gives 0.
std::int32_t subTypeOf(const char* text)
{
  if (!std::strcmp(text, "ParaTrooper") || !std::strcmp(text, "1"))
    return 1;
  return 0;
}
} // namespace

CBot::CBot(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CControlled(gid, typeId, world, objectType)
{
  useClassTable(scriptTable());
}

// The table is built on the first call and shared by all bots. The static flag exists for its
// initialiser, which makes the binding of the this pointer run exactly once.
const CExpDataContext::CClassTable& CBot::scriptTable()
{
  static CClassTable table(&CPhysicsBody::scriptTable());
  static const bool bound = [] {
    table.bindThisPointer(botPointerType());
    return true;
  }();
  (void)bound;
  return table;
}

CBot::~CBot()
{
  // A bot destroyed without its deinit leaves no controller pointing at it.
  for (CController* controller : m_Controllers)
    controller->clearControlledBody();
  // After a deinit these pointers are null and the deletes do nothing. m_SavedArmor is left out
  // because its box is a borrowed pointer to the body's own one.
  for (SArmorSet* set : {&m_HeadArmor, &m_HeadBlastArmor, &m_BodyBlastArmor})
    delete set->m_pArmorBox;
}

// The answer is that of the base init, but a false one does not cut the rest short. A null config
// leaves the member defaults in place and creates no controllers.
bool CBot::init(CFGREADER* config, const SObjectAttr* attr)
{
  // Settled before the base init, so that anything opening network channels from there on finds
  // the choice made: initNetChannels does nothing while it is 0.
  if (config)
    m_NetworkEnabled = config->GetVarBoolean("NetworkEnabled", true) ? 1 : 0;
  const bool result = CControlled::init(config, attr);
  registerFunction("IsControllerArtificial",
                   new CDirectFuncStatic<CBot, bool>(this, &scriptIsControllerArtificial));
  CDamageCommObj::initFromConfig(config, this);
  initPhysiology(this, config);
  if (config)
  {
    readMotionKeys(config);
    if (!isNetworkReplica())
      createControllers(config);
  }
  // With ice on the rivers the flags become 5, which is the default 1 with the bit of value 4
  // added.
  if (m_pWorld)
    if (const auto* manager = m_pWorld->getMissionManager(); manager && manager->getDBLandscape() &&
                                                              manager->getDBLandscape()->isRiversIce())
      m_uSurfaceFlags = 5;
  m_Splashed = 0;
  m_sSplashConfig = config ? config->GetVarString("splashconfig", "LuaScripts\\WorldObjects\\Emitters\\WaterSpray1.txt")
                           : "LuaScripts\\WorldObjects\\Emitters\\WaterSpray1.txt";
  if (config && config->GetVarBoolean("camerahidden", false))
    setInfoFlags(m_InfoFlags | INFO_CAMERA_HIDDEN);
  if (config)
    readHeadZone(config);
  // Must follow initFromConfig, so that the damage part has read its settings before they are
  // remembered. The box pointer is shared and not copied, so this set must not delete it.
  m_SavedArmor = {m_pArmorBox, m_fArmor, m_fLifeRate, m_fLifeRateFrag};
  setInfoFlags(m_InfoFlags | INFO_ALIVE);
  return result;
}

void CBot::readMotionKeys(CFGREADER* config)
{
  readNeckLimits(config, "neckangleconstrx", m_NeckPitch);
  readNeckLimits(config, "neckangleconstry", m_NeckYaw);
  readNeckLimits(config, "neckangleconstrz", m_NeckRoll);
  m_fImpulseToDestroy = config->GetVarFloat("ImpulseToDestroy", 120.0f);
  // Held at least 0.001 below the destroying impulse, so the two levels cannot meet: an
  // ImpulseToDestroy of 20 with the default minimum of 30 gives a minimum of 19.999.
  m_fImpulseMinimum = std::min(config->GetVarFloat("ImpulseMinimumLevel", 30.0f), m_fImpulseToDestroy - 0.001f);
  readPair(config, "walkspeed", m_WalkSpeed);
  readPair(config, "runspeed", m_RunSpeed);
  readPair(config, "crawlspeed", m_CrawlSpeed);
  readPair(config, "walkaccel", m_WalkAccel);
  readPair(config, "runaccel", m_RunAccel);
  m_fBurnLifeReduce = config->GetVarFloat("BurnLifeReduce", 0.01f);
  m_iSubType = subTypeOf(config->GetVarString("SubType", "Common"));
  m_CanLookout = config->GetVarBoolean("CanLookout", false) ? 1 : 0;
  m_iHeadPitchArg = config->GetVarInt("HeadPitchArg", 1);
  m_iHeadYawArg = config->GetVarInt("HeadYawArg", 2);
  // Turns seconds into steps at 50 a second, since the countdown drops by one per step: the
  // default 15 becomes 750. The cast cuts off any fraction.
  m_iDestroyDelay = std::int32_t(config->GetVarFloat("DestroyDelay", 15.0f) * 50.0f);
  m_fFootLength = config->GetVarFloat("FootLength", 0.8f);
  m_AutoGunCamera = config->GetVarBoolean("AutoGunCamera", false) ? 1 : 0;
  m_fStabFallK = config->GetVarFloat("StabFallK", 2.0f);
  // The configuration can raise the safe level but not take it below MIN_SAFE_ACCELERATION. The
  // next line then keeps the deadly level from falling under it: a safe value of 900 with the
  // default 830 gives 900 for both.
  m_fSafeAcceleration = std::max(config->GetVarFloat("Acceleration_safe", MIN_SAFE_ACCELERATION), MIN_SAFE_ACCELERATION);
  m_fDeadlyAcceleration = std::max(config->GetVarFloat("Acceleration_deadly", 830.0f), m_fSafeAcceleration);
}

void CBot::readHeadZone(CFGREADER* config)
{
  // Without the prefix the head set keeps its defaults. The blast set further down copies its
  // values from this one, so this block has to come first.
  if (config->HasVar("HeadConvexPrefix"))
  {
    m_sHeadPrefix = config->GetVarString("HeadConvexPrefix", "");
    m_HeadArmor.m_fArmor = config->GetVarFloat("HeadArmor", 0.0f);
    m_HeadArmor.m_fLifeRate = config->GetVarFloat("HeadLifeRate", 100.0f);
    m_HeadArmor.m_fLifeRateFrag = config->GetVarFloat("HeadLifeRateFrag", 100.0f);
    m_HeadArmor.m_pArmorBox = CArmorBox::fromBlock(config, "HeadArmorBox");
  }
  m_HeadBlastArmor.m_fArmor = config->GetVarFloat("SphereHitHeadArmor", m_HeadArmor.m_fArmor);
  m_HeadBlastArmor.m_fLifeRate = m_HeadArmor.m_fLifeRate;
  m_HeadBlastArmor.m_fLifeRateFrag = m_HeadArmor.m_fLifeRateFrag;
  // Without a block of its own the blast set reads the ordinary box a second time instead of
  // taking the pointer. Every one of the three sets deletes its box, so a shared one would be
  // deleted twice.
  m_HeadBlastArmor.m_pArmorBox = config->GetBlockCount("SphereHitHeadArmorBox") > 0
                              ? CArmorBox::fromBlock(config, "SphereHitHeadArmorBox")
                              : CArmorBox::fromBlock(config, "HeadArmorBox");
  // Falls back on the body's own armour, which is why the head zone is read after the damage
  // part's configuration.
  m_BodyBlastArmor.m_fArmor = config->GetVarFloat("SphereHitArmor", m_fArmor);
  m_BodyBlastArmor.m_pArmorBox = config->GetBlockCount("SphereHitArmorBox") > 0
                              ? CArmorBox::fromBlock(config, "SphereHitArmorBox")
                              : CArmorBox::fromBlock(config, "ArmorBox");
}

void CBot::createControllers(CFGREADER* config)
{
  const int count = config->GetVarCount("controller");
  // Entries are counted from 1, and without a world nothing is created.
  for (int i = 1; i <= count && m_pWorld; ++i)
  {
    const CFGVARIABLE* entry = config->GetVarN("controller", i);
    CGameObject* made = m_pWorld->createObject(entry->text(0), 0, &m_Attr);
    // An object that is no controller would stay in the world with nobody to remove it.
    if (auto* controller = dynamic_cast<CController*>(made))
      addController(controller);
    else if (made)
      m_pWorld->removeObject(made);
  }
  // Controllers are appended in the order of the file, so the first entry that produced a real
  // controller becomes the current one.
  if (!m_Controllers.empty())
  {
    m_pCurrentController = m_Controllers.front();
    m_pCurrentController->setControlActive(true);
  }
}

bool CBot::deinit()
{
  auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld);
  // The controllers are world objects of their own: detached here, the removal pass takes them.
  while (!m_Controllers.empty())
  {
    // The pointer is kept because the controller still has to be flagged after it has left the
    // list. The loop ends because every pass takes one entry off.
    CController* controller = m_Controllers.back();
    removeController(controller);
    controller->setStateFlag(1);
  }
  if ((m_InfoFlags & INFO_LOGGED) != 0)
  {
    if (crewWorld)
      crewWorld->logBotRemoved(this);
    // Sent before the base deinit at the end, while the parent can still be asked for its id.
    if (CPhysicsBody* parent = getParentBody(); parent && m_pWorld)
    {
      const std::int32_t id = parent->getId();
      m_pWorld->queueMissionMessage(GMM_CREW_SEAT, &id, sizeof(id));
    }
  }
  CDamageCommObj::deinit();
  // Setting the pointers to null keeps the destructor from deleting the same boxes again.
  for (SArmorSet* set : {&m_HeadArmor, &m_HeadBlastArmor, &m_BodyBlastArmor})
  {
    delete set->m_pArmorBox;
    set->m_pArmorBox = nullptr;
  }
  m_SavedArmor.m_pArmorBox = nullptr;
  return CControlled::deinit();
}

void CBot::setStateFlag(std::uint8_t flag)
{
  // The seat is told before the flag is set, and just for a living human-controlled bot that is
  // seated here. Health can be compared directly, without isDead, because replicas are already
  // ruled out.
  if (!isNetworkReplica() && flag && isHumanControlled() && m_pSeat && m_fHealth >= DEAD_BELOW)
    m_pSeat->setCommandI(CREW_FINISHED_COMMAND, 1, COMMAND_FLAGS_NET);
  CControlled::setStateFlag(flag);
}

void CBot::setEnabled(bool enabled)
{
  CControlled::setEnabled(enabled);
  // A replica passes nothing on to controllers.
  if (!isNetworkReplica())
    for (CController* controller : m_Controllers)
      controller->setEnabled(enabled);
}

void CBot::initNetChannels()
{
  if (m_NetworkEnabled)
    CControlled::initNetChannels();
}

bool CBot::setPosition(double x, double y, double z)
{
  // The free motion keeps a position of its own, which getWorldState reports; without this line it
  // would still give the old place.
  m_Position = {x, y, z};
  return CControlled::setPosition(x, y, z);
}

void CBot::simulate(float step)
{
  CControlled::simulate(step);
  if (m_pHead)
    simulatePhysiology(double(step));
  m_fLastStep = step;
  // Either the root vehicle or the seat is enough, and the bot burns once per step even when both
  // have the command set.
  const CControlled* root = m_RootCast.get(getRootBody());
  if ((root && root->isCommand25001Set()) || (m_pSeat && m_pSeat->isCommand25001Set()))
    burn(step);
  if (m_pSeat && m_UpdateCount <= 5)
    takeLookDirectionFromSeat();
  // On a replica isDead also refreshes m_fHealth, but it is not reached when the controller or the
  // head is missing.
  if (m_pCurrentController && m_pHead && !isDead())
    runControls(step);
  // Reduced to 0 or 1 and compared with the last step's value, so the snaps are loaded when focus
  // is gained or lost and not on every step.
  const std::uint8_t focus = (m_LocalFlags & LOCAL_CONTROL_FOCUS) ? 1 : 0;
  if (focus != m_LastFocus)
  {
    m_LastFocus = focus;
    loadControlSnaps();
  }
  // Motion and damage run before the death check, so health lost in either is judged within the
  // same step.
  updateMotion(step);
  CDamage::update();
  updateDeathState();
  updateDestroyCountdown();
  updateSeatPosture();
  reportStatus(step);
  updateNetworkFlag();
  if ((m_LocalFlags & LOCAL_CONTROL_FOCUS) != 0)
    updateMotionOutput(m_LastOutputPosition);
}

void CBot::updateMotionOutput(const Vec3d& previous)
{
  m_LastOutputPosition = getWorldPosition();
}

void CBot::updateDestroyCountdown()
{
  const bool seated = m_iState == BS_SEATED || m_iState == BS_KNOCKED_OUT || m_iState == BS_LOOKOUT;
  // The squared speed is compared, so 0.25 stands for a speed of 0.5. The full delay is restored
  // while the bot lives in its seat or moves at all faster than that; the count runs down for one
  // at rest that is dead or out of the seat.
  if ((!m_Dead && seated) || lengthSquared(m_Velocity) > 0.25f)
  {
    m_iDestroyCountdown = m_iDestroyDelay;
    return;
  }
  // −1 until the bot was first seated or moved: a bot that never was stays.
  if (m_iDestroyCountdown > 0)
    --m_iDestroyCountdown;
  // With a delay of 750 the flag is set on the 750th step at rest. A delay of 0 sets it on the
  // first.
  if (m_iDestroyCountdown == 0)
    setStateFlag(1);
}

void CBot::reportStatus(float dt)
{
  if (!isHumanControlled())
    return;
  m_fReportTimer -= dt;
  if (m_fReportTimer <= 0.0f)
  {
    // Three floats make up the 12 bytes of STATUS_REPORT_BYTES.
    const float payload[3] = {m_fHealth, 0.0f, 0.0f};
    if (CAsyncMessageQueue* queue = m_pWorld ? m_pWorld->getOutQueue() : nullptr)
      queue->PostOutMessage(SOUT_BOT_STATUS, payload, STATUS_REPORT_BYTES);
    // Noted even when there is no queue to post to, so later changes are measured from here.
    m_fReportedHealth = m_fHealth;
    // Floats of this size lie 1024 apart, so subtracting a step's time leaves the timer unchanged.
    // It stands still until a change of health lowers it. As it starts at 0, the first call
    // reports at once.
    m_fReportTimer = REPORT_IDLE;
    return;
  }
  // A larger change is reported sooner.
  const float change = std::fabs(m_fHealth - m_fReportedHealth);
  // The timer is lowered here but not pushed back up: a change of 0.05 sets it to 1 second, and if
  // the change grows to 0.1 while 0.6 is left, it drops to 0.2. Once below 0.2 it simply runs out.
  if (m_fReportTimer >= 0.2f && change >= 0.1f)
    m_fReportTimer = 0.2f;
  else if (m_fReportTimer >= 1.0f && change >= 0.02f)
    m_fReportTimer = 1.0f;
}

void CBot::updateNetworkFlag()
{
  // A bot without a seat counts as being in the open.
  const bool closed = m_pSeat && !m_pSeat->hasTransparentCockpit();
  setNetFlags(closed ? (getNetFlags() | NETFLAG_CLOSED_COCKPIT) : (getNetFlags() & ~NETFLAG_CLOSED_COCKPIT));
}

void CBot::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CControlled::getAnimationState(list);
  const float yaw = m_pHead ? m_pHead->getHeadYaw() : m_fHeadYaw;
  const float pitch = m_pHead ? m_pHead->getHeadPitch() : m_fHeadPitch;
  for (const auto& [id, value] : {std::pair{m_iHeadYawArg, yaw}, std::pair{m_iHeadPitchArg, pitch}})
  {
    SAnimationVal argument;
    argument.m_iId = id;
    // Maps an angle from -PI to PI onto 1 to 0, with 0.5 for straight ahead: PI/2 gives 0.25.
    argument.setValue(0.5f - value / (2.0f * PI));
    argument.m_uFlags = 9;
    list.push_back(argument);
  }
}

void CBot::getWorldState(SWorldState& state)
{
  state.m_Position = m_Position;
  state.m_Orientation = m_Heading * m_Tilt;
  state.m_Velocity = m_Velocity;
  state.m_AngularVelocity = m_AngularVelocity;
  state.m_fMass = MASS;
}

void CBot::initNetState(SWorldState& state)
{
  CControlled::initNetState(state);
  // Written after the base call, so the bot's own position and rotation replace whatever it put
  // there.
  state.m_Position = m_Position;
  state.m_Orientation = m_Heading * m_Tilt;
}

void CBot::initSound()
{
  CControlled::initSound();
  for (const std::int32_t id : QUIET_SOUND_VARIABLES)
    setCommand(id, 0.0f, SOUND_FLAGS);
}

void CBot::preProcessNetworkData(float step)
{
  CControlled::preProcessNetworkData(step);
  m_fLastStep = step;
  updateDeathState();
  updateNetworkFlag();
}

void CBot::receiveNetArguments(CCommandMap& arguments)
{
  CControlled::receiveNetArguments(arguments);
  // The replica's head angles travel in arguments 2 and 1 whatever the configured ones.
  for (std::int32_t id : {2, 1})
    if (arguments.find(id) < 0)
    {
      // The middle value 0.5 decodes to an angle of 0 below, and inserting it makes sure that both
      // lookups there find an entry.
      SAnimationVal value;
      value.m_iId = id;
      value.setValue(0.5f);
      arguments.insert(id, value);
    }
  // The range 0 to 1 covers a full turn from -PI to PI, so 0.75 gives PI/2.
  m_fReplicaYaw = arguments.valueAt(arguments.find(2)).getValue() * 2.0f * PI - PI;
  m_fReplicaPitch = arguments.valueAt(arguments.find(1)).getValue() * 2.0f * PI - PI;
}

void CBot::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CControlled::receiveObjectMessage(sender, message);
  // Controllers get every message, before the bot sorts out the single code it handles itself.
  for (CController* controller : m_Controllers)
    controller->onObjectMessage(sender, message);
  if (message.m_iCode != MSG_CREW_ACCELERATION)
    return;
  // Only a body of this world may report an acceleration; a peer's packet comes from a replica.
  const auto* from = m_pWorld ? dynamic_cast<const CPhysicsBody*>(m_pWorld->getObject(sender)) : nullptr;
  if (!from || from->isNetworkReplica())
    return;
  float acceleration = 0.0f;
  // The message carries the float's bits in an integer field. Copying the bytes restores the
  // value, where a numeric cast would turn the bit pattern into an unrelated number.
  std::memcpy(&acceleration, &message.m_iParam1, sizeof(acceleration));
  applyOverload(acceleration);
}

bool CBot::attachChild(CPhysicsBody* child, std::int32_t site)
{
  // The head is recognised by its interface and kept under both types, which detachChild clears
  // together. It is stored before the base call, so code run from there already finds it.
  if (auto* head = dynamic_cast<ICrewHead*>(child))
  {
    m_pHead = head;
    m_pHeadBody = child;
  }
  return CControlled::attachChild(child, site);
}

void CBot::detachChild(CPhysicsBody* child)
{
  if (child == m_pHeadBody)
  {
    m_pHead = nullptr;
    m_pHeadBody = nullptr;
  }
  CControlled::detachChild(child);
}

void CBot::notifyChildren(const SBodyNotification* notification)
{
  for (CController* controller : m_Controllers)
    controller->onNotification(notification);
}

void CBot::getContactCoefficients(float* out) const
{
  CControlled::getContactCoefficients(out);
  out[0] = -0.5f;
}

bool CBot::setState(std::int32_t state, std::int32_t variant)
{
  // Asking for the current state changes nothing, not even the variant when a different one is
  // passed.
  if (state == m_iState)
    return false;
  m_iState = state;
  m_iStateVariant = variant;
  return true;
}

bool CBot::isControllerArtificial() const
{
  return m_pCurrentController ? m_pCurrentController->isArtificial() : true;
}

bool CBot::isDead()
{
  if (isNetworkReplica())
    m_fHealth = getBodyHealth(this);
  return m_fHealth < DEAD_BELOW;
}

void CBot::reduceHealth(float amount)
{
  // Stops at 0, so a blow larger than what is left cannot make health negative.
  m_fHealth = std::max(m_fHealth - amount, 0.0f);
}

void CBot::setAILevel(std::uint8_t level)
{
  for (CController* controller : m_Controllers)
    controller->setAILevel(level);
}

float CBot::getExcessOverload() const
{
  const auto g = float(TVK::g_SeaLevelGravitation);
  // The measured acceleration includes gravity, so a bot at rest has no excess. With gravity at
  // about 9.8, a magnitude of 30 leaves about 20.2.
  return m_fAcceleration >= g ? m_fAcceleration - g : 0.0f;
}

float CBot::getAirPressure() const
{
  const TVK::CAtmosphere* air = TVK::CAtmosphere::instance();
  // Without an atmosphere the answer is 0, not a sea-level value.
  if (!air)
    return 0.0f;
  TVK::SAirState state;
  air->calcAirState(getWorldPosition().y, state);
  return float(state.m_dPressure);
}

float CBot::getDynamicPressure() const
{
  const TVK::CAtmosphere* air = TVK::CAtmosphere::instance();
  if (!air)
    return 0.0f;
  const Vec3d at = getWorldPosition();
  TVK::SAirState state;
  air->calcAirState(at.y, state);
  double wind[3] = {};
  air->getWind(&at[0], false, 1.0, wind);
  const Vec3f v = getWorldVelocity();
  // Uses the air's motion relative to the body, so a wind that matches the bot's velocity gives no
  // pressure. At a density of 1.2 and a relative speed of 10 the result is 0.5 * 1.2 * 100 = 60.
  const Vec3f relative{float(wind[0]) - v.x, float(wind[1]) - v.y, float(wind[2]) - v.z};
  return 0.5f * float(state.m_dDensity) * lengthSquared(relative);
}

void CBot::setExposureLevel(float level)
{
  m_fExposure = std::clamp(level, 0.0f, 1.0f);
}

void CBot::setIdentityText(const char* text)
{
  // Text beyond 127 characters is cut and the buffer stays terminated; null gives an empty text.
  std::snprintf(m_IdentityText, sizeof(m_IdentityText), "%s", text ? text : "");
}

void CBot::setVibration(int input, const float amplitudes[3], const float frequencies[3])
{
  // An input other than 0 or 1 is ignored, which keeps the writes inside m_Vibration.
  if (input < 0 || input >= VIBRATION_INPUTS)
    return;
  std::copy(amplitudes, amplitudes + 3, m_Vibration[input].m_Amplitudes);
  std::copy(frequencies, frequencies + 3, m_Vibration[input].m_Frequencies);
}
} // namespace SimulationSystem
