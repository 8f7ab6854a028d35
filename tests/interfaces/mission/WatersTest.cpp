// The bundled test landscape of waters: what each height mode answers over sea, lake, a frozen and
// an open river and dry land, the water queries beside it, and the mission's other answers.
#include "MissionFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace MissionManagerSpace;

namespace
{
const char* const WATERS = "Multiplayer/Waters/waters.mission";

// One point of the map with the answers expected there. m_Height runs parallel to MODES, so entry
// i is the height for MODES[i]; a new mode needs a new column in each row.
struct SPlace
{
  const char* m_sName;
  double m_dX, m_dZ;
  // Heights by mode 1, 6, 14 and 70.
  double m_Height[4];
  bool m_bWater;
  int m_iWaterType;
};

const unsigned MODES[4] = {LQ_MODE_GROUND, LQ_MODE_REST, LQ_MODE_FLOAT, LQ_MODE_SURFACE};

// The first height is the bottom and the other three the surface, so the lake is 6 - 2 = 4 deep
// and the river 9 - 7 = 2. Dry land has no surface apart from the ground, hence four equal
// heights.
const SPlace PLACES[] = {
  {"sea", 3500, 3500, {-30, 0, 0, 0}, true, 2},
  {"lake", 1000, 3000, {2, 6, 6, 6}, true, 1},
  {"river", 2000, 1000, {7, 9, 9, 9}, true, 1},
  {"dry land", 2000, 2000, {10, 10, 10, 10}, false, 0},
};

// Both river tests run this same table, which is how they show that ice changes no height, water
// value or type. Heights are compared exactly, without a tolerance.
void checkPlaces(const DBLandscape& land)
{
  for (const SPlace& place : PLACES)
  {
    SCOPED_TRACE(place.m_sName);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(land.getHeight(place.m_dX, place.m_dZ, nullptr, MODES[i]), place.m_Height[i]) << MODES[i];
    EXPECT_EQ(land.isWater(place.m_dX, place.m_dZ), place.m_bWater);
    // isWater and getWaterValue have to agree on one threshold: a point whose value is 0.2 or less
    // counts as dry.
    EXPECT_EQ(land.getWaterValue(place.m_dX, place.m_dZ) > 0.2f, place.m_bWater);
    EXPECT_EQ(land.getWaterType(place.m_dX, place.m_dZ), place.m_iWaterType);
    // Below 0 the sea flag makes any point water.
    EXPECT_EQ(land.getSeaDesc().m_bBelowZeroIsSea && place.m_Height[0] < 0, place.m_iWaterType == 2);
  }
}
} // namespace

TEST(Waters, HeightModesOverSeaLakeFrozenRiverAndDryLand)
{
  // Declared ahead of the manager so that errors reported while the mission opens are among the
  // lines checked at the end.
  CErrorLines errors;
  MissionManager manager;
  ASSERT_TRUE(manager.openMission(dataFile(WATERS).c_str()));
  const DBLandscape& land = *manager.getDBLandscape();
  EXPECT_TRUE(land.isRiversIce());
  EXPECT_TRUE(land.getSeaDesc().m_bBelowZeroIsSea);
  checkPlaces(land);
  EXPECT_TRUE(errors.lines().empty());
}

TEST(Waters, TheOpenRiverAnswersAsTheFrozenOne)
{
  CTempDir dir;
  std::string text = readText(dataFile(WATERS));
  const std::string frozen = "RiversIce = true";
  // If the setting were missing, find would give npos and replace would throw, so its absence has
  // to fail here first.
  ASSERT_NE(text.find(frozen), std::string::npos);
  text.replace(text.find(frozen), frozen.size(), "RiversIce = false");
  MissionManager manager;
  ASSERT_TRUE(manager.openMission(dir.write("open.mission", text).c_str()));
  EXPECT_FALSE(manager.getDBLandscape()->isRiversIce());
  checkPlaces(*manager.getDBLandscape());
}

