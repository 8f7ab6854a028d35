/*
 * Checks how a replica turns sparse packets from its owner into motion of its own on each tick.
 * receive() puts a state into the intake and marks it pending, take() then adapts the packet
 * interval and the tick offset and starts a new blend, and extrapolate() gives the position and
 * orientation for the tick. ReplicaRun keeps that order over many ticks, since each stage works on
 * what the one before left in the intake. Expected values come from plain kinematics with steps of
 * 0.02 s.
 */
#include "objects/NetIntake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using namespace SimulationSystem;
constexpr double kStep = 0.02;

Quatf yawTurn(float angle)
{
  Quatf q;
  q.setAngleAxis(angle, {0, 1, 0});
  return q;
}

// What the position channel does with a packet before the replica's step takes it in.
void receive(SNetIntake& intake, const SKinematicState& state, int senderCount, bool reset, double now)
{
  // The old state has to be saved before it is overwritten: the change of velocity between the two
  // gives the acceleration.
  intake.m_PreviousReceived = intake.m_Received;
  static_cast<SKinematicState&>(intake.m_Received) = state;
  intake.m_Received.m_iUpdateCount = senderCount;
  intake.m_Received.m_SameParent = reset ? 0 : 1;
  if (reset)
  {
    // After a reset both states are equal, so a jump in velocity is not read as acceleration. The
    // last packet time is set one interval back, so a take() at the same time measures just the
    // current interval and the filter leaves it as it is.
    intake.m_PreviousReceived = intake.m_Received;
    intake.m_Velocity = state.m_Velocity;
    intake.m_AngularVelocity = state.m_AngularVelocity;
    intake.m_dLastPacketTime = now - intake.m_fPacketInterval;
  }
  intake.m_Received.m_Pending = 1;
}

SKinematicState movingState(double x, float vx, float angle = 0.0f, float spin = 0.0f)
{
  SKinematicState s;
  s.m_Position = {x, 100.0, 0.0};
  s.m_Velocity = {vx, 0.0f, 0.0f};
  s.m_Orientation = yawTurn(angle);
  s.m_AngularVelocity = {0.0f, spin, 0.0f};
  return s;
}

// A replica stepped tick by tick; packets come every 10 ticks (send period 10, 0.2 s).
struct ReplicaRun
{
  SNetIntake intake;
  SKinematicState out;
  float delay = 0.0f;
  float rotPredict = 0.0f;

  ReplicaRun() { intake.m_fPacketInterval = 0.2f; }

  void step(int tick)
  {
    // Taking the packet before extrapolating lets the new blend start on this very tick. take()
    // clears the flag, so a packet goes in once.
    if (intake.m_Received.m_Pending)
      intake.take(tick * kStep, kStep, tick);
    intake.extrapolate(out, tick * kStep, delay, rotPredict);
  }
};

TEST(NetIntakeTest, PacketIntervalFilterAndFirstTickOffset)
{
  SNetIntake intake;
  intake.m_fPacketInterval = 0.2f;
  intake.m_dLastPacketTime = 1.0;
  intake.m_Received.m_iUpdateCount = 130;
  intake.m_Received.m_Pending = 1;
  intake.take(1.3, kStep, 100);
  // The measured gap is 1.3 − 1.0 = 0.3 s, and the interval moves a fifth of the way to it: 0.2 +
  // 0.2 × 0.1.
  EXPECT_NEAR(intake.m_fPacketInterval, 0.22f, 1e-6);
  EXPECT_EQ(intake.m_dLastPacketTime, 1.3);
  EXPECT_EQ(intake.m_fTickOffset, 30.0f); // the first offset is taken whole
  EXPECT_EQ(intake.m_Received.m_Pending, 0);
  // The sender's count in seconds: 130 × 0.02.
  EXPECT_NEAR(intake.m_dRemoteTime, 2.6, 1e-12);

  intake.m_Received.m_iUpdateCount = 150;
  intake.take(1.5, kStep, 110);
  // The new offset is 150 − 110 = 40, of whose difference from 30 only 0.005 is taken over.
  EXPECT_NEAR(intake.m_fTickOffset, 30.0f + 10.0f * 0.005f, 1e-5);
}

