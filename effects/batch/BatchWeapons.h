#pragma once
// PLACEHOLDER: the projectile and explosion handlers of the ordnance code (configuration, flight,
// hit explosions, record fields) replace this file; it holds what the world's weapon passes read
// and call, beside the pooled records, one side record per pool slot.
#include "effects/batch/BatchHandler.h"
#include "objects/BodyContact.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
enum
{
  BATCH_PROJECTILES = 20,
  BATCH_EXPLOSIONS = 21,
};

struct SBatchProjectile
{
  // Remaining depth while inside no plate.
  static constexpr float NOT_INSIDE = 1e10f;
  static constexpr std::uint32_t FLAG_REPORTED = 0x1;
  static constexpr std::uint32_t FLAG_REMOVED = 0x4;
  static constexpr std::uint32_t FLAG_DEPTH_CHANGED = 0x10;
  static constexpr std::uint32_t FLAG_SPEED_CHANGED = 0x20;
  static constexpr std::uint16_t RING_LEFT = 0x8000;

  Vec3d m_Position{};
  Vec3f m_Velocity{};
  float m_fMass = 0.0f;
  float m_fRange = 1e9f;
  float m_fStepTime = 0.02f;
  float m_fDepth = NOT_INSIDE;
  // Energy lost per metre of the medium the projectile is in.
  float m_fResistance = 0.0f;
  float m_fTravelAtExhaustion = 0.0f;
  float m_fNewSpeed = 0.0f;
  std::uint32_t m_Flags = 0;
  // Surfaces entered minus surfaces left.
  std::int8_t m_iInside = 0;
  // The last surfaces met: target GID (0 none) and part id, bit 15 set when left through it.
  std::int32_t m_RingGids[4] = {};
  std::uint16_t m_RingParts[4] = {};
  std::uint8_t m_iRingPos = 0;
  std::int32_t m_iOwner = -1;
  std::int32_t m_iNetId = 0;
  std::int32_t m_iHits = 0;
};

// Gun projectiles of one type (kind 20).
class CBatchBallistics : public CBatchHandler
{
public:
  CBatchBallistics(CBatchFactory* factory, SBatchPool* pool);

  CBatchHandler* createForPool(CBatchFactory* factory, SBatchPool* pool) const override
  {
    return new CBatchBallistics(factory, pool);
  }
  // The common step; the projectile flies on until it is marked removed.
  bool stepObject(float dt, SBatchObject* record) override;
  // The common set-up and a fresh side record.
  bool initObject(SBatchObject* record) override;
  std::int32_t getRecordSize() const override { return SBatchProjectileRecord::SIZE; }
  const char* getClassName() const override { return "CBatchBallistics"; }

  // A new object with the side record; its list position, or -1 when the pool is full.
  std::int32_t addProjectile(const SBatchProjectile& record);
  // The side record of the object at the list position, at the pooled record's position.
  SBatchProjectile& getRecord(std::int32_t position);
  // Not removed, with depth left and a mass.
  bool isLive(std::int32_t index) const;

  virtual bool allowsRicochet() const { return false; }
  virtual bool hasMaterialFilter() const { return false; }
  virtual float getDepthThreshold() const { return 0.0f; }
  virtual bool testRicochet(SBatchProjectile& record, const SBodyContact& hit, float strength) { return false; }
  virtual float getPenetrationDepth() const { return 0.0f; }
  // Energy lost through a thickness (m) at a speed (m/s).
  virtual float getEnergyLoss(float thickness, float speed) const { return 0.0f; }
  virtual void setState(SBatchProjectile& record, const Vec3f& velocity, const Vec3d& position, bool stopped);
  virtual void impactFirst(SBatchProjectile& record, const SBodyContact& hit) {}
  virtual void recordHitMark(SBatchProjectile& record, const SBodyContact& hit) {}
  // True when either continuation parameter is set.
  virtual bool hasContinuation() const { return false; }
  virtual bool decideHit(SBatchProjectile& record, std::int32_t material, const SBodyContact& hit,
                         CPhysicsBody* body, std::uint8_t handlerByte)
  {
    return false;
  }

private:
  std::vector<SBatchProjectile> m_Records;
  SBatchProjectile m_Loose;
};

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
  // "Radius" and "TNT_equ" after the common keys.
  bool initFromConfig(CFGREADER* config) override;

  // A new object with the side record; its list position, or -1 when the pool is full.
  std::int32_t addExplosion(const SBatchExplosion& record);
  SBatchExplosion& getRecord(std::int32_t position);
  float getRadius() const { return m_fRadius; }
  float getTNTEquivalent() const { return m_fTNT; }

private:
  float m_fRadius = 0.0f;
  float m_fTNT = 0.0f;
  std::vector<SBatchExplosion> m_Records;
  SBatchExplosion m_Loose;
};
} // namespace SimulationSystem
