// The classic tank slots of the aircraft types, and the fuel questions of either fuel system.
#include "tests/aircraft/fuel/FuelWorld.h"

#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/InjectionSystem.h"

namespace PlaneTest
{
class PlaneFuelQueriesTest : public FuelWorldTest
{
};

TEST_F(PlaneFuelQueriesTest, ClassicTankSlotsOfTheTypes)
{
  ASSERT_EQ(registerFighterTypes({1, 2, 30, 39, 72, 84}), 6);
  struct SSlot
  {
    int m_iPart;
    int m_aiIds[2];
  };
  constexpr SSlot NONE = {-1, {-1, -1}};
  struct SCase
  {
    const char* m_sClass;
    SSlot m_Slots[CPlane::CLASSIC_TANK_SLOTS];
  };
  const SCase cases[] = {
    {"t1", {{0, {50600, 50601}}, {2, {50602, 50603}}, {4, {50604, 50605}}, NONE, NONE, NONE, NONE, NONE, NONE, NONE}},
    // A type of no row, and one outside the known types.
    {"t2", {{0, {50600, 50601}}, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}},
    {"none", {{0, {50600, 50601}}, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}},
    {"t30",
     {{0, {50600, 50601}},
      {1, {50602, 50603}},
      {4, {50604, 50605}},
      {2, {50606, 50607}},
      {5, {50608, 50609}},
      NONE,
      NONE,
      NONE,
      NONE,
      NONE}},
    {"t39", {{0, {45600, 45601}}, {7, {45602, 45603}}, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}},
    {"t72", {{0, {45600, 45601}}, {7, {-1, -1}}, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}},
    {"t84",
     {{1, {50600, 50601}},
      {1, {50602, 50603}},
      {1, {50604, 50605}},
      {1, {50606, 50607}},
      {2, {50608, 50609}},
      {5, {-1, -1}},
      {5, {-1, -1}},
      {5, {-1, -1}},
      {5, {-1, -1}},
      {6, {-1, -1}}}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sClass);
    CPlane* made = plane(std::string("class_name = CPlane\nplane_class = \"") + c.m_sClass + "\"\n");
    ASSERT_NE(made, nullptr);
    for (int slot = 0; slot < CPlane::CLASSIC_TANK_SLOTS; ++slot)
    {
      const SClassicTankSlot& got = made->getClassicTankSlot(slot);
      EXPECT_EQ(got.m_iPart, c.m_Slots[slot].m_iPart) << slot;
      EXPECT_EQ(got.m_aiIds[0], c.m_Slots[slot].m_aiIds[0]) << slot;
      EXPECT_EQ(got.m_aiIds[1], c.m_Slots[slot].m_aiIds[1]) << slot;
    }
  }
}

TEST_F(PlaneFuelQueriesTest, CapacityLeakTimeAndUnlimitedFuelOfEitherSystem)
{
  // The shipped twin flies on its pipeline system.
  CPlane* twin = built(shipped("twin_a.txt"));
  ASSERT_NE(pipeline(twin), nullptr);
  const double capacity = pipeline(twin)->getCapacity();
  twin->setFuelCapacity(0.25f);
  EXPECT_DOUBLE_EQ(pipeline(twin)->getQuantity(), capacity / 4);
  EXPECT_FLOAT_EQ(twin->getFuelCapacity(), 0.25f);
  EXPECT_EQ(twin->getFuelLeakRemainingTime(), 0.0);
  twin->setUnlimFuel(true);
  EXPECT_TRUE(pipeline(twin)->isUnlimitedQuantity());
  for (int engine = 1; engine <= 2; ++engine)
  {
    TVK::CInjectionSystem* injection = twin->getAeroplane()->getPointerToEngine(engine)->getPointerToInjectionSystem();
    ASSERT_NE(injection, nullptr);
    EXPECT_TRUE(injection->isUnlimFluid()) << engine;
  }
  twin->setUnlimFuel(false);
  EXPECT_FALSE(pipeline(twin)->isUnlimitedQuantity());
  EXPECT_FALSE(twin->getAeroplane()->getPointerToEngine(1)->getPointerToInjectionSystem()->isUnlimFluid());

  // The fighter on the classic one.
  CPlane* fighter = built(shipped("fighter_a.txt"));
  TVK::CFuelSystem* fuel = fighter->getAeroplane()->getPointerToFuelSystem();
  fighter->setFuelCapacity(0.5f);
  EXPECT_FLOAT_EQ(fighter->getFuelCapacity(), 0.5f);
  EXPECT_EQ(fighter->getFuelLeakRemainingTime(), 0.0);
  fuel->hitHole(2.0);
  EXPECT_DOUBLE_EQ(fighter->getFuelLeakRemainingTime(), fuel->getFuel() / 2.0);
  fighter->setUnlimFuel(true);
  EXPECT_TRUE(fuel->isUnlimitedFuel());

  // Without a flight model: the class name's text and 0.
  CPlane* bare = plane(PlaneWorldTest::fighter());
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->getAeroplane(), nullptr);
  TVK::CDebugInfo::clearReports();
  EXPECT_EQ(bare->getFuelCapacity(), 0.0f);
  EXPECT_EQ(bare->getFuelLeakRemainingTime(), 0.0);
  bare->setUnlimFuel(true);
  const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 3u);
  const char* methods[] = {"SimulationSystem::CPlane::getFuelCapacity", "SimulationSystem::CPlane::getFuelLeakRemainingTime",
                           "SimulationSystem::CPlane::setUnlimFuel"};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(reports[i].m_iLevel, 16);
    EXPECT_EQ(reports[i].m_sMethod, methods[i]);
    EXPECT_EQ(reports[i].m_sText, std::string("The pointer to the Airplane is NULL!\n\nAirplane class name: \"") +
                                    bare->getClassName() + "\"");
  }
}
} // namespace PlaneTest
