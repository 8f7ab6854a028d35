// The pilot's exchange with the tower on the AI test world: airfield choice and its geometry, the
// route and the checks on who sends what.
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"
#include "objects/Creator.h"
#include "tests/ai/support/AirfieldWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace AITest
{
namespace
{
using Flags = STowerExchange;

class TowerExchangeTest : public AirfieldWorldTest
{
protected:
  // Errors the world reported since the last look.
  std::vector<std::string> takeErrors()
  {
    std::vector<std::string> errors;
    std::string line;
    while (m_Factory->popError(line))
      errors.push_back(line);
    return errors;
  }
  static void expectNear(const Vec3f& actual, const Vec3f& expected, float tolerance = 0.05f)
  {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }
  // A fighter parked at (x, z) with a seated pilot, after two frames.
  CPlaneController* pilotAt(double x, double z)
  {
    CPlane* made = parked(x, z);
    CPlaneController* controller = made ? seatPilot(made) : nullptr;
    EXPECT_NE(controller, nullptr);
    frames(2);
    return controller;
  }
  // The departure started as a take-off order starts it: the pilot's message to itself.
  static void startDeparture(CPlaneController* controller)
  {
    const std::int32_t pilot = controller->getControlledBody()->getCrewBody()->getId();
    sendToPilot(controller, pilot, STowerExchange::PM_START_DEPARTURE, 0);
  }
};

TEST_F(TowerExchangeTest, WithoutAFieldWithinTwoKilometresThePilotActsAsCleared)
{
  ASSERT_NE(airfield(2500.0, 0.0, 0.0f, {}), nullptr);
  CPlaneController* controller = pilotAt(0.0, 0.0);
  ASSERT_NE(controller, nullptr);
  startDeparture(controller);
  frames(5);
  const STowerExchange& tower = controller->getTowerExchange();
  EXPECT_EQ(tower.m_pAirfield, nullptr);
  EXPECT_EQ(tower.m_uFlags & 0xf, 0xfu);
  EXPECT_FALSE(tower.m_bTaxiing);
  EXPECT_TRUE(takePhrases().empty());
}
TEST_F(TowerExchangeTest, SelectionTurnsTheLandingBoxByTheFieldAndAsksForTheRoute)
{
  const float yaw = 0.5235988f;
  ASSERT_NE(airfield(600.0, 0.0, yaw, {}), nullptr);
  CPlaneController* controller = pilotAt(0.0, 0.0);
  ASSERT_NE(controller, nullptr);
  startDeparture(controller);
  frames(2);
  const STowerExchange& tower = controller->getTowerExchange();
  ASSERT_NE(tower.m_pAirfield, nullptr);
  EXPECT_TRUE(tower.m_bAirfieldChosen);
  // An empty chart answers with no points: nothing received.
  EXPECT_FALSE(tower.m_bRouteReceived);
  const Vec3f x{std::cos(yaw), 0.0f, std::sin(yaw)};
  const Vec3f z{-std::sin(yaw), 0.0f, std::cos(yaw)};
  // The field's take-off point 50 m along and 50 m to the side.
  const Vec3f takeoff = Vec3f{600.0f, 0.0f, 0.0f} + x * 50.0f - z * 50.0f;
  expectNear(tower.m_TakeoffPoint, takeoff);
  expectNear(tower.m_RunwayDirection, x, 1e-4f);
  expectNear(tower.m_RunwayBackPoint, takeoff - x * 500.0f);
  const float corners[4][2] = {{2000.0f, 0.0f}, {2000.0f, 2000.0f}, {-3500.0f, 2000.0f}, {-3000.0f, 0.0f}};
  for (int i = 0; i < 4; ++i)
  {
    SCOPED_TRACE(i);
    expectNear(tower.m_LandingBox[i], takeoff + x * corners[i][0] + Vec3f{0.0f, 240.0f, 0.0f} + z * corners[i][1], 0.2f);
  }
}

TEST_F(TowerExchangeTest, TheRouteSetsTheRunwayAndTheTaxiRequestGoesOutAtOnce)
{
  // World points (50, 0), (200, 0), runway (300, 0) to (1300, 0).
  CAirfield* field = airfield(300.0, 0.0, 0.0f, {{-250, 0, 0, 1}, {-100, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}});
  ASSERT_NE(field, nullptr);
  CPlaneController* controller = pilotAt(0.0, 0.0);
  ASSERT_NE(controller, nullptr);
  startDeparture(controller);
  frames(1);
  const STowerExchange& tower = controller->getTowerExchange();
  ASSERT_EQ(tower.m_pAirfield, field);
  EXPECT_TRUE(tower.m_bRouteReceived);
  ASSERT_EQ(tower.m_Route.size(), 4u);
  expectNear(tower.m_TakeoffPoint, {300.0f, 0.0f, 0.0f});
  expectNear(tower.m_RunwayBackPoint, {300.0f, 0.0f, 0.0f});
  expectNear(tower.m_RunwayDirection, {1.0f, 0.0f, 0.0f}, 1e-5f);
  // Calm air: the circuit lies on the −z side.
  const Vec3f expected[4] = {{2300.0f, 200.0f, 0.0f}, {2300.0f, 200.0f, -2000.0f}, {-3200.0f, 200.0f, -2000.0f},
                             {-2700.0f, 200.0f, 0.0f}};
  for (int i = 0; i < 4; ++i)
    expectNear(tower.m_LandingBox[i], expected[i]);
  frames(10);
  const std::vector<std::string> said = takePhrases();
  // The tower's answer reaches the pilot before the tower speaks.
  const std::vector<std::string> exchange = {"tp_sing_req_taxi", "tp_roger", "tf_taxi_approved"};
  EXPECT_EQ(said, exchange);
  EXPECT_EQ(tower.m_uFlags & 0x3, 0x2u);
}

// The circuit lies downwind of the runway: s = −1 when the signed angle from the runway to the
// wind is 0 or more (calm air included), else +1.
TEST_F(TowerExchangeTest, TheRoutedLandingBoxLiesOnTheSideTheWindGivesIt)
{
  struct SCase
  {
    float m_fDirection, m_fSide;
  };
  // The air moves along x = cos, z = sin of its direction.
  const SCase cases[] = {{1.5707964f, 1.0f}, {-1.5707964f, -1.0f}, {0.7f, 1.0f}, {2.5f, 1.0f}, {-2.5f, -1.0f}};
  TVK::CAtmosphere* air = TVK::CAtmosphere::instance();
  ASSERT_NE(air, nullptr);
  double z = 0.0;
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_fDirection);
    z += 100.0;
    air->setGroundWind(c.m_fDirection, 8.0f);
    double wind[3] = {};
    const double above[3] = {300.0, 15.0, 0.0};
    air->getWind(above, wind);
    ASSERT_NEAR(std::hypot(wind[0], wind[2]), 8.0, 0.01);
    // World points (50, 0), runway (300, 0) to (1300, 0).
    ASSERT_NE(airfield(300.0, 0.0, 0.0f, {{-250, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}}), nullptr);
    CPlaneController* controller = pilotAt(0.0, z);
    ASSERT_NE(controller, nullptr);
    startDeparture(controller);
    frames(1);
    const STowerExchange& tower = controller->getTowerExchange();
    ASSERT_TRUE(tower.m_bRouteReceived);
    const Vec3f expected[4] = {{2300.0f, 200.0f, 0.0f}, {2300.0f, 200.0f, c.m_fSide * 2000.0f},
                               {-3200.0f, 200.0f, c.m_fSide * 2000.0f}, {-2700.0f, 200.0f, 0.0f}};
    for (int i = 0; i < 4; ++i)
      expectNear(tower.m_LandingBox[i], expected[i]);
  }
  air->setGroundWind(0.0f, 0.0f);
}

