// A turret's movement axes, drive factors, drive state, timed position changes and aim drift.
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CRC.h"
#include "interfaces/mission/MissionManager.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"
#include "turrets/TurretAiming.h"
#include "effects/ordnance/FiringTable.h"

#include <Eigen/Geometry>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <algorithm>
#include <utility>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;
namespace fs = std::filesystem;

class TurretMovementTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
  }

  CTurret* turret(const std::string& text)
  {
    const std::string name = "Turret" + std::to_string(m_iCount++) + ".txt";
    write(name, "class_name = CTurret\n" + text);
    return make<CTurret>(name);
  }

  int m_iCount = 0;
};

constexpr const char* GROUPS = "[dgroup TurretTurnMain]\nLifeRate = 1\n[end]\n[dgroup TurretTurn]\nLifeRate = 1\n[end]\n"
                               "[dgroup GunTurn]\nLifeRate = 1\n[end]\n";

TEST_F(TurretMovementTest, ASpeedCommandMovesTheAxisAtItsSpeedAndACycledAxisWraps)
{
  CTurret* t = turret("[TurretsPos]\n[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\nAngularSpeed = 30\n[end]\n"
                      "[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\nAngularSpeed = 360\nIsCycled = 1\n"
                      "DefaultPos = 0.99\n[end]\n[end]\n");
  ASSERT_NE(t, nullptr);
  CTurretsPos* pos = t->getCurrentPos();
  ASSERT_EQ(pos->getAxes().size(), 2u);
  pos->m_SpeedCommands = {1.0, 1.0};
  pos->update(0.02f);
  const CTurretsAxis& first = pos->getAxes()[0];
  EXPECT_NEAR(first.m_dValue - 0.5, 0.0016667, 1e-6);
  EXPECT_NEAR(first.m_dRate, 0.5236, 1e-4);
  // 0.99 + 0.02 wraps to 0.01.
  EXPECT_NEAR(pos->getAxes()[1].m_dValue, 0.01, 1e-9);
  // The commands are used up: the next step leaves the axis where it is, with no rate.
  pos->update(0.02f);
  EXPECT_NEAR(first.m_dValue - 0.5, 0.0016667, 1e-6);
  EXPECT_EQ(first.m_dRate, 0.0);
  pos->m_SpeedCommands = {0.0, -1.0};
  pos->update(0.02f);
  EXPECT_NEAR(pos->getAxes()[1].m_dValue, 0.99, 1e-9);
  // The gun matrix ends the chain: the first axis turned the second one's frame.
  EXPECT_NE(pos->getWorldGunMatrix(), Matrix4d::identity());
}

// A row-vector rotation about the axis made afresh in double precision: Eigen turns column
// vectors, so ours is its transpose.
Matrix4d freshRotation(const Math::Vector<3, double>& axis, double angle)
{
  const Eigen::Matrix3d turn = Eigen::AngleAxisd(angle, Eigen::Vector3d(axis.x, axis.y, axis.z)).toRotationMatrix();
  Matrix4d m = Matrix4d::identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m.m[r][c] = turn(c, r);
  return m;
}

// The largest difference between the axis' rotation and a fresh one of its angle.
double rotationError(const CTurretsAxis& axis)
{
  const Matrix4d fresh = freshRotation(axis.m_Axis, axis.angle());
  const Matrix4d& carried = axis.m_bLocalRotation ? axis.m_LocalMatrix : axis.m_RotationMatrix;
  double worst = 0.0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::fabs(carried.m[r][c] - fresh.m[r][c]));
  return worst;
}

void expectNear(const Matrix4d& actual, const Matrix4d& expected, double tolerance, const char* what)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << what << " " << r << c;
}

