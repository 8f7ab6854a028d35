#pragma once
// The damage component that damageable bodies carry as a second base beside their body class:
// health published through command 15000, damage and kill reports to the mission, a detection
// level, maintenance (repair, refuel, rearm) and the hit marks that become decals
// (Damage.cpp); hits, explosions, collisions and hit effects (DamageHits.cpp).
#include "base/QuickVector.h"
#include "objects/BodyContact.h"

#include <cstdint>
#include <map>
#include <string>

class CFGREADER;

namespace Collision
{
class CConvex;
class CConvexInstance;
} // namespace Collision

namespace TVK
{
struct ArmorParameters;
}

namespace SimulationSystem
{
class CPhysicsBody;
class CArmorBox;

// Commands that the damage family publishes.
enum EDamageCommand : std::int32_t
{
  DCMD_HEALTH = 15000,
  DCMD_DETECTION = 15001,
  DCMD_MAINTENANCE_REQUEST = 15002,
  DCMD_MAINTENANCE_LEVEL = 15003,
  DCMD_BURNING = 25001,
};

// Surface classes of hits, shared with the ballistics.
enum EMaterialType : std::int32_t
{
  MT_DUMMY = 0,
  MT_WATER = 1,
  MT_GROUND = 2,
  MT_FOREST = 3,
  MT_BUILDING = 4,
  MT_ARMOR = 5,
  MT_METAL = 6,
  MT_MISC = 7,
  MT_INFLIGHT_ARMOR = 8,
  MT_INFLIGHT_METAL = 9,
  MT_INFLIGHT_MISC = 10,
  MT_COUNT = 11,
};

// Configuration keys of each material's hit decal and hit effect.
extern const char* const hitSurfaceNames[MT_COUNT];
extern const char* const hitEffectNames[MT_COUNT];

// 5/8, 6/9 and 7/10: the in-flight member when inFlight is set; other types unchanged.
std::int32_t selectDamageTypeVariant(std::int32_t type, bool inFlight);
// "MT_DUMMY" … "MT_INFLIGHT_MISC" by exact match; 0 for any other text.
std::int32_t materialTypeFromName(const char* name);
// The number after the first '^' of a part name (saturated at 255; 0 without digits), −1 without '^'.
std::int32_t parseDecalMaterial(const char* name);

// Health in command 15000: bits 0-23 the health × 16777215, bits 24-31 the repair byte.
std::uint32_t encodeHealth(float health, std::uint8_t top);
float getBodyHealth(const CPhysicsBody* body);
// Writes command 15000 (flags 2); nothing for a null body.
void publishBodyHealth(CPhysicsBody* body, float health, std::uint8_t top);
// Level n (1..15) of a maintenance kind gives 10^((n−1)/7), level 0 nothing.
float maintenanceRateFactor(std::uint32_t mask, std::int32_t kind);
// Level-wise maximum of two masks of eight 4-bit levels.
std::uint32_t maxMaintenanceLevels(std::uint32_t a, std::uint32_t b);
// The maintenance levels that vehicles near the body offer.
std::uint32_t availableMaintenance(CPhysicsBody* body);

// A hit as the base operations read it.
struct SDamageHit
{
  double m_Point[3] = {};
  float m_Direction[3] = {};
  const Collision::CConvex* m_pPart = nullptr;
};

// The batch explosion that reaches a body: what the damage variants read of it.
struct SExplosionInfo
{
  float m_fRadius = 0.0f;
  float m_fShrapnelQuantity = 0.0f;
  // Kilograms, of one fragment.
  float m_fFragmentMass = 0.001f;
  const TVK::ArmorParameters* m_pBlastArmor = nullptr;
  const TVK::ArmorParameters* m_pShrapnelArmor = nullptr;
  // Kilograms of TNT; the crew feel the blast by the distance scaled with it.
  float m_fTNTEquivalent = 0.0f;
};

// Result of testExplosionExposure.
struct SExplosionExposure
{
  std::uint8_t m_bInside = 0;
  float m_fDistance = 0.0f;
};
void clearHitResult(SExplosionExposure& result);
void testExplosionExposure(const double explosion[3], const double target[3], const float normal[3],
                           SExplosionExposure& result);
// Sum over the convex's faces of max(0, n · direction) × area.
float projectedShapeArea(const Collision::CConvexInstance* convex, const float direction[3]);

class CDamage
{
public:
  struct energyLossRecord
  {
    float m_fArmor = 20.0f;
    float m_fLoss = 300.0f;
    float m_fExponent = 1.0f;
    std::uint8_t m_bFlag = 1;
  };