TEST_F(TowerExchangeTest, RefusedPeerMessagesAreIgnoredAndLoggedOncePerSender)
{
  CAirfield* field = airfield(300.0, 0.0, 0.0f, {{-250, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}});
  CAirfield* other = airfield(9000.0, 0.0, 0.0f, {});
  ASSERT_TRUE(field && other);
  CPlaneController* controller = pilotAt(0.0, 0.0);
  ASSERT_NE(controller, nullptr);
  startDeparture(controller);
  frames(1);
  const STowerExchange& tower = controller->getTowerExchange();
  ASSERT_EQ(tower.m_Route.size(), 3u);
  takeErrors();
  const std::int32_t pilot = controller->getControlledBody()->getCrewBody()->getId();
  struct SCase
  {
    const char* m_sWhat;
    std::int32_t m_iSender, m_iCode, m_iParam1;
    std::size_t m_uSize;
  };
  const SCase cases[] = {
    {"a route from another airfield", other->getId(), CAirfield::ATM_CHART, 1, 32},
    {"a route whose size is not the point count's", field->getId(), CAirfield::ATM_CHART, 2, 60},
    {"a landing order without its destination", pilot, STowerExchange::PM_LAND, 1, 20},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sWhat);
    for (int repeat = 0; repeat < 2; ++repeat)
      sendToPilot(controller, c.m_iSender, c.m_iCode, c.m_iParam1, std::vector<std::uint8_t>(c.m_uSize, 0));
    EXPECT_EQ(takeErrors().size(), 1u);
    EXPECT_EQ(tower.m_Route.size(), 3u);
    EXPECT_TRUE(tower.m_bDeparture);
    EXPECT_EQ(tower.m_pAirfield, field);
  }
}
// A flight parked at the route's start, in slot order along z.
class TowerFlightTest : public TowerExchangeTest
{
protected:
  // World points (200, 0), runway (300, 0) to (1300, 0).
  void makeFlight(int size)
  {
    m_pField = airfield(300.0, 0.0, 0.0f, {{-100, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}});
    ASSERT_NE(m_pField, nullptr);
    for (int i = 0; i < size; ++i)
    {
      CPlane* made = parked(200.0, 40.0 * i);
      ASSERT_NE(made, nullptr);
      m_Flight.push_back(made);
      m_Pilots.push_back(seatPilot(made));
      ASSERT_NE(m_Pilots.back(), nullptr);
    }
    ASSERT_NE(group(m_Flight), nullptr);
    frames(2);
    for (CPlaneController* pilot : m_Pilots)
      startDeparture(pilot);
  }
  CAirfield* m_pField = nullptr;
  std::vector<CPlane*> m_Flight;
  std::vector<CPlaneController*> m_Pilots;
};