// An axis carries its sine and cosine from turn to turn: after thousands of short turns both ways,
// wraps of a cycled axis and jumps of the value, its frames and the chain into the gun matrix still
// agree with frames made afresh from its angle, for a turret that turns itself with its first axis
// and for one that does not.
TEST_F(TurretMovementTest, FramesCarriedThroughManyTurnsAgreeWithFreshOnes)
{
  // Both written before the first is made: the world files its folder once.
  for (const bool turnsBody : {false, true})
    write(std::string("Carried") + (turnsBody ? "Body" : "") + ".txt",
          std::string("class_name = CTurret\n") + (turnsBody ? "LocalPosRot = 1\n" : "") +
            "[TurretsPos]\n[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\nAngularSpeed = 120\nIsCycled = 1\n"
            "Axis = 0, 1, 0\nPoint = -2, 1.8, 0.5\n[end]\n[Joint]\nSectorAngleMin = -10\nSectorAngleMax = 80\n"
            "AngularSpeed = 25\nAxis = 0.6, 0, 0.8\nPoint = 0.3, 0.2, -0.1\n[end]\n[end]\n");
  for (const bool turnsBody : {false, true})
  {
    SCOPED_TRACE(turnsBody);
    CTurret* t = make<CTurret>(std::string("Carried") + (turnsBody ? "Body" : "") + ".txt");
    ASSERT_NE(t, nullptr);
    CTurretsPos* pos = t->getCurrentPos();
    std::vector<CTurretsAxis>& axes = pos->getAxes();
    ASSERT_EQ(axes.size(), 2u);
    ASSERT_EQ(axes[0].m_bLocalRotation, !turnsBody);
    pos->m_WorldMatrix = freshRotation({0.0, 0.0, 1.0}, 0.4);
    pos->m_WorldMatrix.m[3][0] = 100.0;
    pos->m_WorldMatrix.m[3][1] = 50.0;
    int wraps = 0;
    double turn = 0.0;
    // Every step, not only the last: short and steady turns reuse what earlier ones worked out.
    double worst = 0.0;
    for (int step = 0; step < 5000; ++step)
    {
      // A jump now and then, as a position change or the aiming sets a value.
      if (step % 1000 == 999)
      {
        axes[1].m_dValue = 0.1 + 0.0002 * step;
        axes[1].setValue();
      }
      const double value = axes[0].m_dValue;
      const double before = axes[0].angle();
      // Beyond 1 the commands saturate: steady turns.
      pos->m_SpeedCommands = {std::sin(step * 0.004) + 0.3, 1.5 * std::cos(step * 0.011)};
      pos->update(0.02f);
      wraps += std::fabs(axes[0].m_dValue - value) > 0.5 ? 1 : 0;
      turn = axes[0].angle() - before;
      for (const CTurretsAxis& axis : axes)
        worst = std::max(worst, rotationError(axis));
    }
    EXPECT_GT(wraps, 0);
    EXPECT_LT(worst, 1e-12);
    Matrix4d chain = pos->m_WorldMatrix;
    if (turnsBody)
      chain = Math::multiply(freshRotation(axes[0].m_Axis, turn), chain);
    for (const CTurretsAxis& axis : axes)
    {
      const Matrix4d rotation = freshRotation(axis.m_Axis, axis.angle());
      Matrix4d local = Matrix4d::identity();
      Matrix4d point = Matrix4d::identity();
      for (int c = 0; c < 3; ++c)
        point.m[3][c] = axis.m_Point[c];
      if (axis.m_bLocalRotation)
        local = Math::multiply(point, rotation);
      else
        local = point;
      expectNear(axis.m_LocalMatrix, local, 1e-12, "local");
      expectNear(axis.m_RotationMatrix, axis.m_bLocalRotation ? Matrix4d::identity() : rotation, 1e-12, "rotation");
      chain = Math::multiply(local, chain);
      expectNear(axis.m_WorldMatrix, chain, 1e-10, "world");
    }
    expectNear(pos->getWorldGunMatrix(), chain, 1e-10, "gun");
  }
}

// The axis update bit for bit: every value, rate and frame of both axes and the gun matrix after
// each of 3000 steps of saturated, steady, varying, reversed and missing commands, with jumps of
// the second axis, folded into one CRC per kind of turret: the first axis turning the turret body
// or only its own frame, and axes along the frame's own axes (each of the three, one reversed).
// Any change to the arithmetic of the update shows here; only the sign of a zero is not pinned (the
// update of an axis along a frame axis skips terms that are 0).
TEST_F(TurretMovementTest, TheAxisUpdateGivesTheSameBitsStepForStep)
{
  struct SPinned
  {
    const char* m_Name;
    bool m_bTurnsBody;
    const char* m_FirstAxis;
    const char* m_FirstPoint;
    const char* m_SecondAxis;
    std::uint32_t m_uCrc;
  };
  const SPinned pinned[] = {
    {"Pinned.txt", false, "0, 1, 0", "-2, 1.8, 0.5", "0.6, 0, 0.8", 0x45e04fa0u},
    {"PinnedBody.txt", true, "0, 1, 0", "-2, 1.8, 0.5", "0.6, 0, 0.8", 0x884c579du},
    {"PinnedFrameAxes.txt", false, "0, 0, -1", "-2, 1.8, 0.5", "1, 0, 0", 0xb24ccfc1u},
    // Rings turning about their own origin.
    {"PinnedRing.txt", false, "0, 1, 0", "0, 0, 0", "0, 0, 1", 0x3fe8ff23u},
    {"PinnedSlantedRing.txt", false, "0.6, 0, 0.8", "0, 0, 0", "0, 0, 1", 0x5e647687u},
  };
  for (const SPinned& p : pinned)
    write(p.m_Name, std::string("class_name = CTurret\n") + (p.m_bTurnsBody ? "LocalPosRot = 1\n" : "") +
                      "[TurretsPos]\n[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\nAngularSpeed = 120\n"
                      "IsCycled = 1\nAxis = " + p.m_FirstAxis + "\nPoint = " + p.m_FirstPoint + "\n[end]\n[Joint]\n"
                      "SectorAngleMin = -10\nSectorAngleMax = 80\nAngularSpeed = 25\nAxis = " + p.m_SecondAxis +
                      "\nPoint = 0.3, 0.2, -0.1\n[end]\n[end]\n");
  for (const SPinned& p : pinned)
  {
    CTurret* t = make<CTurret>(p.m_Name);
    ASSERT_NE(t, nullptr);
    CTurretsPos* pos = t->getCurrentPos();
    std::vector<CTurretsAxis>& axes = pos->getAxes();
    ASSERT_EQ(axes.size(), 2u);
    pos->m_WorldMatrix = freshRotation({0.0, 0.0, 1.0}, 0.4);
    pos->m_WorldMatrix.m[3][0] = 100.0;
    pos->m_WorldMatrix.m[3][1] = 50.0;
    std::uint32_t crc = 0;
    const auto fold = [&crc](double value) {
      value += 0.0;
      crc = CCRC::CalcCRC(&value, sizeof value, crc);
    };
    const auto foldFrame = [&fold](const Matrix4d& frame) {
      for (const auto& row : frame.m)
        for (const double value : row)
          fold(value);
    };
    for (int step = 0; step < 3000; ++step)
    {
      if (step % 700 == 699)
      {
        axes[1].m_dValue = 0.05 + 0.0003 * step;
        axes[1].setValue();
      }
      const int phase = step / 250 % 4;
      const double first = phase == 0 ? 1.0 : phase == 1 ? std::sin(step * 0.013) * 1.4 : phase == 2 ? -0.35 : 0.0;
      const double second = phase == 3 ? 0.0 : 1.3 * std::cos(step * 0.007);
      pos->m_SpeedCommands = {first, second};
      pos->update(0.02f);
      for (const CTurretsAxis& axis : axes)
      {
        fold(axis.m_dValue);
        fold(axis.m_dRate);
        foldFrame(axis.m_LocalMatrix);
        foldFrame(axis.m_RotationMatrix);
        foldFrame(axis.m_WorldMatrix);
      }
      foldFrame(pos->getWorldGunMatrix());
    }
    EXPECT_EQ(crc, p.m_uCrc) << p.m_Name << std::hex << ": 0x" << crc;
  }
}

