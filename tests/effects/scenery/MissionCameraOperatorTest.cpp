// The mission's camera operator made through the object factory: a way point played at its speed,
// a path file of key frames in the operator's frame, the camera-parameter command's layout, the
// state block after the placement block as a replica reads it, and the bundled dogfight mission's
// operator set up from its element.
#include "RegisteredClasses.h"
#include "ai/aircraft/CameraOperatorMonitor.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetPacket.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "simulation/CameraOperator.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace SimulationSystem;

namespace
{
// 50 steps make one second of path time.
constexpr float CAMERA_OPERATOR_STEP = 0.02f;

// The owner's operator is made by the world and stepped alone, so a path advances by exactly the
// steps a test asks for. Replicas are built by hand outside the factory, and the tests shut them
// down themselves.
class MissionCameraOperatorTest : public TestSupport::CObjectFolderTest
{
protected:
  MissionCameraOperatorTest() : CObjectFolderTest("kalvex_camera_operator_") {}
  CSimulationThread& world() override { return m_World; }

  // The file must exist before an operator is made from it, and the factory can be had only once
  // the world is loaded.
  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("CameraOperator.txt", "class_name = CCameraOperator\n");
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CCameraOperator", new CNetCreator<CCameraOperator>);
  }

  CCameraOperator* make()
  {
    auto* made = dynamic_cast<CCameraOperator*>(
      m_World.createObject("LuaScripts/WorldObjects/CameraOperator.txt", 0, nullptr));
    EXPECT_NE(made, nullptr);
    return made;
  }
  // A peer's operator as the network makes it.
  std::unique_ptr<CCameraOperator> replica()
  {
    // Index 9 of peer 5, that is 9221. The replica mark is set before init, as it has to be in
    // force when init runs.
    auto made = std::make_unique<CCameraOperator>(std::int32_t(9u << 10 | 5u), 0, &m_World);
    made->setNetworkReplica();
    EXPECT_TRUE(made->init(m_World.getObjectConfig("LuaScripts/WorldObjects/CameraOperator.txt"), nullptr));
    return made;
  }
  static void steps(CCameraOperator& camera, int count)
  {
    for (int i = 0; i < count; ++i)
      camera.update(CAMERA_OPERATOR_STEP);
  }
  // The way point's 48 bytes: three doubles for the position, the rotation as x, y, z, w from byte
  // 24, the speed at 40 and the field of view at 44.
  static std::vector<std::uint8_t> wayTo(double x, double y, double z, const float (&rotation)[4], float speed,
                                         float fov)
  {
    std::vector<std::uint8_t> bytes(48);
    const double position[3] = {x, y, z};
    std::memcpy(bytes.data(), position, 24);
    std::memcpy(bytes.data() + 24, rotation, 16);
    std::memcpy(bytes.data() + 40, &speed, 4);
    std::memcpy(bytes.data() + 44, &fov, 4);
    return bytes;
  }
  // The placement block and the state block as the owner sends them.
  static void written(CCameraOperator& camera, CNetPacket& packet)
  {
    // The packet is opened before the blocks are written and closed afterwards, which leaves it
    // ready to be read.
    packet.open();
    camera.writePlacement(&packet);
    packet.close();
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
};
} // namespace

