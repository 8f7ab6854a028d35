// The pipeline fuel system built from a "FUEL_SYSTEM" block beside the shipped fighter's text and flown, its
// descriptions' answers, and the faults assembly refuses.
#include "FlightFixture.h"
#include "FuelSystemBuilder.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <fstream>
#include <sstream>

namespace flighttest
{
namespace
{
// Capacity of each of the two tanks; the expected totals, losses and explosion strengths below are
// worked out from it.
constexpr double TANK_LITRES = 347.0;
// Numbers of elements in the test's fuel system text, as setElementControl takes them. They are
// counted apart from tank and engine IDs and must follow the text if it is renumbered.
constexpr int SELECTOR = 30;
constexpr int PUMP = 40;

// The shipped fighter's configuration with the fuel system of FighterFuelSystem.txt in place of
// its own, whose block is renamed out of the builder's reach.
std::string fighterConfiguration()
{
  std::stringstream text;
  // The order of the files matters: the fighter's own block has to come first, as the code below
  // tells the two blocks apart by first and last occurrence.
  for (const char* file : {"data/LuaScripts/WorldObjects/Planes/fighter_a.txt", "tests/interfaces/flightmodel/FighterFuelSystem.txt"})
  {
    std::ifstream in(sourceFile(file), std::ios::binary);
    text << in.rdbuf();
  }
  std::string joined = text.str();
  const std::string block = "[FUEL_SYSTEM]";
  const std::size_t own = joined.find(block);
  const std::size_t test = joined.rfind(block);
  // If both searches end at the same place there is just one block, or none, and renaming it would
  // leave the builder without a fuel system.
  if (own != test)
    joined.replace(own, block.size(), "[UNUSED_FUEL_SYSTEM]");
  return joined;
}

// The fighter's configuration with one text of the test's fuel system replaced.
std::string edited(const std::string& from, const std::string& to)
{
  std::string text = fighterConfiguration();
  // The search begins at the test's block, so equal text in the fighter's part stays untouched.
  // The renamed block can't match, since its bracket is followed by UNUSED. Only the first
  // occurrence after that point is replaced.
  const std::size_t at = text.find(from, text.find("[FUEL_SYSTEM]"));
  // Text that is not found fails the test here; without this the case would run on an unedited
  // configuration and fail in a misleading place.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// Leak of one round hole, with the calibre in millimetres. The factor 2.5e-7 is a quarter for the
// circle's area times 1e-6 for square metres: a calibre of 12.7 gives about 1.267e-4 square
// metres, which the leak rate then multiplies.
double holeLeak(double calibre)
{
  return g_Pi * calibre * calibre * 2.5e-7 * CPipelineSystem::HOLE_LEAK_RATE;
}
} // namespace

class PipelineTest : public FlightFixture
{
protected:
  void TearDown() override
  {
    // The randomizer is a single shared instance; closing it keeps the state left by one test from
    // reaching the next.
    CRandomizer::closeInstance();
    FlightFixture::TearDown();
  }

  // The fighter with its fuel system built from text; the builder's answer in result.
  std::unique_ptr<CAeroplane> build(const std::string& text, RESULT& result)
  {
    // The aircraft is complete before the builder runs, its classic fuel system included, so it is
    // returned and can fly even when the pipeline is refused.
    auto plane = make("fighter_a");
    CFGREADER configuration;
    EXPECT_TRUE(configuration.LoadFromText(text, "fighter_a.txt"));
    const CFGREADER* block = configuration.GetBlock("FUEL_SYSTEM");
    EXPECT_NE(block, nullptr);
    // A missing block is turned into an error code, as the builder takes a reference and a null
    // pointer could not be passed on.
    result = block ? CFuelSystemBuilder(*plane, *block).build() : RESULT_MISSING_OBJECT;
    return plane;
  }

