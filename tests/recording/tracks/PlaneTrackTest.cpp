// A recorded flight played back: the pilot of the bundled fighter moves the stick and lowers the
// gear while the world records its track; the replay of the aircraft shows the aileron and gear
// arguments the aircraft published at every recorded tick.
#include "TrackWorld.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "interfaces/input/InputBuffer.h"
#include "objects/CrewMember.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackBody.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
constexpr float TRACK_STEP = 0.02f;
constexpr std::int32_t ARG_AILERON = 10221;
constexpr std::int32_t ARG_GEAR = 10600;
// The gear goes down at 2 s; the flight model holds the stick back for its first 3 s, then the
// stick goes over at 3.5 s and back at 5 s; the gear is down by 12 s.
constexpr int TICKS = 600;
constexpr int GEAR_AT = 100, ROLL_AT = 175, CENTRE_AT = 250;

float valueIn(const CQuickVector<SAnimationVal>& list, std::int32_t id)
{
  for (const SAnimationVal& argument : list)
    if (argument.m_iId == id)
      return argument.getValue();
  return -1.0f;
}

class PlaneTrack : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, 20, m_Dir.file("flat.mission")));
  }
  void TearDown() override
  {
    m_World.onThread([&] { m_Factory.close(); });
    m_World.unloadMission();
    m_World.terminate();
  }

  // The bundled fighter with a player at its controls, flying level at 1500 m with its gear up.
  CPlane* flyingFighter()
  {
    SObjectAttr attr;
    attr.m_CountryID = 101;
    auto* plane = dynamic_cast<CPlane*>(m_World.createObject("LuaScripts/WorldObjects/Planes/fighter_a.txt", 0, &attr));
    if (!plane || !plane->getCrewMember())
      return nullptr;
    plane->getCrewMember()->takePlayerInput();
    if (!plane->initTVK())
      return nullptr;
    plane->setStartMode(0);
    plane->setMissionAngles(0.0f, 0.0f, 0.0f);
    plane->setPosition(0.0, 1500.0, 0.0);
    return plane;
  }

  // A control of the world's input buffer, as the player moves it.
  void set(const char* name, double value)
  {
    inputinterface::IControl* control = m_World.getInputBuffer()->findControl(name);
    ASSERT_NE(control, nullptr) << name;
    inputinterface::SControlData data;
    data.m_dValue = value;
    control->getValue()->set(data);
  }

  CDataFolderScope m_Folder;
  CTempDir m_Dir;
  CTrackTestWorld m_World;
  CRecorderFactorySim m_Factory{&m_World};
};
} // namespace

TEST_F(PlaneTrack, ThePlayedBackAircraftShowsTheRecordedStickAndGear)
{
  const std::string path = m_Dir.file("flight.trk");
  std::vector<std::map<std::int32_t, float>> published;
  std::int32_t recordedId = -1;
  m_World.onThread([&] {
    CPlane* plane = flyingFighter();
    ASSERT_NE(plane, nullptr);
    recordedId = plane->getId();
    ASSERT_TRUE(m_Factory.open(path.c_str(), false));
    for (int t = 1; t <= TICKS; ++t)
    {
      if (t == ROLL_AT)
        set("RPC_ROLL", -1.0);
      if (t == CENTRE_AT)
        set("RPC_ROLL", 0.0);
      set("Gear_Dn", t == GEAR_AT ? 1.0 : 0.0);
      // A frame of the world, then its track tick, as the running world takes them.
      m_World.simulateFrame(TRACK_STEP);
      const auto& shown = plane->getPhysModel(false)->m_Animation;
      published.push_back({{ARG_AILERON, valueIn(shown, ARG_AILERON)}, {ARG_GEAR, valueIn(shown, ARG_GEAR)}});
      ASSERT_TRUE(m_Factory.tick()) << t;
    }
    m_Factory.close();
  });
  ASSERT_EQ(published.size(), std::size_t(TICKS));
  // The flight moved both: the aileron over and back, the gear from up to down.
  EXPECT_NEAR(published[ROLL_AT - 2][ARG_AILERON], 0.5f, 0.01f);
  const float over = published[CENTRE_AT - 2][ARG_AILERON];
  EXPECT_TRUE(over < 0.01f || over > 0.99f) << over;
  EXPECT_NEAR(published[TICKS - 1][ARG_AILERON], 0.5f, 0.01f);
  EXPECT_EQ(published[GEAR_AT - 2][ARG_GEAR], 0.0f);
  EXPECT_EQ(published[TICKS - 1][ARG_GEAR], 1.0f);

  m_World.onThread([&] {
    ASSERT_TRUE(m_Factory.open(path.c_str(), true));
    CRecorder* bodies = m_Factory.getRecorders().at(0);
    CQuickVector<SAnimationVal> shown;
    for (int t = 1; t <= TICKS; ++t)
    {
      ASSERT_TRUE(m_Factory.tick()) << t;
      const auto found = bodies->getReplayTrackers().find(recordedId);
      ASSERT_NE(found, bodies->getReplayTrackers().end()) << t;
      auto* replay = dynamic_cast<CTrackBody*>(static_cast<CPhysicsTracker*>(found->second)->getBody());
      ASSERT_NE(replay, nullptr) << "the replay body was made through the object factory";
      replay->getAnimationState(shown);
      // Arguments are sampled on odd ticks and kept in between.
      const auto& sampled = published[std::size_t((t - 1) / 2 * 2)];
      for (std::int32_t id : {ARG_AILERON, ARG_GEAR})
        ASSERT_NEAR(valueIn(shown, id), sampled.at(id), 1.0f / 65535.0f) << "tick " << t << " id " << id;
    }
    m_Factory.close();
  });
}
