// What needs repair: a whole, warm aircraft nothing; each damaged system its own query and the
// aircraft's; cold oil a warm-up; ranges and missing objects reported with their texts.
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CoolingSystem.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/OilSystem.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

// Each test starts from the aircraft that warm() returns, with nothing left to repair, so a need
// that shows up later comes from what the test itself did. The repair tests further down inherit
// the same helper.
class PlaneRepairNeedsTest : public GunWorldTest
{
protected:
  // The fighter with one gun in slot 0, its engines' oil and coolant warmed up.
  CPlane* warm(const std::string& lines = "")
  {
    // The caller's lines come before the first bracketed block, so a key such as RepairTime
    // belongs to the aircraft itself and not to a weapon mode.
    CPlane* made = armed(lines + "[WeaponMode 0]\n" + gunBlock(0) +
                         "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 50\nExpendableMass = 30\n[end]\n"
                         "[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n");
    // A failed build is passed on as null. The callers assert on it, and the loop below would
    // otherwise dereference it.
    if (!made)
      return nullptr;
    // Engines are numbered from 1, so the loop runs up to and including the count.
    for (int e = 1; e <= made->getEnginesCount(); ++e)
    {
      TVK::CEngine* engine = made->getAeroplane()->getPointerToEngine(e);
      engine->getPointerToOilSystem()->warming(1.0);
      // Unlike the oil system, the cooling system is treated as optional: an engine may have none,
      // and then there is nothing to warm.
      if (TVK::CCoolingSystem* cooling = engine->getPointerToCoolingSystem())
        cooling->warming(1.0);
    }
    // Taking the reports here empties the list, so a test that checks it later sees only what its
    // own calls caused.
    reports();
    return made;
  }
};

