// Tanks, tank ports, valves, taps, selectors, pumps, ports and sensors read from "FUEL_SYSTEM": what
// each hands the pipeline, where it is placed, and the faults that refuse it with their texts.
#include "FuelWorld.h"

#include "aircraft/systems/fuel/FuelBuilders.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/SensorDescriptions.h"

#include <cstdio>
#include <tuple>

using namespace PlaneTest;

namespace
{
using FuelElementsTest = FuelWorldTest;

// The bomber with a system of the case's blocks beside one tank feeding engine 1.
std::string withBlocks(const std::string& blocks, const std::string& pipes = "")
{
  // The caller's blocks go in just before the end that closes FUEL_SYSTEM, so each must bring its
  // own end line. Tank 1, tank port 11 and engine port 50 are already here and the single pipe
  // joins 11 to 50, so added elements take other numbers, and sensors can refer to 11 or 50.
  return "[FUEL_SYSTEM]\nBingoFuel = 10\nReFuelFlow = 2\nDefaultDensity = 0.72\nFilling = 1, 1.0\nFilling = 1, 0.5\n"
         "Pipe = 1.0, 20, 11, 0, 50, 0\n" +
         pipes +
         "[TANK 1]\nCollision = \"~ftank02\"\nVolume_CoG = 100, 0.5, -0.7, -2.6\n"
         "[TANK_PORT 11]\nVolume = 0.2\nPosition = 0.5, -0.9, -2.6\n[end]\n[end]\n"
         "[ENGINE_FUEL_PORT 50]\nVolume = 0.1\nEngineID = 1\nPosition = 2.2, -0.4, -3.3\n[end]\n" +
         blocks + "[end]\n";
}

// Turns a position in aircraft axes into the axes of one part, using the plane's own aeroplane.
// Expected places are thus built with the same conversion the aeroplane offers, and a comparison
// tells whether the right part and the right coordinates were used, not whether the conversion
// itself is correct.
TVK::CVector3D inPart(CPlane* plane, int part, const TVK::CVector3D& acs)
{
  TVK::CVector3D out;
  // A failed conversion is recorded without stopping the test, and the vector is returned as it
  // then stands.
  EXPECT_EQ(plane->getAeroplane()->calcPosition_icsByPosition_acs(part, acs, out), TVK::RESULT_OK);
  return out;
}

// Reads the bomber's unchanged text and looks up elements by their numbers in it, so renumbering
// an element there or changing its values has to be followed here.
TEST_F(FuelElementsTest, TheShippedBomberPlacesItsElementsOnTheirPartsAndEngines)
{
  CPlane* bomber = built(shipped("bomber_a.txt"));
  TVK::CPipelineSystem* fuel = pipeline(bomber);
  ASSERT_NE(fuel, nullptr) << reportList();

  // The motor pump sits at engine 2 only, linked to it; the left engine port on its convex and engine.
  const TVK::SConnection& pump = *fuel->getElementConnection(90);
  EXPECT_EQ(pump.m_iItem, 9);
  EXPECT_EQ(pump.m_iEngine, 2);
  EXPECT_EQ(pump.m_iEngineLink, 1);
  // The expected point is given in aircraft axes and taken into part 9, the part already checked
  // above. A pump placed with the right coordinates but in another part's axes would differ here
  // wherever the two parts' axes do.
  EXPECT_NEAR((TVK::CVector3D(pump.m_Position) - inPart(bomber, 9, {2.0, -0.5, 3.3})).length(), 0.0, 1e-6);
  const TVK::SConnection& port = *fuel->getElementConnection(110);
  EXPECT_EQ(port.m_iItem, 8);
  EXPECT_EQ(port.m_iEngineLink, 1);
  // The electric pump and the tap are on their convexes, with no engine link.
  EXPECT_EQ(fuel->getElementConnection(80)->m_iItem, 8);
  EXPECT_EQ(fuel->getElementConnection(80)->m_iEngineLink, 0);
  EXPECT_EQ(fuel->getElementConnection(70)->m_iItem, 4);

  // A tank port takes its position, direction and tank in the tank's part.
  const TVK::SConnection& tankPort = *fuel->getElementConnection(11);
  EXPECT_EQ(tankPort.m_iItem, 4);
  EXPECT_EQ(tankPort.m_iTank, 1);
  EXPECT_NEAR((TVK::CVector3D(tankPort.m_Position) - inPart(bomber, 4, {0.5, -0.9, -2.6})).length(), 0.0, 1e-6);
  EXPECT_NEAR(TVK::CVector3D(tankPort.m_Direction).y, -1.0, 1e-12);
  // The cast is to a reference, so an element with another kind of specification throws
  // std::bad_cast here instead of letting the checks read a wrong type.
  const auto& portSpec = dynamic_cast<const TVK::CTankPortSpecification&>(*fuel->getElementSpecification(11));
  EXPECT_DOUBLE_EQ(portSpec.m_dUnusableQuantity, 4.0);
  EXPECT_DOUBLE_EQ(portSpec.m_dFullFlowQuantity, 20.0);
  // The port's volume of 0.3 is scaled by 0.001, litres to cubic metres, and one dimension then
  // serves as both length and diameter. The literal is a float widened to double because
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, and the double 0.3 is much further
  // than that from 0.3f.
  const double d = TVK::CMathematics::calcIsometricCylinderDimension(double(0.3f) * 0.001);
  EXPECT_DOUBLE_EQ(portSpec.getLength(), d);
  EXPECT_DOUBLE_EQ(portSpec.getDiameter(), d);

  // A tank's volumes in order, their centres in its part.
  const TVK::CTankSpecification& tank = *fuel->getPointerToTankByID(1)->getConstPointerToTankSpecification();
  // An assertion rather than an expectation, since the next lines index the volumes and would read
  // past the end of a shorter list.
  ASSERT_EQ(tank.getVolumeData().size(), 2u);
  EXPECT_DOUBLE_EQ(tank.getVolumeData()[0].m_dVolume, 300.0);
  // The float literals matter: -2.6f differs from -2.6 by about 1e-7, which is more than the 1e-9
  // allowed here. The port position above can use plain doubles because its tolerance is 1e-6.
  EXPECT_NEAR((tank.getVolumeData()[1].m_CenterOfGravity - inPart(bomber, 4, {0.5f, -0.65f, -2.6f})).length(), 0.0, 1e-9);
  ASSERT_EQ(tank.getNumConvexNames(), 1);
  EXPECT_STREQ(tank.getConvexName(0), "~ftank02");
  EXPECT_DOUBLE_EQ(tank.m_dFireRate, double(0.6f));

  // The selector's third state holds two connector lists; the fourth none.
  const auto& selector = dynamic_cast<const TVK::CSelectorSpecification&>(*fuel->getElementSpecification(50));
  // The states are looked up by their own numbers, not by a zero-based index: there are four of
  // them and at(4) still finds the last.
  ASSERT_EQ(selector.getStates().size(), 4u);
  EXPECT_EQ(selector.getStates().at(3).m_Connections, (std::vector<std::vector<int>>{{0, 2}, {1, 2}}));
  // A state that connects nothing still holds one list, which is empty. An outer vector with no
  // lists at all would not compare equal.
  EXPECT_EQ(selector.getStates().at(4).m_Connections, std::vector<std::vector<int>>(1));
  EXPECT_DOUBLE_EQ(selector.getStates().at(2).m_Position.getFirst(), 1.0);
  EXPECT_EQ(selector.m_Controls.m_iCommandID, 510);
  EXPECT_EQ(selector.m_Controls.m_iControlID, 1);

  // The pump's three control values are two positions; its valve and curve as written.
  const auto& electric = dynamic_cast<const TVK::CElectricPumpSpecification&>(*fuel->getElementSpecification(80));
  ASSERT_EQ(electric.m_Controls.m_Positions.size(), 2u);
  EXPECT_DOUBLE_EQ(electric.m_Controls.m_Positions[1].getFirst(), 1.0);
  // The second axis is zero here, which a position without a second value would show as well. The
  // hand pump in the next test has 0.5 in that place and tells the two apart.
  EXPECT_DOUBLE_EQ(electric.m_Controls.m_Positions[1].getSecond(), 0.0);
  EXPECT_EQ(electric.getLimit(), TVK::FLOW_LIMIT_FORWARD);
  // The pressure is held in pascals: 0.2 bar times 100000, starting from the float value.
  EXPECT_DOUBLE_EQ(electric.getPressure(), double(0.2f) * 100000.0);
  EXPECT_EQ(electric.m_Curve.getPointsCount(), 2);
  EXPECT_DOUBLE_EQ(electric.m_dNominalRPM, 5000.0);
  EXPECT_EQ(electric.m_Controls.m_iCommandID, 513);

  // The air port: pitot type, direction in its part.
  const auto& air = dynamic_cast<const TVK::COutPortSpecification&>(*fuel->getElementSpecification(120));
  EXPECT_EQ(air.m_iType, TVK::OUT_PORT_PITOT);
  EXPECT_EQ(fuel->getElementConnection(120)->m_iItem, 1);
  EXPECT_NEAR(TVK::CVector3D(fuel->getElementConnection(120)->m_Direction).length(), 1.0, 1e-12);
}

TEST_F(FuelElementsTest, MembersTakeTheirControlsAndPlaces)
{
  // A tap's two control values are positions on the first axis.
  CPlane* tapped = built(bomberWith("ControlPosition = 0, 1\n[end]\n[ELECTRIC_PUMP", "ControlPosition = 0.2, 0.8\n[end]\n[ELECTRIC_PUMP"));
  ASSERT_NE(pipeline(tapped), nullptr) << reportList();
  const auto& tap = dynamic_cast<const TVK::CTapSpecification&>(*pipeline(tapped)->getElementSpecification(70));
  // Two values make two positions with a zero second axis, 0.2 and 0.8 giving (0.2, 0) and (0.8,
  // 0), and not one position with both axes set.
  ASSERT_EQ(tap.m_Controls.m_Positions.size(), 2u);
  EXPECT_DOUBLE_EQ(tap.m_Controls.m_Positions[0].getFirst(), double(0.2f));
  EXPECT_DOUBLE_EQ(tap.m_Controls.m_Positions[0].getSecond(), 0.0);
  EXPECT_DOUBLE_EQ(tap.m_Controls.m_Positions[1].getFirst(), double(0.8f));
  EXPECT_DOUBLE_EQ(tap.m_Controls.m_Positions[1].getSecond(), 0.0);
  EXPECT_DOUBLE_EQ(tap.m_dTimeOpen, 1.5);

  // An air port with neither convex nor engine stays unplaced; a valve and a hand pump on convexes.
  CPlane* made = built(bomberWithFuelSystem(withBlocks(
    "[AIR_PORT 7]\nType = \"ATMOSPHERE\"\nVolume = 0.05\nPosition = 1, 1, 0\n[end]\n"
    "[VALVE 8]\nVolume = 0.1\nCollision = \"Fuse_Ctl_1\"\nPosition = 1, 0, 0\nValve = \"BACKWARD\", 1, \"psi\"\n[end]\n"
    "[HAND_PUMP 9]\nCollision = \"Fuse_Ctl_0\"\nPosition = 3, 0, 0\nPumpsCommandID = 7\nControlPosition = 0, 1, 0.5\n[end]\n")));
  TVK::CPipelineSystem* fuel = pipeline(made);
  ASSERT_NE(fuel, nullptr) << reportList();
  // The Position line alone does not place the port: with no part to convert into, its item stays
  // -1. This block gives no PitotDirection either, and the direction is the zero vector.
  EXPECT_EQ(fuel->getElementConnection(7)->m_iItem, -1);
  EXPECT_EQ(TVK::CVector3D(fuel->getElementConnection(7)->m_Direction).length(), 0.0);
  EXPECT_EQ(fuel->getElementType(8), TVK::PIPELINE_VALVE);
  EXPECT_EQ(fuel->getElementConnection(8)->m_iItem, 1);
  EXPECT_EQ(dynamic_cast<const TVK::CValveSpecification&>(*fuel->getElementSpecification(8)).getLimit(),
            TVK::FLOW_LIMIT_BACKWARD);
  EXPECT_EQ(fuel->getElementType(9), TVK::PIPELINE_HAND_PUMP_OR_FITTING);
  // A hand pump has an element type of its own but shares the electric pump's specification class,
  // so code that tells the two apart must look at the element type and not at the class.
  const auto& hand = dynamic_cast<const TVK::CElectricPumpSpecification&>(*fuel->getElementSpecification(9));
  ASSERT_EQ(hand.m_Controls.m_Positions.size(), 2u);
  // From the values 0, 1, 0.5 the third lands on the second axis of the second position.
  EXPECT_DOUBLE_EQ(hand.m_Controls.m_Positions[1].getSecond(), 0.5);
  EXPECT_EQ(fuel->getElementConnection(9)->m_iItem, 0);
}

// A connection placed on a convex a second time: the same place is no fault, another one is.
TEST_F(FuelElementsTest, AConnectionPlacedAgainOnItsConvexMustKeepItsPosition)
{
  CPlane* bomber = built(shipped("bomber_a.txt"));
  ASSERT_NE(pipeline(bomber), nullptr) << reportList();
  const TVK::CAeroplane& aeroplane = *bomber->getAeroplane();
  // The placing function is called directly here, outside a load of the aircraft, and its report
  // starts with the prefix of the block being read. The block is therefore opened first and its
  // prefix kept for the expected text. Clearing the reports afterwards lets the counts below cover
  // only the calls of this test.
  startBlockRead("bomber_a.txt", "FUEL_SYSTEM");
  const std::string prefix = refreshBlockErrorPrefix();
  TVK::CDebugInfo::clearReports();
  // The two points differ only in z, by 0.6, so a comparison that left out one axis could miss the
  // conflict.
  const TVK::CVector3D first(0.5, -0.9, -2.6), other(0.5, -0.9, -2.0);
  const TVK::CVector3D local = inPart(bomber, 4, first), moved = inPart(bomber, 4, other);
  // The same connection goes through all three calls: the first pass finds it unplaced, the second
  // finds it placed at the same point, and the last call brings the other point.
  TVK::SConnection connection;
  for (int time = 0; time < 2; ++time)
  {
    EXPECT_EQ(setPositionByCollisionName(*bomber, aeroplane, "~ftank02", first, connection), TVK::RESULT_OK) << time;
    EXPECT_EQ(connection.m_iItem, 4);
    // Exact equality is meant: the same input through the same conversion gives the same bits, and
    // the second pass must leave them as they were.
    EXPECT_EQ(TVK::CVector3D(connection.m_Position).x, local.x);
    EXPECT_EQ(TVK::CVector3D(connection.m_Position).y, local.y);
    EXPECT_EQ(TVK::CVector3D(connection.m_Position).z, local.z);
  }
  EXPECT_TRUE(TVK::CDebugInfo::getReports().empty());

  EXPECT_EQ(setPositionByCollisionName(*bomber, aeroplane, "~ftank02", other, connection), TVK::RESULT_BAD_INPUT);
  char expected[600];
  // The message quotes the refused point in aircraft axes, then that point and the kept one in the
  // part's axes, so both converted vectors are needed. If the text outgrew the buffer, snprintf
  // would cut it and the comparison below would fail.
  std::snprintf(expected, sizeof expected,
                "%sObject position in Aircraft is already initialized and differ!\n\nInput Convex: \"~ftank02\"\n"
                "Aircraft Part: 4\n\nInput position in ACS: (%f, %f, %f)\nCalculated position in ICS: (%f, %f, %f)\n"
                "Existing position in ICS: (%f, %f, %f)",
                prefix.c_str(), other.x, other.y, other.z, moved.x, moved.y, moved.z, local.x, local.y, local.z);
  const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
  // Exactly one report shows that the conflict is told once, and makes the index below valid.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 20);
  EXPECT_EQ(reports[0].m_sMethod, "setPositionByCollisionName");
  EXPECT_EQ(reports[0].m_sText, expected);
  EXPECT_EQ(TVK::CVector3D(connection.m_Position).z, local.z) << "the first place is kept";
}

TEST_F(FuelElementsTest, VirtualTanksTakeOnlyWhatTheyMayHave)
{
  // What a virtual tank may have: a name, an attached part, volumes and a protector. AttachToItem
  // gives it its part, so it builds without the Collision line that an ordinary tank needs.
  CPlane* made = built(bomberWithFuelSystem(withBlocks(
    "[TANK 2]\nName = \"Reserve\"\nVirtual = true\nAttachToItem = 1\nVolume_CoG = 20, 0, -0.2, 0\n"
    "Volume_CoG = 35, 0, -0.1, 0\nVolume_CoG = 50, 0, 0, 0\nProtector = 0.5\n[end]\n")));
  TVK::CPipelineSystem* fuel = pipeline(made);
  ASSERT_NE(fuel, nullptr) << reportList();
  const TVK::CTank& reserve = *fuel->getPointerToTankByID(2);
  EXPECT_STREQ(reserve.getName(), "Reserve");
  EXPECT_EQ(reserve.getItem(), 1);
  const TVK::CTankSpecification& spec = *reserve.getConstPointerToTankSpecification();
  EXPECT_EQ(spec.getNumConvexNames(), 0);
  EXPECT_DOUBLE_EQ(spec.m_dProtector, 0.5);
  // Its volumes in their order, the centres in the attached part.
  ASSERT_EQ(spec.getVolumeData().size(), 3u);
  for (int i = 0; i < 3; ++i)
  {
    // The three volumes are 20, 35 and 50, with centres at y = -0.2, -0.1 and 0, so a swapped pair
    // shows up in both checks.
    EXPECT_DOUBLE_EQ(spec.getVolumeData()[std::size_t(i)].m_dVolume, 20.0 + 15.0 * i);
    EXPECT_NEAR((spec.getVolumeData()[std::size_t(i)].m_CenterOfGravity - inPart(made, 1, {0, -0.2f + 0.1f * float(i), 0})).length(),
                0.0, 1e-6);
  }

  // Three forbidden variables stand in one block to show that reading goes on after the first
  // refusal. The plane itself is not needed, as the outcome is read from the reports.
  built(bomberWithFuelSystem(withBlocks("[TANK 2]\nVirtual = true\nCollision = \"~ftank01\"\nAttachToItem = 1\n"
                                        "FireRate = 1\nVolume_CoG = 50, 0, 0, 0\nLeakArgIdx = 3\n[end]\n")));
  std::vector<std::string> refused;
  for (const auto& [level, text] : m_Reports)
    if (level == 17)
      refused.push_back(text.substr(text.find("Block [")));
  // Comparing the whole list fixes the number and order of the refusals as well as their texts.
  EXPECT_EQ(refused, (std::vector<std::string>{"Block [FUEL_SYSTEM]->[TANK=2]:\n\nVirtual Tank must not have Collision!",
                                               "Block [FUEL_SYSTEM]->[TANK=2]:\n\nVirtual Tank must not have FireRate!",
                                               "Block [FUEL_SYSTEM]->[TANK=2]:\n\nVirtual Tank must not have LeakArgIdx!"}))
    << reportList();
  EXPECT_TRUE(reported(12, "Fuel System is not initialized!"));
}

TEST_F(FuelElementsTest, FaultsOfElementsAreReportedUnderTheirBlocks)
{
  // Left open on purpose: each case adds its own lines and then the end that closes the tank.
  const std::string tank2 = "[TANK 2]\nVolume_CoG = 50, 0, 0, 0\n";
  struct SCase
  {
    std::string m_sBlocks;
    int m_iLevel;
    std::string m_sText;
  };
  // The number after "Unknown Internal Block" counts the inner blocks from 1 and is not the
  // block's own number: VENT 22 is reported as #1. In the motor pump case the convex has already
  // set part 4 when engine 2 asks for part 9, the part on which the shipped bomber's pump sits.
  const SCase cases[] = {
    {tank2 + "Collision = \"~ftank02\"\nCollision = \"~ftank03\"\n[end]\n", 20,
     "Block [FUEL_SYSTEM]->[TANK=2]:\n\nA Tank can not belong to different Aircraft Parts!\n\n"
     "Convex \"~ftank02\"is on the Item with ID = 4\nConvex \"~ftank03\" is on the Item with ID = 5"},
    {tank2 + "AttachToItem = 1\nCollision = \"~ftank02\"\n[end]\n", 20,
     "Block [FUEL_SYSTEM]->[TANK=2]:\n\nA Tank can not belong to different Aircraft Parts!\n\n"
     "AttachToItem = 1\nConvex \"~ftank02\" is on the Item with ID = 4"},
    {tank2 + "Collision = \"~ftank09\"\n[end]\n", 24,
     "Block [FUEL_SYSTEM]->[TANK=2]:\n\nThis Aircraft does not have a Convex \"~ftank09\"!"},
    {tank2 + "[end]\n", 17,
     "Block [FUEL_SYSTEM]->[TANK=2]:\n\nThe number of variables \"Collision\" is less than allowed!\n"
     "Number of variables: 0\nThere should be at least 1 variable(s) \"Collision\""},
    {tank2 + "Collision = \"~ftank03\"\n[TANK_PORT 21]\nVolume = 0.1\nPosition = 0, 0, 0\nOutDirection = 0, 0, 0\n[end]\n[end]\n",
     14, "Block [FUEL_SYSTEM]->[TANK=2]->[TANK_PORT=21]:\n\nOutDirection vector is zero!"},
    {tank2 + "Collision = \"~ftank03\"\n[VENT 22]\n[end]\n[end]\n", 19,
     "Block [FUEL_SYSTEM]->[TANK=2]:\n\nUnknown Internal Block #1 found!\nInternal Block name: \"VENT\""},
    {"[MOTOR_PUMP 6]\nVolume = 0.1\nEngineID = 2\nCollision = \"~ftank02\"\nPosition = 2, 0, 3\nNominalRPM = 100\n"
     "QH_Point = 0, 1\n[end]\n",
     19, "Block [FUEL_SYSTEM]->[MOTOR_PUMP=6]:\n\nThe Aircraft Part #4 is already defined\nbut Engine #2 belongs to another Aircraft Part #9!"},
    {"[ELECTRIC_PUMP 6]\nVolume = 0.1\nCollision = \"Fuse_Ctl_0\"\nPosition = 2, 0, 3\nNominalRPM = 100\n[end]\n", 17,
     "Block [FUEL_SYSTEM]->[ELECTRIC_PUMP=6]:\n\nThe number of variables \"QH_Point\" is less than allowed!\n"
     "Number of variables: 0\nThere should be at least 1 variable(s) \"QH_Point\""},
    {"[AIR_PORT 6]\nType = \"PITOT\"\nVolume = 0.1\nCollision = \"Fuse_Ctl_0\"\nPosition = 2, 0, 0\nPitotDirection = 0, 0, 0\n[end]\n",
     14, "Block [FUEL_SYSTEM]->[AIR_PORT=6]:\n\nPitotDirection vector is zero!"},
    {"[ENGINE_FUEL_PORT 6]\nVolume = 0.1\nEngineID = 3\nPosition = 2, 0, 0\n[end]\n", 16,
     "Block [FUEL_SYSTEM]->[ENGINE_FUEL_PORT=6]:\n\nThe pointer to the Engine #3 is NULL!"},
    {"[SELECTOR 6]\nCollision = \"Fuse_Ctl_0\"\nPosition = 2, 0, 0\nSelectorsCommandID = 1\nControlID = 1\n[GATE 1]\n[end]\n[end]\n",
     19, "Block [FUEL_SYSTEM]->[SELECTOR=6]:\n\nUnknown Internal Block #1 found!\nInternal Block name: \"GATE\""},
    {"[TAP 6]\nVolume = 0.1\nCollision = \"Fuse_Ctl_0\"\nPosition = 2, 0, 0\n[end]\n[VALVE 7]\nVolume = 0.1\n"
     "Collision = \"Fuse_Ctl_0\"\nPosition = 2, 0, 0\nValve = \"NONE\", 1, \"bar\"\n[end]\n[VALVE 6]\nVolume = 0.1\n"
     "Collision = \"Fuse_Ctl_0\"\nPosition = 1, 0, 0\nValve = \"SOMETIMES\", 1, \"bar\"\n[end]\n",
     19, "Block [FUEL_SYSTEM]->[VALVE=6]:\n\nUnknown flow limitation type!\n\nCheck this text: \"SOMETIMES\""},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sText);
    // Each case builds a bomber of its own, so a refused system cannot affect the next case.
    CPlane* made = built(bomberWithFuelSystem(withBlocks(c.m_sBlocks)));
    EXPECT_EQ(pipeline(made), nullptr);
    // Two reports are expected: the element's, with the path of its block, and the system's, since
    // one bad element leaves the plane without any pipeline.
    EXPECT_TRUE(reported(c.m_iLevel, c.m_sText)) << reportList();
    EXPECT_TRUE(reported(12, "Block [FUEL_SYSTEM]:\n\nFuel System is not initialized!")) << reportList();
  }
}

