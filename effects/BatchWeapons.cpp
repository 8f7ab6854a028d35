/*
 * Stores projectile and explosion records in two batch handlers, each adding to its own list and
 * to the base class's count in one call.
 */
#include "effects/BatchWeapons.h"

namespace SimulationSystem
{
CBatchBallistics::CBatchBallistics(std::int32_t handlerId, std::string scriptPath)
  : CBatchHandler(handlerId, std::move(scriptPath), BATCH_PROJECTILES)
{
}

std::int32_t CBatchBallistics::addProjectile(const SBatchProjectile& record)
{
  // The returned index is the record's place in m_Records only while list and count grow together,
  // so the count must not be advanced on its own.
  m_Records.push_back(record);
  return addRecord();
}

bool CBatchBallistics::isLive(std::int32_t index) const
{
  const SBatchProjectile& record = m_Records[std::size_t(index)];
  // The index is not range-checked. Zero depth or zero mass ends a projectile just as the removed
  // flag does.
  return !(record.m_Flags & SBatchProjectile::FLAG_REMOVED) && record.m_fDepth > 0.0f && record.m_fMass > 0.0f;
}

void CBatchBallistics::setState(SBatchProjectile& record, const Vec3f& velocity, const Vec3d& position, bool)
{
  record.m_Velocity = velocity;
  record.m_Position = position;
}

CBatchExplosion::CBatchExplosion(std::int32_t handlerId, std::string scriptPath, float radius, float tntEquivalent)
  : CBatchHandler(handlerId, std::move(scriptPath), BATCH_EXPLOSIONS)
  , m_fRadius(radius)
  , m_fTNT(tntEquivalent)
{
}

std::int32_t CBatchExplosion::addExplosion(const SBatchExplosion& record)
{
  m_Records.push_back(record);
  return addRecord();
}
} // namespace SimulationSystem
