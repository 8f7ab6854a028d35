// The damage component's hits, explosions and collisions: attribution, hit marks for decals,
// input-device feedback, hit effects, and the geometry of explosion damage.
#include "collision/Convex.h"
#include "base/FloatTriple.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/FlightModel.h"
#include "objects/ArmorBox.h"
#include "objects/BatchObject.h"
#include "objects/Damage.h"
#include "objects/HitDecals.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
// Indexed by material type, so the order must match the MT_ values and materialNames. The last
// three entries, the in-flight variants, reuse the keys of their ordinary materials.
const char* const hitSurfaceNames[MT_COUNT] = {"HitDummy",  "HitWater", "HitGround", "HitForest",
                                               "HitBuilding", "HitArmor", "HitMetal",  "HitMisc",
                                               "HitArmor",  "HitMetal", "HitMisc"};
// Runs parallel to hitSurfaceNames; spawnHitEffect looks up both with the same type.
const char* const hitEffectNames[MT_COUNT] = {
  "HitDummyEffect", "HitWaterEffect", "HitGroundEffect", "HitForestEffect", "HitBuildingEffect", "HitArmorEffect",
  "HitMetalEffect", "HitMiscEffect",  "HitArmorEffect",  "HitMetalEffect",  "HitMiscEffect"};

