// Control values, the overload notice, the debris limit and the tool keys of a world driven
// pass by pass.
#include "simulation/SimulationThread.h"
#include "tests/simulation/frame/FrameWorld.h"

#include "cameras/CameraSystem.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/GameMission.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <gtest/gtest.h>

#include <OpenThreads/ScopedLock>

#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace SimulationSystem;

// A mission whose update takes wall time.
class CSlowMission : public CGameMission
{
public:
  explicit CSlowMission(IObjectWorld* world)
    : CGameMission(0x400 * 3, 0, world)
  {
    // Only a mission with its mission library counts its steps.
    attachMissionManager(&m_Manager);
  }
  void update(double dt) override
  {
    CGameMission::update(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(m_uUpdateMs));
  }

  MissionManagerSpace::MissionManager m_Manager;
  std::uint64_t m_uUpdateMs = 0;
};

class FrameReportsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_World.loadEmptyMission(SNM_SERVER);
    m_World.begin();
  }

  // One pass per frame due on the real clock.
  void runPasses(int count) { m_World.passFrames(count); }
  // Passes for the seconds given (frames run back to back while they fall behind).
  void runFor(double seconds)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
      runPasses(1);
  }

  // Runs until the frame count reaches frame.
  void runTo(int frame)
  {
    while (m_World.getFrameCount() < frame)
      runPasses(1);
  }

  CFrameWorld m_World;
};

TEST_F(FrameReportsTest, ControlValueIsPostedOnChangeAndOnceAfterASecondUnrefreshed)
{
  runTo(3);
  m_World.take(59);
  // Frame 3: not a fourth frame, so neither posted nor stored.
  m_World.setControlValue(7, 0.5f);
  EXPECT_TRUE(m_World.take(59).empty());
  runTo(4);
  m_World.setControlValue(7, 0.5f);
  m_World.setControlValue(7, 0.5f);
  std::vector<SStructMessage> posted = m_World.take(59);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_iParam1, 7);
  EXPECT_EQ(std::bit_cast<float>(posted[0].m_iParam2), 0.5f);
  EXPECT_EQ(posted[0].m_iSize, 0);
  // Set at 0.08 s: still alive at 1.04 s (frame 52), reported as 0 at frame 56.
  runTo(55);
  EXPECT_TRUE(m_World.take(59).empty());
  runTo(56);
  posted = m_World.take(59);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_iParam1, 7);
  EXPECT_EQ(posted[0].m_iParam2, 0);
  runTo(100);
  EXPECT_TRUE(m_World.take(59).empty());
}

TEST_F(FrameReportsTest, ControlValueOfZeroIsPostedButNotKept)
{
  runTo(4);
  m_World.take(59);
  m_World.setControlValue(3, 0.0f);
  m_World.setControlValue(3, 0.0f);
  EXPECT_EQ(m_World.take(59).size(), 2u);
  m_World.postControlValue(9, 1.0f, 2.5f);
  m_World.postControlValue(9, 1.0f, 0.0f);
  m_World.postControlValue(470, 0.75f, std::numeric_limits<float>::quiet_NaN());
  std::vector<SStructMessage> posted = m_World.take(59);
  ASSERT_EQ(posted.size(), 3u);
  ASSERT_EQ(posted[0].m_iSize, 4);
  float second;
  std::memcpy(&second, posted[0].m_pData, 4);
  EXPECT_EQ(second, 2.5f);
  EXPECT_EQ(posted[1].m_iSize, 0);
  EXPECT_EQ(posted[1].m_pData, nullptr);
  EXPECT_EQ(std::bit_cast<float>(posted[1].m_iParam2), 1.0f);
  // A NaN second value counts as 0: no block.
  EXPECT_EQ(posted[2].m_iParam1, 470);
  EXPECT_EQ(std::bit_cast<float>(posted[2].m_iParam2), 0.75f);
  EXPECT_EQ(posted[2].m_iSize, 0);
  EXPECT_EQ(posted[2].m_pData, nullptr);
  freeAll(posted);
}