class TowerGroupSizeTest : public TowerFlightTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TowerGroupSizeTest, TheLeaderAsksForTaxiWithThePhraseOfItsGroupSize)
{
  const int size = GetParam();
  makeFlight(size);
  takePhrases();
  m_World.m_Radio.clear();
  frames(10);
  ASSERT_FALSE(m_World.m_Radio.empty());
  const auto& request = m_World.m_Radio.front();
  const char* expected[] = {"tp_sing_req_taxi", "tp_pair_req_taxi", "tp_grp_req_taxi"};
  EXPECT_EQ(request.m_sName, expected[size - 1]);
  EXPECT_EQ(request.m_iSpeaker, m_Flight[0]->getId());
  EXPECT_EQ(request.m_iRecipient, m_pField->getId());
  // Only the leader asks; it waits for the others.
  int requests = 0;
  for (const auto& phrase : m_World.m_Radio)
    requests += phrase.m_sName.find("_req_taxi") != std::string::npos;
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(m_Pilots[0]->getTowerExchange().m_Waiting.size(), std::size_t(size - 1));
  for (int i = 1; i < size; ++i)
    EXPECT_EQ(m_Pilots[i]->getTowerExchange().m_uFlags & STowerExchange::TF_TAXI_REQUESTED, 0u) << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TowerGroupSizeTest, ::testing::Values(1, 2, 3));

TEST_F(TowerFlightTest, AFlightOfFourLinesUpAheadOfTheRunwayPointBySlot)
{
  makeFlight(4);
  frames(10);
  const Vec3f runway{300.0f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < m_Flight.size(); ++i)
  {
    // Taxi cleared for each, then moved beside the runway point.
    sendToPilot(m_Pilots[i], m_pField->getId(), CAirfield::ATM_TAXI, 1);
    m_Flight[i]->setPosition(300.0, 0.0, -30.0 - 20.0 * double(i));
  }
  frames(3);
  for (std::size_t i = 0; i < m_Flight.size(); ++i)
  {
    SCOPED_TRACE(i);
    const STowerExchange& tower = m_Pilots[i]->getTowerExchange();
    float radius = m_Flight[i]->getShapeRadius(0);
    if (radius <= 1.0f)
      radius = 10.0f;
    const float ahead[] = {12.0f, 9.0f, 6.0f, 3.0f};
    const float side = i % 2 == 0 ? 1.0f : -1.0f;
    ASSERT_FALSE(tower.m_Route.empty());
    EXPECT_EQ(tower.m_Route.front().kind, STowerExchange::RUNWAY_KIND);
    expectNear(tower.m_TaxiTarget, runway + Vec3f{ahead[i] * radius, 0.0f, side * 2.0f * radius}, 0.01f);
    expectNear(tower.m_TaxiDirection, {1.0f, 0.0f, 0.0f}, 1e-5f);
  }
}

TEST_F(TowerFlightTest, WingmenAreClearedToTaxiOneByOneAsTheOneAheadEntersTheRoute)
{
  makeFlight(3);
  frames(10);
  auto cleared = [&](int i) { return (m_Pilots[i]->getTowerExchange().m_uFlags & STowerExchange::TF_TAXI_CLEARED) != 0; };
  EXPECT_TRUE(cleared(0));
  EXPECT_FALSE(cleared(1));
  // The leader on the route's first point enters the route and releases the second; the third
  // waits.
  m_Flight[0]->setPosition(200.0, 0.0, 0.0);
  frames(1);
  EXPECT_TRUE(cleared(1));
  EXPECT_FALSE(cleared(2));
  EXPECT_EQ(m_Pilots[0]->getTowerExchange().m_uFlags & STowerExchange::TF_ROUTE_ENTERED, STowerExchange::TF_ROUTE_ENTERED);
  // The second taxis onto the first point and releases the third through the leader.
  m_Flight[0]->setPosition(300.0, 0.0, -60.0);
  m_Flight[1]->setPosition(200.0, 0.0, 0.0);
  frames(3);
  EXPECT_TRUE(cleared(2));
}

