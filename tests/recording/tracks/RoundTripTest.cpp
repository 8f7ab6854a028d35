// A recorded run of bodies read back: the replay trackers hold the recorded states within the
// quantisation of the track.
#include "TrackWorld.h"

#include "interfaces/common/CfgReader.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
// Long enough for each change in the run: flags from tick 4, a jump on tick 6, a parent from tick
// 8. One tick more must find the end of the track.
constexpr int ROUND_TRIP_TICKS = 12;

// Stands in for the replay body class that configuration files name.
class CReplayBody : public CPhysicsBody
{
public:
  // The type is fixed to GOT_TRASH whatever was recorded; the tests read the recorded type from
  // the tracker's init data instead.
  CReplayBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_TRASH) {}
};

// Registers the one class that playback asks for by name. The test bodies are built directly and
// need no creator.
void registerReplay(CGameObjectFactory& factory)
{
  factory.registerCreator("CTrackBody", new CNetCreator<CReplayBody>);
}

// What the bodies were given on one tick; the entry for tick t is at index t - 1. A parent of -1
// means none.
struct SRecorded
{
  double m_Position[3];
  float m_Orientation[4];
  float m_Argument;
  std::int32_t m_iParent;
};

// Keeps a plane and a crate in a flat world and records and replays them through one factory. The
// live bodies stay in the world during playback, so the replay bodies have to take other ids.
class RoundTrip : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerReplay);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, 20, m_Dir.file("flat.mission")));
    m_World.join(&m_Plane);
    m_World.join(&m_Crate);
  }
  void TearDown() override
  {
    // The track is closed on the world's thread before the bodies leave. The check for each body
    // covers a SetUp that ended before they joined.
    m_World.onThread([&] { m_Factory.close(); });
    for (CGameObject* body : {static_cast<CGameObject*>(&m_Plane), static_cast<CGameObject*>(&m_Crate)})
      if (m_World.getObject(body->getId()))
        m_World.leave(body);
    m_World.unloadMission();
    m_World.terminate();
  }

  // The order counts: bodies and factory point to the world and must be destroyed before it.
  CDataFolderScope m_Folder;
  CTempDir m_Dir;
  CTrackTestWorld m_World;
  CRecorderFactorySim m_Factory{&m_World};
  CTestBody m_Plane{0x101, &m_World, GOT_PLANE};
  CTestBody m_Crate{0x102, &m_World};
};
} // namespace