TEST_F(TurretMovementTest, DriveFactorsFollowTheDrivesGroupsAndPower)
{
  CTurret* t = turret(std::string("[TurretsPos]\n[Joint]\n[end]\n[Joint]\n[end]\n[end]\n") + GROUPS);
  ASSERT_NE(t, nullptr);
  SDamageGroup* main = t->findGroupByName("TurretTurnMain");
  SDamageGroup* turn = t->findGroupByName("TurretTurn");
  ASSERT_TRUE(main && turn);
  bool manual = false;
  main->applyDamage(-1, 0.5f);
  EXPECT_FLOAT_EQ(t->getDriveFactor(false, false, true, true, false, manual), 0.75f);
  EXPECT_FALSE(manual);
  // Main dead: the hand drive scaled by the turn group.
  main->applyDamage(-1, 1.0f);
  turn->applyDamage(-1, 0.5f);
  EXPECT_FLOAT_EQ(t->getDriveFactor(false, false, true, true, false, manual), 0.75f);
  EXPECT_TRUE(manual);
  manual = false;
  EXPECT_FLOAT_EQ(t->getDriveFactor(false, false, false, true, false, manual), 0.0f);
  // Without a carrier there is no power: hydraulic goes by hand, electric without a hand drive stops.
  manual = false;
  EXPECT_FLOAT_EQ(t->getDriveFactor(true, false, true, false, false, manual), 1.0f);
  EXPECT_TRUE(manual);
  manual = false;
  EXPECT_FLOAT_EQ(t->getDriveFactor(false, true, false, false, false, manual), 0.0f);
  EXPECT_FALSE(manual);
  EXPECT_FALSE(t->isMainTurnIntact());
  EXPECT_TRUE(t->isTurretTurnIntact());
}

// The gun group's byte takes the others' scale: twice it capped at 127 would read full life at 60%.
TEST_F(TurretMovementTest, TheGunGroupPacksAtTheOthersScale)
{
  CTurret* t = turret(std::string("[TurretsPos]\n[Joint]\nHaveManualControl = 0\n[end]\n[Joint]\n"
                                  "HaveManualControl = 0\nHaveElectroControl = 1\n[end]\n[end]\n") +
                      GROUPS);
  ASSERT_NE(t, nullptr);
  SDamageGroup* gun = t->findGroupByName("GunTurn");
  std::uint8_t bytes[3] = {};
  std::uint8_t flags = 0xff;
  gun->applyDamage(-1, 0.4f);
  ASSERT_TRUE(t->packDriveState(bytes, flags));
  EXPECT_EQ(bytes[0], 127);
  EXPECT_EQ(bytes[1], 127);
  EXPECT_EQ(bytes[2] & 0x7f, 76);
  EXPECT_EQ(flags, 0);
  gun->applyDamage(-1, 0.3f);
  ASSERT_TRUE(t->packDriveState(bytes, flags));
  EXPECT_EQ(bytes[2] & 0x7f, 38);
}

