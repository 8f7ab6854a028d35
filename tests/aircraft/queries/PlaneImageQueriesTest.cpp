// The queries of a network image: made the way a peer's first packet makes it, it answers from
// its world matrix, its received velocities (none yet: at rest) and the shared atmosphere.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"

#include <cmath>
#include <numbers>

using namespace PlaneTest;

namespace
{
class PlaneImageQueriesTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    // A wind of 5 m/s towards +z in the ground layer.
    TVK::CAtmosphere::createInstance()->setGroundWind(float(std::numbers::pi / 2.0), 5.0f);
  }
  void TearDown() override
  {
    TVK::CAtmosphere::createInstance()->setGroundWind(0.0f, 0.0f);
    PlaneWorldTest::TearDown();
  }

  // The fighter as a peer's first packet makes it.
  CPlane* image()
  {
    CPlane* plane = networkImage(fighter());
    EXPECT_NE(plane, nullptr);
    if (plane)
    {
      EXPECT_EQ(plane->getAeroplane(), nullptr);
    }
    return plane;
  }
};

TEST_F(PlaneImageQueriesTest, AtRestTheAirPastTheImageIsTheWindAtItsPosition)
{
  CPlane* made = image();
  ASSERT_NE(made, nullptr);
  made->setPosition(100.0, 5.0, 200.0);
  EXPECT_EQ(made->getWind(), 5.0f);
  EXPECT_EQ(made->getTAS(), 5.0f);
  Vec3f tas;
  made->getTrueAirSpeed_wcs(tas);
  // The wind's direction angle is turned into x and z in floats.
  EXPECT_NEAR(tas.x, 0.0f, 1e-6f);
  EXPECT_EQ(tas.y, 0.0f);
  EXPECT_EQ(tas.z, -5.0f);

  // The equivalent airspeed scales by the density at the image's height.
  TVK::SAirState air;
  TVK::CAtmosphere::calcStandardAirState(5.0, air);
  EXPECT_NEAR(made->getEAS(), 5.0 * std::sqrt(air.m_dDensity / TVK::g_AirDensity), 1e-6);
  EXPECT_LT(made->getEAS(), made->getTAS());

  // Air moving towards +z past an aircraft pointing along +x.
  EXPECT_NEAR(made->getRelativeWindDirection(), 90.0f, 1e-4f);
  EXPECT_NEAR(made->getCrosswindAngle(), 90.0f, 1e-4f);
  const double centre[3] = {};
  double speed = 0.0, component = 0.0;
  EXPECT_EQ(made->calcTrueAirSpeedAndWindComponent(centre, speed, component), TVK::RESULT_OK);
  EXPECT_NEAR(speed, 5.0, 1e-12);
  EXPECT_NEAR(component, -5.0, 1e-12);

  EXPECT_EQ(made->getTrueAltitude(), 5.0f);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneImageQueriesTest, TheWorldMatrixCarriesAttitudeAndFrames)
{
  CPlane* made = image();
  ASSERT_NE(made, nullptr);
  made->setPosition(-50.0, 800.0, 25.0);
  made->setOrientation(0.3f, 0.5f, 0.2f);
  const double arm[3] = {2.5, -0.75, 4.0};
  double world[3] = {}, back[3] = {}, point[3] = {};
  ASSERT_TRUE(made->calcVector3D_wcsByVector3D_ocs(arm, world));
  ASSERT_TRUE(made->calcVector3D_ocsByVector3D_wcsDouble(world, back));
  // The received attitude is a float quaternion: the matrix rows are orthonormal to float
  // precision, so the transpose undoes the turn to that precision.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[i], arm[i], 1e-7) << i;
  ASSERT_TRUE(made->calcPosition_wcsByPosition_ocs(arm, point));
  EXPECT_NEAR(point[0] - world[0], -50.0, 1e-12);
  EXPECT_NEAR(point[1] - world[1], 800.0, 1e-12);
  EXPECT_NEAR(point[2] - world[2], 25.0, 1e-12);
  // Lengths survive the turn.
  EXPECT_NEAR(std::hypot(world[0], world[1], world[2]), std::hypot(arm[0], arm[1], arm[2]), 1e-7);
  const float in[3] = {float(world[0]), float(world[1]), float(world[2])};
  float own[3] = {};
  ASSERT_TRUE(made->calcVector3D_ocsByVector3D_wcs(in, own));
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(own[i], arm[i], 1e-5) << i;

  struct SCase
  {
    float m_fA, m_fB;
    float m_fRoll, m_fYaw;
  };
  // The first placement angle turns about the aircraft's x axis, the second is the yaw; both
  // turn the opposite way to the flight model's roll and yaw.
  for (const SCase& c : {SCase{0.3f, 0.0f, -17.188734f, 0.0f}, SCase{0.0f, 0.5f, 0.0f, -28.647890f},
                         SCase{-0.4f, -1.0f, 22.918312f, 57.29578f}})
  {
    made->setOrientation(c.m_fA, c.m_fB, 0.0f);
    EXPECT_NEAR(made->getRollDeg(), c.m_fRoll, 1e-3f) << c.m_fA;
    EXPECT_NEAR(made->getYawDeg(), c.m_fYaw, 1e-3f) << c.m_fB;
  }
  // At rest the image neither rolls nor turns.
  EXPECT_EQ(made->getRollRateDeg(), 0.0f);
  EXPECT_EQ(made->getYawRateDeg(), 0.0f);
  Vec3f velocity{1.0f, 1.0f, 1.0f};
  made->getVelocity_ocs(velocity);
  EXPECT_EQ(velocity.x, 0.0f);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneImageQueriesTest, TheGroundFlagOfTheEngineStateWordChoosesTheDamageVariant)
{
  CPlane* made = image();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getFlightStateDamageType(6), 9);
  made->setCommandI(CPlane::CMD_ENGINE_STATE, 1u, 0);
  EXPECT_EQ(made->getFlightStateDamageType(6), 6);
  EXPECT_EQ(made->getFlightStateDamageType(10), 7);
  made->setCommandI(CPlane::CMD_ENGINE_STATE, 2u, 0);
  EXPECT_EQ(made->getFlightStateDamageType(5), 8);
}
} // namespace