  std::unique_ptr<CAeroplane> shipped()
  {
    RESULT result = RESULT_OK;
    auto plane = build(fighterConfiguration(), result);
    // Non-fatal checks, because GoogleTest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_EQ(result, RESULT_OK);
    EXPECT_NE(plane->getPointerToPipelineFuelSystem(), nullptr);
    return plane;
  }

  // Litres in the tank with this ID. Nothing is checked on the way: the plane must have a pipeline
  // system and the tank must exist.
  static double tank(CAeroplane& plane, int number)
  {
    return plane.getPointerToPipelineFuelSystem()->getPointerToTankByID(number)->getQuantity();
  }
};

TEST_F(PipelineTest, TheShippedFighterFeedsItsEngineFromTheSelectedTank)
{
  auto plane = shipped();
  CPipelineSystem& fuel = *plane->getPointerToPipelineFuelSystem();
  ASSERT_EQ(fuel.getNumTanks(), 2);
  // Quantities are in litres while getFuel is a mass: 2 * 347 = 694 litres, times the density of
  // 0.72, is 499.68.
  EXPECT_DOUBLE_EQ(fuel.getCapacity(), 2 * TANK_LITRES);
  EXPECT_DOUBLE_EQ(fuel.getQuantity(), 2 * TANK_LITRES);
  EXPECT_DOUBLE_EQ(fuel.getFuel(), 2 * TANK_LITRES * 0.72);
  EXPECT_EQ(fuel.getBingoFuel(), 60.0);
  EXPECT_STREQ(fuel.getPointerToTankByID(1)->getName(), "Left wing");
  EXPECT_EQ(fuel.getTankItemID(1), 2);
  EXPECT_EQ(fuel.getTankItemID(2), 4);
  // An unknown tank answers -1, which can't be mistaken for an item index.
  EXPECT_EQ(fuel.getTankItemID(9), -1);
  // Remembered to show later that the engine draws on the pipeline alone: the classic amount must
  // not have changed at all.
  const double classic = plane->getPointerToFuelSystem()->getFuel();
  placeLevel(*plane, 2000.0, 120.0);

  // The selector starts in its lowest state, the left tank.
  fly(*plane, 10.0);
  // Ten seconds must burn more than 0.2 litres, a margin that keeps rounding from passing for
  // consumption. The other tank has to stay exactly full.
  EXPECT_LT(tank(*plane, 1), TANK_LITRES - 0.2);
  EXPECT_DOUBLE_EQ(tank(*plane, 2), TANK_LITRES);
  EXPECT_EQ(plane->getPointerToFuelSystem()->getFuel(), classic);

  // The level at the moment of switching; from here on the left tank must not lose anything more.
  const double left = tank(*plane, 1);
  ASSERT_EQ(fuel.setElementControl(SELECTOR, 2), RESULT_OK);
  fly(*plane, 10.0);
  EXPECT_DOUBLE_EQ(tank(*plane, 1), left);
  EXPECT_LT(tank(*plane, 2), TANK_LITRES - 0.2);
  EXPECT_TRUE(plane->getPointerToEngine(1)->getState());

  // The selector's third state joins nothing, and a pump that is off passes nothing: the engine starves.
  for (const auto& [element, value] : {std::pair{SELECTOR, 3}, std::pair{PUMP, 0}})
  {
    // Each fault gets its own aircraft, so the closed selector of the first case is not still in
    // place when the pump is tested.
    auto starved = shipped();
    placeLevel(*starved, 2000.0, 120.0);
    ASSERT_EQ(starved->getPointerToPipelineFuelSystem()->setElementControl(element, value), RESULT_OK);
    // The fed state is asked before any step has run: it follows from the controls at once,
    // whereas the engine needs the flight below to stop.
    EXPECT_FALSE(starved->getPointerToPipelineFuelSystem()->isEngineFed(1));
    fly(*starved, 5.0);
    EXPECT_FALSE(starved->getPointerToEngine(1)->getState()) << element;
    // Starved does not mean empty: the full 694 litres are still aboard, so the engine stopped for
    // want of a path and not of fuel.
    EXPECT_DOUBLE_EQ(starved->getPointerToPipelineFuelSystem()->getQuantity(), 2 * TANK_LITRES);
  }
  EXPECT_EQ(fuel.setElementControl(99, 1), RESULT_OUT_OF_RANGE);
}

TEST_F(PipelineTest, AHoleLeaksAtItsRateAndShowsAsAnEffect)
{
  auto plane = shipped();
  CPipelineSystem& fuel = *plane->getPointerToPipelineFuelSystem();
  SDirectHitToArmored round;
  round.m_dCalibre = 12.7;
  round.m_dDamage = round.m_dArmoredDamage = 10.0;
  round.m_bArmored = true;
  EXPECT_EQ(fuel.directHit("~ftank01", round), RESULT_OK);
  // This name belongs to no tank. The hit is accepted but makes no hole, so the leak below is that
  // of one hole and not two.
  EXPECT_EQ(fuel.directHit("WingL_Mid_0", round), RESULT_OK);
  EXPECT_DOUBLE_EQ(fuel.getLeak(), holeLeak(12.7));
  EXPECT_TRUE(fuel.isIntactTankDamaged());
  // 500 steps of 0.02 s make 10 s. The fuel system is stepped by itself, without the aircraft and
  // its engine, so the loss is the leak alone: ten times the rate per second.
  for (int i = 0; i < 500; ++i)
    ASSERT_EQ(fuel.simulate(0.02), RESULT_OK);
  EXPECT_NEAR(tank(*plane, 1), TANK_LITRES - 10.0 * holeLeak(12.7), 1e-9);
  EXPECT_DOUBLE_EQ(tank(*plane, 2), TANK_LITRES);
  const std::vector<SPipelineVFX>& effects = fuel.getVFX();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].m_iKind, 1);
  EXPECT_EQ(effects[0].m_iType, 0);
  EXPECT_EQ(effects[0].m_iArgument, 45600);
  // The strength of the effect is the leak as a share of the one that counts as full.
  EXPECT_DOUBLE_EQ(effects[0].m_dIntensity, holeLeak(12.7) / CPipelineSystem::FULL_LEAK_VFX);
  // Fragments make holes of their projection.
  SExplosionHitToArmored blast;
  blast.m_dFragmentMass = 0.00785;
  // Two hits of 1.5e-4 square metres each are expected to add up in tank 2. The leak is read from
  // that tank itself, so the earlier hole in tank 1 does not enter.
  blast.m_iFragmentHits = 2;
  EXPECT_EQ(fuel.explosionHit("~ftank05", blast), RESULT_OK);
  EXPECT_DOUBLE_EQ(fuel.getPointerToTankByID(2)->getLeak(), 2 * 1.5e-4 * CPipelineSystem::HOLE_LEAK_RATE);
  // An aircraft with the pipeline leaves its classic tanks alone when the wing is hit.
  SUnitPart wing;
  // Item 2 is the one that carries tank 1, so the round strikes where there is fuel to lose.
  wing.m_iItem = 2, wing.m_iPart = 1;
  plane->directHit(wing, round);
  EXPECT_EQ(plane->getPointerToFuelSystem()->getFuelLeak(), 0.0);
}

