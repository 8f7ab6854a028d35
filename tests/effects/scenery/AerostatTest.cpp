// The tethered balloon: its model by name, the cord and winch, lift, contacts, burning, the burst
// and fall, the collapsed envelope on land and in water, repair, the animation arguments and the
// channel-1 anchor.
#include "tests/crew/BotWorld.h"

#include "ai/aircraft/AerostatMonitor.h"
#include "effects/debris/Rope.h"
#include "effects/debris/StaticEmitter.h"
#include "effects/scenery/Aerostat.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/CommandMonitor.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aerostat.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BodyContact.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using namespace BotTest;

namespace
{
constexpr const char* KEYS = "Volume = 1500\nBottomPoint = 0, -12.6, 0\nCordMinLength = 60\n";

class AerostatTest : public BotWorldTest
{
protected:
  void SetUp() override
  {
    BotWorldTest::SetUp();
    for (const char* name : {"Caquot", "AeType", "Drachen", "Parseval", "M1-VLA", "Zeppelin"})
      write(std::string("Balloon") + name + ".txt",
            std::string("class_name = CAerostat\nobject_name = ") + name + "\n" + KEYS);
    write("Bare.txt", "class_name = CAerostat\nobject_name = Caquot\n");
    write("Searching.txt", std::string("class_name = CAerostat\nobject_name = Caquot\nSearchAnchor = true\n"
                                       "Rope = \"LuaScripts/WorldObjects/Cable.txt\"\n") + KEYS);
    write("Cable.txt", "class_name = CWireRope\nlength = 1600\n");
    write("Truck.txt", "class_name = CVehicleSeatBody\n");
    write("Doomed.txt", std::string("class_name = CAerostat\nobject_name = Caquot\nDownFire = 2\n") + KEYS);
    for (const char* emitter : {"DustBlow4.txt", "WaterSpray4.txt"})
    {
      std::ifstream in(sourceData(std::string("LuaScripts/WorldObjects/Emitters/") + emitter));
      write(std::string("Emitters/") + emitter,
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    write("Monitor.txt", "class_name = CAerostatMonitor\n");
    write("Ordered.txt", std::string("class_name = CAerostat\nobject_name = Caquot\n"
                                     "commandmonitor = \"LuaScripts/WorldObjects/Monitor.txt\"\n") + KEYS);
    std::ifstream shipped(sourceData("LuaScripts/WorldObjects/Balloons/balloon.txt"));
    write("Shipped.txt", std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()));
  }

  CAerostat* balloon(const std::string& file = "BalloonCaquot.txt")
  {
    if (!m_Factory)
    {
      start();
      m_Factory->registerCreator("CAerostat", new CNetCreator<CAerostat>);
      m_Factory->registerCreator("CWireRope", new CNetCreator<CWireRope>);
      m_Factory->registerCreator("CStaticEmitter", new CNetCreator<CStaticEmitter>);
      m_Factory->registerCreator("CAerostatMonitor", new CSimCreator<CAerostatMonitor>);
    }
    return make<CAerostat>(file);
  }

  // A balloon placed at the height given above the flat ground (x, z given).
  CAerostat* placed(double height, double x = 200.0, const std::string& file = "BalloonCaquot.txt")
  {
    CAerostat* made = balloon(file);
    EXPECT_NE(made, nullptr);
    if (made)
    {
      made->setPosition(x, GROUND + height, 300.0);
      made->propagateWorldMatrix(nullptr);
    }
    return made;
  }

  // A contact as the world's contact pass hands it over, its impulse already worked out.
  static bool touch(CAerostat* made, double impulse)
  {
    SBodyContact contact;
    contact.m_Point = made->getPhysModel()->m_Position;
    contact.m_Normal = Vec3f{1.0f, 0.0f, 0.0f};
    contact.m_Impulse = Vec3f{float(impulse), 0.0f, 0.0f};
    return made->handleContact(contact, 1);
  }

  // The contacts of one pair, each with its impulse already worked out, handed over in a row.
  static void touchPair(CAerostat* made, const std::vector<double>& impulses)
  {
    for (double impulse : impulses)
    {
      SBodyContact contact;
      contact.m_Point = made->getPhysModel()->m_Position;
      contact.m_Normal = Vec3f{1.0f, 0.0f, 0.0f};
      contact.m_Impulse = Vec3f{float(impulse), 0.0f, 0.0f};
      made->handleContact(contact, int(impulses.size()));
    }
  }

  // The impact emitters the world holds, by their configuration.
  std::vector<CStaticEmitter*> emitters(const char* name) const
  {
    std::vector<CStaticEmitter*> found;
    for (CGameObject* object : m_Factory->getObjectList())
      if (auto* emitter = dynamic_cast<CStaticEmitter*>(object);
          emitter && std::string(emitter->getConfigFileName()).find(name) != std::string::npos)
        found.push_back(emitter);
    return found;
  }

  // Steps until the balloon lies on the ground, at most the steps given; false when it did not.
  bool untilFallen(CAerostat* made, int steps)
  {
    for (int i = 0; i < steps && !made->isFallen(); ++i)
      step(made);
    return made->isFallen();
  }
};

float argument(const CPhysicsBody* body, std::int32_t id)
{
  for (const SAnimationVal& value : body->getPhysModel()->m_Animation)
    if (value.m_iId == id)
      return value.getValue();
  return -1.0f;
}

float command(const CPhysicsBody* body, std::int32_t id)
{
  float value = -1.0f;
  body->getCommand(id, &value);
  return value;
}
} // namespace

// The model follows object_name exactly; a name of no balloon model gives none.
TEST_F(AerostatTest, TheModelComesFromTheObjectName)
{
  const struct
  {
    const char* m_File;
    const TVK::CAerostat::SShape* m_Shape;
  } kinds[] = {
    {"BalloonCaquot.txt", &TVK::CAerostat_Caquot::SHAPE},   {"BalloonAeType.txt", &TVK::CAerostat_Caquot::SHAPE},
    {"BalloonDrachen.txt", &TVK::CAerostat_Drachen::SHAPE}, {"BalloonParseval.txt", &TVK::CAerostat_Drachen::SHAPE},
    {"BalloonM1-VLA.txt", &TVK::CAerostat_M1_VLA::SHAPE},
  };
  for (const auto& kind : kinds)
  {
    CAerostat* made = balloon(kind.m_File);
    ASSERT_NE(made, nullptr) << kind.m_File;
    ASSERT_NE(made->getModel(), nullptr) << kind.m_File;
    EXPECT_EQ(made->getModel()->getShape().m_dMass, kind.m_Shape->m_dMass) << kind.m_File;
    EXPECT_EQ(made->getModel()->getShape().m_dDragArea, kind.m_Shape->m_dDragArea) << kind.m_File;
  }
  // Its init fails; without a model the body stays inert.
  CAerostat* unknown = balloon("BalloonZeppelin.txt");
  if (unknown)
  {
    EXPECT_EQ(unknown->getModel(), nullptr);
    unknown->setPosition(0.0, 100.0, 0.0);
    step(unknown, 3);
    EXPECT_EQ(unknown->getCordLength(), 90.0f);
  }
  CAerostat* made = balloon();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getObjectType(), GOT_AEROSTAT);
  EXPECT_EQ(made->getHitMaterial(nullptr, nullptr), 10);
  EXPECT_EQ(made->getImageAttrs() & 16, 16);
  EXPECT_TRUE(made->isEngageable());
  EXPECT_TRUE(made->isLimitAmmo());
  EXPECT_EQ(made->getMinLength(), 60.0f);
  CAerostat* bare = balloon("Bare.txt");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->getCordSpeed(), 10.0f);
  EXPECT_EQ(bare->getMinLength(), 50.0f);
  EXPECT_EQ(bare->getVolume(), 0.0f);
  EXPECT_EQ(bare->getFireLeft(), 30.0f);
}

