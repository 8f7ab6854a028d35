#pragma once
// PLACEHOLDER: the explosion handler of "Batch explosions and projectile hits" replaces this file;
// it holds what the world's explosion pass reads, beside the pooled records, one side record per
// pool slot.
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/flightmodel/Bullet.h"
#include "objects/BodyContact.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
struct SBatchExplosion
{
  static constexpr std::uint32_t FLAG_EFFECT_ONLY = 0x4;

  Vec3d m_Position{};
  float m_fAge = 0.0f;
  float m_fDuration = 1.0f;
  std::uint32_t m_Flags = 0;
  std::int32_t m_iOwner = -1;
  bool m_bProcessed = false;
};

// Explosions of one type (kind 21).
class CBatchExplosion : public CBatchHandler
{
public:
  CBatchExplosion(CBatchFactory* factory, SBatchPool* pool);

  CBatchHandler* createForPool(CBatchFactory* factory, SBatchPool* pool) const override
  {
    return new CBatchExplosion(factory, pool);
  }
  // The common step; the explosion ends when its side record's age passes its duration.
  bool stepObject(float dt, SBatchObject* record) override;
  bool initObject(SBatchObject* record) override;
  std::int32_t getRecordSize() const override { return SBatchExplosionRecord::SIZE; }
  std::int32_t getPoolCapacity() const override { return 2048; }
  const char* getClassName() const override { return "CBatchExplosion"; }
  // "Radius", "TNT_equ", the fragments and, for a damaging explosion, its blast and fragment
  // armour parameters after the common keys.
  bool initFromConfig(CFGREADER* config) override;

  // A new object with the side record; its list position, or -1 when the pool is full.
  std::int32_t addExplosion(const SBatchExplosion& record);
  SBatchExplosion& getRecord(std::int32_t position);
  float getRadius() const { return m_fRadius; }
  float getTNTEquivalent() const { return m_fTNT; }
  float getShrapnelQuantity() const { return m_fShrapnelQuantity; }
  float getFragmentMass() const { return m_fFragmentMass; }
  // The five records of each kind, or null when the script has none.
  const TVK::ArmorParameters* getBlastArmorParameters() const;
  const TVK::ArmorParameters* getShrapnelArmorParameters() const;

private:
  float m_fRadius = 0.0f;
  float m_fTNT = 0.0f;
  float m_fShrapnelQuantity = 0.0f;
  float m_fFragmentMass = 0.001f;
  bool m_bBlastArmor = false;
  bool m_bShrapnelArmor = false;
  TVK::ArmorSpecification m_BlastArmor;
  TVK::ArmorSpecification m_ShrapnelArmor;
  std::vector<SBatchExplosion> m_Records;
  SBatchExplosion m_Loose;
};
} // namespace SimulationSystem