TEST_F(PipelineTest, TankFiresBurnUntilTheAirflowKnocksThemDown)
{
  auto plane = shipped();
  CPipelineSystem& fuel = *plane->getPointerToPipelineFuelSystem();
  fuel.getPointerToTankByID(2)->setFire(1.0);
  EXPECT_TRUE(fuel.isBurning());
  EXPECT_FALSE(fuel.isFireInCockpit());
  // In still air nothing wears the fire down, so it counts as endless; the airflow set further
  // below ends that.
  fuel.setAirData(0.0, 0.0);
  EXPECT_TRUE(fuel.isFireEndless());
  const std::vector<SPipelineVFX> effects = fuel.getVFX();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].m_iKind, 2);
  EXPECT_EQ(effects[0].m_iType, 1);
  EXPECT_EQ(effects[0].m_iArgument, 45611);
  // At twice the knock-down speed the fire falls 0.1 a second; it burns 0.5 l/s at full fire.
  fuel.setAirData(2.0 * CTank::FLAME_KNOCK_DOWN_SPEED, 0.0);
  EXPECT_FALSE(fuel.isFireEndless());
  fuel.simulate(1.0);
  // The fire falls from 1.0 to 0.9 in the one-second step, yet the fuel burnt is a full 0.5 litres
  // and not 0.45: the loss goes by the fire at the start of the step.
  EXPECT_NEAR(fuel.getPointerToTankByID(2)->getFire(), 0.9, 1e-12);
  EXPECT_NEAR(tank(*plane, 2), TANK_LITRES - 0.5, 1e-12);
  fuel.fireExtinguish();
  EXPECT_FALSE(fuel.isBurning());
}

