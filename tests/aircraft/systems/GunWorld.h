#pragma once
// The aircraft world with the bundled gun types, projectiles and cases, and a fighter whose
// configuration text carries weapon modes, gun ammunition and payload variants of the test's own.
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <string>
#include <vector>

namespace PlaneTest
{
class GunWorldTest : public PlaneWorldTest
{
protected:
  static constexpr const char* GUNS = "LuaScripts/WorldObjects/Guns/";
  static constexpr const char* BULLETS = "LuaScripts/WorldObjects/Ballistics/";

  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    for (const char* folder : {"Guns", "Ballistics", "Trash"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // A fighter with its flight model, the weapon modes of mask and payload variant 0 set, and its
  // guns built as the mission builds them.
  CPlane* armed(const std::string& lines, std::int32_t mask = 1)
  {
    CPlane* made = plane(fighter(lines));
    if (!made || !made->initTVK())
      return nullptr;
    made->setWeaponMods(mask);
    made->initGunsAndAmmunition();
    return made;
  }

  // A "Gun" block of the 13 mm type on the left wing with further lines.
  static std::string gunBlock(int label, const std::string& lines = "")
  {
    return "[Gun " + std::to_string(label) + "]\nGunType = \"" + GUNS + "MG_13mm.txt\"\nAttachToPart = \"WingL_Mid_0\"\n" +
           "AmmunitionAttachToPart = \"WingL_Mid_0\"\n" + lines + "[end]\n";
  }

  // Reports with their method, since the last look.
  static std::vector<TVK::CDebugInfo::SReport> reports()
  {
    std::vector<TVK::CDebugInfo::SReport> out = TVK::CDebugInfo::getReports();
    TVK::CDebugInfo::clearReports();
    return out;
  }

  static int countAssertions(const std::vector<TVK::CDebugInfo::SReport>& list, const char* method)
  {
    int count = 0;
    for (const auto& report : list)
      count += report.m_iLevel == 2 && report.m_sText == "ASSERTE!" && report.m_sMethod == method;
    return count;
  }
};
} // namespace PlaneTest
