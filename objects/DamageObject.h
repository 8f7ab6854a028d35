#pragma once
// Damage variants without group or element structure: one health value (crew, searchlights,
// balloons), or named sections with an overall health (ships and section-animated objects).
#include "objects/Damage.h"

#include <map>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CArmorBox;

// Names of every "damageablePart" variable of config, all values of each.
std::vector<std::string> readDamageableParts(CFGREADER* config);

class CDamageCommObj : public CDamage
{
public:
  ~CDamageCommObj() override;
  float evaluateHealth() override { return m_fHealth; }
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  // False without an owner.
  bool initFromConfig(CFGREADER* config, CPhysicsBody* owner) override;
  bool deinit() override;
  float getLifeRateFrag() override { return m_fLifeRateFrag; }
  float getLifeRate() override { return m_fLifeRate; }
  float getArmor() override { return m_fArmor; }
  void applyDamage(float amount) override;
  bool killWithChildren() override;

  float getFiring() const { return m_fFiring; }
  const CArmorBox* getArmorBox() const { return m_pArmorBox; }

protected:
  // The crew bot swaps its head and blast armour in around single hits.
  CArmorBox* m_pArmorBox = nullptr;
  float m_fArmor = 0.0f;
  std::uint8_t m_bBeamHitZeroArmor = 0;
  float m_fLifeRate = 1.0f;
  float m_fLifeRateFrag = 1.0f;
  float m_fFiring = 1.0f;
  float m_fHealth = 1.0f;

private:
  bool isDamageablePart(const std::string& name) const;
  void loseHealth(float damage);

  std::vector<std::string> m_Parts;
};

// An armour box with its armour and life rates: what a hit on a part meets.
struct SArmorSet
{
  CArmorBox* m_pArmorBox = nullptr;
  float m_fArmor = 0.0f;
  float m_fLifeRate = 1.0f;
  float m_fLifeRateFrag = 1.0f;
};

class CDamageObject : public CDamage
{
public:
  struct section : SArmorSet
  {
    float m_fHealth = 1.0f;
    float m_fCollisionMinImpulse = 10000.0f;
    float m_fCollisionLifeRate = 100000.0f;
    std::uint8_t m_bAlwaysColDamage = 0;
    std::uint8_t m_bInfluenceOnTotalHealth = 1;
  };
  static constexpr std::size_t CONVEX_NAME_LENGTH = 79;
  // A section counts as destroyed below this health.
  static constexpr float SECTION_DESTROYED = 0.001f;

  ~CDamageObject() override;
  float evaluateHealth() override { return m_fTotalHealth; }
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  bool initFromConfig(CFGREADER* config, CPhysicsBody* owner) override;
  bool deinit() override;
  float getLifeRateFrag() override { return m_fLifeRateFragSum; }
  float getLifeRate() override { return m_fLifeRateSum; }
  float getArmor() override { return m_fMaxArmor; }

  // Called once when a section's health falls below SECTION_DESTROYED between two steps.
  virtual void onSectionDestroyed(std::int32_t section) {}
  // The owner's step in place of CDamage::update: publishes, then recomputes the total health.
  virtual void updateSections();

  const std::vector<section>& getSections() const { return m_Sections; }
  // The section of a model part, −1 for none.
  std::int32_t findSection(const std::string& convexName) const;
  float getTotalHealth() const { return m_fTotalHealth; }

protected:
  std::vector<section> m_Sections;

private:
  static section readSection(CFGREADER* block);
  void releaseSections();

  float m_fTotalHealth = 1.0f;
  float m_fLifeRateSum = 0.0f;
  float m_fLifeRateFragSum = 0.0f;
  float m_fMaxArmor = 0.0f;
  std::vector<section> m_PreviousSections;
  std::map<std::string, std::int32_t> m_SectionIndex;
  std::uint8_t m_bOneSectionMode = 0;
  float m_fSectionsHealthFactor = 1.0f;
};
} // namespace SimulationSystem
