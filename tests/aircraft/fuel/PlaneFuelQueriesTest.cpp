// The classic tank slots of the aircraft types, and the fuel questions of either fuel system.
#include "tests/aircraft/fuel/DropTankFighter.h"
#include "tests/aircraft/fuel/FuelWorld.h"

#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/InjectionSystem.h"

namespace PlaneTest
{
// Adds nothing to its base; it gives these tests a suite name of their own.
class PlaneFuelQueriesTest : public FuelWorldTest
{
};

TEST_F(PlaneFuelQueriesTest, ClassicTankSlotsOfTheTypes)
{
  // The result is the number of types registered, one for each number in the list. It is asserted
  // because the cases below name some of these types by class.
  ASSERT_EQ(registerFighterTypes({1, 2, 30, 39, 72, 84}), 6);
  struct SSlot
  {
    int m_iPart;
    int m_aiIds[2];
  };
  // An unused slot: no part and no arguments. A slot with a part but -1 for both arguments, such
  // as the second of "t72", is still a tank, one that shows no effects.
  constexpr SSlot NONE = {-1, {-1, -1}};
  struct SCase
  {
    const char* m_sClass;
    SSlot m_Slots[CPlane::CLASSIC_TANK_SLOTS];
  };
  // Several slots may share a part: four of "t84" lie on part 1, each with its own pair of
  // arguments. The slot's position, not its part, is therefore what tells tanks apart, and the
  // order of the rows matters.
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
    // Two lines are enough, because the slots depend on the class alone; initTVK() is not called
    // for these aircraft.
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
  // The argument is a share of the capacity and not an amount: 0.25 leaves a quarter of the litres
  // in the pipeline's tanks, and getFuelCapacity() gives the same share back.
  twin->setFuelCapacity(0.25f);
  EXPECT_DOUBLE_EQ(pipeline(twin)->getQuantity(), capacity / 4);
  EXPECT_FLOAT_EQ(twin->getFuelCapacity(), 0.25f);
  // Without a leak the answer is 0, so callers cannot read 0 as "already empty".
  EXPECT_EQ(twin->getFuelLeakRemainingTime(), 0.0);
  twin->setUnlimFuel(true);
  EXPECT_TRUE(pipeline(twin)->isUnlimitedQuantity());
  // Unlimited fuel also has to reach the injection system of both engines, and it has to be taken
  // back there when it is switched off.
  for (int engine = 1; engine <= 2; ++engine)
  {
    TVK::CInjectionSystem* injection = twin->getAeroplane()->getPointerToEngine(engine)->getPointerToInjectionSystem();
    ASSERT_NE(injection, nullptr);
    EXPECT_TRUE(injection->isUnlimFluid()) << engine;
  }
  twin->setUnlimFuel(false);
  EXPECT_FALSE(pipeline(twin)->isUnlimitedQuantity());
  EXPECT_FALSE(twin->getAeroplane()->getPointerToEngine(1)->getPointerToInjectionSystem()->isUnlimFluid());

  // A fighter on the classic one.
  CPlane* fighter = built(withoutPipeline(shipped("fighter_a.txt")));
  TVK::CFuelSystem* fuel = fighter->getAeroplane()->getPointerToFuelSystem();
  fighter->setFuelCapacity(0.5f);
  EXPECT_FLOAT_EQ(fighter->getFuelCapacity(), 0.5f);
  EXPECT_EQ(fighter->getFuelLeakRemainingTime(), 0.0);
  fuel->hitHole(2.0);
  // The time is the fuel left divided by the leak's rate: with a hole of 2, an amount of 100 would
  // last 50. No frame is simulated in between, so the fuel read here is the same that the method
  // used.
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
  // One report from each of the three calls, in the order of the calls, which is what lets the
  // loop below match them by index.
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

namespace PlaneTest
{
TEST_F(PlaneFuelQueriesTest, TankEffectsOfTheTankBlocks)
{
  // One expected entry of getTankEffects(). As the cases show, kind 1 is a leak and kind 2 a fire,
  // the ordinal counts the tanks from 0, and the part is the item that carries the tank's convex.
  struct SEntry
  {
    std::int32_t m_iArgument;
    std::int32_t m_iKind;
    std::int32_t m_iOrdinal;
    std::int32_t m_iPart;
  };
  struct SCase
  {
    const char* m_sName;
    std::string m_sTanks;
    std::vector<SEntry> m_Entries;
    std::string m_sReport;
  };
  // The extra lines come after the first Collision, so a case can add a second one and spread its
  // tank over two parts.
  const auto tank = [](int number, const std::string& lines, const char* convex = "~ftank02") {
    return "[TANK " + std::to_string(number) + "]\nName = \"T\"\nCollision = \"" + convex + "\"\n" + lines +
           "Volume_CoG = 300, 0.5, -0.75, -2.6\n[end]\n";
  };
  // The entries are listed by argument and not by tank: arguments 10 and 20 of the first tank and
  // 11 and 21 of the second come out as 10, 11, 20, 21. An argument of -1 makes no entry, and
  // neither does a tank marked as an inlet point, even with a leak argument given.
  const SCase cases[] = {
    // Both arguments default to 0: the fire entry finds the key taken.
    {"no arguments", tank(1, ""), {{0, 1, 0, 4}}, ""},
    {"fire only", tank(1, "LeakArgIdx = -1\nFireArgIdx = 12\n"), {{12, 2, 0, 4}}, ""},
    {"neither", tank(1, "LeakArgIdx = -1\nFireArgIdx = -1\n"), {}, ""},
    {"two tanks",
     tank(1, "LeakArgIdx = 10\nFireArgIdx = 20\n") + tank(2, "LeakArgIdx = 11\nFireArgIdx = 21\n", "~ftank03"),
     {{10, 1, 0, 4}, {11, 1, 1, 5}, {20, 2, 0, 4}, {21, 2, 1, 5}},
     ""},
    {"inlet point", tank(1, "InletPoint = true\nLeakArgIdx = 10\n"), {}, ""},
    {"two parts",
     tank(1, "Collision = \"~ftank03\"\nLeakArgIdx = 10\n"),
     {},
     "A Tank can not belong to different Aircraft Parts!\n\nConvex \"~ftank02\"is on the Item with ID = 4\n"
     "Convex \"~ftank03\" is on the Item with ID = 5"},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    // initTVK() is left out on purpose of the set-up here: the loop below hands the tank blocks to
    // initNetTank() itself, so the effects and reports come from those calls.
    CPlane* made = plane(bomberWithFuelSystem("[FUEL_SYSTEM]\n" + c.m_sTanks + "[end]\n"));
    ASSERT_NE(made, nullptr);
    CFGREADER* system = made->getPointerToBlock("FUEL_SYSTEM");
    ASSERT_NE(system, nullptr);
    TVK::CDebugInfo::clearReports();
    TVK::RESULT last = TVK::RESULT_OK;
    // GetBlockID() gives 0 for a block of the name asked for, so other blocks are passed over. The
    // tanks go in file order, which fixes their ordinals, and the result kept is that of the last
    // one.
    for (int i = 0; i < system->GetAllBlocks(); ++i)
      if (system->GetBlockID(i, "TANK") == 0)
        last = made->initNetTank(*system->GetBlock(i), false);
    std::vector<SEntry> got;
    for (const auto& [argument, effect] : made->getTankEffects())
    {
      got.push_back({argument, effect.m_iKind, effect.m_iOrdinal, effect.m_iPart});
      EXPECT_EQ(effect.m_Values[0], 0.0);
      EXPECT_EQ(effect.m_Values[1], 0.0);
    }
    // Stops on a different size, because the loop below indexes both lists with the same number.
    ASSERT_EQ(got.size(), c.m_Entries.size());
    for (std::size_t i = 0; i < got.size(); ++i)
    {
      EXPECT_EQ(got[i].m_iArgument, c.m_Entries[i].m_iArgument) << i;
      EXPECT_EQ(got[i].m_iKind, c.m_Entries[i].m_iKind) << i;
      EXPECT_EQ(got[i].m_iOrdinal, c.m_Entries[i].m_iOrdinal) << i;
      EXPECT_EQ(got[i].m_iPart, c.m_Entries[i].m_iPart) << i;
    }
    const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
    if (c.m_sReport.empty())
    {
      EXPECT_EQ(last, TVK::RESULT_OK);
      // The text after the check is evaluated only when the check fails, that is when there is a
      // report, so front() is never called on an empty list.
      EXPECT_TRUE(reports.empty()) << reports.front().m_sText;
      continue;
    }
    // A tank on two parts is refused as a whole: the call fails, one report names both convexes
    // with their items, and the list of effects stays empty.
    EXPECT_EQ(last, TVK::RESULT_BAD_INPUT);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_sMethod, "initNetTank");
    EXPECT_EQ(reports[0].m_iLevel, 20);
    const std::string& text = reports[0].m_sText;
    EXPECT_EQ(text.rfind("File name:\n\"", 0), 0u) << text;
    EXPECT_NE(text.find("\"\n\nBlock [FUEL_SYSTEM]->[TANK=1]:\n\n" + c.m_sReport), std::string::npos) << text;
  }
}
} // namespace PlaneTest
