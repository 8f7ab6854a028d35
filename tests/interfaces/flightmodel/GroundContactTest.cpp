// The aircraft on the ground: resting, braking, the take-off run and the contact timers.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/LandscapeFacade.h"
#include "interfaces/mission/MissionManager.h"

using namespace flighttest;

namespace
{
class GroundContactTest : public FlightFixture
{
protected:
  // The fighter at its table attitude on the flat world.
  std::unique_ptr<CAeroplane> placeFighter(int mode)
  {
    auto plane = make("fighter_a");
    const double at[3] = {0.0, 1.6, 0.0};
    EXPECT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, mode), RESULT_OK);
    return plane;
  }
};

TEST_F(GroundContactTest, PlacedColdTheFighterRestsAtItsTableAttitude)
{
  auto plane = placeFighter(0);
  plane->setControl(CONTROL_BRAKES, 1.0);
  double highest = position(*plane).y;
  fly(*plane, 2.0, [&](double) { highest = std::max(highest, position(*plane).y); });
  EXPECT_LT(std::abs(plane->getDynamicBody().getVerticalSpeed()), 0.05);
  EXPECT_LE(highest, 1.6 + 1e-3);
  EXPECT_NEAR(plane->getDynamicBody().getOrientation().getPitch() / g_DegToRad, 12.0, 1.5);
  EXPECT_NEAR(position(*plane).y, 1.6, 0.15);
  EXPECT_GE(plane->getInContactTimer(), 2.0 - 1e-9);
  EXPECT_LT(plane->getInFlightTimer(), 0.0);
  EXPECT_FALSE(plane->isInFlight());
  int wheels = 0;
  for (const SContactPoint& point : plane->getGroundContact().getContactPoints())
    wheels += point.m_bContact && point.m_iKind != CONTACT_FUSELAGE;
  EXPECT_EQ(wheels, 3);
}

// Every shipped type with wheels, placed cold at its table's rest attitude, settles on its wheels
// (and the biplane's tail skid) near the table's pitch. The tables' heights leave some types'
// wheels clear of the ground, so those drop onto them first.
TEST_F(GroundContactTest, EveryTypeSettlesNearItsTableAttitude)
{
  const struct
  {
    const char* m_szType;
    double m_dDrop;
  } cases[] = {{"fighter_a", 0.1}, {"bomber_a", 0.1}, {"twin_a", 0.25}, {"biplane_a", 0.6}};
  for (const auto& c : cases)
  {
    auto plane = make(c.m_szType);
    const SAeroplaneData& data = plane->getData();
    const double at[3] = {0.0, data.m_dRestHeight, 0.0};
    ASSERT_EQ(plane->setOnTheGround(at, 0.0, data.m_dRestPitch, 0), RESULT_OK) << c.m_szType;
    plane->setControl(CONTROL_BRAKES, 1.0);
    fly(*plane, 3.0);
    EXPECT_LT(std::abs(plane->getDynamicBody().getVerticalSpeed()), 0.05) << c.m_szType;
    EXPECT_LT(data.m_dRestHeight - position(*plane).y, c.m_dDrop) << c.m_szType;
    EXPECT_NEAR(plane->getDynamicBody().getOrientation().getPitch(), data.m_dRestPitch, 1.5 * g_DegToRad) << c.m_szType;
  }
}

TEST_F(GroundContactTest, WithBrakesTheRunningFighterStays)
{
  auto plane = placeFighter(2);
  plane->setControl(CONTROL_BRAKES, 1.0);
  // Standing, the airscrew's thrust grows as the power to the 2/3: at 0.2 it is 7.7 kN, within
  // what the brakes of the type's braking distance hold on the main wheels.
  plane->setControl(CONTROL_THROTTLE, 0.2);
  fly(*plane, 10.0);
  EXPECT_LT(std::hypot(position(*plane).x, position(*plane).z), 0.1);
}

TEST_F(GroundContactTest, AtFullPowerTheFighterRollsAndLiftsOff)
{
  auto plane = placeFighter(2);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  plane->setControl(CONTROL_ELEVATOR, 0.3);
  double rolled = 0.0;
  fly(*plane, 60.0, [&](double)
      {
        if (plane->getInFlightTimer() < 0.0)
          rolled = position(*plane).x;
      });
  EXPECT_GT(rolled, 100.0);
  EXPECT_GT(plane->getInFlightTimer(), 0.0);
  EXPECT_TRUE(plane->isInFlight());
  EXPECT_GT(position(*plane).y, 30.0);
}

