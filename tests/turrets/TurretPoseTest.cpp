// The gunner figure's stance between standing, seated and dead, the displacement arguments it
// gives, and a position whose bot joints lie beyond its axes.
#include "crew/character/BotCharacter.h"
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

class TurretPoseTest : public ControllerWorldTest
{
protected:
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
  }

  // Every text is written before the first object is made.
  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    write("Gunner.txt", "class_name = CBotCharacter\n");
    write("Posed.txt", "class_name = CTurret\n[attach 0]\n[end]\n[TurretsPos]\nBotAttachJointId = 0\n"
                       "relativeBotStand = 2, 0, 0\nrelativeBotSit = -2, 0, 0\nrelativeBotDead = 0, 0, 0.75\n"
                       "[Joint]\n[end]\n[end]\n");
    write("Loose.txt", "class_name = CTurret\n[attach 0]\n[end]\n[TurretsPos]\nBotAttachJointId = 1\n"
                       "BotFirstAnimJointId = 2\nBotSecondAnimJointId = 3\nBotMinFirstAngle = -1\n"
                       "BotMaxFirstAngle = 1\n[Joint]\n[end]\n[end]\n");
  }

  // A turret with its gunner aboard.
  CTurret* manned(const char* name)
  {
    auto* t = make<CTurret>(name);
    auto* gunner = make<CBotCharacter>("Gunner.txt");
    if (!t || !gunner || !t->attachChild(gunner, 0))
      return nullptr;
    m_pGunner = gunner;
    return t;
  }

  CBotCharacter* m_pGunner = nullptr;
};

TEST_F(TurretPoseTest, TheStanceFollowsTheSitAmountAndTheGunnersDeath)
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

TEST_F(TurretPoseTest, BotJointsBeyondThePositionsAxesGiveNoStanceAndAngleZero)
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
} // namespace