// A flight of three moved by the test from its stand through the taxi, the line-up and the climb:
// every call and tower answer in order, by speaker (the slot, or F for the field).
TEST_F(TowerFlightTest, AFlightOfThreeDepartsWithItsCallsInOrder)
{
  makeFlight(3);
  float radius = m_Flight[0]->getShapeRadius(0);
  if (radius <= 1.0f)
    radius = 10.0f;
  const double r = radius;
  const Vec3d stand[3] = {{150.0, 0.0, 0.0}, {150.0, 0.0, 40.0}, {150.0, 0.0, 80.0}};
  // Slots 1 to 3: 9, 6 and 3 radii ahead of the runway point, odd slots to +z.
  const Vec3d lineUp[3] = {{300.0 + 9.0 * r, 0.0, 2.0 * r}, {300.0 + 6.0 * r, 0.0, -2.0 * r}, {300.0 + 3.0 * r, 0.0, 2.0 * r}};
  const Vec3d firstPoint{200.0, 0.0, 0.0};
  std::vector<std::string> calls;
  auto hold = [&](const Vec3d (&spots)[3], int count) {
    for (int i = 0; i < count; ++i)
    {
      for (int k = 0; k < 3; ++k)
        m_Flight[k]->setPosition(spots[k].x, spots[k].y, spots[k].z);
      frames(1);
      for (const auto& phrase : m_World.m_Radio)
      {
        std::string who = phrase.m_iSpeaker == m_pField->getId() ? "F" : "?";
        for (int k = 0; k < 3; ++k)
          if (phrase.m_iSpeaker == m_Flight[k]->getId())
            who = std::to_string(k + 1);
        calls.push_back(who + " " + phrase.m_sName);
      }
      m_World.m_Radio.clear();
    }
  };
  auto cleared = [&](int i) { return (m_Pilots[i]->getTowerExchange().m_uFlags & STowerExchange::TF_TAXI_CLEARED) != 0; };
  m_World.m_Radio.clear();
  hold(stand, 10);
  EXPECT_TRUE(cleared(0) && !cleared(1) && !cleared(2));
  // Each one on the route's first point releases the next.
  hold({firstPoint, stand[1], stand[2]}, 2);
  EXPECT_TRUE(cleared(1) && !cleared(2));
  hold({lineUp[0], firstPoint, stand[2]}, 2);
  EXPECT_TRUE(cleared(2));
  hold({lineUp[0], lineUp[1], firstPoint}, 2);
  hold(lineUp, 120);
  for (int k = 0; k < 3; ++k)
  {
    SCOPED_TRACE(k);
    expectNear(m_Pilots[k]->getTowerExchange().m_TaxiTarget, Vec3f{float(lineUp[k].x), 0.0f, float(lineUp[k].z)}, 0.01f);
    EXPECT_TRUE(m_Pilots[k]->getTowerExchange().m_bAtTakeoffPoint);
  }
  const Vec3d up[3] = {lineUp[0] + Vec3d{0.0, 60.0, 0.0}, lineUp[1] + Vec3d{0.0, 60.0, 0.0},
                       lineUp[2] + Vec3d{0.0, 60.0, 0.0}};
  hold(up, 5);
  // The wingmen lined up report ready and repeat the take-off request quietly; the tower clears
  // each aloud. The leader, no longer waiting, asks, orders the take-off, and reports the flight
  // airborne before its wingmen do.
  const std::vector<std::string> expected = {
    "1 tp_grp_req_taxi",      "1 tp_roger",          "F tf_taxi_approved",    "2 tp_mate_rep_takeoff",
    "F tf_takeoff_approved",  "3 tp_mate_rep_takeoff", "F tf_takeoff_approved", "1 tp_grp_req_takeoff",
    "1 tp_ord_takeoff",       "F tf_takeoff_approved", "1 tp_grp_rep_airborne", "F tf_mission_approved",
    "2 tp_mate_rep_airborne", "3 tp_mate_rep_airborne"};
  EXPECT_EQ(calls, expected);
  for (int k = 0; k < 3; ++k)
    EXPECT_FALSE(m_Pilots[k]->getTowerExchange().m_bDeparture) << k;
}

TEST_F(TowerExchangeTest, StartingOnTheRunwayAsksForTakeOffQuietlyWithoutTaxiClearance)
{
  ASSERT_NE(airfield(300.0, 0.0, 0.0f, {{0, 0, 0, 2}, {1000, 0, 0, 2}}), nullptr);
  CPlaneController* controller = pilotAt(300.0, 0.0);
  ASSERT_NE(controller, nullptr);
  startDeparture(controller);
  frames(1);
  const STowerExchange& tower = controller->getTowerExchange();
  EXPECT_TRUE(tower.m_bAtTakeoffPoint);
  frames(3);
  // No taxi request and no spoken take-off request: the tower clears the quiet one.
  const std::vector<std::string> expected = {"tp_ord_takeoff", "tf_takeoff_approved"};
  EXPECT_EQ(takePhrases(), expected);
  EXPECT_EQ(tower.m_uFlags & 0xf, 0xau);
  // Above 50 m the airborne report ends the departure and lets the field go.
  m_Planes.back()->setPosition(900.0, 60.0, 0.0);
  frames(2);
  const std::vector<std::string> airborne = {"tp_sing_rep_airborne", "tf_mission_approved"};
  EXPECT_EQ(takePhrases(), airborne);
  EXPECT_FALSE(tower.m_bDeparture);
  EXPECT_EQ(tower.m_pAirfield, nullptr);
  EXPECT_EQ(tower.m_uFlags & STowerExchange::TF_AIRBORNE_REPORTED, STowerExchange::TF_AIRBORNE_REPORTED);
}

