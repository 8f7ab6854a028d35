// A recorded run of bodies read back: the replay trackers hold the recorded states within the
// quantisation of the track.
#include "TrackWorld.h"

#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
constexpr int TICKS = 12;

// Stands in for the replay body class that configuration files name.
class CReplayBody : public CPhysicsBody
{
public:
  CReplayBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_TRASH) {}
};

void registerReplay(CGameObjectFactory& factory)
{
  factory.registerCreator("CTrackBody", new CNetCreator<CReplayBody>);
}

struct SRecorded
{
  double m_Position[3];
  float m_Orientation[4];
  float m_Argument;
  std::int32_t m_iParent;
};

class RoundTrip : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerReplay);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_World.setFactory(new CGameObjectFactory(&m_World, "LuaScripts/WorldObjects/"));
    m_World.join(&m_Plane);
    m_World.join(&m_Crate);
  }
  void TearDown() override
  {
    m_World.onThread([&] { m_Factory.close(); });
    for (CGameObject* body : {static_cast<CGameObject*>(&m_Plane), static_cast<CGameObject*>(&m_Crate)})
      if (m_World.getObject(body->getId()))
        m_World.leave(body);
    m_World.terminate();
    delete m_World.getFactory();
    m_World.setFactory(nullptr);
  }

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
  m_Plane.setCommand(5002, 1.0f, ANIM_REPORT_CHANGE);
  m_World.onThread([&] {
    ASSERT_TRUE(m_Factory.open(path.c_str(), false));
    for (int t = 1; t <= TICKS; ++t)
    {
      // A slow climb, a jump on tick 6, a turn and an argument running up.
      const double x = 100.0 + 0.00007 * t + (t >= 6 ? 50.0 : 0.0);
      m_Plane.place(x, 1000.0 + 0.3 * t, -20.0 - 0.01 * t);
      m_Plane.setUpdateCount(t);
      const float angle = 0.05f * float(t);
      m_Plane.state().m_Orientation = Quatf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
      m_Plane.state().m_Animation[0].setValue(float(t) / TICKS);
      m_Plane.setFlags(t > 3 ? 1 : 0, 0);
      m_Crate.place(5, 0, 5);
      m_Crate.state().m_iParentId = t >= 8 ? m_Plane.getId() : -1;
      recorded.push_back({{x, 1000.0 + 0.3 * t, -20.0 - 0.01 * t},
                          {0.0f, std::sin(angle), 0.0f, std::cos(angle)},
                          float(t) / TICKS,
                          m_Crate.state().m_iParentId});
      EXPECT_TRUE(m_Factory.tick());
    }
    m_Factory.close();
  });

  m_World.onThread([&] {
    ASSERT_TRUE(m_Factory.open(path.c_str(), true));
    CRecorder* bodies = m_Factory.getRecorders()[0];
    for (int t = 1; t <= TICKS; ++t)
    {
      ASSERT_TRUE(m_Factory.tick()) << t;
      ASSERT_EQ(bodies->getReplayTrackers().size(), 2u);
      auto* plane = dynamic_cast<CPhysicsTracker*>(bodies->getReplayTrackers().at(m_Plane.getId()));
      auto* crate = dynamic_cast<CPhysicsTracker*>(bodies->getReplayTrackers().at(m_Crate.getId()));
      ASSERT_NE(plane, nullptr);
      ASSERT_NE(plane->getBody(), nullptr) << "the replay body was made through the object factory";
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
      EXPECT_NEAR(plane->getAnimation()[0].m_fValue, sampled.m_Argument, 1.0 / 65535) << t;
      EXPECT_EQ(plane->getInfoFlags(), t > 3 ? 1 : 0);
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
    EXPECT_FALSE(m_Factory.tick());
    m_Factory.close();
  });
}