// Gives null for an element of another kind where a reference cast would throw, so a test can
// assert on the result. The specification stays with the pipeline and is not to be deleted.
template <class Specification>
const Specification* sensorSpec(TVK::CPipelineSystem& fuel, int number)
{
  return dynamic_cast<const Specification*>(fuel.getElementSpecification(number));
}

TEST_F(FuelElementsTest, TheShippedBomberMeasuresPressureAndFlowAtItsEnginePorts)
{
  CPlane* made = built(shipped("bomber_a.txt"));
  TVK::CPipelineSystem* fuel = pipeline(made);
  ASSERT_NE(fuel, nullptr) << reportList();
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  // Each row is a sensor, the port it measures at and the engine it belongs to. The connector is
  // stored as a pair, the port's number and then the connector's index on it, here 0.
  for (const auto& [number, port, engine] : {std::tuple{141, 110, 1}, std::tuple{142, 111, 2}})
  {
    SCOPED_TRACE(number);
    EXPECT_EQ(fuel->getElementType(number), TVK::PIPELINE_PRESSURE_SENSOR);
    const TVK::SConnection& connection = *fuel->getElementConnection(number);
    EXPECT_EQ(connection.m_PipeConnector[0], port);
    EXPECT_EQ(connection.m_PipeConnector[1], 0);
    EXPECT_EQ(connection.m_iEngine, engine);
    // Having an engine gives the sensor no part: its item stays -1, unlike the pumps and ports
    // above.
    EXPECT_EQ(connection.m_iItem, -1);
    const auto* spec = sensorSpec<TVK::CPressureSensorSpecification>(*fuel, number);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->m_iType, TVK::PRESSURE_GAUGE);
    EXPECT_DOUBLE_EQ(spec->getUpper(), 1.0);
    // The stored rate leads from SI units to the scale of the gauge, the inverse of the unit's
    // size: 100000 Pa times 1/100000 reads 1.0, which is the upper end of this range.
    EXPECT_DOUBLE_EQ(spec->getRate(), 1.0 / 100000.0);
    ASSERT_EQ(spec->getFilterSpecification().getNumFilters(), 1);
    const auto* filter =
      dynamic_cast<const TVK::CAperiodicFilterSpecification*>(spec->getFilterSpecification().getFilter(0));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getType(), TVK::FILTER_APERIODIC);
    EXPECT_DOUBLE_EQ(filter->m_dResponseTime, double(0.5f));
  }
  EXPECT_EQ(fuel->getElementType(151), TVK::PIPELINE_FLOW_SENSOR);
  const auto* flow = sensorSpec<TVK::CFlowSensorSpecification>(*fuel, 151);
  ASSERT_NE(flow, nullptr);
  EXPECT_DOUBLE_EQ(flow->getUpper(), 300.0);
  // One litre per hour is 0.001/3600 cubic metres per second, so the rate is 3600000, and a flow
  // of about 0.0000833 cubic metres per second reads 300, the top of the range.
  EXPECT_DOUBLE_EQ(flow->getRate(), 1.0 / (0.001 / 3600.0));
  EXPECT_EQ(fuel->getElementConnection(151)->m_iEngine, -1);
}

