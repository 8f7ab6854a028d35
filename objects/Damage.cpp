// The damage component's state and per-step update: health, reports to the mission, detection,
// maintenance and repair, and the flush of hit marks into decals.
#include "objects/Damage.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "interfaces/common/CfgReader.h"
#include "objects/ArmorBox.h"
#include "objects/BodyEvents.h"
#include "objects/HitDecals.h"
#include "objects/PhysicsBody.h"
#include "objects/VehicleMaintenance.h"
#include "platform/CrtRandom.h"
#include "recording/MissionEvent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// The largest value of the 24 health bits in command 15000; the top 8 bits stay free for the
// repair byte.
constexpr std::uint32_t HEALTH_MAX = 0xFFFFFF;
constexpr std::uint16_t DAMAGE_COMMAND_FLAGS = 2;
// Health below this counts as killed in isJustKilled and as 0 in isDamageReportDue, while
// isJustDead waits for exactly 0. A body at 0.0005 is therefore killed but not yet dead.
constexpr float DEAD_HEALTH = 0.001f;
// Two less than the 128-byte field, so a cut name still ends in zeros.
constexpr std::size_t LOGGED_NAME = 126;
// Game-mission messages of a death.
constexpr std::int32_t GMM_EVENT_RECORD = 15;
constexpr std::int32_t GMM_PLANE_LOST = 16;
constexpr std::int32_t GMM_BOT_KILLED = 33;
constexpr std::int32_t LOCAL_PILOT = 1;
constexpr std::int32_t LOCAL_CONTROL = 2;

// Selects one 4-bit level of a maintenance mask: kind 2 gives 0xF00. The kind must be 0 to 7, or
// the shift leaves the 32 bits.
std::uint32_t levelMask(std::int32_t kind)
{
  return 0xFu << (4 * kind);
}

// A logged text cut to 126 characters, "unknown" when empty.
void copyLoggedText(char (&out)[128], const char* name)
{
  if (!name || !*name)
    name = "unknown";
  // Clearing the whole field first terminates the text and leaves no stale bytes in the record,
  // which is queued as raw memory.
  std::memset(out, 0, sizeof(out));
  std::memcpy(out, name, std::min(std::strlen(name), LOGGED_NAME));
}

// A logged name: the body's name, "unknown" when the id is no physics body.
void copyLoggedName(char (&out)[128], IObjectWorld* world, std::int32_t id)
{
  CGameObject* object = world ? world->getObject(id) : nullptr;
  copyLoggedText(out, dynamic_cast<CPhysicsBody*>(object) ? object->getName() : "");
}
} // namespace

// Rounds to the nearest of 16777215 steps and puts the repair byte above them: health 0.5 with top
// 1 gives 8388608, so the word is 0x01800000.
std::uint32_t encodeHealth(float health, std::uint8_t top)
{
  // In double: 1.0 × 16777215 + 0.5 in float rounds up to 2^24, full health read as dead.
  const double clamped = std::clamp(double(health), 0.0, 1.0);
  // The cap keeps the health from carrying into bit 24, where it would read as a repair byte.
  const auto value = std::min(std::uint32_t(clamped * double(HEALTH_MAX) + 0.5), HEALTH_MAX);
  return value | (std::uint32_t(top) << 24);
}

// A null body, or one whose health was never published, reads as whole (1.0), so a body counts as
// undamaged until its first update. The mask drops the repair byte before scaling.
float getBodyHealth(const CPhysicsBody* body)
{
  std::int32_t value = 0;
  if (!body || !body->getCommandRaw(DCMD_HEALTH, value))
    return 1.0f;
  return float(double(std::uint32_t(value) & HEALTH_MAX) / double(HEALTH_MAX));
}

void publishBodyHealth(CPhysicsBody* body, float health, std::uint8_t top)
{
  if (body)
    body->setCommandI(DCMD_HEALTH, encodeHealth(health, top), DAMAGE_COMMAND_FLAGS);
}