  struct hitMark
  {
    std::int32_t m_iKey = 0;
    std::int32_t m_iStep = 0;
    float m_Point[3] = {};
    float m_Normal[3] = {};
    float m_Direction[3] = {};
    std::uint16_t m_DecalId[2] = {};
    float m_fDecalSize[2] = {};
    std::uint8_t m_bStopped = 0;
    std::uint8_t m_Material = 0;
  };

  struct SHitResult
  {
    std::int64_t m_iValue = 0;
    std::int32_t m_iExtra = 0;
  };

  // Steps after which an attribution lapses (10 s), and a repair counts as running.
  static constexpr float ATTRIBUTION_STEPS = 500.0f;
  static constexpr std::int32_t REPAIR_SHOWN_STEPS = 10;
  static constexpr std::int32_t MAINTENANCE_PERIOD = 64;
  static constexpr std::int32_t MARK_DELAY_STEPS = 2;

  CDamage();
  CDamage(const CDamage&) = delete;
  CDamage& operator=(const CDamage&) = delete;

  virtual std::int32_t getHitMaterial(const Collision::CConvex* part, const double point[3]);
  virtual float evaluateHealth() { return 1.0f; }
  virtual void unusedHook() {}
  virtual SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                const double point[3], const float normal[3], const float velocity[3],
                                std::int32_t key);
  virtual void addHitMark(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                          const double point[3], const float normal[3], std::int32_t key);
  virtual void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                              const Collision::CConvexInstance* convex, const double bodyPoint[3],
                              const float normal[3]);
  virtual void sendHitEvent(std::int32_t attacker, std::int32_t target, float damage, const double position[3]);
  virtual void reportDamage();
  virtual void reportDamaged();
  virtual bool isDamageReportDue(float health);
  virtual bool isDamageLogDue();
  virtual void logDamageEvent(std::int32_t attacker, std::int32_t target, const double position[3]);
  virtual void logKill();
  virtual void reportKilled();
  virtual bool isJustKilled(float health);
  virtual bool isJustDead(float health);
  virtual void spawnHitEffect(const SDamageHit& hit, std::int32_t type, const char* path, const float normal[3],
                              bool effect, bool show, bool noDecal);
  virtual void repairStep(float factor, float step);
  virtual bool canReceiveMaintenance();
  virtual void processBeamHit(const char* path, const Collision::CConvex* part, const double point[3],
                              const float normal[3], const float velocity[3], std::int32_t key);
  virtual ~CDamage();
  // Binds the owner and reads its configuration; always true.
  virtual bool initFromConfig(CFGREADER* config, CPhysicsBody* owner);
  // Deletes the reflect armour box and unbinds; true. Bool like the body's, so a body class that
  // carries the component overrides both with one operation.
  virtual bool deinit();
  virtual void update();
  virtual bool sumHealthWeights(float* weighted, float* weights);
  virtual void setDamageMode(std::uint8_t mode);
  virtual std::uint8_t getDamageMode() { return m_DamageMode; }
  virtual float getLifeRateFrag() { return 0.0f; }
  virtual float getLifeRate() { return 0.0f; }
  virtual float getArmor() { return 0.0f; }
  virtual float getTargetHeight() { return m_fTargetHeight; }
  virtual void applyDamage(float amount) {}
  virtual void processCollision(const SBodyContact& contact);
  virtual const energyLossRecord* getArmorFor(const SDamageHit& hit);
  virtual bool killWithChildren();
  virtual std::uint8_t isBeingRepaired();
  virtual std::uint32_t filterMaintenance(std::uint32_t mask) { return mask; }
  virtual std::uint8_t isDamageEnabled() { return m_DamageMode; }

  float getHealth() const;
  float getDetectionLevel() const;
  void setDetectionLevel(bool high);
  std::uint32_t getMaintenanceRequest() const;
  std::uint32_t getMaintenanceLevel() const;
  void setDamageReport(float fraction) { m_fReportStep = fraction > 0.0f ? fraction : 0.1f; }
  void setDamageThreshold(std::uint8_t flag) { m_bThreshold = flag; }
  void setLastHitter(std::int32_t id) { m_iLastHitter = id; }
  // What the night visibility sees of the body: 1 while it burns, else 0.
  float getLightLevel() const;
  std::int32_t countShrapnelHits(const SExplosionInfo* explosion, const SExplosionExposure& exposure,
                                 const Collision::CConvexInstance* convex, const float direction[3]) const;
  // What the damage variants take of a projectile (its configuration at path) through armour at
  // the normal's incidence, and of an explosion's blast and fragments, each divided by its rate
  // (a rate of 0 or less takes none of its kind). Rates and armour are the variants' own.
  float projectileDamage(const char* path, float armor, const float normal[3], const float velocity[3]) const;
  float explosionDamage(const SExplosionInfo* explosion, const SExplosionExposure& exposure,
                        const Collision::CConvexInstance* convex, const float normal[3], float armor,
                        float lifeRate, float fragmentRate) const;

  CPhysicsBody* getOwner() const { return m_pOwner; }
  std::int32_t getLastHitter() const { return m_iLastHitter; }
  float getAccumulatedDamage() const { return m_fAccumulated; }
  std::int32_t getUpdatePhase() const { return m_iUpdatePhase; }
  const CQuickVector<hitMark>& getHitMarks() const { return m_HitMarks; }
  const energyLossRecord* getEnergyLoss(const std::string& part) const;
  const energyLossRecord& getDefaultEnergyLoss() const { return m_DefaultLoss; }
  std::uint32_t getFieldMaintenance() const { return m_uFieldMaintenance; }
  std::int32_t getRepairSource() const { return m_iRepairSource; }
  float getRepairSpeed() const { return m_fRepairSpeed; }
  float getLifeK() const { return m_fLifeK; }
  float getBeamStopDistance() const { return m_fBeamStopDistance; }
  std::int32_t getDetectionRestore() const { return m_iDetectionRestore; }
  CArmorBox* getReflectArmorBox() const { return m_pReflectBox; }

