#pragma once
// The AI's state-machine templates: states of an owner by id, one current, switched by what the
// current state evaluates to. A machine is itself a state, so machines nest; a nested machine runs
// its own states only through process, never through the state hook update.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace AI
{
// A task record handed through a machine whole: the order kind, then bytes the user lays out.
struct SStateTask
{
  std::int32_t m_iKind = 0;
  std::uint8_t m_Data[64] = {};
};
static_assert(sizeof(SStateTask) == 68 && offsetof(SStateTask, m_Data) == 4, "a task record is a kind and 64 bytes");

template <class T>
class CState
{
public:
  CState(std::int32_t id, T* owner) : m_pOwner(owner), m_iId(id) {}
  CState(const CState&) = delete;
  CState& operator=(const CState&) = delete;
  virtual ~CState() = default;

  virtual void reset() {}
  virtual void enter(std::int32_t previousId) {}
  virtual void exit(std::int32_t nextId) {}
  virtual void update(float dt) {}
  virtual void setTask(SStateTask task) {}
  virtual void notify(std::int32_t parameter) {}
  virtual std::int32_t evaluate() { return 0; }
  virtual std::int32_t getId() const { return m_iId; }

  T* getOwner() const { return m_pOwner; }
  void* getLink() const { return m_pLink; }
  void setLink(void* link) { m_pLink = link; }

protected:
  T* m_pOwner;
  void* m_pLink = nullptr;
  std::int32_t m_iId;
};

template <class T>
class CStateMachine : public CState<T>
{
public:
  CStateMachine(std::int32_t id, T* owner) : CState<T>(id, owner) {}
  ~CStateMachine() override { deleteAllStates(); }

  void setTask(SStateTask task) override
  {
    if (m_pCurrent)
      m_pCurrent->setTask(task);
    m_Task = task;
    m_bTaskPending = true;
  }
  void notify(std::int32_t parameter) override
  {
    if (m_pCurrent)
      m_pCurrent->notify(parameter);
  }

  // One pass: the current state names the next; a change (or a forced one) runs exit, the pending
  // task, enter; then the current state is updated.
  virtual void process(float dt)
  {
    if (m_States.empty())
      return;
    if (!m_pCurrent)
      m_pCurrent = m_pInitial;
    if (!m_pCurrent)
      return;
    const std::int32_t previousId = m_pCurrent->getId();
    m_iNextStateId = m_pCurrent->evaluate();
    if (m_iNextStateId != previousId || m_bForceTransition)
      if (CState<T>* next = findState(m_iNextStateId))
      {
        m_pCurrent->exit(m_iNextStateId);
        m_pCurrent = next;
        if (m_bTaskPending)
          m_pCurrent->setTask(m_Task);
        m_pCurrent->enter(previousId);
        m_bForceTransition = false;
      }
    m_bTaskPending = false;
    m_pCurrent->update(dt);
  }

  // Takes the state. A state already held under its id is not deleted by the machine: it is
  // handed back to the caller, and stops being current or initial.
  virtual std::unique_ptr<CState<T>> addState(CState<T>* state)
  {
    std::unique_ptr<CState<T>>& slot = m_States[state->getId()];
    std::unique_ptr<CState<T>> replaced = std::move(slot);
    slot.reset(state);
    if (replaced.get() == m_pCurrent)
      m_pCurrent = nullptr;
    if (replaced.get() == m_pInitial)
      m_pInitial = nullptr;
    return replaced;
  }
  virtual void deleteAllStates()
  {
    for (auto& entry : m_States)
      entry.second.reset();
    m_pCurrent = m_pInitial = nullptr;
    m_States.clear();
  }
  virtual void setInitialStateById(std::int32_t id)
  {
    if (CState<T>* state = findState(id))
      m_pInitial = state;
  }
  virtual void setInitialState(CState<T>* state) { m_pInitial = state; }
  virtual void setNextStateId(std::int32_t id) { m_iNextStateId = id; }
  virtual CState<T>* findState(std::int32_t id) const
  {
    const auto found = m_States.find(id);
    return found == m_States.end() ? nullptr : found->second.get();
  }
  // Back to the initial state: the current one exits toward it, every state is reset in id order,
  // then the initial state enters.
  virtual void restart()
  {
    const std::int32_t initialId = m_pInitial ? m_pInitial->getId() : -1;
    std::int32_t previousId = -1;
    if (m_pCurrent)
    {
      previousId = m_pCurrent->getId();
      m_pCurrent->exit(initialId);
    }
    m_pCurrent = m_pInitial;
    for (auto& entry : m_States)
      entry.second->reset();
    if (m_pCurrent)
      m_pCurrent->enter(previousId);
  }

  CState<T>* getCurrentState() const { return m_pCurrent; }
  std::int32_t getNextStateId() const { return m_iNextStateId; }

  // Owners set it to run exit and enter on the next pass even when the state stays the same.
  bool m_bForceTransition = false;

protected:
  SStateTask m_Task;
  bool m_bTaskPending = false;
  CState<T>* m_pCurrent = nullptr;
  CState<T>* m_pInitial = nullptr;
  std::int32_t m_iNextStateId = -1;
  std::map<std::int32_t, std::unique_ptr<CState<T>>> m_States;
};
} // namespace AI
