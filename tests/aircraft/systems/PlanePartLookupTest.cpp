// The part lookup by convex name over any collision map.
#include "tests/aircraft/systems/GunWorld.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

// Fills a collision map by hand and checks the outcomes of looking a convex up in it: a part
// found, a known convex that has no part, and a name the map lacks. The first two stay silent,
// while the last, like a null convex, leaves a report.
TEST(PlanePartLookupTest, NoPartIsQuietAndAnUnknownNameIsReported)
{
  CCollisionMap map;
  map["Nose"] = SPlanePartValue();
  SPlanePartValue wing;
  wing.m_iItemIdx = 2;
  wing.m_iPartIdx = 1;
  map["Wing"] = wing;
  TVK::CDebugInfo::clearReports();

  SPlanePartValue value;
  EXPECT_TRUE(CPlane::getPlanePartByConvexName("m", map, "Wing", value));
  EXPECT_EQ(value.m_iItemIdx, 2);
  // The value still holds item 2 from the wing here, so isNoPart shows that a lookup returning
  // false overwrites it.
  EXPECT_FALSE(CPlane::getPlanePartByConvexName("m", map, "Nose", value));
  EXPECT_TRUE(value.isNoPart());
  EXPECT_TRUE(TVK::CDebugInfo::getReports().empty());

  EXPECT_FALSE(CPlane::getPlanePartByConvexName("m", map, "Tail", value));
  EXPECT_EQ(value.m_iItemIdx, -1);
  EXPECT_EQ(value.m_iPartIdx, -1);
  EXPECT_EQ(value.m_dMaterialShare, 1.0);
  EXPECT_FALSE(CPlane::getPlanePartOfConvex("m", map, nullptr, value));
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].m_iLevel, 25);
  EXPECT_EQ(reports[0].m_sText, "Convex \"Tail\" is absent in the collision-map!\n\nAirplane model name: \"m\"");
  EXPECT_EQ(reports[1].m_iLevel, 16);
  EXPECT_EQ(reports[1].m_sMethod, "SimulationSystem::CPlane::getPlanePart");
  EXPECT_EQ(reports[1].m_sText, "Input pointer to the Object Convex is NULL!");
  TVK::CDebugInfo::clearReports();
}
} // namespace