TEST_F(FuelElementsTest, SensorsKeepTheirIndicatorsAndFiltersInOrder)
{
  // The Indicator lines are spread among the others and in no numerical order, so the check below
  // fails if the list is sorted or if a line in between starts it anew.
  CPlane* made = built(bomberWithFuelSystem(withBlocks(
    "[FLOW_SENSOR 7]\nIndicator = 3, 1\nRange = 0, 5, \"l/min\"\nIndicator = 1, 2\nPipeConnector = 50, 1\n"
    "Indicator = 2, 0\n[end]\n"
    "[PRESSURE_SENSOR 8]\nType = \"ABSOLUTE\"\nPipeConnector = 11, 0\nRange = 0, 5, \"psi\"\n"
    "[FILTER 1]\nType = \"APERIODIC\"\nResponseTime = 0.5\n[end]\n[FILTER 2]\nType = \"LINEAR\"\nTimeConstant = 2\n"
    "[end]\n[end]\n")));
  TVK::CPipelineSystem* fuel = pipeline(made);
  ASSERT_NE(fuel, nullptr) << reportList();
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  const TVK::SConnection& flow = *fuel->getElementConnection(7);
  EXPECT_EQ(flow.m_Indicators, (std::vector<std::pair<int, int>>{{3, 1}, {1, 2}, {2, 0}}));
  EXPECT_EQ(flow.m_PipeConnector[0], 50);
  EXPECT_EQ(flow.m_PipeConnector[1], 1);
  double rate = 0.0;
  // The library gives the size of a unit in SI, and the specification must hold its reciprocal.
  // The same variable is filled again for psi before the pressure check.
  ASSERT_EQ(TVK::CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate("l/min", rate), TVK::RESULT_OK);
  EXPECT_DOUBLE_EQ(sensorSpec<TVK::CFlowSensorSpecification>(*fuel, 7)->getRate(), 1.0 / rate);

  const auto* pressure = sensorSpec<TVK::CPressureSensorSpecification>(*fuel, 8);
  ASSERT_NE(pressure, nullptr);
  EXPECT_EQ(pressure->m_iType, TVK::PRESSURE_ABSOLUTE);
  // No engine is named for this sensor and it measures at a tank port, so the engine stays -1.
  EXPECT_EQ(fuel->getElementConnection(8)->m_iEngine, -1);
  ASSERT_EQ(TVK::CPressureSensorSpecification::getUnitsToPascalsRate("psi", rate), TVK::RESULT_OK);
  EXPECT_DOUBLE_EQ(pressure->getRate(), 1.0 / rate);
  const TVK::CProtectedFilterSpecification& filters = pressure->getFilterSpecification();
  ASSERT_EQ(filters.getNumFilters(), 2);
  EXPECT_EQ(filters.getFilter(0)->getType(), TVK::FILTER_APERIODIC);
  EXPECT_EQ(filters.getFilter(1)->getType(), TVK::FILTER_LINEAR);
}

