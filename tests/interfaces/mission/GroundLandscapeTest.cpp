// The landscape queries ground units rely on, pinned on the ground-unit mission: heights by query
// mask over land, the shallow and the deep river, the sea and the bridge, and the water values.
#include "MissionFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MissionManagerSpace;

namespace
{
class GroundLandscape : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_Manager.openMission(dataFile("Multiplayer/Cooperative/ground.mission").c_str()));
  }
  const DBLandscape& land() const { return *m_Manager.getDBLandscape(); }

  MissionManager m_Manager;
};

constexpr double LAND[2] = {500, 500};
constexpr double DEEP[2] = {1500, 500};
constexpr double SHALLOW[2] = {1500, 3000};
constexpr double SEA[2] = {3400, 3500};
constexpr double BRIDGE[2] = {1500, 1000};
} // namespace

TEST_F(GroundLandscape, HeightsByQueryMask)
{
  const struct
  {
    const double* at;
    unsigned mask;
    // NAN: the two-coordinate query; else the height the three-coordinate query looks down from.
    double y;
    double expected;
  } cases[] = {
    // 0: the terrain.
    {LAND, 0, NAN, 50}, {DEEP, 0, NAN, 48.5}, {SHALLOW, 0, NAN, 49.5}, {SEA, 0, NAN, -30}, {BRIDGE, 0, NAN, 48.5},
    // 1: a deck at or below y, else the terrain (water is not asked for).
    {BRIDGE, 1, 60, 53}, {BRIDGE, 1, 52, 48.5}, {DEEP, 1, 60, 48.5}, {LAND, 1, 60, 50},
    // 4, 5, 6, 14: the water surface (5 with decks).
    {DEEP, 4, NAN, 50}, {SHALLOW, 5, NAN, 50}, {SEA, 6, NAN, 0}, {SEA, 14, NAN, 0}, {BRIDGE, 14, NAN, 50},
    {BRIDGE, 5, NAN, 53}, {LAND, 6, NAN, 50}, {DEEP, 6, 49, 48.5},
    // 129, 897, 1153: the bottom or the deck.
    {DEEP, 129, NAN, 48.5}, {SHALLOW, 897, NAN, 49.5}, {SEA, 1153, NAN, -30}, {BRIDGE, 129, NAN, 53},
    {BRIDGE, 897, NAN, 53}, {BRIDGE, 1153, NAN, 53},
    // 256 bare, 257 with decks.
    {SEA, 256, NAN, -30}, {BRIDGE, 256, NAN, 48.5}, {BRIDGE, 257, NAN, 53}, {DEEP, 257, NAN, 48.5},
  };
  for (const auto& c : cases)
  {
    float plane[4] = {9, 9, 9, 9};
    const double height = std::isnan(c.y) ? land().getHeight(c.at[0], c.at[1], plane, c.mask)
                                          : land().getHeight(c.at[0], c.y, c.at[1], plane, c.mask);
    EXPECT_NEAR(height, c.expected, 1e-4) << c.at[0] << " " << c.at[1] << " mask " << c.mask;
    EXPECT_NEAR(std::hypot(plane[0], plane[1], plane[2]), 1, 1e-6);
    EXPECT_EQ(plane[3], 0.0f);
  }
}

TEST_F(GroundLandscape, SlopeWaterAndSurface)
{
  // The cutting's side: 40 degrees.
  float plane[4] = {};
  EXPECT_NEAR(land().getHeight(800, 2850, plane, 0), 50 - 41.955 * 0.6, 1e-3);
  EXPECT_NEAR(std::acos(plane[1]) * 180 / M_PI, 40, 0.01);
  EXPECT_EQ(plane[3], 0.0f);

  EXPECT_FLOAT_EQ(land().getWaterValue(SHALLOW[0], SHALLOW[1]), 0.5f);
  EXPECT_TRUE(land().isWater(SHALLOW[0], SHALLOW[1]));
  EXPECT_FLOAT_EQ(land().getWaterValue(DEEP[0], DEEP[1]), 1.0f);
  EXPECT_FLOAT_EQ(land().getOpenWaterValue(DEEP[0], DEEP[1]), 0.3f);
  EXPECT_FLOAT_EQ(land().getOpenWaterValue(SEA[0], SEA[1]), 1.0f);
  EXPECT_FALSE(land().isWater(LAND[0], LAND[1]));
  EXPECT_TRUE(land().getSeaDesc().m_bBelowZeroIsSea);
  EXPECT_FALSE(land().isRiversIce());

  const CDBSurface* surface = m_Manager.getDBSurface();
  EXPECT_FLOAT_EQ(surface->getSurfaceRoughness(1000, 1000, false), 0.05f);
  EXPECT_FLOAT_EQ(surface->getSurfaceRoughness(LAND[0], LAND[1], false), 0.8f);
}
