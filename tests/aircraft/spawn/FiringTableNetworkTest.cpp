// The generated firing tables on the dogfight example over loopback: a client flies the fighter,
// and on the server its fixed guns converge by their tables' elevation while the guns of the raid
// bombers' gunner stations find theirs, with no gun reporting a missing table.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "effects/ordnance/FiringTable.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "turrets/Turret.h"
#include "turrets/TurretAiming.h"
#include "turrets/TurretsMachineGun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
struct STables
{
  // Elevations (radians) of the client fighter's fixed guns as the server converged them.
  std::vector<double> m_Pitches;
  // Per gunner station: whether every gun's table, and the station's for both guns together,
  // answers at 300 m level.
  std::vector<bool> m_Stations;
};

STables inspect(CMissionWorld& world, int client)
{
  STables s;
  for (CPhysicsBody* body : world.getBodies())
  {
    if (auto* turret = dynamic_cast<CPlaneTurret*>(body))
    {
      // The table a gun of the station aims by with its belt loaded.
      bool found = turret->getGunCount() > 0;
      for (std::size_t i = 0; i < turret->getGunCount(); ++i)
      {
        auto table = std::make_unique<SFiringTable>();
        const auto* gun = dynamic_cast<const CTurretsMachineGun*>(turret->getGun(int(i)));
        double elevation = 0.0, time = 0.0;
        found = found && gun && table->load(gun->getParallaxConfigName(0).c_str()) &&
                table->lookup(300.0, 0.0, elevation, time) && elevation > 0.0;
      }
      // With both guns selected the gunner aims by the station's own table.
      const CTurretAiming aiming(turret);
      const SFiringTable* own = aiming.getFiringTable();
      double elevation = 0.0, time = 0.0;
      found = found && turret->getSelectedGun() == -1 && own && own->lookup(300.0, 0.0, elevation, time) &&
              elevation > 0.0;
      s.m_Stations.push_back(found);
      continue;
    }
    auto* plane = dynamic_cast<CPlane*>(body);
    if (!plane || !plane->isNetworkReplica() || (plane->getId() & 0x3FF) != client)
      continue;
    s.m_Pitches.clear();
    for (int i = 0; i < CPlane::MAX_GUNS; ++i)
    {
      const SPlaneGun& gun = plane->getGun(i);
      if (gun.m_bPresent && gun.m_pCurrentPosition)
        s.m_Pitches.push_back(gun.m_pCurrentPosition->getOrientation().getPitch());
    }
  }
  return s;
}
} // namespace

class FiringTableNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  FiringTableNetwork() : TDogfightClientTest("Firing table test server") { TVK::CDebugInfo::clearReports(); }

  CDataFolderScope m_Folder;
};

TEST_F(FiringTableNetwork, TheFightersGunsAndTheBomberStationsFindTheirTables)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  STables tables;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] { tables = inspect(m_World, m_iIndex); });
      if (tables.m_Pitches.empty())
        return false;
      for (double pitch : tables.m_Pitches)
        if (pitch == 0.0)
          return false;
      return true;
    },
    15000));
  // The fighter's guns converge at their distance: the bullet drops, so they point a little up.
  ASSERT_FALSE(tables.m_Pitches.empty());
  for (double pitch : tables.m_Pitches)
  {
    EXPECT_GT(pitch, 0.0);
    EXPECT_LT(pitch, 0.01);
  }
  // The two raid bombers' dorsal stations.
  EXPECT_EQ(tables.m_Stations, (std::vector<bool>{true, true}));
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
  {
    EXPECT_EQ(report.m_sText.find("ballistics spreadsheet"), std::string::npos) << report.m_sText;
    EXPECT_EQ(report.m_sMethod.find("Parallax"), std::string::npos) << report.m_sMethod << ": " << report.m_sText;
  }
}