TEST_F(MissionCameraOperatorTest, AWayPointPlaysAtItsSpeedAndEndsOnce)
{
  CCameraOperator* camera = make();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->getObjectType(), GOT_CAMERAOPERATOR);
  EXPECT_EQ(camera->getFov(), 90.0);
  EXPECT_EQ(camera->getPoseMode(), CCameraOperator::POSE_FIXED);
  EXPECT_FALSE(camera->isPathFinished()) << "no keys yet";
  // The pose at the time of the command becomes the first key, so it is set before the command is
  // given.
  camera->setPosition(100.0, 50.0, 200.0);
  // The square root of one half in y and w is a turn of 90 degrees about the vertical.
  const float s = std::sqrt(0.5f);
  camera->executeCommand(CCameraOperator::CMD_WAYTO, wayTo(200.0, 50.0, 200.0, {0.0f, s, 0.0f, s}, 50.0f, 30.0f).data(),
                         48);
  // Key 0 is the starting pose and takes no time. Key 1 is the target, and its duration is the
  // distance over the speed.
  ASSERT_EQ(camera->getKeys().size(), 2u);
  EXPECT_EQ(camera->getKeys()[0].m_fDuration, 0.0f);
  EXPECT_FLOAT_EQ(camera->getKeys()[1].m_fDuration, 2.0f) << "100 m at 50 m/s";
  EXPECT_TRUE(camera->isPlaying());
  EXPECT_TRUE(camera->isPlacementDirty()) << "the command is sent with the next step";
  // One of the two seconds. The field of view is then half-way too: (90 + 30) / 2 = 60.
  steps(*camera, 50);
  EXPECT_NEAR(camera->getPathTime(), 1.0, 1e-5);
  EXPECT_NEAR(camera->getPosition()[0], 150.0, 1e-3) << "half-way after 1 s";
  EXPECT_NEAR(camera->getFov(), 60.0, 1e-3);
  // The rotation runs along the arc between the two keys, so half-way it is 45 degrees about the
  // vertical.
  const Math::Rotation3<float> half = Math::slerp(Math::Rotation3<float>{}, Math::Rotation3<float>{0.0f, s, 0.0f, s}, 0.5f);
  EXPECT_NEAR(camera->getRotation().y, half.y, 1e-4f);
  EXPECT_NEAR(camera->getRotation().w, half.w, 1e-4f);
  EXPECT_FALSE(camera->isPathFinished());
  // 50 steps would reach the end exactly. One more makes up for rounding in the summed time, so
  // the path has surely ended.
  steps(*camera, 51);
  EXPECT_FALSE(camera->isPlaying());
  EXPECT_TRUE(camera->isPathFinished());
  // Compared exactly: at the end the pose is the last key's, not a value blended close to it.
  EXPECT_EQ(camera->getPosition()[0], 200.0) << "the last key";
  EXPECT_EQ(camera->getFov(), 30.0);
  EXPECT_TRUE(camera->isPlacementDirty()) << "where the path ended is sent with the next step";
  // The mark set at the end of the path lasts for one step and is not set again, although the
  // camera stays on the last key.
  steps(*camera, 1);
  EXPECT_FALSE(camera->isPlacementDirty()) << "once";
  EXPECT_EQ(camera->getPoseMode(), CCameraOperator::POSE_FIXED) << "the commands leave the pose mode";

  // Speed 0 counts as 0.000001 m/s: the pose barely leaves the first key.
  camera->executeCommand(CCameraOperator::CMD_WAYTO, wayTo(300.0, 50.0, 200.0, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 30.0f).data(),
                         48);
  // 100 m at 0.000001 m/s take about 100 million seconds. The expected value goes through the
  // float 1e-6 so that it is rounded like the real one.
  EXPECT_FLOAT_EQ(camera->getKeys()[1].m_fDuration, float(100.0 / double(1e-6f)));
  steps(*camera, 50);
  EXPECT_NEAR(camera->getPosition()[0], 200.0, 1e-4);
  // Cut short, a command changes nothing.
  camera->executeCommand(CCameraOperator::CMD_WAYTO, wayTo(0.0, 0.0, 0.0, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 1.0f).data(), 47);
  // The previous command's target is still the second key: 47 bytes are one short of a way point,
  // so nothing was read from them.
  EXPECT_EQ(camera->getKeys()[1].m_Position[0], 300.0);
}