// The shipped balloon is a streamlined one with lift to spare over its weight.
TEST_F(AerostatTest, TheShippedBalloonLiftsMoreThanItWeighs)
{
  CAerostat* made = balloon("Shipped.txt");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->getModel(), nullptr);
  EXPECT_EQ(made->getModel()->getShape().m_dMass, TVK::CAerostat_Caquot::SHAPE.m_dMass);
  EXPECT_GT(CAerostat::LIFT_PER_VOLUME * made->getVolume(), made->getModel()->getShape().m_dMass * 9.81 + 1500.0);
}

// The anchor is the ground under the placed point; the cord starts as long as the way up to it,
// at most 1500 m.
TEST_F(AerostatTest, PlacementAnchorsTheCordOnTheGround)
{
  CAerostat* high = placed(2000.0);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->getAnchor().y, GROUND);
  EXPECT_EQ(high->getAnchor().x, 200.0);
  EXPECT_EQ(high->getCordLength(), 1500.0f);
  EXPECT_EQ(high->getTargetLength(), 1500.0f);
  EXPECT_TRUE(high->isAnchorReceived());
  CAerostat* low = placed(400.0);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->getCordLength(), 400.0f);
  EXPECT_NEAR(low->getHeightAboveSurface(), 400.0f, 1e-3f);
  low->setCordLength(20.0f);
  EXPECT_EQ(low->getTargetLength(), 60.0f) << "raised to CordMinLength";
  low->setCordLength(700.0f);
  EXPECT_EQ(low->getTargetLength(), 700.0f);
}

