// The aircraft type registry over the shipped flight-model files: type numbers, the aircraft
// tables they must agree with, and files that are malformed.
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

using namespace TVK;

namespace
{
using flighttest::sourceFile;

// Reads in binary mode so that line ends reach the caller unchanged: the malformed-file cases
// search for text with "\n" in it. A file that can't be opened gives an empty string and no error
// of its own, so for a file about to be edited the failure shows up only when the search for the
// text to replace finds nothing.
std::string fileText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PlaneTypesTest : public ::testing::Test
{
protected:
  // The reports and the log sink belong to CDebugInfo as a whole, not to a test. Clearing the
  // reports here lets a test count exactly those it caused, and the empty sink keeps expected
  // errors out of the test output.
  void SetUp() override
  {
    CDebugInfo::clearReports();
    CDebugInfo::setLogSink([](const std::string&) {});
  }
  // Loaded types are static state of CAeroplane and would outlive the test, so they are dropped
  // here. The first test depends on this, as it expects "fighter_a" to be unknown before its own
  // load.
  void TearDown() override
  {
    CAeroplane::clearPlaneTypes();
    CDebugInfo::setLogSink(nullptr);
  }
  // Returns the number of types registered, not the number of lines read: 5 for the shipped table,
  // 4 when one flight-model file is refused.
  int loadShipped() { return CAeroplane::loadPlaneTypes(sourceFile("data/FlightModels/PlaneTypes.txt").c_str()); }
};

// The multi-engine types and their engine counts, as the aircraft's engine table has them.
int enginesOfType(int type)
{
  // Type 12 stands in the twins as well, so the test for three engines has to come first. Type 30
  // gives 2, while 38 and 78, in neither case, give 1.
  static const std::set<int> twins = {7, 10, 12, 15, 19, 21, 25, 26, 29, 30, 55, 57, 59, 64, 75, 80, 81, 83, 84};
  return type == 12 ? 3 : (twins.count(type) ? 2 : 1);
}

// The rest attitude by type (pitch in degrees, height in metres), as the aircraft places it.
void restAttitude(int type, double& pitch, double& height)
{
  // No type stands in two rows. The loop below doesn't stop at a match, so with a duplicate the
  // later row would win without notice.
  static const struct
  {
    std::set<int> m_Types;
    double m_dPitch, m_dHeight;
  } rows[] = {
    {{1, 8, 33}, 12, 1.6},       {{4}, 11, 2.0},        {{5, 22}, 11, 1.4},       {{7, 21}, 12.5, 2.15},
    {{10, 26}, 9, 2.5},          {{12}, 12, 2.42},      {{15, 25, 29}, 10.6, 2.0}, {{16}, 14.4, 2.0},
    {{19, 80}, 11.3, 2.4},       {{28, 36, 67}, 12.5, 1.9}, {{30, 84}, 3.35, 2.272}, {{31}, 5.2, 1.805},
    {{32, 60, 61}, 11.5, 1.2},   {{51}, 14, 1.1},       {{52, 62}, 12, 1.85},     {{53, 56, 68}, 12, 2.05},
    {{54, 65}, 12.9, 1.82},      {{55, 81}, 0.5, 1.8},  {{57}, 7, 2.0},           {{58, 75}, 11.6, 2.06},
    {{59}, 3.35, 2.5},           {{63}, 9.7, 1.964},    {{64}, 11.5, 2.95},       {{71}, 11.5, 2.15},
    {{78}, 0, 0.48},             {{82}, 10, 1.7},       {{100}, 0, 0.92},
  };
  // The values for a type without a row, such as 38. Type 30 has one, and ends with 3.35 degrees
  // and 2.272 metres instead.
  pitch = 10.0;
  height = 2.0;
  for (const auto& row : rows)
    if (row.m_Types.count(type))
      pitch = row.m_dPitch, height = row.m_dHeight;
}

// The points are x, y, z. By the checks below x is positive towards the nose, and z is negative
// for the first main wheel and positive for the second. In the rows given, the second point lies
// lower than the first, as with -1.295 and -1.452 for the fighter.
struct SWheelRow
{
  int m_iItem;
  double m_dRadius;
  double m_First[3];
  double m_Second[3];
};

struct SShippedType
{
  const char* m_szClass;
  int m_iType;
  int m_iContentType;
  // The least item count the aircraft's named-part table needs.
  int m_iItems;
  // The wheels as the aircraft's wheel table has them; for a type without given rows, only the shape.
  std::vector<SWheelRow> m_Wheels;
  // Held apart from m_Wheels because a type may have wheels without given rows: bomber_a has an
  // empty list and a count of 3. Where rows are given, their number must not exceed this count,
  // which is what guards the indexing in the wheel comparison.
  int m_iWheelCount;
  // 1 tail wheel, 2 nose wheel, 0 none.
  int m_iThirdWheel;
};

// Wheels are listed as first main wheel, second main wheel, then the third wheel if there is one,
// since they are compared by position with the loaded data. A new shipped type needs a row here
// and also changes the literal counts of 5 and 4 in the tests.
const SShippedType SHIPPED[] = {
  {"fighter_a", 1, 1, 28,
   {{23, 0.329, {0.598, -1.295, -1.355}, {0.646, -1.452, -1.354}},
    {24, 0.329, {0.598, -1.295, 1.355}, {0.646, -1.452, 1.354}},
    {27, 0.149, {-4.489, -0.354, 0}, {-4.518, -0.415, 0}}},
   3, 1},
  {"bomber_a", 7, 1, 32, {}, 3, 1},
  {"twin_a", 30, 1, 31,
   {{26, 0.562, {-0.648, -1.344, -2.589}, {-0.648, -1.571, -2.589}},
    {27, 0.562, {-0.648, -1.344, 2.589}, {-0.648, -1.571, 2.589}},
    {30, 0.331, {3.577, -1.766, 0}, {3.621, -2.015, 0}}},
   3, 2},
  {"biplane_a", 38, 2, 34,
   {{33, 0.343, {0.289, -1.159, -0.773}, {0.289, -1.253, -0.773}},
    {29, 0.343, {0.289, -1.159, 0.773}, {0.289, -1.253, 0.773}}},
   2, 0},
  {"drone_a", 78, 1, 11, {}, 0, 0},
};
} // namespace