namespace
{
const char* const materialNames[MT_COUNT] = {"MT_DUMMY", "MT_WATER", "MT_GROUND", "MT_FOREST",
                                             "MT_BUILDING", "MT_ARMOR", "MT_METAL", "MT_MISC",
                                             "MT_INFLIGHT_ARMOR", "MT_INFLIGHT_METAL", "MT_INFLIGHT_MISC"};

// Input-device feedback events.
constexpr std::int32_t FEEDBACK_COLLISION = 6;
// Hits and collisions send six floats, the point in body axes followed by an impulse; an explosion
// sends four, the point and the radius.
constexpr std::int32_t FEEDBACK_HIT = 7;
constexpr std::int32_t FEEDBACK_EXPLOSION = 8;
constexpr float MAX_ELONGATION = 2.5f;
constexpr float PI = 3.14159265358979f;

Vec3f toBodyVector(const CPhysicsBody& body, const float v[3])
{
  return worldVectorToBody(body.getWorldMatrix(), v);
}

Vec3f toBodyPoint(const CPhysicsBody& body, const double p[3])
{
  return worldPointToBody(body.getWorldMatrix(), p);
}

void store(float* out, const Vec3f& v)
{
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// A decal key's id (values first, first + 1) and size (first + 2).
std::uint16_t decalId(const CFGVARIABLE& key, int first)
{
  // The first value is the high byte and the second the low one: 2 and 5 give 2 * 256 + 5 = 517.
  return std::uint16_t((key.getInt(first) << 8) | key.getInt(first + 1));
}
} // namespace

// Switches armour, metal and misc between their ground and in-flight forms, whichever form comes
// in; other types pass through unchanged.
std::int32_t selectDamageTypeVariant(std::int32_t type, bool inFlight)
{
  switch (type)
  {
  case MT_ARMOR: case MT_INFLIGHT_ARMOR:
    return inFlight ? MT_INFLIGHT_ARMOR : MT_ARMOR;
  case MT_METAL: case MT_INFLIGHT_METAL:
    return inFlight ? MT_INFLIGHT_METAL : MT_METAL;
  case MT_MISC: case MT_INFLIGHT_MISC:
    return inFlight ? MT_INFLIGHT_MISC : MT_MISC;
  default:
    return type;
  }
}

// The match is exact, including case. A null or unknown name gives MT_DUMMY, so a misspelled
// material in a node entry does not fall back to armour.
std::int32_t materialTypeFromName(const char* name)
{
  for (std::int32_t type = 0; name && type < MT_COUNT; ++type)
    if (std::strcmp(name, materialNames[type]) == 0)
      return type;
  return MT_DUMMY;
}

// Reads the digits after the first caret in a part's name: wing^12 gives 12, wing^ gives 0, and a
// name without a caret gives -1, which callers take to mean that the part carries no decals.
std::int32_t parseDecalMaterial(const char* name)
{
  const char* caret = name ? std::strchr(name, '^') : nullptr;
  if (!caret)
    return -1;
  // The material is a byte: more digits than it holds saturate instead of overflowing.
  std::int32_t value = 0;
  // Holding the value at 255 on each digit keeps the next multiplication small, so a long run of
  // digits cannot overflow.
  for (const char* c = caret + 1; *c >= '0' && *c <= '9' && c - caret <= 31; ++c)
    value = std::min(value * 10 + (*c - '0'), 255);
  return value;
}

void clearHitResult(SExplosionExposure& result)
{
  result = SExplosionExposure();
}

// Decides whether the explosion lies behind the surface, and how far away it is otherwise. With
// normal (0, 1, 0), a target at height 0 and an explosion at height -1, the offset points along
// the normal, so it counts as inside with distance 0.
void testExplosionExposure(const double explosion[3], const double target[3], const float normal[3],
                           SExplosionExposure& result)
{
  // The subtraction is done in double and only the difference is narrowed, which keeps precision
  // at large world coordinates.
  const float d[3] = {float(target[0] - explosion[0]), float(target[1] - explosion[1]),
                      float(target[2] - explosion[2])};
  result.m_bInside = dot3(d, normal) > 0.0f ? 1 : 0;
  result.m_fDistance = result.m_bInside ? 0.0f : std::sqrt(dot3(d, d));
}

// Adds the area of each face turned towards the direction, scaled by the cosine, which for a
// closed convex shape is its silhouette. A face of area 2 tilted by 60 degrees adds 1, and faces
// turned away add nothing. The direction should have unit length.
float projectedShapeArea(const Collision::CConvexInstance* convex, const float direction[3])
{
  if (!convex || !convex->getNode())
    return 0.0f;
  const auto& faces = convex->getNode()->getFaces();
  const auto& normals = convex->getWorldFaceNormals();
  float area = 0.0f;
  for (std::size_t i = 0; i < faces.size() && i < normals.size(); ++i)
  {
    const float n[3] = {normals[i].x, normals[i].y, normals[i].z};
    area += std::max(0.0f, dot3(n, direction)) * faces[i].m_fArea;
  }
  return area;
}

std::int32_t CDamage::getHitMaterial(const Collision::CConvex*, const double*)
{
  return MT_MISC;
}

// The accumulated amount belongs to one attacker, so it restarts at 0 when another one takes over;
// repeated hits by the same attacker keep it.
void CDamage::attributeTo(std::int32_t attacker)
{
  if (attacker != m_iLastHitter)
    m_fAccumulated = 0.0f;
  m_iLastHitter = attacker;
}

CDamage::SHitResult CDamage::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                        const double point[3], const float normal[3], const float velocity[3],
                                        std::int32_t key)
{
  attributeTo(attacker);
  if (m_pOwner)
    m_iLastHitStep = ownerStep();
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  if (world && m_pOwner->getInputOwner() && point && normal && velocity)
  {
    CFGREADER* config = path ? world->getObjectConfig(path) : nullptr;
    // The lower limit keeps 1 / m finite for a projectile configured with zero mass.
    const float m = std::max(config ? config->GetVarFloat("mass", 1.0f) : 1.0f, 0.001f);
    const float M = m_pOwner->getMass();
    // The impulse that stops the approach along the normal for two free masses. With M = 1000, m =
    // 1 and -500 along the normal it is about -499.5, nearly the projectile's whole momentum.
    const float j = dot3(velocity, normal) / (1.0f / M + 1.0f / m);
    float data[6];
    store(data, toBodyPoint(*m_pOwner, point));
    for (int i = 0; i < 3; ++i)
      data[3 + i] = j * normal[i] * 50.0f;
    m_pOwner->sendInputFeedback(FEEDBACK_HIT, data, std::int32_t(sizeof(data)));
  }
  if (isDamageEnabled())
    processBeamHit(path, part, point, normal, velocity, key);
  return SHitResult();
}

