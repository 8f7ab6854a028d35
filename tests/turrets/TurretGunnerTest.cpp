// What the gunner does to the turret: the figure's stance between standing, seated and dead, the
// displacement arguments it gives, a position whose bot joints lie beyond its axes, and the signal
// flares the gunner fires inside a closed cabin, launched from the turret's port.
#include "crew/character/BotCharacter.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/registry/CommonSettings.h"
#include "objects/turretinput/TurretInputController.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace ControllerTest;

constexpr float STEP = 0.02f;
constexpr std::int32_t ARG_DISPL_X = 22006;
constexpr std::int32_t ARG_DISPL_Z = 22005;
constexpr std::int32_t ARG_FIRST = 22002;

class TurretGunnerTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    factory.registerCreator("CTurretInputController", new CSimCreator<CTurretInputController>);
  }

  // Every text is written before the first object is made.
  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Gunner.txt", "class_name = CBotCharacter\n");
    // A player's gunner: his aim axes come from the player's input buffer, through their curves.
    std::filesystem::copy(sourceData("LuaScripts/PCCurves"), m_Root / "LuaScripts/PCCurves");
    write("Controllers/TurretInput.txt", "class_name = CTurretInputController\ncontrolledtype = GOT_VEHICLE_TURRET\n");
    write("PlayerGunner.txt",
          "class_name = CBotCharacter\ncontroller = LuaScripts/WorldObjects/Controllers/TurretInput.txt\n");
    write("Guns/FlarePistol.txt", "ContentName = flarepistol, 26\n[clip]\nStartSpeed = 50\nAmmo = 10\nCapacity = 7\n[end]\n");
    write("Signaller.txt", "class_name = CBotCharacter\nGunInClosedCockpit = 1\n"
                           "gun = LuaScripts/WorldObjects/Guns/FlarePistol.txt\n");
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("FlareRed.txt", "class_name = CBatchBallistics\n");
    std::string colours;
    for (int c = 0; c < 4; ++c)
      colours += "[ColorIdx " + std::to_string(c) + "]\nCount = 200\nFName = \"LuaScripts/WorldObjects/FlareRed.txt\"\n[end]\n";
    write("Flares.txt", "StartSpeed = 60\n" + colours);
    write("Guns/TestGun.txt", "Name = \"TestGun\"\nGage = 7.92\nShotRate = 600\n");
    write("Bullets/A.txt", "Gage = 7.92\nMass = 0.01\n");
    write("Carrier.txt", "class_name = CTurret\n[attach 0]\n[end]\n");
    write("Direct.txt", "class_name = CTurret\ndirectcontrol = 1\n[attach 0]\n[end]\n[TurretsPos]\n[end]\n"
                        "[TurretsGun]\nGunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n[end]\n");
    write("Window.txt", "class_name = CTurret\nAutoWindow = 0\nWindowOpenByDefault = 1\nwindowtime = 0.02\n"
                        "[attach 0]\n[end]\n[TurretsPos]\n[end]\n");
    write("OpenHatch.txt", "class_name = CTurret\nAutoCanopy = 0\nCanopyOpenByDefault = 1\n[attach 0]\n[end]\n"
                           "[TurretsPos]\n[end]\n");
    write("Port.txt", "class_name = CTurret\nFlarePath = LuaScripts/WorldObjects/Flares.txt\nFlareDir = 0, 1, 0\n"
                      "[attach 0]\n[end]\n[TurretsPos]\n[end]\n");
    write("Posed.txt", "class_name = CTurret\n[attach 0]\n[end]\n[TurretsPos]\nBotAttachJointId = 0\n"
                       "relativeBotStand = 2, 0, 0\nrelativeBotSit = -2, 0, 0\nrelativeBotDead = 0, 0, 0.75\n"
                       "[Joint]\n[end]\n[end]\n");
    write("Loose.txt", "class_name = CTurret\n[attach 0]\n[end]\n[TurretsPos]\nBotAttachJointId = 1\n"
                       "BotFirstAnimJointId = 2\nBotSecondAnimJointId = 3\nBotMinFirstAngle = -1\n"
                       "BotMaxFirstAngle = 1\n[Joint]\n[end]\n[end]\n");
  }

  // A turret with its gunner aboard.
  CTurret* manned(const char* name, const char* gunnerName = "Gunner.txt")
  {
    auto* t = make<CTurret>(name);
    auto* gunner = make<CBotCharacter>(gunnerName);
    if (!t || !gunner || !t->attachChild(gunner, 0))
      return nullptr;
    m_pGunner = gunner;
    return t;
  }

  CBotCharacter* m_pGunner = nullptr;
};

