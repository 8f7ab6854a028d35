// What the gunner does to the turret: the figure's stance between standing, seated and dead, the
// displacement arguments it gives, a position whose bot joints lie beyond its axes, and the signal
// flares the gunner fires inside a closed cabin, launched from the turret's port.
#include "crew/character/BotCharacter.h"
#include "effects/batch/BatchFactory.h"
#include "tests/objects/controllers/ControllerWorld.h"
#include "turrets/Turret.h"

#include <string>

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
  }

  // Every text is written before the first object is made.
  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Gunner.txt", "class_name = CBotCharacter\n");
    write("Guns/FlarePistol.txt", "ContentName = flarepistol, 26\n[clip]\nStartSpeed = 50\nAmmo = 10\nCapacity = 7\n[end]\n");
    write("Signaller.txt", "class_name = CBotCharacter\nGunInClosedCockpit = 1\n"
                           "gun = LuaScripts/WorldObjects/Guns/FlarePistol.txt\n");
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("FlareRed.txt", "class_name = CBatchBallistics\n");
    std::string colours;
    for (int c = 0; c < 4; ++c)
      colours += "[ColorIdx " + std::to_string(c) + "]\nCount = 200\nFName = \"LuaScripts/WorldObjects/FlareRed.txt\"\n[end]\n";
    write("Flares.txt", "StartSpeed = 60\n" + colours);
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
} // namespace
