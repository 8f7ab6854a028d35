// A turret's movement axes, drive factors, drive state, timed position changes and aim drift.
#include "interfaces/mission/MissionManager.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"

#include <cmath>
#include <string>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;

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

TEST_F(TurretMovementTest, TheGunGroupPacksAtTwiceTheScaleCappedAt127)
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
  EXPECT_EQ(bytes[2] & 0x7f, 127);
  EXPECT_EQ(flags, 0);
  gun->applyDamage(-1, 0.3f);
  ASSERT_TRUE(t->packDriveState(bytes, flags));
  EXPECT_EQ(bytes[2] & 0x7f, 76);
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
