/*
 * Checks how the names of a hit shape's convexes are matched with the rows of a plane part table,
 * and how the resulting map is looked up. The first two tests pass handwritten tables and name
 * lists straight to buildCollisionMap. The fixture's tests make aircraft in a world and read the
 * finished map through getCollisionMap and getPlanePart. Mismatches show up in the report list of
 * TVK::CDebugInfo, which all the code shares, so the helpers copy the reports out and then clear
 * the list for the next check.
 */
#include "aircraft/parts/CollisionMap.h"
#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace SimulationSystem;

// Ends the expected texts below; t_class is the class name that the test hands to
// buildCollisionMap.
const std::string CLASS_TAIL = "\n\nAirplane class name: \"t_class\"";

// Gives the reports as (level, text) and empties the list. The method name is checked here, so the
// cases need not repeat it.
std::vector<std::pair<int, std::string>> takeReports()
{
  std::vector<std::pair<int, std::string>> out;
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
  {
    EXPECT_EQ(report.m_sMethod, "SimulationSystem::CPlane::initCollisionMap");
    out.emplace_back(report.m_iLevel, report.m_sText);
  }
  TVK::CDebugInfo::clearReports();
  return out;
}

struct SMapCase
{
  const char* m_szTrace;
  // Must end with the row whose name is null: buildCollisionMap gets a bare pointer and no row
  // count.
  std::vector<SNamedPlanePart> m_Table;
  std::vector<std::string_view> m_Convexes;
  // Name → item of the expected map.
  std::vector<std::pair<std::string, int>> m_Map;
  // Compared as a whole, so the number and the order of the reports count too.
  std::vector<std::pair<int, std::string>> m_Reports;
};

TEST(CollisionMap, TableAgainstTheHitShape)
{
  const SNamedPlanePart end(nullptr, -1, -1, false, 0, 0, 1.0);
  const SNamedPlanePart fuse0("Fuse_Ctl_0", 0, 0, false, 4, 0, 1.0);
  const SNamedPlanePart fuse3("Fuse_Ctl_3", 0, 9, false, 4, 0, 1.0);
  // Shares its name with fuse3 but has item 5 instead of 0, so the mapped item tells which of the
  // two rows was kept.
  const SNamedPlanePart fuse3Again("Fuse_Ctl_3", 5, 0, true, 2, 0, 1.0);
  const SNamedPlanePart wing("WingL_In_0", 0, 7, true, 4, 0, 1.0);
  // A negative item does not end a table, only a null name does; this row has to reach the map
  // with its -2.
  const SNamedPlanePart gear("GearL_1_0", -2, -1, false, 0, 0, 1.0);
  const SMapCase cases[] = {
    {"one to one", {fuse0, fuse3, wing, end}, {"WingL_In_0", "Fuse_Ctl_0", "Fuse_Ctl_3"},
     {{"Fuse_Ctl_0", 0}, {"Fuse_Ctl_3", 0}, {"WingL_In_0", 0}}, {}},
    {"a name twice in the table", {fuse3, wing, fuse3Again, end}, {"Fuse_Ctl_3", "WingL_In_0"},
     {{"Fuse_Ctl_3", 0}, {"WingL_In_0", 0}},
     {{26, "Duplicate of the same PlanePart Name found in the aaNamedPlaneParts[6]!" + CLASS_TAIL +
             "\nPlanePart Name: \"Fuse_Ctl_3\""}}},
    {"a name on two convexes", {fuse0, wing, end}, {"WingL_In_0", "Fuse_Ctl_0", "WingL_In_0"},
     {{"Fuse_Ctl_0", 0}, {"WingL_In_0", 0}},
     {{26, "Duplicate of the same PlanePart Name found in the HitConvices!" + CLASS_TAIL +
             "\nPlanePart Name: \"WingL_In_0\""}}},
    {"no convexes", {fuse0, wing, end}, {}, {},
     {{24, "PlanePart Name \"Fuse_Ctl_0\"\nis present in the aaNamedPlaneParts[6]\nbut not found in the HitConvices!" +
             CLASS_TAIL},
      {24, "PlanePart Name \"WingL_In_0\"\nis present in the aaNamedPlaneParts[6]\nbut not found in the HitConvices!" +
             CLASS_TAIL}}},
    {"a convex without a row", {fuse0, end}, {"Fuse_Ctl_0", "Fuse_Ctl_00"}, {{"Fuse_Ctl_0", 0}},
     {{24, "PlanePart Name \"Fuse_Ctl_00\"\nis present in the HitConvices\nbut not found in the aaNamedPlaneParts[6]!" +
             CLASS_TAIL}}},
    {"a no-part row is mapped", {gear, end}, {"GearL_1_0"}, {{"GearL_1_0", -2}}, {}},
    {"an empty table", {end}, {"Fuse_Ctl_0"}, {},
     {{24, "PlanePart Name \"Fuse_Ctl_0\"\nis present in the HitConvices\nbut not found in the aaNamedPlaneParts[6]!" +
             CLASS_TAIL}}},
  };
  // The 6 passed as table index only has to come back in the texts as aaNamedPlaneParts[6]. The
  // result is 0 in each case, even where mismatches are reported, so a caller learns of them from
  // the reports alone.
  for (const SMapCase& c : cases)
  {
    SCOPED_TRACE(c.m_szTrace);
    TVK::CDebugInfo::clearReports();
    CCollisionMap map;
    EXPECT_EQ(buildCollisionMap(c.m_Table.data(), 6, c.m_Convexes, "t_class", map), 0);
    EXPECT_EQ(takeReports(), c.m_Reports);
    std::vector<std::pair<std::string, int>> got;
    // The map is walked in its own order, so the expected pairs are listed by sorted name and not
    // in table or convex order.
    for (const auto& [name, value] : map)
      got.emplace_back(name, value.m_iItemIdx);
    EXPECT_EQ(got, c.m_Map);
  }
}

