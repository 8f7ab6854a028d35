// The windsock made through the object factory on a loaded mission: its keys, the flutter in calm
// air, the short turn into a wind that crosses north, how far it stands out, a replica that runs
// the same values from the same wind, and the bundled dogfight mission's two socks.
#include "RegisteredClasses.h"
#include "effects/scenery/Windsock.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Seconds per frame: 50 frames make one second, and the waits of 250 and 300 frames five and six.
constexpr float WINDSOCK_STEP = 0.02f;
constexpr float WINDSOCK_DEGREE = std::numbers::pi_v<float> / 180.0f;
// Tolerance in radians, about 4 degrees. It leaves room for the wobble that is added to the
// heading on every step.
constexpr float HEADING_SWING = 0.07f;

class WindsockTest : public TestSupport::CObjectFolderTest
{
protected:
  WindsockTest() : CObjectFolderTest("kalvex_windsock_") {}
  CSimulationThread& world() override { return m_World; }

  // The base makes the folder first, since the object files are written into it. One file gives
  // only the class, to show the defaults, the other sets every key.
  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("Sock.txt", "class_name = CWindsock\n");
    write("Keyed.txt", "class_name = CWindsock\nargNaturalOsc = 7\nargRotation = 8\nargElevation = 9\n"
                       "argRollOsc = 10\npodHeight = 4\n");
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    // Registered on the factory of the loaded mission, so it has to follow the load and come
    // before the first make().
    m_Factory->registerCreator("CWindsock", new CNetCreator<CWindsock>);
    ASSERT_NE(TVK::CAtmosphere::instance(), nullptr);
  }
  void TearDown() override
  {
    // The atmosphere is reached through a static instance, so a wind left blowing could carry over
    // into the next test.
    wind(0.0f, 0.0f);
    CObjectFolderTest::TearDown();
  }

  CWindsock* make(const char* name = "Sock.txt")
  {
    auto* made = dynamic_cast<CWindsock*>(
      m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, nullptr));
    // A function that returns a value cannot use ASSERT, so a failure is noted here and callers
    // check the pointer themselves.
    EXPECT_NE(made, nullptr) << name;
    if (made)
      made->setPosition(500.0, 0.0, 500.0);
    return made;
  }
  // The ground wind blowing towards the direction, degrees.
  static void wind(float degrees, float speed)
  {
    TVK::CAtmosphere::instance()->setGroundWind(degrees * WINDSOCK_DEGREE, speed);
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      m_World.simulateFrame(WINDSOCK_STEP);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
};

// Copies the records into a standard vector, in the order the sock gives them, so that tests can
// check the number and index them.
std::vector<SAnimationVal> arguments(const CWindsock& sock)
{
  CQuickVector<SAnimationVal> list;
  sock.getAnimationState(list);
  return std::vector<SAnimationVal>(list.begin(), list.end());
}
} // namespace

// Compares each record with the getter of the same value. The order is flutter, rotation,
// elevation, roll, whatever ids the keys assign.
TEST_F(WindsockTest, KeysAndTheFourArguments)
{
  CWindsock* plain = make();
  CWindsock* keyed = make("Keyed.txt");
  ASSERT_TRUE(plain && keyed);
  EXPECT_EQ(plain->getObjectType(), GOT_WINDSOCK);
  EXPECT_EQ(plain->getImageAttrs() & CWindsock::IMAGE_ATTRS, CWindsock::IMAGE_ATTRS);
  EXPECT_EQ(plain->getPodHeight(), 15.0f);
  EXPECT_EQ(keyed->getPodHeight(), 4.0f);
  frames(3);
  const struct
  {
    CWindsock* m_pSock;
    std::int32_t m_Ids[4];
  } cases[] = {{plain, {0, 2, 4, 5}}, {keyed, {7, 8, 9, 10}}};
  for (const auto& c : cases)
  {
    const std::vector<SAnimationVal> list = arguments(*c.m_pSock);
    // Must stop the test on a wrong count, as the loop below indexes four records.
    ASSERT_EQ(list.size(), 4u) << "no records of the base";
    const float values[4] = {c.m_pSock->getFlutterPhase(), c.m_pSock->getRotationValue(),
                             c.m_pSock->getElevation(), c.m_pSock->getRollValue()};
    for (int i = 0; i < 4; ++i)
    {
      EXPECT_EQ(list[i].m_iId, c.m_Ids[i]);
      EXPECT_EQ(list[i].getValue(), values[i]);
      EXPECT_EQ(list[i].m_uFlags, 0);
    }
  }
}

