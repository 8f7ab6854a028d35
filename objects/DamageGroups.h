#pragma once
// Damage split into named groups of model nodes (turrets, platforms): each group with its nodes'
// armour and life rates, a life behind an optional shield, repair, smoke and destruction effects,
// and notices to the local player's display. The health is the LifeK-weighted mean of the groups.
#include "base/QuickVectorMap.h"
#include "objects/Damage.h"

#include <algorithm>

#include <string>
#include <vector>

namespace SimulationSystem
{
class CArmorBox;
class CDamageGroups;

struct SDamageGroup
{
  struct TConvexProp
  {
    float m_fLifeRate = 1.0f;
    float m_fArmor = 1.0f;
    std::int32_t m_iMaterial = MT_ARMOR;
  };
  using CNodeMap = CQuickVectorMap<short, TConvexProp, 3, 16, nullptr>;
  static constexpr int MAX_NODES = 8;
  // Display notices: heavily damaged, destroyed, minutes of repair left, repaired.
  static constexpr std::int32_t NOTICE_HEAVY = 697;
  static constexpr std::int32_t NOTICE_DESTROYED = 698;
  static constexpr std::int32_t NOTICE_REPAIR_TIME = 699;
  static constexpr std::int32_t NOTICE_REPAIRED = 700;
  // The destruction effects ask for any handler of their script path: the script names the
  // handler, as for hit effects.
  static constexpr std::int32_t BATCH_ANY_KIND = 0;

  SDamageGroup(CPhysicsBody* owner, CFGREADER* block, CDamageGroups* host);
  ~SDamageGroup();
  SDamageGroup(const SDamageGroup&) = delete;
  SDamageGroup& operator=(const SDamageGroup&) = delete;

  std::int32_t getDamageArg() const { return m_iDamageArg; }
  std::int32_t getSmokeArg() const { return m_iSmokeArg; }
  float getLife() const { return m_fLife; }
  float getShield() const { return m_fShield; }
  float getLifeAndShield() const { return m_fLife + m_fShield; }
  float getDamageLevel() const;
  float getEffectLevel() const { return m_fEffectLevel; }
  const TConvexProp* getConvexProp(const Collision::CConvex* part) const;
  bool hasNode(short index) const { return m_Nodes.find(index) >= 0; }
  float getMeanArmor() const;
  float getMeanLifeRate() const;
  void applyDamage(std::int32_t attacker, float amount);
  void repairStep(std::uint32_t mask, float step);
  void addLife(float x) { m_fLife = std::min(m_fLife + x, 1.0f); }
  void destroy() { applyDamage(-1, 100.0f); }
  // The per-step decay of smoke, burning and the lapse of an interrupted instant repair.
  void update();

  CArmorBox* m_pSphereHitBox = nullptr;
  CFGREADER* m_pBlock = nullptr;
  std::int32_t m_iDamageArg = 0;
  std::int32_t m_iSmokeArg = 0;
  std::int32_t m_iLastRepairStep = -10;
  // The owner's update count at the group's last hit; long ago until hit.
  std::int32_t m_iLastHitStep = -1000;
  std::int32_t m_iRepairSource = 0;
  std::int32_t m_iDisplayId = 0;
  std::uint32_t m_uDisplayFlags = 0;
  std::int32_t m_iRepairMinutesSent = -1;
  CPhysicsBody* m_pOwner = nullptr;
  float m_fLife = 0.0f;
  float m_fShield = 0.0f;
  float m_fMinValidLife = 0.0f;
  float m_fShieldCapacity = 0.0f;
  float m_fSmokeThreshold = 1.0f;
  float m_fEffectLevel = 0.0f;
  float m_fSmokeDecay = 0.1f;
  float m_fLifeRateFrag = 1.0f;
  float m_fDamageCap = 1.0f;
  float m_fSphereHitProtection = 0.0f;
  float m_fCollisionMinImpulse = 0.0f;
  float m_fCollisionLifeRate = 0.0f;
  float m_fBurnLoss = 0.0f;
  float m_fRepairSpeed = 0.1f;
  float m_fRepairProgress = 0.0f;
  std::uint8_t m_bAlwaysColDamage = 0;
  std::uint8_t m_bInstantRepair = 0;
  std::string m_sExplosion;
  std::string m_sExplosionAnimation;
  std::string m_sRepairDependsOn;
  std::uint8_t m_bIsCritical = 0;
  std::uint8_t m_bAutokillWithBody = 1;
  float m_fLifeK = 1.0f;
  SDamageGroup* m_pDependency = nullptr;
  float m_fDependencyLife = 1.0f;
  float m_fOutzoneRepairFactor = 0.5f;
  CNodeMap m_Nodes;
  std::string m_sName;

private:
  void notify(std::uint32_t bit, std::int32_t id, float second) const;
  void spawnDestruction(std::int32_t attacker) const;
  CDamageGroups* m_pHost = nullptr;
};

class CDamageGroups : public CDamage
{
public:
  static constexpr std::size_t GROUP_NAME_LENGTH = 19;

  ~CDamageGroups() override;
  std::int32_t getHitMaterial(const Collision::CConvex* part, const double point[3]) override;
  float evaluateHealth() override;
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  void repairStep(float factor, float step) override;
  bool initFromConfig(CFGREADER* config, CPhysicsBody* owner) override;
  bool deinit() override;
  void update() override;
  bool sumHealthWeights(float* weighted, float* weights) override;
  float getLifeRateFrag() override;
  float getLifeRate() override;
  float getArmor() override;
  void applyDamage(float amount) override;
  void processCollision(const SBodyContact& contact) override;
  bool killWithChildren() override;
  std::uint8_t isBeingRepaired() override;

  std::int32_t getGroupCount() const { return std::int32_t(m_Groups.size()); }
  SDamageGroup* getGroup(std::int16_t index) const;
  // Names compare whole and without case.
  SDamageGroup* findGroupByName(const char* name) const;
  SDamageGroup* findGroupByNode(int node) const;
  SDamageGroup* findGroupForHit(const Collision::CConvex* part) const;
  void markHealthDirty() { m_bHealthDirty = 1; }

private:
  void releaseGroups();

  std::vector<SDamageGroup*> m_Groups;
  float m_fHealth = 1.0f;
  std::uint8_t m_bHealthDirty = 1;
  float m_fLifeRateFragCache = 0.0f;
  float m_fLifeRateCache = 0.0f;
  float m_fArmorCache = 0.0f;
  float m_fArmorForAI = 0.0f;
};
} // namespace SimulationSystem