TEST_F(PipelineTest, ExplodeTanksQueuesOneRecordPerTank)
{
  auto plane = shipped();
  CPipelineSystem& fuel = *plane->getPointerToPipelineFuelSystem();
  placeLevel(*plane, 2000.0, 120.0);
  // One tank full and one almost empty, to show both ways in which the strength is worked out.
  fuel.getPointerToTankByID(2)->setQuantity(10.0);
  ASSERT_EQ(fuel.explodeTanks(0), RESULT_OK);
  // Taken as a copy, so the records stay readable whatever later calls do to the system's queue.
  const std::vector<STankExplosion> queue = fuel.getTankExplosions();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].m_iTank, 1);
  EXPECT_DOUBLE_EQ(queue[0].m_dStrength, TANK_LITRES * 0.72 * g_PetrolTNT);
  EXPECT_EQ(queue[1].m_iTank, 2);
  // The 10 litres left would count for 7.2, but a fifth of a full tank is the least: 0.2 * 347 *
  // 0.72 = 49.968, times the TNT factor.
  EXPECT_DOUBLE_EQ(queue[1].m_dStrength, 0.2 * TANK_LITRES * 0.72 * g_PetrolTNT);
  // The tank's place is given in the aircraft's coordinates. It is taken into those of item 2,
  // which carries the tank, and from there into the world's, where the explosion is recorded.
  const CVector3D expected = plane->getPointersToItems()[2]->calcPosition_wcsByPosition_ics(
    plane->getPointersToItems()[2]->calcPosition_icsByPosition_acs(CVector3D(0.2, -0.45, -1.6)));
  EXPECT_NEAR((queue[0].m_Position - expected).length(), 0.0, 1e-9);
  // An exploded tank loses its fuel and its capacity too, so the totals no longer count it.
  EXPECT_EQ(fuel.getQuantity(), 0.0);
  EXPECT_EQ(fuel.getCapacity(), 0.0);
  // Tanks that have exploded don't do so again: the queue keeps its two records until it is freed.
  fuel.explodeTanks(0);
  EXPECT_EQ(fuel.getTankExplosions().size(), 2u);
  fuel.freeTankExplosions();
  EXPECT_TRUE(fuel.getTankExplosions().empty());
}

