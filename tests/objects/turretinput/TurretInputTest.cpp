// The turret input controller's triggers, gunsight reset and registrations, and the commander's
// command menu with the tank command pool.
#include "TurretWorld.h"

#include "interfaces/math/VectorCasts.h"
#include "interfaces/registry/CommonSettings.h"

#include <cmath>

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

  // A direct-control turret that traverses all round and elevates from -10° to 80°, at rest ahead.
  static std::string directTurretText()
  {
    std::string text = turretText("directcontrol = 1\nDirectAimSpeed = 1");
    const std::string joints = "[Joint]\nSectorAngleMin = -180\nSectorAngleMax = 180\nIsCycled = 1\nDefaultPos = 0.5\n"
                               "AngularSpeed = 90\nAxis = 0, 1, 0\n[end]\n[Joint]\nSectorAngleMin = -10\n"
                               "SectorAngleMax = 80\nAngularSpeed = 60\nAxis = 0, 0, 1\n[end]\n";
    const std::string close = "[end]\n[TurretsGun]";
    text.replace(text.find(close), close.size(), joints + close);
    return text;
  }

  // World frames, each followed by the close of the input step.
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
    {
      m_World.simulateFrame(float(STEP));
      input().update(float(STEP));
    }
  }

  struct SDirectStation
  {
    CControlled* m_pCarrier = nullptr;
    CTurret* m_pTurret = nullptr;
    CTurretInputController* m_pController = nullptr;
    CBot* m_pGunner = nullptr;
  };
  // A carrier heading so many degrees with the direct-control station (Direct.txt) at its site 1,
  // the gunner aiming with the player's control focus, 60 frames on. Null gunner when not made.
  SDirectStation directStation(double heading)
  {
    SDirectStation s;
    s.m_pCarrier = plane(true);
    s.m_pController = manned(s.m_pTurret, "Direct.txt");
    if (!s.m_pCarrier || !s.m_pController)
      return s;
    s.m_pCarrier->setOrientation(0.0f, float(heading * 0.017453292519943295), 0.0f);
    if (!s.m_pCarrier->attachChild(s.m_pTurret, 1) || !s.m_pTurret->isDirectControlActive())
      return s;
    s.m_pGunner = gunnerOf(s.m_pController);
    s.m_pGunner->setLocalFlags(s.m_pGunner->getLocalFlags() | ICrewMember::LOCAL_CONTROL_FOCUS);
    s.m_pGunner->setAiming(true);
    frames(60);
    return s;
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

namespace
{
Vec3d forwardOf(const Matrix4d& m)
{
  return normalized(Vec3d{m.m[0][0], m.m[0][1], m.m[0][2]});
}

// A world direction in the axes of a body's frame.
Vec3d inAxesOf(const Vec3d& world, const CPhysicsBody* body)
{
  const Matrix4d& m = body->getWorldMatrix();
  return Vec3d{dot(world, m.getRow3(0)), dot(world, m.getRow3(1)), dot(world, m.getRow3(2))};
}

double degreesBetween(const Vec3d& a, const Vec3d& b)
{
  return std::acos(std::clamp(dot(normalized(a), normalized(b)), -1.0, 1.0)) * 57.29577951308232;
}

// Direct control on in the settings store for the test's length.
struct SDirectControlOn
{
  CCommonSettings m_Store;
  CCommonSettings* m_pSaved = g_pCommonSettings;
  SDirectControlOn()
  {
    g_pCommonSettings = &m_Store;
    m_Store.LoadFromText("[input]\nturrets_dc = 1\n");
  }
  ~SDirectControlOn() { g_pCommonSettings = m_pSaved; }
};

} // namespace

// The direct aim is kept in the carrier's frame: the gun follows it to the same place on the
// carrier whichever way the carrier heads.
TEST_F(TurretInputTest, TheDirectAimTurnsTheGunAlikeOnACarrierTurnedAnyWay)
{
  SDirectControlOn settings;
  write("Direct.txt", directTurretText());
  Vec3d first{};
  for (const double heading : {0.0, 90.0, 180.0})
  {
    const SDirectStation station = directStation(heading);
    ASSERT_NE(station.m_pGunner, nullptr) << heading;
    CControlled* carrier = station.m_pCarrier;
    CTurret* turret = station.m_pTurret;
    ASSERT_TRUE(station.m_pController->isStanding()) << heading;
    ASSERT_TRUE(turret->isPositionReady()) << heading;
    const Vec3d rest = inAxesOf(forwardOf(turret->getCurrentPos()->getWorldGunMatrix()), carrier);
    EXPECT_LT(degreesBetween(rest, {1.0, 0.0, 0.0}), 1.0) << heading << "°: no input, the gun stays ahead";
    // The stick aside for a few steps, then let go: the gun settles on the aim.
    setAxis("TC_AIM_X", 1.0);
    frames(6);
    setAxis("TC_AIM_X", 0.0);
    frames(150);
    const Vec3d gun = inAxesOf(forwardOf(turret->getCurrentPos()->getWorldGunMatrix()), carrier);
    const Vec3d aim = Math::toDouble(turret->getAimDirection());
    EXPECT_GT(degreesBetween(gun, rest), 10.0) << heading;
    EXPECT_LT(degreesBetween(gun, aim), 1.0) << heading << "°: the gun lies on the direct aim";
    if (heading == 0.0)
      first = gun;
    EXPECT_LT(degreesBetween(gun, first), 0.5) << heading << "°: where it lies on the carrier";
  }
}

// The gunner's stick is the player's: the aim axes of the player's input buffer move the direct
// aim, one step by DirectAimSpeed (0.1) to the side or up and then halfway back to the sight; a
// value the turret's body once sent its gunner under the same id moves nothing.
TEST_F(TurretInputTest, TheGunnersAimAxesFromThePlayersInputMoveTheDirectAim)
{
  SDirectControlOn settings;
  write("Direct.txt", directTurretText());
  struct SCase
  {
    const char* m_sAxis;
    std::int32_t m_iControl;
    Vec3d m_Along;
  } cases[] = {{"TC_AIM_X", CTurret::CONTROL_DIRECT_AIM_SIDE, {0.0, 0.0, 1.0}},
               {"TC_AIM_Y", CTurret::CONTROL_DIRECT_AIM_UP, {0.0, 1.0, 0.0}}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sAxis);
    const SDirectStation station = directStation(0.0);
    ASSERT_NE(station.m_pGunner, nullptr);
    CTurret* turret = station.m_pTurret;
    CBot* gunner = station.m_pGunner;
    ASSERT_TRUE(station.m_pController->isStanding());
    const Vec3d rest = Math::toDouble(turret->getAimDirection());
    ASSERT_LT(degreesBetween(rest, {1.0, 0.0, 0.0}), 1e-3) << "no input, the aim stays ahead";

    const double full = 1.0;
    gunner->controlInput(1, c.m_iControl, &full, sizeof(full));
    frames(1);
    EXPECT_EQ(Math::toDouble(turret->getAimDirection()), rest) << "the gunner's own store is no input";

    setAxis(c.m_sAxis, 1.0);
    frames(1);
    setAxis(c.m_sAxis, 0.0);
    const Vec3d moved = normalized(Vec3d{1.0, 0.0, 0.0} + c.m_Along * 0.1);
    const Vec3d expected = normalized((moved + Vec3d{1.0, 0.0, 0.0}) * 0.5);
    const Vec3d aim = Math::toDouble(turret->getAimDirection());
    EXPECT_NEAR(dot(aim, c.m_Along), dot(expected, c.m_Along), 1e-4);
    EXPECT_NEAR(aim.x, expected.x, 1e-4);
  }
}
