// Ground units following the ground-unit mission's landscape at 50 Hz: a test unit whose own step
// drives it along a line (and lets it fall when lifted) before the terrain operations run, as a
// moving vehicle does.
#include "effects/debris/StaticEmitter.h"
#include "interfaces/core/Error.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/Creator.h"
#include "tests/support/ObjectFolderTest.h"
#include "vehicles/LandObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr float TERRAIN_STEP = 0.02f;
constexpr double GRAVITY = 9.81;
constexpr float MASS = 5000.0f;
constexpr double DEGREE = std::numbers::pi / 180.0;

class CTerrainUnit : public CLandObject
{
public:
  CTerrainUnit(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CLandObject(gid, typeId, world, GOT_VEHICLE)
  {
  }

  // The owner's step: along the line, falling while airborne, sinking once drowned.
  void simulate(float step) override
  {
    CLandObject::simulate(step);
    if (m_Effects.m_Drowned)
      sinkStep(step);
    else
    {
      m_Velocity.x = m_Drive.x;
      m_Velocity.z = m_Drive.z;
      m_Velocity.y = m_Terrain.m_Grounded ? 0.0 : m_Velocity.y - GRAVITY * step;
      m_Position += m_Velocity * double(step);
    }
    updateGroundContact(step);
    updateSupportPoints(step);
    updateOrientation(step);
    updateNearWater();
  }
  void onImpact(float impulse, CPhysicsBody*) override
  {
    m_Impacts.push_back(impulse);
    m_ImpactSpeeds.push_back(m_Velocity.y);
  }

  void drive(double vx, double vz) { m_Drive = Vec3d{vx, 0.0, vz}; }
  void lift(double height) { m_Position.y += height; }
  void setTumbleRate(float rate) { m_Terrain.m_fTumbleRate = rate; }
  void headAlongZ() { m_Orientation.makeRotationY(-std::numbers::pi / 2.0); }
  // Support points 0 and 1 that far ahead and behind.
  void setSupportPoints(float reach)
  {
    m_Terrain.m_Support[0].m_Offset[0] = reach;
    m_Terrain.m_Support[1].m_Offset[0] = -reach;
  }
  const Vec3d& position() const { return m_Position; }
  const Vec3d& velocity() const { return m_Velocity; }
  const Mat4d& orientation() const { return m_Orientation; }
  const SLandEffects& effects() const { return m_Effects; }

  std::vector<float> m_Impacts;
  std::vector<double> m_ImpactSpeeds;

private:
  Vec3d m_Drive{};
};

const std::string FOLDER = "LuaScripts/WorldObjects/";
const std::string UNIT = "Unit.txt";
const std::string UNIT_ON_SUPPORTS = "UnitOnSupports.txt";
const std::string SPRAY = "Emitters/WaterSpray1.txt";
const std::string DUST = "Emitters/DropTankDust.txt";

class LandObjectTerrainTest : public TestSupport::CObjectFolderTest
{
protected:
  LandObjectTerrainTest() : CObjectFolderTest("kalvex_land_terrain_") {}
  CSimulationThread& world() override { return m_World; }