TEST_F(FuelElementsTest, AQuantitySensorsDirectionIsTakenIntoItsTanksPart)
{
  // The sensor names no part, only tank 2, and that tank's AttachToItem = 3 decides whose axes the
  // direction is converted into. Making the tank virtual allows part 3 to be chosen without a
  // convex.
  CPlane* made = built(bomberWithFuelSystem(withBlocks(
    "[TANK 2]\nVirtual = true\nAttachToItem = 3\nVolume_CoG = 50, 0, 0, 0\n[end]\n"
    "[QUANTITY_SENSOR 9]\nRange = 0, 5, \"imp.gal\"\nTankID = 2\nDirection = 0, 0, -1\n[end]\n")));
  TVK::CPipelineSystem* fuel = pipeline(made);
  ASSERT_NE(fuel, nullptr) << reportList();
  EXPECT_EQ(fuel->getElementConnection(9)->m_iItem, -1);
  const auto* spec = sensorSpec<TVK::CQuantitySensorSpecification>(*fuel, 9);
  ASSERT_NE(spec, nullptr);
  TVK::CVector3D down;
  ASSERT_EQ(made->getAeroplane()->calcVector3D_icsByVector3D_acs(3, TVK::CVector3D(0, 0, -1), down), TVK::RESULT_OK);
  // The converted vector is divided by its length because the specification keeps a unit
  // direction.
  EXPECT_NEAR((spec->getMeasuringDirection() - down * (1.0 / down.length())).length(), 0.0, 1e-12);
}

