// The camera track: the single camera object, its state block, the field-of-view and
// orientation codes, and a recorded view read back.
#include "TrackWorld.h"

#include "recording/tracks/CameraTracker.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/recording/tracks/fuzz/ReplayWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
// Byte offset of the first tick's marker, behind the file header; the offsets in the first test
// count from here.
constexpr std::size_t FIRST_TICK = 20;
constexpr float SIXTY_DEGREES = 1.0471976f;

class CameraTrack : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f)); }
  void TearDown() override
  {
    // The factory is closed on the world's thread, where it was used, and before that thread ends.
    m_World.onThread([&] { m_Factory.close(); });
    m_World.terminate();
  }
  // Records ticks with a still view at (1, 2, 3), identity rotation, 60 degrees; the bytes.
  std::vector<std::uint8_t> record(int ticks)
  {
    // The view and the recorder are touched only on the world's thread. An ASSERT in this lambda
    // leaves the lambda alone, so record still goes on to read the file.
    m_World.onThread([&] {
      SViewState& view = m_World.getViewState();
      view.m_Position[0] = 1.0;
      view.m_Position[1] = 2.0;
      view.m_Position[2] = 3.0;
      std::fill(std::begin(view.m_Matrix), std::end(view.m_Matrix), 0.0);
      // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix.
      view.m_Matrix[0] = view.m_Matrix[5] = view.m_Matrix[10] = view.m_Matrix[15] = 1.0;
      view.m_fFov = SIXTY_DEGREES;
      ASSERT_TRUE(m_Factory.open(m_Dir.file("camera.tc").c_str(), false));
      for (int t = 0; t < ticks; ++t)
        EXPECT_TRUE(m_Factory.tick());
      m_Factory.close();
    });
    return readAll(m_Dir.file("camera.tc"));
  }
  // The replay camera after the first playback tick.
  const CCameraTracker* playBack()
  {
    // The camera found here belongs to the factory, which stays open on return, so the pointer is
    // good only until TearDown closes it. It stays null if a check inside the lambda fails.
    const CCameraTracker* camera = nullptr;
    m_World.onThread([&] {
      ASSERT_TRUE(m_Factory.open(m_Dir.file("camera.tc").c_str(), true));
      ASSERT_TRUE(m_Factory.tick());
      const auto& replay = m_Factory.getRecorders().at(0)->getReplayTrackers();
      ASSERT_EQ(replay.size(), 1u);
      camera = dynamic_cast<const CCameraTracker*>(replay.begin()->second);
    });
    return camera;
  }

  CTempDir m_Dir;
  CTrackTestWorld m_World;
  // Declared after the world whose address it takes, so it is destroyed before it.
  CRecorderFactoryCameras m_Factory{&m_World};
};
} // namespace

TEST_F(CameraTrack, StillOutsideViewWritesItsStateOnce)
{
  const std::vector<std::uint8_t> bytes = record(3);
  EXPECT_EQ(fieldAt<std::uint8_t>(bytes, 12), 1u) << "one recorder";
  EXPECT_EQ(fieldAt<std::uint8_t>(bytes, FIRST_TICK), 0u);
  // 6 is 2 for created plus 4 for updated. The created section follows with its count, the object
  // id and the record's size, then the updated section with its own count.
  EXPECT_EQ(fieldAt<std::uint8_t>(bytes, FIRST_TICK + 1), 6u) << "created and updated";
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, FIRST_TICK + 2), 1u);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, FIRST_TICK + 4), 0xFFFFFFFFu) << "the camera is object -1";
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, FIRST_TICK + 8), 0u) << "an empty creation record";
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, FIRST_TICK + 10), 1u);
  // Each later tick: the marker, flags 4 and an updated section without entries.
  const std::vector<std::uint8_t> still = {0, 4, 0, 0, 0, 4, 0, 0};
  ASSERT_GT(bytes.size(), still.size());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 8, bytes.end()), still);

  const CCameraTracker* camera = playBack();
  ASSERT_NE(camera, nullptr);
  EXPECT_DOUBLE_EQ(camera->getViewRecord().m_Position[1], 2.0);
  EXPECT_DOUBLE_EQ(camera->getViewRecord().m_Position[2], 3.0);
  // The angle went through a 16-bit code, so it comes back as about 1.04711 instead of 1.0471976.
  EXPECT_NEAR(camera->getViewRecord().m_fFov, 1.0471, 1e-4);
  EXPECT_FLOAT_EQ(camera->getOrientation()[3], 1.0f);
  EXPECT_FALSE(camera->isInsideView());
}