// L moves toward T by at most CordSpeed × dt, wherever the balloon is; within 5 m of T slower.
TEST_F(AerostatTest, TheWinchMovesTheCordTowardItsTarget)
{
  const struct
  {
    float m_L, m_T, m_Expected;
  } rows[] = {{800.0f, 1000.0f, 800.2f}, {1200.0f, 1000.0f, 1199.8f}, {1000.0f, 1000.0f, 1000.0f},
              {1000.0f, 1002.0f, 1000.08f}, {1000.0f, 1000.001f, 1000.001f}};
  for (const auto& row : rows)
    EXPECT_NEAR(CAerostat::winch(row.m_L, row.m_T, 10.0f, 0.02f), row.m_Expected, 1e-3f) << row.m_L << " " << row.m_T;
  CAerostat* rising = placed(800.0);
  CAerostat* lowering = placed(1200.0, 600.0);
  ASSERT_TRUE(rising && lowering);
  rising->setCordLength(1000.0f);
  lowering->setCordLength(1000.0f);
  step(rising);
  step(lowering);
  EXPECT_NEAR(rising->getCordLength(), 800.2f, 1e-3f);
  EXPECT_NEAR(lowering->getCordLength(), 1199.8f, 1e-3f);
  // Below its target the cord pays out: it never jumps to the target, whatever the distance.
  for (int i = 0; i < 50; ++i)
    step(rising);
  EXPECT_NEAR(rising->getCordLength(), 810.2f, 1e-2f);
}

// The gas lifts 11.29 N per cubic metre at full health (1.151 kgf, inside hydrogen's 1.1–1.2);
// the cord pulls with the target length while it is slack.
TEST_F(AerostatTest, TheGasLiftsAndTheCordPullsTowardTheAnchor)
{
  EXPECT_NEAR(CAerostat::LIFT_PER_VOLUME / 9.80665, 1.151, 0.001);
  CAerostat* made = placed(500.0);
  ASSERT_NE(made, nullptr);
  step(made);
  const TVK::CVector3D force = made->getModel()->getExternalForce_ocs();
  EXPECT_NEAR(force.y, 11.29 * 1500.0 - 500.0, 1e-6);
  EXPECT_NEAR(made->getCordForce().y, -500.0, 1e-6);
  // Stretched past the cord, the pull grows by a tenth of the volume per metre.
  for (int i = 0; i < 50 * 20; ++i)
    step(made);
  const double above = made->getPhysModel()->m_Position.y - GROUND - made->getCordLength();
  EXPECT_GT(above, 0.0);
  EXPECT_NEAR(-made->getCordForce().y, 500.0 + above * 150.0, 1.0 + std::fabs(above) * 2.0);
  EXPECT_NEAR(made->getPhysModel()->m_Position.x, 200.0, 1.0) << "it stays over its anchor";
}

