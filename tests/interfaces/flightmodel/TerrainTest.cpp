// The flight model's terrain over the bundled dogfight valley through the landscape facade:
// heights, normals, water, decks, frozen rivers and the flat world without a mission.
#include "interfaces/flightmodel/LandscapeFacade.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace TVK;

namespace
{
// Without the environment variable the data is looked for three directories above the working
// directory.
std::string dataFile(const std::string& relative)
{
  const char* root = std::getenv("KALVEX_SOURCE_DIR");
  // getenv gives null for an unset variable, and a std::string must not be built from null, hence
  // the choice before the conversion.
  return std::string(root ? root : "../../..") + "/data/" + relative;
}

class TerrainTest : public ::testing::Test
{
protected:
  // The order matters: the mission is opened first, then handed to the facade, and only then can
  // init find a landscape and answer RESULT_OK. With no facade set up it answers
  // RESULT_NOTHING_TO_DO, as the last test shows.
  void open(const std::string& path)
  {
    ASSERT_TRUE(m_Manager.openMission(path.c_str()));
    CEarth_DBLandscapeFacade::createInstance()->setMissionManager(&m_Manager);
    ASSERT_EQ(m_Terrain.init(), RESULT_OK);
  }
  // The facade is a shared instance that was given the address of m_Manager. It is closed here,
  // before the fixture's members are destroyed, so it doesn't keep a dangling pointer for the next
  // test.
  void TearDown() override { CEarth_DBLandscapeFacade::closeInstance(); }

  MissionManagerSpace::MissionManager m_Manager;
  CEarth_Terrain m_Terrain;
};

// One spot of the valley with the values expected there; the last number of the properties tells
// river (1) from sea (2).
struct SPlace
{
  const char* m_szPlace;
  double m_dX, m_dZ;
  double m_dGeneral;
  int m_iSurfaceType;
  STerrainProperties m_Properties;
};
} // namespace

TEST_F(TerrainTest, GeneralSurfaceAndPropertiesOfTheValley)
{
  open(dataFile("Multiplayer/Dogfight/example.mission"));
  // The bridge row expects the river's 18.5 although a deck lies at 25 over the same spot: the
  // general surface knows no decks.
  const SPlace places[] = {
    {"dry land", 1000, 1000, 20.0, 0, {TERRAIN_LAND, SURFACE_GROUND, 0}},
    {"hill top", 3000, 7000, 140.0, 0, {TERRAIN_LAND, SURFACE_GROUND, 0}},
    {"river", 1000, 5000, 18.5, 1, {TERRAIN_WATER, SURFACE_WATER, 1}},
    {"sea", 9000, 1000, 0.0, 1, {TERRAIN_WATER, SURFACE_WATER, 2}},
    {"under the bridge", 2000, 5000, 18.5, 1, {TERRAIN_WATER, SURFACE_WATER, 1}},
  };
  const MissionManagerSpace::DBLandscape* land = m_Manager.getDBLandscape();
  for (const SPlace& p : places)
  {
    SCOPED_TRACE(p.m_szPlace);
    EXPECT_NEAR(m_Terrain.getGeneralSurfaceHeight(p.m_dX, p.m_dZ), p.m_dGeneral, 1e-4);
    // Exact on purpose: the terrain passes on the landscape's own height, with no rounding in
    // between.
    EXPECT_EQ(m_Terrain.getGeneralSurfaceHeight(p.m_dX, p.m_dZ), land->getHeight(p.m_dX, p.m_dZ, nullptr, 6));
    EXPECT_EQ(m_Terrain.getTerrainSurfaceType(p.m_dX, p.m_dZ), p.m_iSurfaceType);
    STerrainProperties properties;
    m_Terrain.getTerrainProperties(p.m_dX, p.m_dZ, properties);
    EXPECT_EQ(properties.m_iKind, p.m_Properties.m_iKind);
    EXPECT_EQ(properties.m_iSurface, p.m_Properties.m_iSurface);
    EXPECT_EQ(properties.m_iCode, p.m_Properties.m_iCode);

    CVector3D point;
    CNormal3D normal;
    m_Terrain.getGeneralSurfacePoint(p.m_dX, p.m_dZ, point, normal);
    // The landscape fills a float plane whose first two entries are the normal's x and y, so these
    // are compared to 1e-6 only. The length must be 1 to 1e-12, closer than floats can hold.
    float plane[4] = {};
    land->getHeight(p.m_dX, p.m_dZ, plane, 6);
    EXPECT_EQ(point.x, p.m_dX);
    EXPECT_NEAR(point.y, p.m_dGeneral, 1e-4);
    EXPECT_EQ(point.z, p.m_dZ);
    EXPECT_NEAR(normal.x(), plane[0], 1e-6);
    EXPECT_NEAR(normal.y(), plane[1], 1e-6);
    EXPECT_NEAR(normal.vector().length(), 1.0, 1e-12);

    // The clearance is the height above the ground less the local roughness scaled by
    // MAX_ROUGHNESS_HEIGHT. Over the hill top that is 300 - 140 = 160 before the roughness is
    // taken off.
    const double roughness = land->getDBSurface()->getSurfaceRoughness(p.m_dX, p.m_dZ, false);
    EXPECT_NEAR(m_Terrain.getDistanceToGeneralSurfaceWithMaxRoughness(CVector3D(p.m_dX, 300.0, p.m_dZ)),
                300.0 - p.m_dGeneral - roughness * CEarth_Terrain::MAX_ROUGHNESS_HEIGHT, 1e-4);
  }
}