// Names sort by byte value: Z is 0x5A, ^ is 0x5E, a is 0x61 and ~ is 0x7E, so Zeta comes first and
// ~eng01 last. The second alpha row differs from the first in each value after the name, so
// anything taken over from it would show.
TEST(CollisionMap, FirstRowKeepsAllItsValuesAndNamesSortByByte)
{
  const SNamedPlanePart end(nullptr, -1, -1, false, 0, 0, 1.0);
  const std::vector<SNamedPlanePart> table = {
    {"~eng01", 0, 16, false, 0, 0, 1.0},  {"alpha", 1, 2, true, 3, 2, 0.6}, {"^_Fin_Ctl_0", 1, 5, true, 2, 0, 1.0},
    {"Zeta", 2, 0, true, 7, 1, 0.7},      {"alpha", 9, 9, false, 1, 0, 1.0}, end,
  };
  CCollisionMap map;
  buildCollisionMap(table.data(), 0, {"~eng01", "alpha", "^_Fin_Ctl_0", "Zeta"}, "t_class", map);
  // The repeated alpha is reported as a duplicate; the test above covers that, so the report is
  // dropped here.
  TVK::CDebugInfo::clearReports();
  std::vector<std::string> order;
  for (const auto& entry : map)
    order.push_back(entry.first);
  EXPECT_EQ(order, (std::vector<std::string>{"Zeta", "^_Fin_Ctl_0", "alpha", "~eng01"}));
  const SPlanePartValue& alpha = map.at("alpha");
  EXPECT_EQ(alpha.m_iItemIdx, 1);
  EXPECT_EQ(alpha.m_iPartIdx, 2);
  EXPECT_TRUE(alpha.m_bItemHitFlag);
  EXPECT_EQ(alpha.m_iMaterial, 3);
  EXPECT_EQ(alpha.m_iMaterial2, 2);
  EXPECT_EQ(alpha.m_dMaterialShare, 0.6);
}

class PlaneCollisionMapTest : public PlaneTest::PlaneWorldTest
{
protected:
  // Picks the reports of the map's construction and of the part lookups. Making an aircraft can
  // leave others in the list; clearing discards those as well, so a test that wants them must read
  // them before this call.
  std::vector<TVK::CDebugInfo::SReport> mapReports()
  {
    std::vector<TVK::CDebugInfo::SReport> found;
    for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
      if (report.m_sMethod.find("CollisionMap") != std::string::npos ||
          report.m_sMethod.find("getPlanePart") != std::string::npos)
        found.push_back(report);
    TVK::CDebugInfo::clearReports();
    return found;
  }
};

