// Frames of the dynamic body, the aircraft's items and the network pose.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/Orientation.h"

using namespace flighttest;

namespace
{
// Adds nothing to the fixture but a suite name; each test still runs between the fixture's SetUp,
// which loads the plane types that make needs, and its TearDown.
class FramesTest : public FlightFixture
{
};

// One attitude in radians, in the yaw, pitch, roll order that calcRotationMatrixByAngles takes.
struct SAttitude
{
  double m_dYaw, m_dPitch, m_dRoll;
};

// The pitches stay inside ±π/2, the steepest being 1.5 against 1.571, so the angles can be
// recovered from a matrix. Yaw 3.1 and roll 3.0 lie close to π, where a recovered angle may come
// back with the other sign.
const SAttitude ATTITUDES[] = {
  {0.0, 0.0, 0.0}, {0.7, 0.2, -0.4}, {-2.5, -1.2, 3.0}, {3.1, 1.5, 1.0}, {1.0, -0.3, -2.9}, {-0.01, 0.9, 0.01},
};

TEST_F(FramesTest, AWorldVectorToBodyAxesAndBackIsTheIdentity)
{
  const CVector3D vectors[] = {{1.0, 0.0, 0.0}, {0.0, -9.81, 0.0}, {123.4, -56.7, 89.0}, {-1e-3, 2e-3, 5e4}};
  for (const SAttitude& a : ATTITUDES)
  {
    COrientation o;
    // The matrix has to be rebuilt from the angles before the quaternion is derived from it; in
    // the other order the quaternion would describe the previous attitude.
    o.setYaw(a.m_dYaw), o.setPitch(a.m_dPitch), o.setRoll(a.m_dRoll);
    o.updateRotationMatrixByAngles();
    o.updateQuaternionByRotationMatrix();
    for (const CVector3D& v : vectors)
    {
      const CVector3D back = o.calcVector3D_bcsByVector3D_ocs(o.calcVector3D_ocsByVector3D_bcs(v));
      // The bound is relative for vectors longer than 1 and absolute below that: the 5e4 vector
      // may be off by about 5e-8, the unit vector by 1e-12.
      EXPECT_LT((back - v).length(), 1e-12 * std::max(1.0, v.length()));
    }
    // The quaternion turns the own axes as the matrix does.
    COrientation q;
    // q gets its attitude from the quaternion alone. Matrices are compared because a quaternion
    // and its negative stand for the same rotation.
    q.setQuaternion(o.getQuaternion());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(q.getRotationMatrix()[i][j], o.getRotationMatrix()[i][j], 1e-12);
  }
}

TEST_F(FramesTest, TheOwnAxesFollowTheAngleConventions)
{
  COrientation o;
  // Yaw swings the nose from +x toward −z, pitch raises it, a positive roll lowers the right wing.
  o.setYaw(g_Pi05), o.updateRotationMatrixByAngles();
  EXPECT_NEAR(o.getAxisX().z, -1.0, 1e-12);
  // The previous angle is cleared first, so one angle acts at a time and the expected component is
  // a plain sine.
  o.setYaw(0.0), o.setPitch(0.5), o.updateRotationMatrixByAngles();
  EXPECT_NEAR(o.getAxisX().y, std::sin(0.5), 1e-12);
  o.setPitch(0.0), o.setRoll(0.5), o.updateRotationMatrixByAngles();
  EXPECT_NEAR(o.getAxisZ().y, -std::sin(0.5), 1e-12);
  // A positive rotation about own x rolls to the right as well; about own z it then lifts the nose
  // within the banked frame.
  COrientation r;
  // rotate takes a rate in own axes and a time: 0.5 over 1.0 gives 0.5 rad of roll, and 0.25 over
  // 2.0 below gives 0.5 rad about own z.
  r.rotate(CVector3D(0.5, 0.0, 0.0), 1.0);
  EXPECT_NEAR(r.getRoll(), 0.5, 1e-12);
  r.rotate(CVector3D(0.0, 0.0, 0.25), 2.0);
  // The nose rises by sin 0.5 along an own y axis that the bank has tilted by 0.5 rad, which
  // leaves about 0.421 in world y.
  EXPECT_NEAR(r.getAxisX().dot(CVector3D(0.0, 1.0, 0.0)), std::sin(0.5) * std::cos(0.5), 1e-12);
}

TEST_F(FramesTest, TheBodyGivesPointSpeedsAndPositionsInBothFrames)
{
  CDynamicBody body;
  body.setPosition(CVector3D(10.0, 20.0, 30.0));
  body.getOrientation().setYaw(0.4), body.getOrientation().setPitch(0.3);
  body.getOrientation().updateRotationMatrixByAngles();
  body.getOrientation().updateQuaternionByRotationMatrix();
  body.setSpeedX_bcs(50.0), body.setSpeedY_bcs(-3.0), body.setSpeedZ_bcs(7.0);
  // Own-axis speeds are derived from the world ones through the attitude, so the orientation must
  // be complete before this call.
  body.calcSpeed_ocsBySpeed_bcs();
  body.setRotationSpeedX_bcs(0.1), body.setRotationSpeedY_bcs(-0.2), body.setRotationSpeedZ_bcs(0.3);
  body.calcRotationSpeed_ocsByRotationSpeed_bcs();
  const CVector3D p(2.0, -1.0, 4.0);
  const CVector3D world = body.calcPosition_bcsByPosition_ocs(p);
  EXPECT_LT((body.calcPosition_ocsByPosition_bcs(world) - p).length(), 1e-12);
  // v + ω × r in world axes, seen in own axes.
  const CVector3D r = world - body.getPosition();
  const CVector3D expected = body.getSpeed_bcs() + body.getRotationSpeed_bcs().cross(r);
  // The body answers the point's speed in own axes, so it is turned back before it meets the
  // world-axis formula.
  const CVector3D got = body.getOrientation().calcVector3D_bcsByVector3D_ocs(body.calcSpeed_ocsInPoint_ocs(p));
  EXPECT_LT((got - expected).length(), 1e-12);
  // Vertical speed is the world y component of the body's motion, so neither attitude nor rotation
  // alters the −3 set above.
  EXPECT_DOUBLE_EQ(body.getVerticalSpeed(), -3.0);
}

TEST_F(FramesTest, ItemFramesRoundTripAndMoveWithTheirItem)
{
  auto plane = make("bomber_a");
  const SAeroplaneData& data = plane->getData();
  for (int item = 0; item < int(data.m_Items.size()); ++item)
  {
    const CVector3D p(0.3, -0.2, 0.1);
    CVector3D acs, back, v;
    ASSERT_EQ(plane->calcPosition_acsByPosition_ics(item, p, acs), RESULT_OK);
    ASSERT_EQ(plane->calcPosition_icsByPosition_acs(item, acs, back), RESULT_OK);
    EXPECT_LT((back - p).length(), 1e-12);
    // The item's origin must land on its mounting position; the round trip alone would also pass
    // if both directions dropped the offset.
    ASSERT_EQ(plane->calcPosition_acsByPosition_ics(item, CVector3D(), acs), RESULT_OK);
    EXPECT_LT((acs - CVector3D(data.m_Items[std::size_t(item)].m_Position)).length(), 1e-12);
    ASSERT_EQ(plane->calcVector3D_acsByVector3D_ics(item, p, v), RESULT_OK);
    ASSERT_EQ(plane->calcVector3D_icsByVector3D_acs(item, v, back), RESULT_OK);
    EXPECT_LT((back - p).length(), 1e-12);
  }
  CStaticObject in, out;
  // A point 1 along x from item 5's position must come out as that bare offset, so the item's x
  // axis has to run parallel to the aircraft's.
  in.setPosition(CVector3D(data.m_Items[5].m_Position) + CVector3D(1.0, 0.0, 0.0));
  ASSERT_EQ(plane->calcStaticObject_icsByStaticObject_acs(5, in, out), RESULT_OK);
  EXPECT_LT((out.getPosition() - CVector3D(1.0, 0.0, 0.0)).length(), 1e-12);

  CVector3D ignored;
  // Valid indices end at size() − 1, so size() is the first one refused.
  EXPECT_EQ(plane->calcPosition_acsByPosition_ics(int(data.m_Items.size()), CVector3D(), ignored), RESULT_OUT_OF_RANGE);
  const auto reports = CDebugInfo::getReports();
  // An assertion that stops the test, because back() on an empty list is undefined.
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().m_sMethod, "TVK::CAeroplane::calcPosition_acsByPosition_ics");
  EXPECT_EQ(reports.back().m_sText, "The item index " + std::to_string(data.m_Items.size()) +
                                        " is out of range!\n\nAirplane model name: \"Bomber A\"");
}