TEST_F(PlaneRepairNeedsTest, EachDamageIsSeenByItsQueryAndByTheAircraft)
{
  // The untouched aircraft is the baseline: if it already needed something, the checks of
  // isNeedToRepair() after each damage would prove nothing.
  CPlane* whole = warm();
  ASSERT_NE(whole, nullptr);
  ASSERT_GE(whole->getEnginesCount(), 1);
  EXPECT_FALSE(whole->isNeedToRepair());
  EXPECT_FALSE(whole->isNeedToRepairAirframe());
  EXPECT_FALSE(whole->isNeedToRepairGun(0));

  using Damage = std::function<void(CPlane&)>;
  using Need = std::function<bool(CPlane&)>;
  // The damage and the query are stored as functions because each has to run on an aircraft that
  // does not exist until the loop builds it.
  const struct
  {
    const char* name;
    Damage damage;
    // Must be false before the damage and true after it. The cold oil row joins two queries: at
    // 250 the oil asks for warming, yet it must not count as damaged.
    Need need;
  } cases[] = {
    {"skin", [](CPlane& p) { p.getAeroplane()->getAirframe().getItem(1, "test")->getDamageModel().damage(0.5); },
     [](CPlane& p) { return p.isNeedToRepairSkinItem(1) && p.isNeedToRepairSkin(); }},
    {"engine", [](CPlane& p) { p.getAeroplane()->getPointerToEngine(1)->getDamageModel().damage(0.5); },
     [](CPlane& p) { return p.isNeedToRepairEngine(1); }},
    {"oil", [](CPlane& p) { p.getAeroplane()->getPointerToEngine(1)->getPointerToOilSystem()->getDamageModel().damage(0.5); },
     [](CPlane& p) { return p.isNeedToRepairOilSystem(1); }},
    {"cold oil", [](CPlane& p) { p.getAeroplane()->getPointerToEngine(1)->getPointerToOilSystem()->setTemperature(250.0); },
     [](CPlane& p) { return p.isNeedToWarmingOilSystem(1) && !p.isNeedToRepairOilSystem(1); }},
    {"gun", [](CPlane& p) { p.getGun(0).m_pGun->getPointerToDamageModel()->damage(0.5); },
     [](CPlane& p) { return p.isNeedToRepairGun(0); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new aircraft for each case. On a shared one the damage of an earlier row would keep
    // isNeedToRepair() true and hide a system that the aircraft's own query overlooks.
    CPlane* made = warm();
    ASSERT_NE(made, nullptr);
    ASSERT_FALSE(c.need(*made));
    c.damage(*made);
    EXPECT_TRUE(c.need(*made));
    EXPECT_TRUE(made->isNeedToRepair());
    // The indices used above are all in range, so neither the damage nor the queries may leave a
    // report.
    EXPECT_TRUE(reports().empty());
  }
}

TEST_F(PlaneRepairNeedsTest, RangesAreReportedWithTheirTexts)
{
  CPlane* made = warm();
  ASSERT_NE(made, nullptr);
  const std::string model = made->getModelName();
  const int items = made->getAeroplane()->getNumItems();
  const int engines = made->getEnginesCount();
  // The queries run while this table is being built. Braced initialisers are evaluated from left
  // to right, so the reports arrive in row order and list[i] can be matched with cases[i]. A new
  // row must cause exactly one report.
  const struct
  {
    bool answer;
    const char* method;
    std::string text;
  } cases[] = {
    {made->isNeedToRepairEngine(0), "SimulationSystem::CPlane::isNeedToRepairEngine",
     "Input numEngine is out of range: [1..." + std::to_string(engines) + "]\nnumEngine = 0\nAirplane model name: \"" +
       model + "\""},
    {made->isNeedToWarmingCoolingSystem(engines + 1), "SimulationSystem::CPlane::isNeedToWarmingCoolingSystem",
     "Input numEngine is out of range: [1..." + std::to_string(engines) + "]\nnumEngine = " +
       std::to_string(engines + 1) + "\nAirplane model name: \"" + model + "\""},
    {made->isNeedToRepairAirframeItem(0), "SimulationSystem::CPlane::isNeedToRepairAirframeItem",
     "Input item Idx is out of range: [0..." + std::to_string(items - 1) + "]!\nitem = 0\nAirplane model name: \"" +
       model + "\""},
    {made->isNeedToRepairSkinItem(items), "SimulationSystem::CPlane::isNeedToRepairSkinItem",
     "Input item Idx is out of range: [0..." + std::to_string(items - 1) + "]!\nitem = " + std::to_string(items) +
       "\nAirplane model name: \"" + model + "\""},
    {made->isNeedToRepairGun(12), "SimulationSystem::CPlane::isNeedToRepairGun",
     "Input gun index is out of range: [0...11]!\niGunIdx = 12\nAirplane model name: \"" + model + "\""},
  };
  const auto list = reports();
  // An assertion and not an expectation, because the loop below indexes the list by the row
  // number.
  ASSERT_EQ(list.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
  {
    // A refused index answers false, the same as a system in good order; only the report tells the
    // two apart.
    EXPECT_FALSE(cases[i].answer);
    EXPECT_EQ(list[i].m_iLevel, TVK::RESULT_OUT_OF_RANGE);
    EXPECT_EQ(list[i].m_sMethod, cases[i].method);
    EXPECT_EQ(list[i].m_sText, cases[i].text);
  }
}
} // namespace

namespace
{
using namespace SimulationSystem;

// Seconds of simulated time per call, so 50 calls make one second.
constexpr double REPAIR_NEEDS_STEP = 0.02;
// One bit of the maintenance request word, handed to filterMaintenance() and expected back from it
// unchanged.
constexpr std::uint32_t REPAIR = 0x10000u;

class PlaneRepairTest : public PlaneRepairNeedsTest
{
protected:
  // Returns the 1-based number of the call after which the repair phase is 0, or -1 if it is still
  // running after the given number of calls. Start it with a repair under way: with nothing to do,
  // the first call would already count as the end.
  static int stepsUntilDone(CPlane* made, double rate, int most)
  {
    for (int i = 1; i <= most; ++i)
    {
      EXPECT_EQ(made->rePair(rate, REPAIR_NEEDS_STEP), TVK::RESULT_OK);
      if (made->getRepairPhase() == 0)
        return i;
    }
    // The callers require at least 2, so a repair that never ends fails there.
    return -1;
  }
};

// RepairTime 280: a weight unit is 10 s, so the single engine (weight 2, k 1) takes 20 s at rate
// 1 and 2 s at rate 10, the status showing phase 5, engine 1 meanwhile; then nothing is left.
TEST_F(PlaneRepairTest, AnEngineTakesItsCategorysShareOfTheRepairTime)
{
  for (const double rate : {1.0, 10.0})
  {
    SCOPED_TRACE(rate);
    CPlane* made = warm("RepairTime = 280\n");
    ASSERT_NE(made, nullptr);
    // The 20 s used below hold for one engine only; with more of them the share of each would
    // differ.
    ASSERT_EQ(made->getEnginesCount(), 1);
    made->getAeroplane()->getPointerToEngine(1)->getDamageModel().damage(0.5);
    // At rate 1 this is 20 / 0.02 = 1000 steps, at rate 10 it is 20 / 0.2 = 100. The added 0.5
    // rounds, since the cast alone would turn 999.999 into 999.
    const int expected = int(20.0 / (rate * REPAIR_NEEDS_STEP) + 0.5);
    // Stops two steps short, after 998 or 98 calls, so that the status can be read while the
    // repair is still running.
    for (int i = 0; i < expected - 2; ++i)
      ASSERT_EQ(made->rePair(rate, REPAIR_NEEDS_STEP), TVK::RESULT_OK);
    EXPECT_EQ(made->getRepairPhase(), 5);
    EXPECT_EQ(made->getAeroplane()->getRepairPhase(), 5);
    EXPECT_EQ(made->getAeroplane()->getRepairItem(), 1);
    const int more = stepsUntilDone(made, rate, 4);
    // Two more calls make the exact 1000 or 100. A third is allowed because the summed steps may
    // fall just short of the full time.
    EXPECT_GE(more, 2);
    EXPECT_LE(more, 3);
    EXPECT_FALSE(made->isNeedToRepair());
    EXPECT_EQ(made->getRepairState(), 4);
    EXPECT_EQ(made->getAeroplane()->getRepairPhase(), 0);
    EXPECT_TRUE(reports().empty());
  }
}

// The airframe (weight 3, 30 s at RepairTime 280) is shared over the parts that are not gear
// parts: a damaged part takes 30 / k s, its frame whole at the end.
TEST_F(PlaneRepairTest, AnAirframePartTakesItsShareOfTheAirframeTime)
{
  CPlane* made = warm("RepairTime = 280\n");
  ASSERT_NE(made, nullptr);
  const TVK::CLandingGear* gear = made->getAeroplane()->getPointerToLandingGear();
  // The 1 taken off stands for item 0, which isNeedToRepairAirframeItem() refuses. Gear parts are
  // taken off as well, and an aircraft without landing gear has none to subtract.
  const int k = made->getAeroplane()->getNumItems() - 1 - (gear ? gear->getNumGearItems() : 0);
  // k is the divisor of the repair time below.
  ASSERT_GT(k, 0);
  TVK::CItem* part = made->getAeroplane()->getAirframe().getItem(1, "test");
  part->getDamageModel().damage(0.5);
  ASSERT_TRUE(made->isNeedToRepairAirframeItem(1));
  // With k = 15, for example, a part would take 30 / 15 = 2 s, which is 100 steps.
  const int expected = int(30.0 / k / REPAIR_NEEDS_STEP + 0.5);
  for (int i = 0; i < expected - 2; ++i)
    ASSERT_EQ(made->rePair(1.0, REPAIR_NEEDS_STEP), TVK::RESULT_OK);
  EXPECT_EQ(made->getRepairPhase(), 3);
  // In the airframe phase the index names the item being repaired, here the one damaged above.
  EXPECT_EQ(made->getRepairIndex(), 1);
  const int more = stepsUntilDone(made, 1.0, 4);
  EXPECT_GE(more, 2);
  EXPECT_LE(more, 3);
  EXPECT_FALSE(made->isNeedToRepairAirframeItem(1));
  EXPECT_FALSE(made->isNeedToRepair());
}

// A cold aircraft at the service: repair needs no request, warms oil (10 s) and coolant (5 s at
// twice the rate) and ends with state 4; the word gone resets it; a rate of 0 is refused.
TEST_F(PlaneRepairTest, TheServiceWarmsAColdAircraftUntilItIsWhole)
{
  CPlane* made = warm("RepairTime = 280\n");
  ASSERT_NE(made, nullptr);
  const double position[3] = {};
  ASSERT_EQ(made->getAeroplane()->setOnTheGround(position, 0.0, 0.0, 0), TVK::RESULT_OK);
  // Only the oil is cooled; the coolant keeps the warmth that warm() gave it.
  made->getAeroplane()->getPointerToEngine(1)->getPointerToOilSystem()->setTemperature(250.0);
  ASSERT_TRUE(made->isNeedToWarmingOilSystem(1));
  ASSERT_TRUE(made->isNeedToRepair());
  ASSERT_TRUE(made->checkConditionsForMaintain());
  EXPECT_EQ(made->filterMaintenance(REPAIR), REPAIR);
  EXPECT_EQ(made->getRequestedMaintenance(), REPAIR);
  made->updateMaintenanceStatus(REPAIR_NEEDS_STEP);
  EXPECT_EQ(made->getRepairState(), 3);
  EXPECT_EQ(made->getRepairPhase(), 8);
  // The limit of 1000 updates is 20 s, twice what the oil needs. It ends the loop if the state
  // never leaves 3, and the next check then fails.
  for (int i = 0; i < 1000 && made->getRepairState() == 3; ++i)
    made->updateMaintenanceStatus(REPAIR_NEEDS_STEP);
  EXPECT_EQ(made->getRepairState(), 4);
  EXPECT_FALSE(made->isNeedToWarmingOilSystem(1));

  // The request is still set, so new damage is taken up by the very next update, although the
  // service had already reached state 4.
  made->getAeroplane()->getPointerToEngine(1)->getDamageModel().damage(0.5);
  made->updateMaintenanceStatus(REPAIR_NEEDS_STEP);
  EXPECT_EQ(made->getRepairPhase(), 5);
  // Withdrawing the request does not touch the phase by itself in this test's sequence: the update
  // that follows is what must bring both phases back to 0 with the engine still damaged.
  made->filterMaintenance(0);
  made->updateMaintenanceStatus(REPAIR_NEEDS_STEP);
  EXPECT_EQ(made->getRepairPhase(), 0);
  EXPECT_EQ(made->getAeroplane()->getRepairPhase(), 0);
  reports();
  EXPECT_EQ(made->rePair(0.0, REPAIR_NEEDS_STEP), TVK::RESULT_BAD_INPUT);
  const auto list = reports();
  ASSERT_EQ(list.size(), 1u);
  // The rate is printed with six decimals, so the text has to match to the last zero.
  EXPECT_EQ(list[0].m_sText, "Rate of repair <= 0!\nrate = 0.000000\nAirplane model name: \"" +
                               std::string(made->getModelName()) + "\"");
}
} // namespace