// Across the lake's shore: water exactly where the second query gives more than 0.2, and there the
// surface modes stand above the bottom by that much.
TEST(Waters, TheSecondQueryMarksTheWaterAcrossTheShore)
{
  MissionManager manager;
  ASSERT_TRUE(manager.openMission(dataFile(WATERS).c_str()));
  const DBLandscape& land = *manager.getDBLandscape();
  int water = 0, dry = 0;
  // The step 2.5 has an exact binary form, so x does not drift and the loop takes 401 samples,
  // both ends included.
  for (double x = 500; x <= 1500; x += 2.5)
  {
    const double z = 3000;
    const float value = land.getWaterValue(x, z);
    const double depth = land.getHeight(x, z, nullptr, LQ_MODE_SURFACE) - land.getHeight(x, z, nullptr, LQ_MODE_GROUND);
    ASSERT_EQ(land.isWater(x, z), value > 0.2f) << x;
    // The value is the depth capped at 1: a depth of 0.15 gives 0.15 and is still dry, 0.5 gives
    // 0.5, and 4 gives 1.
    ASSERT_NEAR(value, std::min(depth, 1.0), 1e-6) << x;
    (value > 0.2f ? water : dry) += 1;
  }
  // The walk proves something only if it crosses the shore, so both sides need a fair share of the
  // samples.
  EXPECT_GT(water, 100);
  EXPECT_GT(dry, 100);
}

TEST(Waters, MissionAnswersSeasonCloudsAndCoalitions)
{
  MissionManager manager;
  ASSERT_TRUE(manager.openMission(dataFile(WATERS).c_str()));
  const Mission& mission = *manager.getMission();
  EXPECT_EQ(mission.getSeasonPrefix(), "wi");
  EXPECT_EQ(mission.getAtmosphereProperties().m_fCloudLevel, 1200.0f);
  const int coalitions[][2] = {{0, 0}, {1, 0}, {4, 0}, {101, 1}, {201, 2}};
  for (const auto& [country, coalition] : coalitions)
    EXPECT_EQ(mission.getMissionCountryCoalition(country), coalition) << country;
  const CDBStatics* blocks = manager.getDBBlocks();
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(blocks->getCellSize(), 500.0);
  int cx = 0, cz = 0;
  // With cells of 500, 1250 / 500 = 2.5 gives column 2 and 750 / 500 = 1.5 gives row 1.
  EXPECT_TRUE(blocks->getCellXZ(1250, 750, cx, cz));
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cz, 1);
  // A refused point still gets its cell written. The index must come out negative; rounding -10 /
  // 500 towards zero would give 0, a real cell.
  EXPECT_FALSE(blocks->getCellXZ(-10, 750, cx, cz));
  EXPECT_LT(cx, 0);

  CTempDir dir;
  std::string text = readText(dataFile(WATERS));
  // The whole line goes, newline included, so the mission names no season and the default has to
  // answer.
  text.erase(text.find("  Season = wi\n"), std::string("  Season = wi\n").size());
  MissionManager plain;
  ASSERT_TRUE(plain.openMission(dir.write("plain.mission", text).c_str()));
  EXPECT_EQ(plain.getMission()->getSeasonPrefix(), "su");
}

TEST(Waters, TwoRunsStepTheSamePhysicsRandomSequence)
{
  std::vector<std::uint32_t> runs[2];
  // Each run has its own manager, so nothing drawn in the first can carry over into the second.
  for (std::vector<std::uint32_t>& run : runs)
  {
    MissionManager manager;
    ASSERT_TRUE(manager.openMission(dataFile(WATERS).c_str()));
    for (int i = 0; i < 100; ++i)
      run.push_back(manager.getPhysicsRandom().step());
  }
  EXPECT_EQ(runs[0], runs[1]);

  // Two runs would also agree if both changed in the same way; the fixed values for seed 0 pin the
  // sequence itself.
  CPhysicsRandom random(0);
  const std::uint32_t expected[] = {1013904223u, 1196435762u, 3519870697u};
  for (std::uint32_t value : expected)
    EXPECT_EQ(random.step(), value);
}
