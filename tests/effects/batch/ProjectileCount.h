#pragma once
// The live gun projectiles of a world's batch pools, and how many each kind of shooter fired.
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
struct SProjectileCount
{
  // Fired on this machine by the shooter, with its owner id.
  int m_iOwn = 0;
  // Replayed from a peer's aircraft (the replica-shot flag).
  int m_iReplayed = 0;
  // Replayed ones whose shooter is not the given one.
  int m_iReplayedOfOthers = 0;
};

// Every live projectile record of the factory's ballistic handlers, in handler and slot order.
inline std::vector<const SBatchProjectileRecord*> liveProjectiles(CBatchFactory* factory)
{
  std::vector<const SBatchProjectileRecord*> records;
  for (std::int32_t h = 0; factory && h < factory->getHandlerCount(); ++h)
    if (auto* bullets = dynamic_cast<CBatchBallistics*>(factory->getHandler(h)))
      for (std::int32_t i = 0; i < bullets->getObjectCount(); ++i)
        if (const SBatchProjectileRecord* record = bullets->getRecord(i))
          records.push_back(record);
  return records;
}

inline SProjectileCount countProjectiles(CBatchFactory* factory, std::int32_t shooter, std::int32_t owner)
{
  SProjectileCount count;
  for (const SBatchProjectileRecord* record : liveProjectiles(factory))
    if (record->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT))
    {
      ++count.m_iReplayed;
      count.m_iReplayedOfOthers += record->m_iShooterRoot != shooter;
    }
    else
      count.m_iOwn += record->m_iShooterRoot == shooter && record->m_iOwner == owner;
  return count;
}
} // namespace SimulationSystem