// Without wind the phase advances by 0.2 * 0.8333333, about 0.167 a second, and the heading stays
// that of the body. The rotation value is the heading in turns plus a half, so heading 0 gives
// 0.5.
TEST_F(WindsockTest, CalmAirFluttersSlowlyAndKeepsTheHeading)
{
  CWindsock* sock = make();
  ASSERT_NE(sock, nullptr);
  frames(50);
  EXPECT_NEAR(sock->getFlutterPhase(), 0.2f * 0.8333333f * 1.0f, 1e-4f) << "one second of calm";
  EXPECT_EQ(sock->getSockHeading(), 0.0f);
  EXPECT_EQ(sock->getRotationValue(), 0.5f) << "the sock's heading is its body's yaw";
  // Each step starts from the last value with its wobble: the wobble adds up to ten times over.
  EXPECT_LT(std::fabs(sock->getElevation()), 0.03f) << "hangs down, only its wobble";
  EXPECT_NEAR(sock->getRollValue(), 0.5f, 0.04f * 1.7f);
  // Ten more seconds would take a plain sum to about 1.8, so this shows that the phase is kept
  // between 0 and 1.
  frames(500);
  EXPECT_GE(sock->getFlutterPhase(), 0.0f);
  EXPECT_LE(sock->getFlutterPhase(), 1.0f);
}

// Lets the sock settle at 350°, turns the wind to 10° and adds up the turn frame by frame. The end
// heading alone could not tell a turn of +20° from one of -340°.
TEST_F(WindsockTest, AWindCrossingNorthTurnsTheSockTheShortWay)
{
  CWindsock* sock = make();
  ASSERT_NE(sock, nullptr);
  wind(350.0f, 4.0f);
  frames(250);
  // The heading wobble is added every step: the sock swings some 0.05 rad about the wind.
  EXPECT_NEAR(sock->getSockHeading(), 350.0f * WINDSOCK_DEGREE, HEADING_SWING);
  wind(10.0f, 4.0f);
  float previous = sock->getSockHeading();
  float turned = 0.0f;
  for (int i = 0; i < 250; ++i)
  {
    frames(1);
    float delta = sock->getSockHeading() - previous;
    // Passing north, the heading drops from near a full turn to near 0. A step from 359° to 1°
    // reads as -358°, and adding a full turn gives the true +2°.
    if (delta < -std::numbers::pi_v<float>)
      delta += 2.0f * std::numbers::pi_v<float>;
    turned += delta;
    previous = sock->getSockHeading();
  }
  // The tolerance is doubled because the sock may be swinging both where the sum starts and where
  // it ends.
  EXPECT_NEAR(turned, 20.0f * WINDSOCK_DEGREE, 2.0f * HEADING_SWING) << "+20°, not -340°";
  EXPECT_NEAR(sock->getSockHeading(), 10.0f * WINDSOCK_DEGREE, HEADING_SWING);
  EXPECT_NEAR(sock->getRotationValue(), 10.0f / 360.0f + 0.5f, HEADING_SWING / (2.0f * std::numbers::pi_v<float>));
}

// The elevation is a tenth of the wind speed and stops at 0.5: 3 m/s gives 0.3, while 5 and 6 m/s
// both give 0.5.
TEST_F(WindsockTest, TheSockStandsOutWithTheWind)
{
  const struct
  {
    float m_fSpeed, m_fElevation;
  } cases[] = {{6.0f, 0.5f}, {5.0f, 0.5f}, {3.0f, 0.3f}, {1.0f, 0.1f}};
  for (const auto& c : cases)
  {
    CWindsock* sock = make();
    ASSERT_NE(sock, nullptr);
    wind(90.0f, c.m_fSpeed);
    frames(300);
    EXPECT_NEAR(sock->getElevation(), c.m_fElevation, 0.015f) << c.m_fSpeed << " m/s";
    // A wind towards 90° blows along z, so that component alone carries the full speed.
    EXPECT_NEAR(sock->getWind()[2], c.m_fSpeed, 1e-5) << "sampled at the pole's top";
    sock->setStateFlag(1);
    frames(1);
  }
}