// The scale is logarithmic: level 1 gives 1, level 8 gives 10 and level 15 gives 100. Mask 0x80
// with kind 1 holds level 8, so the factor is 10. A kind outside 0 to 7 gives 0, which also keeps
// the shift in range.
float maintenanceRateFactor(std::uint32_t mask, std::int32_t kind)
{
  if (kind < 0 || kind > 7)
    return 0.0f;
  const std::uint32_t level = (mask >> (4 * kind)) & 0xF;
  return level == 0 ? 0.0f : float(std::pow(10.0, double(level - 1) / 7.0));
}

// Compares each level in place, without shifting it down, since both sides sit in the same four
// bits: 0x21 and 0x13 give 0x23. A plain maximum of the two words would let the highest kind
// decide for all of them.
std::uint32_t maxMaintenanceLevels(std::uint32_t a, std::uint32_t b)
{
  std::uint32_t result = 0;
  for (int kind = 0; kind < 8; ++kind)
    result |= std::max(a & levelMask(kind), b & levelMask(kind));
  return result;
}

std::uint32_t availableMaintenance(CPhysicsBody* body)
{
  return collectMaintenanceLevels(body);
}

// The random phase shifts the step on which runMaintenance is due, so bodies created together
// don't all do that work on the same step. Multiplying before the integer division matters: the
// other order would give 0 for nearly every number.
CDamage::CDamage() : m_iUpdatePhase(crtRand() * 50 / CRT_RAND_MAX)
{
}

// After deinit the pointer is null, so the box is not deleted twice.
CDamage::~CDamage()
{
  delete m_pReflectBox;
}

// The owner's own configuration, when it has one, replaces the one passed in. A missing owner or
// configuration is not a failure: the members keep their values and the result is still true. The
// owner must be bound before readEnergyLoss, which asks it for its shape.
bool CDamage::initFromConfig(CFGREADER* config, CPhysicsBody* owner)
{
  m_pOwner = owner;
  if (!owner)
    return true;
  if (CFGREADER* own = owner->getConfig())
    config = own;
  if (!config)
    return true;
  readConfig(config);
  readEnergyLoss(config);
  // Reading a configuration again replaces the box instead of leaking the earlier one.
  delete m_pReflectBox;
  m_pReflectBox = CArmorBox::fromBlock(config, "ReflectArmorBox");
  return true;
}

void CDamage::readConfig(CFGREADER* config)
{
  m_fBeamStopDistance = config->GetVarFloat("BeamStopDistance", 0.05f);
  m_uFieldMaintenance = 0;
  if (const CFGVARIABLE* field = config->GetVar("FieldMaintence"))
    for (int i = 0; i < field->valueCount(); ++i)
      if (const std::int32_t v = field->getInt(i); v > 0)
        m_uFieldMaintenance |= 1u << ((4 * std::uint32_t(v)) % 32);
  m_bSeekMaintenance = config->GetVarBoolean("SeekMaintenance", false) ? 1 : 0;
  m_fRepairSpeed = config->GetVarFloat("RepairSpeed", 0.1f);
  // The clamp keeps the kind valid for levelMask and maintenanceRateFactor.
  m_iRepairSource = std::clamp(config->GetVarInt("RepairSource", 0), 0, 4);
  m_fDetectionMin = config->GetVarFloat("DetectionLevelMin", 0.1f);
  m_fDetectionMax = config->GetVarFloat("DetectionLevelMax", 1.0f);
  // Configured in seconds and kept in steps, 50 to the second: the default 5.0 becomes 250.
  m_iDetectionRestore = std::int32_t(config->GetVarFloat("DetectionLevelRestore", 5.0f) * 50.0f);
  // From here on a member changes only if its key is present; otherwise the value it already holds
  // stays.
  if (const CFGVARIABLE* v = config->GetVar("logtreshold"))
    m_fLogThreshold = v->getFloat(0);
  if (const CFGVARIABLE* v = config->GetVar("targetheight"))
    m_fTargetHeight = v->getFloat(0);
  if (config->HasVar("IsCritical"))
    m_bIsCritical = config->GetVarBoolean("IsCritical") ? 1 : 0;
  if (config->HasVar("LifeK"))
    m_fLifeK = config->GetVarFloat("LifeK");
}

