// The window of an automatically crewed platform tank: shut while the main turret's gun is off its
// aim, and for a thousand updates after it settles; the main turret found at its attach site.
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"
#include "vehicles/PlatformTank.h"

#include <cmath>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;

// Each test writes a tank, turrets and a crew member as small text files, makes them through the
// factory and seats them at the tank's attach sites. It then turns the main turret's gunner
// position by hand, runs the tank update by update and reads the window state and the lock end
// after each move.
class TankWindowLockTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CPlatformTank", new CNetCreator<CPlatformTank>);
  }

  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Tank.txt", "class_name = CPlatformTank\nGravityK = 0\nWindowOpenByDefault = true\n"
                      "[attach 0]\n[end]\n[attach 1]\n[end]\n[attach 2]\n[end]\n");
    write("Turret.txt", "class_name = CTurret\n[TurretsPos]\n[end]\n");
    write("Crew.txt", "class_name = CBot\n");
  }

  // The gunner's position turned about the vertical; its aim is the turret's default, −x.
  static void face(CTurretsPos& pos, double yaw)
  {
    // At yaw 0 the first row is +x and at π it is −x. The default aim is −x, so π means on aim and
    // 0 means half a turn off.
    pos.m_WorldMatrix = Matrix4d::identity();
    pos.m_WorldMatrix.m[0][0] = std::cos(yaw);
    pos.m_WorldMatrix.m[0][2] = std::sin(yaw);
    pos.m_WorldMatrix.m[2][0] = -std::sin(yaw);
    pos.m_WorldMatrix.m[2][2] = std::cos(yaw);
  }

  static void step(CPlatformTank* tank, int count = 1)
  {
    for (int i = 0; i < count; ++i)
      static_cast<CPhysicsBody*>(tank)->update(WORLD_STEP_LENGTH);
  }
};
} // namespace

TEST_F(TankWindowLockTest, ASwingOfTwoDegreesShutsTheWindowUntilAThousandUpdatesAfterTheGunSettles)
{
  CPlatformTank* tank = make<CPlatformTank>("Tank.txt");
  CTurret* main = make<CTurret>("Turret.txt");
  CTurret* other = make<CTurret>("Turret.txt");
  CBot* crew = make<CBot>("Crew.txt");
  ASSERT_TRUE(tank && main && other && crew);
  ASSERT_TRUE(tank->attachChild(crew, 0));
  ASSERT_TRUE(tank->attachChild(main, 1));
  ASSERT_TRUE(tank->attachChild(other, 2));
  CTurret *first = nullptr, *second = nullptr, *third = nullptr;
  // Site 0 holds the crew member, so the first two roles go to the turrets at sites 1 and 2 in
  // site order, and the third pointer stays null.
  tank->findTurretsByRole(first, second, third);
  EXPECT_EQ(first, main);
  EXPECT_EQ(second, other);
  EXPECT_EQ(third, nullptr);
  CTurretsPos* pos = main->getCurrentPos();
  ASSERT_NE(pos, nullptr);

  const double aligned = M_PI;
  const double swung = aligned + 2.0 * M_PI / 180.0;
  // Off its aim within the first ten updates: the lock does not start yet.
  face(*pos, swung);
  step(tank, 5);
  EXPECT_FALSE(tank->isWindowLocked());
  face(*pos, aligned);
  // Fifteen updates have now run, so the next swing falls outside the first ten and must take
  // effect.
  step(tank, 10);
  EXPECT_FALSE(tank->isWindowLocked());
  EXPECT_FLOAT_EQ(tank->getWindowState(), 1.0f) << "open by default";

  face(*pos, swung);
  step(tank);
  EXPECT_TRUE(tank->isWindowLocked());
  // While the gun is off its aim the lock is held with an end of 0. The real end is set only by
  // the first update that finds the gun settled.
  EXPECT_EQ(tank->getLockEnd(), 0);
  EXPECT_FLOAT_EQ(tank->getWindowState(), 0.0f) << "shut at once";

  face(*pos, aligned);
  step(tank);
  EXPECT_EQ(tank->getLockEnd(), tank->getUpdateCount() + CPlatformHatch::LOCK_HOLD_UPDATES);
  // One update short of the end the window must still be shut, and the single step after that
  // releases it. This pins the hold to the exact update.
  step(tank, CPlatformHatch::LOCK_HOLD_UPDATES - 1);
  EXPECT_TRUE(tank->isWindowLocked());
  EXPECT_FLOAT_EQ(tank->getWindowState(), 0.0f);
  step(tank);
  EXPECT_FALSE(tank->isWindowLocked());
  EXPECT_NEAR(tank->getWindowState(), 0.02f, 1e-5f) << "opening again over its stroke";
}

TEST_F(TankWindowLockTest, APlayerAboardLeavesTheLockAsItIs)
{
  CPlatformTank* tank = make<CPlatformTank>("Tank.txt");
  CTurret* main = make<CTurret>("Turret.txt");
  CBot* crew = make<CBot>("Crew.txt");
  ASSERT_TRUE(tank && main && crew);
  crew->setLocalFlags(CBot::LOCAL_HUMAN_SEAT);
  ASSERT_TRUE(tank->attachChild(crew, 0));
  ASSERT_TRUE(tank->attachChild(main, 1));
  // Yaw 0 leaves the gun half a turn off its aim, and twenty updates go well past the first ten.
  // The end still reads −1, the value of a lock that never started.
  face(*main->getCurrentPos(), 0.0);
  step(tank, 20);
  EXPECT_FALSE(tank->isWindowLocked());
  EXPECT_EQ(tank->getLockEnd(), -1);
  EXPECT_FLOAT_EQ(tank->getWindowState(), 1.0f);
}
