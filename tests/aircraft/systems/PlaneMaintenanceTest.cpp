// Service at an airfield: the states the maintenance word and the engines give, the search for
// service on the ground, and refuelling at its flow and rate.
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "tests/aircraft/object/PlaneWorld.h"

using namespace PlaneTest;

namespace
{
constexpr double MAINTENANCE_STEP = 0.02;
// Rearming, refuelling and repair at level 1.
constexpr std::uint32_t SERVICES = 0x11100u;

class PlaneMaintenanceTest : public PlaneWorldTest
{
protected:
  // The fighter on its classic fuel system at half its fuel, standing on the ground in the mode.
  CPlane* standing(int mode, const std::string& lines = "ReFuelFlow = 2\n")
  {
    CPlane* made = plane(fighter(lines));
    if (!made || !made->initTVK())
      return nullptr;
    const double position[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(made->getAeroplane()->setOnTheGround(position, 0.0, 0.0, mode), TVK::RESULT_OK);
    made->setFuelCapacity(0.5f);
    takeReports();
    return made;
  }
};

TEST_F(PlaneMaintenanceTest, TheWordAndTheEnginesSetTheRefuelState)
{
  CPlane* cold = standing(0);
  ASSERT_NE(cold, nullptr);
  EXPECT_EQ(cold->updateMaintenanceStatus(MAINTENANCE_STEP), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(cold->getRefuelState(), 0);
  EXPECT_TRUE(cold->checkConditionsForMaintain());
  EXPECT_TRUE(cold->needSeekForMaintain());
  EXPECT_TRUE(cold->canReceiveMaintenance());
  cold->filterMaintenance(SERVICES);
  EXPECT_EQ(cold->updateMaintenanceStatus(MAINTENANCE_STEP), TVK::RESULT_OK);
  EXPECT_EQ(cold->getRefuelState(), 2) << "needed, waiting for the request";
  // Without refuelling offered, or with the word gone, nothing.
  cold->filterMaintenance(SERVICES & ~0xF000u);
  cold->updateMaintenanceStatus(MAINTENANCE_STEP);
  EXPECT_EQ(cold->getRefuelState(), 0);
  cold->filterMaintenance(0);
  EXPECT_EQ(cold->updateMaintenanceStatus(MAINTENANCE_STEP), TVK::RESULT_NOTHING_TO_DO);
  EXPECT_EQ(cold->getRefuelState(), 0);

  // Running engines forbid every service.
  CPlane* running = standing(2);
  ASSERT_NE(running, nullptr);
  EXPECT_FALSE(running->checkConditionsForMaintain());
  EXPECT_EQ(running->filterMaintenance(0x11111u) & 0xF0u, 0u) << "the stopped-engine slot goes";
  running->updateMaintenanceStatus(MAINTENANCE_STEP);
  EXPECT_EQ(running->getRefuelState(), 1);
  EXPECT_EQ(running->getRearmState(), 1);
  EXPECT_EQ(running->getRepairState(), 1);

  // Full tanks need nothing; in flight the aircraft seeks no service.
  CPlane* full = standing(0);
  ASSERT_NE(full, nullptr);
  full->setFuelCapacity(1.0f);
  full->filterMaintenance(SERVICES);
  full->updateMaintenanceStatus(MAINTENANCE_STEP);
  EXPECT_EQ(full->getRefuelState(), 4);
  const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  ASSERT_EQ(full->getAeroplane()->setInTheFlight(position, angles, speed, rotation, false), TVK::RESULT_OK);
  EXPECT_FALSE(full->needSeekForMaintain());
}

// "ReFuelFlow" 2 at rate 1 adds 0.04 in a 0.02 s step, rate 10 ten times that; the last step
// stops at the capacity and ends the service; a rate of 0 is refused and clears the state.
TEST_F(PlaneMaintenanceTest, RefuellingAddsFlowTimesRateUpToTheCapacity)
{
  CPlane* made = standing(0);
  ASSERT_NE(made, nullptr);
  TVK::CFuelSystem* fuel = made->getAeroplane()->getPointerToFuelSystem();
  ASSERT_NE(fuel, nullptr);
  const double before = fuel->getFuel();
  EXPECT_EQ(made->reFuel(1.0, MAINTENANCE_STEP), TVK::RESULT_OK);
  EXPECT_NEAR(fuel->getFuel(), before + 0.04, 1e-9);
  EXPECT_EQ(made->reFuel(10.0, MAINTENANCE_STEP), TVK::RESULT_OK);
  EXPECT_NEAR(fuel->getFuel(), before + 0.44, 1e-9);
  EXPECT_EQ(made->reFuel(1.0, -1.0), TVK::RESULT_OK) << "a negative step adds nothing";
  EXPECT_NEAR(fuel->getFuel(), before + 0.44, 1e-9);

  made->filterMaintenance(SERVICES);
  made->updateMaintenanceStatus(MAINTENANCE_STEP);
  ASSERT_EQ(made->getRefuelState(), 2);
  EXPECT_EQ(made->reFuel(1e6, MAINTENANCE_STEP), TVK::RESULT_OK);
  EXPECT_DOUBLE_EQ(fuel->getFuel(), fuel->getFuelSystemCapacity());
  EXPECT_EQ(made->getRefuelState(), 4);
  EXPECT_FALSE(made->isRefuelRequested());

  takeReports();
  EXPECT_EQ(made->reFuel(0.0, MAINTENANCE_STEP), TVK::RESULT_BAD_INPUT);
  EXPECT_EQ(made->getRefuelState(), 0);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, TVK::RESULT_BAD_INPUT);
  EXPECT_EQ(reports[0].second, "Rate of reFuel <= 0!\nrate = 0.000000\nAirplane model name: \"" +
                                 std::string(made->getModelName()) + "\"");
}
} // namespace
