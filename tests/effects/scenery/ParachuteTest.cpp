// The visible canopy: its keys and clamps, how it hangs over a falling owner, its states, tearing,
// channel 4 and its removal; and the wind a falling body meets near the ground.
#include "tests/crew/BotWorld.h"

#include "crew/character/BotCharacter.h"
#include "crew/character/CharacterAnimator.h"
#include "interfaces/common/CfgReader.h"
#include "effects/scenery/Parachute.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BodyContact.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace BotTest;

namespace
{
class ParachuteTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    write("Canopy.txt", "class_name = CParachute\n");
    write("Clamped.txt", "class_name = CParachute\nMaxCloseTime = 0.05\nOrientationAxe = 5\nStringsLength = 0.5\n"
                         "Radius = 4\n");
    write("Figure.txt", "class_name = CBotCharacter\nRNDWindFactor = 0\n[attach 0]\n[end]\n");
  }

  CParachute* canopy(const char* file = "Canopy.txt")
  {
    if (!m_Factory)
    {
      start();
      m_Factory->registerCreator("CParachute", new CNetCreator<CParachute>);
      m_Factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    }
    return make<CParachute>(file);
  }

  // A figure falling at the speed given from the height given, with its canopy over it.
  std::pair<CBotCharacter*, CParachute*> falling(double height, const Vec3f& velocity)
  {
    CParachute* made = canopy();
    auto* figure = dynamic_cast<CBotCharacter*>(bot("Figure.txt", 200.0, 200.0));
    EXPECT_TRUE(made && figure);
    figure->setPosition(200.0, GROUND + height, 200.0);
    figure->setInitialVelocity(velocity);
    figure->setState(CBot::BS_FALLING);
    figure->propagateWorldMatrix(nullptr);
    made->setPosition(200.0, GROUND + height, 200.0);
    made->setOwner(figure->getId());
    return {figure, made};
  }

  void stepBoth(CPhysicsBody* owner, CPhysicsBody* canopy, int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      step(owner);
      step(canopy);
    }
  }
};

double distance(const Vec3d& a, const Vec3d& b)
{
  return Math::length(a - b);
}
} // namespace

TEST_F(ParachuteTest, KeysAreClampedAndTheTrailingPointStartsAMetreAbove)
{
  CParachute* plain = canopy();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getObjectType(), GOT_PARACHUTE);
  EXPECT_EQ(plain->getMaxCloseTime(), 5.0f);
  EXPECT_EQ(plain->getStringsLength(), 8.4f);
  EXPECT_EQ(plain->getRadius(), 3.4f);
  EXPECT_EQ(plain->getOrientationAxe(), 0);
  EXPECT_EQ(plain->getImageAttrs() & 0x200, 0x200);
  EXPECT_EQ(plain->getCanopyState(), IParachuteCanopy::CS_NEW);
  EXPECT_EQ(plain->getAnimator(), nullptr);
  CParachute* clamped = canopy("Clamped.txt");
  ASSERT_NE(clamped, nullptr);
  EXPECT_EQ(clamped->getMaxCloseTime(), 0.1f);
  EXPECT_EQ(clamped->getOrientationAxe(), 2);
  EXPECT_EQ(clamped->getStringsLength(), 1.0f);
  EXPECT_EQ(clamped->getRadius(), 4.0f);
  clamped->setPosition(1.0, 2.0, 3.0);
  EXPECT_EQ(clamped->getPosition(), (Vec3d{1.0, 2.0, 3.0}));
  EXPECT_EQ(clamped->getTrailingPoint(), (Vec3d{1.0, 3.0, 3.0}));
}

// Straight down in still air the canopy stands upright over the figure, its trailing point never
// more than 6 m from the attachment point; a figure slower than 1 m/s has landed.
TEST_F(ParachuteTest, TheCanopyHangsOverAFallingOwnerAndClosesWhenItStops)
{
  auto [figure, made] = falling(500.0, {0.0f, -40.0f, 0.0f});
  ASSERT_TRUE(figure && made);
  stepBoth(figure, made);
  EXPECT_EQ(made->getCanopyState(), IParachuteCanopy::CS_OPEN);
  for (int i = 0; i < 100; ++i)
  {
    stepBoth(figure, made);
    const Vec3d hook = figure->getHookPoint();
    const Vec3d next = hook + Math::convert<double>(figure->getWorldVelocity()) * WORLD_STEP_LENGTH;
    ASSERT_LE(distance(made->getTrailingPoint(), next), 6.0 + 1e-6) << i;
  }
  EXPECT_NEAR(made->getAxes().m[1][1], 1.0f, 1e-5f) << "the up axis stays vertical";
  EXPECT_LT(made->getCanopyVelocity().y, -20.0f);
  // Landed: the next step starts the collapse, which ends with the canopy on the ground.
  for (int i = 0; i < 50 * 60 && figure->getState() == CBot::BS_FALLING; ++i)
    stepBoth(figure, made);
  ASSERT_EQ(figure->getOwnVelocity(), Vec3f{});
  stepBoth(figure, made);
  EXPECT_EQ(made->getCanopyState(), IParachuteCanopy::CS_CLOSING);
  stepBoth(figure, made, 50 * 30);
  EXPECT_TRUE(made->isSettled());
  EXPECT_NEAR(made->getPosition().y, GROUND + 0.1, 0.05);
  EXPECT_EQ(made->getCanopyVelocity(), Vec3f{});
}