TEST_F(TurretGunnerTest, TheStanceFollowsTheSitAmountAndTheGunnersDeath)
{
  CTurret* t = manned("Posed.txt");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getWorldMatrix(), Matrix4d::identity());
  struct SCase
  {
    float m_fSit;
    Vec3d m_Point;
    float m_fDisplX; // d.x 2 m and -2 m reach the argument's ends
  } cases[] = {{0.0f, {2.0, 0.0, 0.0}, 1.0f}, {1.0f, {-2.0, 0.0, 0.0}, 0.0f}, {0.5f, {0.0, 0.0, 0.0}, 0.5f}};
  for (const SCase& c : cases)
  {
    t->setSitAmount(c.m_fSit);
    t->simulate(STEP);
    Vec3d point{};
    Vec3d forward{};
    ASSERT_TRUE(t->getCurrentPos()->getBotStance(point, forward));
    EXPECT_NEAR(length(point - c.m_Point), 0.0, 1e-9) << c.m_fSit;
    EXPECT_NEAR(length(forward - Vec3d{1.0, 0.0, 0.0}), 0.0, 1e-9);
    EXPECT_FLOAT_EQ(t->getControlDefault(ARG_DISPL_X), c.m_fDisplX) << c.m_fSit;
    EXPECT_FLOAT_EQ(t->getControlDefault(ARG_DISPL_Z), 0.5f);
  }
  // Dead for a full second (the fade's float steps reach 1 on the 51st): the dead stance, whatever
  // the sit amount.
  t->setSitAmount(0.0f);
  m_pGunner->reduceHealth(1.0f);
  for (int i = 0; i < 51; ++i)
    t->simulate(STEP);
  EXPECT_FLOAT_EQ(t->getGunnerDeathFade(), 1.0f);
  Vec3d point{};
  Vec3d forward{};
  ASSERT_TRUE(t->getCurrentPos()->getBotStance(point, forward));
  EXPECT_NEAR(length(point - Vec3d{0.0, 0.0, 0.75}), 0.0, 1e-6);
  EXPECT_FLOAT_EQ(t->getControlDefault(ARG_DISPL_X), 0.5f);
  EXPECT_FLOAT_EQ(t->getControlDefault(ARG_DISPL_Z), 0.25f);
}

TEST_F(TurretGunnerTest, BotJointsBeyondThePositionsAxesGiveNoStanceAndAngleZero)
{
  CTurret* t = manned("Loose.txt");
  ASSERT_NE(t, nullptr);
  t->simulate(STEP);
  Vec3d point{};
  Vec3d forward{};
  EXPECT_FALSE(t->getCurrentPos()->getBotStance(point, forward));
  // Angle 0 halfway between -1 and 1.
  EXPECT_FLOAT_EQ(t->getControlDefault(ARG_FIRST), 0.5f);
}

float command(const CTurret* t, std::int32_t id)
{
  float value = -1.0f;
  t->getCommand(id, &value);
  return value;
}

