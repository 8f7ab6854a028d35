// The aircraft's pipeline fuel system built from its "FUEL_SYSTEM" block: the shipped bomber and
// twin, the faults that close the system (the classic tanks then staying), and the block's own
// settings, fittings, filling points and automatic controller.
#include "DropTankFighter.h"
#include "FuelWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"

using namespace PlaneTest;

namespace
{
using FuelSystemBuilderTest = FuelWorldTest;

// A system of its own for the bomber: one tank with its port feeding engine 1, and what a case adds.
std::string fuelSystem(const std::string& variables, const std::string& blocks = "")
{
  // The variables go before the first inner block so that they belong to [FUEL_SYSTEM] itself, and
  // the extra blocks go after the engine port, just before the closing [end]. Both texts must
  // therefore end in a line break. Without a Pipe and two Fillings among the variables the block
  // is incomplete, which the fault cases rely on.
  return "[FUEL_SYSTEM]\nBingoFuel = 10\nReFuelFlow = 2\nDefaultDensity = 0.8\n" + variables +
         "[TANK 1]\nCollision = \"~ftank02\"\nVolume_CoG = 100, 0.5, -0.7, -2.6\n"
         "[TANK_PORT 11]\nVolume = 0.2\nPosition = 0.5, -0.9, -2.6\n[end]\n[end]\n"
         "[ENGINE_FUEL_PORT 50]\nVolume = 0.1\nEngineID = 1\nPosition = 2.2, -0.4, -3.3\n[end]\n" +
         blocks + "[end]\n";
}

// Joins tank port 11 to engine port 50, so its numbers have to stay those of the TANK_PORT and
// ENGINE_FUEL_PORT blocks that fuelSystem() writes.
constexpr const char* PIPE = "Pipe = 1.0, 20, 11, 0, 50, 0\n";
// Two lines because a block with fewer is refused. Each is a pair that starts with the number of
// the tank, and an odd count of parameters is a fault of its own.
constexpr const char* FILLINGS = "Filling = 1, 1.0\nFilling = 1, 0.5\n";

// Each built() replaces m_Reports, so an aircraft's reports have to be checked before the next one
// is made.
TEST_F(FuelSystemBuilderTest, TheShippedAircraftGetTheirPipelinesAndAFighterWithoutOneKeepsTheClassicSystem)
{
  CPlane* bomber = built(shipped("bomber_a.txt"));
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  TVK::CPipelineSystem* fuel = pipeline(bomber);
  ASSERT_NE(fuel, nullptr);
  EXPECT_TRUE(fuel->isAssembled());
  EXPECT_EQ(fuel->getNumTanks(), 4);
  EXPECT_DOUBLE_EQ(fuel->getCapacity(), 2000.0);
  EXPECT_DOUBLE_EQ(fuel->getQuantity(), 2000.0);
  EXPECT_DOUBLE_EQ(fuel->getBingoFuel(), 150.0);
  // The expected value goes through float because the density is kept with that precision: 0.72f
  // widened to double is about 0.72000003, and a comparison with the double 0.72 would fail.
  EXPECT_DOUBLE_EQ(fuel->getDensity(), double(0.72f));
  EXPECT_EQ(bomber->getReFuelFlow(), 4.0f);
  EXPECT_FALSE(fuel->m_bDropTankByBombsControl);
  EXPECT_TRUE(fuel->isEngineFed(1));
  EXPECT_TRUE(fuel->isEngineFed(2));
  EXPECT_STREQ(fuel->getPointerToTankByID(4)->getName(), "Right outer");
  // The first two tanks lie on item 4 and the other two on item 5, so a tank attached to the wrong
  // side shows up here by its number.
  for (int tank = 1; tank <= 4; ++tank)
    EXPECT_EQ(fuel->getTankItemID(tank), tank <= 2 ? 4 : 5) << tank;
  // Pairs of element number and expected type number. Elements 11 and 12 share type 11, and 131
  // and 134 share type 14, so a type belongs to the kind of the element and not to its number.
  for (const auto& [element, type] : std::vector<std::pair<int, int>>{
         {1, 10}, {11, 11}, {12, 11}, {50, 3}, {70, 4}, {80, 8}, {90, 9}, {110, 15}, {120, 6}, {131, 14}, {134, 14}})
    EXPECT_EQ(fuel->getElementType(element), type) << element;
  // The classic tanks are the pipeline's now.
  for (int slot = 0; slot < CPlane::CLASSIC_TANK_IDS_SLOTS; ++slot)
    EXPECT_EQ(bomber->getClassicTankSlot(slot).m_iPart, -1) << slot;

  CPlane* twin = built(shipped("twin_a.txt"));
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  ASSERT_NE(pipeline(twin), nullptr);
  EXPECT_EQ(pipeline(twin)->getNumTanks(), 2);
  EXPECT_TRUE(pipeline(twin)->isEngineFed(2));

  // The fighter's wing tanks and its drop tank's, empty until a tank hangs.
  CPlane* fighter = built(shipped("fighter_a.txt"));
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  ASSERT_NE(pipeline(fighter), nullptr);
  EXPECT_EQ(pipeline(fighter)->getNumTanks(), 3);
  EXPECT_TRUE(pipeline(fighter)->isEngineFed(1));
  // Three tanks are counted, yet the capacity is that of the wing tanks alone: the drop tank's
  // entry adds nothing while no tank hangs.
  EXPECT_DOUBLE_EQ(pipeline(fighter)->getCapacity(), FIGHTER_WING_LITRES);
  EXPECT_EQ(fighter->getClassicTankSlot(0).m_iPart, -1);

  // The same fighter without its block is the counterpart: there is no pipeline, and slot 0 names
  // part 0 where the pipeline aircraft had -1.
  CPlane* classic = built(withoutPipeline(shipped("fighter_a.txt")));
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  EXPECT_EQ(pipeline(classic), nullptr);
  EXPECT_EQ(classic->getClassicTankSlot(0).m_iPart, 0);
}

// A fault must cost the aircraft only its pipeline. Each case breaks one thing, then checks that
// no pipeline is left, that the first report names the fault, and that the classic tank slot still
// holds its part and arguments.
TEST_F(FuelSystemBuilderTest, AFaultyBlockLeavesTheClassicSystemWithItsTanks)
{
  struct SCase
  {
    // Either a [FUEL_SYSTEM] block alone or the text of a whole aircraft; the loop tells them
    // apart by how the text starts.
    std::string m_sSystem;
    int m_iLevel;
    // The part of the first report that follows the file name.
    std::string m_sText;
    // Whether a pipeline was made and then closed.
    bool m_bClosed;
  };
  // The cases differ in when the fault is found. Too few Pipe or Filling variables stop the build
  // before a pipeline exists, so there is one report. The others pass that count first: "Filling =
  // 1, 1.5" is followed by two good fillings, and the line with three parameters has a second line
  // beside it, so the bad value or the odd count is what gets reported.
  const SCase cases[] = {
    {fuelSystem(FILLINGS), 17,
     "Block [FUEL_SYSTEM]:\n\nThe number of variables \"Pipe\" is less than allowed!\nNumber of variables: 0\n"
     "There should be at least 1 variable(s) \"Pipe\"",
     false},
    {fuelSystem(std::string(PIPE) + "Filling = 1, 1.0\n"), 17,
     "Block [FUEL_SYSTEM]:\n\nThe number of variables \"Filling\" is less than allowed!\nNumber of variables: 1\n"
     "There should be at least 2 variable(s) \"Filling\"",
     false},
    {fuelSystem(std::string(PIPE) + "Filling = 1, 1.0, 2\nFilling = 1, 0.5\n"), 17,
     "Block [FUEL_SYSTEM]:\n\nThe number of parameters of variable \"Filling\" #1 is not even!\nThe number of parameters: 3",
     true},
    {fuelSystem(std::string(PIPE) + "Filling = 1, 1.5\n" + FILLINGS), 15,
     "Block [FUEL_SYSTEM]:\n\nVariable \"Filling\" #1 contains wrong data!", true},
    {fuelSystem(std::string(PIPE) + FILLINGS, "[FOO 3]\n[end]\n"), 19,
     "Block [FUEL_SYSTEM]:\n\nUnknown Internal Block #3 found!\nBlock name: \"FOO\"", true},
    {bomberWith("FireRate = 0.6\n", "FireRat = 0.6\n"), 19,
     "Block [FUEL_SYSTEM]->[TANK=1]:\n\nUnknown variable #5 found!\nVariable name: \"FireRat\"", true},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sText);
    // rfind with position 0 asks whether the text starts with the header. Such a block is put in
    // place of the bomber's own, while a text from bomberWith() is already a whole aircraft.
    CPlane* made = built(c.m_sSystem.rfind("[FUEL_SYSTEM]", 0) == 0 ? bomberWithFuelSystem(c.m_sSystem) : c.m_sSystem);
    EXPECT_EQ(pipeline(made), nullptr);
    // A system that was made reports what failed after the fault (the shipped bomber's quantity
    // sensor of the tank that failed), then its closing.
    ASSERT_FALSE(m_Reports.empty());
    if (!c.m_bClosed)
    {
      EXPECT_EQ(m_Reports.size(), 1u) << reportList();
    }
    EXPECT_EQ(m_Reports[0].first, c.m_iLevel);
    // The path in the report depends on where the test runs, so only its frame is checked: the
    // report has to start with the file name's heading, and the case's text has to follow the
    // closing quote and an empty line.
    EXPECT_EQ(m_Reports[0].second.rfind("File name:\n\"", 0), 0u) << m_Reports[0].second;
    EXPECT_NE(m_Reports[0].second.find("\"\n\n" + c.m_sText), std::string::npos) << m_Reports[0].second;
    const auto& last = m_Reports.back();
    if (c.m_bClosed)
    {
      // The file name is copied from the report itself, up to "Block [", and the rest must match
      // exactly. If "Block [" is missing, substr() takes the whole text, the expected string
      // becomes longer than the report and the check fails, as it should.
      EXPECT_EQ(last, std::make_pair(12, last.second.substr(0, last.second.find("Block [")) +
                                           "Block [FUEL_SYSTEM]:\n\nFuel System is not initialized!"));
    }
    // An aircraft whose pipeline works has -1 here, so these numbers show that the classic slots
    // were not cleared by a system that closed afterwards.
    const SClassicTankSlot& slot = made->getClassicTankSlot(0);
    EXPECT_EQ(slot.m_iPart, 0);
    EXPECT_EQ(slot.m_aiIds[0], 50600);
    EXPECT_EQ(slot.m_aiIds[1], 50601);
  }
}

