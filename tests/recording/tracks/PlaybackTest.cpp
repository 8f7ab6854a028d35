// Track playback objects made through the program's class table: the replay body's smoothed
// motion and animation, the replay camera's jump flags, the replay mission's time of day, and a
// recording of the bundled mission played back in a world of playback mode 2.
#include "BundledMission.h"

#include "RegisteredClasses.h"
#include "interfaces/mission/MissionManager.h"
#include "recording/tracks/CameraTracker.h"
#include "recording/tracks/MissionTracker.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackBody.h"
#include "recording/tracks/TrackCamera.h"
#include "recording/tracks/TrackMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
// Seconds between ticks, used both to lay out the recorded motion and as the argument of update().
// The expected rates hold only while the two agree: 10 m/s is 0.2 m a tick.
constexpr float PLAYBACK_STEP = 0.02f;

// A world with the program's object factory, in which the tests record and replay.
class Playback : public ::testing::Test
{
protected:
  // The class table is in place before the world starts and loads its mission, so the names in
  // configuration files lead to the program's own classes. The plane joins last, once there is a
  // mission to join.
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, 20, m_Dir.file("flat.mission")));
    m_World.join(&m_Plane);
  }
  // Runs even when an assertion has ended SetUp early, so the plane leaves only if the world knows
  // it. It has to leave here because it is a member of the fixture and is destroyed before the
  // world is.
  void TearDown() override
  {
    // Recorders are worked on the world's thread throughout these tests, so they are closed there
    // too. This also closes a track that a failed assertion left open.
    m_World.onThread([&] {
      m_Bodies.close();
      m_Cameras.close();
    });
    if (m_World.getObject(m_Plane.getId()))
      m_World.leave(&m_Plane);
    m_World.unloadMission();
    m_World.terminate();
  }
  // Records the plane over the ticks, each placed by the step function before its tick.
  template <class Step>
  void record(int ticks, Step step)
  {
    // An assertion that fails in here leaves the lambda, not the test: close() is then skipped,
    // and TearDown closes the track instead.
    m_World.onThread([&] {
      ASSERT_TRUE(m_Bodies.open(m_Dir.file("run.trk").c_str(), false));
      for (int t = 1; t <= ticks; ++t)
      {
        m_Plane.setUpdateCount(t);
        step(t);
        ASSERT_TRUE(m_Bodies.tick());
      }
      m_Bodies.close();
    });
  }
  // The replay of the plane after the playback's first tick.
  CTrackBody* replayPlane()
  {
    // These are EXPECT checks because a function that returns a value cannot use ASSERT. The track
    // stays open with tick 1 taken, so a caller goes on with tick 2 and leaves the closing to
    // TearDown.
    EXPECT_TRUE(m_Bodies.open(m_Dir.file("run.trk").c_str(), true));
    EXPECT_TRUE(m_Bodies.tick());
    // Replay trackers are looked up by the id the body had when it was recorded. A missing entry,
    // or a tracker or body of another class, ends as null, which the callers assert on.
    const auto& replay = m_Bodies.getRecorders().at(0)->getReplayTrackers();
    auto found = replay.find(m_Plane.getId());
    auto* tracker = found == replay.end() ? nullptr : dynamic_cast<CPhysicsTracker*>(found->second);
    return tracker ? dynamic_cast<CTrackBody*>(tracker->getBody()) : nullptr;
  }

  // Members are destroyed in reverse order: the plane and the factories hold a pointer to the
  // world and so must be declared after it, and the world is gone before the temporary folder it
  // wrote to.
  CDataFolderScope m_Folder;
  CTempDir m_Dir;
  CTrackTestWorld m_World;
  CRecorderFactorySim m_Bodies{&m_World};
  CRecorderFactoryCameras m_Cameras{&m_World};
  CTestBody m_Plane{0x101, &m_World, GOT_PLANE};
};
} // namespace