// Records a mark in body axes for a hit on a part whose name carries a decal material. Each test
// below drops the mark without a message, and none of them affects the damage.
void CDamage::processBeamHit(const char* path, const Collision::CConvex* part, const double point[3],
                             const float normal[3], const float velocity[3], std::int32_t key)
{
  if (!part || !point || !path || !normal || !velocity || !m_pOwner || !m_pOwner->getDecals())
    return;
  // Keeps only hits that enter the face. It also rules out zero velocity and exactly grazing
  // flight, so the divisions by speed and by the cosine below are never by zero.
  if (dot3(normal, velocity) >= 0.0f)
    return;
  const std::int32_t material = parseDecalMaterial(part->getName().c_str());
  if (material < 0)
    return;
  // One mark per key: later hits with the same key are ignored here, and addHitMark relies on
  // finding at most one.
  for (const hitMark& mark : m_HitMarks)
    if (mark.m_iKey == key)
      return;
  // A virtual call, so a derived component can give the material of the struck node where the base
  // class answers MT_MISC.
  const std::int32_t type = getHitMaterial(part, point);
  IObjectWorld* world = m_pOwner->getWorld();
  CFGREADER* config = world ? world->getObjectConfig(path) : nullptr;
  if (type < 0 || type >= MT_COUNT || !config)
    return;
  // In any non-zero net mode the projectile must opt in through networkdecals.
  if (world->getNetMode() != 0 && !config->GetVarBoolean("networkdecals", false))
    return;
  const CFGVARIABLE* decal = config->GetVar(hitSurfaceNames[type]);
  if (!decal || decal->valueCount() < 4 || decal->getInt(1) < 0)
    return;
  hitMark mark;
  mark.m_iKey = key;
  mark.m_iStep = ownerStep();
  // Stored relative to the body, so the mark stays in place on the model while the body moves and
  // turns.
  store(mark.m_Point, toBodyPoint(*m_pOwner, point));
  store(mark.m_Normal, toBodyVector(*m_pOwner, normal));
  const float speed = std::sqrt(dot3(velocity, velocity));
  const float u[3] = {velocity[0] / speed, velocity[1] / speed, velocity[2] / speed};
  // Grazing hits stretch the decal along the flight, at most 2.5 times.
  const float elongation = std::clamp(1.0f / std::fabs(dot3(normal, u)), 1.0f, MAX_ELONGATION);
  const float stretched[3] = {u[0] * elongation, u[1] * elongation, u[2] * elongation};
  store(mark.m_Direction, toBodyVector(*m_pOwner, stretched));
  // With seven or more values the second decal has its own id and size at positions 4 to 6; with
  // fewer it repeats the first.
  const int second = decal->valueCount() >= 7 ? 4 : 1;
  mark.m_DecalId[0] = decalId(*decal, 1);
  mark.m_fDecalSize[0] = decal->getFloat(3);
  mark.m_DecalId[1] = decalId(*decal, second);
  mark.m_fDecalSize[1] = decal->getFloat(second + 2);
  mark.m_Material = std::uint8_t(material);
  m_HitMarks.push_back(mark);
}

// Creates no mark: it finds the one made earlier under this key and flags it as stopped when the
// new point is close to its surface.
void CDamage::addHitMark(std::int32_t, const char*, const Collision::CConvex* part, const double point[3],
                         const float*, std::int32_t key)
{
  if (!part || !point || !m_pOwner)
    return;
  for (hitMark& mark : m_HitMarks)
  {
    if (mark.m_iKey != key)
      continue;
    float p[3];
    store(p, toBodyPoint(*m_pOwner, point));
    const float d[3] = {mark.m_Point[0] - p[0], mark.m_Point[1] - p[1], mark.m_Point[2] - p[2]};
    // Only the distance along the mark's normal counts, so a point far to the side but in the same
    // plane still stops it.
    if (std::fabs(dot3(d, mark.m_Normal)) < m_fBeamStopDistance)
      mark.m_bStopped = 1;
    return;
  }
}

// The base version changes no life; it records the attacker and passes the explosion to the input
// owner, with a radius of 0 when there is no explosion record.
void CDamage::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                             const Collision::CConvexInstance*, const double*, const float*)
{
  attributeTo(attacker);
  if (!m_pOwner || !point || !m_pOwner->getInputOwner())
    return;
  float data[4];
  store(data, toBodyPoint(*m_pOwner, point));
  data[3] = explosion ? explosion->m_fRadius : 0.0f;
  m_pOwner->sendInputFeedback(FEEDBACK_EXPLOSION, data, std::int32_t(sizeof(data)));
}

void CDamage::processCollision(const SBodyContact& contact)
{
  if (!m_pOwner || !m_pOwner->getInputOwner())
    return;
  float data[6];
  const double point[3] = {contact.m_Point.x, contact.m_Point.y, contact.m_Point.z};
  const float impulse[3] = {contact.m_Impulse.x, contact.m_Impulse.y, contact.m_Impulse.z};
  store(data, toBodyPoint(*m_pOwner, point));
  store(data + 3, toBodyVector(*m_pOwner, impulse));
  m_pOwner->sendInputFeedback(FEEDBACK_COLLISION, data, std::int32_t(sizeof(data)));
}

