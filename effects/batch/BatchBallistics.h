#pragma once
// Gun projectiles of one type (kind 20): bullets and shells flying under gravity, Mach-dependent
// drag and wind, with their life, burst, tracer and size arguments. The world's projectile pass
// finds their hits on the same records.
#include "effects/batch/BatchHandler.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "objects/BodyContact.h"

#include <cstdint>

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
  // The hit explosion of the surface kind (0..10) at the point, once per projectile and never
  // for a peer's shot; with stop the projectile stops. True when it stopped.
  [[gnu::noinline]] bool spawnHitExplosion(SBatchProjectileRecord& record, std::int32_t kind, const double point[3],
                                           const float normal[3], CPhysicsBody* body, bool stop);
  // Stops the projectile, at the point when one is given, with at most linger seconds to live.
  static void stopObject(SBatchProjectileRecord& record, const double point[3], float linger);
  // Deflects the projectile at the point; true when it was stopped instead.
  bool redirectObject(SBatchProjectileRecord& record, const Vec3f& velocity, const Vec3d& point, bool count);
  // The deflection of a unit direction off the normal, with a noise that grows with the incidence;
  // returns the cosine between them.
  static float ricochetDirection(const float normal[3], const float direction[3], float out[3]);
  float getPenetrationEnergyLoss(float thickness, float speed) const;
  // How deep inside a target the projectile bursts.
  float getInjectionDepth(const SBatchProjectileRecord& record) const;
  bool explodesInside() const { return m_fInjectionDepth < NO_INJECTION || m_fCavityDelay > 0.0f; }
  // Keeps the position in the frame of the body's collision part of that index.
  static void attachToBodyPart(SBatchProjectileRecord& record, const CPhysicsBody* body, std::int32_t part);
  // A projectile inside a body part moves with it; the part is forgotten either way.
  void followBodyPart(SBatchProjectileRecord& record) const;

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

  // What the projectile pass asks of the class.
  static constexpr float ENTRY_RICOCHET = 1.0f;
  static constexpr float EXIT_RICOCHET = 1.5f;
  // A projectile that may be deflected at all.
  bool allowsRicochet() const { return m_iMaxRedirections > 0; }
  bool hasMaterialFilter() const { return false; }
  float getDepthThreshold() const { return m_fMinInjectionDepth; }
  // The ricochet chance of the contact: strength EXIT_RICOCHET asks about a surface being left,
  // any other about one being entered.
  bool testRicochet(SBatchProjectileRecord& record, const SBodyContact& hit, float strength);
  float getPenetrationDepth(const SBatchProjectileRecord& record) const { return getInjectionDepth(record); }
  // Energy lost through a thickness (m) at a speed (m/s).
  float getEnergyLoss(float thickness, float speed) const { return getPenetrationEnergyLoss(thickness, speed); }
  // Stopped: stays at the position; else deflected there.
  void setState(SBatchProjectileRecord& record, const Vec3f& velocity, const Vec3d& position, bool stopped);
  void impactFirst(SBatchProjectileRecord& record, const SBodyContact& hit);
  void recordHitMark(SBatchProjectileRecord& record, const SBodyContact& hit);
  bool hasContinuation() const { return explodesInside(); }
  // The hit explosion of the material, stopping the projectile as the class says.
  bool decideHit(SBatchProjectileRecord& record, std::int32_t material, const SBodyContact& hit,
                 CPhysicsBody* body, std::uint8_t handlerByte);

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
  // The flight is over: a tracer vanishes, anything else lingers.
  [[gnu::noinline]] bool endFlight(SBatchProjectileRecord& record) const;
  void stop(SBatchProjectileRecord& record) const;
  // What a stop leaves to live: nothing for a tracer, else TimeToDestroy.
  float lingerOf(const SBatchProjectileRecord& record) const;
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