// Replays a steady 10 m/s and checks two things on each step: the position follows the track at
// once, while the velocity closes a quarter of the gap to the recorded speed.
TEST_F(Playback, ReplayBodyVelocityMovesAQuarterOfTheWayTowardsTheRecordedMotion)
{
  // +10 m/s along x.
  record(6, [&](int t) { m_Plane.place(100.0 + 10.0 * PLAYBACK_STEP * t, 50.0, 0.0); });
  m_World.onThread([&] {
    CTrackBody* body = replayPlane();
    ASSERT_NE(body, nullptr) << "Track.txt names CTrackBody";
    EXPECT_EQ(body->getTracker()->getBody(), body);
    EXPECT_EQ(body->getGameObjectType(), m_Plane.getGameObjectType()) << "the recorded type";
    // Each value is the last plus a quarter of what is missing to 10: 0, then 0 + 10/4 = 2.5, then
    // 2.5 + 7.5/4 = 4.375, then 4.375 + 5.625/4 = 5.78. The first tick alone shows no motion yet,
    // hence the 0.
    const float expected[] = {0.0f, 2.5f, 4.375f, 5.78f};
    for (int step = 0; step < 4; ++step)
    {
      // Step 0 uses the tick replayPlane() has already taken; another tick here would shift the
      // positions by 0.2 m.
      if (step > 0)
      {
        ASSERT_TRUE(m_Bodies.tick());
      }
      body->update(PLAYBACK_STEP);
      const Vec3f velocity = body->getModelVelocity();
      EXPECT_NEAR(velocity[0], expected[step], 0.01) << "step " << step;
      EXPECT_FLOAT_EQ(velocity[1], 0.0f);
      // The position is not smoothed: at step 3 it is the one recorded on tick 4, 100.8 m.
      EXPECT_NEAR(body->getWriteState()->m_Position[0], 100.0 + 10.0 * PLAYBACK_STEP * (step + 1), 1.0 / 4096);
    }
    EXPECT_NEAR(body->getModelAngularVelocity()[1], 0.0f, 1e-6);
  });
}

TEST_F(Playback, ReplayBodyTurnsAtTheRecordedRate)
{
  // One radian per second about the vertical axis.
  record(4, [&](int t) {
    // A quaternion holds half the angle, so 0.01 a tick here is a turn of 0.02 radians in 0.02 s.
    const float angle = 0.5f * PLAYBACK_STEP * float(t);
    m_Plane.state().m_Orientation = Quatf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
  });
  m_World.onThread([&] {
    CTrackBody* body = replayPlane();
    ASSERT_NE(body, nullptr);
    // A rate needs two orientations, so the body is updated once on tick 1 and again on tick 2.
    body->update(PLAYBACK_STEP);
    ASSERT_TRUE(m_Bodies.tick());
    body->update(PLAYBACK_STEP);
    // The whole rate is expected by the second update, where the linear velocity would have
    // covered just a quarter. The sign is left open; the test fixes the axis and the size.
    EXPECT_NEAR(std::fabs(body->getModelAngularVelocity()[1]), 1.0f, 0.01f);
    EXPECT_NEAR(body->getModelAngularVelocity()[0], 0.0f, 1e-3);
    EXPECT_NEAR(body->getModelAngularVelocity()[2], 0.0f, 1e-3);
  });
}

