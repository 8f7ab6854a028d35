/*
 * Drives a state machine with states that write their calls into a log held by the owner, then
 * compares whole logs, so the order of calls counts as much as the calls. An update asks the
 * current state for an id, switches if another state has it, and then updates whichever state is
 * current. The machine deletes the states it was given, and that is logged as well.
 */
#include "base/StateMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SOwner
{
  std::vector<std::string> m_Log;
};

// Logs its calls; evaluates to the id it is told.
class CLoggedState : public AI::CState<SOwner>
{
public:
  // The next id starts as the state's own, so a state stays current until a test changes m_iNext.
  CLoggedState(SOwner* owner, std::int32_t id) : AI::CState<SOwner>(owner, id), m_iNext(id) {}
  ~CLoggedState() override { m_pOwner->m_Log.push_back("delete " + std::to_string(m_iId)); }
  void reset() override { log("reset"); }
  void enter(std::int32_t previous) override { log("enter from " + std::to_string(previous)); }
  void exit(std::int32_t next) override { log("exit to " + std::to_string(next)); }
  void update(float) override { log("update"); }
  void setTask(const void* task) override { log(std::string("task ") + static_cast<const char*>(task)); }
  void notify(std::int32_t code) override { log("notify " + std::to_string(code)); }
  std::int32_t evaluate() override { return m_iNext; }
  std::int32_t m_iNext;

private:
  void log(const std::string& text) { m_pOwner->m_Log.push_back(std::to_string(m_iId) + " " + text); }
};

class StateMachineTest : public ::testing::Test
{
protected:
  // The machine owns the new state. The returned pointer is only good until the state is replaced
  // or deleted.
  CLoggedState* add(std::int32_t id)
  {
    auto* state = new CLoggedState(&m_Owner, id);
    m_Machine.addState(state);
    return state;
  }
  // Empties the log as it returns it, so the next comparison sees only later calls.
  std::vector<std::string> take() { return std::exchange(m_Owner.m_Log, {}); }

  // Declared before the machine and so destroyed after it: a state's destructor still writes to
  // this log.
  SOwner m_Owner;
  AI::CStateMachine<SOwner> m_Machine{&m_Owner, 9};
};

TEST_F(StateMachineTest, TheCurrentStateNamesTheNext)
{
  m_Machine.update(0.02f);
  EXPECT_TRUE(take().empty());
  CLoggedState* idle = add(0);
  add(1);
  m_Machine.setInitialStateById(0);
  m_Machine.update(0.02f);
  // Making a state the initial one logs no enter call.
  EXPECT_EQ(take(), (std::vector<std::string>{"0 update"}));
  idle->m_iNext = 1;
  m_Machine.update(0.02f);
  EXPECT_EQ(take(), (std::vector<std::string>{"0 exit to 1", "1 enter from 0", "1 update"}));
  EXPECT_EQ(m_Machine.getCurrentState()->getId(), 1);
  // An id without a state leaves the current one in place.
  static_cast<CLoggedState*>(m_Machine.findState(1))->m_iNext = 7;
  m_Machine.update(0.02f);
  EXPECT_EQ(take(), (std::vector<std::string>{"1 update"}));
}

TEST_F(StateMachineTest, TasksNotificationsAndReset)
{
  CLoggedState* idle = add(0);
  add(1);
  m_Machine.setInitialStateById(0);
  m_Machine.update(0.02f);
  take();
  // The current state takes the record now and the next state at the switch.
  m_Machine.setTask("go");
  m_Machine.notify(3);
  idle->m_iNext = 1;
  m_Machine.update(0.02f);
  EXPECT_EQ(take(), (std::vector<std::string>{"0 task go", "0 notify 3", "0 exit to 1", "1 task go", "1 enter from 0",
                                              "1 update"}));
  m_Machine.reset();
  // The current state leaves first, then all states are reset, and last the initial state is
  // entered from the old one.
  EXPECT_EQ(take(), (std::vector<std::string>{"1 exit to 0", "0 reset", "1 reset", "0 enter from 1"}));
  // A state stored under a taken id replaces it.
  add(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"delete 1"}));
  m_Machine.deleteAllStates();
  EXPECT_EQ(take(), (std::vector<std::string>{"delete 0", "delete 1"}));
  EXPECT_EQ(m_Machine.getCurrentState(), nullptr);
  EXPECT_EQ(m_Machine.findState(0), nullptr);
}
} // namespace