TEST_F(AerostatTest, HardContactsTakeHealthOnlyFromAVulnerableBalloon)
{
  CAerostat* made = placed(500.0);
  ASSERT_NE(made, nullptr);
  step(made);
  EXPECT_TRUE(touch(made, 150000.0));
  EXPECT_EQ(made->evaluateHealth(), 1.0f);
  EXPECT_TRUE(touch(made, 500000.0));
  EXPECT_NEAR(made->evaluateHealth(), 0.5f, 1e-6f);
  EXPECT_TRUE(touch(made, 5000000.0));
  EXPECT_EQ(made->evaluateHealth(), 0.0f) << "at most all of it";
  CAerostat* safe = placed(500.0, 900.0);
  ASSERT_NE(safe, nullptr);
  safe->setDamageMode(0);
  EXPECT_TRUE(touch(safe, 500000.0));
  EXPECT_EQ(safe->evaluateHealth(), 1.0f);
  // An invulnerable balloon does not burn either.
  safe->reduceHealth(0.5f);
  step(safe, 10);
  EXPECT_EQ(safe->evaluateHealth(), 0.5f);
}

TEST_F(AerostatTest, ThePairsContactsPushAsOneSharedOutByTheirWeight)
{
  const struct
  {
    std::vector<double> m_Impulses;
    double m_dPush;
  } cases[] = {
    {{20000.0}, 20000.0},
    // Four contacts where the partner's corner met the envelope, each the whole push.
    {{20000.0, 20000.0, 20000.0, 20000.0}, 20000.0},
    // Weighted: (30000² + 10000²) / 40000.
    {{30000.0, 10000.0}, 25000.0},
  };
  double x = 200.0;
  for (const auto& c : cases)
  {
    CAerostat* made = placed(500.0, x += 300.0);
    ASSERT_NE(made, nullptr);
    step(made);
    const TVK::CVector3D resting = made->getModel()->getExternalForce_ocs();
    touchPair(made, c.m_Impulses);
    step(made);
    const TVK::CVector3D force = made->getModel()->getExternalForce_ocs();
    // Each contact added in full, four pushed four times as hard as one.
    EXPECT_NEAR((force - resting).length(), c.m_dPush, 1.0) << c.m_Impulses.size();
  }
}

