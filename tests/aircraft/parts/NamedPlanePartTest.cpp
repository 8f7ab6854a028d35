/*
 * Checks the plane part tables, one for each aircraft type, and the constructor that corrects a
 * row's materials. Tables are bare arrays ended by a row with a null name, so the two helpers read
 * up to that row and the tests work on what they return. The tests go from the constructor's rules
 * through known rows and the lookup by type number to a comparison with the flight model's own
 * data. That last one fills the shared type registry and clears it again when done.
 */
#include "aircraft/parts/NamedPlanePart.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using SimulationSystem::aaNamedPlaneParts;
using SimulationSystem::SNamedPlanePart;

// Without the environment variable the path starts three directories above the working directory.
std::string sourceFile(const std::string& relative)
{
  const char* root = std::getenv("KALVEX_SOURCE_DIR");
  return std::string(root ? root : "../../..") + "/" + relative;
}

// Collects pointers to the table's own rows, not copies, and then checks that the end row holds
// the neutral values. A table without an end row would be read past its end.
std::vector<const SNamedPlanePart*> walk(const SNamedPlanePart* table)
{
  std::vector<const SNamedPlanePart*> rows;
  for (; table->m_szName; ++table)
    rows.push_back(table);
  EXPECT_EQ(table->m_iItemIdx, -1);
  EXPECT_EQ(table->m_iPartIdx, -1);
  EXPECT_FALSE(table->m_bItemHitFlag);
  EXPECT_EQ(table->m_iMaterial, 0);
  EXPECT_EQ(table->m_iMaterial2, 0);
  EXPECT_EQ(table->m_dMaterialShare, 1.0);
  return rows;
}

// Gives the first row with exactly this name, or null if the table has none.
const SNamedPlanePart* findRow(const SNamedPlanePart* table, const char* name)
{
  for (; table->m_szName; ++table)
    if (std::strcmp(table->m_szName, name) == 0)
      return table;
  return nullptr;
}