TEST_F(FramesTest, TheWorldStateAnswersThePoseTheImageWasGiven)
{
  auto plane = make("fighter_a");
  const double positions[][3] = {{0.0, 0.0, 0.0}, {12345.678901, 2345.5, -98765.4321}, {-3e5, 12.0, 4e5}};
  // One aircraft takes all 18 poses in turn, so a value left over from the previous pose would
  // show up here.
  for (const SAttitude& a : ATTITUDES)
    for (const auto& at : positions)
    {
      double m[3][3];
      COrientationMethods::calcRotationMatrixByAngles(a.m_dYaw, a.m_dPitch, a.m_dRoll, m);
      const float velocity[3] = {120.5f, -3.25f, 7.0f}, rotation[3] = {0.5f, -0.25f, 0.125f};
      ASSERT_EQ(plane->setNetPositionAndOrientation(at, m, velocity, rotation), RESULT_OK);
      SNetBodyState state;
      plane->getWorldState(state);
      for (int i = 0; i < 3; ++i)
      {
        // The bound needs double precision all the way: near 4e5 neighbouring floats are about
        // 0.03 apart.
        EXPECT_NEAR(state.m_Position[i], at[i], 1e-9);
        EXPECT_FLOAT_EQ(state.m_Velocity[i], velocity[i]);
        EXPECT_NEAR(state.m_RotationSpeed[i], rotation[i], 1e-6);
      }
      // x, y, z, w back into axes.
      const double q[4] = {state.m_Quaternion[3], state.m_Quaternion[0], state.m_Quaternion[1], state.m_Quaternion[2]};
      COrientation o;
      o.setQuaternion(q);
      double yaw = 0.0, pitch = 0.0, roll = 0.0, expectedYaw = 0.0, expectedPitch = 0.0, expectedRoll = 0.0;
      COrientationMethods::calcAnglesByRotationMatrix(o.getRotationMatrix(), yaw, pitch, roll);
      COrientationMethods::calcAnglesByRotationMatrix(m, expectedYaw, expectedPitch, expectedRoll);
      // Yaw and roll are compared modulo a full turn: 3.14 against −3.14 differs by 6.28, which
      // remainder brings to about −0.003.
      EXPECT_NEAR(std::remainder(yaw - expectedYaw, g_Pi2), 0.0, 1e-6);
      EXPECT_NEAR(pitch, expectedPitch, 1e-6);
      EXPECT_NEAR(std::remainder(roll - expectedRoll, g_Pi2), 0.0, 1e-6);
      EXPECT_FLOAT_EQ(state.m_fScalar, 4175.0f);
    }
}
} // namespace