TEST_F(PipelineTest, FillingFollowsTheFirstFillingPoint)
{
  auto plane = shipped();
  CPipelineSystem& fuel = *plane->getPointerToPipelineFuelSystem();
  // A negative amount drains, and here takes out exactly what both tanks hold.
  ASSERT_EQ(fuel.filling(-2 * TANK_LITRES), RESULT_OK);
  EXPECT_EQ(fuel.getQuantity(), 0.0);
  EXPECT_DOUBLE_EQ(fuel.getFillingCapacity(), 2 * TANK_LITRES);
  // The filling point shares the 100 litres equally between the two tanks.
  ASSERT_EQ(fuel.filling(100.0), RESULT_OK);
  EXPECT_DOUBLE_EQ(tank(*plane, 1), 50.0);
  EXPECT_DOUBLE_EQ(tank(*plane, 2), 50.0);
  EXPECT_EQ(fuel.filling(std::nan("")), RESULT_BAD_INPUT);
  fuel.setUnlimitedQuantity(true);
  // With unlimited fuel the engine gets all it asks for and the selected tank stays at 50 litres.
  EXPECT_DOUBLE_EQ(fuel.feedEngine(1, 5.0), 5.0);
  EXPECT_DOUBLE_EQ(tank(*plane, 1), 50.0);
  // A tank can be moved to an item that already carries another. The refusals below differ: first
  // the item does not exist, then the tank.
  EXPECT_EQ(fuel.connectTank(1, 4), RESULT_OK);
  EXPECT_EQ(fuel.getTankItemID(1), 4);
  EXPECT_EQ(fuel.connectTank(1, 28), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(fuel.connectTank(7, 4), RESULT_OUT_OF_RANGE);
}

TEST_F(PipelineTest, ABuilderFaultClosesTheSystemAndTheEngineKeepsTheClassicTanks)
{
  // One replacement in the configuration, the builder's answer to it, and the report expected; a
  // null report means that there must be none.
  struct SCase
  {
    const char* m_szFrom;
    const char* m_szTo;
    RESULT m_Result;
    const char* m_szReport;
  };
  // The unknown unit stops the builder before assembly, hence its own code and no report from
  // assembleSystem. The other rows can be read but point at something that is not there, which
  // assembly finds when it resolves the numbers; its text names both the element that refers and
  // the one missing.
  const SCase cases[] = {
    {"Range = 0, 100, \"gal\"", "Range = 0, 100, \"furlong\"", RESULT_FAULT_12, nullptr},
    {"Pipe = 2.0, 25, 40, 1, 50, 0", "Pipe = 2.0, 25, 40, 1, 99, 0", RESULT_NOT_CREATED,
     "The Pipe #4 refers to the Element #99 that was never created!"},
    {"TankID = 1", "TankID = 7", RESULT_NOT_CREATED,
     "The Quantity Sensor #60 refers to the Tank #7 that was never created!"},
    {"EngineID = 1", "EngineID = 2", RESULT_NOT_CREATED,
     "The Engine Fuel Port #50 refers to the Engine #2 the aircraft does not have!"},
  };
  for (const SCase& c : cases)
  {
    CDebugInfo::clearReports();
    RESULT result = RESULT_OK;
    auto plane = build(edited(c.m_szFrom, c.m_szTo), result);
    EXPECT_EQ(result, c.m_Result) << c.m_szTo;
    // A refused system is removed entirely, not left half built: the null pointer is what the
    // aircraft is left with.
    EXPECT_EQ(plane->getPointerToPipelineFuelSystem(), nullptr);
    if (c.m_szReport)
    {
      ASSERT_EQ(CDebugInfo::getReports().size(), 1u) << c.m_szTo;
      EXPECT_EQ(CDebugInfo::getReports()[0].m_sMethod, "TVK::CPipelineSystem::assembleSystem");
      EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, c.m_szReport);
    }
    else
      EXPECT_TRUE(CDebugInfo::getReports().empty());
    placeLevel(*plane, 2000.0, 120.0);
    fly(*plane, 2.0);
    EXPECT_TRUE(plane->getPointerToEngine(1)->getState());
    // The counterpart of the fed fighter's test: without a pipeline the fuel comes out of the
    // classic tanks, which must have dropped below their capacity.
    EXPECT_LT(plane->getPointerToFuelSystem()->getFuel(), plane->getPointerToFuelSystem()->getFuelSystemCapacity());
  }
}