TEST_F(PlaneTypesTest, ShippedClassNamesHaveTheirNumbers)
{
  // This is asked before any load, so 100 is the size of the number range and not a count of
  // registered types.
  EXPECT_EQ(CAeroplane::getPlaneTypesTotal(), 100);
  // 0 is the answer for an unknown class, which is why the type table may not give 0 to an
  // aircraft.
  EXPECT_EQ(CAeroplane::getPlaneType("fighter_a"), 0) << "nothing before a load";
  EXPECT_EQ(loadShipped(), 5);
  for (const SShippedType& shipped : SHIPPED)
    EXPECT_EQ(CAeroplane::getPlaneType(shipped.m_szClass), shipped.m_iType) << shipped.m_szClass;
  // Names must match exactly: a different case, a trailing blank or an empty name all count as
  // unknown.
  for (const char* unknown : {"", "Fighter_A", "fighter_a ", "fighter_b", "CPlane"})
    EXPECT_EQ(CAeroplane::getPlaneType(unknown), 0) << unknown;
  EXPECT_EQ(CAeroplane::getPlaneType(nullptr), 0);
  // One line comes back for each line of the type table. A refused type keeps its line too, with
  // m_bRegistered false and the reason filled in; here all five must be registered with no reason.
  const auto lines = CAeroplane::getPlaneTypeLines();
  ASSERT_EQ(lines.size(), 5u);
  for (const SPlaneTypeLine& line : lines)
  {
    EXPECT_TRUE(line.m_bRegistered) << line.m_sReason;
    EXPECT_EQ(line.m_sReason, "");
  }
  EXPECT_TRUE(CDebugInfo::getReports().empty());

  // The count of live aircraft is global, so the test compares it with its value at the start and
  // doesn't assume zero.
  const int before = g_nNumPlanes;
  // The caller owns the new aircraft. Its destruction must lower g_nNumPlanes again, which is
  // checked after the reset further down.
  std::unique_ptr<CAeroplane> plane(CAeroplane::createAeroplane(1));
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(g_nNumPlanes, before + 1);
  EXPECT_EQ(plane->getPlaneType(), 1);
  EXPECT_EQ(plane->getModelName(), "Fighter A");
  EXPECT_EQ(plane->getContentType().getContentType(), CContentType::CONTENT_WWII);
  EXPECT_EQ(plane->getItemsCount(), 28);
  EXPECT_EQ(plane->getEnginesCount(), 1);
  // Two kinds of number give null: 2, 85, 99 and 100 lie within the range but have no loaded type,
  // while 0, 101 and -1 lie outside it.
  for (int type : {0, 2, 85, 99, 100, 101, -1})
    EXPECT_EQ(CAeroplane::createAeroplane(type), nullptr) << type;
  plane.reset();
  EXPECT_EQ(g_nNumPlanes, before);

  // Closing the mission empties the registry, so type 1, which could be built a moment ago, now
  // gives null. The aircraft was released first, and the count was checked before this call could
  // affect it.
  closeMissionState();
  EXPECT_EQ(CAeroplane::getPlaneType("fighter_a"), 0) << "a closed mission forgets the types";
  EXPECT_EQ(CAeroplane::createAeroplane(1), nullptr);
}