// Estimates how many fragments strike the shape, taking them as spread evenly over a sphere around
// the explosion. With 1000 fragments, an area of 2 and a distance of 10, the share is 2 / 1257,
// giving 1.59 and so 2 hits.
std::int32_t CDamage::countShrapnelHits(const SExplosionInfo* explosion, const SExplosionExposure& exposure,
                                        const Collision::CConvexInstance* convex, const float direction[3]) const
{
  const auto n = std::int32_t((explosion ? explosion->m_fShrapnelQuantity : 0.0f) + 0.5f);
  // The distance is 0 for an explosion inside, so there is no sphere to share out and every
  // fragment hits.
  if (exposure.m_bInside)
    return n;
  if (n == 0)
    return 0;
  const float sphere = 4.0f * PI * exposure.m_fDistance * exposure.m_fDistance;
  // No shape may catch more than half of the fragments, however near it is; at distance 0 the half
  // is used directly, which avoids dividing by zero.
  const float c = sphere > 0.0f ? std::min(projectedShapeArea(convex, direction) / sphere, 0.5f) : 0.5f;
  const float x = c * float(n);
  if (x >= 1.0f)
    return std::int32_t(x + 0.5f);
  TVK::CRandomizer* random = TVK::CRandomizer::createInstance();
  // An expected count below 1 becomes a chance of a single hit. In the same example at distance
  // 50, 0.064 means a hit in about 6 of 100 cases, where rounding would always give none.
  return random->isEvent(x) ? 1 : 0;
}

// Gives the damage before any life rate is applied; the caller divides by its own. Missing input
// or unreadable armour parameters give 0, which callers treat as no hit.
float CDamage::projectileDamage(const char* path, float armor, const float normal[3], const float velocity[3]) const
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  if (!world || !path || !normal || !velocity)
    return 0.0f;
  TVK::ArmorParameters parameters[TVK::CBullet::ARMOR_PARAMETERS];
  if (!TVK::CBullet::readArmorParameters(world->getObjectConfig(path), true, 0, parameters, true))
    return 0.0f;
  return TVK::CBullet::getDamageBySpeed(parameters, std::sqrt(dot3(velocity, velocity)),
                                        incidenceArmor(armor, normal, velocity));
}

// Adds blast and fragment damage, each divided by its own rate. A part with no table or a rate of
// 0 or less is left out, which lets a caller ask for one part alone. Three fragments of 0.1 each
// at a rate of 2 add 0.15.
float CDamage::explosionDamage(const SExplosionInfo* explosion, const SExplosionExposure& exposure,
                               const Collision::CConvexInstance* convex, const float normal[3], float armor,
                               float lifeRate, float fragmentRate) const
{
  if (!explosion)
    return 0.0f;
  float damage = 0.0f;
  if (explosion->m_pBlastArmor && lifeRate > 0.0f)
    damage += TVK::CBullet::getDamageByDistance(explosion->m_pBlastArmor, exposure.m_fDistance, armor) / lifeRate;
  if (explosion->m_pShrapnelArmor && fragmentRate > 0.0f)
  {
    const std::int32_t hits = countShrapnelHits(explosion, exposure, convex, normal);
    if (hits > 0)
      damage += float(hits) * TVK::CBullet::getDamageByDistance(explosion->m_pShrapnelArmor, exposure.m_fDistance, armor) /
                fragmentRate;
  }
  return damage;
}

