// A mission's ground unit made by the world setup: the mission's AI level, properties,
// vulnerability, services and crew country reach the created unit.
#include "SetupMission.h"

#include "objects/VehicleMaintenance.h"
#include "vehicles/LandObject.h"

using namespace SimulationSystem;

namespace
{
class CSetupLandUnit : public CLandObject
{
public:
  CSetupLandUnit(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CLandObject(gid, typeId, world, GOT_VEHICLE)
  {
  }
};

void registerLandUnitClasses(CGameObjectFactory& factory)
{
  registerSetupClasses(factory);
  factory.registerCreator("CSetupLandUnit", new CNetCreator<CSetupLandUnit>);
}

class LandUnitSetupTest : public SetupMissionTest
{
protected:
  void SetUp() override
  {
    SetupMissionTest::SetUp();
    writeFile(m_Root / "LuaScripts/WorldObjects/Unit.txt",
              "class_name = CSetupLandUnit\n[crewescape]\nbot = a.txt\nbot = b.txt 201\n[end]\n");
    CGameObjectFactory::setClassTable(&registerLandUnitClasses);
  }
  static std::string unit(int id, const std::string& keys)
  {
    std::string text = object(id, 2, "Unit", "  AILevel = 2\n" + keys);
    text.replace(text.find(CRAFT), std::strlen(CRAFT), "LuaScripts/WorldObjects/Unit.txt");
    return text;
  }
};
} // namespace

TEST_F(LandUnitSetupTest, TheMissionVehicleSetsPropertiesServicesAndCrewCountry)
{
  const std::string keys = "  Engageable = false\n  LimitAmmo = false\n  DeleteAfterDeath = false\n"
                           "  Vulnerable = false\n  RepairTime = 1\n  RehealTime = 10\n  RearmTime = 100\n"
                           "  RefuelTime = 0\n  MaintenanceRadius = 9.6\n";
  CTestMission* mission = load(unit(1, keys) + entity(101, 1), SNM_SINGLE);
  ASSERT_NE(mission, nullptr);
  auto* made = dynamic_cast<CSetupLandUnit*>(mission->findEntityObject(101));
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->isEngageable());
  EXPECT_FALSE(made->isAmmoLimited());
  EXPECT_FALSE(made->isDeletedAfterDeath());
  EXPECT_EQ(made->getDamageMode(), 0);
  // Repair, reheal, rearm, refuel and the repair again, seven levels a decade.
  EXPECT_EQ(made->getLevels(), 0x00010F81u);
  EXPECT_EQ(made->getRange(), 10);
  std::int32_t levels = 0, range = 0;
  ASSERT_TRUE(made->getCommandValue(CVehicleMaintenance::CMD_LEVELS, &levels));
  ASSERT_TRUE(made->getCommandValue(CVehicleMaintenance::CMD_RANGE, &range));
  EXPECT_EQ(levels, 0x00010F81);
  EXPECT_EQ(range, 10);
  // The crew without a country of its own takes the vehicle's.
  EXPECT_EQ(made->getBotCountry(0), 101);
  EXPECT_EQ(made->getBotCountry(1), 201);
}

TEST_F(LandUnitSetupTest, ByDefaultTheUnitIsEngageableAndVulnerable)
{
  CTestMission* mission = load(unit(1, "") + entity(101, 1), SNM_SINGLE);
  ASSERT_NE(mission, nullptr);
  auto* made = dynamic_cast<CSetupLandUnit*>(mission->findEntityObject(101));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isEngageable());
  EXPECT_TRUE(made->isDeletedAfterDeath());
  EXPECT_EQ(made->getDamageMode(), 1);
  // No service times: no levels, the default radius.
  EXPECT_EQ(made->getLevels(), 0u);
  EXPECT_EQ(made->getRange(), 1000);
}