TEST_F(PlaneTypesTest, ShippedDataAgreesWithTheAircraftTables)
{
  ASSERT_EQ(loadShipped(), 5);
  for (const SShippedType& shipped : SHIPPED)
  {
    SCOPED_TRACE(shipped.m_szClass);
    const auto data = CAeroplane::getPlaneData(shipped.m_iType);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_iType, shipped.m_iType);
    EXPECT_EQ(data->m_iContentType, shipped.m_iContentType);
    EXPECT_EQ(int(data->m_Engines.size()), enginesOfType(shipped.m_iType));
    // The expected pitch is in degrees and the loaded one in radians: 12 degrees for the fighter
    // becomes about 0.2094. The small tolerance covers that conversion; the height isn't converted
    // and so is compared exactly.
    double pitch = 0, height = 0;
    restAttitude(shipped.m_iType, pitch, height);
    EXPECT_NEAR(data->m_dRestPitch, pitch * g_DegToRad, 1e-12);
    EXPECT_EQ(data->m_dRestHeight, height);
    EXPECT_EQ(int(data->m_Items.size()), shipped.m_iItems);
    // A named part refers to its item by index, so an index equal to the item count would already
    // point past the last item.
    for (const SNamedPartData& part : data->m_Parts)
      EXPECT_LT(part.m_iItem, shipped.m_iItems) << part.m_sName;

    // Has to stop the test on a mismatch, because the code below indexes the loaded wheels by
    // position.
    ASSERT_EQ(int(data->m_Wheels.size()), shipped.m_iWheelCount);
    // Runs only for types with given rows. For bomber_a it does nothing, and the mirror and
    // centre-line checks below are all that covers its wheels.
    for (std::size_t w = 0; w < shipped.m_Wheels.size(); ++w)
    {
      const SWheelRow& row = shipped.m_Wheels[w];
      const SWheelData& wheel = data->m_Wheels[w];
      EXPECT_EQ(wheel.m_iItem, row.m_iItem);
      EXPECT_EQ(wheel.m_dRadius, row.m_dRadius);
      for (int k = 0; k < 3; ++k)
      {
        EXPECT_EQ(wheel.m_First[k], row.m_First[k]);
        EXPECT_EQ(wheel.m_Second[k], row.m_Second[k]);
      }
    }
    // The main wheels mirror each other; the third wheel sits on the centre line.
    if (shipped.m_iWheelCount >= 2)
    {
      // The order is part of the data's contract: the wheel with negative z comes first. For
      // twin_a the z values are -2.589 and 2.589. Exact comparison works because both sides are
      // written with the same digits and differ only in sign.
      const SWheelData& left = data->m_Wheels[0];
      const SWheelData& right = data->m_Wheels[1];
      EXPECT_LT(left.m_First[2], 0.0);
      EXPECT_EQ(right.m_First[2], -left.m_First[2]);
      EXPECT_EQ(right.m_Second[2], -left.m_Second[2]);
      EXPECT_EQ(right.m_First[0], left.m_First[0]);
      EXPECT_EQ(right.m_dRadius, left.m_dRadius);
    }
    if (shipped.m_iWheelCount == 3)
    {
      const SWheelData& third = data->m_Wheels[2];
      EXPECT_EQ(third.m_First[2], 0.0);
      // Compares two truth values, so it fails in both directions: a nose wheel placed aft and a
      // tail wheel placed forward. The fighter has x = -4.489 and kind 1, twin_a x = 3.577 and
      // kind 2.
      EXPECT_EQ(third.m_First[0] > 0.0, shipped.m_iThirdWheel == 2);
    }
    // Each wheel is an item named as a wheel of the hit model.
    for (const SWheelData& wheel : data->m_Wheels)
    {
      const SItemData& item = data->m_Items[std::size_t(wheel.m_iItem)];
      // rfind with position 0 can match only at the start, so this is a prefix test: "WheelL_0"
      // passes, a name with "Wheel" further in doesn't.
      EXPECT_EQ(item.m_sName.rfind("Wheel", 0), 0u) << item.m_sName;
      EXPECT_NE(item.m_uRoles & ITEM_ROLE_WHEEL, 0u);
    }
    // Every item's name is one of its named parts.
    for (const SItemData& item : data->m_Items)
    {
      // An item may go unnamed. The fighter's item 26 has no named part at all, so a name on it
      // would fail the check below.
      if (item.m_sName.empty())
        continue;
      bool named = false;
      // Index and name must agree in the same part; the same name on another item doesn't count.
      for (const SNamedPartData& part : data->m_Parts)
        named = named || (part.m_iItem == item.m_iIndex && part.m_sName == item.m_sName);
      EXPECT_TRUE(named) << item.m_sName;
    }
  }
}