TEST_F(TurretMovementTest, TheStartsDefaultRequestWithoutAnIdlePositionRunsItsCourseAndEnds)
{
  // Pending, it would keep the gunner from ever being ready at the gun.
  CTurret* t = turret("PositionChangeTime = 0.05\n[TurretsPos]\ndefaultturretpos = 1\n[end]\n");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->isStandingRequested());
  t->simulate(0.02f);
  EXPECT_TRUE(t->isPositionChanging());
  for (int i = 0; i < 3; ++i)
    t->simulate(0.02f);
  // The switch needs an idle position too: the position stays, the request is gone.
  EXPECT_FALSE(t->isStandingRequested());
  EXPECT_EQ(t->getCurrentPosIndex(), 0);
  t->simulate(0.02f);
  EXPECT_FALSE(t->isPositionChanging());
}

TEST_F(TurretMovementTest, APositionChangeBlendsAndSwitchesOnceTheTimeIsExceeded)
{
  CTurret* t = turret("PositionChangeTime = 0.05\ndefaultgun = 3\n[TurretsPos]\n[end]\n[TurretsPos]\n[end]\n"
                      "[TurretsPos]\n[TurretsGun]\n[end]\n[end]\n");
  ASSERT_NE(t, nullptr);
  // The last position is current at the start.
  t->simulate(0.02f);
  ASSERT_EQ(t->getCurrentPosIndex(), 2);
  EXPECT_FLOAT_EQ(t->getPositionBlend(), 1.0f);
  EXPECT_FALSE(t->isPositionChanging());
  t->requestPosition(0);
  t->simulate(0.02f);
  EXPECT_TRUE(t->isPositionChanging());
  EXPECT_NEAR(t->getPositionBlend(), 0.6f, 1e-5);
  t->simulate(0.02f);
  EXPECT_NEAR(t->getPositionBlend(), 0.2f, 1e-5);
  EXPECT_EQ(t->getCurrentPosIndex(), 2);
  t->simulate(0.02f);
  EXPECT_EQ(t->getCurrentPosIndex(), 0);
  EXPECT_EQ(t->getPendingPos(), -1);
  // No guns on the new position: the default gun is capped at count - 1.
  EXPECT_EQ(t->getSelectedGun(), -1);
  t->simulate(0.02f);
  EXPECT_FALSE(t->isPositionChanging());
  EXPECT_FLOAT_EQ(t->getPositionBlend(), 0.0f);
  // Published: the current position (as an integer), the sit amount and no pending position.
  std::int32_t index = -5;
  float sit = 0.0f, pending = 0.0f;
  ASSERT_TRUE(t->getCommandValue(CTurret::COMMAND_POSITION, &index));
  ASSERT_TRUE(t->getCommand(CTurret::COMMAND_SIT_AMOUNT, &sit));
  ASSERT_TRUE(t->getCommand(CTurret::COMMAND_PENDING_POSITION, &pending));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(sit, 1.0f);
  EXPECT_EQ(pending, -1.0f);
}

TEST_F(TurretMovementTest, TheAimDriftRenewsAfterFiveSecondsWithTheOtherSign)
{
  CTurret* t = turret("[TurretsPos]\n[end]\n");
  ASSERT_NE(t, nullptr);
  ASSERT_GT(t->getAimDrift(1), 0.0f);
  const float before = t->getAimDrift(1);
  t->updateAimDrift(5.0f);
  EXPECT_EQ(t->getAimDrift(1), before);
  physicsRandom(t->getWorld()).set(1196435762u);
  t->updateAimDrift(0.02f);
  EXPECT_EQ(t->getAimDrift(0), before);
  EXPECT_NEAR(t->getAimDrift(1), -0.0064609f, 1e-7);
}
} // namespace

namespace
{
constexpr double TURRET_MOVEMENT_DEG = 0.017453292519943295;

// Traverse about Y over a full turn and elevation about Z from -10 to 80 degrees, both at rest at 0.
constexpr const char* TWO_AXES = "[TurretsPos]\n[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\nAngularSpeed = 60\n"
                                 "PrecisionAngle = 0.5\n[end]\n[Joint]\nAxis = 0, 0, 1\nSectorAngleMin = -10\n"
                                 "SectorAngleMax = 80\nDefaultPos = 0.11111111\nAngularSpeed = 60\nPrecisionAngle = 0.5\n"
                                 "[end]\n[end]\n";

CTurretAiming::Vec3d direction(double yawDeg, double pitchDeg)
{
  return {std::cos(yawDeg * TURRET_MOVEMENT_DEG) * std::cos(pitchDeg * TURRET_MOVEMENT_DEG), std::sin(pitchDeg * TURRET_MOVEMENT_DEG),
          std::sin(yawDeg * TURRET_MOVEMENT_DEG) * std::cos(pitchDeg * TURRET_MOVEMENT_DEG)};
}

// The direction a right-handed turn about Y by the angle gives the gun (+X).
CTurretAiming::Vec3d turned(double deg)
{
  return {std::cos(deg * TURRET_MOVEMENT_DEG), 0.0, -std::sin(deg * TURRET_MOVEMENT_DEG)};
}

double angleBetween(const CTurretAiming::Vec3d& a, const CTurretAiming::Vec3d& b)
{
  return std::acos(std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0));
}

