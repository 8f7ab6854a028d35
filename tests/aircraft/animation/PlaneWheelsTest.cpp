// The landing gear of every plane type: the compiled-in table read through a registry of every
// type number, the shipped types against their flight-model data, and the bomb-holder question.
#include "tests/aircraft/object/PlaneWorld.h"

#include <cmath>
#include <fstream>
#include <set>

using namespace PlaneTest;

namespace
{
// Every type number 1..84 and 100 registered with the bundled fighter's data.
class PlaneWheelsTest : public PlaneWorldTest
{
protected:
  // Builds planes by class name and reads their wheels back, checking them against written-out
  // rows, against shape rules for each type range and, in the second fixture, against the
  // flight-model data. The first fixture registers its own type numbers on top of the base world,
  // and its tests ask for them as "t" plus the number. The tests share one report log: set-up
  // empties it after registering, and wheelReports counts and empties it again, so a count covers
  // only what was built since the last look.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    std::vector<int> types;
    for (int type = 1; type <= 100; ++type)
      if (type < TVK::CAeroplane::FIRST_UNASSIGNED_TYPE || type > TVK::CAeroplane::LAST_UNASSIGNED_TYPE)
        types.push_back(type);
    // A failed ASSERT in set-up keeps the test body from running, so no test goes on to ask for a
    // "t" class that was never registered.
    ASSERT_EQ(registerFighterTypes(types), int(types.size()));
    TVK::CDebugInfo::clearReports();
  }

  // Must return void because it uses ASSERT macros. A failed ASSERT leaves only this function, and
  // the remaining types of the range then go unchecked.
  void checkShapes(int first, int last);

  CPlane* ofType(int type)
  {
    return plane("class_name = CPlane\nplane_class = \"t" + std::to_string(type) + "\"\n");
  }

  // The reports of initWheels since the last look.
  static int wheelReports()
  {
    // Only reports from initWheels are counted, yet the whole log is cleared below, so reports of
    // other methods are dropped with them.
    int count = 0;
    for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
      if (report.m_sMethod == "SimulationSystem::CPlane::initWheels")
      {
        EXPECT_EQ(report.m_iLevel, 2);
        EXPECT_EQ(report.m_sText, "ASSERTE!");
        ++count;
      }
    TVK::CDebugInfo::clearReports();
    return count;
  }
};

// Travel lengths are computed, not written, so they are compared at four decimals. Type 1's left
// wheel moves by 0.048, -0.157 and 0.001, a distance of about 0.16418, which becomes 1642 /
// 10000.0. That quotient is the same double as the literal 0.1642, so EXPECT_EQ holds exactly.
double rounded(double value)
{
  return std::round(value * 10000.0) / 10000.0;
}

TEST_F(PlaneWheelsTest, TellingRowsCountsItemsRadiiAndTravelLengths)
{
  struct SCase
  {
    int m_iType;
    std::uint32_t m_nWheels;
    std::vector<int> m_Items;
    std::vector<double> m_Radii;
    std::vector<double> m_Travel;
  };
  // The rows cover each wheel count that has gear: three, two (type 38) and four (type 83), with a
  // nose wheel in type 59.
  const SCase cases[] = {
    {1, 3, {23, 24, 27}, {0.329, 0.329, 0.149}, {0.1642, 0.1642, 0.0675}},
    {30, 3, {26, 27, 30}, {0.562, 0.562, 0.331}, {0.227, 0.227, 0.2529}},
    {38, 2, {33, 29}, {0.343, 0.343}, {0.094, 0.094}},
    {59, 3, {26, 27, 31}, {0.594, 0.594, 0.381}, {0.2538, 0.2538, 0.6225}},
    {83, 4, {41, 42, 43, 44}, {0.45, 0.45, 0.45, 0.45}, {0.102, 0.102, 0.102, 0.102}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_iType);
    CPlane* made = ofType(c.m_iType);
    ASSERT_NE(made, nullptr);
    // Must stop here on a wrong count, since the loop below asks the plane for as many wheels as
    // the row lists.
    ASSERT_EQ(made->getWheelsCount(), c.m_nWheels);
    EXPECT_FALSE(made->isPlaneType100());
    for (std::uint32_t i = 0; i < c.m_nWheels; ++i)
    {
      EXPECT_EQ(made->getWheel(int(i)).m_iItem, c.m_Items[i]) << i;
      EXPECT_EQ(made->getWheel(int(i)).m_dRadius, c.m_Radii[i]) << i;
      EXPECT_EQ(rounded(made->getWheel(int(i)).m_dTravelLength), c.m_Travel[i]) << i;
    }
  }
  EXPECT_EQ(wheelReports(), 0);
}