// Eight hits or one contact tear an open canopy that may be damaged; a torn canopy plays "damage"
// and, once its owner stops, closes as torn. An invulnerable one is never torn.
TEST_F(ParachuteTest, HitsAndContactsTearAnOpenCanopyOnly)
{
  struct Case
  {
    std::uint8_t m_Mode;
    int m_iHits;
    bool m_bContact;
    float m_fIntegrity;
  };
  const Case cases[] = {{1, 7, false, 0.125f}, {1, 8, false, 0.0f}, {1, 0, true, 0.0f}, {0, 8, true, 1.0f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.m_iHits) + " hits, mode " + std::to_string(c.m_Mode));
    auto [figure, made] = falling(500.0, {0.0f, -30.0f, 0.0f});
    ASSERT_TRUE(figure && made);
    const double point[3] = {}, unused = 0.0;
    const float normal[3] = {0.0f, 1.0f, 0.0f}, velocity[3] = {};
    made->processHit(1, "", nullptr, point, normal, velocity, 0);
    EXPECT_EQ(made->getIntegrity(), 1.0f) << "a new canopy takes no hits";
    stepBoth(figure, made);
    made->setDamageMode(c.m_Mode);
    for (int i = 0; i < c.m_iHits; ++i)
      made->processHit(1, "", nullptr, point, normal, velocity, 0);
    if (c.m_bContact)
      made->recordCollisionWith(SBodyContact{}, 1.0f);
    EXPECT_FLOAT_EQ(made->getIntegrity(), c.m_fIntegrity);
    EXPECT_EQ(made->getHitMaterial(nullptr, &unused), 10);
    stepBoth(figure, made);
    const bool torn = c.m_fIntegrity < 0.01f;
    EXPECT_EQ(made->isCanopyDamaged(), torn);
    stepBoth(figure, made);
    EXPECT_EQ(made->getCanopyState(), torn ? IParachuteCanopy::CS_DAMAGED : IParachuteCanopy::CS_OPEN);
    figure->deinit();
    figure->setStateFlag(1);
    made->deinit();
  }
}

TEST_F(ParachuteTest, ACanopyLeavesWithItsOwner)
{
  auto [figure, made] = falling(500.0, {0.0f, -30.0f, 0.0f});
  ASSERT_TRUE(figure && made);
  stepBoth(figure, made, 3);
  EXPECT_EQ(made->getStateFlag(), 0);
  made->setOwner(123456);
  step(made);
  EXPECT_EQ(made->getStateFlag(), 1);
}

// 35 bytes: country, belongs-to, damaged, owner, three doubles; a replica takes the position only
// before its first step, and a packet of any other length or with a non-finite coordinate is dropped.
TEST_F(ParachuteTest, ChannelFourCarriesTheOwnerAndDamageIn35Bytes)
{
  CParachute* made = canopy();
  ASSERT_NE(made, nullptr);
  made->getAttr().m_CountryID = 201;
  made->getAttr().m_BelongsToID = 77;
  made->setOwner(77);
  made->setPosition(1.5, -2.0, 1e6);
  CNetPacket packet;
  made->writeCanopyPacket(packet);
  ASSERT_EQ(packet.size(), CParachute::CANOPY_PACKET_SIZE);
  std::uint8_t expected[35] = {};
  const std::int16_t country = 201;
  const std::int32_t id = 77;
  const double position[3] = {1.5, -2.0, 1e6};
  std::memcpy(expected, &country, 2);
  std::memcpy(expected + 2, &id, 4);
  expected[6] = 0;
  std::memcpy(expected + 7, &id, 4);
  std::memcpy(expected + 11, position, 24);
  EXPECT_EQ(std::memcmp(packet.data(), expected, 35), 0);

  CParachute* replica = canopy();
  ASSERT_NE(replica, nullptr);
  auto take = [&](const std::uint8_t* bytes, int size) {
    CNetPacket in;
    in.open();
    in.add(size, bytes);
    in.close();
    return replica->readCanopyPacket(in);
  };
  expected[6] = 1;
  EXPECT_FALSE(take(expected, 34));
  std::uint8_t longer[36] = {};
  std::memcpy(longer, expected, 35);
  EXPECT_FALSE(take(longer, 36));
  std::uint8_t bad[35];
  std::memcpy(bad, expected, 35);
  const double nan = std::nan("");
  std::memcpy(bad + 19, &nan, 8);
  EXPECT_FALSE(take(bad, 35));
  EXPECT_EQ(replica->getOwnerId(), -1) << "nothing taken";
  EXPECT_TRUE(take(expected, 35));
  EXPECT_EQ(replica->getOwnerId(), 77);
  EXPECT_TRUE(replica->isCanopyDamaged());
  EXPECT_EQ(replica->getAttr().m_CountryID, 201);
  EXPECT_EQ(replica->getPosition(), (Vec3d{1.5, -2.0, 1e6}));
}