// Builds two views of the "energyloss" entries: a map by part name and a table by node index that
// points into the map, so a hit on a known node needs no text lookup. The table has one slot per
// model node, null where no entry names the node.
void CDamage::readEnergyLoss(CFGREADER* config)
{
  Collision::CAnimatedObject* shape = m_pOwner->getMainShape();
  const Collision::CAnimatedObjectTemplate* model = shape ? shape->getTemplate() : nullptr;
  m_NodeLoss.clear();
  if (model)
    for (std::size_t i = 0; i < model->getNodes().size(); ++i)
      m_NodeLoss.push_back(nullptr);
  const int count = config->GetVarCount("energyloss");
  // Entries are counted from 1. Values after the name are optional, and those left out keep the
  // defaults of energyLossRecord.
  for (int n = 1; n <= count; ++n)
  {
    const CFGVARIABLE* entry = config->GetVarN("energyloss", n);
    energyLossRecord record;
    const int values = entry->valueCount();
    if (values > 1)
      record.m_bFlag = entry->getBool(1) ? 1 : 0;
    if (values > 2)
      record.m_fArmor = entry->getFloat(2);
    if (values > 3)
      record.m_fLoss = entry->getFloat(3);
    if (values > 4)
      record.m_fExponent = entry->getFloat(4);
    const std::string name = entry->text(0);
    // An entry without a name is the default record; with several of them the last one wins.
    if (name.empty())
    {
      m_DefaultLoss = record;
      continue;
    }
    // For a repeated name emplace keeps the first record. Pointers to map elements survive later
    // insertions, which is what lets m_NodeLoss hold them.
    const energyLossRecord& kept = m_EnergyLoss.emplace(name, record).first->second;
    const Collision::CConvex* node = model ? model->findNode(name) : nullptr;
    if (node && node->getIndex() >= 0 && node->getIndex() < m_NodeLoss.size())
      m_NodeLoss[node->getIndex()] = &kept;
  }
}

const CDamage::energyLossRecord* CDamage::getEnergyLoss(const std::string& part) const
{
  auto it = m_EnergyLoss.find(part);
  return it == m_EnergyLoss.end() ? nullptr : &it->second;
}

bool CDamage::deinit()
{
  delete m_pReflectBox;
  m_pReflectBox = nullptr;
  m_pOwner = nullptr;
  return true;
}

std::int32_t CDamage::ownerStep() const
{
  return m_pOwner ? m_pOwner->getUpdateCount() : 0;
}

// Needs a bound owner; runMaintenance is reached only through update, which returns early without
// one.
void CDamage::writeCommand(std::int32_t id, std::uint32_t value)
{
  m_pOwner->setCommandI(id, value, DAMAGE_COMMAND_FLAGS);
}

float CDamage::getHealth() const
{
  return getBodyHealth(m_pOwner);
}

