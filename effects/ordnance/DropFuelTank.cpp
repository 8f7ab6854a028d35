/*
 * Simulates a drop tank on its aircraft and after release. While it hangs, it copies leak and fire
 * levels from the carrier, and hits and explosions on it are passed to the aircraft's fuel system.
 * Once free, it lives on its own fuel: it leaks and grows lighter, floats, bounces, bursts if it
 * strikes the ground fast while burning, and is removed when a deadline passes. The levels travel
 * to network images packed into one command, and both sides turn them into leak and fire arguments
 * through the same effect calculation.
 */
#include "effects/ordnance/DropFuelTank.h"

#include "collision/ConvexInstance.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/DropTankCarrier.h"
#include "effects/ordnance/OrdnanceRandom.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/PipelineSystem.h"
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
// Turns configured seconds into update counts: 600 becomes 30000. The deadlines are compared with
// the update counter, so they hold in real time only at this rate.
constexpr float DROP_FUEL_TANK_STEPS_PER_SECOND = 50.0f;
constexpr float BUFFET_PERIOD = 1.0f;
constexpr float BUFFET_SCALE = 0.001f;
constexpr float WATER_DRAG = 0.95f;
constexpr float WATER_SPIN_DRAG = 0.99f;
constexpr double UPRIGHT_LEVER = 0.2;
// Caps the depth used for lift, so a tank pushed far under is not thrown out by an ever larger
// force.
constexpr double MAX_BUOYANT_DEPTH = 0.3;
constexpr float BURST_LIFT = 0.5f;
constexpr float FLAT_GROUND = 0.95f;
constexpr std::uint16_t COMMAND_FLAGS = 2;
constexpr const char* BEAM_HIT = "SimulationSystem::CDropFuelTank::beamHit";
constexpr const char* SPHERE_HIT = "SimulationSystem::CDropFuelTank::sphereHit";
constexpr const char* NO_FUEL_SYSTEM = "The pointer to the FuelSystem is NULL!\n\nAirplane model name: \"%s\"";
constexpr float MIN_PUSH_SPEED = 0.1f;
constexpr float HIT_IMPULSE_SCALE = 0.5f;
constexpr float CALIBRE_SCALE = 2000.0f;
constexpr double BLAST_SCALE = 0.01;
// Below this much fuel (kg) a burning tank's fire dies with it.
constexpr float FIRE_FUEL_FLOOR = 10.0f;
constexpr float LEAK_SHOW_SCALE = 10.0f;
constexpr float FUEL_SHOW_SCALE = 0.1f;
constexpr float LEAST_FIRE_SHOWN = 0.2f;
constexpr float LEAST_FIRE_VALUE = 0.001f;

bool isIncendiary(int shellType)
{
  return shellType == 1 || shellType == 2 || shellType == 3 || shellType == 7 || shellType == 8;
}

// Null when the aeroplane or its fuel system is absent, and the error is already reported then, so
// a caller just has to stop.
TVK::CPipelineSystem* fuelSystemOf(const IDropTankCarrier& carrier, const char* method)
{
  TVK::CAeroplane* aeroplane = carrier.getAeroplane();
  TVK::CPipelineSystem* system = aeroplane ? aeroplane->getPointerToPipelineFuelSystem() : nullptr;
  if (!system)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method, NO_FUEL_SYSTEM,
                                  carrier.getModelName());
  return system;
}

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
  // The base runs even without a configuration; its result is returned only once the tank's own
  // keys have been read.
  const bool ok = CSolidAttachedObject::init(config, attr);
  if (!config)
    return false;
  initFromConfig(config, this);
  m_iLifeTimeDelay = int(config->GetVarFloat("LifeTimeDelay", 600.0f) * DROP_FUEL_TANK_STEPS_PER_SECOND);
  m_iLandedDelay = int(config->GetVarFloat("LandedDelay", 60.0f) * DROP_FUEL_TANK_STEPS_PER_SECOND);
  m_iLeakArg = config->GetVarInt("LeakArg", 50690);
  m_iFireArg = config->GetVarInt("FireArg", 50691);
  m_fMaxVelocity = config->GetVarFloat("MaxVelocity", 10.0f);
  m_sOnDropLandScript = readPath(config, "OnDropLandScript");
  m_sOnDropWaterScript = readPath(config, "OnDropWaterScript");
  m_sExplosionScript = readPath(config, "ExplosionScript");
  readMassSplit(config);
  return ok;
}