TEST_F(MissionCameraOperatorTest, APathFilePlaysItsKeysInTheOperatorsFrame)
{
  // The file is written to the working directory, where the path command looks for the bare name.
  // Coordinates that a key leaves out count as 0.
  std::ofstream("path.txt") << "[cam]\n x = 0\n fov = 40\n speed = 1\n[end]\n"
                               "[cam]\n x = 10\n fov = 50\n speed = 2\n[end]\n"
                               "[cam]\n x = 20\n z = 5\n euler = 0, 0, 0, 1\n fov = 60\n speed = 3\n[end]\n"
                               "[cam]\n x = 30\n fov = 70\n speed = 4\n[end]\n"
                               "[cam]\n x = 40\n y = 2\n fov = 80\n speed = 5\n[end]\n";
  CCameraOperator* camera = make();
  ASSERT_NE(camera, nullptr);
  // The frame: at (1000, 100, 2000), turned 90° about the vertical by command 16 (w, x, y, z).
  std::vector<std::uint8_t> parameters(62, 0);
  // In this command the rotation has w first, unlike in the way point, so a quarter turn about the
  // vertical is s, 0, s, 0. It is given before the path because the keys are turned into this
  // frame as the file is loaded.
  const double at[3] = {1000.0, 100.0, 2000.0};
  const float s = std::sqrt(0.5f);
  const float wxyz[4] = {s, 0.0f, s, 0.0f};
  std::memcpy(parameters.data(), at, 24);
  std::memcpy(parameters.data() + 24, wxyz, 16);
  camera->executeCommand(CCameraOperator::CMD_SET_CAMERA_PARAMETER, parameters.data(), parameters.size());
  const char name[] = "path.txt";
  // The size of the array counts the terminating zero, so the name is sent with its end.
  camera->executeCommand(CCameraOperator::CMD_SET_CAMERA_PATH, reinterpret_cast<const std::uint8_t*>(name), sizeof(name));
  EXPECT_EQ(camera->getPathName(), "path.txt");
  ASSERT_EQ(camera->getKeys().size(), 5u);
  // Every segment lasts 0.04 s, whatever speed its key gives. The speeds 1 to 5 are kept in the
  // keys but do not set the durations.
  const float durations[5] = {0.0f, 0.04f, 0.04f, 0.04f, 0.04f};
  for (int i = 0; i < 5; ++i)
  {
    const CCameraOperator::SKey& key = camera->getKeys()[std::size_t(i)];
    EXPECT_EQ(key.m_fDuration, durations[i]);
    EXPECT_EQ(key.m_fFov, 40.0f + 10.0f * float(i));
    EXPECT_EQ(key.m_fSpeed, float(i + 1));
    // Turned a quarter about the vertical, the frame's x axis is the world's z, its z the world's −x.
    EXPECT_NEAR(key.m_Position[0], 1000.0 - (i == 2 ? 5.0 : 0.0), 1e-5) << i;
    // Key 2 at x = 20, z = 5 in the frame shows both axes: it lands at 1000 − 5 = 995 in x and
    // 2000 + 20 = 2020 in z.
    EXPECT_NEAR(key.m_Position[2], 2000.0 + 10.0 * i, 1e-5) << i;
    // The keys have no turn of their own, so each ends up with the frame's rotation.
    EXPECT_NEAR(key.m_Rotation.y, double(s), 1e-6) << "each key turned with the frame";
  }
  // A turn about the vertical leaves height alone, so the key's 2 is simply added to the frame's
  // 100.
  EXPECT_NEAR(camera->getKeys()[4].m_Position[1], 102.0, 1e-5);
  // Four segments of 0.04 s: 0.16 s, eight steps.
  steps(*camera, 7);
  EXPECT_TRUE(camera->isPlaying());
  // Seven steps are 0.14 s and still inside the path. Two more bring it to 0.18 s, one step past
  // the end to allow for rounding.
  steps(*camera, 2);
  EXPECT_TRUE(camera->isPathFinished());
  EXPECT_EQ(camera->getFov(), 80.0);

  // A replica plays no path command; a name that leaves the data folder loads nothing.
  auto copy = replica();
  copy->executeCommand(CCameraOperator::CMD_SET_CAMERA_PATH, reinterpret_cast<const std::uint8_t*>(name), sizeof(name));
  EXPECT_TRUE(copy->getKeys().empty());
  // Seen from the inner folder this name leads to the file that was loaded before. It exists and
  // can be read, so nothing but the way out of the folder can be the ground for refusing it.
  const char outside[] = "../path.txt";
  std::filesystem::create_directory("inner");
  std::filesystem::current_path("inner");
  camera->executeCommand(CCameraOperator::CMD_SET_CAMERA_PATH, reinterpret_cast<const std::uint8_t*>(outside),
                         sizeof(outside));
  // The working directory is put back before the checks, so later relative names start from the
  // test's folder again.
  std::filesystem::current_path("..");
  // The refused name also clears the five keys of the path before it. Without keys the path does
  // not count as finished.
  EXPECT_TRUE(camera->getKeys().empty());
  EXPECT_FALSE(camera->isPathFinished());
  copy->deinit();
}