TEST_F(PipelineTest, UnitsAndNamesOfTheDescriptions)
{
  struct SUnit
  {
    // A plain function pointer will do, since the lookups are static members with one signature;
    // so three classes share one table.
    RESULT (*m_pLookUp)(const char*, double&);
    const char* m_szUnit;
    double m_dRate;
  };
  // Each rate is what a reading is multiplied by to reach the base unit: 1 psi is 98066.5 *
  // 0.0703069578, about 6894.76 Pa. The units at and atm differ in value and one begins the other,
  // so names have to be matched whole.
  const SUnit units[] = {
    {CPressureSensorSpecification::getUnitsToPascalsRate, "Pa", 1.0},
    {CPressureSensorSpecification::getUnitsToPascalsRate, "kPa", 1000.0},
    {CPressureSensorSpecification::getUnitsToPascalsRate, "bar", 100000.0},
    {CPressureSensorSpecification::getUnitsToPascalsRate, "atm", 101325.0},
    {CPressureSensorSpecification::getUnitsToPascalsRate, "at", 98066.5},
    {CPressureSensorSpecification::getUnitsToPascalsRate, "psi", 98066.5 * 0.0703069578},
    {CPressureSensorSpecification::getUnitsToPascalsRate, "mmHg", 133.322368},
    {CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate, "m3/s", 1.0},
    {CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate, "l/s", 0.001},
    {CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate, "l/h", 0.001 / 3600.0},
    {CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate, "gal/min", 3.785411784e-3 / 60.0},
    {CQuantitySensorSpecification::getUnitsToLitersRate, "l", 1.0},
    {CQuantitySensorSpecification::getUnitsToLitersRate, "m3", 1000.0},
    {CQuantitySensorSpecification::getUnitsToLitersRate, "gal", 3.785411784},
    {CQuantitySensorSpecification::getUnitsToLitersRate, "imp.gal", 4.54609},
  };
  for (const SUnit& u : units)
  {
    double rate = 0.0;
    EXPECT_EQ(u.m_pLookUp(u.m_szUnit, rate), RESULT_OK) << u.m_szUnit;
    EXPECT_DOUBLE_EQ(rate, u.m_dRate) << u.m_szUnit;
  }
  // The list holds an empty name, an unknown one, one in the wrong case and a null. The cast on
  // the null is needed because the loop's list must have a single element type.
  for (auto lookUp : {CPressureSensorSpecification::getUnitsToPascalsRate, CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate,
                      CQuantitySensorSpecification::getUnitsToLitersRate})
    for (const char* unknown : {"", "furlong", "PA", static_cast<const char*>(nullptr)})
    {
      // A start value that is no valid rate shows that a failed lookup leaves the caller's
      // variable alone.
      double rate = 7.0;
      EXPECT_NE(lookUp(unknown, rate), RESULT_OK);
      EXPECT_EQ(rate, 7.0);
    }

  int code = -1;
  EXPECT_TRUE(CValveSpecification::parseLimit("BACKWARD", code));
  EXPECT_EQ(code, FLOW_LIMIT_BACKWARD);
  // Keywords are matched with their case: the lower-case spelling is refused.
  EXPECT_FALSE(CValveSpecification::parseLimit("forward", code));
  EXPECT_TRUE(COutPortSpecification::parseType("PITOT", code));
  EXPECT_EQ(code, OUT_PORT_PITOT);
  EXPECT_TRUE(CPressureSensorSpecification::parseType("DIFFERENTIAL", code));
  EXPECT_EQ(code, PRESSURE_DIFFERENTIAL);
  EXPECT_TRUE(CFilterSpecification::parseType("SECOND_ORDER", code));
  EXPECT_EQ(code, FILTER_SECOND_ORDER);
  EXPECT_STREQ(CFilterSpecification::getFilterTypeName(FILTER_APERIODIC), "Aperiodic");
  // A type outside the known ones still gets a printable name, not a null pointer.
  EXPECT_STREQ(CFilterSpecification::getFilterTypeName(9), "Unknown");
}