// The text of fuelSystem() loses its own header line, so that the sensor block and everything
// after it make up one [FUEL_SYSTEM] block, with the sensor read before the tank it refers to.
TEST_F(FuelSystemBuilderTest, SettingsFittingsFillingsAndALateQuantitySensor)
{
  // The sensor stands before its tank; a negative refuelling flow gives none.
  std::string system =
    "[FUEL_SYSTEM]\n[QUANTITY_SENSOR 60]\nRange = 0, 30, \"gal\"\nTankID = 1\nDirection = 0, 0, -1\nIndicator = 4, 1\n"
    "Indicator = 5, 2\n[end]\n" +
    fuelSystem(std::string(PIPE) + "Pipe = 0.5, 20, 9, 0, 11, 1\nFilling = 1, 1.0\nFilling = 1, 0.25\n"
               "Fitting = 9, \"Fuse_Ctl_1\", 1.0, 0.0, 0.0\nDropTankByBombsControl = true\n")
      .substr(std::string("[FUEL_SYSTEM]\n").size());
  const std::size_t flow = system.find("ReFuelFlow = 2");
  ASSERT_NE(flow, std::string::npos);
  // The 14 characters replaced are exactly "ReFuelFlow = 2"; another length would eat into the
  // next line or leave a digit behind.
  system.replace(flow, 14, "ReFuelFlow = -1");
  CPlane* made = built(bomberWithFuelSystem(system));
  TVK::CPipelineSystem* fuel = pipeline(made);
  ASSERT_NE(fuel, nullptr) << reportList();
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  EXPECT_EQ(made->getReFuelFlow(), 0.0f);
  // The settings stand after the sensor's inner block in this text and still have to be read as
  // the system's own.
  EXPECT_DOUBLE_EQ(fuel->getBingoFuel(), 10.0);
  EXPECT_DOUBLE_EQ(fuel->getDensity(), double(0.8f));
  EXPECT_TRUE(fuel->m_bDropTankByBombsControl);

  const TVK::SConnection* sensor = fuel->getElementConnection(60);
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(fuel->getElementType(60), TVK::PIPELINE_QUANTITY_SENSOR);
  // The sensor names tank 1 before that tank's block is read, so the link has to be resolved
  // whatever the order of the blocks. The connection then holds the tank and no item, hence the
  // -1.
  EXPECT_EQ(sensor->m_iTank, 1);
  EXPECT_EQ(sensor->m_iItem, -1);
  EXPECT_EQ(sensor->m_Indicators, (std::vector<std::pair<int, int>>{{4, 1}, {5, 2}}));
  const auto* spec = dynamic_cast<const TVK::CQuantitySensorSpecification*>(fuel->getElementSpecification(60));
  ASSERT_NE(spec, nullptr);
  double gallon = 0.0;
  ASSERT_EQ(TVK::CQuantitySensorSpecification::getUnitsToLitersRate("gal", gallon), TVK::RESULT_OK);
  // The helper gives litres per gallon and the sensor keeps the inverse, to turn litres into the
  // units of its scale. The upper limit stays as written in Range, 30 gallons, and is not
  // converted.
  EXPECT_DOUBLE_EQ(spec->getRate(), 1.0 / gallon);
  EXPECT_DOUBLE_EQ(spec->getUpper(), 30.0);
  TVK::CVector3D down;
  // The block's direction is converted for item 4, the item that carries the tank's convex
  // "~ftank02". The length of the difference covers all three components in one check.
  ASSERT_EQ(made->getAeroplane()->calcVector3D_icsByVector3D_acs(4, TVK::CVector3D(0, 0, -1), down), TVK::RESULT_OK);
  EXPECT_NEAR((spec->getMeasuringDirection() - down).length(), 0.0, 1e-12);

  // The fitting: element 1 without a description on the convex's part.
  EXPECT_EQ(fuel->getElementType(9), TVK::PIPELINE_HAND_PUMP_OR_FITTING);
  EXPECT_EQ(fuel->getElementSpecification(9), nullptr);
  EXPECT_EQ(fuel->getElementConnection(9)->m_iItem, 1);
}

