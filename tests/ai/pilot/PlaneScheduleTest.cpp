// The task schedule's kind rules with counting tasks, the ignition pulse and the live-task list.
#include "ai/aircraft/pilot/PendingTasks.h"
#include "ai/aircraft/pilot/PlaneSchedule.h"

#include <gtest/gtest.h>

#include <memory>

namespace AITest
{
namespace
{
using namespace AI;

// Checks how a plane's schedule moves tasks between its current and its queued slot, and which
// tasks it deletes on the way. The tests hand over heap tasks through setCurrent, which applies
// the kind rules, or setTasks, which fills both slots directly, then step the schedule with update
// or advance. Since a deleted task can no longer be asked anything, each counted task writes its
// destruction and scheduling into an SCounts that the test keeps. The last test leaves the
// schedule aside and checks the list of live tasks.
struct SCounts
{
  int m_nDestroyed = 0;
  int m_nScheduled = 0;
};

// A task of the kind of Base that counts its destruction and its scheduling.
template <class Base>
class TCounted : public Base
{
public:
  // Passes a null pilot and task id 0 to Base, then whatever further arguments that kind of task
  // takes.
  template <class... A>
  TCounted(SCounts& counts, A... args) : Base(nullptr, 0, args...), m_Counts(counts)
  {
  }
  ~TCounted() override { ++m_Counts.m_nDestroyed; }
  // Replaces the task's own verdict, so a test ends the task by setting m_nFinished instead of
  // flying it.
  int isFinished() override { return m_nFinished; }
  void onScheduled(CPlaneSchedule*) override { ++m_Counts.m_nScheduled; }
  int m_nFinished = CManeuver::RUNNING;

private:
  // Written from the destructor, so the counts must outlive the task. The tests declare them
  // before the schedule, which makes them go after it.
  SCounts& m_Counts;
};

using Navigation = TCounted<CPlaneFlyTo>;
using Landing = TCounted<CPlaneLanding>;
using TakeOff = TCounted<CPlaneTakeOffFromAirfield>;
using AirAttack = TCounted<CPlaneAttackAirTarget>;
using FallBehind = TCounted<CPlaneFallBehind>;
using Cover = TCounted<CPlaneCoverTarget>;

// A landing already in its final phase.
class FinalLanding : public Landing
{
public:
  using Landing::Landing;
  // The one difference from a plain Landing, behind which a new navigation task just waits.
  bool isInFinalPhase() const override { return true; }
};

TEST(PlaneSchedule, EmptyScheduleIsQuietAndUnfinished)
{
  CPlaneSchedule schedule(nullptr);
  // Both steps must cope with null slots and leave the revision at 0.
  schedule.update(0.02);
  schedule.advance();
  EXPECT_EQ(schedule.isFinished(), 0);
  EXPECT_EQ(schedule.getCurrent(), nullptr);
  EXPECT_EQ(schedule.getRevision(), 0);
}

TEST(PlaneSchedule, FinishedTaskWithNothingQueuedLeavesItEmpty)
{
  SCounts counts;
  CPlaneSchedule schedule(nullptr);
  auto* task = new TakeOff(counts);
  schedule.setCurrent(task);
  // The schedule owns the task by now; after the update below the pointer dangles, so the test
  // reads the counts instead.
  task->m_nFinished = CManeuver::FINISHED;
  schedule.update(0.02);
  EXPECT_EQ(schedule.getCurrent(), nullptr);
  EXPECT_EQ(counts.m_nDestroyed, 1);
}

TEST(PlaneSchedule, KindRulesDecideWhatRunsWaitsAndGoes)
{
  // One row per pair of kinds. The earlier queued task goes exactly when another task needs its
  // slot: either the old one set aside or the new one made to wait. In "take-off over an air
  // attack" the attack is deleted, nothing enters the queue, and the waiting task survives.
  struct SCase
  {
    const char* m_sName;
    // Builders of the current and of the new task.
    CPlaneManeuver* (*m_Current)(SCounts&);
    CPlaneManeuver* (*m_New)(SCounts&);
    // Expected: the new task runs, the old one waits, the old one is gone, the old queued is gone.
    bool m_bNewRuns, m_bOldWaits, m_bOldGone, m_bQueuedGone;
  };
  // The plus turns each lambda into a plain function pointer, and the stated return type gives
  // them all the one type the table holds.
  auto navigation = +[](SCounts& c) -> CPlaneManeuver* { return new Navigation(c, Vec3f{}); };
  auto landing = +[](SCounts& c) -> CPlaneManeuver* { return new Landing(c); };
  auto takeOff = +[](SCounts& c) -> CPlaneManeuver* { return new TakeOff(c); };
  auto attack = +[](SCounts& c) -> CPlaneManeuver* { return new AirAttack(c, 7); };
  auto fallBehind = +[](SCounts& c) -> CPlaneManeuver* { return new FallBehind(c, 7); };
  auto cover = +[](SCounts& c) -> CPlaneManeuver* { return new Cover(c, 7); };
  const SCase cases[] = {
    {"navigation over navigation", navigation, navigation, true, false, true, false},
    {"navigation during a take-off waits", takeOff, navigation, false, false, false, true},
    {"navigation during an early landing waits", landing, navigation, false, false, false, true},
    {"attack over navigation", navigation, attack, true, true, false, true},
    {"attack over landing", landing, attack, true, true, false, true},
    {"attack over cover", cover, attack, true, true, false, true},
    {"fall-behind over an air attack", attack, fallBehind, true, true, false, true},
    {"take-off over an air attack", attack, takeOff, true, false, true, false},
    {"attack over a take-off", takeOff, attack, true, false, true, false},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    SCounts old, queued, fresh;
    CPlaneSchedule schedule(nullptr);
    CPlaneManeuver* current = c.m_Current(old);
    schedule.setCurrent(current);
    CPlaneManeuver* waiting = new TakeOff(queued);
    // Naming the running task again keeps it alive, so this call just fills the queue, without the
    // kind rules.
    schedule.setTasks(current, waiting);
    CPlaneManeuver* task = c.m_New(fresh);
    schedule.setCurrent(task);
    EXPECT_EQ(schedule.getCurrent() == task, c.m_bNewRuns);
    EXPECT_EQ(schedule.getQueued() == current, c.m_bOldWaits);
    EXPECT_EQ(old.m_nDestroyed, c.m_bOldGone ? 1 : 0);
    EXPECT_EQ(queued.m_nDestroyed, c.m_bQueuedGone ? 1 : 0);
    if (!c.m_bNewRuns)
      EXPECT_EQ(schedule.getQueued(), task);
    // setCurrent tells the current and the queued task, setTasks none.
    EXPECT_EQ(fresh.m_nScheduled, 1);
    // Three calls take the revision from 0 to 4, so it is not a count of calls.
    EXPECT_EQ(schedule.getRevision(), 4);
  }
}

TEST(PlaneSchedule, AnAsideAttackResumesWhenTheFallBehindEnds)
{
  SCounts attackCounts, fallCounts;
  CPlaneSchedule schedule(nullptr);
  auto* attack = new AirAttack(attackCounts, 7);
  schedule.setCurrent(attack);
  auto* fall = new FallBehind(fallCounts, 7);
  schedule.setCurrent(fall);
  fall->m_nFinished = CManeuver::FINISHED;
  // The finished fall-behind is deleted and the attack moves up from the queue as the same object,
  // not a new one.
  schedule.update(0.02);
  EXPECT_EQ(schedule.getCurrent(), attack);
  EXPECT_EQ(fallCounts.m_nDestroyed, 1);
  EXPECT_EQ(attackCounts.m_nDestroyed, 0);
}

TEST(PlaneSchedule, NavigationInTheFinalApproachTakesOffAgainstTheWindFirst)
{
  SCounts landingCounts, navCounts;
  CPlaneSchedule schedule(nullptr);
  schedule.setCurrent(new FinalLanding(landingCounts));
  // A plain task instead of a counted one, because TCounted fixes the id at 0 and the test needs
  // to see 2 carried over to the inserted take-off.
  auto* route = new CPlaneFlyTo(nullptr, 2, Vec3f{});
  schedule.setCurrent(route);
  EXPECT_EQ(landingCounts.m_nDestroyed, 1);
  auto* takeOff = dynamic_cast<CPlaneTakeOffAgainstWind*>(schedule.getCurrent());
  ASSERT_NE(takeOff, nullptr);
  EXPECT_EQ(takeOff->getTaskId(), 2);
  EXPECT_FLOAT_EQ(takeOff->getDistance(), 20.0f);
  // No pilot: the take-off speed's fallback.
  EXPECT_FLOAT_EQ(takeOff->getSpeed(), 50.0f);
  EXPECT_EQ(schedule.getQueued(), route);
}

TEST(PlaneSchedule, AdvanceDropsTheCurrentTask)
{
  SCounts counts;
  CPlaneSchedule schedule(nullptr);
  schedule.setCurrent(new TakeOff(counts));
  // The task still reports RUNNING: advance drops it without waiting for it to finish.
  schedule.advance();
  EXPECT_EQ(schedule.getCurrent(), nullptr);
  EXPECT_EQ(counts.m_nDestroyed, 1);
}

TEST(PlaneSchedule, SetTasksKeepsACurrentThatWaitsAndDeletesTheRest)
{
  SCounts a, b, c;
  CPlaneSchedule schedule(nullptr);
  auto* first = new TakeOff(a);
  schedule.setTasks(first, new TakeOff(b));
  auto* next = new TakeOff(c);
  // The first task moves from current to queued, so deleting both old slots blindly would leave a
  // dangling pointer in the queue. Just the second task, absent from the new pair, may go.
  schedule.setTasks(next, first);
  EXPECT_EQ(schedule.getCurrent(), next);
  EXPECT_EQ(schedule.getQueued(), first);
  EXPECT_EQ(a.m_nDestroyed, 0);
  EXPECT_EQ(b.m_nDestroyed, 1);
  EXPECT_EQ(a.m_nScheduled + b.m_nScheduled + c.m_nScheduled, 0);
}

TEST(PlaneSchedule, PlaceholdersCannotRunAndLeaveAtTheFirstStepOfTheirOwn)
{
  CPlaneSchedule schedule(nullptr);
  schedule.setCurrent(new CPlaneSpiralUp(nullptr, 0));
  EXPECT_EQ(schedule.isFinished(), CManeuver::CANNOT_RUN);
}

TEST(PlaneSchedule, EveryLiveTaskIsListedUntilItGoes)
{
  // Compared as a difference, so tasks alive elsewhere do not disturb the test.
  const std::size_t before = CManeuver::getLiveTasks().size();
  {
    // Lives on the stack, so the end of the block destroys it and must take it off the list.
    CPlaneBraking braking(nullptr, 0);
    EXPECT_EQ(CManeuver::getLiveTasks().size(), before + 1);
    EXPECT_EQ(CManeuver::getLiveTasks().back(), &braking);
  }
  EXPECT_EQ(CManeuver::getLiveTasks().size(), before);
}
} // namespace
} // namespace AITest
