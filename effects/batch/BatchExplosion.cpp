/*
 * Reads an explosion class from its script and animates the live records of that class.
 * initFromConfig fills the handler's shared settings once, initObject prepares a fresh record with
 * a variant and a random yaw, and updateObjects then runs stepObject over the live records. A
 * record waits out its own delay with its animation argument at zero; after that the sound flag,
 * the animation and an optional ground image follow from its age. Armour parameters read here are
 * only stored, for the getters to hand out.
 */
#include "effects/batch/BatchExplosion.h"

#include "collision/terrain/TerrainArray.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using ExplosionRecord = SBatchExplosionRecord;

// rand() × 2π / 32768.
constexpr float RAND_TURN = 0.00019175345f;
// In order: variant count, start value, end value and the step added per variant.
constexpr int RANGE_VALUES = 4;

// The kind is checked before the downcast, since the query may receive a record of another
// handler; a null record or handler answers false.
bool hasDirectionOf(const SBatchObject* record)
{
  const CBatchHandler* handler = record ? record->m_pHandler : nullptr;
  return handler && handler->getKind() == BATCH_EXPLOSIONS &&
         static_cast<const CBatchExplosion*>(handler)->hasDirection();
}

// A zero vector is left as it is, because the loop condition fails before any division.
void normalized(float v[3])
{
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; length > 0.0f && i < 3; ++i)
    v[i] /= length;
}

void cross(const float a[3], const float b[3], float out[3])
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

CBatchExplosion::CBatchExplosion(CBatchFactory* factory, SBatchPool* pool)
  : CBatchHandler(factory, pool, BATCH_EXPLOSIONS)
{
  // The damage code below the effects places explosions the way their class says.
  setExplosionDirectionQuery(&hasDirectionOf);
}

// A null config is accepted and leaves the member defaults in force.
bool CBatchExplosion::initFromConfig(CFGREADER* config)
{
  CBatchHandler::initFromConfig(config);
  if (!config)
    return true;
  m_bHaveDirection = config->GetVarInt("HaveDirection", 0) != 0;
  m_fRadius = config->GetVarFloat("Radius", 0.0f);
  m_fLiveTime = config->GetVarFloat("LiveTime", 6.0f);
  m_fAnimationTime = config->GetVarFloat("AnimationTime", 1.0f);
  m_fTNT = config->GetVarFloat("TNT_equ", 0.0f);
  m_fShrapnelQuantity = config->GetVarFloat("ShrapnelQuantity", 0.0f);
  m_fFragmentMass = config->GetVarFloat("FragmentMass", 0.001f);
  m_fExplosionPower = config->GetVarFloat("ExplosionPower", 0.0f);
  // Applied once per step whatever dt is; the default attenuation of 0.025 keeps 0.975 of the
  // speed each step.
  m_fSpeedFactor = std::clamp(1.0f - config->GetVarFloat("SpeedAttenuation", 0.025f), 0.0f, 1.0f);
  // Only an explosion with a reach and sphere hits on takes its armour parameters.
  const bool read = m_fRadius > 0.0f && config->GetVarBoolean("SphereHitDamage", true);
  // A return of 0 counts as success; with read false the call is skipped and the getter returns
  // null.
  m_bBlastArmor =
    read && TVK::CBullet::readArmorParameters(config, read, TVK::ARMOR_SPECIFICATION_BLAST, m_BlastArmor, true) == 0;
  m_bShrapnelArmor =
    read && TVK::CBullet::readArmorParameters(config, read, TVK::ARMOR_SPECIFICATION_FRAGMENTS, m_ShrapnelArmor, true) == 0;
  // Kept as 16 bits because the record stores it as a signed 16-bit id: 63700 becomes -1836 there.
  m_iAnimation = config->GetVarInt("Animation", 63700) & 0xFFFF;
  // Cleared first so that reading a config again replaces the list. The key may occur several
  // times, and each occurrence with a value adds one image.
  m_GroundImages.clear();
  for (int i = 0; i < config->GetAllVars(); ++i)
    if (config->GetVarID(i, "GroundImage") == 0 && config->GetVar(i)->valueCount() > 0)
      m_GroundImages.emplace_back(config->GetVar(i)->text(0));
  readRanges(*config);
  return true;
}

void CBatchExplosion::readRanges(const CFGREADER& config)
{
  // Fewer than four values keep the defaults; fewer than one variant is one.
  const CFGVARIABLE* ranges = config.GetVar("Ranges", RANGE_VALUES);
  if (!ranges)
    return;
  m_iVariants = std::max(ranges->getInt(0), 1);
  m_fStartValue = ranges->getFloat(1);
  m_fEndValue = ranges->getFloat(2);
  m_fVariantStep = ranges->getFloat(3);
}

const TVK::ArmorParameters* CBatchExplosion::getBlastArmorParameters() const
{
  return m_bBlastArmor ? m_BlastArmor.m_Records : nullptr;
}

const TVK::ArmorParameters* CBatchExplosion::getShrapnelArmorParameters() const
{
  return m_bShrapnelArmor ? m_ShrapnelArmor.m_Records : nullptr;
}