// Below DeadLife the gas burns away at 0.2 a second; at 0 the envelope bursts, once, and falls
// until its bottom point reaches the ground, then tips, burns DownFire seconds and leaves 45 s
// after touchdown.
TEST_F(AerostatTest, ABurningBalloonBurstsOnceFallsAndIsRemovedAfterTouchdown)
{
  CAerostat* made = placed(150.0, 200.0, "Doomed.txt");
  ASSERT_NE(made, nullptr);
  made->setDeleteAfterDeath(true);
  step(made);
  made->reduceHealth(0.5f);
  step(made);
  EXPECT_NEAR(made->evaluateHealth(), 0.5f - 0.004f, 1e-5f);
  EXPECT_EQ(command(made, 0), 1.0f) << "on fire";
  EXPECT_GT(argument(made, 53850), 0.2f);
  for (int i = 0; i < 50 * 3 && !made->isExploded(); ++i)
    step(made);
  ASSERT_TRUE(made->isExploded());
  EXPECT_EQ(made->evaluateHealth(), 0.0f);
  EXPECT_FALSE(made->isFallen());
  EXPECT_EQ(argument(made, 1), 1.0f);
  EXPECT_EQ(argument(made, 25002), 1.0f) << "no cord once burst";
  ASSERT_TRUE(untilFallen(made, 50 * 30));
  EXPECT_EQ(made->getBurstCount(), 1);
  // The largest dust where it came down, a second long, its country's and its own.
  const std::vector<CStaticEmitter*> dust = emitters("Emitters/DustBlow4.txt");
  ASSERT_EQ(dust.size(), 1u);
  EXPECT_TRUE(emitters("WaterSpray").empty());
  EXPECT_EQ(dust[0]->getAttr().m_BelongsToID, made->getId());
  EXPECT_EQ(dust[0]->getDuration(), 1.0f);
  EXPECT_NEAR(dust[0]->getPlacement().m_Matrix[12], made->getPhysModel()->m_Position.x, 1.0);
  EXPECT_NEAR(dust[0]->getPlacement().m_Matrix[14], 300.0, 1.0);
  EXPECT_GE(made->getTipDuration(), 0.1f);
  EXPECT_LE(made->getTipDuration(), 5.0f);
  step(made);
  const Vec3d lying = made->getPhysModel()->m_Position;
  EXPECT_NEAR(lying.y, GROUND + 12.6, 0.5) << "the bottom point on the ground";
  EXPECT_EQ(made->getPhysModel()->m_Velocity, Vec3f{});
  step(made, 50 * 3);
  EXPECT_EQ(made->getTipFraction(), 0.0f);
  EXPECT_EQ(command(made, 0), 0.0f) << "DownFire has burnt out";
  EXPECT_EQ(made->getStateFlag(), 0);
  step(made, 50 * 42 - 20);
  EXPECT_EQ(made->getStateFlag(), 0);
  step(made, 30);
  EXPECT_EQ(made->getStateFlag(), 1);
}

// In the lake the envelope sinks 3 m at 0.5 m/s after its tip-over and then leaves.
TEST_F(AerostatTest, ABalloonInWaterSinksThreeMetresAndLeaves)
{
  CAerostat* made = placed(120.0, LAKE_X + 1000.0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getAnchor().y, LAKE_SURFACE);
  made->setDeleteAfterDeath(true);
  made->reduceHealth(1.0f);
  ASSERT_TRUE(untilFallen(made, 50 * 30));
  EXPECT_TRUE(made->isInWater());
  EXPECT_EQ(emitters("Emitters/WaterSpray4.txt").size(), 1u) << "spray, not dust, on the lake";
  EXPECT_TRUE(emitters("DustBlow").empty());
  EXPECT_FLOAT_EQ(made->getFireLeft(), 4.2f);
  step(made, 20);
  ASSERT_EQ(made->getTipFraction(), 0.0f);
  const double surface = made->getPhysModel()->m_Position.y;
  step(made, 50 * 3);
  EXPECT_NEAR(made->getPhysModel()->m_Position.y, surface - 1.5, 0.02);
  EXPECT_EQ(made->getStateFlag(), 0);
  for (int i = 0; i < 50 * 4 && made->getStateFlag() == 0; ++i)
    step(made);
  EXPECT_EQ(made->getStateFlag(), 1);
  EXPECT_NEAR(made->getSinkLeft(), 0.0f, 0.011f);
}

