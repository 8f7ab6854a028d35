#pragma once
// The animated character of a crew member, as far as its head and its controllers need it: the
// hand guns of its "gun" lines, the one drawn, and whether the drawn gun is hidden from its hands
// (delegated to the vehicle while the cockpit is closed). Motion states, gear, physiology and the
// argument output come with the full character.
#include "crew/bot/Bot.h"

#include <memory>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CHandGun;

class CBotCharacter : public CBot
{
public:
  // Canopy opening from which a gun may be drawn and fired in the hands.
  static constexpr float OPEN_CANOPY = 0.95f;

  CBotCharacter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CBotCharacter() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;

  // Draws gun i (-1 puts the drawn one away); whether the selection changed.
  bool selectHandGun(int index);
  // The drawn gun, or null.
  CHandGun* getCurrentWeapon() const;
  int getCurrentWeaponIndex() const { return m_iCurrentGun; }
  std::size_t getHandGunCount() const { return m_Guns.size(); }
  CHandGun* getHandGun(std::size_t index) const { return index < m_Guns.size() ? m_Guns[index].get() : nullptr; }
  // The drawn gun is not in the hands.
  bool isWeaponHidden() const { return m_bWeaponHidden; }
  // The pose the character asks its head for: "zoom" while the drawn gun has "NarrowFOV".
  const char* getPoseRequest() const;

private:
  void updateHandGuns();
  float canopyOpening() const;

  std::vector<std::unique_ptr<CHandGun>> m_Guns;
  int m_iCurrentGun = -1;
  bool m_bWeaponHidden = false;
  bool m_bGunInClosedCockpit = false;
  bool m_bGunAlwaysDelegated = false;
};
} // namespace SimulationSystem