// One step of the component. Health is evaluated and published first because getHealth reads it
// back from the command; then come the reports, which compare it with m_fPrevHealth, and only
// after them is m_fPrevHealth replaced. Updating it earlier would hide every change. It starts at
// 0, so the first step reports no loss, kill or death. Detection, maintenance, hit marks and
// repair follow.
void CDamage::update()
{
  if (!m_pOwner)
    return;
  float h = evaluateHealth();
  // Written so that a NaN also ends as 0, since it fails the comparison. The exact 0 is what
  // isJustDead tests for.
  h = h > 0.0f ? std::min(h, 1.0f) : 0.0f;
  publishBodyHealth(m_pOwner, h, isBeingRepaired());
  if (isDamageReportDue(h))
    reportDamaged();
  if (isJustKilled(h))
    reportKilled();
  // Only losses add up; a repair does not take back damage already accumulated.
  if (m_fPrevHealth - h > 0.0f)
    m_fAccumulated += m_fPrevHealth - h;
  if (m_iLastHitter != -1)
    m_fAttributionSteps += 1.0f;
  // The log goes out before the sum is cleared, because reportDamage sends m_fAccumulated.
  // Clearing the step count restarts the attribution window, while the last hitter stays.
  if (isDamageLogDue())
  {
    reportDamage();
    m_fAttributionSteps = 0.0f;
    m_fAccumulated = 0.0f;
  }
  // After 500 steps without a log the hitter is forgotten. This comes before reportDeath, so a
  // death on that same step is logged with attacker -1.
  if (m_fAttributionSteps >= ATTRIBUTION_STEPS)
  {
    m_fAttributionSteps = 0.0f;
    m_fAccumulated = 0.0f;
    m_iLastHitter = -1;
  }
  if (isJustDead(h))
    reportDeath();
  m_fPrevHealth = h;
  const std::int32_t step = ownerStep();
  // 0 means that no reset is pending, so the level is cleared once per raise.
  if (m_iDetectionReset != 0 && step >= m_iDetectionReset)
  {
    m_iDetectionReset = 0;
    m_fDetection = 0.0f;
    m_pOwner->setCommand(DCMD_DETECTION, 0.0f, DAMAGE_COMMAND_FLAGS);
  }
  if ((step + m_iUpdatePhase) % MAINTENANCE_PERIOD == 0)
    runMaintenance();
  flushHitMarks();
  runRepair();
}

// The kill is logged for any owner; the messages after it concern only a bot with the pilot flag
// or a plane with the control flag.
void CDamage::reportDeath()
{
  logKill();
  const std::int32_t type = m_pOwner->getGameObjectType();
  const std::int32_t flags = m_pOwner->getLocalFlags();
  IObjectWorld* world = m_pOwner->getWorld();
  if (!world)
    return;
  if (type == GOT_BOT && (flags & LOCAL_PILOT))
  {
    world->queueMissionMessage(GMM_BOT_KILLED, nullptr, 0);
    if (world->getKillNotification())
    {
      char text[160];
      std::snprintf(text, sizeof(text), "sysPilotKilled;%s", world->getPersonageNick());
      world->queueSystemChat(text, "system");
    }
  }
  else if (type == GOT_PLANE && (flags & LOCAL_CONTROL))
    world->queueMissionMessage(GMM_PLANE_LOST, nullptr, 0);
}

// Settles which maintenance the body asks for, every 64 steps. A body with a parent copies the
// request of its root and publishes nothing; a root works out its own. The result drives runRepair
// on each step until the next run.
void CDamage::runMaintenance()
{
  if (m_pOwner->getParentBody())
  {
    CDamage* root = m_pOwner->getRootBody()->getDamage();
    if (root)
      m_uRequestMask = root->getMaintenanceRequest();
    return;
  }
  std::uint32_t mask = m_uRequestMask;
  // A body that moves or has everything closed asks for nothing, whatever is on offer.
  if (!canReceiveMaintenance())
    mask = 0;
  else if (m_bSeekMaintenance)
  {
    mask = maxMaintenanceLevels(availableMaintenance(m_pOwner), m_uFieldMaintenance);
    // With repair kind 0 and nothing on offer, it still asks for level 1 of kind 0, which gives a
    // rate factor of 1.
    if (m_iRepairSource == 0 && mask == 0)
      mask = 1;
  }
  mask = filterMaintenance(mask);
  m_uRequestMask = mask;
  m_uLevelMask = mask;
  if (!m_bSeekMaintenance)
    return;
  const bool controlled = (m_pOwner->getLocalFlags() & LOCAL_CONTROL) != 0;
  // For a controlled body the level mask shows what is on offer, unfiltered and even while it
  // cannot receive it; the request mask keeps what it really takes.
  if (controlled)
    m_uLevelMask = maxMaintenanceLevels(availableMaintenance(m_pOwner), m_uFieldMaintenance);
  writeCommand(DCMD_MAINTENANCE_REQUEST, m_uRequestMask);
  if (controlled)
    writeCommand(DCMD_MAINTENANCE_LEVEL, m_uLevelMask);
}