TEST_F(TerrainTest, DetailedPointsFindTheDeckFromAboveOnly)
{
  open(dataFile("Multiplayer/Dogfight/example.mission"));
  struct SCase
  {
    double m_dY;
    int m_iLevel;
    double m_dHeight;
    int m_iKind;
  };
  // All three look at the same x and z. From 100 m, level 1 meets the deck at 25 and level 0
  // passes it over for the water at 18.5. From 20 m the deck is overhead, so even level 1 gives
  // the water.
  const SCase cases[] = {
    {100.0, 1, 25.0, TERRAIN_DECK}, {100.0, 0, 18.5, TERRAIN_WATER}, {20.0, 1, 18.5, TERRAIN_WATER}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.m_dY << " level " << c.m_iLevel);
    CTerrainPoint found;
    EXPECT_EQ(m_Terrain.getDetailedTerrainPoint(CVector3D(2000.0, c.m_dY, 5000.0), found, c.m_iLevel), RESULT_OK);
    EXPECT_TRUE(found.m_bValid);
    EXPECT_NEAR(found.m_Position.y, c.m_dHeight, 1e-4);
    EXPECT_EQ(found.m_Properties.m_iKind, c.m_iKind);
    found.clean();
    EXPECT_FALSE(found.m_bValid);
  }
}

TEST_F(TerrainTest, FrozenRiversCarryWheels)
{
  // Read in binary, so the copy keeps the line ends of the source and differs from it in the one
  // setting only.
  std::ifstream in(dataFile("Multiplayer/Cooperative/example.mission"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string mission = text.str();
  const std::string from = "RiversIce = false";
  // Has to stop the test here: replace throws when it is given npos as its position.
  ASSERT_NE(mission.find(from), std::string::npos);
  mission.replace(mission.find(from), from.size(), "RiversIce = true");
  CTempDir dir;
  open(dir.write("frozen.mission", mission));
  STerrainProperties river;
  m_Terrain.getTerrainProperties(1000, 5000, river);
  // Ice turns the river's kind into land and its surface type into 0, while the code stays 1 and
  // still marks it as a river.
  EXPECT_EQ(river.m_iKind, TERRAIN_LAND);
  EXPECT_EQ(river.m_iSurface, SURFACE_ICE);
  EXPECT_EQ(river.m_iCode, 1);
  EXPECT_EQ(m_Terrain.getTerrainSurfaceType(1000, 5000), 0);
  EXPECT_EQ(m_Terrain.getTerrainSurfaceType(9000, 1000), 1) << "the sea does not freeze";
}

TEST(TerrainWithoutMission, IsFlatLandAtZero)
{
  // An instance left by an earlier test would bring its landscape along, so it is closed before
  // the terrain is made.
  CEarth_DBLandscapeFacade::closeInstance();
  CEarth_Terrain terrain;
  EXPECT_EQ(terrain.init(), RESULT_NOTHING_TO_DO);
  EXPECT_EQ(terrain.getGeneralSurfaceHeight(1000, 1000), 0.0);
  // The same spot is sea in the valley; without a mission it is land.
  EXPECT_EQ(terrain.getTerrainSurfaceType(9000, 1000), 0);
  // The whole 12.5 m is left: flat ground has no roughness to take off.
  EXPECT_EQ(terrain.getDistanceToGeneralSurfaceWithMaxRoughness(CVector3D(0, 12.5, 0)), 12.5);
  CTerrainPoint point;
  // The detailed query succeeds as well and finds the ground at 0 with its normal straight up.
  EXPECT_EQ(terrain.getDetailedTerrainPoint(CVector3D(5, 40, 6), point, 1), RESULT_OK);
  EXPECT_EQ(point.m_Position.y, 0.0);
  EXPECT_EQ(point.m_Normal.y(), 1.0);
}