TEST_F(WindsockTest, AReplicaRunsTheSameValuesFromTheSameWind)
{
  CWindsock* owner = make();
  ASSERT_NE(owner, nullptr);
  // A peer's sock as the network makes it: built, marked a replica, initialised from its file.
  auto replica = std::make_unique<CWindsock>(std::int32_t(7u << 10), 0, &m_World);
  replica->setNetworkReplica();
  ASSERT_TRUE(replica->init(m_World.getObjectConfig("LuaScripts/WorldObjects/Sock.txt"), nullptr));
  replica->setPosition(500.0, 0.0, 500.0);
  wind(270.0f, 2.0f);
  // Both socks are stepped by hand with the same time, so neither gets a frame the other misses.
  for (int i = 0; i < 200; ++i)
  {
    owner->update(WINDSOCK_STEP);
    replica->update(WINDSOCK_STEP);
  }
  // Exact equality is meant: the wobble has to follow from the steps taken, because one random
  // draw per sock would set the two apart.
  EXPECT_EQ(replica->getSockHeading(), owner->getSockHeading());
  EXPECT_EQ(replica->getElevation(), owner->getElevation());
  EXPECT_EQ(replica->getFlutterPhase(), owner->getFlutterPhase());
  EXPECT_NEAR(replica->getSockHeading(), 270.0f * WINDSOCK_DEGREE, HEADING_SWING);
  CPhysicsBody::CCommandMap received;
  // The replica fills the map with its own values for these arguments, so the animation keeps to
  // what it worked out locally.
  replica->receiveNetArguments(received);
  EXPECT_EQ(received.findOrInsert(2).getValue(), replica->getRotationValue());
  EXPECT_EQ(received.findOrInsert(4).getValue(), replica->getElevation());
  // The replica was initialised by hand and belongs to the test, so it is also shut down by hand
  // before its pointer frees it.
  replica->deinit();
}

// The bundled dogfight mission on the server's class table: a sock on each airfield, turned into
// the mission's ground wind of 2 m/s towards 270°.
TEST(WindsockMissionTest, EachAirfieldOfTheDogfightMissionHasASockTurningIntoTheWind)
{
  const std::filesystem::path old = std::filesystem::current_path();
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  // Checked before the current folder and the class table are changed, so leaving here has nothing
  // to restore.
  ASSERT_NE(source, nullptr);
  std::filesystem::current_path(std::filesystem::path(source) / "data");
  // Empties the config pool on entering the data folder, and again at the end, so that configs
  // pooled under one folder are not used under another.
  CCFGPool::inst()->free();
  CGameObjectFactory::setClassTable(&registerObjectClasses);
  {
    // The inner block destroys the world before the class table and the current folder it was
    // loaded with are changed back.
    TestSupport::CLoadedWorld world;
    ASSERT_TRUE(world.loadMission("Multiplayer/Dogfight/example.mission", SNM_SINGLE, true));
    for (int i = 0; i < 250; ++i)
      world.simulateFrame(WINDSOCK_STEP);
    std::vector<CWindsock*> socks;
    for (CGameObject* object : world.getFactory()->getObjectList())
      if (auto* sock = dynamic_cast<CWindsock*>(object))
        socks.push_back(sock);
    ASSERT_EQ(socks.size(), 2u);
    for (CWindsock* sock : socks)
    {
      EXPECT_NEAR(sock->getSockHeading(), 270.0f * WINDSOCK_DEGREE, HEADING_SWING);
      // The mission's wind of 2 m/s gives a tenth of its speed, 0.2.
      EXPECT_NEAR(sock->getElevation(), 0.2f, 0.015f);
    }
    world.unloadMission();
  }
  CGameObjectFactory::setClassTable(nullptr);
  CCFGPool::inst()->free();
  std::filesystem::current_path(old);
}