// Turns marks at least 2 steps old into decals and keeps the rest: a mark of step 100 stays at
// step 101 and is placed at 102. Without a decal container the due marks are simply dropped.
void CDamage::flushHitMarks()
{
  if (m_HitMarks.empty())
    return;
  const std::int32_t step = ownerStep();
  CDecalsContainer* decals = m_pOwner->getDecals();
  int kept = 0;
  for (int i = 0; i < m_HitMarks.size(); ++i)
  {
    const hitMark& mark = m_HitMarks[i];
    if (step - mark.m_iStep < MARK_DELAY_STEPS)
    {
      // Compacts in place and in order; kept never passes i, so no unread mark is overwritten.
      m_HitMarks[kept++] = mark;
      continue;
    }
    const int which = mark.m_bStopped ? 1 : 0;
    if (decals)
      decals->addDecal(mark.m_Point, mark.m_Normal, mark.m_Direction, nullptr, mark.m_DecalId[which],
                       mark.m_fDecalSize[which], mark.m_Material);
  }
  m_HitMarks.resize(kept);
}

// Repairs only if the request has a level for the configured source kind. A body at 0 health is
// not brought back, and the decals go once health is full while the request still stands.
void CDamage::runRepair()
{
  const std::uint32_t source = levelMask(m_iRepairSource);
  if (!(m_uRequestMask & source))
    return;
  const float factor = maintenanceRateFactor(m_uRequestMask, m_iRepairSource);
  if (getHealth() > 0.0f && factor > 0.0f)
    repairStep(factor, float(WORLD_STEP_LENGTH));
  CDecalsContainer* decals = m_pOwner->getDecals();
  if (getHealth() >= 1.0f && (m_uRequestMask & source) && decals && decals->hasDecals())
    decals->clearDecals();
}

bool CDamage::isDamageReportDue(float health)
{
  const float a = health < DEAD_HEALTH ? 0.0f : std::min(health, 1.0f);
  const float b = m_fPrevHealth;
  if (a == b || b == 0.0f)
    return false;
  if (m_bThreshold)
    return a < m_fReportStep && m_fReportStep <= b;
  return std::int32_t((1.0f - b) / m_fReportStep) != std::int32_t((1.0f - a) / m_fReportStep);
}

bool CDamage::isDamageLogDue()
{
  return m_fAccumulated > m_fLogThreshold;
}

bool CDamage::isJustKilled(float health)
{
  // Only the crossing: a health that keeps sliding below the mark does not repeat the event.
  return m_pOwner && !m_pOwner->getParentBody() && health != m_fPrevHealth && health < DEAD_HEALTH &&
         m_fPrevHealth >= DEAD_HEALTH;
}

// The exact comparison works because update clamps the health to 0 first. Unlike isJustKilled, it
// also holds for bodies with a parent.
bool CDamage::isJustDead(float health)
{
  return health != m_fPrevHealth && health == 0.0f;
}

void CDamage::sendHitEvent(std::int32_t attacker, std::int32_t target, float damage, const double position[3])
{
  queueDamageRecord(attacker, target, damage, position, -1, -1);
}

void CDamage::queueDamageRecord(std::int32_t attacker, std::int32_t target, float damage, const double position[3],
                                std::int32_t partKey, std::int16_t subKey)
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  if (!world)
    return;
  SMissionEvent event;
  event.m_iAType = MLE_DAMAGE;
  event.m_Damage.m_iAttacker = attacker;
  event.m_Damage.m_iTarget = target;
  event.m_Damage.m_iPartKey = partKey;
  event.m_Damage.m_iSubKey = subKey;
  event.m_Damage.m_fDamage = damage;
  // The size comes from the event's field, because the position parameter is only a pointer here.
  std::memcpy(event.m_Damage.m_Position, position, sizeof(event.m_Damage.m_Position));
  world->queueMissionMessage(GMM_EVENT_RECORD, &event, std::int32_t(sizeof(event)));
}