// No camera of the dedicated server is an inside view: the recorders ask the world for its view,
// and a world of replay bodies reports one.
TEST(CameraTrackInside, InsideViewWritesItsFlagEveryTick)
{
  CTempDir dir;
  CReplayWorld world;
  world.m_View.m_Position[1] = 2.0;
  // Here the rotation is a 3x3 matrix, so its diagonal sits at 0, 4 and 8.
  world.m_View.m_Rotation[0] = world.m_View.m_Rotation[4] = world.m_View.m_Rotation[8] = 1.0;
  world.m_View.m_fFov = SIXTY_DEGREES;
  world.m_View.m_bInside = true;
  CRecorderFactoryCameras factory(&world);
  const auto record = [&](int ticks)
  {
    EXPECT_TRUE(factory.open(dir.file("camera.tc").c_str(), false));
    for (int t = 0; t < ticks; ++t)
      EXPECT_TRUE(factory.tick());
    factory.close();
    return readAll(dir.file("camera.tc"));
  };
  const std::vector<std::uint8_t> two = record(2);
  const std::vector<std::uint8_t> three = record(3);
  // Both runs record the same view, so the extra length of the longer file is the size of one
  // later tick.
  const std::size_t tick = three.size() - two.size();
  ASSERT_GT(tick, 4u) << "an updated entry every tick";
  const std::vector<std::uint8_t> block = {1, 0, 0, 0, 0x08, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(three.end() - 6, three.end()), block) << "the one-byte block, no channels";
  // The second byte of the last tick holds its flags: 4 means updated only, with the camera not
  // created again.
  EXPECT_EQ(three[three.size() - tick + 1], 4u);
  ASSERT_TRUE(factory.open(dir.file("camera.tc").c_str(), true));
  ASSERT_TRUE(factory.tick());
  const auto& replay = factory.getRecorders().at(0)->getReplayTrackers();
  ASSERT_EQ(replay.size(), 1u);
  const auto* camera = dynamic_cast<const CCameraTracker*>(replay.begin()->second);
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->isInsideView());
  EXPECT_DOUBLE_EQ(camera->getViewRecord().m_Position[1], 2.0);
  factory.close();
}

TEST(CameraCodes, FieldOfViewOrientationAndTheTraceMethod)
{
  // The code fits a full scale of 3.14, not pi: 1.0471976 / 3.14 * 32767 is 10927.87, cut to
  // 10927, while pi would give 10922.
  EXPECT_EQ(CCameraTracker::packFov(SIXTY_DEGREES), 10927);
  EXPECT_NEAR(CCameraTracker::unpackFov(10927), 1.0471, 1e-4);
  // Angles beyond the scale are held at its ends instead of wrapping, and the lower end is -32767,
  // not -32768.
  EXPECT_EQ(CCameraTracker::packFov(10.0f), 32767);
  EXPECT_EQ(CCameraTracker::packFov(-10.0f), -32767);
  const float identity[4] = {0, 0, 0, 1};
  std::uint32_t words[2];
  CPhysicsTracker::packOrientation(identity, words);
  EXPECT_EQ(words[0], 0u);
  // The last component, 1, fills the upper half of the second word as 32767; the other three
  // halves are zero.
  EXPECT_EQ(words[1], 32767u << 16);
  // The three half turns have a trace of -1, so the quaternion's last component is 0 and a method
  // that divides by it would fail; each has a different largest diagonal element. The quarter turn
  // about z has trace 1 and gives sqrt(2) / 2 = 0.7071 for both z and the last component.
  const struct
  {
    double m_Matrix[9];
    float m_Q[4];
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 1}},
      {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0}},
      {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 1, 0, 0}},
      {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 1, 0}},
      {{0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}},
  };
  for (const auto& c : cases)
  {
    float q[4];
    CCameraTracker::matrixToQuaternion(c.m_Matrix, q);
    // A quaternion and its negative mean the same rotation, but this comparison also fixes the
    // sign.
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(q[i], c.m_Q[i], 1e-6) << i;
  }
}