  // The ground-unit mission, or the mission text given.
  void start(const std::string& missionText = std::string())
  {
    write(UNIT, "class_name = CTerrainUnit\nMass = 5000\nDivingSpeed = 0.3\nCriticalWaterLevel = 1\n"
                "CriticalHeigthLevel = 4\nOnDropLandScript = \"" + FOLDER + DUST + "\"\nOnDropWaterScript = \"" +
                FOLDER + SPRAY + "\"\n");
    write(UNIT_ON_SUPPORTS, "class_name = CTerrainUnit\nUseDistortions = false\n");
    for (const std::string& emitter : {SPRAY, DUST})
      write(emitter, "class_name = CStaticEmitter\n");
    std::string mission = sourceData("Multiplayer/Cooperative/ground.mission").string();
    if (!missionText.empty())
      std::ofstream(mission = "own.mission") << missionText;
    load(m_World, mission);
    m_Factory->registerCreator("CTerrainUnit", new CNetCreator<CTerrainUnit>);
    m_Factory->registerCreator("CStaticEmitter", new CNetCreator<CStaticEmitter>);
  }
  CTerrainUnit* unitAt(double x, double z, const std::string& file = UNIT)
  {
    if (!m_Factory)
      start();
    auto* made = dynamic_cast<CTerrainUnit*>(m_World.createObject((FOLDER + file).c_str(), 0, nullptr));
    EXPECT_NE(made, nullptr);
    if (made)
      EXPECT_TRUE(made->setPosition(x, 0.0, z));
    return made;
  }
  static void step(CTerrainUnit& unit, int steps = 1)
  {
    for (int i = 0; i < steps; ++i)
      unit.CPhysicsBody::update(TERRAIN_STEP);
  }
  // Steps until the unit is grounded again (at most 10 s).
  static void fall(CTerrainUnit& unit)
  {
    step(unit);
    for (int i = 0; i < 500 && !unit.getTerrain().m_Grounded; ++i)
      step(unit);
    ASSERT_TRUE(unit.getTerrain().m_Grounded);
  }
  // A unit let down onto the deck at (x, z) from half a metre above it.
  CTerrainUnit* unitOnDeck(double x, double z, double deck)
  {
    CTerrainUnit* unit = unitAt(x, z);
    if (!unit)
      return nullptr;
    step(*unit, 5);
    unit->lift(deck + 0.5 - unit->position().y);
    fall(*unit);
    EXPECT_DOUBLE_EQ(unit->position().y, deck);
    return unit;
  }
  // Driven east at the speed until past x (at most 10,000 steps), then stopped.
  static void driveEastTo(CTerrainUnit& unit, double speed, double x)
  {
    unit.drive(speed, 0.0);
    for (int i = 0; i < 10000 && unit.position().x < x; ++i)
      step(unit);
    unit.drive(0.0, 0.0);
  }
  int emitters()
  {
    int count = 0;
    for (CPhysicsBody* body : m_World.getRootBodies())
      count += dynamic_cast<CStaticEmitter*>(body) ? 1 : 0;
    return count;
  }
  const MissionManagerSpace::DBLandscape& land() { return *m_World.getMissionManager()->getDBLandscape(); }

  TestSupport::CLoadedWorld m_World;
};
} // namespace

TEST_F(LandObjectTerrainTest, SetPositionSeatsOnTheSurfaceAndRefusesNonFiniteCoordinates)
{
  CTerrainUnit* unit = unitAt(500.0, 500.0);
  ASSERT_NE(unit, nullptr);
  EXPECT_DOUBLE_EQ(unit->position().y, 50.0);
  EXPECT_DOUBLE_EQ(unit->getWorldPosition().y, 50.0);
  for (const SSurfaceProbe& probe : unit->getTerrain().m_Probes)
    EXPECT_DOUBLE_EQ(probe.m_StartPoint[1], 50.0);
  const unsigned before = CGlobalError::ms_pErr->count();
  for (const double bad : {double(NAN), double(INFINITY)})
  {
    EXPECT_FALSE(unit->setPosition(bad, 0.0, 700.0));
    EXPECT_FALSE(unit->setPosition(700.0, 0.0, bad));
    EXPECT_FALSE(unit->setPosition(700.0, bad, 700.0));
  }
  EXPECT_EQ(CGlobalError::ms_pErr->count(), before + 6);
  EXPECT_NE(CGlobalError::ms_pErr->lastText().find("non-finite position"), std::string::npos);
  EXPECT_EQ(unit->position().x, 500.0);
  EXPECT_EQ(unit->position().z, 500.0);
  EXPECT_EQ(unit->getWorldPosition().x, 500.0);
  EXPECT_EQ(unit->getTerrain().m_Probes[SLandTerrain::PROBE_A].m_StartPoint[0], 500.0);
}

// Driven along the cutting's 40 degree side, the corner axes (or, without UseDistortions, the
// support-point axes) lay its up axis on the surface normal.
TEST_F(LandObjectTerrainTest, FollowsTheFortyDegreeSlopeWithItsUpAxisOnTheNormal)
{
  for (const std::string& file : {UNIT, UNIT_ON_SUPPORTS})
  {
    CTerrainUnit* unit = unitAt(600.0, file == UNIT ? 2855.0 : 2850.0, file);
    ASSERT_NE(unit, nullptr);
    unit->setSupportPoints(2.0f);
    unit->drive(5.0, 0.0);
    step(*unit, 200);
    float plane[4];
    land().getHeight(unit->position().x, unit->position().z, plane, 0);
    ASSERT_NEAR(std::acos(plane[1]) / DEGREE, 40.0, 0.01);
    const Vec3d up = Math::normalized(unit->orientation().getRow3(1));
    const double angle = std::acos(std::min(1.0, Math::dot(up, Vec3d{plane[0], plane[1], plane[2]})));
    EXPECT_LT(angle / DEGREE, 1.0) << file;
    if (file == UNIT)
      EXPECT_EQ(unit->getTerrain().m_fCornerBlend, 1.0f);
    EXPECT_TRUE(unit->getTerrain().m_Grounded) << file;
    EXPECT_NEAR(unit->position().y, land().getHeight(unit->position().x, unit->position().z, nullptr, 0), 0.05)
      << file;
  }
}