TEST_F(GroundContactTest, TheContactTimerTurnsWithinOneStepOfTouching)
{
  auto plane = make("fighter_a");
  const double at[3] = {0.0, 3.0, 0.0}, angles[3] = {0.0, 10.0 * g_DegToRad, 0.0}, speed[3] = {40.0, 0.0, 0.0};
  const double rotation[3] = {};
  ASSERT_EQ(plane->setInTheFlight(at, angles, speed, rotation, false), RESULT_OK);
  plane->setControl(CONTROL_GEAR, 1.0);
  plane->setControl(CONTROL_THROTTLE, 0.0);
  CDynamicBody* body = plane->getPointerToDynamicBody();
  body->setSpeedY_bcs(-2.0);
  body->calcSpeed_ocsBySpeed_bcs();
  EXPECT_LE(plane->getInContactTimer(), -1.0);
  bool touched = false;
  for (int step = 0; step < 500 && !touched; ++step)
  {
    ASSERT_EQ(plane->simulate(subStep(*plane)), RESULT_OK);
    for (const SContactPoint& point : plane->getGroundContact().getContactPoints())
      touched = touched || point.m_bContact;
    if (!touched)
    {
      EXPECT_LE(plane->getInContactTimer(), -1.0);
    }
  }
  ASSERT_TRUE(touched);
  EXPECT_GT(plane->getInContactTimer(), -1.0);
  EXPECT_LT(plane->getInFlightTimer(), 0.0);
  EXPECT_EQ(subStep(*plane), 0.004);
}

TEST_F(GroundContactTest, TheGroundWatchSeesTheTerrainComing)
{
  const struct
  {
    const char* m_szClass;
    double m_dHeight, m_dClimb;
    bool m_bClose;
  } cases[] = {
    {"fighter_a", 1000.0, 0.0, false}, {"fighter_a", 8.0, -5.0, true}, {"biplane_a", 300.0, 0.0, false},
    {"biplane_a", 6.0, -4.0, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_szClass) + " at " + std::to_string(c.m_dHeight));
    auto plane = make(c.m_szClass);
    placeLevel(*plane, c.m_dHeight, 70.0);
    CDynamicBody* body = plane->getPointerToDynamicBody();
    body->setSpeedY_bcs(c.m_dClimb);
    body->calcSpeed_ocsBySpeed_bcs();
    ASSERT_EQ(plane->simulate(0.02), RESULT_OK);
    const bool wwi = plane->getContentType().getContentType() == CContentType::CONTENT_WWI;
    EXPECT_EQ(plane->getPointerToASS() == nullptr, wwi);
    EXPECT_EQ(plane->getPointerToWW1ASS() == nullptr, !wwi);
    const CASS* watch = wwi ? plane->getPointerToWW1ASS() : plane->getPointerToASS();
    EXPECT_EQ(watch->FOR_TEST_isCloseToTerrain(), c.m_bClose);
    // Flat world, no roughness: the closest point of the straight path two seconds on.
    const double y = position(*plane).y, vy = plane->getDynamicBody().getVerticalSpeed();
    EXPECT_NEAR(plane->getClosestDistanceToTerrainGeneralSurfaceWithMaxRoughnessDuringTheTime(2.0),
                std::min(y, y + 2.0 * vy), 1e-9);
  }
  auto fighter = make("fighter_a");
  // The main wheels' ends reach farthest from the centre of mass among the fighter's contact points.
  EXPECT_GT(fighter->getContactDistance(), 2.0);
  EXPECT_LT(fighter->getContactDistance(), 9.0);
}
// On the valley's sea the wheels plough instead of rolling: a fighter set down at 20 m/s loses far
// more speed than on its dry land, and its contact points say they touch water.
TEST_F(GroundContactTest, WaterIsASurfaceOfItsOwn)
{
  MissionManagerSpace::MissionManager manager;
  ASSERT_TRUE(manager.openMission(sourceFile("data/Multiplayer/Dogfight/example.mission").c_str()));
  CEarth_DBLandscapeFacade::createInstance()->setMissionManager(&manager);
  CEarth_Terrain terrain;
  ASSERT_EQ(terrain.init(), RESULT_OK);
  const auto rollOut = [&](double x, double z, bool& water)
  {
    auto plane = make("fighter_a");
    plane->setTerrain(&terrain);
    const double at[3] = {x, 1.6, z};
    EXPECT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 0), RESULT_OK);
    fly(*plane, 2.0);
    CDynamicBody* body = plane->getPointerToDynamicBody();
    body->setSpeedX_bcs(20.0);
    body->calcSpeed_ocsBySpeed_bcs();
    fly(*plane, 3.0);
    water = false;
    for (const SContactPoint& point : plane->getGroundContact().getContactPoints())
      water = water || (point.m_bContact && point.m_bWater);
    return plane->getDynamicBody().getSpeed_bcs().x;
  };
  bool onLand = true, onSea = false;
  const double land = rollOut(1000.0, 1000.0, onLand), sea = rollOut(9000.0, 1000.0, onSea);
  CEarth_DBLandscapeFacade::closeInstance();
  EXPECT_FALSE(onLand);
  EXPECT_TRUE(onSea);
  EXPECT_GT(land, 18.0);
  EXPECT_LT(sea, 0.7 * land);
  EXPECT_GT(sea, 0.0);
}
} // namespace