TEST_F(PlaneTypesTest, NamedPartsFollowTheHitModelTables)
{
  ASSERT_EQ(loadShipped(), 5);
  struct SRow
  {
    int m_iItem, m_iPart;
    const char* m_szName;
  };
  // The whole table of type 78, in order.
  const SRow drone[] = {
    {0, 0, "^_Fuse_Ctl_0"},   {0, 1, "^_Fuse_Ctl_1"},   {0, 2, "^_Fuse_Ctl_2"},   {0, 3, "^_Fuse_Ctl_3"},
    {0, 4, "^_Fuse_Ctl_4"},   {0, 5, "^_Fuse_Ctl_5"},   {0, 6, "^_Fuse_Ctl_6"},   {0, 7, "^_Fuse_Ctl_7"},
    {0, 8, "^_WingL_In_0"},   {0, 9, "^_WingR_In_0"},   {0, 10, "~ammo"},         {0, 10, "~ftank01"},
    {1, 0, "^_Fuse_Ctl_10"},  {1, 1, "^_Fuse_Ctl_11"},  {1, 2, "^_Fuse_Ctl_8"},   {1, 3, "^_Fuse_Ctl_9"},
    {1, 4, "^_EngFin_Ctl_0"}, {1, 5, "^_Fin_Ctl_0"},    {1, 6, "^_Stab_L_0"},     {1, 7, "^_Stab_R_0"},
    {1, 8, "~oxygen01"},      {1, 8, "~oxygen02"},      {2, 0, "^_WingL_Out_0"},  {3, 0, "^_WingR_Out_0"},
    {4, 0, "^_EngCowl_Ctl_0"}, {4, 0, "^_EngCowl_Ctl_1"}, {4, 1, "^_EngCowl_Ctl_2"}, {4, 2, "~eng01"},
    {5, 0, "^_Fin_Ctl_1"},    {6, 0, "^_Rudder_Ctl_0"}, {7, 0, "^_Stab_L_1"},     {8, 0, "^_Stab_R_1"},
    {9, 0, "^_Elev_L_0"},     {10, 0, "^_Elev_R_0"},
  };
  const auto data78 = CAeroplane::getPlaneData(78);
  ASSERT_NE(data78, nullptr);
  // Equal sizes together with the comparison by index leave no room for extra, missing or
  // reordered parts. Item and part numbers don't form a unique key: item 0, part 10 carries both
  // "~ammo" and "~ftank01".
  ASSERT_EQ(data78->m_Parts.size(), std::size(drone));
  for (std::size_t i = 0; i < std::size(drone); ++i)
  {
    EXPECT_EQ(data78->m_Parts[i].m_iItem, drone[i].m_iItem) << i;
    EXPECT_EQ(data78->m_Parts[i].m_iPart, drone[i].m_iPart) << i;
    EXPECT_EQ(data78->m_Parts[i].m_sName, drone[i].m_szName) << i;
  }
  // The rows the tables give of type 1.
  const SRow fighter[] = {
    {0, 0, "EngCowl_Ctl_0"}, {0, 4, "Fuse_Ctl_0"}, {0, 4, "~Instr_L"}, {0, 7, "WingL_In_0"}, {0, 11, "Blister0"},
    {0, 12, "Eng0_Spin0"},   {0, 13, "Eng0_Blade1"}, {0, 16, "~eng01"}, {0, 16, "~gun01_ammo"}, {1, 0, "Fuse_Ctl_5"},
    {2, 1, "~ftank01"},      {10, 0, "Ailer_L_0"}, {18, 0, "Blister1"}, {19, 0, "GearL_0"},   {23, 0, "WheelL_0"},
    {27, 0, "WheelC_0"},
  };
  const auto data1 = CAeroplane::getPlaneData(1);
  ASSERT_NE(data1, nullptr);
  for (const SRow& row : fighter)
  {
    // These rows are only a sample of the fighter's table, so each is looked for anywhere in the
    // list, and neither order nor further parts matter.
    bool found = false;
    for (const SNamedPartData& part : data1->m_Parts)
      found = found || (part.m_iItem == row.m_iItem && part.m_iPart == row.m_iPart && part.m_sName == row.m_szName);
    EXPECT_TRUE(found) << row.m_szName;
  }
  int internalOnHub = 0;
  for (const SNamedPartData& part : data1->m_Parts)
  {
    // The conditional applies to the whole condition, so this adds 1 for a part on item 0, part 16
    // whose name starts with '~', and 0 otherwise. "~eng01" and "~gun01_ammo" are two of the 14.
    internalOnHub += part.m_iItem == 0 && part.m_iPart == 16 && part.m_sName[0] == '~' ? 1 : 0;
    EXPECT_NE(part.m_iItem, 26) << "item 26 carries no named part";
  }
  EXPECT_EQ(internalOnHub, 14);
}