TEST_F(TurretMovementTest, TheAxesFollowAnAimDirectionToWithinTheirPrecision)
{
  CTurret* t = turret(TWO_AXES);
  ASSERT_NE(t, nullptr);
  CTurretAiming aiming(t);
  t->simulate(0.02f);
  for (const auto& [yaw, pitch] : {std::pair{40.0, 20.0}, {-120.0, 5.0}, {170.0, 60.0}})
  {
    const CTurretAiming::Vec3d wanted = direction(yaw, pitch);
    aiming.setAimDirection({float(wanted.x), float(wanted.y), float(wanted.z)});
    // 60 degrees a second: the longest turn here, 290 degrees the long way round the stop at 180, is
    // done within 5 s.
    for (int step = 0; step < 250; ++step)
    {
      aiming.aim(0.02f);
      t->simulate(0.02f);
    }
    const CTurretAiming::Vec3d gun = t->getCurrentPos()->getWorldGunMatrix().getRow3(0);
    EXPECT_LT(angleBetween(gun, wanted), 0.5 * TURRET_MOVEMENT_DEG) << yaw << ", " << pitch;
    float yawError = 1.0f, pitchError = 1.0f;
    ASSERT_TRUE(aiming.getGunAngles(yawError, pitchError));
    EXPECT_LT(std::fabs(yawError), 0.5 * TURRET_MOVEMENT_DEG);
    EXPECT_LT(std::fabs(pitchError), 0.5 * TURRET_MOVEMENT_DEG);
  }
}

TEST_F(TurretMovementTest, AxisTargetsStepAndWrapAcrossTheDeadZone)
{
  CTurret* t = turret("[TurretsPos]\n[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\nAimingStep = 5\n[end]\n"
                      "[Joint]\nSectorAngleMin = 0\nSectorAngleMax = 300\nDefaultPos = 0\n[end]\n[end]\n"
                      "[TurretsPos]\n[Joint]\nSectorAngleMin = 0\nSectorAngleMax = 300\nDefaultPos = 0\n[end]\n[end]\n");
  ASSERT_NE(t, nullptr);
  t->simulate(0.02f);
  CTurretAiming aiming(t);
  const CTurretsPos& stepped = t->getPositions()[0];
  const CTurretsPos& sector = t->getPositions()[1];
  // A 12-degree turn in steps of 5 degrees turns 10; 4 degrees none.
  EXPECT_NEAR(aiming.axisTargetForDirection(stepped, 0, turned(12.0)), 0.5 + 10.0 / 360.0, 1e-6);
  EXPECT_NEAR(aiming.axisTargetForDirection(stepped, 0, turned(4.0)), 0.5, 1e-9);
  // -50 degrees lies 50 below the sector of 0..300, beyond half the 60-degree dead zone: the long way.
  EXPECT_NEAR(aiming.axisTargetForDirection(sector, 0, turned(-50.0)), 310.0 / 300.0, 1e-5);
  EXPECT_NEAR(aiming.axisTargetForDirection(sector, 0, turned(-20.0)), -20.0 / 300.0, 1e-5);
}

TEST_F(TurretMovementTest, SectorLimitsClampOutsideTheirToleranceAndRestateTheAim)
{
  CTurret* t = turret(std::string("SectorLimits = -180, 180, 0, 45\n") + TWO_AXES);
  ASSERT_NE(t, nullptr);
  t->simulate(0.02f);
  CTurretAiming aiming(t);
  CTurretAiming::Vec3d a = direction(30.0, -0.1);
  EXPECT_FALSE(aiming.clampToSectorLimit(0.0, -0.1 * TURRET_MOVEMENT_DEG, a));
  a = direction(30.0, -0.2);
  ASSERT_TRUE(aiming.clampToSectorLimit(0.0, -0.2 * TURRET_MOVEMENT_DEG, a));
  EXPECT_NEAR(a.y, 0.0, 1e-9);
  EXPECT_NEAR(std::atan2(a.z, a.x), 30.0 * TURRET_MOVEMENT_DEG, 1e-9);
  EXPECT_FALSE(aiming.passesSectorLimits(direction(30.0, -5.0)));
  EXPECT_TRUE(aiming.passesSectorLimits(direction(30.0, 5.0)));
  // An aim below the limit is held at it.
  const CTurretAiming::Vec3d low = direction(30.0, -5.0);
  aiming.setAimDirection({float(low.x), float(low.y), float(low.z)});
  aiming.aim(0.02f);
  EXPECT_NEAR(aiming.getAimDirection().y, 0.0, 1e-6);
  EXPECT_NEAR(aiming.getSolutionDirection().y, low.y, 1e-6);
}