// On a full turn 0.95 and 0.05 lie 0.1 apart going up through 1.0, and 0.9 apart going back. The
// replay has to smooth the change along the short way.
TEST_F(Playback, TurnFractionMovesUpThroughOneRatherThanBack)
{
  // Flag 0x80 goes with the argument into the track; the wrapping checked below is expected of an
  // argument that carries it.
  m_Plane.addArgument(3, 0.95f, 0x80);
  record(40, [&](int t) { m_Plane.state().m_Animation[0].setValue(t < 3 ? 0.95f : 0.05f); });
  m_World.onThread([&] {
    CTrackBody* body = replayPlane();
    ASSERT_NE(body, nullptr);
    CQuickVector<SAnimationVal> list;
    // The first call sets the value that the next call must report as its previous one, so the
    // list is fetched once a tick and not more often.
    body->getAnimationState(list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_NEAR(list[0].getValue(), 0.95f, 1e-4);
    float last = list[0].getValue();
    bool wrapped = false;
    for (int t = 2; t <= 40; ++t)
    {
      ASSERT_TRUE(m_Bodies.tick());
      body->getAnimationState(list);
      const float value = list[0].getValue();
      EXPECT_EQ(list[0].m_iId, 3);
      // A value between 0.1 and 0.9 would mean that the argument ran backwards through the whole
      // turn.
      EXPECT_FALSE(value > 0.1f && value < 0.9f) << "tick " << t << ": " << value;
      // The first fall in value is taken as the step through 1.0. Until then the value may not
      // drop; afterwards just the forbidden band and the final value are checked.
      if (!wrapped && value < last)
      {
        wrapped = true;
      }
      else if (!wrapped)
      {
        EXPECT_GE(value, last) << "up towards 1.0 until the wrap";
      }
      EXPECT_FLOAT_EQ(list[0].getPrevValue(), last);
      last = value;
    }
    EXPECT_TRUE(wrapped);
    // The change is recorded from tick 3 on, which leaves the smoothing the rest of the 40 ticks
    // to come within 0.01 of the target.
    EXPECT_NEAR(last, 0.05f, 0.01f);
  });
}

// Records five views of which the third is 6 m from the second, then checks on each replayed step
// the jump flags, the marked crew head, the position and the field of view.
TEST_F(Playback, ReplayCameraFlagsAJumpOfSixMetresForThatStep)
{
  m_World.onThread([&] {
    SViewState& view = m_World.getViewState();
    std::fill(std::begin(view.m_Matrix), std::end(view.m_Matrix), 0.0);
    // The diagonal of a 4 by 4 matrix: an unrotated view, which the orientation check at the end
    // relies on when it expects w = 1.
    view.m_Matrix[0] = view.m_Matrix[5] = view.m_Matrix[10] = view.m_Matrix[15] = 1.0;
    view.m_fFov = 1.0f;
    ASSERT_TRUE(m_Cameras.open(m_Dir.file("camera.tc").c_str(), false));
    const double recorded[] = {1.0, 2.0, 8.0, 9.0, 10.0};
    for (double x : recorded)
    {
      // One metre a step, six on the third.
      view.m_Position[0] = x;
      ASSERT_TRUE(m_Cameras.tick());
    }
    m_Cameras.close();

    // The camera track reads one tick ahead: its first tick takes the first two views.
    ASSERT_TRUE(m_Cameras.open(m_Dir.file("camera.tc").c_str(), true));
    ASSERT_TRUE(m_Cameras.tick());
    const auto& replay = m_Cameras.getRecorders().at(0)->getReplayTrackers();
    ASSERT_EQ(replay.size(), 1u);
    // The tracker's id is that of the replay object in the world, so the camera itself is fetched
    // from there.
    auto* camera = dynamic_cast<CTrackCamera*>(m_World.getObject(replay.begin()->second->getId()));
    ASSERT_NE(camera, nullptr) << "TrackCamera.txt names CTrackCamera";
    EXPECT_EQ(camera->getGameObjectType(), GOT_CAMERATRACKER);
    // Read before the first update. The value 9 has neither of the bits in 0x24, so the jump flags
    // start clear.
    EXPECT_EQ(camera->getFlagWord(), 9);
    // A crew head beside where the view lands after the jump.
    CTestBody head(0x201, &m_World, GOT_BOTHEAD);
    head.setKind(GOT_BOTHEAD);
    // Along x the head is 0.2 m from the view at 8.0 but 6.2 m from the one at 2.0, so it can be
    // marked after the jump and not before.
    head.setPosition(8.2, 0.4, -0.4);
    m_World.join(&head);
    camera->setInheritedState(1);
    EXPECT_EQ(camera->getMarkedViewpoint(), -1) << "nothing near the start";
    // Step 1 goes from x = 2 to x = 8 and raises both bits of 0x24; step 2 goes from 8 to 9 and
    // must clear them again.
    const std::uint16_t jumpFlags[] = {0, 0x24, 0, 0};
    // The mark comes one step after the flags and stays on step 3, when the view has moved on to x
    // = 10.
    const std::int32_t marked[] = {-1, -1, head.getId(), head.getId()};
    for (int step = 0; step < 4; ++step)
    {
      if (step > 0)
      {
        ASSERT_TRUE(m_Cameras.tick());
      }
      camera->update(PLAYBACK_STEP);
      EXPECT_EQ(camera->getFlagWord() & 0x24, jumpFlags[step]) << "step " << step;
      EXPECT_EQ(camera->getMarkedViewpoint(), marked[step]) << "the mark follows on the step after the jump";
      // Two views went into the first tick, so step 0 shows recorded[1] = 2.0 and step 3 shows
      // recorded[4] = 10.0.
      EXPECT_DOUBLE_EQ(camera->getPosition()[0], recorded[step + 1]);
      // The track stores a packed field of view, so the expected value makes the same trip through
      // packing instead of being plain 1.0.
      EXPECT_FLOAT_EQ(camera->getFieldOfView(), CCameraTracker::unpackFov(CCameraTracker::packFov(1.0f)));
    }
    SWorldState state;
    // Filled with other values first, so that a velocity of 0 afterwards shows that
    // getWorldState() wrote the field.
    state.m_Velocity = {1.0f, 2.0f, 3.0f};
    camera->getWorldState(state);
    EXPECT_DOUBLE_EQ(state.m_Position[0], 10.0);
    EXPECT_FLOAT_EQ(state.m_Velocity[0], 0.0f) << "the record is cleared";
    EXPECT_FLOAT_EQ(state.m_Orientation.w, 1.0f);
    // The value given to the camera through setInheritedState() is expected on the marked head.
    EXPECT_EQ(head.getControlState(), 1);
    // The head is local to this block and has to leave the world before it goes out of scope.
    m_World.leave(&head);
  });
}

namespace
{
// The bundled cooperative mission made through the program's class table.
class BundledPlayback : public CBundledMission
{
protected:
  // The class table comes before the base class's SetUp, so it is in place for whatever that sets
  // up.
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    CBundledMission::SetUp();
  }
  // The replay mission of a playing factory; null unless it made exactly one.
  CTrackMission* replayMission(CRecorderFactory& factory)
  {
    // Recorder 0 of a simulation track holds the bodies and recorder 1 the mission.
    const auto& replay = factory.getRecorders().at(1)->getReplayTrackers();
    return replay.size() == 1 ? dynamic_cast<CTrackMission*>(m_World.getObject(replay.begin()->second->getId()))
                              : nullptr;
  }
  // Empties the world's outgoing queue. The messages are copied before freeMessages() releases
  // them, and the callers read just the type and parameter fields of the copies. Some calls serve
  // to throw away what came before the part under test.
  std::vector<SStructMessage> drain()
  {
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    std::vector<SStructMessage> copies(all.begin(), all.end());
    CAsyncMessageQueue::freeMessages(all);
    return copies;
  }
};
} // namespace