TEST_F(PlaneTypesTest, TheFighterCarriesItsPublishedFigures)
{
  ASSERT_EQ(loadShipped(), 5);
  const auto data = CAeroplane::getPlaneData(1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->m_dMass, 4175.0);
  EXPECT_EQ(data->m_dWingArea, 21.83);
  EXPECT_EQ(data->m_dSpan, 11.28);
  EXPECT_EQ(data->m_Engines[0].m_dPower, 1111000.0);
  // The speed is held in metres per second, so 703 km/h is stored as about 195.28. The tolerance
  // absorbs the rounding of the conversion there and back.
  EXPECT_NEAR(data->m_Performance[0] * 3.6, 703.0, 1e-9);
  EXPECT_EQ(data->m_Performance[1], 7620.0);
  EXPECT_EQ(data->m_Performance[2], 16.3);
  EXPECT_EQ(data->m_Performance[3], 12770.0);
  EXPECT_EQ(data->m_Guns.size(), 6u);
  EXPECT_EQ(data->m_Airscrews.size(), 1u);
  EXPECT_NEAR(data->m_ControlThrows[0], 25.0 * g_DegToRad, 1e-12);
  // Stops on a wrong size because the last detent is read by index next. Detents and control
  // throws are held in radians, so 50 degrees is about 0.8727.
  ASSERT_EQ(data->m_FlapDetents.size(), 4u);
  EXPECT_NEAR(data->m_FlapDetents[3], 50.0 * g_DegToRad, 1e-12);
  const SEngineData& engine = data->m_Engines[0];
  // Must keep the same order and length as the expected values below: the loop runs over this
  // array and indexes both. A failure prints only the index, so 2 means the idle RPM and 9 the
  // boost factor.
  const double spec[] = {engine.m_dCriticalAltitude, engine.m_dDensityExponent, engine.m_dIdleRPM,
                         engine.m_dRPMTimeConstant, engine.m_dColdStartTime, engine.m_dHotStartTime, engine.m_dFuelUse,
                         engine.m_dOilCapacity, engine.m_dWaterCapacity, engine.m_dBoostFactor, engine.m_dInjectionCapacity};
  const double expected[] = {5200.0, 1.0, 600.0, 1.0, 12.0, 4.0, 0.30, 50.0, 60.0, 1.15, 0.0};
  for (std::size_t i = 0; i < std::size(spec); ++i)
    EXPECT_EQ(spec[i], expected[i]) << i;
  EXPECT_EQ(engine.m_iRotation, 1);
  EXPECT_TRUE(engine.m_bGoverned);
  EXPECT_TRUE(data->m_Sirens.empty());

  const auto bomber = CAeroplane::getPlaneData(7);
  ASSERT_NE(bomber, nullptr);
  ASSERT_EQ(bomber->m_Guns.size(), 2u);
  // A gun names the item it is mounted on by index, so the turret's gun is checked through the
  // name of that item.
  EXPECT_EQ(bomber->m_Items[std::size_t(bomber->m_Guns[1].m_iItem)].m_sName, "Blister1") << "the turret's gun";
  bool bay = false;
  for (const SItemData& item : bomber->m_Items)
    bay = bay || item.m_sName.rfind("BombBay", 0) == 0;
  EXPECT_TRUE(bay);
}

