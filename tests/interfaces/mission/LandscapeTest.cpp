// Heights of the bundled valley under the query masks, planes, limits and the mission time.
#include "MissionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace MissionManagerSpace;

namespace
{
class Valley : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_Manager.openMission(dataFile("Multiplayer/Dogfight/example.mission").c_str()));
    m_pLand = m_Manager.getDBLandscape();
  }
  MissionManager m_Manager;
  DBLandscape* m_pLand = nullptr;
};
} // namespace

TEST_F(Valley, HeightsUnderEachMask)
{
  const unsigned masks[] = {0, 1, 6, 14, 129, 257};
  const struct
  {
    const char* place;
    double x, z;
    double heights[6];
  } cases[] = {
    {"dry land", 1000, 1000, {20, 20, 20, 20, 20, 20}},
    {"hill top", 3000, 7000, {140, 140, 140, 140, 140, 140}},
    {"river 1.5 m deep", 1000, 5000, {17, 17, 18.5, 18.5, 17, 17}},
    {"river 0.5 m deep", 1000, 5030, {18, 18, 18.5, 18.5, 18, 18}},
    {"sea", 9000, 1000, {-40, -40, 0, 0, -40, -40}},
    {"bridge deck", 2000, 5000, {17, 25, 18.5, 18.5, 25, 25}},
  };
  for (const auto& c : cases)
    for (std::size_t m = 0; m < std::size(masks); ++m)
      EXPECT_NEAR(m_pLand->getHeight(c.x, c.z, nullptr, masks[m]), c.heights[m], 1e-4)
        << c.place << " mask " << masks[m];
  // Bits 2 and 3 each add the water; 256 alone is bare terrain.
  EXPECT_NEAR(m_pLand->getHeight(1000, 5000, nullptr, 4), 18.5, 1e-4);
  EXPECT_NEAR(m_pLand->getHeight(1000, 5000, nullptr, 8), 18.5, 1e-4);
  EXPECT_NEAR(m_pLand->getHeight(2000, 5000, nullptr, 256), 17, 1e-4);
  EXPECT_NEAR(m_pLand->getHeight(2000, 5000, nullptr, 1153), 25, 1e-4);
  EXPECT_NEAR(m_pLand->getHeight(2000, 5000, nullptr, 897), 25, 1e-4);
}

TEST_F(Valley, HeightAtOrBelowAPoint)
{
  const struct
  {
    double y;
    unsigned mask;
    double height;
  } cases[] = {
    {30, 1, 25},      // above the deck
    {24, 1, 17},      // under the deck: the river bed
    {30, 6, 18.5},    // the water surface
    {18, 6, 17},      // below the surface: the bed
    {30, 7, 25},      // deck over water
    {10, 7, 17},      // under the ground: the ground
    {30, 0, 17},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(m_pLand->getHeight(2000, c.y, 5000, nullptr, c.mask), c.height, 1e-4) << c.y << " " << c.mask;
}

TEST_F(Valley, PlanesAreUnitUpwardNormals)
{
  float plane[4] = {9, 9, 9, 9};
  m_pLand->getHeight(2000, 5000, plane, 1);
  EXPECT_EQ(plane[0], 0);
  EXPECT_EQ(plane[1], 1);
  EXPECT_EQ(plane[2], 0);
  EXPECT_EQ(plane[3], 0);
  // The hill's west flank rises towards +x.
  m_pLand->getHeight(2300, 7000, plane, 6);
  EXPECT_LT(plane[0], -0.01f);
  EXPECT_GT(plane[1], 0.5f);
  EXPECT_NEAR(std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]), 1.0f, 1e-5f);
  EXPECT_EQ(plane[3], 0);
  // The height field is continuous across the cell diagonal.
  double a = m_pLand->getHeight(2304.999, 7003, nullptr, 0), b = m_pLand->getHeight(2305.001, 7003, nullptr, 0);
  EXPECT_NEAR(a, b, 0.01);
}