TEST_F(TurretMovementTest, GunAnglesPositionsAndInverses)
{
  CTurret* t = turret(TWO_AXES);
  ASSERT_NE(t, nullptr);
  t->simulate(0.02f);
  CTurretAiming aiming(t);
  // Opposite to the gun: the triple product vanishes, so no yaw error.
  aiming.setAimDirection({-1.0f, 0.0f, 0.0f});
  aiming.setAimingEnabled(false);
  aiming.aim(0.02f);
  float yaw = 1.0f, pitch = 1.0f;
  ASSERT_TRUE(aiming.getGunAngles(yaw, pitch));
  EXPECT_EQ(yaw, 0.0f);
  EXPECT_EQ(pitch, 0.0f);
  EXPECT_EQ(aiming.findPosIndexForTarget({10.0, 0.0, 0.0}), 0);
  Matrix4d m = rotationMatrix4FromAxisAngle({0.0, 0.6, 0.8}, 0.7f);
  m.m[0][0] *= 2.0;
  m.m[3][0] = 5.0;
  m.m[3][2] = -3.0;
  const Matrix4d product = Math::multiply(m, invertMatrix4(m));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(product.m[r][c], r == c ? 1.0 : 0.0, 1e-12);
  Matrix4d singular{};
  singular.m[0][0] = 1.0;
  EXPECT_EQ(invertMatrix4(singular), singular);
}

TEST_F(TurretMovementTest, TheAimErrorStaysZeroUntilDrawnAndBlendsTowardItsTargets)
{
  CTurret* t = turret(TWO_AXES);
  ASSERT_NE(t, nullptr);
  t->simulate(0.02f);
  CTurretAiming aiming(t);
  aiming.setTarget({300.0, 0.0, 0.0}, {0.0f, 0.0f, 50.0f}, 1);
  aiming.setAimErrorBlendTime(2.0f);
  aiming.setAimErrorTimeLimit(4.0f);
  aiming.setAimErrorBase(1.0f);
  EXPECT_EQ(aiming.computeAimErrorOffset(0.02f), CTurretAiming::Vec3d{});
  MissionManagerSpace::CPhysicsRandom& random = physicsRandom(t->getWorld());
  random.set(1u);
  const auto r1 = std::int32_t(MissionManagerSpace::CPhysicsRandom::next(1u));
  aiming.newAimError(1.0f);
  // Half way through the blend from 0: half the first target's angle, in degrees, at 300 m.
  const CTurretAiming::Vec3d offset = aiming.computeAimErrorOffset(1.0f);
  EXPECT_NEAR(offset.y, std::tan(0.5 * r1 * -4.656613e-10 * TURRET_MOVEMENT_DEG) * 300.0, 1e-6);
  EXPECT_NEAR(offset.x, 0.0, 1e-9);
}
} // namespace

namespace
{
// A vacuum firing table of a round at 800 m/s: rows from -44 to 45 degrees, points every 10 m.
void writeVacuumTable(const fs::path& path)
{
  constexpr double SPEED = 800.0, G = 9.81;
  auto table = std::make_unique<SFiringTable>();
  table->m_iMaxHeight = 2000;
  table->m_iStep = 10;
  table->m_iRows = SFiringTable::ROWS;
  for (int i = 0; i < SFiringTable::ROWS; ++i)
  {
    SFiringTable::SRow& row = table->m_Rows[i];
    row.m_fElevation = float(i - 44);
    row.m_iFilled = SFiringTable::POINTS;
    const double e = row.m_fElevation * TURRET_MOVEMENT_DEG;
    for (int k = 0; k < SFiringTable::POINTS; ++k)
    {
      const double t = k * 10.0 / (SPEED * std::cos(e));
      row.m_Heights[k] = float(k * 10.0 * std::tan(e) - 0.5 * G * t * t);
      row.m_Times[k] = float(t);
    }
  }
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(table.get()), sizeof(SFiringTable));
}

TEST_F(TurretMovementTest, TheTurretLeadsACrossingTargetAndAShotFromItsGunMeetsIt)
{
  writeVacuumTable(m_Root / "LuaScripts/WorldObjects/Vacuum.tbl");
  std::string text = std::string("TargetingScript = \"LuaScripts/WorldObjects/Vacuum.tbl\"\n") + TWO_AXES;
  text.replace(text.find("PrecisionAngle = 0.5"), 20, "PrecisionAngle = 0.1");
  CTurret* t = turret(text);
  ASSERT_NE(t, nullptr);
  t->simulate(0.02f);
  CTurretAiming aiming(t);
  ASSERT_NE(aiming.getFiringTable(), nullptr);
  ASSERT_GT(aiming.getFiringTable()->m_iStep, 0);
  // Crossing at 300 m, 20 m up, at 50 m/s.
  const CTurretAiming::Vec3d velocity{0.0, 0.0, 50.0};
  CTurretAiming::Vec3d target{300.0, 20.0, -60.0};
  // 60 degrees a second: the solution moves under 10 degrees a second, the first turn is 20 degrees.
  for (int step = 0; step < 100; ++step)
  {
    aiming.setTarget(target, {0.0f, 0.0f, 50.0f}, 1);
    aiming.aim(0.02f);
    t->simulate(0.02f);
    target = target + velocity * 0.02;
  }
  aiming.setTarget(target, {0.0f, 0.0f, 50.0f}, 1);
  aiming.aim(0.02f);
  float yawError = 1.0f, pitchError = 1.0f;
  ASSERT_TRUE(aiming.getGunAngles(yawError, pitchError));
  EXPECT_LT(std::fabs(yawError), 0.3 * TURRET_MOVEMENT_DEG);
  EXPECT_LT(std::fabs(pitchError), 0.3 * TURRET_MOVEMENT_DEG);
  // The gun leads: it points ahead of the target's present bearing.
  const CTurretAiming::Vec3d gun = t->getCurrentPos()->getWorldGunMatrix().getRow3(0);
  EXPECT_GT(std::atan2(gun.z, gun.x), std::atan2(target.z, target.x) + 2.0 * TURRET_MOVEMENT_DEG);
  // A round from the mount along the gun, in vacuum, against the target flying on.
  double closest = 1e9;
  for (double s = 0.0; s < 1.0; s += 0.0005)
  {
    const CTurretAiming::Vec3d round = gun * (800.0 * s) + CTurretAiming::Vec3d{0.0, -0.5 * 9.81 * s * s, 0.0};
    const CTurretAiming::Vec3d miss = round - (target + velocity * s);
    closest = std::min(closest, std::sqrt(miss.x * miss.x + miss.y * miss.y + miss.z * miss.z));
  }
  EXPECT_LT(closest, 2.0);
}
} // namespace