TEST_F(PlaneTypesTest, AMalformedFileLeavesOnlyItsTypeOut)
{
  // Each case replaces one piece of text in one file and expects one report. The levels follow the
  // kind of failure: 19 for a missing key, 20 for a malformed one, 22 for a file that can't be
  // read.
  struct SCase
  {
    const char* m_szFile;
    const char* m_szFrom;
    const char* m_szTo;
    int m_iLevel;
    const char* m_szReason;
  };
  const SCase cases[] = {
    {"twin_a.txt", "WingArea = 38.0\n", "", 19, "twin_a.txt: missing key \"WingArea\""},
    {"twin_a.txt", "Mass = 9500", "Mass = heavy", 20, "twin_a.txt: malformed key \"Mass\" on line 5"},
    {"twin_a.txt", "Inertia = 60000, 110000, 65000", "Inertia = 60000, 110000", 20,
     "twin_a.txt: malformed key \"Inertia\" on line 6"},
    {"twin_a.txt", "Type = 30", "Type = 31", 20, "twin_a.txt: malformed key \"Type\" on line 2"},
    {"twin_a.txt", "ContentType = 1", "ContentType = 3", 20, "twin_a.txt: malformed key \"ContentType\" on line 3"},
    {"twin_a.txt", "Wheel = 30,", "Wheel = 29,", 20, "twin_a.txt: malformed key \"Wheel\" on line 113"},
    {"twin_a.txt", "Item = 5,", "Item = 6,", 20, "twin_a.txt: malformed key \"Item\" on line 26"},
    {"twin_a.txt", "Engine = 2, 8,", "Engine = 3, 8,", 20, "twin_a.txt: malformed key \"Engine\" on line 117"},
    {"twin_a.txt", "AirscrewEfficiency = 2,", "AirscrewEfficiency = 1,", 20,
     "twin_a.txt: malformed key \"AirscrewEfficiency\" on line 125"},
    {"twin_a.txt", "AirscrewEfficiency = 1, 0.55", "AirscrewEfficiency = 1, 1.05", 20,
     "twin_a.txt: malformed key \"AirscrewEfficiency\" on line 124"},
    {"twin_a.txt", "AirscrewEfficiency = 2, 0.55, 0.74, 0.80, 0.85, 0.86, 0.82\n", "", 19,
     "twin_a.txt: missing key \"AirscrewEfficiency\""},
    {"twin_a.txt", "Mass = 9500\n", "Mass = 9500\nMass = 9600\n", 20, "twin_a.txt: malformed key \"Mass\" on line 5"},
    {"twin_a.txt", "ControlSystem = 0.5, 5, 2, 0,", "ControlSystem = 0.5, 5, 2, 2,", 20,
     "twin_a.txt: malformed key \"ControlSystem\" on line 146"},
    {"twin_a.txt", "ControlSystem = 0.5, 5, 2, 0, 1.5, 4, 1, 8", "ControlSystem = 0.5, 5, 2, 0, 1.5, 4, 5, 8", 20,
     "twin_a.txt: malformed key \"ControlSystem\" on line 146"},
    {"twin_a.txt", "LandingGear = 6, 110, 1", "LandingGear = 6, 110, 3", 20,
     "twin_a.txt: malformed key \"LandingGear\" on line 149"},
    {"twin_a.txt", "LandingGear = 6, 110, 1", "LandingGear = 6, -1, 1", 20,
     "twin_a.txt: malformed key \"LandingGear\" on line 149"},
    {"twin_a.txt", "LandingGear = 6, 110, 1\n", "", 19, "twin_a.txt: missing key \"LandingGear\""},
    {"twin_a.txt", "EngineSpec = 2, 5500", "EngineSpec = 3, 5500", 20, "twin_a.txt: malformed key \"EngineSpec\" on line 156"},
    {"twin_a.txt", "1.1, 1, 1, 40", "1.1, 2, 1, 40", 20, "twin_a.txt: malformed key \"EngineSpec\" on line 156"},
    {"twin_a.txt", "0.30, 45, 55, 1.1, -1", "0.30, 45, 55, 0.9, -1", 20, "twin_a.txt: malformed key \"EngineSpec\" on line 155"},
    {"twin_a.txt", "EngineSpec = 2, 5500, 1.0, 600, 1.0, 12, 4, 0.30, 45, 55, 1.1, 1, 1, 40\n", "", 19,
     "twin_a.txt: missing key \"EngineSpec\""},
    {"twin_a.txt", "Supercharger = 2", "Supercharger = 3", 20, "twin_a.txt: malformed key \"Supercharger\" on line 160"},
    {"twin_a.txt", "Mass = 9500\n", "Mass = 9500\nFuelWarning = -1\n", 20,
     "twin_a.txt: malformed key \"FuelWarning\" on line 6"},
    {"PlaneTypes.txt", "\"twin_a.txt\"", "\"none.txt\"", 22, "none.txt: cannot read the file (No such file or directory)"},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_szReason);
    CTempDir dir;
    // The whole set is copied for each case, so that the four other types can load and show that
    // the fault stays with twin_a.
    for (const char* name : {"PlaneTypes.txt", "fighter_a.txt", "bomber_a.txt", "twin_a.txt", "biplane_a.txt", "drone_a.txt"})
    {
      std::string text = fileText(sourceFile(std::string("data/FlightModels/") + name));
      if (std::string(name) == c.m_szFile)
      {
        // Only the first match is edited, so the text searched for must be long enough to hit the
        // intended line first. The assertion catches a shipped file that has changed so that the
        // case no longer applies.
        const std::size_t at = text.find(c.m_szFrom);
        ASSERT_NE(at, std::string::npos);
        // An empty replacement together with the "\n" in the searched text removes the whole line,
        // which turns a malformed key into a missing one.
        text.replace(at, std::strlen(c.m_szFrom), c.m_szTo);
      }
      dir.write(std::string("FlightModels/") + name, text);
    }
    // Reports pile up over the cases, and each case expects exactly one.
    CDebugInfo::clearReports();
    EXPECT_EQ(CAeroplane::loadPlaneTypes(dir.file("FlightModels/PlaneTypes.txt").c_str()), 4);
    EXPECT_EQ(CAeroplane::getPlaneType("twin_a"), 0);
    EXPECT_EQ(CAeroplane::createAeroplane(30), nullptr) << "nothing half-built";
    EXPECT_EQ(CAeroplane::getPlaneType("fighter_a"), 1);
    EXPECT_EQ(CAeroplane::getPlaneType("drone_a"), 78);
    const auto reports = CDebugInfo::getReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_iLevel, c.m_iLevel);
    EXPECT_EQ(reports[0].m_sMethod, "TVK::CAeroplane::loadPlaneTypes");
    // The text starts with the full path of the file at fault. In the last case that is none.txt,
    // the file named by the table, and not the edited table itself.
    EXPECT_EQ(reports[0].m_sText, dir.file("FlightModels/") + c.m_szReason);
    const auto lines = CAeroplane::getPlaneTypeLines();
    ASSERT_EQ(lines.size(), 5u);
    // twin_a is the third line of the table. Its number and class come from the table, so they are
    // known even when the flight-model file gives type 31 or doesn't exist.
    EXPECT_FALSE(lines[2].m_bRegistered);
    EXPECT_EQ(lines[2].m_iType, 30);
    EXPECT_EQ(lines[2].m_sClassName, "twin_a");
    EXPECT_EQ(lines[2].m_sReason, reports[0].m_sText);
  }
}

