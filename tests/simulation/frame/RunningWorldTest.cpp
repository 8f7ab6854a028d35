// The frame on the simulation thread itself: bodies go through the worker pool by class, the
// clock is the test's.
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <OpenThreads/ScopedLock>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
using namespace SimulationSystem;

class CThreadCheckBody : public CPhysicsBody
{
public:
  CThreadCheckBody(std::int32_t gid, CSimulationThread* world, int updateClass)
    : CPhysicsBody(gid, 0, world, GOT_TRASH)
    , m_pThread(world)
    , m_iClass(updateClass)
  {
  }
  int getUpdateClass() const override { return m_iClass; }
  void update(double) override
  {
    (m_pThread->isSimulationThread() ? m_iOnSimulation : m_iOnWorker).fetch_add(1);
  }

  CSimulationThread* m_pThread;
  int m_iClass;
  std::atomic<int> m_iOnSimulation{0};
  std::atomic<int> m_iOnWorker{0};
};

class CServerWorld : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CServerWorld() : TLoadedWorld(nullptr, false, true) {}
};

TEST(RunningWorldTest, ClassTwoRunsOnTheSimulationThreadTheOthersOnWorkers)
{
  CServerWorld world;
  ASSERT_TRUE(world.startSimulation(nullptr, 1.0f));
  ASSERT_TRUE(world.loadEmptyMission(SNM_SERVER));
  std::vector<std::unique_ptr<CThreadCheckBody>> bodies;
  int saved = world.beginPause();
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
    for (int i = 0; i < 10; ++i)
    {
      bodies.push_back(std::make_unique<CThreadCheckBody>(0x1000 + i * 0x400, &world, i % 5));
      ASSERT_TRUE(world.addObject(bodies.back().get(), true));
    }
    bodies[9]->setEnabled(false);
  }
  world.endPause(saved);
  world.requestStartMission();
  // The class-2 body counts the frames on the simulation thread; the world runs on the real
  // clock, so the frames are counted where the pause stops them.
  while (bodies[2]->m_iOnSimulation.load() < 4)
    Sleep(1);
  saved = world.beginPause();
  const int frames = world.getFrameCount();
  EXPECT_GE(frames, 4);
  for (const auto& body : bodies)
  {
    int expected = body->isEnabled() ? frames : 0;
    if (body->m_iClass == 2)
      EXPECT_EQ(body->m_iOnSimulation.load(), expected);
    else
      EXPECT_EQ(body->m_iOnWorker.load(), expected);
    EXPECT_EQ(body->m_iOnSimulation.load() + body->m_iOnWorker.load(), expected);
  }
  world.removeAllObjects();
  world.endPause(SCMD_IDLE);
  world.terminate();
}
} // namespace