// Records the running mission, stops, and loads the track in its place; bodies, names, mission and
// camera are then compared with what the live world held around the end of the recording.
TEST_F(BundledPlayback, ModeTwoReplaysTheRecordedBodiesMissionAndCamera)
{
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->getTick() >= 20; }));
  std::map<std::int32_t, Vec3d> recorded;
  std::map<std::int32_t, std::string> names;
  std::set<std::int32_t> moving;
  STrackView view;
  // Most of the bundled mission's bodies stand still, so their last recorded place is where they
  // are; its aircraft fly on after the last recorded tick, and the cloud sky drifts with the wind
  // (its place is the sky's offset, with no velocity): a body that moved over the last ticks is
  // left out of the place check.
  std::map<std::int32_t, Vec3d> earlier;
  m_World.onThread([&] {
    for (CPhysicsBody* body : m_World.getBodies())
      earlier[body->getId()] = body->getPhysModel(false)->m_Position;
  });
  // At least two more ticks pass between the two looks at the bodies, so that one drifting without
  // a velocity shows a changed position.
  const int tick = m_World.getTrackRecorder()->getTick();
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->getTick() >= tick + 2; }));
  ASSERT_TRUE(press(false));
  m_World.onThread([&] {
    for (CPhysicsBody* body : m_World.getBodies())
    {
      recorded[body->getId()] = body->getPhysModel(false)->m_Position;
      names[body->getId()] = body->getMissionObjectName();
      // A body counts as moving if it has a velocity, if it appeared after the first look, or if
      // its place changed. The order matters: earlier[] is read only once the id is known to be in
      // it.
      if (body->getPhysModel(false)->m_Velocity != Vec3f{} || !earlier.count(body->getId()) ||
          earlier[body->getId()] != body->getPhysModel(false)->m_Position)
        moving.insert(body->getId());
    }
    view = m_World.getTrackView();
  });
  // Without at least one name, the comparison of names after the replay would pass on empty
  // strings alone.
  EXPECT_GT(std::count_if(names.begin(), names.end(), [](const auto& entry) { return !entry.second.empty(); }), 0)
    << "the mission's objects carry their names";
  ASSERT_FALSE(recorded.empty());
  m_World.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0);
  // Messages of the live mission are thrown away, so that the first one found later belongs to the
  // playback.
  drain();

  ASSERT_TRUE(loadAndStart(2, SNM_SINGLE, "track00.trk"));
  ASSERT_TRUE(m_World.getTrackRecorder()->isReading());
  // More than 20 ticks were recorded, so at tick 10 the playback is still well inside the track.
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->getTick() >= 10; }));
  m_World.onThread([&] {
    CRecorder* bodies = m_World.getTrackRecorder()->getRecorders().at(0);
    EXPECT_EQ(bodies->getReplayTrackers().size(), recorded.size());
    int replayed = 0;
    for (const auto& [recordedId, tracker] : bodies->getReplayTrackers())
    {
      auto* body = dynamic_cast<CTrackBody*>(static_cast<CPhysicsTracker*>(tracker)->getBody());
      ASSERT_NE(body, nullptr) << recordedId;
      ASSERT_TRUE(recorded.count(recordedId)) << recordedId;
      const Vec3d& want = recorded[recordedId];
      const Vec3d got = body->getPhysModel(false)->m_Position;
      // Moving bodies skip just the check of their place; their class and name are still compared.
      for (int axis = 0; axis < 3 && !moving.count(recordedId); ++axis)
        EXPECT_NEAR(got[axis], want[axis], 1.0 / 4096) << recordedId << " axis " << axis;
      // The track keeps 31 characters of a name, so the live name is cut to the same length.
      EXPECT_EQ(body->getMissionObjectName(), names[recordedId].substr(0, 31)) << recordedId;
      ++replayed;
    }
    EXPECT_GT(replayed, 0);

    CRecorder* missions = m_World.getTrackRecorder()->getRecorders().at(1);
    ASSERT_EQ(missions->getReplayTrackers().size(), 1u);
    EXPECT_NE(dynamic_cast<CTrackMission*>(m_World.getObject(missions->getReplayTrackers().begin()->second->getId())),
              nullptr);

    // The camera is played by a factory of its own, beside the one for bodies and mission.
    ASSERT_TRUE(m_World.getCameraPlayer()->isReading());
    const auto& cameras = m_World.getCameraPlayer()->getRecorders().at(0)->getReplayTrackers();
    ASSERT_EQ(cameras.size(), 1u);
    const auto* tracker = static_cast<const CCameraTracker*>(cameras.begin()->second);
    auto* camera = dynamic_cast<CTrackCamera*>(m_World.getObject(tracker->getId()));
    ASSERT_NE(camera, nullptr);
    for (int axis = 0; axis < 3; ++axis)
    {
      // The camera must stand exactly where its tracker's record says. The looser check against
      // the live view holds because that view stays put during the recording.
      EXPECT_DOUBLE_EQ(camera->getPosition()[axis], tracker->getViewRecord().m_Position[axis]) << axis;
      EXPECT_NEAR(camera->getPosition()[axis], view.m_Position[axis], 1e-3) << axis;
    }
    EXPECT_NEAR(camera->getFieldOfView(), view.m_fFov, 1e-3);
  });
  const std::vector<SStructMessage> messages = drain();
  // The replay mission names the recorded coalition before anything else reaches the controller.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().m_iType, CTrackMission::OUT_TRACK_COALITION);
  EXPECT_EQ(messages.front().m_iParam2, 0);
  // The coalition is announced once, although many ticks have been played by now.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const SStructMessage& m) { return m.m_iType == CTrackMission::OUT_TRACK_COALITION; }),
            1);
}

