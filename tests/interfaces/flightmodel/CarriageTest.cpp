// Carriages: the gun's pose in its part's frame, a movable gun's travel between its stages with
// the position argument, refused stages and the aeroplane-independent commands.
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"

#include <gtest/gtest.h>

namespace
{
using namespace TVK;

// The mount used by all the tests here. Its three moving times are the way out, the way back and
// the pause before either; the two argument keys are the values for the gun at rest and fully
// moved.
SCarriagePerformance turretMount()
{
  SCarriagePerformance p;
  p.m_Position[0] = -2.0;
  p.m_Position[1] = 1.8;
  // Turned 90° left: the carriage's x axis is the part's −z.
  p.m_YawPitchRoll[0] = g_Pi05;
  // Half a metre along the carriage's own x axis, which after the turn is the part's -z: the gun
  // ends up at (-2, 1.8, -0.5).
  p.m_DefaultGunPosition[0] = 0.5;
  p.m_iGunPositionArgIdx = 40;
  p.m_GunPositionArgKeys[0] = 0.2;
  p.m_GunPositionArgKeys[1] = 0.8;
  p.m_GunMovingTime[0] = 2.0;
  p.m_GunMovingTime[1] = 1.0;
  p.m_GunMovingTime[2] = 0.5;
  return p;
}

void expectNear(const CVector3D& a, const CVector3D& b)
{
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

TEST(CarriageTest, TheGunSitsInThePartFrameThroughTheCarriage)
{
  CCarriage carriage;
  ASSERT_EQ(carriage.init(turretMount(), false), RESULT_OK);
  // With no further stage added the gun has a single pose, so a move command has nothing to do.
  EXPECT_FALSE(carriage.isGunMovable());
  // The flag says that the pose has changed since it was last read. It is set after init, and
  // reading the pose clears it.
  EXPECT_TRUE(carriage.isGunMoved());
  CStaticObject pose;
  ASSERT_EQ(carriage.getGunPositionAndOrientation_ics(pose), RESULT_OK);
  EXPECT_FALSE(carriage.isGunMoved());
  expectNear(pose.getPosition(), CVector3D(-2.0, 1.8, -0.5));
  expectNear(pose.getOrientation().getAxisX(), CVector3D(0.0, 0.0, -1.0));
  EXPECT_NEAR(pose.getOrientation().getYaw(), g_Pi05, 1e-9);
  EXPECT_EQ(carriage.gunMoveCommand(), RESULT_NOTHING_TO_DO);
  EXPECT_FALSE(carriage.isGunMoving());
}

TEST(CarriageTest, AMovableGunTravelsThroughItsStagesOnCommand)
{
  CCarriage carriage;
  ASSERT_EQ(carriage.init(turretMount(), false), RESULT_OK);
  // Stage 2 is built and added before stage 1, so the carriage has to sort the poses by stage and
  // not by the order of the calls.
  SGunPosition up;
  up.m_iStage = 2;
  up.m_Position[0] = 0.5;
  up.m_Position[1] = 0.4;
  up.m_YawPitchRoll[1] = 0.6;
  // The middle pose is deliberately not the mean of the two ends: 0.1 against 0.4 in height and
  // 0.2 against 0.6 in pitch. A carriage that skipped this stage would show up at half travel.
  SGunPosition half = up;
  half.m_iStage = 1;
  half.m_Position[1] = 0.1;
  half.m_YawPitchRoll[1] = 0.2;
  ASSERT_EQ(carriage.addGunPosition(up), RESULT_OK);
  ASSERT_EQ(carriage.addGunPosition(half), RESULT_OK);
  EXPECT_TRUE(carriage.isGunMovable());
  EXPECT_EQ(carriage.getGunPositionArgIdx(), 40);
  EXPECT_DOUBLE_EQ(carriage.getGunPositionArg(), 0.2);
  ASSERT_EQ(carriage.gunMoveCommand(), RESULT_OK);
  EXPECT_TRUE(carriage.getGunMovingCommand());
  EXPECT_TRUE(carriage.isGunMoving());
  CStaticObject pose;
  // Reads the pose once to clear the flag left by init; otherwise the check after the pause would
  // fail although nothing had moved.
  carriage.getGunPositionAndOrientation_ics(pose);
  // The pause, then half the way out (2 s for the whole travel): the first stage.
  for (int i = 0; i < 25; ++i)
    carriage.simulate(0.02);
  EXPECT_DOUBLE_EQ(carriage.getGunTravel(), 0.0);
  EXPECT_FALSE(carriage.isGunMoved());
  for (int i = 0; i < 50; ++i)
    carriage.simulate(0.02);
  // 50 steps of 0.02 s are 1 s out of 2, so the travel is 0.5 and the argument 0.2 + 0.5 · (0.8 -
  // 0.2) = 0.5.
  EXPECT_NEAR(carriage.getGunTravel(), 0.5, 1e-9);
  EXPECT_TRUE(carriage.isGunMoved());
  EXPECT_NEAR(carriage.getGunPositionArg(), 0.5, 1e-9);
  ASSERT_EQ(carriage.getGunPositionAndOrientation_ics(pose), RESULT_OK);
  expectNear(pose.getPosition(), CVector3D(-2.0, 1.9, -0.5));
  EXPECT_NEAR(pose.getOrientation().getPitch(), 0.2, 1e-9);
  // Two more seconds where one is enough: the travel has to stop at its end and the movement to
  // switch itself off.
  for (int i = 0; i < 100; ++i)
    carriage.simulate(0.02);
  EXPECT_FALSE(carriage.isGunMoving());
  EXPECT_DOUBLE_EQ(carriage.getGunPositionArg(), 0.8);
  ASSERT_EQ(carriage.getGunPositionAndOrientation_ics(pose), RESULT_OK);
  expectNear(pose.getPosition(), CVector3D(-2.0, 2.2, -0.5));
  EXPECT_NEAR(pose.getOrientation().getPitch(), 0.6, 1e-9);
  // Back in 1 s after the pause.
  ASSERT_EQ(carriage.gunMoveCommand(), RESULT_OK);
  // 75 steps are 1.5 s, the pause of 0.5 s plus the way back of 1 s.
  for (int i = 0; i < 75; ++i)
    carriage.simulate(0.02);
  EXPECT_FALSE(carriage.isGunMoving());
  EXPECT_DOUBLE_EQ(carriage.getGunTravel(), 0.0);
}

TEST(CarriageTest, AStageOutOfRangeOrTakenIsReportedAndNotAdded)
{
  CCarriage carriage;
  ASSERT_EQ(carriage.init(turretMount(), false), RESULT_OK);
  SGunPosition position;
  // A default position takes stage 1, which is why 1 is among the refused stages below.
  ASSERT_EQ(carriage.addGunPosition(position), RESULT_OK);
  for (const int stage : {0, -3, 1, CCarriage::MAX_GUN_POSITIONS + 1})
  {
    CDebugInfo::clearReports();
    position.m_iStage = stage;
    EXPECT_EQ(carriage.addGunPosition(position), RESULT_OUT_OF_RANGE) << stage;
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
    EXPECT_EQ(CDebugInfo::getReports()[0].m_sText,
              "Gun position stage is out of range or taken: [1...16]!\nstage = " + std::to_string(stage));
  }
  // The default gun pose and the one stage added; the four refused calls have left no trace.
  EXPECT_EQ(carriage.getGunPositionsCount(), 2);
  EXPECT_LT(carriage.attachGun(nullptr), 0);
  CGun gun;
  EXPECT_EQ(carriage.attachGun(&gun), RESULT_OK);
  EXPECT_EQ(carriage.getPointerToGun(), &gun);
  SCarriagePerformance heavy = turretMount();
  // A negative mass is enough to refuse the whole carriage, and such a carriage then gives out no
  // pose.
  heavy.m_dMass = -1.0;
  CCarriage refused;
  EXPECT_LT(refused.init(heavy, true), 0);
  CStaticObject pose;
  EXPECT_EQ(refused.getGunPositionAndOrientation_ics(pose), RESULT_NOT_CREATED);
}
} // namespace