TEST_F(RoundTrip, RecordedBodiesReadBackWithinTheQuantisation)
{
  const std::string path = m_Dir.file("run.trk");
  std::vector<SRecorded> recorded;
  m_Plane.addArgument(7, 0.0f, 0x01);
  m_Plane.setCommand(5001, 2.5f, 0);
  // The two commands differ in their flag, which decides the list they are read back in: 5001 in
  // the first, 5002 in the second.
  m_Plane.setCommand(5002, 1.0f, ANIM_REPORT_CHANGE);
  m_World.onThread([&] {
    ASSERT_TRUE(m_Factory.open(path.c_str(), false));
    for (int t = 1; t <= ROUND_TRIP_TICKS; ++t)
    {
      // A slow climb, a jump on tick 6, a turn and an argument running up.
      const double x = 100.0 + 0.00007 * t + (t >= 6 ? 50.0 : 0.0);
      // The climb along x is 0.00007 m a tick, less than the tolerance of 1/8192 m (0.00012).
      // Rounding errors that added up would show, as the sum reaches 0.00084 m by tick 12.
      m_Plane.place(x, 1000.0 + 0.3 * t, -20.0 - 0.01 * t);
      m_Plane.setUpdateCount(t);
      const float angle = 0.05f * float(t);
      // The quaternion takes half angles, so the plane turns 0.1 radians a tick.
      m_Plane.state().m_Orientation = Quatf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
      m_Plane.state().m_Animation[0].setValue(float(t) / ROUND_TRIP_TICKS);
      m_Plane.setFlags(t > 3 ? 1 : 0, 0);
      m_Crate.place(5, 0, 5);
      m_Crate.state().m_iParentId = t >= 8 ? m_Plane.getId() : -1;
      recorded.push_back({{x, 1000.0 + 0.3 * t, -20.0 - 0.01 * t},
                          {0.0f, std::sin(angle), 0.0f, std::cos(angle)},
                          float(t) / ROUND_TRIP_TICKS,
                          m_Crate.state().m_iParentId});
      EXPECT_TRUE(m_Factory.tick());
    }
    m_Factory.close();
  });

  m_World.onThread([&] {
    ASSERT_TRUE(m_Factory.open(path.c_str(), true));
    CRecorder* bodies = m_Factory.getRecorders()[0];
    for (int t = 1; t <= ROUND_TRIP_TICKS; ++t)
    {
      // One playback tick for each recorded one keeps recorded[t - 1] in step with the trackers.
      ASSERT_TRUE(m_Factory.tick()) << t;
      ASSERT_EQ(bodies->getReplayTrackers().size(), 2u);
      auto* plane = dynamic_cast<CPhysicsTracker*>(bodies->getReplayTrackers().at(m_Plane.getId()));
      auto* crate = dynamic_cast<CPhysicsTracker*>(bodies->getReplayTrackers().at(m_Crate.getId()));
      ASSERT_NE(plane, nullptr);
      ASSERT_NE(plane->getBody(), nullptr) << "the replay body was made through the object factory";
      // The recorded id is still in use by the live plane, so the replay has its own; the tracker
      // map is keyed by the recorded id, and getRecordedId() leads back to it.
      EXPECT_NE(plane->getId(), m_Plane.getId());
      EXPECT_EQ(bodies->getRecordedId(plane->getId()), m_Plane.getId());
      const SRecorded& want = recorded[std::size_t(t - 1)];
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(plane->getPosition()[axis], want.m_Position[axis], 1.0 / 8192) << t << " axis " << axis;
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(plane->getOrientation()[i], want.m_Orientation[i], 1.0 / 32767) << t;
      // Arguments are sampled on odd ticks and kept in between.
      const SRecorded& sampled = recorded[std::size_t((t - 1) / 2 * 2)];
      ASSERT_EQ(plane->getAnimation().size(), 1);
      EXPECT_EQ(plane->getAnimation()[0].m_iId, 7);
      EXPECT_EQ(plane->getAnimation()[0].m_uFlags, 0x01);
      // On tick 6 the index is 5 / 2 * 2 = 4, the entry of tick 5, so 5/12 is expected and not
      // 6/12.
      EXPECT_NEAR(plane->getAnimation()[0].m_fValue, sampled.m_Argument, 1.0 / 65535) << t;
      EXPECT_EQ(plane->getInfoFlags(), t > 3 ? 1 : 0);
      // The parent is given as the recorded id, 0x101, not as the id of the plane's replay.
      EXPECT_EQ(crate->getParentId(), want.m_iParent) << t;
      EXPECT_EQ(plane->getInit().m_sGameObjectType, std::to_string(m_Plane.getGameObjectType()));
    }
    auto* plane = dynamic_cast<CPhysicsTracker*>(bodies->getReplayTrackers().at(m_Plane.getId()));
    ASSERT_EQ(plane->getCommandsA().size(), 1);
    EXPECT_EQ(plane->getCommandsA()[0].m_iId, 5001);
    EXPECT_FLOAT_EQ(plane->getCommandsA()[0].m_fValue, 2.5f);
    ASSERT_EQ(plane->getCommandsB().size(), 1);
    EXPECT_EQ(plane->getCommandsB()[0].m_iId, 5002);
    EXPECT_EQ(plane->getCommandsB()[0].m_uFlags, ANIM_REPORT_CHANGE);
    // A thirteenth tick fails: this is how playback reports the end of the track.
    EXPECT_FALSE(m_Factory.tick());
    m_Factory.close();
  });
}

namespace
{
// A body with hit decals, as controlled bodies carry them.
class CDecalBody : public CTestBody, public CDecalsContainer
{
public:
  // The decals are set up in the constructor's body because m_Config, a member, does not exist yet
  // while the base classes are built. init() is given its address, so the settings live as long as
  // the body.
  CDecalBody(std::int32_t gid, IObjectWorld* world) : CTestBody(gid, world, GOT_PLANE)
  {
    m_Config.LoadFromText("EnabledDecals = 1\n", "Decals.txt");
    CDecalsContainer::init(&m_Config, this);
  }
  CDecalsContainer* getDecals() override { return this; }

private:
  CFGREADER m_Config;
};

// Reads a float from the raw bytes of a decal set. The copy avoids any demand on alignment; the
// offset is in bytes and is not checked, so offset + 4 must lie within the set.
float floatAt(const CPhysicsTracker::CDecalSet& set, std::size_t offset)
{
  float value = 0.0f;
  std::memcpy(&value, set.data() + offset, sizeof(value));
  return value;
}
} // namespace

