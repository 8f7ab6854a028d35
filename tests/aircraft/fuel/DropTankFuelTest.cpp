// A fighter's drop tank in its fuel pipeline: it joins the pipeline's tank 3 when it first hangs,
// shows that tank's leak, passes its hits on to it, and leaves with the fuel it holds when the
// stores are jettisoned; the faults of the attach and drop operations with their texts.
#include "DropTankFighter.h"
#include "FuelWorld.h"

#include "effects/ordnance/DropFuelTank.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Tank.h"

#include <gtest/gtest.h>

using namespace PlaneTest;

namespace
{
constexpr const char* BULLET = "LuaScripts/WorldObjects/Ballistics/Bullet.txt";
constexpr int DROP_TANK = DROP_TANK_ID;
constexpr double DENSITY = 0.72f;

class DropTankFuelTest : public FuelWorldTest
{
protected:
  void SetUp() override
  {
    FuelWorldTest::SetUp();
    for (const char* folder : {"LuaScripts/WorldObjects/Bombs", "LuaScripts/WorldObjects/Ballistics"})
      std::filesystem::create_directories(m_Root / folder);
    std::filesystem::copy_file(m_Source / "LuaScripts/WorldObjects/Bombs/DropTank.txt",
                               m_Root / "LuaScripts/WorldObjects/Bombs/DropTank.txt");
    write(BULLET, "class_name = CBatchBallistics\nR = 0.0065\nMass = 0.034\nArmorParameters = 30, 0.018, 750, 0\n");
    load();
  }

  // The fighter (or a copy) flying at 1000 m with a payload variant, vulnerable, stepped a few
  // frames so that its stores hang and the payload check has seen them.
  CPlane* flying(const std::string& text, int payload)
  {
    CPlane* made = plane(text);
    EXPECT_TRUE(made && made->initTVK());
    if (!made || !made->getAeroplane())
      return nullptr;
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true), TVK::RESULT_OK);
    made->getAeroplane()->setVulnerable(1.0);
    made->setPayloadVariant(payload);
    for (int i = 0; i < 4; ++i)
      m_World.simulateFrame(0.02f);
    return made;
  }

  static SimulationSystem::CDropFuelTank* hanging(CPlane* made)
  {
    return made ? dynamic_cast<SimulationSystem::CDropFuelTank*>(made->getBombHolder(0).m_pObject) : nullptr;
  }

  // A round at 800 m/s straight up into the tank.
  static void shoot(SimulationSystem::CDropFuelTank& tank)
  {
    const Vec3d at = tank.getStoreWorldPosition();
    const double point[3] = {at.x, at.y, at.z};
    const float normal[3] = {0.0f, -1.0f, 0.0f}, velocity[3] = {0.0f, 800.0f, 0.0f};
    EXPECT_EQ(tank.processHit(9, BULLET, nullptr, point, normal, velocity, 3).m_iValue, 0);
  }

  std::string report(int level, const char* method)
  {
    for (const TVK::CDebugInfo::SReport& r : TVK::CDebugInfo::getReports())
      if (r.m_iLevel == level && r.m_sMethod == method)
        return r.m_sText;
    return "";
  }
};

TEST_F(DropTankFuelTest, AHangingTankIsTheFuelSystemsTankThree)
{
  CPlane* made = flying(shipped("fighter_a.txt"), 3);
  SimulationSystem::CDropFuelTank* tank = hanging(made);
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->getTankItem(), 0);
  EXPECT_EQ(tank->getTankConvex(), "WingL_In_0");
  TVK::CTank* fuel = pipeline(made)->getPointerToTankByID(DROP_TANK);
  EXPECT_EQ(fuel->getItem(), 0);
  // Filled when it joined; the engine draws on it with the wing tanks.
  EXPECT_GT(fuel->getQuantity(), DROP_TANK_LITRES - 1.0);
  EXPECT_GT(pipeline(made)->getQuantity(), FIGHTER_WING_LITRES + DROP_TANK_LITRES - 1.0);
  EXPECT_DOUBLE_EQ(pipeline(made)->getCapacity(), FIGHTER_WING_LITRES + DROP_TANK_LITRES);
  // No leak yet.
  EXPECT_EQ(tank->getLeakLevel(), 0.0f);
  EXPECT_FALSE(tank->isBurning());

  // Without the tank on holder 0 the pipeline's tank 3 stays empty and out of the capacity.
  CPlane* clean = flying(shipped("fighter_a.txt"), 0);
  ASSERT_NE(clean, nullptr);
  EXPECT_EQ(pipeline(clean)->getPointerToTankByID(DROP_TANK)->getQuantity(), 0.0);
  EXPECT_DOUBLE_EQ(pipeline(clean)->getCapacity(), FIGHTER_WING_LITRES);
}