// Lifted and let fall on flat ground: past CriticalHeigthLevel one dust object and one impact of
// 1.1 Mass |vy| / dt; below it neither.
TEST_F(LandObjectTerrainTest, HardLandingRunsTheDropScriptAndImpactsOnce)
{
  struct SCase
  {
    double m_Height;
    int m_Drops;
  };
  for (const SCase& c : {SCase{5.0, 1}, SCase{3.0, 0}})
  {
    CTerrainUnit* unit = unitAt(500.0, 500.0 + 100.0 * c.m_Height);
    ASSERT_NE(unit, nullptr);
    step(*unit, 5);
    const int before = emitters();
    unit->lift(c.m_Height);
    fall(*unit);
    step(*unit, 50);
    EXPECT_EQ(emitters() - before, c.m_Drops) << c.m_Height;
    ASSERT_EQ(unit->m_Impacts.size(), std::size_t(c.m_Drops)) << c.m_Height;
    if (c.m_Drops)
    {
      EXPECT_LT(unit->m_ImpactSpeeds[0], -8.0);
      EXPECT_FLOAT_EQ(unit->m_Impacts[0], float(std::fabs(1.1 * MASS * unit->m_ImpactSpeeds[0]) / TERRAIN_STEP));
    }
    EXPECT_DOUBLE_EQ(unit->position().y, 50.0);
  }
}

// Off the quay's end into the 0.5 m river: one spray, then it rests on the bottom.
TEST_F(LandObjectTerrainTest, DropIntoTheShallowRiverSplashesOnceAndRestsOnTheBottom)
{
  CTerrainUnit* unit = unitOnDeck(1420.0, 3000.0, 51.5);
  ASSERT_NE(unit, nullptr);
  step(*unit, 20);
  const int before = emitters();
  // Fast enough to leave the quay's edge before the corners still on it could hold it up.
  driveEastTo(*unit, 8.0, 1500.0);
  step(*unit, 100);
  EXPECT_EQ(emitters() - before, 1);
  EXPECT_FALSE(unit->effects().m_Drowned);
  EXPECT_NEAR(unit->position().y, 49.5, 1e-4);
  EXPECT_TRUE(unit->m_Impacts.empty());
}

// Lifted onto the bridge and driven off its side into the 1.5 m river below: one spray, it drowns,
// its sinking speed follows vy(n) = -D (1 - 0.7^n), and it is removed once 3 m under the surface.
TEST_F(LandObjectTerrainTest, DrowningInTheDeepRiverSinksAtTheDivingSpeed)
{
  CTerrainUnit* unit = unitOnDeck(1425.0, 1000.0, 53.0);
  ASSERT_NE(unit, nullptr);
  driveEastTo(*unit, 4.0, 1500.0);
  const int before = emitters();
  unit->drive(0.0, 4.0);
  for (int i = 0; i < 1000 && !unit->effects().m_Drowned; ++i)
    step(*unit);
  EXPECT_EQ(emitters() - before, 1);
  EXPECT_TRUE(unit->m_Impacts.empty());
  ASSERT_TRUE(unit->effects().m_Drowned);
  EXPECT_TRUE(unit->getTerrain().m_InWater);
  const double surface = unit->getTerrain().m_Probes[SLandTerrain::PROBE_C].m_dHeight;
  EXPECT_NEAR(surface, 50.0, 1e-6);
  unit->drive(0.0, 0.0);
  constexpr double D = double(0.3f);
  for (int n = 1; n < 2000 && !unit->getStateFlag(); ++n)
  {
    const double y = unit->position().y;
    step(*unit);
    ASSERT_NEAR(unit->velocity().y, -D * (1.0 - std::pow(0.7, n)), 1e-12) << n;
    if (n == 13)
      EXPECT_LT(std::fabs(unit->velocity().y + D), 0.01 * D);
    EXPECT_EQ(unit->getStateFlag() != 0, surface - unit->position().y > 3.0) << n << " from " << y;
  }
  EXPECT_TRUE(unit->getStateFlag());
  EXPECT_TRUE(unit->effects().m_Destroyed);
  EXPECT_EQ(unit->evaluateHealth(), 0.0f);
}