// Sends the damage summed since the last log, not that of a single hit, so it must run before
// update clears the sum.
void CDamage::reportDamage()
{
  if (!m_pOwner)
    return;
  const Vec3d position = m_pOwner->getWorldPosition();
  const double at[3] = {position.x, position.y, position.z};
  sendHitEvent(m_iLastHitter, m_pOwner->getId(), m_fAccumulated, at);
}

void CDamage::logDamageEvent(std::int32_t attacker, std::int32_t target, const double position[3])
{
  queueKillRecord(attacker, target, nullptr, position, -1, -1);
}

void CDamage::queueKillRecord(std::int32_t attacker, std::int32_t target, const char* targetName,
                              const double position[3], std::int32_t partKey, std::int16_t subKey)
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  if (!world)
    return;
  SMissionEvent event;
  event.m_iAType = MLE_KILL;
  event.m_Kill.m_iAttacker = attacker;
  copyLoggedName(reinterpret_cast<char(&)[128]>(event.m_Kill.m_Reserved1), world, attacker);
  event.m_Kill.m_iTarget = target;
  auto& name = reinterpret_cast<char(&)[128]>(event.m_Kill.m_Reserved2);
  if (targetName)
    copyLoggedText(name, targetName);
  else
    copyLoggedName(name, world, target);
  event.m_Kill.m_iPartKey = partKey;
  event.m_Kill.m_iSubKey = subKey;
  std::memcpy(event.m_Kill.m_Position, position, sizeof(event.m_Kill.m_Position));
  world->queueMissionMessage(GMM_EVENT_RECORD, &event, std::int32_t(sizeof(event)));
}

void CDamage::logKill()
{
  if (!m_pOwner)
    return;
  const Vec3d position = m_pOwner->getWorldPosition();
  const double at[3] = {position.x, position.y, position.z};
  logDamageEvent(m_iLastHitter, m_pOwner->getId(), at);
}

void CDamage::reportDamaged()
{
  if (!m_pOwner)
    return;
  SScriptEvent event;
  event.m_iCode = SEV_DAMAGED;
  m_pOwner->reportToMission(-1, event);
}

void CDamage::reportKilled()
{
  if (!m_pOwner)
    return;
  SScriptEvent event;
  event.m_iCode = SEV_KILLED;
  m_pOwner->reportToMission(-1, event);
}

// Repair is damage with a negative sign: a speed of 0.1, a factor of 10 and a step of 0.02 apply
// -0.02. The base applyDamage does nothing, so the effect depends on the override.
void CDamage::repairStep(float factor, float step)
{
  if (getHealth() >= 1.0f)
    return;
  applyDamage(-(step * m_fRepairSpeed * factor));
  m_iLastRepairStep = ownerStep();
}

// A replica reads the repair byte that came with the published health. Elsewhere a repair shows
// for 10 steps after the last repairStep; the initial -10 keeps it off at step 0.
std::uint8_t CDamage::isBeingRepaired()
{
  if (!m_pOwner)
    return 0;
  if (m_pOwner->isNetworkReplica())
  {
    std::int32_t value = 0;
    return m_pOwner->getCommandRaw(DCMD_HEALTH, value) && (std::uint32_t(value) >> 24) != 0 ? 1 : 0;
  }
  return ownerStep() - m_iLastRepairStep < REPAIR_SHOWN_STEPS ? 1 : 0;
}