TEST(NamedPlanePart, RowRulesCorrectWithOneReport)
{
  struct SCase
  {
    int m_iMaterial, m_iMaterial2;
    double m_dShare;
    int m_iWantMaterial2;
    double m_dWantShare;
    int m_iLevel; // 0: no report
  };
  // A second material needs a main one that differs from it: 2, 2, 0.5 and 0, 3, 0.5 both lose it
  // and go back to share 1.0. A second material with share 1.0 gets 0.5, and a share of 0.8
  // without one becomes 1.0. These report level 20. A share outside 0 to 1 becomes 1.0 at level
  // 21, and 3, 2, 1.5 still keeps its second material.
  const SCase cases[] = {
    {3, 2, 0.6, 2, 0.6, 0},  {0, 0, 1.0, 0, 1.0, 0},   {2, 2, 0.5, 0, 1.0, 20},  {0, 3, 0.5, 0, 1.0, 20},
    {3, 2, 1.0, 2, 0.5, 20}, {4, 0, 0.8, 0, 1.0, 20},  {3, 2, 1.5, 2, 1.0, 21},  {3, 0, -0.1, 0, 1.0, 21},
    {2, 2, 1.5, 0, 1.0, 20}, {0, 0, -0.1, 0, 1.0, 21},
  };
  for (const SCase& c : cases)
  {
    TVK::CDebugInfo::clearReports();
    const SNamedPlanePart row("Ailer_L_0", 10, 0, true, c.m_iMaterial, c.m_iMaterial2, c.m_dShare);
    SCOPED_TRACE(testing::Message() << c.m_iMaterial << ", " << c.m_iMaterial2 << ", " << c.m_dShare);
    EXPECT_STREQ(row.m_szName, "Ailer_L_0");
    EXPECT_EQ(row.m_iItemIdx, 10);
    EXPECT_EQ(row.m_iPartIdx, 0);
    EXPECT_TRUE(row.m_bItemHitFlag);
    EXPECT_EQ(row.m_iMaterial, c.m_iMaterial);
    EXPECT_EQ(row.m_iMaterial2, c.m_iWantMaterial2);
    EXPECT_EQ(row.m_dMaterialShare, c.m_dWantShare);
    const auto reports = TVK::CDebugInfo::getReports();
    if (c.m_iLevel == 0)
    {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    // One report even when two rules are broken: 2, 2, 1.5 has equal materials and a share out of
    // range, and only the level 20 of the materials is given.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_iLevel, c.m_iLevel);
    EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::SNamedPlanePart::SNamedPlanePart");
    EXPECT_EQ(reports[0].m_sText, "Invalalid parameters");
  }
}

TEST(NamedPlanePart, Type78IsTheSmallestTable)
{
  // Tables are stored from type 1 on, so type 78 is at index 77. Looking at both the first and the
  // last row shows a loss at either end.
  const auto rows = walk(aaNamedPlaneParts[77]);
  ASSERT_EQ(rows.size(), 34u);
  const SNamedPlanePart& first = *rows.front();
  EXPECT_STREQ(first.m_szName, "^_Fuse_Ctl_0");
  EXPECT_EQ(first.m_iItemIdx, 0);
  EXPECT_EQ(first.m_iMaterial, 2);
  const SNamedPlanePart* oxygen = findRow(aaNamedPlaneParts[77], "~oxygen02");
  ASSERT_NE(oxygen, nullptr);
  EXPECT_EQ(oxygen->m_iItemIdx, 1);
  EXPECT_EQ(oxygen->m_iPartIdx, 8);
  EXPECT_EQ(oxygen->m_iMaterial, 2);
  EXPECT_STREQ(rows.back()->m_szName, "^_Elev_R_0");
  EXPECT_EQ(rows.back()->m_iItemIdx, 10);
}

TEST(NamedPlanePart, Type1TellingRows)
{
  const SNamedPlanePart* table = aaNamedPlaneParts[0];
  const auto rows = walk(table);
  EXPECT_EQ(rows.size(), 70u);
  int internal = 0;
  for (const SNamedPlanePart* row : rows)
  {
    // Item 26 has no row in this table although item 27 has one, WheelC_0, so the item numbers of
    // a table may have gaps.
    EXPECT_NE(row->m_iItemIdx, 26) << row->m_szName;
    // Counts the names that start with a tilde; the comparison adds 1 or 0.
    internal += row->m_szName[0] == '~';
  }
  EXPECT_EQ(internal, 19);
  struct SWant
  {
    const char* m_szName;
    int m_iItem, m_iPart;
    bool m_bFlag;
    int m_iMaterial, m_iMaterial2;
    double m_dShare;
  };
  const SWant wanted[] = {
    {"EngCowl_Ctl_0", 0, 0, false, 2, 1, 0.7}, {"Fuse_Ctl_0", 0, 4, false, 4, 0, 1.0},
    {"~Instr_L", 0, 4, false, 0, 0, 1.0},      {"WingL_In_0", 0, 7, true, 4, 0, 1.0},
    {"Blister0", 0, 11, false, 6, 2, 0.9},     {"Eng0_Spin0", 0, 12, false, 2, 1, 0.5},
    {"Eng0_Blade1", 0, 13, false, 2, 0, 1.0},  {"~eng01", 0, 16, false, 0, 0, 1.0},
    {"~gun01_ammo", 0, 16, false, 0, 0, 1.0},  {"Fuse_Ctl_5", 1, 0, true, 4, 0, 1.0},
    {"~ftank01", 2, 1, false, 0, 0, 1.0},      {"~ftank05", 4, 1, false, 0, 0, 1.0},
    {"Ailer_L_0", 10, 0, true, 3, 2, 0.6},     {"Blister1", 18, 0, true, 6, 2, 0.9},
    {"GearL_0", 19, 0, true, 1, 0, 1.0},       {"WheelL_0", 23, 0, true, 7, 1, 0.7},
    {"WheelC_0", 27, 0, true, 7, 1, 0.7},
  };
  for (const SWant& w : wanted)
  {
    const SNamedPlanePart* row = findRow(table, w.m_szName);
    ASSERT_NE(row, nullptr) << w.m_szName;
    EXPECT_EQ(row->m_iItemIdx, w.m_iItem) << w.m_szName;
    EXPECT_EQ(row->m_iPartIdx, w.m_iPart) << w.m_szName;
    EXPECT_EQ(row->m_bItemHitFlag, w.m_bFlag) << w.m_szName;
    EXPECT_EQ(row->m_iMaterial, w.m_iMaterial) << w.m_szName;
    EXPECT_EQ(row->m_iMaterial2, w.m_iMaterial2) << w.m_szName;
    EXPECT_EQ(row->m_dMaterialShare, w.m_dShare) << w.m_szName;
  }
}

TEST(NamedPlanePart, TypesWithoutModelHoldTheEndRowOnly)
{
  const std::set<int> shipped = {1, 7, 30, 38, 78};
  for (int t = 1; t <= SimulationSystem::NAMED_PLANE_PART_TABLES; ++t)
  {
    ASSERT_NE(aaNamedPlaneParts[t - 1], nullptr) << t;
    // Compares two truth values, so it fails both for a shipped type with an empty table and for
    // another type that has rows.
    EXPECT_EQ(walk(aaNamedPlaneParts[t - 1]).empty(), shipped.count(t) == 0) << t;
  }
}

TEST(NamedPlanePart, TableOfAType)
{
  // The first and the last type that have a table, which pins the offset of one between type and
  // index at both ends.
  EXPECT_EQ(SimulationSystem::findNamedPlaneParts(1), aaNamedPlaneParts[0]);
  EXPECT_EQ(SimulationSystem::findNamedPlaneParts(84), aaNamedPlaneParts[83]);
  // The flight model counts 100 types: those beyond the tables are refused, not read past them.
  for (int t : {-1, 0, 85, 100, 101})
    EXPECT_EQ(SimulationSystem::findNamedPlaneParts(t), nullptr) << t;
}

// Each shipped type's table has the row and item counts of its type, unique names, and numbers
// only items and parts that the type's flight-model file gives.
TEST(NamedPlanePart, ShippedTablesAgreeWithTheFlightModel)
{
  ASSERT_EQ(TVK::CAeroplane::loadPlaneTypes(sourceFile("data/FlightModels/PlaneTypes.txt").c_str()), 5);
  struct SType
  {
    int m_iType;
    std::size_t m_uRows;
    // Both the size of the flight model's item list and the highest item number in the table plus
    // one.
    int m_iItems;
  };
  for (const SType& t : {SType{1, 70, 28}, SType{7, 111, 32}, SType{30, 120, 31}, SType{38, 41, 34}, SType{78, 34, 11}})
  {
    SCOPED_TRACE(t.m_iType);
    const auto data = TVK::CAeroplane::getPlaneData(t.m_iType);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(int(data->m_Items.size()), t.m_iItems);
    // The part numbers that the flight model gives, gathered by item.
    std::map<int, std::set<int>> parts;
    for (const TVK::SNamedPartData& part : data->m_Parts)
      parts[part.m_iItem].insert(part.m_iPart);
    const auto rows = walk(aaNamedPlaneParts[t.m_iType - 1]);
    EXPECT_EQ(rows.size(), t.m_uRows);
    std::set<std::string> names;
    int items = 0;
    for (const SNamedPlanePart* row : rows)
    {
      // The insertion fails on a repeated name. Names must be unique because the collision map
      // keeps just the first row of a name.
      EXPECT_TRUE(names.insert(row->m_szName).second) << row->m_szName;
      // An item unknown to the flight model gets an empty set from the subscript, so the count is
      // 0 and the check fails with the row's name.
      EXPECT_TRUE(parts[row->m_iItemIdx].count(row->m_iPartIdx)) << row->m_szName;
      items = std::max(items, row->m_iItemIdx + 1);
      // Every row holds values the row rules accept unchanged.
      TVK::CDebugInfo::clearReports();
      const SNamedPlanePart copy(row->m_szName, row->m_iItemIdx, row->m_iPartIdx, row->m_bItemHitFlag, row->m_iMaterial,
                                 row->m_iMaterial2, row->m_dMaterialShare);
      EXPECT_TRUE(TVK::CDebugInfo::getReports().empty()) << row->m_szName;
    }
    // Taken from the highest item, so a gap does not lower it: type 1 has no row for item 26 but
    // reaches 27, which gives 28.
    EXPECT_EQ(items, t.m_iItems);
  }
  // The registry is static and outlives the test, so the loaded types would otherwise still be
  // there for later tests in the same process.
  TVK::CAeroplane::clearPlaneTypes();
}
} // namespace