TEST_F(Valley, MapEdgesLimitsAndTime)
{
  EXPECT_EQ(m_pLand->getHeight(-500, 5000, nullptr, 0), m_pLand->getHeight(0, 5000, nullptr, 0));
  EXPECT_EQ(m_pLand->getHeight(20000, 20000, nullptr, 0), m_pLand->getHeight(10000, 10000, nullptr, 0));
  EXPECT_EQ(m_pLand->getMapSizeXMetric(), 10000);
  EXPECT_EQ(m_pLand->getMapSizeYMetric(), 10000);
  EXPECT_EQ(m_pLand->getPixelSize(), 10);
  // Callers preset the limits and keep them when the landscape has none.
  double l[4] = {0, 0, 10000, 10000};
  EXPECT_TRUE(m_pLand->getMapLimits(l[0], l[1], l[2], l[3]));
  EXPECT_EQ(l[2], 10000);
  SLandscapeDesc bare;
  DBLandscape unlimited(bare);
  double preset[4] = {0, 0, 5, 6};
  EXPECT_FALSE(unlimited.getMapLimits(preset[0], preset[1], preset[2], preset[3]));
  EXPECT_EQ(preset[3], 6);
  float corners[8];
  m_pLand->getMapCorners(corners);
  EXPECT_FLOAT_EQ(corners[2], 45.19f);
  EXPECT_FLOAT_EQ(corners[5], 30.127f);

  std::thread reader([this] {
    for (int i = 0; i < 1000; ++i)
      (void)m_pLand->getTime();
  });
  for (int i = 1; i <= 1000; ++i)
    m_pLand->setTime(i * 0.02);
  reader.join();
  EXPECT_DOUBLE_EQ(m_pLand->getTime(), 20.0);
}

// A non-finite coordinate is taken as 0 by every query, reported once; a sight line with one
// is never clear.
TEST_F(Valley, NonFinitePointsAnswerAsZero)
{
  CErrorLines errors;
  const double nan = std::nan(""), inf = HUGE_VAL;
  const struct
  {
    double x, z;
    double asX, asZ;
  } cases[] = {
    {nan, 5000, 0, 5000}, {1000, nan, 1000, 0}, {nan, nan, 0, 0},     {inf, 5000, 0, 5000},
    {-inf, 1000, 0, 1000}, {9000, -inf, 9000, 0}, {-inf, inf, 0, 0}, {nan, -inf, 0, 0},
  };
  for (const auto& c : cases)
  {
    float plane[4] = {}, expected[4] = {};
    EXPECT_EQ(m_pLand->getHeight(c.x, c.z, plane, 6), m_pLand->getHeight(c.asX, c.asZ, expected, 6)) << c.x << " " << c.z;
    EXPECT_EQ(std::vector<float>(plane, plane + 4), std::vector<float>(expected, expected + 4));
    EXPECT_EQ(m_pLand->getHeight(c.x, 30.0, c.z, nullptr, 7), m_pLand->getHeight(c.asX, 30.0, c.asZ, nullptr, 7));
    EXPECT_EQ(m_pLand->getWaterValue(c.x, c.z), m_pLand->getWaterValue(c.asX, c.asZ));
    EXPECT_EQ(m_pLand->getOpenWaterValue(c.x, c.z), m_pLand->getOpenWaterValue(c.asX, c.asZ));
    EXPECT_EQ(m_pLand->getWaterType(c.x, c.z), m_pLand->getWaterType(c.asX, c.asZ));
    EXPECT_EQ(m_pLand->isWater(c.x, c.z), m_pLand->isWater(c.asX, c.asZ));
    EXPECT_EQ(m_pLand->getDistortion(c.x, c.z), 0.0f);
    const double from[3] = {c.x, 500, c.z}, to[3] = {1000, 500, 1000};
    EXPECT_FALSE(m_pLand->isVisible(from, to));
    EXPECT_FALSE(m_pLand->isVisible(to, from));
  }
  const double high[3] = {1000, 500, 1000}, far[3] = {1e308, 500, -1e308};
  // A segment longer than any step count: sampled at most 2^20 times, above every hill.
  EXPECT_TRUE(m_pLand->isVisible(high, far));
  ASSERT_EQ(errors.lines().size(), 1u);
  EXPECT_EQ(errors.lines()[0], "MissionManagerSpace::DBLandscape: non-finite point (nan, 5000) taken as 0");
  EXPECT_TRUE(std::isfinite(m_pLand->getHeight(nan, nan)));
}