TEST_F(TurretGunnerTest, EachFlareCountsOnToNinetyNineAndWrapsInItsCommand)
{
  ASSERT_NE(make<CBatchFactory>("BatchFactory.txt"), nullptr);
  CTurret* t = manned("Port.txt");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->getFlareStore(), nullptr);
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(t->launchFlare(2));
  EXPECT_EQ(t->getFlareCounter(), 7);
  EXPECT_EQ(command(t, 2060), 73.0f) << "counter x 10 + colour + 1";
  EXPECT_EQ(command(t, CTurret::COMMAND_FLARE_LAUNCHES), 7.0f);
  for (int i = 7; i < 99; ++i)
    ASSERT_TRUE(t->launchFlare(1));
  EXPECT_EQ(command(t, 2060), 992.0f);
  ASSERT_TRUE(t->launchFlare(0));
  EXPECT_EQ(t->getFlareCounter(), 0);
  EXPECT_EQ(command(t, 2060), 1.0f);
  // A colour the store lacks launches nothing and counts nothing.
  EXPECT_FALSE(t->launchFlare(4));
  EXPECT_EQ(t->getFlareCounter(), 0);
}

TEST_F(TurretGunnerTest, AFlareFiredInAClosedCabinLeavesThroughThePortOnTheNextStep)
{
  ASSERT_NE(make<CBatchFactory>("BatchFactory.txt"), nullptr);
  CTurret* t = manned("Port.txt", "Signaller.txt");
  ASSERT_NE(t, nullptr);
  t->simulate(STEP);
  const std::int32_t rounds = m_pGunner->getAmmoRounds(0);
  ASSERT_GT(rounds, 2);
  // Canopy at 0.2: the spent round becomes a flare of colour 0 from the turret.
  m_pGunner->setAmmoRounds(0, m_pGunner->getAmmoRounds(0) - 3 - 1);
  ASSERT_EQ(m_pGunner->getAmmoRounds(0), rounds - 1);
  t->setCanopyState(0.2f);
  t->simulate(STEP);
  EXPECT_EQ(t->getFlareCounter(), 1);
  EXPECT_EQ(command(t, 2060), 11.0f);
  EXPECT_EQ(t->getPendingFlareColour(), -1);
  // Canopy at 0.96: the round is counted, and no flare leaves.
  m_pGunner->setAmmoRounds(0, m_pGunner->getAmmoRounds(0) - 3 - 1);
  t->setCanopyState(0.96f);
  t->simulate(STEP);
  t->simulate(STEP);
  EXPECT_EQ(t->getFlareCounter(), 1);
  EXPECT_EQ(command(t, 2060), 11.0f);
}

// The out-messages 7 posted since the last call.
std::vector<std::vector<double>> aimingReports(CAsyncMessageQueue& queue, std::vector<std::int32_t>& params)
{
  SStructMessageList messages;
  queue.PeekOutMessages(messages);
  std::vector<std::vector<double>> reports;
  for (const SStructMessage& m : messages)
  {
    if (m.m_iType != CTurret::OUT_AIMING_REPORT)
      continue;
    std::vector<double> values(std::size_t(m.m_iSize) / sizeof(double));
    if (m.m_iSize > 0)
      std::memcpy(values.data(), m.m_pData, std::size_t(m.m_iSize));
    reports.push_back(values);
    params.push_back(m.m_iParam1);
  }
  CAsyncMessageQueue::freeMessages(messages);
  return reports;
}

