#include "ai/common/StateMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct SOwner
{
  std::vector<std::string> m_Log;
};

// Logs every call; evaluates to the id it is told.
class CLoggedState : public AI::CState<SOwner>
{
public:
  CLoggedState(std::int32_t id, SOwner* owner) : AI::CState<SOwner>(id, owner), m_iNext(id) {}
  ~CLoggedState() override { m_pOwner->m_Log.push_back("delete " + std::to_string(m_iId)); }
  void reset() override { log("reset"); }
  void enter(std::int32_t previousId) override { log("enter " + std::to_string(previousId)); }
  void exit(std::int32_t nextId) override { log("exit " + std::to_string(nextId)); }
  void update(float) override { log("update"); }
  void setTask(AI::SStateTask task) override
  {
    log("task " + std::to_string(task.m_iKind) + " " + reinterpret_cast<const char*>(task.m_Data));
  }
  void notify(std::int32_t parameter) override { log("notify " + std::to_string(parameter)); }
  std::int32_t evaluate() override
  {
    log("evaluate");
    return m_iNext;
  }
  std::int32_t m_iNext;

private:
  void log(const std::string& text) { m_pOwner->m_Log.push_back(std::to_string(m_iId) + " " + text); }
};

AI::SStateTask task(std::int32_t kind, const char* text)
{
  AI::SStateTask record;
  record.m_iKind = kind;
  std::strncpy(reinterpret_cast<char*>(record.m_Data), text, sizeof(record.m_Data) - 1);
  return record;
}

using Lines = std::vector<std::string>;

// Three states 0, 1, 2; 0 is initial.
class StateMachineTest : public ::testing::Test
{
protected:
  StateMachineTest()
  {
    for (std::int32_t id = 0; id < 3; ++id)
      m_States[id] = add(id);
    m_Machine.setInitialStateById(0);
  }
  CLoggedState* add(std::int32_t id)
  {
    auto* state = new CLoggedState(id, &m_Owner);
    EXPECT_EQ(m_Machine.addState(state), nullptr);
    return state;
  }
  Lines pass()
  {
    m_Machine.process(0.02f);
    return take();
  }
  Lines take() { return std::exchange(m_Owner.m_Log, {}); }

  SOwner m_Owner;
  AI::CStateMachine<SOwner> m_Machine{9, &m_Owner};
  CLoggedState* m_States[3] = {};
};

TEST_F(StateMachineTest, PassesRunInTheDocumentedOrder)
{
  // First pass: the initial state is taken without enter, evaluated and updated.
  EXPECT_EQ(pass(), (Lines{"0 evaluate", "0 update"}));
  // A switch: exit toward the new id, enter from the old one, update the new state.
  m_States[0]->m_iNext = 2;
  EXPECT_EQ(pass(), (Lines{"0 evaluate", "0 exit 2", "2 enter 0", "2 update"}));
  EXPECT_EQ(m_Machine.getCurrentState(), m_States[2]);
  EXPECT_EQ(m_Machine.getNextStateId(), 2);
  // An id no state holds: no exit or enter, the force flag survives, the state still updates.
  m_States[2]->m_iNext = 7;
  m_Machine.m_bForceTransition = true;
  EXPECT_EQ(pass(), (Lines{"2 evaluate", "2 update"}));
  EXPECT_TRUE(m_Machine.m_bForceTransition);
  // Forced with the own id: exit and enter both with that id, then the flag is cleared.
  m_States[2]->m_iNext = 2;
  EXPECT_EQ(pass(), (Lines{"2 evaluate", "2 exit 2", "2 enter 2", "2 update"}));
  EXPECT_FALSE(m_Machine.m_bForceTransition);
  EXPECT_EQ(pass(), (Lines{"2 evaluate", "2 update"}));
}