// Zero is a real time of day, midnight, and must not be mistaken for the -1 that stands for no
// pending time.
TEST_F(BundledPlayback, ReplayMissionTakesAPendingTimeOfDayOfZeroButNotMinusOne)
{
  ASSERT_TRUE(loadAndStart());
  m_World.onThread([&] {
    MissionManagerSpace::DBLandscape* landscape = m_World.getMissionManager()->getDBLandscape();
    ASSERT_NE(landscape, nullptr);
    CRecorderFactorySim factory(&m_World);
    ASSERT_TRUE(factory.open(m_Dir.file("time.trk").c_str(), false));
    // Midnight in the first state block; the second tick has no mission state block.
    landscape->setTime(0.0);
    ASSERT_TRUE(factory.tick());
    ASSERT_TRUE(factory.tick());
    factory.close();

    ASSERT_TRUE(factory.open(m_Dir.file("time.trk").c_str(), true));
    ASSERT_TRUE(factory.tick());
    CTrackMission* mission = replayMission(factory);
    ASSERT_NE(mission, nullptr) << "TrackMission.txt names CTrackMission";
    // Moves the clock away from midnight, so that applying the recorded 0 can be seen.
    landscape->setTime(7.0);
    mission->update(PLAYBACK_STEP);
    EXPECT_NEAR(landscape->getTime(), 0.0, 1e-9) << "a pending 0 is applied";
    ASSERT_TRUE(factory.tick());
    mission->update(PLAYBACK_STEP);
    // The time was used up by the first update: the clock runs from 0 to 0.02 and is not set back
    // to 0.
    EXPECT_NEAR(landscape->getTime(), PLAYBACK_STEP, 1e-6) << "no pending time: the clock only advances";
    float height = 0.0f;
    EXPECT_TRUE(mission->getCommand(CTrackMission::COMMAND_HEIGHT, height));
    float water = 0.0f;
    EXPECT_TRUE(mission->getCommand(CTrackMission::COMMAND_WATER, water));
    factory.close();
  });
}