TEST_F(PlaneWheelsTest, TheTellingRowsPointsAsWritten)
{
  const SPlaneWheel& tail = ofType(1)->getWheel(2);
  EXPECT_EQ(std::vector<double>(tail.m_First, tail.m_First + 3), (std::vector<double>{-4.489, -0.354, 0.0}));
  EXPECT_EQ(std::vector<double>(tail.m_Second, tail.m_Second + 3), (std::vector<double>{-4.518, -0.415, 0.0}));
  const SPlaneWheel& left = ofType(1)->getWheel(0);
  EXPECT_EQ(std::vector<double>(left.m_First, left.m_First + 3), (std::vector<double>{0.598, -1.295, -1.355}));
  EXPECT_EQ(std::vector<double>(left.m_Second, left.m_Second + 3), (std::vector<double>{0.646, -1.452, -1.354}));
  // The nose wheel of type 59 travels upwards; its length is the plain distance.
  const SPlaneWheel& nose = ofType(59)->getWheel(2);
  EXPECT_GT(nose.m_Second[1], nose.m_First[1]);
  EXPECT_NEAR(nose.m_dTravelLength, 0.6225, 5e-5);
  CPlane* quad = ofType(83);
  // Wheels 1 and 3 form one mirrored pair, the same pairing of i with i + 2 that checkShapes
  // relies on for this type.
  EXPECT_EQ(quad->getWheel(1).m_First[2], -2.176);
  EXPECT_EQ(quad->getWheel(3).m_First[2], 2.176);
}

TEST_F(PlaneWheelsTest, TypesWithoutATableEntry)
{
  struct SCase
  {
    const char* m_sClass;
    bool m_bFlag;
    int m_iReports;
  };
  // 78 rolls on nothing; 100 is the airfield-flag type; a class outside the registry has type 0.
  const SCase cases[] = {{"t78", false, 0}, {"t100", true, 0}, {"not_registered", false, 1}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sClass);
    CPlane* made = plane(std::string("class_name = CPlane\nplane_class = \"") + c.m_sClass + "\"\n");
    ASSERT_NE(made, nullptr);
    // All three cases end with no wheels; the flag and the number of reports are what tell them
    // apart.
    EXPECT_EQ(made->getWheelsCount(), 0u);
    EXPECT_EQ(made->isPlaneType100(), c.m_bFlag);
    EXPECT_EQ(wheelReports(), c.m_iReports);
  }
}

// The shapes of the types first..last: two mirrored main wheels, the centre-line tail or nose
// wheel, and the two mirrored pairs of type 83.
void PlaneWheelsTest::checkShapes(int first, int last)
{
  // Types in none of these sets have three wheels, a tail wheel and a first wheel that is not on
  // the positive side. A new table entry of another shape has to be added here as well.
  const std::set<int> two = {38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 69, 70, 72, 73, 74, 76, 77, 79, 82};
  const std::set<int> noseWheel = {30, 31, 55, 57, 59, 81, 84};
  const std::set<int> positiveFirst = {54, 65, 77};
  for (int type = first; type <= last; ++type)
  {
    // Type 78 has no wheels, so every shape rule below would fail; TypesWithoutATableEntry covers
    // it.
    if (type == 78)
      continue;
    SCOPED_TRACE(type);
    CPlane* made = ofType(type);
    ASSERT_NE(made, nullptr);
    const std::uint32_t expected = type == 83 ? 4u : two.count(type) ? 2u : 3u;
    ASSERT_EQ(made->getWheelsCount(), expected);
    // With four wheels the partners are 0 with 2 and 1 with 3; otherwise they are 0 with 1.
    const int pairs = expected == 4 ? 2 : 1;
    for (int i = 0; i < pairs; ++i)
    {
      // Hides the parameter of the same name inside this loop, which does no harm because the
      // parameter is read only when the outer loop starts.
      const SPlaneWheel& first = made->getWheel(i);
      const SPlaneWheel& partner = made->getWheel(i + pairs);
      EXPECT_NE(first.m_iItem, partner.m_iItem);
      EXPECT_EQ(first.m_dRadius, partner.m_dRadius);
      // The first two coordinates agree between partners, and only the third changes sign.
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(first.m_First[k], partner.m_First[k]);
      EXPECT_EQ(first.m_First[2], -partner.m_First[2]);
      EXPECT_EQ(first.m_Second[2], -partner.m_Second[2]);
    }
    // Compares two truth values, so it also fails for a listed type that is not positive. Type 1
    // has -1.355 here and is not listed: false equals false.
    EXPECT_EQ(made->getWheel(0).m_First[2] > 0.0, positiveFirst.count(type) == 1);
    if (expected == 3)
    {
      const SPlaneWheel& centre = made->getWheel(2);
      EXPECT_TRUE(centre.m_First[2] == 0.0 || centre.m_First[2] == 0.001 || centre.m_First[2] == 0.024);
      // The sign of the first coordinate separates nose from tail: type 1's third wheel lies at
      // -4.489, so it must not be in the nose-wheel set.
      EXPECT_EQ(centre.m_First[0] > 0.0, noseWheel.count(type) == 1);
    }
    for (std::uint32_t i = 0; i < expected; ++i)
    {
      EXPECT_GT(made->getWheel(int(i)).m_iItem, 0);
      EXPECT_LT(made->getWheel(int(i)).m_iItem, CPlane::MAX_ITEMS);
      EXPECT_GT(made->getWheel(int(i)).m_dTravelLength, 0.0);
    }
  }
  EXPECT_EQ(wheelReports(), 0);
}

