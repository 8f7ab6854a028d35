#pragma once
// Damage of ground vehicles, trains and land objects: named damage elements, each with its own
// armour, value and the model parts that route hits to it; the health is the product of values.
#include "objects/Damage.h"

#include <string>
#include <vector>

namespace SimulationSystem
{
class CArmorBox;
class CDamageVehicleObj;

class CVehicleDmgElement
{
public:
  CVehicleDmgElement() = default;
  CVehicleDmgElement(const CVehicleDmgElement&) = delete;
  CVehicleDmgElement& operator=(const CVehicleDmgElement&) = delete;
  virtual ~CVehicleDmgElement();
  // Reads a "dmgelement" block.
  virtual void init(CFGREADER* block, CPhysicsBody* body, CDamageVehicleObj* owner);

  const std::string& getName() const { return m_sName; }
  std::int32_t getDamageArg() const { return m_iDamageArg; }
  float getValue() const { return m_fValue; }
  // Unclamped.
  void setValue(float value) { m_fValue = value; }
  // True for a non-empty name that one of the damageable parts equals exactly.
  bool hasPart(const std::string& name) const;
  // False when the sensitivity or the value is not above 0.
  bool applyCollisionDamage(float amount);

  float getArmor() const { return m_fArmor; }
  float getSphereHitProtection() const { return m_fSphereHitProtection; }
  bool isBeamHitZeroArmor() const { return m_bBeamHitZeroArmor != 0; }
  float getLifeRate() const { return m_fLifeRate; }
  float getLifeRateFrag() const { return m_fLifeRateFrag; }
  const CArmorBox* getArmorBox() const { return m_pArmorBox; }
  const CArmorBox* getSphereHitArmorBox() const { return m_pSphereHitBox; }
  float getCollisionSensitivity() const { return m_fCollisionSens; }

private:
  std::string m_sName;
  float m_fArmor = 0.0f;
  float m_fSphereHitProtection = -1.0f;
  std::uint8_t m_bBeamHitZeroArmor = 0;
  float m_fLifeRateFrag = 1.0f;
  CArmorBox* m_pArmorBox = nullptr;
  CArmorBox* m_pSphereHitBox = nullptr;
  std::vector<std::string> m_Parts;
  float m_fValue = 1.0f;
  float m_fLifeRate = 1.0f;
  CDamageVehicleObj* m_pOwner = nullptr;
  std::int32_t m_iDamageArg = -1;
  float m_fCollisionSens = 1.0f;
};

class CDamageVehicleObj : public CDamage
{
public:
  ~CDamageVehicleObj() override;
  float evaluateHealth() override;
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  bool initFromConfig(CFGREADER* config, CPhysicsBody* owner) override;
  bool deinit() override;
  float getLifeRateFrag() override { return m_fLifeRateFrag; }
  float getLifeRate() override { return m_fLifeRate; }
  float getArmor() override { return m_fArmor; }
  // Every element moves by −clamp(amount, −1, 1) within −1..1.
  void applyDamage(float amount) override;
  bool killWithChildren() override;
  virtual void applyCollisionDamage(float amount);

  // The first element of that name ignoring case; null for none or a null name.
  CVehicleDmgElement* findElement(const char* name) const;
  const std::vector<CVehicleDmgElement*>& getElements() const { return m_Elements; }
  void markHealthDirty() { m_bHealthDirty = 1; }
  // Stored as it is until an element changes; the next update publishes it.
  void setHealth(float health)
  {
    m_fHealth = health;
    m_bHealthDirty = 0;
  }

private:
  CVehicleDmgElement* findElementOfPart(const std::string& part) const;
  void releaseElements();

  CArmorBox* m_pArmorBox = nullptr;
  float m_fArmor = 0.0f;
  std::uint8_t m_bBeamHitZeroArmor = 0;
  float m_fLifeRate = 1.0f;
  float m_fLifeRateFrag = 1.0f;
  float m_fFiring = 1.0f;
  float m_fHealth = 1.0f;
  std::uint8_t m_bHealthDirty = 0;
  std::vector<CVehicleDmgElement*> m_Elements;
};
} // namespace SimulationSystem