bool CBatchExplosion::initObject(SBatchObject* object)
{
  CBatchHandler::initObject(object);
  ExplosionRecord& record = *static_cast<ExplosionRecord*>(object);
  record.m_iFollowed = -1;
  record.m_iOwner = -1;
  // Every peer draws the same variant: the mission's physics generator, stepped only for a choice.
  IObjectWorld* world = getFactory() ? getFactory()->getWorld() : nullptr;
  MissionManagerSpace::MissionManager* mission = world ? world->getMissionManager() : nullptr;
  if (m_iVariants >= 2 && mission)
    record.m_uVariant = mission->getPhysicsRandom().step() % std::uint32_t(m_iVariants);
  record.m_fAge = ExplosionRecord::UNBORN;
  Math::Matrix<4, float> yaw;
  // The yaw comes from crtRand, so it takes no draw from the mission's generator.
  yaw.makeRotationY(float(crtRand()) * RAND_TURN);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      record.m_Matrix[row * 4 + column] = yaw.m[row][column];
  setBatchObjectOrientation(&record, record.m_Matrix);
  // Silent until stepObject sets the sound flag once the delay has passed.
  record.m_Flags = std::uint8_t((record.m_Flags & ~SBatchObject::BOF_SOUND) | SBatchObject::BOF_BROADCAST);
  return true;
}

void CBatchExplosion::orientAlongDirectionRandomRoll(SBatchExplosionRecord* record)
{
  SimulationSystem::orientAlongDirectionRandomRoll(record);
}

// The direction is copied unscaled, so it should be of unit length, and up must not be parallel to
// it, or rows 0 and 2 become zero. Direction (0,1,0) with up (0,0,1) gives row 2 = (-1,0,0) and
// row 0 = (0,0,1).
void CBatchExplosion::orientAlongDirectionWithUp(SBatchExplosionRecord* record, const float up[3])
{
  if (!record || !up)
    return;
  float rows[3][3];
  for (int i = 0; i < 3; ++i)
    rows[1][i] = record->m_Direction[i];
  cross(up, rows[1], rows[2]);
  normalized(rows[2]);
  cross(rows[1], rows[2], rows[0]);
  normalized(rows[0]);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      record->m_Matrix[row * 4 + column] =
        row < 3 && column < 3 ? rows[row][column] : row == 3 && column == 3 ? 1.0f : 0.0f;
  setBatchObjectOrientation(record, record->m_Matrix);
}

void CBatchExplosion::followBody(ExplosionRecord& record) const
{
  IObjectWorld* world = getFactory() ? getFactory()->getWorld() : nullptr;
  // A body gone before the first step leaves the explosion where it was placed.
  if (const auto* body = dynamic_cast<const CPhysicsBody*>(world ? world->getObject(record.m_iFollowed) : nullptr))
  {
    const Vec3d local{record.m_LocalPosition[0], record.m_LocalPosition[1], record.m_LocalPosition[2]};
    const Vec3d at = Math::transformPoint(local, body->getWorldMatrix());
    record.m_Position[0] = at.x;
    record.m_Position[1] = at.y;
    record.m_Position[2] = at.z;
  }
  // Cleared in either case, so the local position is converted only once and the record then moves
  // by its own velocity.
  record.m_iFollowed = -1;
}

// Needs a non-empty image list, which stepObject checks. With three images a draw of 16384 gives
// 1.5, hence index 1.
void CBatchExplosion::placeGroundImage(ExplosionRecord& record) const
{
  const std::size_t chosen = std::size_t(float(crtRand()) * float(m_GroundImages.size()) / 32768.0f);
  if (CTerrainArray* terrain = getFactory() ? getFactory()->getTerrainArray() : nullptr)
    terrain->addGroundImage(m_GroundImages[std::min(chosen, m_GroundImages.size() - 1)].c_str(),
                            Vec3d{record.m_Position[0], record.m_Position[1], record.m_Position[2]});
  // Set even without a terrain, so the placement is tried once per record.
  record.m_uGroundImage = 1;
}

// Returns false when the life is over: a delay of 0.5 and a LiveTime of 6 last until the age
// exceeds 6.5.
bool CBatchExplosion::stepObject(float dt, SBatchObject* object)
{
  stepCommon(dt, object);
  ExplosionRecord& record = *static_cast<ExplosionRecord*>(object);
  if (record.m_iFollowed != -1)
    followBody(record);
  // A negative age counts as zero, so the first step ends at age dt.
  record.m_fAge = std::max(record.m_fAge, 0.0f) + dt;
  if (record.m_fAge > record.m_fDelay + m_fLiveTime)
    return false;
  float value = 0.0f;
  if (record.m_fAge > record.m_fDelay)
  {
    // The sound starts only now.
    record.m_Flags |= SBatchObject::BOF_SOUND;
    const float since = record.m_fAge - record.m_fDelay;
    const float share = m_fAnimationTime > 0.0f ? std::min(since / m_fAnimationTime, 1.0f) : 1.0f;
    // With the default range and variant 0, half the animation time gives 0.5 × 0.98 + 0.01 = 0.5,
    // stored below as 127.
    value = share * (m_fEndValue - m_fStartValue) + m_fStartValue + float(record.m_uVariant) * m_fVariantStep;
    if (!m_GroundImages.empty() && !record.m_uGroundImage && since > GROUND_IMAGE_AGE)
      placeGroundImage(record);
  }
  record.m_ArgIds[0] = record.m_ArgIds[1] = std::int16_t(m_iAnimation);
  record.m_ArgValues[0] = record.m_ArgValues[1] = std::uint8_t(std::clamp(std::trunc(value * 255.0f), 0.0f, 255.0f));
  // Movement also runs during the delay; the position uses the speed from before this step's
  // attenuation.
  for (int i = 0; i < 3; ++i)
  {
    record.m_Position[i] += double(record.m_Velocity[i] * dt);
    record.m_Velocity[i] *= m_fSpeedFactor;
  }
  return true;
}

void CBatchExplosion::updateObjects(float dt)
{
  // The qualified call bypasses virtual dispatch, so a subclass with its own stepObject must
  // override this method too.
  stepLiveRecords(dt, [this](float t, SBatchObject* record) { return CBatchExplosion::stepObject(t, record); });
}
} // namespace SimulationSystem