TEST_F(FrameReportsTest, OverloadNoticeTextAndThrottle)
{
  CSlowMission mission(&m_World);
  m_World.join(&mission);
  // 30 ms frames on a server: warm-up, then more than 0.5 s of it; then at most one notice in ten
  // seconds (two notices take 16 s of real time).
  mission.m_uUpdateMs = 30;
  std::vector<std::uint64_t> noticeTimes;
  const auto start = m_World.startedAt();
  const auto elapsedMs = [&start]
  {
    return std::uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  // Through 15 s only the first notice; the second comes more than 10 s after it.
  while (elapsedMs() < 18000 && noticeTimes.size() < 2)
  {
    runPasses(1);
    std::vector<SStructMessage> notices = m_World.take(34);
    for (SStructMessage& notice : notices)
    {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(notice.m_pData), std::size_t(notice.m_iSize)),
                "playerName=#&chatString=sysServerOverloaded&playerSide=0&recipients=0&room=0&target=-1&type=system");
      noticeTimes.push_back(elapsedMs());
    }
    freeAll(notices);
    if (elapsedMs() < 15000)
    {
      ASSERT_LE(noticeTimes.size(), 1u);
    }
  }
  // Read after the pass that posted it: a frame or a stall of a loaded machine late.
  ASSERT_EQ(noticeTimes.size(), 2u);
  EXPECT_GT(noticeTimes[0], 5500u);
  EXPECT_LT(noticeTimes[0], 7000u);
  EXPECT_GT(noticeTimes[1] - noticeTimes[0], 10000u);
  m_World.leave(&mission);
}

TEST_F(FrameReportsTest, NoOverloadNoticeOutsideTheServerOrWithQuickFrames)
{
  CSlowMission mission(&m_World);
  m_World.join(&mission);
  const auto noticeCount = [this]
  {
    std::vector<SStructMessage> notices = m_World.take(34);
    freeAll(notices);
    return notices.size();
  };
  // Past the warm-up and the overloaded span a notice would need. Frames without a sleep of
  // their own: on a loaded machine a sleeping frame may overrun the limit for real.
  runFor(7.0);
  EXPECT_EQ(noticeCount(), 0u);
  // A client's world.
  m_World.leave(&mission);
  m_World.restartAs(SNM_CLIENT);
  m_World.join(&mission);
  mission.m_uUpdateMs = 40;
  runFor(7.0);
  EXPECT_EQ(noticeCount(), 0u);
  m_World.leave(&mission);
}

TEST_F(FrameReportsTest, MissionIsUpdatedWithTheViewEveryFrame)
{
  CSlowMission mission(&m_World);
  m_World.join(&mission);
  // The view comes from the current camera each frame.
  SViewState view;
  view.m_Position[1] = 120.0;
  ASSERT_NE(m_World.getCameraSystem(), nullptr);
  m_World.getCameraSystem()->getCurrentCamera()->setViewState(view);
  runPasses(10);
  EXPECT_EQ(mission.getUpdateCount(), 10);
  EXPECT_EQ(mission.getViewPosition()[1], 120.0);
  m_World.leave(&mission);
}

// A debris body that claims a number of simulated steps.
class CDebris : public CPhysicsBody
{
public:
  CDebris(std::int32_t gid, IObjectWorld* world, std::int32_t steps)
    : CPhysicsBody(gid, 0, world, GOT_DEBRIS)
    , m_iSteps(steps)
  {
  }
  std::int32_t getUpdateCount() const override { return m_iSteps; }
  void update(double) override { ++m_iUpdates; }

  std::int32_t m_iSteps;
  int m_iUpdates = 0;
};

TEST_F(FrameReportsTest, The61stDebrisRemovesTheOldestInTheSameFrame)
{
  std::vector<std::unique_ptr<CDebris>> debris;
  auto add = [&](std::int32_t steps) {
    debris.push_back(std::make_unique<CDebris>(0x1000 + std::int32_t(debris.size()) * 0x400, &m_World, steps));
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(debris.back().get(), true));
  };
  for (int i = 0; i < 60; ++i)
    add(100 + i);
  runPasses(1);
  EXPECT_EQ(debris[59]->getStateFlag(), 0);
  add(5);
  runPasses(1);
  // The one with the most steps went in the frame that found 61.
  EXPECT_EQ(debris[59]->getStateFlag(), 1);
  EXPECT_EQ(m_World.getObject(debris[59]->getId()), nullptr);
  EXPECT_NE(m_World.getObject(debris[58]->getId()), nullptr);
  EXPECT_EQ(debris[0]->m_iUpdates, 2);
  EXPECT_EQ(debris[60]->m_iUpdates, 1);
  m_World.removeAllObjects();
}