// The atmosphere's wind in full from 20 m above the ground, 7/15 of it at 12 m, none at 5 m.
TEST_F(ParachuteTest, TheWindFadesNearTheGround)
{
  // The flat world with the bundled mission's wind.
  std::ifstream flat(m_Root / "flat.mission");
  std::string text((std::istreambuf_iterator<char>(flat)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("[end]");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "  Wind = 0 270 6\n  Wind = 3000 270 6\n");
  std::ofstream(m_Root / "flat.mission") << text;
  canopy();
  const TVK::CAtmosphere* air = TVK::CAtmosphere::instance();
  ASSERT_NE(air, nullptr);
  struct Case
  {
    double m_dHeight;
    double m_dShare;
  };
  const Case cases[] = {{30.0, 1.0}, {20.0, 1.0}, {12.0, 7.0 / 15.0}, {5.0, 0.0}, {2.0, 0.0}};
  for (const Case& c : cases)
  {
    auto* figure = dynamic_cast<CBotCharacter*>(bot("Figure.txt", 300.0, 300.0));
    ASSERT_NE(figure, nullptr);
    // Hanging still in the air; the ground under it is looked up on every hundredth update.
    figure->setPosition(300.0, GROUND + c.m_dHeight, 300.0);
    figure->setState(CBot::BS_PARACHUTE);
    CPhysicsBody* body = figure;
    do
      body->update(0.0);
    while (figure->getUpdateCount() % 100 != 0);
    figure->rotateWorldStates();
    figure->propagateWorldMatrix(nullptr);
    ASSERT_DOUBLE_EQ(figure->getWorldPosition().y, GROUND + c.m_dHeight);
    figure->CWindForce::update(0.02f);
    EXPECT_EQ(figure->getGroundHeight(), float(GROUND));
    const Vec3d p = figure->getWorldPosition();
    double wind[3] = {};
    air->getWind(&p[0], false, 1.0, wind);
    ASSERT_GT(std::fabs(wind[0]) + std::fabs(wind[2]), 1.0) << "the mission's wind blows";
    const Vec3d got = figure->getWindVelocity();
    EXPECT_NEAR(got.x, wind[0] * c.m_dShare, 1e-9) << c.m_dHeight;
    EXPECT_NEAR(got.z, wind[2] * c.m_dShare, 1e-9) << c.m_dHeight;
  }
}

// What ships: the pilot's 5 kg canopy of 2.9 m and the canopy object with its four animations; the
// fighter's two ways out.
TEST(ShippedParachuteTest, ThePilotCarriesTheCanopyAndTheFighterHasItsExits)
{
  const std::string data = std::string(std::getenv("KALVEX_SOURCE_DIR")) + "/data/";
  CFGREADER pilot;
  ASSERT_TRUE(pilot.Load((data + "LuaScripts/WorldObjects/Bots/pilot.txt").c_str()));
  CParachuteHook hook;
  hook.readConfig(&pilot);
  EXPECT_TRUE(hook.isParachuteConfigured());
  EXPECT_EQ(hook.getMaxRad(), 2.9f);
  EXPECT_EQ(hook.getMinRad(), 0.5f);
  EXPECT_EQ(hook.getMaxSlings(), 6.0f);
  EXPECT_EQ(hook.getMaxOpeningTension(), 10.0f);
  EXPECT_EQ(hook.getSlingsAttach(), (Vec3f{0.0f, 0.5f, 0.0f}));
  ASSERT_EQ(hook.getVisibleParachute(), "LuaScripts/WorldObjects/Parachutes/Canopy.txt");
  CFGREADER canopy;
  ASSERT_TRUE(canopy.Load((data + hook.getVisibleParachute()).c_str()));
  EXPECT_STREQ(canopy.GetVarString("class_name"), "CParachute");
  const CCharacterAnimator animator((data + canopy.GetVarString("animator")).c_str());
  for (const char* name : {"open", "damage", "close", "damage_close"})
    EXPECT_GT(animator.getDuration(name), 0.0f) << name;
  CFGREADER fighter;
  ASSERT_TRUE(fighter.Load((data + "LuaScripts/WorldObjects/Planes/fighter_a.txt").c_str()));
  ASSERT_NE(fighter.GetBlock("entrance", 2), nullptr);
  EXPECT_EQ(fighter.GetBlock("entrance", 3), nullptr);
  EXPECT_TRUE(fighter.GetBlock("entrance", 2)->GetVarBoolean("FallOutPlace", false));
  CFGREADER container;
  ASSERT_TRUE(container.Load((data + "LuaScripts/WorldObjects/Bombs/SupplyContainer.txt").c_str()));
  CParachuteHook containerHook;
  containerHook.readConfig(&container);
  EXPECT_EQ(containerHook.getVisibleParachute(), hook.getVisibleParachute());
}