TEST_F(MissionCameraOperatorTest, TheStateBlockFollowsThePlacementAndAReplicaTakesThePose)
{
  CCameraOperator* camera = make();
  ASSERT_NE(camera, nullptr);
  camera->setPosition(1.5, 2.5, 3.5);
  camera->setFov(60.0f);
  // 1 and 4 fit the block's five places, 0 to 4. 5 does not, and is added to show that it stays
  // out.
  camera->addCoalition(1);
  camera->addCoalition(4);
  camera->addCoalition(5);
  // The parameter command's 62 bytes: position at 0, rotation with w first at 24, a 16-bit speed
  // at 40, field of view at 44, view type at 48, two target ids at 52 and 56, and single flag
  // bytes at 60 and 61. The gaps between them stay 0.
  std::vector<std::uint8_t> parameters(62, 0);
  const double at[3] = {10.0, 20.0, 30.0};
  const float wxyz[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  // A negative speed shows that the 16 bits are read as a signed number.
  const std::int16_t speed = -7;
  const float fov = 45.0f;
  const std::int32_t targets[2] = {1234, 5678};
  std::memcpy(parameters.data(), at, 24);
  std::memcpy(parameters.data() + 24, wxyz, 16);
  std::memcpy(parameters.data() + 40, &speed, 2);
  std::memcpy(parameters.data() + 44, &fov, 4);
  parameters[48] = 5;
  std::memcpy(parameters.data() + 52, targets, 8);
  parameters[60] = 1;
  parameters[61] = 1;
  // The command overrides the position and field of view set above, so the block must show 10 and
  // 45, not 1.5 and 60.
  camera->executeCommand(CCameraOperator::CMD_SET_CAMERA_PARAMETER, parameters.data(), parameters.size());
  EXPECT_EQ(camera->getViewType(), 5);
  EXPECT_EQ(camera->getViewTarget(), 1234);
  EXPECT_EQ(camera->getViewSecondTarget(), 5678);
  EXPECT_EQ(camera->getSpeed(), -7.0);

  CNetPacket packet;
  written(*camera, packet);
  // The state block has a fixed 208 bytes and starts right behind the placement block, so its
  // offsets below count from there.
  ASSERT_EQ(packet.size(), CStaticBody::PLACEMENT_PACKET_SIZE + 208);
  const std::uint8_t* block = packet.data() + CStaticBody::PLACEMENT_PACKET_SIZE;
  std::int32_t word = 0;
  std::memcpy(&word, block, 4);
  EXPECT_EQ(word, 1) << "the fixed pose";
  double x = 0.0;
  std::memcpy(&x, block + 136, 8);
  EXPECT_EQ(x, 10.0);
  float value = 0.0f;
  std::memcpy(&value, block + 172, 4);
  EXPECT_EQ(value, 0.5f) << "w last";
  std::memcpy(&value, block + 180, 4);
  // The speed leaves as a float, although the command brought it as a 16-bit integer.
  EXPECT_EQ(value, -7.0f);
  std::memcpy(&value, block + 184, 4);
  EXPECT_EQ(value, 45.0f);
  std::memcpy(&word, block + 192, 4);
  EXPECT_EQ(word, 1234);
  EXPECT_EQ(block[200], 1);
  EXPECT_EQ(block[201], 1);
  // Bytes 202 to 207 close the block. Coalitions 1 and 4 are set, and the last byte stays 0
  // although coalition 5 was added.
  const std::uint8_t coalitions[6] = {0, 1, 0, 0, 1, 0};
  EXPECT_EQ(std::memcmp(block + 202, coalitions, 6), 0) << "coalitions 0..4, then the reserved byte";

  auto copy = replica();
  // The replica reads the very packet that the owner wrote, so both sides of the layout are held
  // against each other.
  copy->readPlacement(&packet);
  EXPECT_EQ(copy->getPosition()[2], 30.0);
  EXPECT_EQ(copy->getRotation().x, 0.5f);
  EXPECT_EQ(copy->getFov(), 45.0);
  EXPECT_EQ(copy->getViewType(), 5);
  EXPECT_EQ(copy->getViewSecondTarget(), 5678);
  EXPECT_TRUE(copy->isInputFrozen());
  EXPECT_TRUE(copy->getCoalitions().hasCoalition(1));
  EXPECT_TRUE(copy->getCoalitions().hasCoalition(4));
  EXPECT_FALSE(copy->getCoalitions().hasCoalition(0));
  // The pose must also reach the state that the rest of the world sees, not just the operator's
  // own getters.
  SWorldState state;
  copy->getWorldState(state);
  EXPECT_EQ(state.m_Position[0], 10.0);
  EXPECT_EQ(state.m_Orientation.w, 0.5f);

  // A block cut short, or with a pose that is no number, changes nothing.
  CNetPacket cut(SNetPacketHeader{}, packet.data(), std::size_t(packet.size() - 1));
  camera->setPosition(99.0, 0.0, 0.0);
  // A fresh replica still has position 0 and a field of view of 90, so whatever it took from a
  // refused packet would show.
  auto second = replica();
  second->readPlacement(&cut);
  EXPECT_EQ(second->getPosition()[0], 0.0);
  std::vector<std::uint8_t> bad(packet.data(), packet.data() + packet.size());
  // Only the x of the state block's position is replaced. The field of view in the same block is a
  // valid 45, and that it stays 90 proves the block is refused as a whole.
  const double nan = std::nan("");
  std::memcpy(bad.data() + CStaticBody::PLACEMENT_PACKET_SIZE + 136, &nan, 8);
  CNetPacket poisoned(SNetPacketHeader{}, bad.data(), bad.size());
  second->readPlacement(&poisoned);
  EXPECT_EQ(second->getPosition()[0], 0.0);
  EXPECT_EQ(second->getFov(), 90.0);

  // View type 7 is the operator's own view.
  parameters[48] = 7;
  // The bytes still name 1234 and 5678 as targets. For view type 7 both are passed over: the first
  // becomes the operator's own id and the second −1.
  camera->executeCommand(CCameraOperator::CMD_SET_CAMERA_PARAMETER, parameters.data(), parameters.size());
  EXPECT_EQ(camera->getViewType(), 7);
  EXPECT_EQ(camera->getViewTarget(), camera->getId());
  EXPECT_EQ(camera->getViewSecondTarget(), -1);
  copy->deinit();
  second->deinit();
}

// The bundled dogfight mission's "Bridge camera" element on the server's class table.
TEST(MissionCameraOperatorSetupTest, TheDogfightMissionsElementPlacesItsOperator)
{
  const std::filesystem::path old = std::filesystem::current_path();
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // The mission is opened by a relative name, so the data folder has to be the working directory
  // until the world is gone.
  std::filesystem::current_path(std::filesystem::path(source) / "data");
  CCFGPool::inst()->free();
  // The full class table is needed here because the mission places objects of many classes. It is
  // set before loading and taken away after the world has been destroyed.
  CGameObjectFactory::setClassTable(&registerObjectClasses);
  {
    TestSupport::CLoadedWorld world;
    ASSERT_TRUE(world.loadMission("Multiplayer/Dogfight/example.mission", SNM_SINGLE, true));
    std::vector<CCameraOperator*> cameras;
    // The operator is picked out by its class, and the count below makes sure that the first one
    // found is the only one.
    for (CGameObject* object : world.getFactory()->getObjectList())
      if (auto* camera = dynamic_cast<CCameraOperator*>(object))
        cameras.push_back(camera);
    ASSERT_EQ(cameras.size(), 1u);
    const CCameraOperator& camera = *cameras[0];
    EXPECT_EQ(camera.getPosition()[0], 2100.0);
    EXPECT_EQ(camera.getPosition()[1], 60.0) << "a camera keeps its height";
    EXPECT_EQ(camera.getPosition()[2], 4800.0);
    EXPECT_EQ(camera.getFov(), 60.0);
    EXPECT_EQ(camera.getCoalitions().list(), (std::vector<int>{1, 2}));
    // A w of 1 is the rotation that turns nothing, so the operator looks along the default
    // direction.
    EXPECT_EQ(camera.getRotation().w, 1.0f);
    // The cast on the pointer checks the monitor's class, so a missing monitor fails here as well
    // as one of another kind.
    EXPECT_NE(dynamic_cast<const CCameraOperatorMonitor*>(camera.getCommandMonitor()), nullptr)
      << "the mission's orders reach it through its monitor";
    // One frame runs the whole mission with the operator in it before the mission is unloaded.
    world.simulateFrame(CAMERA_OPERATOR_STEP);
    world.unloadMission();
  }
  CGameObjectFactory::setClassTable(nullptr);
  CCFGPool::inst()->free();
  std::filesystem::current_path(old);
}