TEST_F(TowerExchangeTest, TheLeaderClearedForTakeOffRaisesTheAircraftsTakeOffOrder)
{
  CAirfield* field = airfield(300.0, 0.0, 0.0f, {{0, 0, 0, 2}, {1000, 0, 0, 2}});
  ASSERT_NE(field, nullptr);
  CPlaneController* controller = pilotAt(300.0, 0.0);
  ASSERT_NE(controller, nullptr);
  CPlane* plane = m_Planes.back();
  // Without a field chosen the clearance orders nothing.
  sendToPilot(controller, field->getId(), CAirfield::ATM_TAKEOFF, 1);
  EXPECT_FALSE(plane->isTakeOffOrdered());
  startDeparture(controller);
  frames(3);
  EXPECT_TRUE(plane->isTakeOffOrdered());
}

TEST_F(TowerExchangeTest, ARefusedTakeOffIsAskedAgainEveryFiveSecondsQuietly)
{
  ASSERT_NE(airfield(300.0, 0.0, 0.0f, {{0, 0, 0, 2}, {1000, 0, 0, 2}}), nullptr);
  // A fighter standing on the runway ahead keeps the take-off path from being clear.
  ASSERT_NE(parked(600.0, 0.0, COLD_ON_GROUND), nullptr);
  CPlane* own = parked(300.0, 0.0, COLD_ON_GROUND);
  ASSERT_NE(own, nullptr);
  CPlaneController* controller = seatPilot(own);
  ASSERT_NE(controller, nullptr);
  frames(2);
  startDeparture(controller);
  std::vector<int> refusals;
  for (int frame = 0; frame < 560; ++frame)
  {
    frames(1);
    for (const std::string& phrase : takePhrases())
    {
      // Neither the pilot's request nor the tower's refusal is spoken: only the pilot's "copy".
      EXPECT_EQ(phrase, "tp_copy") << "frame " << frame;
      refusals.push_back(frame);
    }
  }
  ASSERT_EQ(refusals.size(), 3u);
  EXPECT_LE(refusals[0], 2);
  // Five seconds apart, one frame later when the 1-in-50 skip falls on the firing.
  for (std::size_t i = 1; i < refusals.size(); ++i)
  {
    EXPECT_GE(refusals[i] - refusals[i - 1], 250) << i;
    EXPECT_LE(refusals[i] - refusals[i - 1], 252) << i;
  }
  const STowerExchange& tower = controller->getTowerExchange();
  EXPECT_EQ(tower.m_uFlags & 0xf, 0x6u);
  EXPECT_FALSE(own->isTakeOffOrdered());
}

TEST_F(TowerExchangeTest, TheSkipPhaseOfAGidNearTheSignLimitHoldsInUnsignedArithmetic)
{
  // 2^31 − 10: the step count's sum with it passes the sign limit after ten steps.
  constexpr std::int32_t GID = 0x7ffffff6;
  CPlane* image = networkImage(fighter(), GID);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->getId(), GID);
  // A bare record on the image: a departure without a field in reach sets flags 0x1 to 0x8 on
  // every step it runs.
  STowerExchange tower;
  tower.m_pWorld = &m_World;
  tower.m_pPilot = image;
  tower.m_pAircraft = image;
  std::vector<std::int32_t> skipped;
  for (int i = 0; i < 120; ++i)
  {
    frames(1);
    tower.m_bDeparture = true;
    tower.m_uFlags = 0;
    tower.step(nullptr, true, STEP);
    if (tower.m_uFlags == 0)
      skipped.push_back(image->getUpdateCount());
    else
      EXPECT_EQ(tower.m_uFlags, 0xfu);
  }
  ASSERT_GE(image->getUpdateCount(), 115);
  // (count + 2^31 − 10) % 50 == 0 unsigned: count % 50 == 12.
  const std::vector<std::int32_t> expected = {12, 62, 112};
  EXPECT_EQ(skipped, expected);
}