// Rewrites the mission name inside a recorded track and expects the load to fail for each name,
// with neither player left open.
TEST_F(BundledPlayback, TrackWhoseMissionNameLeavesItsFolderIsRefused)
{
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->getTick() >= 2; }));
  ASSERT_TRUE(press(false));
  m_World.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0);
  std::vector<std::uint8_t> bytes = readAll(m_Dir.file("track00.trk"));
  const std::size_t nameAt = 21;
  // Makes sure the name still starts at byte 21 before bytes are changed there; a new header
  // layout stops the test here.
  ASSERT_STREQ(reinterpret_cast<const char*>(bytes.data() + nameAt), "example.mission");
  // The first name leads out of the track's folder and back to the mission file that does exist,
  // so its refusal is not due to a missing file.
  for (const char* name : {"../track00/example.mission", "", ".."})
  {
    // The whole 128-byte field is cleared first: the copy below brings no terminating zero, and
    // without clearing the end of a longer name would remain behind "..".
    std::fill(bytes.begin() + nameAt, bytes.begin() + nameAt + 128, 0);
    std::memcpy(bytes.data() + nameAt, name, std::strlen(name));
    writeAll(m_Dir.file("track00.trk"), bytes);
    EXPECT_FALSE(loadAndStart(2, SNM_SINGLE, "track00.trk")) << name;
    EXPECT_FALSE(m_World.getTrackRecorder()->isOpen()) << name;
    EXPECT_FALSE(m_World.getCameraPlayer()->isOpen()) << name;
  }
}