// Whichever keys are given, the two parts add up to the configured mass. For 200 the defaults are
// 50 dry and 150 fuel; DryMass 40 makes it 40 and 160, and FuelMass 150 on top of that brings back
// 50 and 150.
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
  // The damage part is closed before the body; the answer is the body's alone.
  CDamage::deinit();
  return CSolidAttachedObject::deinit();
}

void CDropFuelTank::setFuelLink(std::int32_t tankItem, const char* convex, std::int32_t leakEffect,
                                std::int32_t fireEffect)
{
  m_iTankItem = tankItem;
  // A null name becomes an empty one, so the string can be handed on later without a test.
  m_sTankConvex = convex ? convex : "";
  m_iLeakEffect = leakEffect;
  m_iFireEffect = fireEffect;
}

// Takes over from the carrier's levels at release. Fuel is a fraction of the capacity, not a mass:
// capacity 150, fuel 0.5 and a dry mass of 50 weigh 125.
bool CDropFuelTank::setReleaseState(float capacity, float fuel, float leak, float fire)
{
  m_fFuelCapacity = capacity;
  m_fFuel = fuel;
  m_fLeakLevel = leak;
  m_fFireLevel = fire;
  m_bBurning = fire > 0.0f;
  updateFuelMass();
  // Published for the network images, which take it once in simulateNetImage and keep it.
  setCommand(COMMAND_FUEL, fuel, 0);
  // From here on simulate no longer mirrors the carrier, which would otherwise overwrite these
  // levels while the tank still has a parent.
  m_bReleaseStateSet = true;
  return true;
}

// Must follow every change of fuel, capacity or dry mass that the body should feel; the fields
// alone do not move its mass.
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
  // Leak sits in the low 16 bits and fire in the high ones. The fire half stays zero unless
  // burning, as the receiver takes a non-zero half for a burning tank; a level so small that it
  // truncates to 0 therefore arrives as no fire.
  return half(leak) | (burning ? half(fire) << 16 : 0u);
}

float CDropFuelTank::getAttachLocksValue() const
{
  return getParentBody() && isAttached() ? 0.0f : 1.0f;
}

IDropTankCarrier* CDropFuelTank::getAircraftCarrier() const
{
  return dynamic_cast<IDropTankCarrier*>(getParentBody());
}

void CDropFuelTank::simulate(float step)
{
  if (!getParentBody())
  {
    // A tank marked for removal skips both the command and the body's step.
    if (!stepFree(step))
      return;
  }
  else if (IDropTankCarrier* carrier = getAircraftCarrier(); carrier && !m_bReleaseStateSet)
    mirrorCarrierEffects(*carrier);
  // Sent after the levels have been mirrored or drained, so the command carries this step's
  // values.
  setCommandI(COMMAND_LEAK_FIRE, packLevels(m_fLeakLevel, m_fFireLevel, m_bBurning), COMMAND_FLAGS);
  CSolidAttachedObject::simulate(step);
}

void CDropFuelTank::mirrorCarrierEffects(const IDropTankCarrier& carrier)
{
  // Leak is copied for any index from 0 up, fire for any index except 0. Burning has no source of
  // its own here and follows the fire level.
  if (m_iLeakEffect >= 0)
    m_fLeakLevel = carrier.getFuelEffectIntensity(m_iLeakEffect);
  if (m_iFireEffect != 0)
  {
    m_fFireLevel = carrier.getFuelEffectIntensity(m_iFireEffect);
    m_bBurning = m_fFireLevel > 0.0f;
  }
}