// The kinds of mission command that start the departure, passed down to the crew as the
// aircraft's command monitor passes its orders.
TEST_F(TowerExchangeTest, MissionCommandsPassedDownToTheCrewStartTheDeparture)
{
  using namespace MissionManagerSpace;
  struct SCase
  {
    std::int32_t m_iKind;
    bool m_bMoving, m_bActive, m_bStarts;
  };
  const SCase cases[] = {
    {MSPM_CMD_TAKEOFF, false, true, true},   {MSPM_CMD_TAKEOFF, true, true, true},
    {MSPM_CMD_MOVETO, false, true, true},    {MSPM_CMD_WAYTO, false, true, true},
    {MSPM_CMD_ATTACK_AREA, false, true, true}, {MSPM_CMD_COVER, false, true, true},
    {MSPM_CMD_MOVETO, true, true, false},    {MSPM_CMD_COVER, true, true, false},
    {MSPM_CMD_TAKEOFF, false, false, false}, {MSPM_CMD_LAND, false, true, false},
    {MSPM_CMD_ATTACK, false, true, false},
  };
  double z = 0.0;
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "kind " << c.m_iKind << (c.m_bMoving ? " moving" : "")
                                      << (c.m_bActive ? "" : " inactive"));
    z += 60.0;
    CPlane* plane = c.m_bMoving ? parked(0.0, z) : parked(0.0, z, COLD_ON_GROUND);
    ASSERT_NE(plane, nullptr);
    CPlaneController* controller = seatPilot(plane);
    ASSERT_NE(controller, nullptr);
    controller->setControlActive(c.m_bActive);
    // The standing one settles on its wheels first.
    for (int i = 0; i < 250 && (i < 2 || (!c.m_bMoving && Math::length(plane->getWorldVelocity()) >= 0.05f)); ++i)
      frames(1);
    ASSERT_EQ(Math::length(plane->getWorldVelocity()) >= 0.1f, c.m_bMoving) << Math::length(plane->getWorldVelocity());
    SBodyNotification order;
    order.m_iCommand = c.m_iKind;
    plane->notifyChildren(&order);
    EXPECT_EQ(controller->getTowerExchange().m_bDeparture, c.m_bStarts);
  }
}

TEST_F(TowerExchangeTest, AMissionTakeOffOrderOnTheFieldStartsTheTaxiExchange)
{
  ASSERT_NE(airfield(300.0, 0.0, 0.0f, {{-250, 0, 0, 1}, {-100, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}}), nullptr);
  CPlaneController* controller = pilotAt(0.0, 0.0);
  ASSERT_NE(controller, nullptr);
  takePhrases();
  SBodyNotification order;
  order.m_iCommand = MissionManagerSpace::MSPM_CMD_TAKEOFF;
  m_Planes.back()->notifyChildren(&order);
  frames(10);
  const std::vector<std::string> exchange = {"tp_sing_req_taxi", "tp_roger", "tf_taxi_approved"};
  EXPECT_EQ(takePhrases(), exchange);
  // A second order while cleared changes nothing.
  m_Planes.back()->notifyChildren(&order);
  frames(10);
  EXPECT_TRUE(takePhrases().empty());
}
// The landing order's data: the destination and the landing heading, in 128 bytes.
std::vector<std::uint8_t> landingOrder(double x, double y, double z, float heading)
{
  std::vector<std::uint8_t> data(STowerExchange::LAND_DATA_SIZE, 0);
  const double xyz[3] = {x, y, z};
  std::memcpy(data.data(), xyz, sizeof(xyz));
  std::memcpy(data.data() + sizeof(xyz), &heading, sizeof(heading));
  return data;
}