TEST_F(FuelSystemBuilderTest, TheAutomaticControllerTakesTheStatesAndProcedures)
{
  CPlane* bomber = built(shipped("bomber_a.txt"));
  TVK::CPipelineSystem* fuel = pipeline(bomber);
  ASSERT_NE(fuel, nullptr);
  const TVK::CPipelineAutoController* controller = fuel->getPointerToAutoController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->getNumStates(), 2);
  // Both start at -1, so that the numbers used below can come only from parseState().
  int parking = -1, flight = -1;
  ASSERT_EQ(TVK::CAeroplane::parseState("PARKING", parking), TVK::RESULT_OK);
  ASSERT_EQ(TVK::CAeroplane::parseState("FLIGHT", flight), TVK::RESULT_OK);
  ASSERT_NE(controller->getState(parking), nullptr);
  // The same two elements appear in both states with opposite settings: 70 and 80 are at 0 when
  // parking and at 1 in flight.
  EXPECT_EQ(controller->getState(parking)->getElements(), (std::vector<TVK::SElementControl>{{70, 0}, {80, 0}}));
  EXPECT_EQ(controller->getState(flight)->getElements(), (std::vector<TVK::SElementControl>{{70, 1}, {80, 1}}));
  ASSERT_EQ(controller->getNumProcedures(), 1);
  const TVK::СPipelineSystemControlsProcedure& procedure = controller->getProcedures()[0];
  EXPECT_EQ(procedure.getEngine(), 1);
  EXPECT_EQ(procedure.getProcedure(), 1);
  // Whether the gear is given and which position is given are separate questions; the second alone
  // could not tell "false" from "not given".
  EXPECT_TRUE(procedure.hasLandingGear());
  EXPECT_TRUE(procedure.getLandingGear());

  // An unknown block inside is reported under the controller's path and fails the system.
  built(bomberWith("[PROCEDURE 1]", "[SEQUENCE 1]"));
  EXPECT_TRUE(reported(19, "Block [FUEL_SYSTEM]->[AUTO_CONTROL=0]:\n\nUnknown Internal Block #3 found!\n"
                           "Internal Block name: \"SEQUENCE\""))
    << reportList();
  EXPECT_TRUE(reported(12, "Fuel System is not initialized!"));
}
} // namespace