TEST(NetIntakeTest, ExtrapolationOfTakeIsClampedToPointThreeSeconds)
{
  struct Case
  {
    int own;
    int sender;
    // At 10 m/s the limit of 0.3 s is worth 3 m, backwards when the sender's count is ahead.
    double expectedX;
  };
  // Offset 1 beforehand, so the filter barely moves and the gap is some 20 s either way.
  for (Case c : {Case{0, 1000, 50.0 - 3.0}, Case{1000, 0, 50.0 + 3.0}})
  {
    SNetIntake intake;
    // Without an earlier offset the new one would be taken whole, which closes the gap and leaves
    // nothing to clamp.
    intake.m_fTickOffset = 1.0f;
    SKinematicState s = movingState(50.0, 10.0f);
    // receive() moves this into the previous state, so both velocities agree and no acceleration
    // disturbs the expected 3 m.
    intake.m_Received.m_Velocity = s.m_Velocity;
    receive(intake, s, c.sender, false, 0.0);
    intake.take(0.0, kStep, c.own);
    EXPECT_NEAR(intake.m_Received.m_Position.x, c.expectedX, 1e-9) << c.own << " " << c.sender;
  }
}

TEST(NetIntakeTest, SteadyMotionIsReproducedExactly)
{
  ReplicaRun run;
  for (int tick = 0; tick <= 25; ++tick)
  {
    if (tick % 10 == 0)
      receive(run.intake, movingState(0.2 * tick, 10.0f), tick, tick == 0, tick * kStep);
    run.step(tick);
    ASSERT_NEAR(run.out.m_Position.x, 0.2 * tick, 1e-5) << "tick " << tick;
    EXPECT_EQ(run.out.m_Position.y, 100.0);
  }
  EXPECT_NEAR(run.intake.m_fPacketInterval, 0.2f, 1e-6);
}

TEST(NetIntakeTest, CorrectionIsBlendedOverThePacketIntervalThenCoasts)
{
  ReplicaRun run;
  receive(run.intake, movingState(0.0, 10.0f), 0, true, 0.0);
  for (int tick = 0; tick < 10; ++tick)
    run.step(tick);
  // The owner reports 0.5 m further than the replica's own estimate of 2.0.
  receive(run.intake, movingState(2.5, 10.0f), 10, false, 0.2);
  struct Expect
  {
    int tick;
    double x;
  };
  int tick = 10;
  // Base 2.0 → received 2.5 by dt / 0.2, plus 10 m/s × dt; from 0.2 s on the blend is
  // complete and the replica coasts on the last velocity.
  for (Expect e : {Expect{10, 2.0}, Expect{15, 3.25}, Expect{19, 4.25}, Expect{20, 4.5}, Expect{30, 6.5}})
  {
    // The tick counter runs on from one expectation to the next, so no tick is stepped twice. At
    // tick 15 dt is 0.1 s: 2.0 + 0.5 × 0.5 + 10 × 0.1 = 3.25.
    for (; tick <= e.tick; ++tick)
      run.step(tick);
    EXPECT_NEAR(run.out.m_Position.x, e.x, 1e-5) << "tick " << e.tick;
  }
}

TEST(NetIntakeTest, VelocityChangeGivesAccelerationAndBlendedVelocity)
{
  ReplicaRun run;
  receive(run.intake, movingState(0.0, 10.0f), 0, true, 0.0);
  for (int tick = 0; tick < 10; ++tick)
    run.step(tick);
  receive(run.intake, movingState(2.0, 20.0f), 10, false, 0.2);
  for (int tick = 10; tick <= 15; ++tick)
    run.step(tick);
  EXPECT_NEAR(run.intake.m_Acceleration.x, 50.0f, 1e-3); // (20 − 10) / 0.2 s
  // 2.0 + 50 × 0.1² / 2 + 20 × 0.1
  EXPECT_NEAR(run.out.m_Position.x, 4.25, 1e-5);
  // Half the packet interval has passed, so the velocity is halfway from 10 to 20.
  EXPECT_NEAR(run.intake.m_Velocity.x, 15.0f, 1e-5);
  // Each step closes a tenth of the gap to 50, so 0.9^6 = 0.531441 of it is still open.
  EXPECT_NEAR(run.intake.m_SmoothedAcceleration.x, 50.0f * (1.0f - 0.531441f), 1e-3); // six steps of 0.1
}