TEST_F(TowerExchangeTest, ArrivalReportsTheWayHomeThenAsksForApproachAndLandingAndTaxisIn)
{
  // World points (50, 0), runway (300, 0) to (1300, 0), then (1400, 100) and (1300, 300).
  CAirfield* field = airfield(300.0, 0.0, 0.0f,
                              {{-250, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}, {1100, 0, 100, 1}, {1000, 0, 300, 1}});
  ASSERT_NE(field, nullptr);
  CPlane* plane = parked(-15000.0, 0.0);
  ASSERT_NE(plane, nullptr);
  CPlaneController* controller = seatPilot(plane);
  ASSERT_NE(controller, nullptr);
  // Standing beside the runway, to take over the exchange once the landing is cleared.
  CPlane* rolled = parked(800.0, 400.0);
  ASSERT_NE(rolled, nullptr);
  CPlaneController* rolledPilot = seatPilot(rolled);
  ASSERT_NE(rolledPilot, nullptr);
  // Held in place by the test, heading +x toward the field.
  auto hold = [&](double x, double y, int count) {
    for (int i = 0; i < count; ++i)
    {
      plane->setPosition(x, y, 0.0);
      frames(1);
    }
  };
  hold(-15000.0, 1000.0, 2);
  const std::int32_t pilot = controller->getControlledBody()->getCrewBody()->getId();
  sendToPilot(controller, pilot, STowerExchange::PM_LAND, 1, landingOrder(300.0, 0.0, 0.0, 0.0f));
  const STowerExchange& tower = controller->getTowerExchange();
  ASSERT_EQ(tower.m_pAirfield, field);
  EXPECT_TRUE(tower.m_bArrival);
  EXPECT_EQ(tower.m_uFlags & STowerExchange::TF_LANDING_ORDER, STowerExchange::TF_LANDING_ORDER);
  takePhrases();
  // Timer 2 fires 40 s after the order: beyond 10 km the way home is reported.
  hold(-15000.0, 1000.0, 1990);
  EXPECT_TRUE(takePhrases().empty());
  hold(-15000.0, 1000.0, 20);
  const std::vector<std::string> wayHome = {"tp_sing_rep_fld_rtb", "tf_rtb_confirm"};
  EXPECT_EQ(takePhrases(), wayHome);
  // Short final 1.5 km before the runway point, 100 m up and sinking.
  plane->setMissionAngles(0.0f, 0.0f, -0.2f);
  plane->setPosition(-1200.0, 100.0, 0.0);
  frames(5);
  const std::vector<std::string> landing = {"tp_sing_req_appr", "tp_sing_appr_cnf", "tf_appr_confirm",
                                            "tp_req_land",      "tp_copy",          "tf_land_approved"};
  EXPECT_EQ(takePhrases(), landing);
  EXPECT_EQ(tower.m_uFlags & 0xb0, 0xb0u);
  // Down and rolled out: the cleared exchange goes on in the aircraft standing beside the runway,
  // which reports the landing as its speed is below 60 km/h.
  STowerSnapshot snapshot;
  tower.saveState(snapshot);
  const std::int32_t rolledId = rolledPilot->getControlledBody()->getCrewBody()->getId();
  sendToPilot(rolledPilot, rolledId, STowerExchange::PM_LAND, 1, landingOrder(300.0, 0.0, 0.0, 0.0f));
  rolledPilot->getTowerExchange().restoreState(snapshot);
  frames(2);
  const std::vector<std::string> landed = {"tp_rep_land", "tp_roger", "tf_land_confirm"};
  EXPECT_EQ(takePhrases(), landed);
  const STowerExchange& after = rolledPilot->getTowerExchange();
  EXPECT_EQ(after.m_uFlags & 0x3b0, 0x3b0u);
  // Taxi-in starts after the second runway point.
  EXPECT_EQ(after.m_iArrivalIndex, 3);
  EXPECT_TRUE(after.m_bTaxiing);
  expectNear(after.m_TaxiTarget, {1400.0f, 0.0f, 100.0f});
  expectNear(after.m_TaxiDirection, Vec3f{-1.0f, 0.0f, 2.0f} / std::sqrt(5.0f), 1e-4f);
}

// The aircraft's command monitor: the landed base, bound to the aircraft as its body binds one.
class CAircraftMonitor : public CCommandMonitor
{
public:
  CAircraftMonitor(std::int32_t gid, IObjectWorld* world) : CCommandMonitor(gid, world, GOT_NONE) {}
};

class TowerMonitorTest : public TowerExchangeTest
{
protected:
  static constexpr const char* MONITOR = "LuaScripts/WorldObjects/AircraftMonitor.txt";

  void SetUp() override
  {
    TowerExchangeTest::SetUp();
    write(MONITOR, "class_name = CAircraftMonitor\n");
    load();
    m_Factory->registerCreator("CAircraftMonitor", new CSimCreator<CAircraftMonitor>);
  }
  CCommandMonitor* bindMonitor(CPlane* plane)
  {
    SObjectAttr attr;
    auto* monitor = dynamic_cast<CCommandMonitor*>(m_World.createObject(MONITOR, 0, &attr));
    EXPECT_NE(monitor, nullptr);
    if (!monitor)
      return nullptr;
    plane->setCommandMonitor(monitor);
    monitor->setMonitoredBody(plane);
    return monitor;
  }
  static std::int32_t groupCommand(const CPlane* plane)
  {
    std::int32_t id = 0;
    EXPECT_TRUE(plane->getCommandRaw(CCommandMonitor::GROUP_COMMAND, id));
    return id;
  }
};