TEST_F(DropTankFuelTest, AHitOnTheHangingTankHolesItsPipelineTankAndTheTankShowsTheLeak)
{
  CPlane* made = flying(shipped("fighter_a.txt"), 3);
  SimulationSystem::CDropFuelTank* tank = hanging(made);
  ASSERT_NE(tank, nullptr);
  TVK::CTank* fuel = pipeline(made)->getPointerToTankByID(DROP_TANK);
  shoot(*tank);
  EXPECT_GT(fuel->getLeak(), 0.0);
  // The wing tanks keep whole.
  EXPECT_EQ(pipeline(made)->getPointerToTankByID(1)->getLeak(), 0.0);
  m_World.simulateFrame(0.02f);
  const float shown = float(fuel->getLeakAnimation(TVK::CPipelineSystem::FULL_LEAK_VFX));
  EXPECT_GT(shown, 0.0f);
  EXPECT_FLOAT_EQ(tank->getLeakLevel(), shown);
  EXPECT_FLOAT_EQ(made->getFuelEffectIntensity(160), shown);
  std::int32_t packed = 0;
  EXPECT_TRUE(tank->getCommandValue(SimulationSystem::CDropFuelTank::COMMAND_LEAK_FIRE, &packed));
  EXPECT_EQ(std::uint32_t(packed), SimulationSystem::CDropFuelTank::packLevels(shown, 0.0f, false));

  // An aircraft that cannot be hurt only takes the round's push.
  CPlane* safe = flying(shipped("fighter_a.txt"), 3);
  ASSERT_NE(hanging(safe), nullptr);
  safe->setMissionManagerVulnerable(0.0f);
  ASSERT_EQ(safe->getVulnerable(), 0.0);
  shoot(*hanging(safe));
  EXPECT_EQ(pipeline(safe)->getPointerToTankByID(DROP_TANK)->getLeak(), 0.0);
}

TEST_F(DropTankFuelTest, JettisonedTheTankLeavesWithItsFuelAsAFractionAndThePipelineWithoutIt)
{
  CPlane* made = flying(shipped("fighter_a.txt"), 3);
  SimulationSystem::CDropFuelTank* tank = hanging(made);
  ASSERT_NE(tank, nullptr);
  TVK::CTank* fuel = pipeline(made)->getPointerToTankByID(DROP_TANK);
  made->getAeroplane()->getOrdnanceControls().storesJettisonCommand(true);
  m_World.simulateFrame(0.02f);
  EXPECT_EQ(made->getBombHolder(0).m_iStatus, SimulationSystem::BHS_RELEASED);
  const float load = tank->getFuel();
  EXPECT_GT(load, 0.99f);
  EXPECT_LE(load, 1.0f);
  EXPECT_FLOAT_EQ(tank->getFuelCapacity(), float(DROP_TANK_LITRES * DENSITY));
  EXPECT_FLOAT_EQ(tank->getTotalMass(), tank->getFuelCapacity() * load + 25.0f);
  float handed = -1.0f;
  EXPECT_TRUE(tank->getCommand(SimulationSystem::CDropFuelTank::COMMAND_FUEL, &handed));
  EXPECT_FLOAT_EQ(handed, load);
  // Emptied out of the pipeline the next step.
  m_World.simulateFrame(0.02f);
  EXPECT_EQ(fuel->getQuantity(), 0.0);
  EXPECT_EQ(fuel->getItem(), -1);
  EXPECT_LT(pipeline(made)->getQuantity(), FIGHTER_WING_LITRES + 1e-9);
  EXPECT_DOUBLE_EQ(pipeline(made)->getCapacity(), FIGHTER_WING_LITRES);
}

TEST_F(DropTankFuelTest, TheAttachAndDropFaultsWithTheirTexts)
{
  // The fighter without a tank on holder 0.
  CPlane* clean = flying(shipped("fighter_a.txt"), 0);
  ASSERT_NE(clean, nullptr);
  TVK::CDebugInfo::clearReports();
  EXPECT_EQ(clean->dropFuelTank(0), TVK::RESULT_FAULT_24);
  EXPECT_EQ(report(24, "SimulationSystem::CPlane::dropFuelTank"),
            "This BombHolder does not have a DropTank!\niBombHolder = 0\nAirplane model name: \"" +
              std::string(clean->getModelName()) + "\"");
  // A holder without a pipeline tank: nothing reported.
  TVK::CDebugInfo::clearReports();
  EXPECT_EQ(clean->dropFuelTank(2), TVK::RESULT_FAULT_24);
  EXPECT_TRUE(TVK::CDebugInfo::getReports().empty());
  EXPECT_EQ(clean->attachDropFuelTank(100), TVK::RESULT_OUT_OF_RANGE);
  EXPECT_EQ(report(21, "SimulationSystem::CPlane::attachDropFuelTank"),
            "Input BombHolder index is out of range: [0...99]!\niBombHolder = 100\nAirplane model name: \"" +
              std::string(clean->getModelName()) + "\"");

  // A tank whose pipeline tank sits on another item than the holder's convex.
  std::string text = shipped("fighter_a.txt");
  const std::string item = "AttachToItem = 0";
  text.replace(text.find(item), item.size(), "AttachToItem = 4");
  TVK::CDebugInfo::clearReports();
  CPlane* crossed = flying(text, 3);
  ASSERT_NE(hanging(crossed), nullptr);
  EXPECT_EQ(report(20, "SimulationSystem::CPlane::attachDropFuelTank"),
            "DropTank can not belong to different Aircraft Parts!\n\nAttachToItem in the FuelSystem = 4\n"
            "Convex \"WingL_In_0\" is on the Item with ID = 0");
  EXPECT_EQ(hanging(crossed)->getTankItem(), -1);

  // The fighter on the classic fuel system alone carrying the tank: neither joined nor hit through.
  TVK::CDebugInfo::clearReports();
  CPlane* classic = flying(withoutPipeline(shipped("fighter_a.txt")), 3);
  SimulationSystem::CDropFuelTank* tank = hanging(classic);
  ASSERT_NE(tank, nullptr);
  TVK::CDebugInfo::clearReports();
  shoot(*tank);
  EXPECT_EQ(report(16, "SimulationSystem::CDropFuelTank::beamHit"),
            "The pointer to the FuelSystem is NULL!\n\nAirplane model name: \"" + std::string(classic->getModelName()) +
              "\"");
}
} // namespace