// Water over flat ground: the seated unit's corners read the ground under it, never more than
// 8 m down.
TEST_F(LandObjectTerrainTest, CornerBlendFollowsTheLargestDrop)
{
  struct SCase
  {
    double m_Level; // water level over the ground at 50 m
    float m_Blend;
  };
  const SCase cases[] = {{50.2, 1.0f}, {52.0, 0.0375f}, {70.0, 0.025f}};
  std::string text = TestSupport::flatMissionText(50);
  std::string water;
  for (int i = 0; i < 3; ++i)
    water += "  Water = " + std::to_string(1000 * (i + 1)) + " 900 " + std::to_string(1000 * (i + 1) + 200) + " 1100 " +
             std::to_string(cases[i].m_Level) + "\n";
  text.insert(text.rfind("[end]"), water);
  start(text);
  for (int i = 0; i < 3; ++i)
  {
    CTerrainUnit* unit = unitAt(1000.0 * (i + 1) + 100.0, 1000.0);
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(unit->position().y, cases[i].m_Level, 1e-6);
    step(*unit);
    EXPECT_FLOAT_EQ(unit->getTerrain().m_fCornerBlend, cases[i].m_Blend) << cases[i].m_Level;
  }
}

// Airborne longer than 0.1 s, the unit pitches over about its side axis: 65 degrees a second, a
// train 15.
TEST_F(LandObjectTerrainTest, AirborneUnitPitchesAtItsTumbleRate)
{
  struct SCase
  {
    float m_Rate;
    double m_Degrees;
    bool m_AlongZ;
  };
  const SCase cases[] = {{SLandTerrain::TUMBLE_RATE, 65.0, false},
                         {SLandTerrain::TRAIN_TUMBLE_RATE, 15.0, false},
                         {SLandTerrain::TUMBLE_RATE, 65.0, true}};
  double z = 400.0;
  for (const SCase& c : cases)
  {
    CTerrainUnit* unit = unitAt(500.0, z += 100.0);
    ASSERT_NE(unit, nullptr);
    unit->setTumbleRate(c.m_Rate);
    if (c.m_AlongZ)
      unit->headAlongZ();
    step(*unit, 3);
    const Vec3d side = unit->orientation().getRow3(2);
    unit->lift(100.0);
    std::vector<double> pitches;
    for (int i = 0; i < 25; ++i)
    {
      step(*unit);
      const Vec3d forward = unit->orientation().getRow3(0);
      pitches.push_back(std::asin(std::clamp(forward.y, -1.0, 1.0)));
      // The turn keeps the side axis.
      EXPECT_NEAR(Math::dot(unit->orientation().getRow3(2), side), 1.0, 1e-9);
    }
    // Level while the air time is within 0.1 s.
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(pitches[i], 0.0, 1e-12) << i;
    for (int i = 7; i < 25; ++i)
      EXPECT_NEAR((pitches[i - 1] - pitches[i]) / TERRAIN_STEP / DEGREE, c.m_Degrees, 1e-4) << i;
  }
}

// Probe B and the near-water test take their turn on every 100th update only.
TEST_F(LandObjectTerrainTest, ProbeBAndTheNearWaterTestRunEveryHundredthUpdate)
{
  CTerrainUnit* unit = unitAt(1420.0, 3100.0);
  ASSERT_NE(unit, nullptr);
  unit->drive(1.0, 0.0);
  const SSurfaceProbe& b = unit->getTerrain().m_Probes[SLandTerrain::PROBE_B];
  double last = b.m_QueryPoint[0];
  for (int i = 0; i < 250; ++i)
  {
    step(*unit);
    const bool turn = unit->getUpdateCount() % 100 == 0;
    EXPECT_EQ(b.m_QueryPoint[0] != last, turn) << unit->getUpdateCount();
    last = b.m_QueryPoint[0];
    // Water counts from x = 1442 on: 25 m ahead of the unit's world position, not under it.
    EXPECT_EQ(unit->getTerrain().m_NearWater != 0, unit->getUpdateCount() >= 100) << unit->getUpdateCount();
  }
}