protected:
  void readConfig(CFGREADER* config);
  // Damage (2) and kill (3) event records to the mission; a null target name is the target's own.
  void queueDamageRecord(std::int32_t attacker, std::int32_t target, float damage, const double position[3],
                         std::int32_t partKey, std::int16_t subKey);
  void queueKillRecord(std::int32_t attacker, std::int32_t target, const char* targetName, const double position[3],
                       std::int32_t partKey, std::int16_t subKey);
  void readEnergyLoss(CFGREADER* config);
  void reportDeath();
  void runMaintenance();
  void flushHitMarks();
  void runRepair();
  void attributeTo(std::int32_t attacker);
  // The owner's update count, 0 without an owner.
  std::int32_t ownerStep() const;
  void writeCommand(std::int32_t id, std::uint32_t value);
  std::uint32_t publishedMask(std::int32_t command, std::uint32_t stored) const;

  // The scalars every update reads first, together; the tables after them.
  CPhysicsBody* m_pOwner = nullptr;
  std::uint32_t m_uRequestMask = 0;
  std::uint32_t m_uLevelMask = 0;
  float m_fPrevHealth = 0.0f;
  float m_fAccumulated = 0.0f;
  float m_fRepairSpeed = 0.1f;
  std::int32_t m_iUpdatePhase;
  float m_fAttributionSteps = 0.0f;
  float m_fLogThreshold = 0.999f;
  float m_fLifeK = 0.0f;
  std::uint8_t m_bIsCritical = 0;
  std::uint8_t m_bThreshold = 1;
  std::uint8_t m_bSeekMaintenance = 0;
  std::uint8_t m_DamageMode = 1;
  float m_fReportStep = 0.75f;
  float m_fBeamStopDistance = 0.05f;
  std::uint32_t m_uFieldMaintenance = 0;
  float m_fDetection = 0.0f;
  float m_fDetectionMin = 0.1f;
  float m_fDetectionMax = 1.0f;
  std::int32_t m_iDetectionReset = 0;
  std::int32_t m_iDetectionRestore = 50;
  std::int32_t m_iLastRaiseStep = -2;
  std::int32_t m_iLastHitStep = -2;
  float m_fTargetHeight = 0.0f;
  std::int32_t m_iRepairSource = 0;
  std::int32_t m_iLastHitter = -1;
  std::int32_t m_iLastRepairStep = -10;
  CArmorBox* m_pReflectBox = nullptr;
  CQuickVector<hitMark> m_HitMarks;
  CQuickVector<const energyLossRecord*> m_NodeLoss;
  std::map<std::string, energyLossRecord> m_EnergyLoss;
  energyLossRecord m_DefaultLoss;
};
} // namespace SimulationSystem