bool CDropFuelTank::stepFree(float step)
{
  // A burst during ground contact only sets the flag; the removal happens here, on the next free
  // step.
  if (m_bExploded)
  {
    setStateFlag(1);
    return false;
  }
  floatOnWater();
  // The level is the fraction of capacity lost per second: 0.1 with a step of 0.02 takes 0.002, so
  // a full tank is empty in 10 s. In water nothing leaks.
  if (!m_bInWater && m_fLeakLevel > 0.0f && m_fFuel > 0.0f)
  {
    m_fFuel = std::max(m_fFuel - m_fLeakLevel * step, 0.0f);
    updateFuelMass();
  }
  const std::int32_t count = getUpdateCount();
  // A negative end means not yet set: both deadlines are counted from the first free step, and the
  // earlier one above zero removes the tank.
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

// Finds out whether the tank is in water, handles the moment of entry once, and then pushes it up
// on each call. Without a landscape the previous answer is kept.
void CDropFuelTank::floatOnWater()
{
  MissionManagerSpace::DBLandscape* landscape = getLandscape();
  const Vec3d at = getCogPosition();
  if (!landscape)
    return;
  const double surface = landscape->getHeight(at.x, at.z, nullptr, 6);
  const bool water = landscape->isWater(at.x, at.z) || (landscape->getSeaDesc().m_bBelowZeroIsSea && at.y < 0.0);
  // The line lies FLOAT_DEPTH above the surface, as the centre of gravity is tested and not the
  // hull.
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
    // Entering water puts the fire out at any speed; the splash script above needs a fast entry.
    m_bBurning = false;
    m_fFireLevel = 0.0f;
    // A falling tank bounces with a quarter of its sinking speed, but only from 1 up: -8 becomes
    // 2, while -3 would give 0.75 and becomes 0. A rising one keeps its speed. The slowdown then
    // scales the whole vector.
    const float up = v.y >= 0.0f ? v.y : (-0.25f * v.y >= 1.0f ? -0.25f * v.y : 0.0f);
    setLinearVelocity(Vec3f{v.x, up, v.z} * WATER_SLOWDOWN);
  }
  m_bInWater = true;
  const double depth = std::min(surface + FLOAT_DEPTH - at.y, MAX_BUOYANT_DEPTH);
  // The lift acts above the centre along the body's second axis, so a tilted tank is turned back
  // until that axis points up.
  const Vec3d lever = at + Math::convert<double>(getOrientation().getRow3(1)) * UPRIGHT_LEVER;
  addForceAtPoint(Vec3f{0.0f, float(depth * BUOYANCY), 0.0f}, &lever);
}