TEST(NetIntakeTest, NetDelayLeadsThePositionButNotTheBlendBase)
{
  ReplicaRun run;
  run.delay = 0.1f;
  receive(run.intake, movingState(0.0, 10.0f), 0, true, 0.0);
  for (int tick = 0; tick <= 5; ++tick)
    run.step(tick);
  EXPECT_NEAR(run.out.m_Position.x, 1.0 + 1.0, 1e-5);
  // The stored position stays without the lead of 0.1 s × 10 m/s; otherwise the lead would enter
  // the next blend and add up.
  EXPECT_NEAR(run.intake.m_LastPosition.x, 1.0, 1e-5);
}

TEST(NetIntakeTest, SpinTurnsTheOrientationAndPredictionLeadsIt)
{
  // Turning at 1 rad/s about y: the owner's orientation at tick n is the turn by −0.02 n.
  ReplicaRun run;
  for (int tick = 0; tick <= 15; ++tick)
  {
    if (tick % 10 == 0)
      receive(run.intake, movingState(0.0, 0.0f, -0.02f * tick, 1.0f), tick, tick == 0, tick * kStep);
    run.step(tick);
    Quatf truth = yawTurn(-0.02f * tick);
    ASSERT_NEAR(run.out.m_Orientation.y, truth.y, 1e-5) << "tick " << tick;
    ASSERT_NEAR(run.out.m_Orientation.w, truth.w, 1e-5) << "tick " << tick;
  }
  EXPECT_NEAR(run.intake.m_AngularVelocity.y, 1.0f, 1e-6);

  run.delay = 0.1f;
  run.rotPredict = 0.5f;
  run.step(16);
  // The lead is delay × rotPredict × spin = 0.1 × 0.5 × 1 = 0.05 rad, on top of the 0.32 rad
  // turned by tick 16.
  Quatf predicted = yawTurn(-0.32f - 0.05f);
  EXPECT_NEAR(run.out.m_Orientation.y, predicted.y, 1e-5);
  EXPECT_NEAR(run.intake.m_LastOrientation.y, yawTurn(-0.32f).y, 1e-5);
}
} // namespace

namespace
{
TEST(NetIntakeTest, FarApartUpdateCountsGiveTheirTrueOffset)
{
  SNetIntake intake;
  intake.m_Received.m_iUpdateCount = std::numeric_limits<std::int32_t>::min();
  intake.m_Received.m_Pending = 1;
  intake.take(1.0, kStep, 1);
  // The difference, −2147483648 − 1, does not fit 32 bits; wrapped around, it would come out as a
  // large positive offset.
  EXPECT_LT(intake.m_fTickOffset, -2.0e9f);
}
} // namespace

namespace
{
TEST(NetIntakeTest, AStateWithNaNIsDroppedAndDoesNotPoisonTheBlend)
{
  ReplicaRun run;
  receive(run.intake, movingState(0.0, 10.0f), 0, true, 0.0);
  for (int tick = 0; tick < 10; ++tick)
    run.step(tick);
  SKinematicState bad = movingState(2.0, 10.0f);
  bad.m_Position.y = std::numeric_limits<double>::quiet_NaN();
  bad.m_AngularVelocity.x = std::numeric_limits<float>::infinity();
  receive(run.intake, bad, 10, false, 0.2);
  for (int tick = 10; tick < 20; ++tick)
    run.step(tick);
  EXPECT_TRUE(std::isfinite(run.out.m_Position.y));
  // receive() moves m_Received into the previous state, so a bad state left there would reach this
  // good packet's intake as well.
  receive(run.intake, movingState(4.0, 10.0f), 20, false, 0.4);
  for (int tick = 20; tick < 25; ++tick)
    run.step(tick);
  EXPECT_TRUE(std::isfinite(run.out.m_Position.x));
  EXPECT_TRUE(std::isfinite(run.out.m_Position.y));
  EXPECT_TRUE(std::isfinite(run.out.m_Orientation.w));
  EXPECT_NEAR(run.out.m_Position.x, 4.0 + 10.0 * 4 * kStep, 0.5);
}
} // namespace