// A repair returns a burst balloon to the air 6.5 m higher, whole.
TEST_F(AerostatTest, RepairAfterABurstLiftsTheBalloon)
{
  CAerostat* made = placed(300.0);
  ASSERT_NE(made, nullptr);
  made->reduceHealth(1.0f);
  step(made);
  ASSERT_TRUE(made->isExploded());
  const double before = made->getModel()->getPosition().y;
  made->reduceHealth(-1.0f);
  EXPECT_NEAR(made->getModel()->getPosition().y, before + 6.5, 1e-9);
  EXPECT_EQ(made->evaluateHealth(), 1.0f);
  EXPECT_FALSE(made->isExploded());
  EXPECT_FALSE(made->isFallen());
  EXPECT_EQ(made->getTipFraction(), 1.0f);
  EXPECT_EQ(made->getFireLeft(), 30.0f);
  step(made);
  EXPECT_EQ(argument(made, 1), 0.0f);
  EXPECT_EQ(argument(made, 25002), 0.0f) << "the cord is drawn again";
  made->reduceHealth(0.0f);
  EXPECT_EQ(made->evaluateHealth(), 1.0f);
}

// While whole: deflation 1 − shown health, the cord drawn by its two angles (straight below:
// 0.5, 0.5), commands 0 and 1 off.
TEST_F(AerostatTest, AWholeBalloonShowsItsCord)
{
  CAerostat* made = placed(400.0);
  ASSERT_NE(made, nullptr);
  step(made);
  EXPECT_EQ(argument(made, 1), 0.0f);
  EXPECT_EQ(argument(made, 2), 1.0f);
  EXPECT_EQ(argument(made, 10210), 0.0f);
  EXPECT_EQ(argument(made, 53850), 0.0f);
  EXPECT_NEAR(argument(made, 25000), 0.5f, 1e-4f);
  EXPECT_NEAR(argument(made, 25001), 0.5f, 1e-4f);
  EXPECT_EQ(argument(made, 25002), 0.0f);
  EXPECT_EQ(command(made, 1), 1.0f) << "not deflated: D ≤ 0.01";
  EXPECT_EQ(command(made, 0), 0.0f);
  EXPECT_TRUE(made->isCordVisible());
}

// 24 bytes, three doubles; taken once, and only whole and finite.
TEST_F(AerostatTest, TheAnchorPacketIsTakenOnceWholeAndFinite)
{
  CAerostat* made = balloon();
  ASSERT_NE(made, nullptr);
  auto take = [&](const void* bytes, int size) {
    CNetPacket in;
    in.open();
    in.add(size, bytes);
    in.close();
    made->onAnchorPacket(&in);
  };
  const double anchor[4] = {12.5, 40.0, -7.25, 0.0};
  take(anchor, 23);
  take(anchor, 32);
  const double bad[3] = {1.0, std::nan(""), 2.0};
  take(bad, 24);
  EXPECT_FALSE(made->isAnchorReceived());
  take(anchor, 24);
  EXPECT_TRUE(made->isAnchorReceived());
  EXPECT_EQ(made->getAnchor().x, 12.5);
  EXPECT_EQ(made->getAnchor().y, 40.0);
  EXPECT_EQ(made->getAnchor().z, -7.25);
  const double later[3] = {1.0, 2.0, 3.0};
  take(later, 24);
  EXPECT_EQ(made->getAnchor().x, 12.5) << "once";
}

