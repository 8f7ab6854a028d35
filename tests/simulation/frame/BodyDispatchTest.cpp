#include "simulation/BodyDispatch.h"

#include "simulation/ParForJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
using namespace SimulationSystem;

// No body here takes its step in a pass of its own.
constexpr auto NONE_ALONE = [](int, const auto*) { return false; };

std::atomic<int> g_Sequence{0};

struct STestBody
{
  int m_iClass = 0;
  bool m_bEnabled = true;
  int m_iUpdates = 0;
  int m_iStart = -1;
  int m_iEnd = -1;
  float m_fStep = 0.0f;
  std::thread::id m_Thread;

  bool isEnabled() const { return m_bEnabled; }
  int getUpdateClass() const { return m_iClass; }
  void update(float dt)
  {
    m_iStart = g_Sequence.fetch_add(1);
    m_Thread = std::this_thread::get_id();
    m_fStep = dt;
    ++m_iUpdates;
    // A little work so that batches overlap if the order were wrong.
    volatile double sink = 0.0;
    for (int i = 0; i < 2000; ++i)
      sink = sink + i * 0.5;
    m_iEnd = g_Sequence.fetch_add(1);
  }
};

void updateJob(STestBody** body)
{
  (*body)->update(0.02f);
}

class BodyDispatchTest : public ::testing::Test
{
protected:
  void SetUp() override { m_Pool.createWorkers(&updateJob, nullptr, nullptr, nullptr, 3, 3); }

  void run()
  {
    CQuickVector<STestBody*> list;
    for (STestBody& body : m_Bodies)
      list.push_back(&body);
    updateBodiesByClass(list, m_Lists, m_Pool, 0.02f, NONE_ALONE);
  }

  // Sequence bounds of the updated bodies of a class.
  std::pair<int, int> span(int updateClass) const
  {
    int first = 1 << 30;
    int last = -1;
    for (const STestBody& body : m_Bodies)
    {
      if (body.m_iClass == updateClass && body.m_iUpdates)
      {
        first = std::min(first, body.m_iStart);
        last = std::max(last, body.m_iEnd);
      }
    }
    return {first, last};
  }

  CParForJob<STestBody*> m_Pool;
  CQuickVector<STestBody*> m_Lists[UPDATE_CLASS_COUNT];
  std::vector<STestBody> m_Bodies;
};

TEST_F(BodyDispatchTest, ClassesRunInTurnAndClassTwoStaysOnTheCallingThread)
{
  m_Bodies.resize(100);
  for (int i = 0; i < 100; ++i)
  {
    m_Bodies[i].m_iClass = i % 5;
    m_Bodies[i].m_bEnabled = i % 7 != 3;
  }
  for (int round = 0; round < 5; ++round)
    run();
  const std::thread::id self = std::this_thread::get_id();
  for (const STestBody& body : m_Bodies)
  {
    if (!body.m_bEnabled)
    {
      EXPECT_EQ(body.m_iUpdates, 0);
      continue;
    }
    EXPECT_EQ(body.m_iUpdates, 5);
    EXPECT_EQ(body.m_fStep, 0.02f);
    if (body.m_iClass == 2)
      EXPECT_EQ(body.m_Thread, self);
    else
      EXPECT_NE(body.m_Thread, self);
  }
  // The last round: each batch waits for the one before; class 2 runs beside list 1 and before
  // list 3.
  g_Sequence = 0;
  run();
  EXPECT_LT(span(0).second, span(1).first);
  EXPECT_LT(span(1).second, span(3).first);
  EXPECT_LT(span(2).second, span(3).first);
  EXPECT_LT(span(3).second, span(4).first);
  EXPECT_FALSE(m_Pool.isBusy());
  EXPECT_EQ(m_Lists[2].size(), 0);
}

TEST_F(BodyDispatchTest, ClassOutsideTheTableRunsOnTheCallingThread)
{
  m_Bodies.resize(3);
  m_Bodies[0].m_iClass = 7;
  m_Bodies[1].m_iClass = -1;
  m_Bodies[2].m_iClass = 4;
  run();
  EXPECT_EQ(m_Bodies[0].m_Thread, std::this_thread::get_id());
  EXPECT_EQ(m_Bodies[1].m_Thread, std::this_thread::get_id());
  EXPECT_NE(m_Bodies[2].m_Thread, std::this_thread::get_id());
  EXPECT_EQ(m_Lists[4].size(), 1);
}
} // namespace

namespace
{
// A pool that runs each list when the next one is handed out or at the join, so that a list
// stays "in flight" exactly as long as real workers may still be on it.
struct SProbeBody;
std::vector<SProbeBody*> g_InFlight;
int g_TouchedInFlight = 0;

struct SProbeBody
{
  int m_iClass = 0;
  int m_iUpdates = 0;

  void touch() const
  {
    if (std::find(g_InFlight.begin(), g_InFlight.end(), this) != g_InFlight.end())
      ++g_TouchedInFlight;
  }
  bool isEnabled() const
  {
    touch();
    return true;
  }
  int getUpdateClass() const
  {
    touch();
    return m_iClass;
  }
  void update(float) { ++m_iUpdates; }
};

struct SDeferredPool
{
  void dispatch(SProbeBody* const* items, int count)
  {
    join();
    g_InFlight.assign(items, items + count);
  }
  void join()
  {
    for (SProbeBody* body : g_InFlight)
      body->update(0.02f);
    g_InFlight.clear();
  }
};

TEST(BodyDispatchProbeTest, BodiesOnTheWorkersAreNotReadDuringTheLocalPass)
{
  std::vector<SProbeBody> bodies(10);
  CQuickVector<SProbeBody*> list;
  for (int i = 0; i < 10; ++i)
  {
    bodies[std::size_t(i)].m_iClass = i % 5;
    list.push_back(&bodies[std::size_t(i)]);
  }
  CQuickVector<SProbeBody*> lists[UPDATE_CLASS_COUNT];
  SDeferredPool pool;
  g_TouchedInFlight = 0;
  updateBodiesByClass(list, lists, pool, 0.02f, NONE_ALONE);
  EXPECT_EQ(g_TouchedInFlight, 0);
  for (const SProbeBody& body : bodies)
    EXPECT_EQ(body.m_iUpdates, 1);
  EXPECT_EQ(lists[UPDATE_CLASS_LOCAL].size(), 0);
}
} // namespace