// Spawns the effect named for the material and then, under separate conditions, places a decal.
// Both come from the same key: value 0 is the effect's script, 1 and 2 the decal id, 3 its size,
// and 4 an optional switch that limits the effect to calls with show set.
void CDamage::spawnHitEffect(const SDamageHit& hit, std::int32_t type, const char* path, const float normal[3],
                             bool effect, bool show, bool noDecal)
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  if (!world || type < 0 || type >= MT_COUNT || !path)
    return;
  CFGREADER* config = world->getObjectConfig(path);
  if (!config)
    return;
  const CFGVARIABLE* effectKey = config->GetVar(hitEffectNames[type]);
  const CFGVARIABLE* decalKey = config->GetVar(hitSurfaceNames[type]);
  const bool showOnly = effectKey && effectKey->valueCount() >= 5 && effectKey->getBool(4);
  std::int32_t size = 0;
  SBatchObject* object = effectKey && *effectKey->text(0) && (!showOnly || show)
                           ? spawnAnyBatchObject(world, effectKey->text(0), &size)
                           : nullptr;
  if (object)
  {
    const Vec3f bodyVelocity = m_pOwner->getWorldVelocity();
    const float velocity[3] = {bodyVelocity.x, bodyVelocity.y, bodyVelocity.z};
    // The reported size tells which record was created, so each cast must follow its own size
    // test; a record of another size only gets its flags set.
    if (size == SBatchExplosionRecord::SIZE)
    {
      auto* explosion = static_cast<SBatchExplosionRecord*>(object);
      // Moves the explosion slightly along the hit direction, by 0.01 of that vector.
      const double at[3] = {hit.m_Point[0] + 0.01 * hit.m_Direction[0], hit.m_Point[1] + 0.01 * hit.m_Direction[1],
                            hit.m_Point[2] + 0.01 * hit.m_Direction[2]};
      setupExplosionObject(explosion, hit.m_Direction, at, 0.0f, normal);
      // The explosion takes on the body's motion only when the projectile has no surface key for
      // this material.
      if (!decalKey)
        inheritBodyVelocity(m_pOwner, hit.m_Point, explosion);
    }
    else if (size == SBatchTrashRecord::SIZE)
    {
      auto* trash = static_cast<SBatchTrashRecord*>(object);
      scatterDirection(trash->m_Velocity, velocity, 2.0f, world->getCrtRandom());
      for (int i = 0; i < 3; ++i)
        trash->m_Position[i] = hit.m_Point[i];
    }
    else if (size == SBatchTrashAnimatedRecord::SIZE)
    {
      auto* trash = static_cast<SBatchTrashAnimatedRecord*>(object);
      for (int i = 0; i < 3; ++i)
      {
        trash->m_Position[i] = hit.m_Point[i];
        trash->m_Velocity[i] = velocity[i];
      }
      float direction[3] = {velocity[0], velocity[1], velocity[2]};
      orientBatchObject(trash, direction, false);
    }
    // Replaces just the broadcast bit with the caller's choice and keeps the other flags of the
    // new object.
    object->m_Flags = std::uint8_t((object->m_Flags & ~SBatchObject::BOF_BROADCAST) |
                                   (effect ? SBatchObject::BOF_BROADCAST : 0));
  }
  if (noDecal || !isDamageEnabled() || !effectKey || !show || effectKey->valueCount() <= 3)
    return;
  if (effectKey->getInt(1) < 0 || effectKey->getInt(2) < 0 || !(effectKey->getFloat(3) > 0.0f))
    return;
  CDecalsContainer* decals = m_pOwner->getDecals();
  // A hit without a part, or on a part whose name has no caret, yields -1 and leaves no decal.
  const std::int32_t material = hit.m_pPart ? parseDecalMaterial(hit.m_pPart->getName().c_str()) : -1;
  if (!decals || material < 0 || !normal)
    return;
  static constexpr float UNIT_X[3] = {1.0f, 0.0f, 0.0f};
  float n[3] = {normal[0], normal[1], normal[2]};
  // Brings the normal to unit length; a zero normal is passed on as it is instead of being divided
  // by 0.
  if (const float l = std::sqrt(dot3(n, n)); l > 0.0f)
    for (float& c : n)
      c /= l;
  decals->addDecalWorld(hit.m_Point, hit.m_Direction, UNIT_X, n, decalId(*effectKey, 1), effectKey->getFloat(3),
                        std::uint8_t(material));
}

// Looks from the most specific record to the least: the struck node's own, then one found by the
// part's name, then the default. The result is never null, so callers need no check.
const CDamage::energyLossRecord* CDamage::getArmorFor(const SDamageHit& hit)
{
  if (!hit.m_pPart)
    return &m_DefaultLoss;
  const int index = hit.m_pPart->getIndex();
  if (index >= 0 && index < m_NodeLoss.size() && m_NodeLoss[index])
    return m_NodeLoss[index];
  const energyLossRecord* byName = getEnergyLoss(hit.m_pPart->getName());
  return byName ? byName : &m_DefaultLoss;
}
} // namespace SimulationSystem