// On its second step a searching balloon ties a rope to the first vehicle within 20 m across; the
// rope pulls from then on, and the balloon's own cord neither pulls nor is drawn.
TEST_F(AerostatTest, TheAnchorSearchTiesARopeToAVehicleOnTheSecondStep)
{
  CAerostat* made = balloon("Searching.txt");
  ASSERT_NE(made, nullptr);
  auto* far = make<CPhysicsBody>("Truck.txt");
  auto* near = make<CPhysicsBody>("Truck.txt");
  ASSERT_TRUE(far && near);
  far->setPosition(230.0, GROUND, 300.0);
  near->setPosition(215.0, GROUND, 290.0);
  made->setPosition(200.0, GROUND + 300.0, 300.0);
  for (CPhysicsBody* body : {far, near, static_cast<CPhysicsBody*>(made)})
    body->propagateWorldMatrix(nullptr);
  // The search walks the world's bodies, which the running world's own thread reads.
  ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
  std::int32_t vehicle = -1, end0 = -1, end1 = -1, steps = 0;
  std::size_t listeners = 0;
  float length = 0.0f;
  bool anchor = true;
  double cord = 1.0;
  m_World.onThread([&] {
    step(far);
    step(near);
    for (int i = 0; i < 10; ++i)
    {
      step(made);
      if (i == 0)
        listeners = made->getListeners().size() + 100;
    }
    steps = made->getUpdateCount();
    vehicle = made->getAnchorVehicle();
    if (listeners != 100)
      return;
    listeners = made->getListeners().size();
    if (auto* rope = listeners ? dynamic_cast<CRope*>(made->getListeners()[0]) : nullptr)
    {
      end0 = rope->getEndId(0);
      end1 = rope->getEndId(1);
      length = rope->getLength();
    }
    anchor = made->isAnchorReceived();
    cord = made->getCordForce().y;
  });
  ASSERT_GE(steps, 10);
  EXPECT_EQ(vehicle, near->getId());
  ASSERT_EQ(listeners, 1u) << "none after the first step, one rope after ten";
  EXPECT_EQ(end0, made->getId());
  EXPECT_EQ(end1, near->getId());
  EXPECT_NEAR(length, std::sqrt(15.0 * 15.0 + 300.0 * 300.0 + 10.0 * 10.0), 0.5);
  EXPECT_FALSE(anchor);
  EXPECT_EQ(cord, 0.0);
}

// The mission's orders reach the balloon through its monitor: vulnerability, engageability, the
// ammunition limit, the three damage levels and their repairs, and the country.
TEST_F(AerostatTest, TheMonitorGivesTheMissionsOrdersTheirMeaning)
{
  CAerostat* made = placed(300.0, 200.0, "Ordered.txt");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(dynamic_cast<CAerostatMonitor*>(made->getCommandMonitor()), nullptr);
  auto order = [&](std::int32_t command, std::int32_t param, std::uint8_t flag) {
    SMissionCommand record;
    record.m_iCommand = command;
    record.m_iParam = param;
    record.m_bFlag = flag;
    made->onMissionCommand(0, &record);
  };
  using namespace MissionManagerSpace;
  order(MSPM_CMD_BEHAVIOUR_ENGAGEABLE, 0, 0);
  EXPECT_FALSE(made->isEngageable());
  order(MSPM_CMD_BEHAVIOUR_LIMITAMMO, 0, 0);
  EXPECT_FALSE(made->isLimitAmmo());
  order(MSPM_CMD_BEHAVIOUR_COUNTRY, 201, 0);
  EXPECT_EQ(made->getAttr().m_CountryID, 201);

  const struct
  {
    std::int32_t m_iLevel;
    std::uint8_t m_Flag;
    float m_fHealth;
  } levels[] = {{0, 1, 0.99f}, {1, 1, 0.80f}, {0, 0, 0.90f}, {2, 1, 0.40f}, {1, 0, 0.90f},
                {2, 1, 0.40f}, {2, 0, 1.00f}, {3, 1, 1.00f}, {-1, 1, 1.00f}};
  for (const auto& level : levels)
  {
    order(MSPM_CMD_SETDAMAGE, level.m_iLevel, level.m_Flag);
    EXPECT_NEAR(made->evaluateHealth(), level.m_fHealth, 1e-5f) << level.m_iLevel << " " << int(level.m_Flag);
  }
  // Made invulnerable, it takes no contact damage.
  order(MSPM_CMD_BEHAVIOUR_VULNERABLE, 0, 0);
  EXPECT_EQ(made->getDamageMode(), 0);
  touch(made, 500000.0);
  EXPECT_EQ(made->evaluateHealth(), 1.0f);
  order(MSPM_CMD_BEHAVIOUR_VULNERABLE, 0, 1);
  touch(made, 500000.0);
  EXPECT_NEAR(made->evaluateHealth(), 0.5f, 1e-5f);
}
