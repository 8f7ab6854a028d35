#pragma once
// Gun projectiles of one type (kind 20): bullets and shells flying under gravity, Mach-dependent
// drag and wind, with their life, burst, tracer and size arguments. The world's projectile pass
// finds their hits on the same records.
#include "effects/batch/BatchHandler.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "objects/BodyContact.h"

#include <cstdint>

namespace TVK
{
class CAtmosphere;
}

namespace SimulationSystem
{
enum
{
  BATCH_PROJECTILES = 20,
  BATCH_EXPLOSIONS = 21,
};

class CBatchBallistics : public CBatchHandler
{
public:
  // Results of flyStep.
  enum : std::int32_t
  {
    FLY_ON = 0,
    FLY_PAST_RANGE = 1,
    FLY_BURST = 2,
  };
  static constexpr float LIFE_CAP = 60.0f;
  static constexpr float NO_INJECTION = 1e10f;

  CBatchBallistics(CBatchFactory* factory, SBatchPool* pool);

  CBatchHandler* createForPool(CBatchFactory* factory, SBatchPool* pool) const override
  {
    return new CBatchBallistics(factory, pool);
  }
  // Final: the handler's own loop steps its records without the virtual call.
  bool stepObject(float dt, SBatchObject* record) final;
  void updateObjects(float dt) override;
  std::int32_t getRecordSize() const override { return SBatchProjectileRecord::SIZE; }
  bool initObject(SBatchObject* record) override;
  // The bullet parameters first, then the common keys, then the handler's own.
  bool initFromConfig(CFGREADER* config) override;
  const char* getClassName() const override { return "CBatchBallistics"; }

  // One flight step of the length: FLY_ON, FLY_PAST_RANGE or FLY_BURST.
  std::int32_t flyStep(float length, SBatchProjectileRecord& record) const;
  float dragCoefficient(float mach) const;
  // Sets the record moving; without a direction it follows the velocity unless the class keeps
  // its own direction.
  static void setMotion(SBatchProjectileRecord* record, const double position[3], const float velocity[3],
                        const float direction[3]);
  // The hit explosion of the surface kind at the point; with stop the projectile stops.
  [[gnu::noinline]] bool spawnHitExplosion(SBatchProjectileRecord& record, std::int32_t kind, const double point[3],
                         const float normal[3], CPhysicsBody* body, bool stop);

  const TVK::BulletParameters& getBulletParameters() const { return m_Bullet; }
  const TVK::ArmorParameters* getHitArmor() const { return m_HitArmor; }
  float getLiveTime() const { return m_fLiveTime; }
  float getExplodeTime() const { return m_fExplodeTime; }
  float getTracerShowTime() const { return m_fTracerShowTime; }
  bool explodesOnDeath() const { return m_bExplodeOnDeath; }
  std::int32_t getMaxSurfaceHits() const { return m_iMaxSurfaceHits; }
  std::int32_t getMaxRedirections() const { return m_iMaxRedirections; }
  float getRedirectedLifeTime() const { return m_fRedirectedLifeTime; }
  bool destroysOnExplosion() const { return m_bDestroyOnExplosion; }
  float getMinInjectionDepth() const { return m_fMinInjectionDepth; }
  float getInjectionDepth() const { return m_fInjectionDepth; }
  float getCavityDelay() const { return m_fCavityDelay; }

  // The live record at the list position, null outside the list.
  SBatchProjectileRecord* getRecord(std::int32_t position) const;
  // A record of this machine the projectile pass tests: burst path left, not stopped, a mass.
  bool isLive(std::int32_t position) const;

  // The hit hooks of the projectile pass.
  virtual bool allowsRicochet() const { return false; }
  virtual bool hasMaterialFilter() const { return false; }
  virtual float getDepthThreshold() const { return 0.0f; }
  virtual bool testRicochet(SBatchProjectileRecord& record, const SBodyContact& hit, float strength) { return false; }
  virtual float getPenetrationDepth() const { return 0.0f; }
  // Energy lost through a thickness (m) at a speed (m/s).
  virtual float getEnergyLoss(float thickness, float speed) const { return 0.0f; }
  virtual void setState(SBatchProjectileRecord& record, const Vec3f& velocity, const Vec3d& position, bool stopped);
  virtual void impactFirst(SBatchProjectileRecord& record, const SBodyContact& hit) {}
  virtual void recordHitMark(SBatchProjectileRecord& record, const SBodyContact& hit) {}
  // True when either continuation parameter is set.
  virtual bool hasContinuation() const { return false; }
  virtual bool decideHit(SBatchProjectileRecord& record, std::int32_t material, const SBodyContact& hit,
                         CPhysicsBody* body, std::uint8_t handlerByte)
  {
    return false;
  }

private:
  // The drag and gravity of one record's coming flight step, worked out ahead.
  struct SFlight;
  struct SFlightBlock;

  void readBulletParameters(const CFGREADER& config);
  void readHandlerKeys(const CFGREADER& config);
  // The records of a block that will fly this step in plain flight get their flight worked out
  // together, without branches, so the roots and divisions of different records overlap.
  void prepareFlights(SBatchObject* const* records, std::int32_t count, SFlightBlock& block) const;
  // The whole step in one body; the rare paths below are kept out of it. A flight worked out
  // ahead stands for the drag and gravity of the step.
  bool stepRecord(float dt, SBatchProjectileRecord& record, const SFlight* flight);
  std::int32_t fly(float length, SBatchProjectileRecord& record, const SFlight* flight) const;
  // Steps 1 to 5 of the flight: wind, drag and gravity, the wobble.
  void accelerate(float length, SBatchProjectileRecord& record, const SFlight* flight, float& airSpeed) const;
  [[gnu::noinline]] void wobble(float length, SBatchProjectileRecord& record) const;
  void steer(float length, SBatchProjectileRecord& record, const float velocity[3], float squared, float inverse) const;
  void windAt(const SBatchProjectileRecord& record, float wind[3]) const;
  [[gnu::noinline]] void queryWind(const SBatchProjectileRecord& record, TVK::CAtmosphere& air, float wind[3]) const;
  // The flight is over: a tracer vanishes, anything else lingers.
  [[gnu::noinline]] bool endFlight(SBatchProjectileRecord& record) const;
  void stop(SBatchProjectileRecord& record) const;
  void turnAttitude(SBatchProjectileRecord& record) const;
  [[gnu::noinline]] void rotateAttitude(SBatchProjectileRecord& record) const;
  // The tracer length argument of the record's speed, before it is cut to a byte.
  void setVisualArguments(SBatchProjectileRecord& record, float tracerShare) const;

  TVK::BulletParameters m_Bullet;
  TVK::ArmorParameters m_HitArmor[TVK::CBullet::ARMOR_PARAMETERS];
  bool m_bDebug = false;
  float m_fLiveTime = LIFE_CAP;
  float m_fExplodeTime = 0.0f;
  float m_fTracerShowTime = 1.0f;
  bool m_bExplodeOnDeath = false;
  std::int8_t m_iMaxSurfaceHits = 1;
  std::int8_t m_iMaxRedirections = 0;
  float m_fRedirectedLifeTime = 1.5f;
  bool m_bDestroyOnExplosion = true;
  float m_fMinInjectionDepth = 0.1f;
  float m_fInjectionDepth = NO_INJECTION;
  float m_fCavityDelay = 0.0f;
};
} // namespace SimulationSystem