TEST_F(TurretGunnerTest, TheLocalGunnersAimIsReportedAndTheDirectAimMovesOnlyBeyondTheDeadZone)
{
  CCommonSettings store;
  CCommonSettings* saved = g_pCommonSettings;
  g_pCommonSettings = &store;
  store.LoadFromText("[input]\nturrets_dc = 1\n");
  CTurret* carrier = make<CTurret>("Carrier.txt");
  CTurret* t = manned("Direct.txt", "PlayerGunner.txt");
  ASSERT_TRUE(carrier && t);
  ASSERT_TRUE(carrier->attachChild(t, 0));
  ASSERT_TRUE(t->isDirectControlActive());
  ASSERT_TRUE(m_pGunner->selectControllerForType(GOT_VEHICLE_TURRET));
  auto aimAxis = [this](const char* name, double value) {
    auto* axis = dynamic_cast<inputinterface::ControlValue<double>*>(
      m_World.getInputBuffer()->findControl(name)->getValue());
    ASSERT_NE(axis, nullptr);
    axis->setValue(value);
  };
  m_pGunner->setLocalFlags(m_pGunner->getLocalFlags() | ICrewMember::LOCAL_CONTROL_FOCUS);
  CAsyncMessageQueue& queue = *m_World.getOutQueue();
  std::vector<std::int32_t> params;

  // Not aiming: the empty report, and the direct aim follows the sight.
  t->simulate(STEP);
  auto reports = aimingReports(queue, params);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].empty());
  EXPECT_EQ(params[0], 0);
  const Matrix4d& gun = t->getCurrentPos()->getWorldGunMatrix();
  const Vec3d sight = normalized(Vec3d{gun.m[0][0], gun.m[0][1], gun.m[0][2]});
  ASSERT_NEAR(length(sight - Vec3d{1.0, 0.0, 0.0}), 0.0, 1e-6) << "the carrier and the gun stand in the world axes";
  EXPECT_NEAR(t->getAimDirection().x, 1.0f, 1e-6f);

  // Aiming: six doubles, the aim point 500 m along the sight in the turret's frame and, without a
  // head, the look point at the world origin.
  m_pGunner->setAiming(true);
  aimAxis("TC_AIM_X", 0.05);
  aimAxis("TC_AIM_Y", 0.05);
  params.clear();
  t->simulate(STEP);
  reports = aimingReports(queue, params);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].size(), 6u);
  EXPECT_EQ(params[0], t->getId());
  EXPECT_NEAR(reports[0][0], 500.0, 1e-6);
  EXPECT_NEAR(std::abs(reports[0][1]) + std::abs(reports[0][2]), 0.0, 1e-6);
  EXPECT_NEAR(std::abs(reports[0][3]) + std::abs(reports[0][4]) + std::abs(reports[0][5]), 0.0, 1e-6);
  // 0.05 is within the dead zone: no change.
  EXPECT_EQ(t->getAimDirection(), (Vec3f{1.0f, 0.0f, 0.0f}));

  // A full side input moves the aim by DirectAimSpeed (0.1) along the side, then halfway back to
  // the sight: normalize((normalize(1, 0, 0.1) + (1, 0, 0)) / 2).
  aimAxis("TC_AIM_X", 1.0);
  t->simulate(STEP);
  const Vec3d moved = normalized(Vec3d{1.0, 0.0, 0.1});
  const Vec3d expected = normalized((moved + Vec3d{1.0, 0.0, 0.0}) * 0.5);
  EXPECT_NEAR(t->getAimDirection().x, expected.x, 1e-6);
  EXPECT_NEAR(t->getAimDirection().y, 0.0, 1e-6);
  EXPECT_NEAR(t->getAimDirection().z, expected.z, 1e-6);
  g_pCommonSettings = saved;
}

TEST_F(TurretGunnerTest, TheFlareHatchOpensWhileAFlarePistolIsHeldInAClosedCabin)
{
  CTurret* t = manned("Port.txt", "Signaller.txt");
  ASSERT_NE(t, nullptr);
  t->simulate(STEP);
  EXPECT_EQ(t->getFlareHatchValue(), 0.0f) << "no weapon in hand";
  ASSERT_TRUE(m_pGunner->selectHandGun(0));
  ASSERT_EQ(m_pGunner->getCurrentWeaponIndex(), 0);
  // FlareHatchTime 1 s: 0.02 a step while the cabin is closed.
  for (int i = 0; i < 10; ++i)
    t->simulate(STEP);
  EXPECT_NEAR(t->getFlareHatchValue(), 0.2f, 1e-6f);
  // An open cabin closes it again.
  t->setCanopyState(0.5f);
  t->simulate(STEP);
  EXPECT_NEAR(t->getFlareHatchValue(), 0.18f, 1e-6f);
}