namespace
{
TEST_F(TurretMovementTest, TheSeatRisesWithTheSitAmountAndSitsOnlyWithTheGunAtRest)
{
  CTurret* t = turret("[TurretsPos]\nSeatArg = 0\nSeatUpTime = 1\nSeatDownTime = 2\n[Joint]\nSectorAngleMin = -180\n"
                      "SectorAngleMax = 180\nAngularSpeed = 60\n[end]\n[end]\n");
  ASSERT_NE(t, nullptr);
  t->simulate(0.02f);
  CTurretsPos* pos = t->getCurrentPos();
  EXPECT_FLOAT_EQ(pos->m_fSeatValue, 1.0f);
  t->setSitAmount(0.5f);
  t->simulate(0.02f);
  EXPECT_NEAR(pos->m_fSeatValue, 0.98f, 1e-6);
  // The same sit amount keeps the seat going the way it went.
  t->simulate(0.02f);
  EXPECT_NEAR(pos->m_fSeatValue, 0.96f, 1e-6);
  // Sitting down waits for the gun within 2 degrees of rest.
  for (int i = 0; i < 3; ++i)
  {
    pos->m_SpeedCommands[0] = 1.0;
    t->simulate(0.02f);
  }
  t->setSitAmount(0.8f);
  t->simulate(0.02f);
  EXPECT_NEAR(pos->m_fSeatValue, 0.90f, 1e-5);
  t->simulate(0.02f);
  EXPECT_NEAR(pos->m_fSeatValue, 0.90f, 1e-5);
  for (int i = 0; i < 3; ++i)
  {
    pos->m_SpeedCommands[0] = -1.0;
    t->simulate(0.02f);
  }
  EXPECT_GT(pos->m_fSeatValue, 0.90f);
}
} // namespace

namespace
{
TEST_F(TurretMovementTest, TheCarriersPowerBitsDriveHydraulicAndElectricAxes)
{
  // The factory reads the folder at its first object: both files first.
  write("Carrier.txt", "class_name = CTurret\n[attach 0]\n[end]\n[TurretsPos]\n[end]\n");
  write("Electric.txt", std::string("class_name = CTurret\n[TurretsPos]\n[Joint]\nHaveElectroControl = 1\n[end]\n"
                                    "[Joint]\nAxis = 0, 0, 1\nHaveElectroControl = 1\n[end]\n[end]\n") +
                          GROUPS);
  CTurret* carrier = make<CTurret>("Carrier.txt");
  CTurret* t = make<CTurret>("Electric.txt");
  ASSERT_TRUE(carrier && t);
  ASSERT_TRUE(carrier->attachChild(t, 0));
  t->findGroupByName("TurretTurnMain")->applyDamage(-1, 0.5f);
  struct SCase
  {
    std::uint32_t bits;
    bool hydraulic, manual;
    float factor;
    bool useManual;
  };
  const SCase cases[] = {
    {0, true, true, 1.0f, true},    // hydraulic unpowered: by hand
    {1, true, true, 0.75f, false},  // hydraulic powered: the main group
    {0, true, false, 0.0f, false},  // no power, no hand drive
    {1, false, false, 0.0f, false}, // electric needs both bits
    {1, false, true, 1.0f, true},   // ... else by hand
    {3, false, true, 0.75f, false}, // electric powered
  };
  for (const SCase& c : cases)
  {
    carrier->setCommandI(20011, c.bits, 0);
    bool manual = false;
    EXPECT_FLOAT_EQ(t->getDriveFactor(c.hydraulic, !c.hydraulic, c.manual, false, false, manual), c.factor)
      << c.bits << c.hydraulic << c.manual;
    EXPECT_EQ(manual, c.useManual) << c.bits << c.hydraulic << c.manual;
  }
  // Unpowered electric axes are driven by hand: both direction flags, packed into command 1's top byte.
  carrier->setCommandI(20011, 1, 0);
  std::uint8_t bytes[3] = {};
  std::uint8_t flags = 0;
  ASSERT_TRUE(t->packDriveState(bytes, flags));
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(bytes[0], 63 | 0x80); // main at 0.5, hit within ten steps
  carrier->setCommandI(20011, 3, 0);
  ASSERT_TRUE(t->packDriveState(bytes, flags));
  EXPECT_EQ(flags, 0);
}
} // namespace

