// The pilot's exchange with the tower on the AI test world: airfield choice and its geometry, the
// route and the checks on who sends what.
#include "tests/ai/support/AirfieldWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
  CPlane* plane = parked(0.0, 0.0);
  ASSERT_NE(plane, nullptr);
  CPlaneController* controller = seatPilot(plane);
  ASSERT_NE(controller, nullptr);
  frames(2);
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
  CPlane* plane = parked(0.0, 0.0);
  ASSERT_NE(plane, nullptr);
  CPlaneController* controller = seatPilot(plane);
  ASSERT_NE(controller, nullptr);
  frames(2);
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
  CPlane* plane = parked(0.0, 0.0);
  ASSERT_NE(plane, nullptr);
  CPlaneController* controller = seatPilot(plane);
  ASSERT_NE(controller, nullptr);
  frames(2);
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

TEST_F(TowerExchangeTest, RefusedPeerMessagesAreIgnoredAndLoggedOncePerSender)
{
  CAirfield* field = airfield(300.0, 0.0, 0.0f, {{-250, 0, 0, 1}, {0, 0, 0, 2}, {1000, 0, 0, 2}});
  CAirfield* other = airfield(9000.0, 0.0, 0.0f, {});
  ASSERT_TRUE(field && other);
  CPlane* plane = parked(0.0, 0.0);
  CPlaneController* controller = seatPilot(plane);
  ASSERT_NE(controller, nullptr);
  frames(2);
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
} // namespace
} // namespace AITest