TEST_F(FuelElementsTest, AFailedSensorClosesTheFuelSystem)
{
  const std::string closed = "Block [FUEL_SYSTEM]:\n\nFuel System is not initialized!";
  struct SCase
  {
    const char* m_sBlock;
    // The sensor's own report; none for a unit or type the library does not know.
    const char* m_sReport;
  };
  // The first four cases fail on a word: an unknown unit, an unknown type, then "bar" for a flow
  // and "l/h" for a quantity, units that exist but measure something else. In the last case the
  // valid filter counts as block 1, so the stranger after it is reported as #2.
  const SCase cases[] = {
    {"[PRESSURE_SENSOR 8]\nType = \"GAUGE\"\nPipeConnector = 11, 0\nRange = 0, 5, \"furlong\"\n[end]\n", nullptr},
    {"[PRESSURE_SENSOR 8]\nType = \"SIDEWAYS\"\nPipeConnector = 11, 0\nRange = 0, 5, \"bar\"\n[end]\n", nullptr},
    {"[FLOW_SENSOR 8]\nPipeConnector = 11, 0\nRange = 0, 5, \"bar\"\n[end]\n", nullptr},
    {"[QUANTITY_SENSOR 8]\nTankID = 1\nRange = 0, 5, \"l/h\"\n[end]\n", nullptr},
    {"[FLOW_SENSOR 8]\nPipeConnector = 11, 0\nRange = 0, 5, \"l/s\"\n[SMOOTH 1]\n[end]\n[end]\n",
     "Block [FUEL_SYSTEM]->[FLOW_SENSOR=8]:\n\nUnknown Internal Block #1 found!\nBlock name: \"SMOOTH\""},
    {"[PRESSURE_SENSOR 8]\nType = \"GAUGE\"\nPipeConnector = 11, 0\nRange = 0, 5, \"bar\"\n[FILTER 1]\n"
     "Type = \"LINEAR\"\nTimeConstant = 1\n[end]\n[SMOOTH 2]\n[end]\n[end]\n",
     "Block [FUEL_SYSTEM]->[PRESSURE_SENSOR=8]:\n\nUnknown Internal Block #2 found!\nBlock name: \"SMOOTH\""},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sBlock);
    CPlane* made = built(bomberWithFuelSystem(withBlocks(c.m_sBlock)));
    EXPECT_EQ(pipeline(made), nullptr);
    EXPECT_TRUE(reported(12, closed)) << reportList();
    if (c.m_sReport)
    {
      // The exact counts need m_Reports to hold this build's reports alone: two when the sensor
      // has a report of its own, otherwise just the system's closing one.
      EXPECT_EQ(m_Reports.size(), 2u) << reportList();
      EXPECT_TRUE(reported(19, c.m_sReport)) << reportList();
    }
    else
      EXPECT_EQ(m_Reports.size(), 1u) << reportList();
  }
}
} // namespace