// The track's companion copy of its mission gone: the load fails with playback error 1; with the
// copy back it plays (and the error is 0 again).
TEST_F(BundledPlayback, ATrackWithoutItsMissionFileFailsWithErrorOne)
{
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->getTick() >= 2; }));
  ASSERT_TRUE(press(false));
  m_World.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0);
  const std::string copy = m_Dir.file("track00/example.mission");
  const std::string aside = m_Dir.file("aside.mission");
  ASSERT_TRUE(std::filesystem::exists(copy));
  // The file is moved, not deleted, so that the same track can be loaded again with its mission
  // back in place.
  std::filesystem::rename(copy, aside);
  EXPECT_FALSE(loadAndStart(2, SNM_SINGLE, "track00.trk"));
  EXPECT_EQ(m_World.getPlaybackError(), 1);
  EXPECT_FALSE(m_World.getTrackRecorder()->isOpen());
  std::filesystem::rename(aside, copy);
  EXPECT_TRUE(loadAndStart(2, SNM_SINGLE, "track00.trk"));
  EXPECT_EQ(m_World.getPlaybackError(), 0);
}

// Posts one message type that tracks keep and one that they do not, and checks which of them the
// replay mission posts again.
TEST_F(BundledPlayback, ReplayMissionPostsOnlyTheMessageTypesAMissionRecords)
{
  ASSERT_TRUE(loadAndStart());
  m_World.onThread([&] {
    CGameMission* live = m_World.getMission();
    ASSERT_NE(live, nullptr);
    CRecorderFactorySim factory(&m_World);
    ASSERT_TRUE(factory.open(m_Dir.file("posts.trk").c_str(), false));
    // What a crafted track may hold: the controller's log-part message naming a file to upload
    // and delete, beside the date a mission records.
    const char part[] = "Logs/missionReport(x)[0].txt";
    const std::int32_t date[3] = {15, 8, 1942};
    // Both messages are posted before the tick that is to record them.
    live->PostOutMessage(MOUT_LOG_PART_TEXT, part, sizeof(part), 0, 1);
    live->PostOutMessage(MOUT_DATE, date, sizeof(date));
    ASSERT_TRUE(factory.tick());
    factory.close();

    ASSERT_TRUE(factory.open(m_Dir.file("posts.trk").c_str(), true));
    ASSERT_TRUE(factory.tick());
    CTrackMission* mission = replayMission(factory);
    ASSERT_NE(mission, nullptr);
    // The two live posts are still in the queue with the same types; left there, they would be
    // counted as replayed.
    drain();
    mission->update(PLAYBACK_STEP);
    std::vector<std::int32_t> types;
    for (const SStructMessage& message : drain())
      types.push_back(message.m_iType);
    EXPECT_EQ(std::count(types.begin(), types.end(), MOUT_DATE), 1) << ::testing::PrintToString(types);
    EXPECT_EQ(std::count(types.begin(), types.end(), MOUT_LOG_PART_TEXT), 0) << ::testing::PrintToString(types);
    factory.close();
  });
}

TEST(RecordedMessages, TheTypesATrackKeeps)
{
  // Samples, not the full range: a type in neither list, such as 6, is not covered by this test.
  for (std::int32_t type : {0, 1, 2, 3, 4, 8, 11, 21, 26, 32, 37, 38, 39, 40, 41, 42, 43, 44, 50, 51, 52, 53, 55, 57, 58, 64})
    EXPECT_TRUE(CGameMission::isRecordedMessage(type)) << type;
  // Besides gaps between kept types, such as 5, this takes in a negative type and a far too large
  // one.
  for (std::int32_t type : {-1, 5, 12, 13, 20, 22, 23, 25, 28, 34, 45, 69, 70, 1000})
    EXPECT_FALSE(CGameMission::isRecordedMessage(type)) << type;
}