TEST_F(StateMachineTest, EmptyOrWithoutStatesToRunAPassDoesNothing)
{
  AI::CStateMachine<SOwner> empty{1, &m_Owner};
  empty.process(0.02f);
  AI::CStateMachine<SOwner> noInitial{2, &m_Owner};
  noInitial.addState(new CLoggedState(5, &m_Owner));
  noInitial.process(0.02f);
  EXPECT_EQ(noInitial.getCurrentState(), nullptr);
  EXPECT_EQ(take(), Lines{});
}

TEST_F(StateMachineTest, ATaskReachesTheCurrentStateAndTheNextSwitchOnly)
{
  // Without a current state it is stored; the first pass takes no transition, so it is forgotten.
  m_Machine.setTask(task(4, "hold"));
  EXPECT_EQ(take(), Lines{});
  EXPECT_EQ(pass(), (Lines{"0 evaluate", "0 update"}));
  m_States[0]->m_iNext = 1;
  EXPECT_EQ(pass(), (Lines{"0 evaluate", "0 exit 1", "1 enter 0", "1 update"}));
  // With a current state: delivered at once, and to the state entered in the very next pass.
  m_Machine.setTask(task(6, "attack"));
  m_Machine.notify(3);
  EXPECT_EQ(take(), (Lines{"1 task 6 attack", "1 notify 3"}));
  m_States[1]->m_iNext = 2;
  EXPECT_EQ(pass(), (Lines{"1 evaluate", "1 exit 2", "2 task 6 attack", "2 enter 1", "2 update"}));
  m_States[2]->m_iNext = 0;
  EXPECT_EQ(pass(), (Lines{"2 evaluate", "2 exit 0", "0 enter 2", "0 update"}));
}

TEST_F(StateMachineTest, RestartResetsEveryStateInIdOrder)
{
  pass();
  m_States[0]->m_iNext = 2;
  pass();
  m_Machine.restart();
  EXPECT_EQ(take(), (Lines{"2 exit 0", "0 reset", "1 reset", "2 reset", "0 enter 2"}));
  EXPECT_EQ(m_Machine.getCurrentState(), m_States[0]);
  // Without an initial state: exit with -1, no current state after, every state still reset.
  AI::CStateMachine<SOwner> machine{3, &m_Owner};
  auto* only = new CLoggedState(4, &m_Owner);
  machine.addState(only);
  machine.addState(new CLoggedState(8, &m_Owner));
  machine.setInitialState(only);
  machine.process(0.02f);
  machine.setInitialState(nullptr);
  take();
  machine.restart();
  EXPECT_EQ(take(), (Lines{"4 exit -1", "4 reset", "8 reset"}));
  EXPECT_EQ(machine.getCurrentState(), nullptr);
}

TEST_F(StateMachineTest, InitialStatesAndReplacedStates)
{
  m_Machine.setInitialStateById(7);
  EXPECT_EQ(pass(), (Lines{"0 evaluate", "0 update"}));
  // A state under a held id replaces it; the machine hands the old one back instead of deleting it.
  auto* fresh = new CLoggedState(1, &m_Owner);
  std::unique_ptr<AI::CState<SOwner>> old = m_Machine.addState(fresh);
  EXPECT_EQ(old.get(), m_States[1]);
  EXPECT_EQ(m_Machine.findState(1), fresh);
  EXPECT_EQ(take(), Lines{});
  old.reset();
  EXPECT_EQ(take(), Lines{"delete 1"});
  // The replaced current state is dropped, so the next pass starts again from the initial state.
  m_States[0]->m_iNext = 2;
  pass();
  EXPECT_EQ(m_Machine.addState(new CLoggedState(2, &m_Owner)).get(), m_States[2]);
  EXPECT_EQ(m_Machine.getCurrentState(), nullptr);
  take();
  m_Machine.deleteAllStates();
  EXPECT_EQ(take(), (Lines{"delete 0", "delete 1", "delete 2"}));
  EXPECT_EQ(m_Machine.findState(0), nullptr);
  EXPECT_EQ(m_Machine.getCurrentState(), nullptr);
}
} // namespace