// The body must be slower than 0.1 (the squared speed is compared with 0.01), and it or one of its
// direct children must have an open canopy.
bool CDamage::canReceiveMaintenance()
{
  if (!m_pOwner)
    return false;
  const Vec3f velocity = m_pOwner->getWorldVelocity();
  if (Math::dot(velocity, velocity) >= 0.01f)
    return false;
  const auto open = [](const CPhysicsBody* body) { return body->getCanopyOpening() > 0.0f; };
  if (open(m_pOwner))
    return true;
  for (const auto& [child, link] : m_pOwner->getChildren())
    if (open(child))
      return true;
  return false;
}

// Raises or renews the detection level. A lower level than the current one is ignored and does not
// extend the timer, so a low call cannot cut a high level short. An equal level only restarts the
// timer, and the command is written only on a real rise.
void CDamage::setDetectionLevel(bool high)
{
  const float v = high ? m_fDetectionMax : m_fDetectionMin;
  const std::int32_t step = ownerStep();
  m_iLastRaiseStep = step;
  if (v < m_fDetection - 0.0001f)
    return;
  if (v > m_fDetection && m_pOwner)
    m_pOwner->setCommand(DCMD_DETECTION, v, DAMAGE_COMMAND_FLAGS);
  m_fDetection = v;
  m_iDetectionReset = step + m_iDetectionRestore;
}

float CDamage::getDetectionLevel() const
{
  float value = m_fDetectionMin;
  if (m_pOwner && m_pOwner->getCommand(DCMD_DETECTION, &value))
    return value;
  return m_fDetectionMin;
}

std::uint32_t CDamage::getMaintenanceRequest() const
{
  return publishedMask(DCMD_MAINTENANCE_REQUEST, m_uRequestMask);
}

std::uint32_t CDamage::getMaintenanceLevel() const
{
  return publishedMask(DCMD_MAINTENANCE_LEVEL, m_uLevelMask);
}

std::uint32_t CDamage::publishedMask(std::int32_t command, std::uint32_t stored) const
{
  // A replica has no masks of its own: it reads what the owner published.
  if (!m_pOwner || !m_pOwner->isNetworkReplica())
    return stored;
  std::int32_t value = 0;
  return m_pOwner->getCommandRaw(command, value) ? std::uint32_t(value) : 0;
}

// Returns true as soon as a critical component anywhere in the tree below has no health left; the
// sums are then incomplete and the caller should go by the result alone.
bool CDamage::sumHealthWeights(float* weighted, float* weights)
{
  const float health = getHealth();
  if (weighted)
    *weighted = health * m_fLifeK;
  if (weights)
    *weights = m_fLifeK;
  if (!(health > 0.0f) && m_bIsCritical)
    return true;
  if (!m_pOwner)
    return false;
  float sum = 0.0f, weightSum = 0.0f;
  for (const auto& [child, link] : m_pOwner->getChildren())
  {
    CDamage* damage = child->getDamage();
    if (!damage)
      continue;
    float childSum = 0.0f, childWeights = 0.0f;
    if (damage->sumHealthWeights(&childSum, &childWeights))
      return true;
    sum += childSum;
    weightSum += childWeights;
  }
  if (weighted)
    *weighted = sum;
  if (weights)
    *weights = weightSum;
  return false;
}

// Passes the mode down the whole tree, since each child does the same for its own children.
void CDamage::setDamageMode(std::uint8_t mode)
{
  m_DamageMode = mode;
  if (!m_pOwner)
    return;
  for (const auto& [child, link] : m_pOwner->getChildren())
    if (CDamage* damage = child->getDamage())
      damage->setDamageMode(mode);
}

bool CDamage::killWithChildren()
{
  if (!m_pOwner)
    return true;
  for (const auto& [child, link] : m_pOwner->getChildren())
    if (CDamage* damage = child->getDamage())
      damage->killWithChildren();
  return true;
}

float CDamage::getLightLevel() const
{
  return m_pOwner && m_pOwner->testCommand25001() ? 1.0f : 0.0f;
}
} // namespace SimulationSystem
