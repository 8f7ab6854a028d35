#pragma once
// Shows the weapon modifications selected for a vehicle through animation arguments: each
// "weaponmode" block of the vehicle's configuration names the argument of its mode.
#include "base/QuickVector.h"
#include "objects/AnimationVal.h"

#include <cstdint>
#include <map>
#include <vector>

class CFGREADER;

namespace SimulationSystem
{
class CControlled;

class CWeaponModAnimator
{
public:
  // Flag word of an argument record.
  static constexpr std::uint16_t ARGUMENT_FLAGS = 3;

  CWeaponModAnimator() = default;
  virtual ~CWeaponModAnimator();
  CWeaponModAnimator(const CWeaponModAnimator&) = delete;
  CWeaponModAnimator& operator=(const CWeaponModAnimator&) = delete;

  // The configuration is the owner's own; the one given is not read.
  virtual bool init(CFGREADER* config, CControlled* owner);
  // Appends the argument of every mode whose bit (mode mod 32) is set, in mode order; the list
  // is not cleared first. How many were appended.
  virtual int selectModes(std::uint32_t mask);
  virtual bool deinit();
  // One record (argument, 1.0) per selected argument.
  virtual void appendAnimationArgs(CQuickVector<SAnimationVal>& list) const;

  const std::map<std::int32_t, std::int32_t>& getModes() const { return m_Modes; }
  const std::vector<std::int32_t>& getSelected() const { return m_Selected; }

private:
  std::map<std::int32_t, std::int32_t> m_Modes;
  std::vector<std::int32_t> m_Selected;
  CControlled* m_pOwner = nullptr;
};
} // namespace SimulationSystem