TEST_F(TowerMonitorTest, TheGroupIsLeftOnceAndABodyLeavingTheWorldLeavesItsGroup)
{
  CPlane* lead = parked(0.0, 0.0);
  CPlane* wing = parked(0.0, 40.0);
  CPlane* third = parked(0.0, 80.0);
  ASSERT_TRUE(lead && wing && third);
  CSharedGroup* flight = group({lead, wing, third});
  ASSERT_NE(flight, nullptr);
  CCommandMonitor* monitor = bindMonitor(wing);
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->getSharedGroup(), flight);
  monitor->leaveGroup();
  EXPECT_EQ(flight->getTable().m_iCount, 2);
  EXPECT_EQ(flight->getMemberNumber(wing->getId()), -1);
  EXPECT_EQ(groupCommand(wing), -1);
  EXPECT_EQ(monitor->getSharedGroup(), nullptr);
  // Taken back into the group, the monitor does not leave it a second time.
  SGroupTable table = flight->getTable();
  table.m_Members[table.m_iCount++] = SGroupMember{wing->getId(), 105};
  flight->setMembers(table);
  wing->setCommandI(CCommandMonitor::GROUP_COMMAND, std::uint32_t(flight->getId()), 2);
  monitor->leaveGroup();
  EXPECT_EQ(monitor->getSharedGroup(), flight);
  EXPECT_EQ(flight->getMemberNumber(wing->getId()), 105);
  EXPECT_EQ(flight->getTable().m_iCount, 3);
  // The third member's monitor leaves the group with its body.
  ASSERT_NE(bindMonitor(third), nullptr);
  ASSERT_EQ(m_Planes.back(), third);
  m_Planes.pop_back();
  const std::int32_t thirdId = third->getId();
  m_World.removeObject(third);
  EXPECT_EQ(flight->getTable().m_iCount, 2);
  EXPECT_EQ(flight->getMemberNumber(thirdId), -1);
}

// A flight's leader on short final with its mate at this distance (m) across the approach.
class TowerFinalTest : public TowerMonitorTest, public ::testing::WithParamInterface<double>
{
};

// The lead leaves its group on short final when the mate is within 10 km, and asks to land either way.
TEST_P(TowerFinalTest, TheLandingRequestLeavesTheGroupOnlyWithTheMatesNear)
{
  const double mateDistance = GetParam();
  ASSERT_NE(airfield(300.0, 0.0, 0.0f, {{-250, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}}), nullptr);
  CPlane* lead = parked(-1200.0, 0.0);
  CPlane* mate = parked(-1200.0, mateDistance);
  ASSERT_TRUE(lead && mate);
  CPlaneController* controller = seatPilot(lead);
  ASSERT_TRUE(controller && seatPilot(mate));
  CSharedGroup* flight = group({lead, mate});
  ASSERT_NE(flight, nullptr);
  ASSERT_NE(bindMonitor(lead), nullptr);
  for (int i = 0; i < 2; ++i)
  {
    lead->setPosition(-1200.0, 100.0, 0.0);
    frames(1);
  }
  const std::int32_t pilot = controller->getControlledBody()->getCrewBody()->getId();
  sendToPilot(controller, pilot, STowerExchange::PM_LAND, 1, landingOrder(300.0, 0.0, 0.0, 0.0f));
  // Short final 1.5 km before the runway point, 100 m up and sinking.
  lead->setMissionAngles(0.0f, 0.0f, -0.2f);
  lead->setPosition(-1200.0, 100.0, 0.0);
  takePhrases();
  frames(5);
  const STowerExchange& tower = controller->getTowerExchange();
  EXPECT_EQ(tower.m_uFlags & STowerExchange::TF_LANDING_REQUESTED, STowerExchange::TF_LANDING_REQUESTED);
  const std::vector<std::string> said = takePhrases();
  EXPECT_EQ(std::count(said.begin(), said.end(), "tp_req_land"), 1);
  const bool leaves = mateDistance <= 10000.0;
  EXPECT_EQ(flight->getMemberNumber(lead->getId()), leaves ? -1 : 100);
  EXPECT_EQ(groupCommand(lead), leaves ? -1 : flight->getId());
  EXPECT_EQ(flight->getLeader(), leaves ? mate->getId() : lead->getId());
}

INSTANTIATE_TEST_SUITE_P(MateDistances, TowerFinalTest, ::testing::Values(5000.0, 15000.0));

// A client hears only the phrases whose templates the bundled radio configuration holds.
TEST_F(TowerExchangeTest, EveryPilotPhraseHasABundledRadioTemplate)
{
  std::ifstream in(m_Source / "LuaScripts/SoundEngine.cfg");
  ASSERT_TRUE(in.is_open());
  std::set<std::string> templates;
  for (std::string line; std::getline(in, line);)
  {
    std::istringstream words(line);
    std::string key, equals, name;
    if (words >> key >> equals >> name && key == "radiotemplate" && equals == "=")
      templates.insert(name);
  }
  std::vector<std::string> phrases = {"tp_mate_rep_airborne", "tp_mate_rep_takeoff", "tp_req_land", "tp_rep_land",
                                      "tp_ord_takeoff",       "tp_roger",            "tp_copy"};
  for (const char* size : {"sing", "pair", "grp"})
    for (const char* call : {"req_taxi", "req_takeoff", "rep_airborne", "rep_fld_rtb", "req_appr", "appr_cnf"})
      phrases.push_back(std::string("tp_") + size + "_" + call);
  for (const std::string& phrase : phrases)
    EXPECT_EQ(templates.count(phrase), 1u) << phrase;
}
} // namespace
} // namespace AITest