// Checks the match in both directions: a map as large as the type's table means that no row lacks
// a convex, and the lookup of each convex instance means that none lacks a row. The row counts are
// those of the tables in NamedPlanePartTest.
TEST_F(PlaneCollisionMapTest, EveryBundledTypeMapsItsWholeHitShape)
{
  struct SType
  {
    const char* m_szFile;
    std::size_t m_uRows;
  };
  for (const SType& t : {SType{"fighter_a.txt", 70}, SType{"fighter_b.txt", 70}, SType{"bomber_a.txt", 111},
                         SType{"twin_a.txt", 120}, SType{"biplane_a.txt", 41}, SType{"drone_a.txt", 34}})
  {
    SCOPED_TRACE(t.m_szFile);
    CPlane* made = make(t.m_szFile);
    ASSERT_NE(made, nullptr);
    for (const auto& report : mapReports())
      ADD_FAILURE() << report.m_sMethod << ": " << report.m_sText;
    EXPECT_EQ(made->getCollisionMap().size(), t.m_uRows);
    const Collision::CAnimatedObject* shape = made->getActiveCollisionBounds();
    ASSERT_NE(shape, nullptr);
    for (int i = 0; i < shape->getInstanceCount(); ++i)
    {
      SPlanePartValue value;
      EXPECT_TRUE(made->getPlanePart(shape->getInstance(i), value)) << shape->getInstance(i)->getNode()->getName();
      EXPECT_GE(value.m_iItemIdx, 0);
    }
  }
  // Covers the lookups of the last type; a report from an earlier type's lookups comes up in the
  // next turn's check.
  EXPECT_TRUE(mapReports().empty());
}

TEST_F(PlaneCollisionMapTest, PlanePartLookups)
{
  CPlane* made = make("fighter_a.txt");
  ASSERT_NE(made, nullptr);
  TVK::CDebugInfo::clearReports();
  SPlanePartValue value;
  EXPECT_TRUE(made->getPlanePart("Ailer_L_0", value));
  EXPECT_EQ(value.m_iItemIdx, 10);
  EXPECT_EQ(value.m_iPartIdx, 0);
  EXPECT_TRUE(value.m_bItemHitFlag);
  EXPECT_EQ(value.m_iMaterial, 3);
  EXPECT_EQ(value.m_iMaterial2, 2);
  EXPECT_EQ(value.m_dMaterialShare, 0.6);
  EXPECT_TRUE(mapReports().empty());

  // Only the case of the first letter differs, so the lookup is case sensitive. The value still
  // holds the row found above, which shows that a miss resets each field to those of a table's end
  // row instead of leaving old data.
  EXPECT_FALSE(made->getPlanePart("ailer_L_0", value));
  EXPECT_EQ(value.m_iItemIdx, -1);
  EXPECT_EQ(value.m_iPartIdx, -1);
  EXPECT_FALSE(value.m_bItemHitFlag);
  EXPECT_EQ(value.m_iMaterial, 0);
  EXPECT_EQ(value.m_iMaterial2, 0);
  EXPECT_EQ(value.m_dMaterialShare, 1.0);
  auto reports = mapReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 25);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::getPlanePart");
  EXPECT_EQ(reports[0].m_sText, "Convex \"ailer_L_0\" is absent in the collision-map!\n\nAirplane model name: \"fighter_a\"");

  // The cast selects the overload that takes a convex pointer. Null is refused with its own
  // report, at level 16 instead of the 25 of an unknown name.
  EXPECT_FALSE(made->getPlanePart(static_cast<const Collision::CConvexInstance*>(nullptr), value));
  reports = mapReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_iLevel, 16);
  EXPECT_EQ(reports[0].m_sText, "Input pointer to the Object Convex is NULL!");
}

// In each case the aircraft is still made, but its map stays empty and exactly one report gives
// the reason.
TEST_F(PlaneCollisionMapTest, NoHitShapeOrTypeOutOfRangeLeavesTheMapEmpty)
{
  struct SCase
  {
    std::string m_sConfig;
    int m_iLevel;
    std::string m_sText;
  };
  // Replaces the bundled type table, so it has to run before the aircraft are made. The types are
  // then named t1 and t100; nosuch is not among them and ends up as type 0.
  ASSERT_EQ(registerFighterTypes({1, 100}), 2);
  const SCase cases[] = {
    {"plane_class = \"t1\"\n", 16, "Pointer to the HitConvices is NULL!\n\nAirplane class name: \"t1\""},
    {"plane_class = \"nosuch\"\ncollisionbody = \"collision/fighter_a.col\"\n", 21,
     "PlaneType is out of range: [1...100]! (m_planeType = 0)\n\nAirplane class name: \"nosuch\""},
    {"plane_class = \"t100\"\ncollisionbody = \"collision/fighter_a.col\"\n", 21,
     "PlaneType is out of range: [1...100]! (m_planeType = 100)\n\nAirplane class name: \"t100\""},
  };
  // Types beyond the tables (the flight model counts 100) are refused like type 0.
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sConfig);
    CPlane* made = plane("class_name = CPlane\n" + c.m_sConfig);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->getCollisionMap().empty());
    const auto reports = mapReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_iLevel, c.m_iLevel);
    EXPECT_EQ(reports[0].m_sText, c.m_sText);
  }
}
} // namespace
