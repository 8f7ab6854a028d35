#include "effects/ordnance/DropFuelTank.h"

#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/OrdnanceRandom.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr float STEPS_PER_SECOND = 50.0f;
constexpr float BUFFET_PERIOD = 1.0f;
constexpr float BUFFET_SCALE = 0.001f;
constexpr float WATER_DRAG = 0.95f;
constexpr float WATER_SPIN_DRAG = 0.99f;
constexpr double UPRIGHT_LEVER = 0.2;
constexpr double MAX_BUOYANT_DEPTH = 0.3;
constexpr float BURST_LIFT = 0.5f;
constexpr float FLAT_GROUND = 0.95f;
constexpr std::uint16_t COMMAND_FLAGS = 2;

std::string readPath(CFGREADER* config, const char* key)
{
  return config->GetVarString(key, "");
}
} // namespace

CDropFuelTank::CDropFuelTank(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CSolidAttachedObject(gid, typeId, world, GOT_DROP_FUEL_TANK)
{
}

bool CDropFuelTank::init(CFGREADER* config, const SObjectAttr* attr)
{
  const bool ok = CSolidAttachedObject::init(config, attr);
  if (!config)
    return false;
  initFromConfig(config, this);
  m_iLifeTimeDelay = int(config->GetVarFloat("LifeTimeDelay", 600.0f) * STEPS_PER_SECOND);
  m_iLandedDelay = int(config->GetVarFloat("LandedDelay", 60.0f) * STEPS_PER_SECOND);
  m_iLeakArg = config->GetVarInt("LeakArg", 50690);
  m_iFireArg = config->GetVarInt("FireArg", 50691);
  m_fMaxVelocity = config->GetVarFloat("MaxVelocity", 10.0f);
  m_sOnDropLandScript = readPath(config, "OnDropLandScript");
  m_sOnDropWaterScript = readPath(config, "OnDropWaterScript");
  m_sExplosionScript = readPath(config, "ExplosionScript");
  readMassSplit(config);
  return ok;
}

void CDropFuelTank::readMassSplit(CFGREADER* config)
{
  const float mass = getConfiguredMass();
  m_fDryMass = 0.25f * mass;
  m_fFuelCapacity = 0.75f * mass;
  // Each key only when given; the fuel mass has the last word.
  if (config->GetVar("DryMass", 1))
  {
    m_fDryMass = config->GetVarFloat("DryMass", m_fDryMass);
    m_fFuelCapacity = mass - m_fDryMass;
  }
  if (config->GetVar("FuelMass", 1))
  {
    m_fFuelCapacity = config->GetVarFloat("FuelMass", m_fFuelCapacity);
    m_fDryMass = mass - m_fFuelCapacity;
  }
}

bool CDropFuelTank::deinit()
{
  CDamage::deinit();
  return CSolidAttachedObject::deinit();
}

void CDropFuelTank::setFuelLink(std::int32_t tankItem, const char* convex, std::int32_t leakEffect,
                                std::int32_t fireEffect)
{
  m_iTankItem = tankItem;
  m_sTankConvex = convex ? convex : "";
  m_iLeakEffect = leakEffect;
  m_iFireEffect = fireEffect;
}

bool CDropFuelTank::setReleaseState(float capacity, float fuel, float leak, float fire)
{
  m_fFuelCapacity = capacity;
  m_fFuel = fuel;
  m_fLeakLevel = leak;
  m_fFireLevel = fire;
  m_bBurning = fire > 0.0f;
  updateFuelMass();
  setCommand(COMMAND_FUEL, fuel, 0);
  m_bReleaseStateSet = true;
  return true;
}

void CDropFuelTank::updateFuelMass()
{
  setMass(m_fFuelCapacity * m_fFuel + m_fDryMass);
  takeMassDirty();
  updateMassProperties();
}

std::uint32_t CDropFuelTank::packLevels(float leak, float fire, bool burning)
{
  auto half = [](float level) {
    return std::uint32_t(std::clamp(level, 0.0f, MAX_PACKED_LEVEL) * LEVEL_PACK) & 0xFFFFu;
  };
  return half(leak) | (burning ? half(fire) << 16 : 0u);
}

float CDropFuelTank::getAttachLocksValue() const
{
  return getParentBody() && isAttached() ? 0.0f : 1.0f;
}

// LEAST (waits for the aircraft's fuel-effect intensities): hanging, the tank keeps the leak and
// fire levels it has instead of mirroring its fuel-system tank's.
void CDropFuelTank::simulate(float step)
{
  if (!getParentBody() && !stepFree(step))
    return;
  setCommandI(COMMAND_LEAK_FIRE, packLevels(m_fLeakLevel, m_fFireLevel, m_bBurning), COMMAND_FLAGS);
  CSolidAttachedObject::simulate(step);
}

bool CDropFuelTank::stepFree(float step)
{
  if (m_bExploded)
  {
    setStateFlag(1);
    return false;
  }
  floatOnWater();
  if (!m_bInWater && m_fLeakLevel > 0.0f && m_fFuel > 0.0f)
  {
    m_fFuel = std::max(m_fFuel - m_fLeakLevel * step, 0.0f);
    updateFuelMass();
  }
  const std::int32_t count = getUpdateCount();
  if (m_iLifeEnd < 0)
  {
    m_iLifeEnd = count + m_iLifeTimeDelay;
    m_iLandedEnd = count + m_iLandedDelay;
  }
  keepAwake();
  if ((m_iLandedEnd > 0 && count > m_iLandedEnd) || (m_iLifeEnd > 0 && count > m_iLifeEnd))
  {
    setStateFlag(1);
    return false;
  }
  return true;
}

void CDropFuelTank::floatOnWater()
{
  MissionManagerSpace::DBLandscape* landscape = getLandscape();
  const Vec3d at = getCogPosition();
  if (!landscape)
    return;
  const double surface = landscape->getHeight(at.x, at.z, nullptr, 6);
  const bool water = landscape->isWater(at.x, at.z) || (landscape->getSeaDesc().m_bBelowZeroIsSea && at.y < 0.0);
  if (at.y > surface + FLOAT_DEPTH || !water)
  {
    m_bInWater = false;
    return;
  }
  if (!m_bInWater)
  {
    const Vec3f v = getLinearVelocity();
    if (Math::lengthSquared(v) > SPLASH_SPEED * SPLASH_SPEED)
      placeObject(m_sOnDropWaterScript, Vec3d{at.x, std::max(at.y, surface), at.z});
    m_bBurning = false;
    m_fFireLevel = 0.0f;
    const float up = v.y >= 0.0f ? v.y : (-0.25f * v.y >= 1.0f ? -0.25f * v.y : 0.0f);
    setLinearVelocity(Vec3f{v.x, up, v.z} * WATER_SLOWDOWN);
  }
  m_bInWater = true;
  const double depth = std::min(surface + FLOAT_DEPTH - at.y, MAX_BUOYANT_DEPTH);
  const Vec3d lever = at + Math::convert<double>(getOrientation().getRow3(1)) * UPRIGHT_LEVER;
  addForceAtPoint(Vec3f{0.0f, float(depth * BUOYANCY), 0.0f}, &lever);
}

void CDropFuelTank::windStep(float step)
{
  if (m_bInWater)
  {
    setLinearVelocity(getLinearVelocity() * WATER_DRAG);
    setSpin(getSpin() * WATER_SPIN_DRAG);
  }
  const float speedSquared = Math::lengthSquared(getLinearVelocity());
  if (speedSquared > 1.0f)
  {
    if (m_fBuffetTimer > BUFFET_PERIOD)
    {
      for (int i = 0; i < 3; ++i)
        drawOrdnanceRandom();
      for (int k = 0; k < 3; ++k)
        m_vBuffetDirection[k] = float(drawOrdnanceRandom()) / ORDNANCE_RAND_MAX - 0.5f;
      m_fBuffetTimer = 0.0f;
    }
    m_fBuffetTimer += step;
    const float scale = speedSquared * step * BUFFET_SCALE *
                        std::sqrt((m_fDryMass + m_fFuelCapacity) / std::max(getTotalMass(), 1.0f));
    setSpin(getSpin() + m_vBuffetDirection * scale);
  }
  CSolidAttachedObject::windStep(step);
}

void CDropFuelTank::onGroundContact(SSolidContact& contact)
{
  // Out of the ground.
  const Vec3f n = -contact.m_Normal;
  const Vec3f v = contact.m_Velocity;
  const float speed = Math::length(v);
  const std::int32_t count = getUpdateCount();
  const bool landing = m_iLastGroundStep < count - 1;
  m_iLastGroundStep = count;
  if (speed > SPLASH_SPEED && !m_bInWater && landing)
    placeObject(m_sOnDropLandScript, contact.m_Point);
  if (m_bBurning && !m_bExploded && speed > m_fMaxVelocity)
    burst(contact.m_Point, n);
  // Closing on the ground fast: the tangential speed halves and it leaves at up to MaxVelocity.
  const float closing = -Math::dot(v, n);
  if (speed > m_fMaxVelocity && closing > 0.0f)
  {
    const float k = std::clamp(0.25f * closing - 1.0f, 0.0f, m_fMaxVelocity) + 0.5f * closing;
    const Vec3f bounced = v * 0.5f + n * k;
    Vec3f spin = getSpin();
    spin.z = 0.25f * Math::length(bounced) + 0.5f * spin.z;
    setSpin(spin);
    contact.m_Velocity = bounced;
    setLinearVelocity(bounced);
  }
}

void CDropFuelTank::burst(const Vec3d& point, const Vec3f& n)
{
  m_bExploded = true;
  m_fLeakLevel = 1.0f;
  m_fFuel = 0.0f;
  m_fFireLevel = 0.0f;
  IObjectWorld* world = getWorld();
  SBatchObject* object = world && !m_sExplosionScript.empty()
                           ? world->spawnBatchObject(m_sExplosionScript.c_str(), SBatchExplosionRecord::SIZE)
                           : nullptr;
  if (!object)
    return;
  if (object->m_pHandler && std::strcmp(object->m_pHandler->getClassName(), "CBatchExplosion") == 0)
  {
    auto* explosion = static_cast<SBatchExplosionRecord*>(object);
    explosion->m_iOwner = getAttr().m_BelongsToID;
    const float down[3] = {-n.x, -n.y, -n.z};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const double at[3] = {point.x + BURST_LIFT * n.x, point.y + BURST_LIFT * n.y, point.z + BURST_LIFT * n.z};
    setupExplosionObject(explosion, n.y > FLAT_GROUND ? down : none, at, 0.0f, nullptr);
  }
  object->m_Flags = std::uint8_t(object->m_Flags | SBatchObject::BOF_BROADCAST);
}

void CDropFuelTank::placeObject(const std::string& path, const Vec3d& at)
{
  IObjectWorld* world = getWorld();
  if (path.empty() || !world)
    return;
  SObjectAttr attr;
  attr.m_BelongsToID = -1;
  if (auto* body = dynamic_cast<CPhysicsBody*>(world->createObject(path.c_str(), 1, &attr)))
    body->setPosition(at.x, at.y, at.z);
}

void CDropFuelTank::simulateNetImage(float step)
{
  CSolidAttachedObject::simulateNetImage(step);
  if (!m_bFuelReceived && !getParentBody())
  {
    float fuel = -1.0f;
    if (getCommand(COMMAND_FUEL, &fuel) && fuel >= 0.0f)
    {
      m_fFuel = fuel;
      m_bFuelReceived = true;
    }
  }
  std::int32_t packed = 0;
  getCommandValue(COMMAND_LEAK_FIRE, &packed);
  const std::uint32_t bits = std::uint32_t(packed);
  m_fLeakLevel = float(bits & 0xFFFFu) * LEVEL_UNPACK;
  m_bBurning = (bits >> 16) != 0;
  m_fFireLevel = float(bits >> 16) * LEVEL_UNPACK;
}

} // namespace SimulationSystem