TEST_F(TurretGunnerTest, AHandsOnWindowOpensAlongItsCarrierAndWaitsOutTheHoldAfterTurningAway)
{
  CTurret* carrier = make<CTurret>("Carrier.txt");
  CTurret* t = manned("Window.txt");
  ASSERT_TRUE(carrier && t);
  ASSERT_TRUE(carrier->attachChild(t, 0));
  auto forward = [](const CPhysicsBody* body) {
    const Matrix4d& m = body->getWorldMatrix();
    return Vec3d{m.m[0][0], m.m[0][1], m.m[0][2]};
  };
  auto headTo = [&](float degrees) {
    carrier->setOrientation(0.0f, degrees * 0.017453292f, 0.0f);
    t->simulate(STEP);
  };
  // Aligned: open at once the first time.
  headTo(0.0f);
  EXPECT_EQ(t->getWindow().m_fValue, 1.0f);
  EXPECT_EQ(t->getWindowState(), 1.0f);
  // Two degrees off the carrier's heading: shut.
  headTo(2.0f);
  ASSERT_NEAR(dot(forward(carrier), forward(t)), std::cos(2.0 * 0.017453292), 1e-6);
  EXPECT_EQ(t->getWindow().m_fValue, 0.0f);
  // Aligned again, it waits 1000 of the carrier's steps.
  headTo(0.0f);
  EXPECT_EQ(t->getWindow().m_iHoldTimer, std::int32_t(carrier->getUpdateCount()) + 1000);
  for (int i = 0; i < 5; ++i)
    t->simulate(STEP);
  EXPECT_EQ(t->getWindow().m_fValue, 0.0f);
}

TEST_F(TurretGunnerTest, AReplicaLaunchesEachReceivedFlareFromItsOwnPortAndPublishesNothing)
{
  CBatchFactory* batches = make<CBatchFactory>("BatchFactory.txt");
  ASSERT_NE(batches, nullptr);
  CTurret* t = manned("Port.txt");
  ASSERT_NE(t, nullptr);
  t->setNetworkReplica();
  t->setCommand(2060, 73.0f, 2);
  t->preProcessNetworkData(STEP);
  t->preProcessNetworkData(STEP);
  CBatchHandler* flares = batches->findHandlerByScript("LuaScripts/WorldObjects/FlareRed.txt");
  ASSERT_NE(flares, nullptr);
  EXPECT_EQ(flares->getObjectCount(), 1) << "once per counter";
  EXPECT_EQ(t->getFlareCounter(), 0);
  EXPECT_EQ(command(t, CTurret::COMMAND_FLARE_LAUNCHES), -1.0f) << "absent";
}

TEST_F(TurretGunnerTest, AtRestTheSwayDecaysByItsSmoothingAndTheGunnersOnlyWithTheHatchOpen)
{
  CTurret* t = manned("Posed.txt");
  ASSERT_NE(t, nullptr);
  t->simulate(STEP);
  for (float& sway : t->m_SwayValues)
    sway = 0.5f;
  t->simulate(STEP);
  // The turret's smoothing 0.05 toward 0; the gunner's sway is 0 under a shut hatch.
  EXPECT_FLOAT_EQ(t->m_SwayValues[0], 0.475f);
  EXPECT_FLOAT_EQ(t->m_SwayValues[1], 0.475f);
  EXPECT_EQ(t->m_SwayValues[2], 0.0f);
  EXPECT_EQ(t->m_SwayValues[3], 0.0f);
  // Under an open hatch the gunner who does not aim sways too, smoothed by 0.15.
  CTurret* open = manned("OpenHatch.txt");
  ASSERT_NE(open, nullptr);
  open->simulate(STEP);
  for (float& sway : open->m_SwayValues)
    sway = 0.5f;
  open->simulate(STEP);
  EXPECT_FLOAT_EQ(open->m_SwayValues[2], 0.425f);
  EXPECT_FLOAT_EQ(open->m_SwayValues[3], 0.425f);
  m_pGunner->setAiming(true);
  open->simulate(STEP);
  EXPECT_EQ(open->m_SwayValues[2], 0.0f);
}
} // namespace
