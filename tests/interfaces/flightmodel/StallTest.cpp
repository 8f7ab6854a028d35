// Past the stall: a wing drops, a spin develops and keeps on hands-off, and opposite rudder with the
// stick forward brings the aircraft out.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include <algorithm>

using namespace flighttest;

namespace
{
class StallTest : public FlightFixture
{
protected:
  static double alpha(const CAeroplane& plane)
  {
    double a = 0.0, b = 0.0;
    plane.calcAnglesOfAttackAndSlipInCoG(a, b, false);
    return a;
  }
  // Nose right is a negative rotation about the own up axis.
  static double yawRight(const CAeroplane& plane) { return -plane.getDynamicBody().getRotationSpeed_ocs().y; }
  static void hold(CAeroplane& plane, double stick, double rudder)
  {
    plane.setControl(CONTROL_ELEVATOR, stick);
    plane.setControl(CONTROL_AILERON, 0.0);
    plane.setControl(CONTROL_RUDDER, rudder);
  }
};

TEST_F(StallTest, FullRudderAtTheStallSpinsTheFighterAndOppositeRudderRecovers)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2500.0, 60.0);
  plane->setControl(CONTROL_THROTTLE, 0.0);
  const double stall = plane->getData().m_LiftPolar[2];
  hold(*plane, 1.0, 0.0);
  double time = 0.0;
  fly(*plane, 6.0, [&](double t) { time = t; });
  while (alpha(*plane) < stall && time < 10.0)
    fly(*plane, 0.02, [&](double) { time += 0.02; });
  ASSERT_GE(alpha(*plane), stall);

  // Full right rudder with the stick held back: a spin to the right within 3 s.
  hold(*plane, 1.0, 1.0);
  double entered = -1.0;
  fly(*plane, 3.0,
      [&](double t)
      {
        if (entered < 0.0 && yawRight(*plane) > 0.5 && alpha(*plane) > stall)
          entered = t;
      });
  EXPECT_GE(entered, 0.0);

  // Hands off, it keeps on spinning.
  hold(*plane, 0.0, 0.0);
  double slowest = HUGE_VAL;
  fly(*plane, 4.0, [&](double) { slowest = std::min(slowest, yawRight(*plane)); });
  EXPECT_GT(slowest, 1.0);

  // Opposite rudder and the stick forward: out within the type's turns.
  hold(*plane, -0.5, -1.0);
  double turned = 0.0, recovered = -1.0, last = 0.0;
  fly(*plane, 15.0,
      [&](double t)
      {
        const double dt = t - last;
        last = t;
        if (recovered >= 0.0)
          return;
        turned += std::max(yawRight(*plane), 0.0) * dt;
        if (std::abs(yawRight(*plane)) < 0.2 && alpha(*plane) < stall)
          recovered = t;
      });
  EXPECT_GE(recovered, 0.0);
  EXPECT_LE(turned / (2.0 * g_Pi), plane->getData().m_Spin[2]);
}
} // namespace