void CDropFuelTank::windStep(float step)
{
  if (m_bInWater)
  {
    // Applied per call, not scaled by the step: 10 falls to 9.5, and to about half after 14 calls.
    setLinearVelocity(getLinearVelocity() * WATER_DRAG);
    setSpin(getSpin() * WATER_SPIN_DRAG);
  }
  const float speedSquared = Math::lengthSquared(getLinearVelocity());
  if (speedSquared > 1.0f)
  {
    if (m_fBuffetTimer > BUFFET_PERIOD)
    {
      // These three results are dropped, but the draws still advance the shared ordnance sequence;
      // without them later values would change.
      for (int i = 0; i < 3; ++i)
        drawOrdnanceRandom();
      // Each component lies between -0.5 and 0.5 and holds until the timer passes the period
      // again.
      for (int k = 0; k < 3; ++k)
        m_vBuffetDirection[k] = float(drawOrdnanceRandom()) / ORDNANCE_RAND_MAX - 0.5f;
      m_fBuffetTimer = 0.0f;
    }
    m_fBuffetTimer += step;
    // Grows with the square of the speed and as the tank empties: 100 m/s, a step of 0.02 and 50
    // left of a full 200 give 0.2 * 2 = 0.4. The floor of 1 keeps the division defined.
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
  // Contact in the same or the previous update counts as still lying there: after step 100, a
  // contact at 101 is no landing and one at 102 is. This keeps a sliding tank from placing the
  // landing script at every step.
  const bool landing = m_iLastGroundStep < count - 1;
  m_iLastGroundStep = count;
  if (speed > SPLASH_SPEED && !m_bInWater && landing)
    placeObject(m_sOnDropLandScript, contact.m_Point);
  // The burst does not end the method, so the bounce below still applies for the rest of this
  // step.
  if (m_bBurning && !m_bExploded && speed > m_fMaxVelocity)
    burst(contact.m_Point, n);
  // Closing on the ground fast: the tangential speed halves and it leaves at up to MaxVelocity.
  const float closing = -Math::dot(v, n);
  if (speed > m_fMaxVelocity && closing > 0.0f)
  {
    // Half the closing speed cancels what is left of it in v * 0.5, and the clamped term is the
    // speed away from the ground. Closing at 12 with a limit of 10 gives 2 + 6 = 8, so it leaves
    // at 2; closing at 4 or less, it just slides on.
    const float k = std::clamp(0.25f * closing - 1.0f, 0.0f, m_fMaxVelocity) + 0.5f * closing;
    const Vec3f bounced = v * 0.5f + n * k;
    Vec3f spin = getSpin();
    spin.z = 0.25f * Math::length(bounced) + 0.5f * spin.z;
    setSpin(spin);
    // Written to the contact as well as to the body, so the two agree for whoever uses the contact
    // next.
    contact.m_Velocity = bounced;
    setLinearVelocity(bounced);
  }
}

void CDropFuelTank::burst(const Vec3d& point, const Vec3f& n)
{
  // The tank's state changes before anything is spawned, so it is spent and later removed even
  // when there is no world, script or free object.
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
  // The class name guards the cast below. An object with another handler is left unplaced and gets
  // just the broadcast flag.
  if (object->m_pHandler && std::strcmp(object->m_pHandler->getClassName(), "CBatchExplosion") == 0)
  {
    auto* explosion = static_cast<SBatchExplosionRecord*>(object);
    explosion->m_iOwner = getAttr().m_BelongsToID;
    const float down[3] = {-n.x, -n.y, -n.z};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const double at[3] = {point.x + BURST_LIFT * n.x, point.y + BURST_LIFT * n.y, point.z + BURST_LIFT * n.z};
    // On nearly level ground, up to about 18 degrees of slope, the explosion is given the
    // direction into the ground; on steeper ground it gets a zero vector.
    setupExplosionObject(explosion, n.y > FLAT_GROUND ? down : none, at, 0.0f, nullptr);
  }
  object->m_Flags = std::uint8_t(object->m_Flags | SBatchObject::BOF_BROADCAST);
}

// The receiving side of setReleaseState and packLevels: it reads back what the owner published
// instead of working the levels out.
void CDropFuelTank::simulateNetImage(float step)
{
  CSolidAttachedObject::simulateNetImage(step);
  if (!m_bFuelReceived && !getParentBody())
  {
    // Starts negative so that a missing or unset value is told from an empty tank, for which 0 is
    // valid. Once taken, the fuel is not read again.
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

// Turns the tank's state into the value of one effect. The intensity is found first, then shared
// between leak and fire by the blend, and finally passed with the airspeed through the carrier's
// animation function.
float CDropFuelTank::getEffectValue(std::int32_t kind) const
{
  if (kind == EFFECT_LEAK && m_fLeakLevel == 0.0f)
    return 0.0f;
  const float switchSpeed = m_bBurning ? BURNING_SWITCH_SPEED : LEAKING_SWITCH_SPEED;
  const CPhysicsBody* carrier = getParentBody();
  // Free, the airspeed is the tank's speed through the wind at it.
  const float airspeed = carrier ? Math::length(carrier->getVelocity())
                                 : float(Math::length(Math::convert<double>(getLinearVelocity()) - getWindVelocity()));
  float intensity = 0.0f;
  if (!carrier)
  {
    const float fuel = m_fFuelCapacity * m_fFuel;
    // The last fuel limits what shows: with 3 kg left, a leak of 0.1 would give 1 but shows 0.3. A
    // fire of 0.8 shows 0.5 at 5 kg, and at 1 kg it is held at 0.2 instead of falling to 0.1.
    if (!m_bBurning)
      intensity = std::min(LEAK_SHOW_SCALE * m_fLeakLevel, FUEL_SHOW_SCALE * fuel);
    else
      intensity = fuel < FIRE_FUEL_FLOOR ? std::max(std::min(FUEL_SHOW_SCALE * fuel, m_fFireLevel), LEAST_FIRE_SHOWN)
                                         : m_fFireLevel;
  }
  else if (kind == EFFECT_LEAK)
    intensity = m_fLeakLevel;
  else
    intensity = m_bBurning ? m_fFireLevel : 0.0f;
  // The two weights add up to 1, so when the tank catches fire the leak fades out as the flames
  // come in.
  const float weight = kind == EFFECT_FIRE ? m_fFireBlend : 1.0f - m_fFireBlend;
  const float x = weight * intensity;
  // With the fire out, a remainder this small is cut to zero at once instead of going through the
  // animation function.
  if (kind == EFFECT_FIRE && !m_bBurning && x < LEAST_FIRE_VALUE)
    return 0.0f;
  double value = 0.0;
  IDropTankCarrier::FX_animation(false, switchSpeed, airspeed, std::clamp(x, 0.0f, 1.0f), value);
  return float(value);
}

void CDropFuelTank::stepFireBlend() const
{
  // Moves by a fixed amount per call, not by time. Both argument methods call it once before they
  // read the effects; another call would make the blend run faster.
  m_fFireBlend = std::clamp(m_fFireBlend + (m_bBurning ? FIRE_BLEND_RATE : -FIRE_BLEND_RATE), 0.0f, 1.0f);
}

void CDropFuelTank::appendEffects(CQuickVector<SAnimationVal>& list) const
{
  appendArgument(list, m_iLeakArg, getEffectValue(EFFECT_LEAK), EFFECT_FLAGS);
  appendArgument(list, m_iFireArg, getEffectValue(EFFECT_FIRE), EFFECT_FLAGS);
}

void CDropFuelTank::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  // The base's arguments come first, then the tank's own. A tank on a carrier that is no aircraft
  // shows neither leak nor fire, and its blend stands still.
  CSolidAttachedObject::getAnimationState(list);
  if (!getParentBody())
  {
    if (m_iAttachLocksArg >= 0)
      appendArgument(list, m_iAttachLocksArg, getAttachLocksValue(), EFFECT_FLAGS);
    stepFireBlend();
    if (m_iLeakArg >= 0)
      appendEffects(list);
  }
  else if (getAircraftCarrier())
  {
    stepFireBlend();
    if (m_iLeakArg >= 0 || m_iFireArg >= 0)
      appendEffects(list);
  }
}

void CDropFuelTank::receiveNetArguments(CCommandMap& arguments)
{
  CSolidAttachedObject::receiveNetArguments(arguments);
  if (m_iAttachLocksArg >= 0)
    setArgument(arguments, m_iAttachLocksArg, getAttachLocksValue(), EFFECT_FLAGS);
  stepFireBlend();
  if (m_iLeakArg >= 0 || m_iFireArg != 0)
  {
    setArgument(arguments, m_iLeakArg, getEffectValue(EFFECT_LEAK), EFFECT_FLAGS);
    setArgument(arguments, m_iFireArg, getEffectValue(EFFECT_FIRE), EFFECT_FLAGS);
  }
}

// Passes a hit on a hanging tank to its aircraft, as a push and as damage to the fuel system. The
// returned result is an empty one on every path, since the damage is booked with the carrier.
CDamage::SHitResult CDropFuelTank::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                              const double point[3], const float normal[3], const float velocity[3],
                                              std::int32_t key)
{
  if (!path || !point || !velocity)
    return SHitResult();
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  TVK::ArmorParameters armor[TVK::CBullet::ARMOR_PARAMETERS] = {};
  float mass = 0.0f, radius = 0.0f;
  int shellType = 2;
  // Only the factory's catalogue names a projectile.
  IObjectWorld* world = getWorld();
  // A path with no configuration keeps zero armour values and zero mass, so it gives no push
  // below.
  if (const CFGREADER* config = world ? world->getObjectConfig(path) : nullptr)
  {
    TVK::CBullet::readArmorParameters(config, true, 0, armor, true);
    mass = config->GetVarFloat("Mass", 0.0f);
    radius = config->GetVarFloat("R", 0.0f);
    shellType = config->GetVarInt("shellType", 2);
  }
  const Vec3d at{point[0], point[1], point[2]};
  // The speed that counts is relative to the tank at the point struck, so its own motion and spin
  // are included.
  const Vec3f own = getPointVelocity(&at);
  const Vec3f relative{velocity[0] - own.x, velocity[1] - own.y, velocity[2] - own.z};
  const float speed = Math::length(relative);
  IDropTankCarrier* carrier = getAircraftCarrier();
  if (!carrier)
    return SHitResult();
  // Comes before the vulnerability test, so an invulnerable aircraft is still pushed. A mass of
  // 0.1 at 800 m/s gives an impulse of 40.
  if (speed > MIN_PUSH_SPEED && mass > 0.0f)
  {
    const double impulse[3] = {relative.x * HIT_IMPULSE_SCALE * mass, relative.y * HIT_IMPULSE_SCALE * mass,
                               relative.z * HIT_IMPULSE_SCALE * mass};
    carrier->addExternalForce(m_iTankItem, point, impulse);
  }
  if (!(carrier->getVulnerable() > 0.0))
    return SHitResult();
  TVK::CPipelineSystem* system = fuelSystemOf(*carrier, BEAM_HIT);
  if (!system)
    return SHitResult();
  TVK::SDirectHitToArmored hit;
  hit.m_iArgument = key;
  hit.m_iAttacker = attacker;
  // Radius to calibre: an R of 0.01 gives 20.
  hit.m_dCalibre = double(radius * CALIBRE_SCALE);
  hit.m_bArmored = isIncendiary(shellType);
  for (int i = 0; i < 3; ++i)
    hit.m_RelativeVelocity[i] = relative[i];
  hit.m_dDamage = TVK::CBullet::getDamageBySpeed(armor, speed, 0.0f);
  // The tank has no armour.
  hit.m_dArmoredDamage = hit.m_dDamage;
  system->directHit(m_sTankConvex.c_str(), hit);
  return SHitResult();
}

// The counterpart of processHit for blast and fragments. It needs at least one of the two armour
// records, and for a tank without an aircraft it stops after the base's part.
void CDropFuelTank::applyExplosion(const SExplosionInfo* explosion, const double centre[3], std::int32_t attacker,
                                   const Collision::CConvexInstance* convex, const double point[3], const float normal[3])
{
  if (!explosion || !centre || !convex || !point || !normal || (!explosion->m_pBlastArmor && !explosion->m_pShrapnelArmor))
    return;
  CDamage::applyExplosion(explosion, centre, attacker, convex, point, normal);
  IDropTankCarrier* carrier = getAircraftCarrier();
  if (!carrier || carrier->getVulnerable() == 0.0)
    return;
  carrier->setLastBlastPoint(centre);
  CPhysicsBody* aircraft = getParentBody();
  // The parent cannot be null here, as the carrier was found through it. A replica starts no blast
  // wave.
  if (!aircraft->isNetworkReplica() && explosion->m_fTNTEquivalent > 0.0f)
  {
    // A missing atmosphere costs only the blast wave: the error is reported and the damage below
    // still goes to the fuel system.
    if (!carrier->getAtmosphere())
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SPHERE_HIT,
                                    "The pointer to the Atmosphere is NULL!\n\nAirplane model name: \"%s\"",
                                    carrier->getModelName());
    else
      TVK::CBlastWave().init(centre, explosion->m_fTNTEquivalent, aircraft->getId());
  }
  TVK::CPipelineSystem* system = fuelSystemOf(*carrier, SPHERE_HIT);
  if (!system)
    return;
  SExplosionExposure exposure;
  // Cleared before the test, so the distance and the shrapnel count below do not rest on leftover
  // values.
  clearHitResult(exposure);
  testExplosionExposure(centre, point, normal, exposure);
  TVK::SExplosionHitToArmored hit;
  hit.m_iCount = carrier->getBlastHitCounter();
  hit.m_iAttacker = attacker;
  if (explosion->m_pBlastArmor)
    hit.m_dBlastDamage = TVK::CBullet::getDamageByDistance(explosion->m_pBlastArmor, exposure.m_fDistance, 0.0f) * BLAST_SCALE;
  if (explosion->m_pShrapnelArmor)
  {
    // Fragment damage is looked up only when at least one fragment hits; without a hit, just the
    // blast can carry the explosion further.
    hit.m_iFragmentHits = countShrapnelHits(explosion, exposure, convex, normal);
    if (hit.m_iFragmentHits != 0)
      hit.m_dFragmentDamage = TVK::CBullet::getDamageByDistance(explosion->m_pShrapnelArmor, exposure.m_fDistance, 0.0f);
  }
  if (explosion->m_fFragmentMass != 0.0f)
    hit.m_dFragmentMass = explosion->m_fFragmentMass;
  // An explosion too weak to do any damage is not reported to the fuel system.
  if (hit.m_dBlastDamage == 0.0 && hit.m_dFragmentDamage == 0.0)
    return;
  // No armour: what comes through is all of it.
  hit.m_dBlastDamageProtected = hit.m_dBlastDamage;
  hit.m_dFragmentDamageProtected = hit.m_dFragmentDamage;
  system->explosionHit(m_sTankConvex.c_str(), hit);
}

} // namespace SimulationSystem
