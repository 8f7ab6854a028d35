#pragma once
// What the mission sets on ground units, ships and physics platforms: AI level, whether they may
// be engaged, whether their ammunition runs out and whether they are removed after death.
#include <cstdint>

class CFGREADER;

namespace SimulationSystem
{
class CControlled;

class CCommObjProperties
{
public:
  virtual ~CCommObjProperties() = default;

  virtual bool init(CFGREADER* config, CControlled* owner);
  virtual void setAILevel(std::uint8_t level) {}
  virtual bool isEngageable() const { return m_bEngageable != 0; }
  virtual bool isAmmoLimited() const { return m_bLimitAmmo != 0; }
  virtual bool isDeletedAfterDeath() const { return m_bDeleteAfterDeath != 0; }
  virtual void setEngageable(std::uint8_t value) { m_bEngageable = value; }
  virtual void setAmmoLimited(std::uint8_t value) { m_bLimitAmmo = value; }
  virtual void setDeleteAfterDeath(std::uint8_t value) { m_bDeleteAfterDeath = value; }
  virtual float getMinAttackHealth() const { return 0.0f; }
  virtual float getAttackHealthLimit() const { return 0.0f; }
  virtual bool getLimitAmmo() const { return m_bLimitAmmo != 0; }
  // The name the AI of moving units and ships uses for the attack health limit.
  float getMinMovementHealth() const { return getAttackHealthLimit(); }

  CControlled* getPropertiesOwner() const { return m_pOwner; }

private:
  CControlled* m_pOwner = nullptr;
  std::uint8_t m_bEngageable = 1;
  std::uint8_t m_bLimitAmmo = 1;
  std::uint8_t m_bDeleteAfterDeath = 1;
};
} // namespace SimulationSystem