// Changes a skin and adds holes in the middle of the recording, and checks that the replay shows
// each change from its own tick on, not earlier.
TEST_F(RoundTrip, MissionObjectNamesSkinsAndDecalsReadBack)
{
  const std::string path = m_Dir.file("names.trk");
  // A name longer than its 31-character field is cut, and not written again every tick.
  m_Plane.setMissionObjectName("Red 1 of the second squadron, leader");
  m_Plane.setSkin("fighter_a_winter");
  CDecalBody holed(0x103, &m_World);
  m_World.join(&holed);
  const float second[3] = {0.0f, 1.0f, 0.0f}, third[3] = {1.0f, 0.0f, 0.0f};
  std::vector<std::size_t> chunkSizes;
  m_World.onThread([&] {
    ASSERT_TRUE(m_Factory.open(path.c_str(), false));
    for (int t = 1; t <= 8; ++t)
    {
      // The first hole comes after two ticks without any, so that the track also covers a body
      // with no decals.
      if (t == 3)
      {
        const float at[3] = {0.5f, 0.25f, -1.0f};
        holed.addDecal(at, second, third, nullptr, 7, 0.2f, 2);
      }
      if (t == 5)
      {
        m_Plane.setSkin("fighter_a_summer");
        const float at[3] = {-0.5f, 0.0f, 2.0f};
        holed.addDecal(at, second, third, nullptr, 9, 0.3f, 1);
      }
      EXPECT_TRUE(m_Factory.tick());
    }
    m_Factory.close();
  });

  m_World.onThread([&] {
    ASSERT_TRUE(m_Factory.open(path.c_str(), true));
    CRecorder* bodies = m_Factory.getRecorders()[0];
    // Finds a tracker by the live body's id; at() throws if the body was not recorded.
    const auto tracker = [&](const CPhysicsBody& body) {
      return dynamic_cast<CPhysicsTracker*>(bodies->getReplayTrackers().at(body.getId()));
    };
    for (int t = 1; t <= 8; ++t)
    {
      ASSERT_TRUE(m_Factory.tick()) << t;
      const SPhysicsInit& plane = tracker(m_Plane)->getInit();
      EXPECT_STREQ(plane.m_sMissionObjectName, "Red 1 of the second squadron, l") << t;
      EXPECT_STREQ(plane.m_sSkin, t < 5 ? "fighter_a_winter" : "fighter_a_summer") << t;
      const auto& decals = tracker(holed)->getDecals();
      // Before the first hole the tracker has no decal set at all, not an empty one.
      if (t < 3)
      {
        EXPECT_EQ(decals, nullptr) << t;
        continue;
      }
      ASSERT_NE(decals, nullptr) << t;
      // Header: the changes counter; entry 0 the first hole, entry 1 the second from tick 5.
      EXPECT_EQ((*decals)[0], t < 5 ? 1 : 2) << t;
      EXPECT_EQ((*decals)[1], 0) << t;
      // Entries begin after the 4-byte header, each with its 16-bit id, here the 7 passed to
      // addDecal().
      EXPECT_EQ(fieldAt<std::uint16_t>(std::vector<std::uint8_t>(decals->begin(), decals->end()), 4), 7);
      EXPECT_EQ((*decals)[4 + 2], 2) << "material";
      EXPECT_FLOAT_EQ(floatAt(*decals, 4 + 4), 0.2f);
      EXPECT_FLOAT_EQ(floatAt(*decals, 4 + 8), 0.5f);
      EXPECT_FLOAT_EQ(floatAt(*decals, 4 + 16), -1.0f);
      // The second vector (0, 1, 0) starts at byte 20 of the entry, so its y is at 24 and reads
      // -1.
      EXPECT_FLOAT_EQ(floatAt(*decals, 4 + 24), -1.0f) << "the second vector is stored negated";
      // Entries are 56 bytes long, so this is the id of entry 1: 0xFFFF while it is unused, 9 from
      // tick 5.
      EXPECT_EQ(fieldAt<std::uint16_t>(std::vector<std::uint8_t>(decals->begin(), decals->end()), 4 + 56),
                t < 5 ? 0xFFFF : 9)
        << t;
    }
    m_Factory.close();
  });
  // The body is local to the test and must be out of the world before it is destroyed.
  m_World.leave(&holed);
}
