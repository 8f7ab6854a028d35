#pragma once
// The weapon modifications an aircraft's configuration offers: each "[weaponmode <bit>]" block is
// one modification, selected by that bit of a mask; its optional "payloads" key lists the payload
// ids that may be carried with it. Bit 0 is the stock aircraft.
#include <map>
#include <string>
#include <vector>

class CFGREADER;

namespace MissionManagerSpace
{
class MPlaneWeaponMod
{
public:
  explicit MPlaneWeaponMod(const CFGREADER* config);

  // Bit 0 set and every other set bit a modification of the aircraft.
  bool checkWMMask(int mask) const;
  // The set bits of a mask as "0,2,5".
  std::string getMaskByInt(int mask) const;
  // Every modification of the mask text that lists payloads must list this one.
  bool isValidAmmunition(int payloadId, const char* maskText) const;

private:
  // Bit → allowed payloads (empty: any).
  std::map<int, std::vector<int>> m_Mods;
};
} // namespace MissionManagerSpace