TEST_F(PlaneWheelsTest, EveryTypeHasItsShapeUpTo42)
{
  checkShapes(1, 42);
}

TEST_F(PlaneWheelsTest, EveryTypeHasItsShapeFrom43)
{
  checkShapes(43, 84);
}

TEST_F(PlaneWheelsTest, SharedEntriesGiveTheSameGear)
{
  // Each group is compared with its first member, so the order of the rest does not matter.
  const std::vector<std::vector<int>> groups = {{2, 6, 18}, {3, 20},   {7, 21},  {9, 24, 37, 68}, {10, 26},
                                                {19, 80},   {23, 34, 66}, {41, 42}, {46, 47},     {48, 49},
                                                {52, 62},   {54, 65},  {60, 61}, {73, 76}};
  for (const std::vector<int>& group : groups)
  {
    CPlane* reference = ofType(group.front());
    for (std::size_t k = 1; k < group.size(); ++k)
    {
      SCOPED_TRACE(group[k]);
      CPlane* other = ofType(group[k]);
      ASSERT_EQ(other->getWheelsCount(), reference->getWheelsCount());
      for (std::uint32_t i = 0; i < other->getWheelsCount(); ++i)
      {
        EXPECT_EQ(other->getWheel(int(i)).m_iItem, reference->getWheel(int(i)).m_iItem);
        // The points themselves are not compared; the travel length, being the distance between
        // them, changes with most differences in either one.
        EXPECT_EQ(other->getWheel(int(i)).m_dTravelLength, reference->getWheel(int(i)).m_dTravelLength);
      }
    }
  }
}

using ShippedWheelsTest = PlaneWorldTest;

// Runs on the plain world fixture, without the fighter-based "t" types, so the planes here use the
// shipped types.
TEST_F(ShippedWheelsTest, EveryShippedTypeRollsOnItsFlightModelWheels)
{
  const std::vector<TVK::SPlaneTypeLine> lines = TVK::CAeroplane::getPlaneTypeLines();
  // An empty list would let the loop pass without checking anything.
  ASSERT_FALSE(lines.empty());
  for (const TVK::SPlaneTypeLine& line : lines)
  {
    SCOPED_TRACE(line.m_sClassName);
    // Checked before the type's data pointer is dereferenced below.
    ASSERT_TRUE(line.m_bRegistered);
    CPlane* made = plane("class_name = CPlane\nplane_class = \"" + line.m_sClassName + "\"\n");
    ASSERT_NE(made, nullptr);
    const std::vector<TVK::SWheelData>& wheels = TVK::CAeroplane::getPlaneData(line.m_iType)->m_Wheels;
    ASSERT_EQ(made->getWheelsCount(), wheels.size());
    for (std::size_t i = 0; i < wheels.size(); ++i)
    {
      const SPlaneWheel& wheel = made->getWheel(int(i));
      EXPECT_EQ(wheel.m_iItem, wheels[i].m_iItem) << i;
      EXPECT_EQ(wheel.m_dRadius, wheels[i].m_dRadius) << i;
      for (int k = 0; k < 3; ++k)
      {
        EXPECT_EQ(wheel.m_First[k], wheels[i].m_First[k]) << i;
        EXPECT_EQ(wheel.m_Second[k], wheels[i].m_Second[k]) << i;
      }
    }
  }
}

TEST_F(ShippedWheelsTest, BombHoldersOfAFreshAircraftAreEmpty)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->areBombHoldersEmpty());
}
} // namespace
