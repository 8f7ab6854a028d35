// The turrets' stage of an aircraft's rearming: a turret on board that needs rearming holds the
// stage, and one that never gets on with it lets the stage go after five of its rearm times.
#include "tests/aircraft/object/PlaneWorld.h"
#include "turrets/Turret.h"
#include "turrets/TurretsGun.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"

using namespace PlaneTest;

namespace
{
constexpr double TURRET_REARM_STEP = 0.02;

class PlaneTurretRearmTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    for (const char* folder : {"Turrets", "Guns", "Ballistics"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive);
    load();
  }

  static CTurret* turretOf(CPlane& made)
  {
    for (const auto& [child, link] : made.getChildren())
      if (auto* turret = dynamic_cast<CTurret*>(child))
        return turret;
    return nullptr;
  }
};

TEST_F(PlaneTurretRearmTest, AStuckTurretHoldsTheStageForFiveOfItsRearmTimes)
{
  CPlane* made = make("bomber_a.txt");
  ASSERT_NE(made, nullptr);
  CTurret* turret = turretOf(*made);
  ASSERT_NE(turret, nullptr);
  EXPECT_FALSE(made->isTurretNeedToReArm());
  // Its gun on a limited supply with ten rounds gone; the test never steps the turret, so it never
  // gets on with its rearming.
  CTurretsGun* gun = turret->getGun(0);
  ASSERT_NE(gun, nullptr);
  gun->setLimitedAmmo(true);
  ASSERT_NE(gun->getGunModel(), nullptr);
  TVK::CAmmunitionBelt* belt = gun->getGunModel()->m_pAmmunitionBelt;
  ASSERT_NE(belt, nullptr);
  for (int i = 0; i < 10; ++i)
    belt->clearElement(i);
  ASSERT_TRUE(turret->isNeedToReArm());
  EXPECT_TRUE(made->isTurretNeedToReArm());
  // The dorsal station's "ReArmTime" 30 s: 150 s at rate 10 are 750 steps.
  ASSERT_EQ(made->reArm(10.0, TURRET_REARM_STEP), TVK::RESULT_OK);
  ASSERT_EQ(made->getReArmStage(), 2);
  int steps = 1;
  while (made->getReArmStage() == 2 && steps < 2000)
  {
    ASSERT_EQ(made->reArm(10.0, TURRET_REARM_STEP), TVK::RESULT_OK);
    ++steps;
  }
  EXPECT_GE(steps, 750);
  EXPECT_LE(steps, 752);
  EXPECT_TRUE(turret->isNeedToReArm()) << "the turret was left as it was";
}
} // namespace
