// The turret input controller's triggers, gunsight reset and registrations, and the commander's
// command menu with the tank command pool.
#include "TurretWorld.h"

using namespace TurretTest;

namespace
{
class TurretInputTest : public TurretWorldTest
{
protected:
  void SetUp() override
  {
    TurretWorldTest::SetUp();
    // A turret whose own file seats its gunner.
    std::string crewed = turretText("");
    const std::string site = "[attach 0]\n[end]";
    crewed.replace(crewed.find(site), site.size(), "[attach 0]\nobject = LuaScripts/WorldObjects/Gunner.txt\n[end]");
    write("Crewed.txt", crewed);
  }
};
} // namespace

// The gunner is attached while his turret is still being built, before it has its kind: once he
// takes the player's input his controller answers for the turret, by its active type too.
TEST_F(TurretInputTest, AGunnerSeatedByTheTurretsOwnFileAnswersForItOnceHeTakesThePlayersInput)
{
  constexpr std::int32_t BC_GUNFIRE = 330;
  auto* turret = make<CTurret>("Crewed.txt");
  ASSERT_NE(turret, nullptr);
  auto* gunner = dynamic_cast<CBot*>(turret->getCrewMember());
  ASSERT_NE(gunner, nullptr);
  gunner->takePlayerInput();
  CController* controller = gunner->getCurrentController();
  ASSERT_NE(dynamic_cast<CTurretInputController*>(controller), nullptr);
  EXPECT_EQ(controller->getActiveType(), GOT_VEHICLE_TURRET);
  EXPECT_NE(controller->getControlledObject(controller->getActiveType(), BC_GUNFIRE), nullptr);
}

TEST_F(TurretInputTest, SecondaryTriggerPressedAndReleasedInOneStepPullsThenReleases)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  turret->update(STEP);
  gunnerOf(controller)->setAiming(true);
  step(controller, 30);
  ASSERT_TRUE(controller->isStanding());

  // The gun follows the first trigger only: the secondary one leaves it still.
  tap("TC_FIRE_SECONDARY");
  step(controller);
  EXPECT_FALSE(isTriggered(turret));

  hold("TC_FIRE", true);
  step(controller);
  EXPECT_TRUE(isTriggered(turret));
  hold("TC_FIRE", false);
  step(controller);
  EXPECT_FALSE(isTriggered(turret));

  // A seated gunner cannot fire.
  gunnerOf(controller)->setAiming(false);
  step(controller, 40);
  ASSERT_FALSE(controller->isStanding());
  hold("TC_FIRE", true);
  step(controller);
  EXPECT_FALSE(isTriggered(turret));
}

TEST_F(TurretInputTest, GunsightResetReturnsTheAxesToTheTurretsStartInHalfASecond)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  input().findControl("GS_DISTANCE")->getValue()->set({1.0});
  step(controller);
  EXPECT_FLOAT_EQ(turret->getGunSightDistance(), 1.0f);

  tap("GS_RESET");
  step(controller);
  // u = 2 × 0.02 / 0.5 of the way to the start distance 0 (axis -1).
  EXPECT_NEAR(inputinterface::getCurvedAxisValue(input().findControl("GS_DISTANCE")->getValue()), 0.84, 1e-5);
  step(controller, 25);
  EXPECT_FLOAT_EQ(turret->getSightResetTime(), 0.0f);
  EXPECT_FLOAT_EQ(turret->getGunSightDistance(), 0.0f);
  EXPECT_FLOAT_EQ(turret->getGunSightYaw(), 0.5f);
}

TEST_F(TurretInputTest, ControllersShareTheirRegistrationsAndARefusedOneLeavesItsSlotEmpty)
{
  // Taken first with another kind: the gunner's registration of it is refused.
  ASSERT_NE(input().regControl(inputinterface::ICK_BUTTON, "TC_AIM_X", nullptr), nullptr);
  CTurret* first = nullptr;
  auto* one = manned(first);
  CTurret* second = nullptr;
  auto* two = manned(second);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one->getControlledObject(GOT_VEHICLE_TURRET, 347), nullptr);
  EXPECT_EQ(input().getRegistrationCount("TC_AIM_X"), 1);
  EXPECT_EQ(input().getRegistrationCount("TC_FIRE"), 2);
  EXPECT_EQ(input().getRegistrationCount("BC_HEAD_YAW"), 2);
  EXPECT_EQ(one->getControlledObject(GOT_VEHICLE_TURRET, 264), input().findControl("TC_FIRE")->getValue());
  EXPECT_EQ(one->getControlledObject(GOT_PLANE, 264), nullptr);
  step(one);

  ASSERT_TRUE(m_World.removeObject(one));
  EXPECT_EQ(input().getRegistrationCount("TC_FIRE"), 1);
  EXPECT_EQ(input().getRegistrationCount("TC_AIM_X"), 1);
  // The head controls stay registered.
  EXPECT_EQ(input().getRegistrationCount("BC_HEAD_YAW"), 2);
  EXPECT_NE(two->getControlledObject(GOT_VEHICLE_TURRET, 264), nullptr);
}

TEST_F(TurretInputTest, CommandMenuTakesTheFireControlAwayAndGivesItBack)
{
  auto* pool = make<CTankCommandsPool>("Pool.txt");
  ASSERT_NE(pool, nullptr);
  CTurret* turret = nullptr;
  auto* commander = manned<CCommanderInputController>(turret, "Turret.txt", "Commander.txt");
  ASSERT_NE(commander, nullptr);
  const std::int32_t id = gunnerOf(commander)->getId();
  EXPECT_EQ(pool->getPlayerCommander(), id);
  turret->update(STEP);
  gunnerOf(commander)->setAiming(true);
  step(commander, 30);
  ASSERT_TRUE(commander->isStanding());

  tap("commandmenu");
  step(commander);
  EXPECT_TRUE(commander->isOpen());
  EXPECT_EQ(commander->getControlledObject(GOT_VEHICLE_TURRET, 264), nullptr);
  hold("TC_FIRE", true);
  step(commander);
  EXPECT_FALSE(isTriggered(turret));
  hold("TC_FIRE", false);

  tap("commandmenu");
  step(commander);
  EXPECT_FALSE(commander->isOpen());
  EXPECT_EQ(commander->getControlledObject(GOT_VEHICLE_TURRET, 264), input().findControl("TC_FIRE")->getValue());
  hold("TC_FIRE", true);
  step(commander);
  EXPECT_TRUE(isTriggered(turret));

  // Suspending drops the commander's orders; leaving the world clears the pool's commander.
  STankCommandRequest request{id, 77, 5, 0, 0};
  STankCommand order;
  order.m_iCmdID = 5;
  ASSERT_TRUE(pool->addCommand(&request, &order));
  commander->setSuspended(true);
  EXPECT_EQ(pool->countOrders(id), 0u);
  ASSERT_TRUE(m_World.removeObject(commander));
  EXPECT_EQ(pool->getPlayerCommander(), -1);
}

TEST_F(TurretInputTest, RadioGunnerBindsItsRadioPartToTheSameCrewMember)
{
  CTurret* turret = nullptr;
  auto* radio = manned<CTurretRadioAIInputController>(turret, "Turret.txt", "RadioGunner.txt");
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->getLinkedBody(), gunnerOf(radio));
  EXPECT_EQ(radio->getControlledObject(GOT_VEHICLE_TURRET, 264), input().findControl("TC_FIRE")->getValue());
}