TEST_F(PipelineTest, DescriptionsKeepWhatTheyAreGivenAndRefuseTheRest)
{
  CLinearInterpolatedCurve curve;
  EXPECT_EQ(curve.init(), RESULT_BAD_INPUT);
  // The points go in backwards and init still yields a rising curve: at 1.0, halfway between (0,
  // 1) and (2, 3), the value is 2. Past the last point the curve holds its end value of 3 and does
  // not extrapolate.
  EXPECT_EQ(curve.addPoint(SInterpolatedCurvePoint{2.0, 3.0}), RESULT_OK);
  EXPECT_EQ(curve.addPoint(SInterpolatedCurvePoint{0.0, 1.0}), RESULT_OK);
  EXPECT_EQ(curve.addPoint(SInterpolatedCurvePoint{std::nan(""), 1.0}), RESULT_BAD_INPUT);
  ASSERT_EQ(curve.init(), RESULT_OK);
  EXPECT_DOUBLE_EQ(curve.getValue(1.0), 2.0);
  EXPECT_DOUBLE_EQ(curve.getValue(5.0), 3.0);

  CTankSpecification tank;
  EXPECT_EQ(tank.addConvexName("~ftank01"), RESULT_OK);
  EXPECT_EQ(tank.addConvexName("~ftank01"), RESULT_BAD_INPUT);
  EXPECT_EQ(tank.addConvexName(""), RESULT_BAD_INPUT);
  EXPECT_EQ(tank.getConvexName(1), nullptr);
  // Volumes must rise from entry to entry, so 80 after 100 is refused, and the last one accepted
  // is the tank's capacity.
  EXPECT_EQ(tank.addVolumeData({100.0, CVector3D()}), RESULT_OK);
  EXPECT_EQ(tank.addVolumeData({80.0, CVector3D()}), RESULT_BAD_INPUT);
  EXPECT_EQ(tank.addVolumeData({200.0, CVector3D(1.0, 2.0, 3.0)}), RESULT_OK);
  EXPECT_EQ(tank.getCapacity(), 200.0);
  EXPECT_FALSE(tank.isDroppable());
  tank.m_iDropCommandID = 3;
  EXPECT_TRUE(tank.isDroppable());

  CPipelineSystemBranchSpecification branch;
  EXPECT_EQ(branch.initGeometry(2.0, 0.0), RESULT_BAD_INPUT);
  ASSERT_EQ(branch.initGeometry(2.0, 0.02), RESULT_OK);
  // The volume is in litres, from length and diameter in metres: a radius of 0.01 squared is
  // 0.0001, times pi, times 2 m, times 1000 gives about 0.628.
  EXPECT_NEAR(branch.getVolume(), g_Pi * 0.0001 * 2.0 * 1000.0, 1e-12);

  CSelectorSpecification selector;
  // Connections given for the same state add up, so state 1 ends with two. The negative port for
  // state 2 is refused.
  EXPECT_EQ(selector.addConnetion(1, {0, 2}), RESULT_OK);
  EXPECT_EQ(selector.addConnetion(1, {1, 3}), RESULT_OK);
  EXPECT_EQ(selector.addConnetion(2, {-1}), RESULT_BAD_INPUT);
  EXPECT_EQ(selector.getStates().at(1).m_Connections.size(), 2u);

  CSystemFillingPoint filling;
  // Each tank may appear once in a filling point, and its share can't exceed the whole, so the
  // second tank 1 and the share of 1.5 are both refused.
  EXPECT_EQ(filling.addTankFillingPoint({1, 0.5}), RESULT_OK);
  EXPECT_EQ(filling.addTankFillingPoint({1, 0.5}), RESULT_BAD_INPUT);
  EXPECT_EQ(filling.addTankFillingPoint({2, 1.5}), RESULT_BAD_INPUT);
  CControlPosition position;
  EXPECT_EQ(position.init(std::nan(""), 0.0), RESULT_BAD_INPUT);
  CQuantitySensorSpecification sensor;
  // A zero vector has no direction to measure along, and a range whose ends coincide has no width
  // to scale a reading by.
  EXPECT_EQ(sensor.setMeasuringDirection(CVector3D()), RESULT_BAD_INPUT);
  EXPECT_EQ(sensor.setRange(5.0, 5.0), RESULT_BAD_INPUT);
  CAperiodicFilterSpecification filter;
  filter.m_dResponseTime = 0.3;
  ASSERT_EQ(sensor.getFilterSpecification().initFilterSpecification(filter), RESULT_OK);
  // The filter passed here is a temporary that is gone after this line, so the specification has
  // to hold a copy of its own. The checks on the copied sensor show that order and concrete kind
  // survive copying as well.
  ASSERT_EQ(sensor.getFilterSpecification().initFilterSpecification(CLinearFilterSpecification()), RESULT_OK);
  const CQuantitySensorSpecification copy = sensor;
  ASSERT_EQ(copy.getFilterSpecification().getNumFilters(), 2);
  EXPECT_EQ(copy.getFilterSpecification().getFilter(0)->getType(), FILTER_APERIODIC);
  EXPECT_EQ(copy.getFilterSpecification().getFilter(1)->getType(), FILTER_LINEAR);

  // Elements: a description of the wrong kind, a missing connection and a number given twice.
  auto plane = make("fighter_a");
  CPipelineSystem& system = *plane->createFuelSystem();
  // Asking again returns the existing system; a second one would leave the reference above
  // dangling.
  EXPECT_EQ(plane->createFuelSystem(), &system);
  SConnection connection;
  SPipelineSystemElement element;
  // The element's type and its description must agree: a valve with a tank's description is
  // refused before anything is created. Neither failed attempt uses up number 5, as the complete
  // element is then accepted under it, and only the repeat is a duplicate.
  element.m_iType = PIPELINE_VALVE;
  element.m_iNumber = 5;
  element.m_pSpecification = &tank;
  element.m_pConnection = &connection;
  EXPECT_EQ(system.createElement(element), RESULT_BAD_INPUT);
  CValveSpecification valve;
  element.m_pSpecification = &valve;
  element.m_pConnection = nullptr;
  EXPECT_EQ(system.createElement(element), RESULT_MISSING_OBJECT);
  element.m_pConnection = &connection;
  EXPECT_EQ(system.createElement(element), RESULT_OK);
  EXPECT_EQ(system.createElement(element), RESULT_FAULT_17);
  EXPECT_EQ(system.initDensity(0.0), RESULT_BAD_INPUT);
  EXPECT_EQ(system.createAutoController(), RESULT_OK);
  EXPECT_EQ(system.createAutoController(), RESULT_NOTHING_TO_DO);
  CPipelineSystemControlsConfiguration closed;
  closed.addElement(5, 0);
  EXPECT_EQ(system.getPointerToAutoController()->addState(4, closed), RESULT_OK);
  // A state number already taken is not overwritten; the answer says that there was nothing to do.
  EXPECT_EQ(system.getPointerToAutoController()->addState(4, closed), RESULT_NOTHING_TO_DO);
  СPipelineSystemControlsProcedure procedure;
  procedure.initEngineProcedure(1, 2);
  // Only element 5 exists. The procedure is accepted with its reference to 6 all the same, because
  // references are checked when the system is assembled.
  procedure.addElement(6, 1);
  EXPECT_EQ(system.getPointerToAutoController()->addProcedure(procedure), RESULT_OK);
  CDebugInfo::clearReports();
  EXPECT_EQ(system.assembleSystem(), RESULT_NOT_CREATED);
  EXPECT_EQ(CDebugInfo::getReports().back().m_sText, "The Auto Controller refers to the Element #6 that was never created!");
  // State 4 was stored as element 5 set to 0, and choosing it puts that value on the valve even
  // though assembly has failed.
  EXPECT_EQ(system.setAutoControlState(4), RESULT_OK);
  EXPECT_EQ(system.getElementControl(5), 0);
  // After closing, the aircraft answers null, and the reference held in system must no longer be
  // used.
  plane->closeFuelSystem();
  EXPECT_EQ(plane->getPointerToPipelineFuelSystem(), nullptr);
}
} // namespace flighttest