TEST_F(PlaneTypesTest, TheTypeTableRefusesBadLines)
{
  struct SCase
  {
    const char* m_szLine;
    const char* m_szReason;
  };
  const SCase cases[] = {
    {"PlaneType = \"x\", 90, \"fighter_a.txt\"", "malformed key \"PlaneType\" on line 2"},
    {"PlaneType = \"x\", 0, \"fighter_a.txt\"", "malformed key \"PlaneType\" on line 2"},
    {"PlaneType = \"x\", 101, \"fighter_a.txt\"", "malformed key \"PlaneType\" on line 2"},
    {"PlaneType = \"x\", 2", "malformed key \"PlaneType\" on line 2"},
    {"PlaneType = \"x\", 1.5, \"fighter_a.txt\"", "malformed key \"PlaneType\" on line 2"},
    {"PlaneType = \"fighter_a\", 2, \"fighter_a.txt\"", "type or class named twice on line 2"},
    {"PlaneType = \"other\", 1, \"fighter_a.txt\"", "type or class named twice on line 2"},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_szLine);
    CTempDir dir;
    dir.write("fighter_a.txt", fileText(sourceFile("data/FlightModels/fighter_a.txt")));
    const std::string table = dir.write("types.txt", std::string("PlaneType = \"fighter_a\", 1, \"fighter_a.txt\"\n") +
                                                       c.m_szLine + "\n");
    CDebugInfo::clearReports();
    EXPECT_EQ(CAeroplane::loadPlaneTypes(table.c_str()), 1);
    EXPECT_EQ(CAeroplane::getPlaneType("fighter_a"), 1);
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
    // The reason is reported against the table, not against fighter_a.txt, since the fault lies in
    // the line itself.
    EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, table + ": " + c.m_szReason);
  }
  CDebugInfo::clearReports();
  // Without a table nothing is registered, and the failure gives a single report that names the
  // table's path.
  EXPECT_EQ(CAeroplane::loadPlaneTypes("/nonexistent/types.txt"), 0);
  ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
  EXPECT_EQ(CDebugInfo::getReports()[0].m_sText,
            "/nonexistent/types.txt: cannot read the aircraft type table (No such file or directory)");
}