// Debris that left no longer counts: 60 of them among other bodies, one taken out and one more
// added, keep all 60.
TEST_F(FrameReportsTest, DebrisThatLeftNoLongerCountsTowardsTheLimit)
{
  std::vector<std::unique_ptr<CPhysicsBody>> bodies;
  std::vector<CDebris*> debris;
  auto add = [&](std::unique_ptr<CPhysicsBody> body) {
    bodies.push_back(std::move(body));
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(bodies.back().get(), true));
  };
  auto addDebris = [&](std::int32_t steps) {
    auto body = std::make_unique<CDebris>(0x1000 + std::int32_t(bodies.size()) * 0x400, &m_World, steps);
    debris.push_back(body.get());
    add(std::move(body));
  };
  for (int i = 0; i < 60; ++i)
  {
    addDebris(100 + i);
    add(std::make_unique<CPhysicsBody>(0x1000 + std::int32_t(bodies.size()) * 0x400, 0, &m_World, GOT_TRASH));
  }
  runPasses(1);
  debris[10]->setStateFlag(1);
  runPasses(1);
  ASSERT_EQ(m_World.getObject(debris[10]->getId()), nullptr);
  addDebris(5);
  runPasses(1);
  for (std::size_t i = 0; i < debris.size(); ++i)
    EXPECT_EQ(debris[i]->getStateFlag(), i == 10 ? 1 : 0) << i;
  m_World.removeAllObjects();
}

// A body listed before its root: the position it sends is the one its root's move gave it in the
// same frame.
TEST_F(FrameReportsTest, ABodyListedBeforeItsRootSendsWhereTheRootTookIt)
{
  auto child = std::make_unique<CPhysicsBody>(0x1000 + 3, 0, &m_World, GOT_BOT);
  auto root = std::make_unique<CPhysicsBody>(0x1400 + 3, 0, &m_World, GOT_PLANE);
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(root->insertAttachSite(site));
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(child.get(), true));
    ASSERT_TRUE(m_World.addObject(root.get(), true));
  }
  ASSERT_LT(child->getWorldSlot(), root->getWorldSlot());
  ASSERT_TRUE(root->attachChild(child.get(), 1));
  runPasses(1);
  for (const Vec3d& to : {Vec3d{250.0, 40.0, -75.0}, Vec3d{-120.0, 10.0, 30.0}})
  {
    root->setPosition(to.x, to.y, to.z);
    runPasses(1);
    Vec3d sent;
    child->takePosition(sent.x, sent.y, sent.z);
    const Vec3d at = child->getWorldPosition();
    EXPECT_NEAR(at.x, to.x, 1e-9);
    EXPECT_NEAR(at.z, to.z, 1e-9);
    EXPECT_EQ(sent.x, at.x);
    EXPECT_EQ(sent.y, at.y);
    EXPECT_EQ(sent.z, at.z);
  }
  m_World.removeAllObjects();
}

// Bodies that come and go over many frames: the two removed-id lists hold one frame's ids each.
TEST_F(FrameReportsTest, RemovedIdsHoldOnlyTheLastFramesIds)
{
  constexpr int FRAMES = 100;
  constexpr int PER_FRAME = 100;
  std::vector<std::unique_ptr<CPhysicsBody>> bodies;
  runPasses(1);
  for (int frame = 0; frame < FRAMES; ++frame)
  {
    const std::size_t first = bodies.size();
    for (int i = 0; i < PER_FRAME; ++i)
    {
      const std::int32_t gid = std::int32_t((bodies.size() + 8) << 10) | 1;
      bodies.push_back(std::make_unique<CPhysicsBody>(gid, 0, &m_World, GOT_TRASH));
      m_World.join(bodies.back().get());
    }
    for (std::size_t i = first; i < bodies.size(); ++i)
      bodies[i]->setStateFlag(1);
    const int before = m_World.getFrameCount();
    runTo(before + 1);
    EXPECT_EQ(m_World.getRemovedIds().size(), 0);
    ASSERT_EQ(m_World.getLastFrameRemovedIds().size(), PER_FRAME) << frame;
    EXPECT_EQ(m_World.getLastFrameRemovedIds()[0], bodies[first]->getId());
  }
  EXPECT_EQ(m_World.getObject(bodies.back()->getId()), nullptr);
  runPasses(1);
  EXPECT_EQ(m_World.getLastFrameRemovedIds().size(), 0);
}

TEST_F(FrameReportsTest, FactoryErrorsReachTheControllerOnePerFrame)
{
  CGameObjectFactory& factory = *m_World.getFactory();
  factory.pushError("first");
  factory.pushError("second");
  runPasses(1);
  std::vector<SStructMessage> errors = m_World.take(72);
  ASSERT_EQ(errors.size(), 1u);
  ASSERT_EQ(errors[0].m_iSize, 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(errors[0].m_pData), "second");
  freeAll(errors);
  runPasses(2);
  errors = m_World.take(72);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(errors[0].m_pData), "first");
  freeAll(errors);
}
} // namespace
