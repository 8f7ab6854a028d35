#pragma once
// Explosions of one script (kind 21): shell and bullet bursts, bomb, rocket, fuel-tank and
// aircraft explosions. The records carry place, direction and timing and animate the visual; the
// handler carries the damage description that the world's explosion pass and the bodies' damage
// code read when the explosion goes off.
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/flightmodel/Bullet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CBatchExplosion : public CBatchHandler
{
public:
  static constexpr std::int32_t POOL_CAPACITY = 2048;
  // The ground image shows once the explosion is this old past its delay.
  static constexpr float GROUND_IMAGE_AGE = 0.15f;

  CBatchExplosion(CBatchFactory* factory, SBatchPool* pool);

  CBatchHandler* createForPool(CBatchFactory* factory, SBatchPool* pool) const override
  {
    return new CBatchExplosion(factory, pool);
  }
  bool stepObject(float dt, SBatchObject* record) override;
  void updateObjects(float dt) override;
  std::int32_t getRecordSize() const override { return SBatchExplosionRecord::SIZE; }
  std::int32_t getPoolCapacity() const override { return POOL_CAPACITY; }
  bool initObject(SBatchObject* record) override;
  bool initFromConfig(CFGREADER* config) override;
  const char* getClassName() const override { return "CBatchExplosion"; }

  static void orientAlongDirectionRandomRoll(SBatchExplosionRecord* record);
  // Row 1 the direction, row 2 across the reference and the direction; no roll.
  static void orientAlongDirectionWithUp(SBatchExplosionRecord* record, const float up[3]);

  bool hasDirection() const { return m_bHaveDirection; }
  float getRadius() const { return m_fRadius; }
  float getLiveTime() const { return m_fLiveTime; }
  float getTNTEquivalent() const { return m_fTNT; }
  // The record's own strength when it has one, else the handler's.
  float getTNTEquivalent(const SBatchExplosionRecord& record) const
  {
    return record.m_fTNTEquivalent > 0.0f ? record.m_fTNTEquivalent : m_fTNT;
  }
  // Kept for the handler's later explosions; an aircraft's explosion keeps its own strength in
  // the record instead, so that another aircraft's cannot replace it before it goes off.
  void setTNTEquivalent(float value) { m_fTNT = value; }
  float getShrapnelQuantity() const { return m_fShrapnelQuantity; }
  float getFragmentMass() const { return m_fFragmentMass; }
  float getExplosionPower() const { return m_fExplosionPower; }
  std::int32_t getAnimation() const { return m_iAnimation; }
  std::int32_t getVariantCount() const { return m_iVariants; }
  float getSpeedFactor() const { return m_fSpeedFactor; }
  const std::vector<std::string>& getGroundImages() const { return m_GroundImages; }
  // The five records of each kind, or null when the script has none.
  const TVK::ArmorParameters* getBlastArmorParameters() const;
  const TVK::ArmorParameters* getShrapnelArmorParameters() const;

  // True while the delay runs, then whether the blast was handled.
  static bool isBlastPendingOrDone(const SBatchExplosionRecord& record)
  {
    return record.m_fDelay > record.m_fAge || record.m_uBlastDone != 0;
  }
  static void markBlastDone(SBatchExplosionRecord& record, bool value) { record.m_uBlastDone = value ? 1 : 0; }
  // The live record at the list position, null outside the list.
  SBatchExplosionRecord* getRecord(std::int32_t position) const
  {
    return static_cast<SBatchExplosionRecord*>(getRecordAddress(position, AREA_LIVE));
  }

private:
  void readRanges(const CFGREADER& config);
  void followBody(SBatchExplosionRecord& record) const;
  void placeGroundImage(SBatchExplosionRecord& record) const;

  bool m_bHaveDirection = false;
  float m_fRadius = 0.0f;
  float m_fLiveTime = 6.0f;
  float m_fAnimationTime = 1.0f;
  float m_fTNT = 0.0f;
  float m_fShrapnelQuantity = 0.0f;
  float m_fFragmentMass = 0.001f;
  float m_fExplosionPower = 0.0f;
  float m_fSpeedFactor = 0.975f;
  std::int32_t m_iAnimation = 63700;
  std::int32_t m_iVariants = 1;
  float m_fStartValue = 0.01f;
  float m_fEndValue = 0.99f;
  float m_fVariantStep = 0.0f;
  std::vector<std::string> m_GroundImages;
  bool m_bBlastArmor = false;
  bool m_bShrapnelArmor = false;
  TVK::ArmorSpecification m_BlastArmor;
  TVK::ArmorSpecification m_ShrapnelArmor;
};
} // namespace SimulationSystem
