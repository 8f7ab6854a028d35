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
} // namespace
} // namespace AITest