namespace
{
template <class T>
T at(const std::uint8_t* bytes, std::size_t offset)
{
  T value;
  std::memcpy(&value, bytes + offset, sizeof(T));
  return value;
}

TEST_F(TurretMovementTest, TheStatusReportIsOutMessage60Of416Bytes)
{
  write("Carrier.txt", "class_name = CTurret\n[attach 0]\n[end]\n[attach 4]\n[end]\n[TurretsPos]\n[end]\n");
  write("Gunless.txt", "class_name = CTurret\n[TurretsPos]\n[end]\n[TurretsPos]\n[end]\n");
  CTurret* carrier = make<CTurret>("Carrier.txt");
  CTurret* t = make<CTurret>("Gunless.txt");
  ASSERT_TRUE(carrier && t);
  // Without a controllable parent nothing goes out.
  CAsyncMessageQueue* queue = m_World.getOutQueue();
  SStructMessageList messages;
  queue->PeekOutMessages(messages);
  CAsyncMessageQueue::freeMessages(messages);
  t->sendStatusReport();
  EXPECT_FALSE(queue->PeekOutMessages(messages));
  ASSERT_TRUE(carrier->attachChild(t, 4));
  t->sendStatusReport();
  ASSERT_TRUE(queue->PeekOutMessages(messages));
  ASSERT_EQ(messages.size(), 1u);
  const SStructMessage& report = messages.front();
  EXPECT_EQ(report.m_iType, CTurret::OUT_STATUS_REPORT);
  ASSERT_EQ(report.m_iSize, 416);
  const std::uint8_t* r = report.m_pData;
  EXPECT_EQ(r[0], 0); // no local gunner
  EXPECT_EQ(r[1], t->getCanopyOpening() > 0.5f ? 1 : 0);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(at<std::uint32_t>(r, 4), t->getTypeId());
  EXPECT_EQ(at<std::int32_t>(r, 8), 4);
  EXPECT_EQ(at<std::int32_t>(r, 12), t->getCurrentPosIndex());
  EXPECT_EQ(at<std::int32_t>(r, 16), 0);
  EXPECT_TRUE(std::all_of(r + 20, r + 404, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(at<std::int32_t>(r, 404), 0);
  EXPECT_EQ(at<float>(r, 408), 1.0f);
  EXPECT_EQ(at<float>(r, 412), 1.0f);
  CAsyncMessageQueue::freeMessages(messages);
}
} // namespace

namespace
{
TEST_F(TurretMovementTest, APointGoesToTheFirstPositionWhoseAimSectorHoldsIt)
{
  // Yaw min, max, pitch min, max in degrees: the first position covers the +Z side, the second -Z.
  CTurret* t = turret("[TurretsPos]\nAimSector = 10, 170, -20, 60\nBotRotaionValueZ = 90\n[end]\n"
                      "[TurretsPos]\nAimSector = -170, -10, -20, 60\n[end]\n");
  ASSERT_NE(t, nullptr);
  t->simulate(0.02f);
  CTurretAiming aiming(t);
  EXPECT_EQ(aiming.findPosIndexForTarget({10.0, 0.0, 100.0}), 0);
  EXPECT_EQ(aiming.findPosIndexForTarget({10.0, 0.0, -100.0}), 1);
  EXPECT_EQ(aiming.findPosForTarget({10.0, 0.0, -100.0}), &t->getPositions()[1]);
  // Straight ahead, or too steep: no position.
  EXPECT_EQ(aiming.findPosIndexForTarget({100.0, 0.0, 0.0}), -1);
  EXPECT_EQ(aiming.findPosIndexForTarget({0.0, 100.0, 10.0}), -1);
  EXPECT_FALSE(aiming.canAnyPosAimAt({0.0, 100.0, 10.0}));
  EXPECT_TRUE(aiming.canAnyPosAimAt({0.0, 10.0, 100.0}));
  // The gunner figure's arguments with their neutral values.
  std::map<std::int32_t, float> defaults{{1, 9.0f}};
  t->getPositions()[0].registerControlDefaults(defaults);
  const std::map<std::int32_t, float> expected{{21000, 0.0f}, {22001, 0.5f}, {22006, 0.5f}, {22007, 0.5f},
                                               {22005, 0.5f}, {22002, 0.5f}, {22003, 0.5f}, {22011, 0.5f},
                                               {22010, 0.5f}, {22012, 0.75f}};
  EXPECT_EQ(defaults, expected);
}
} // namespace
