/*
 * Each update() asks the current state for an id through evaluate(), switches when that id differs
 * and is stored, then updates whichever state is current. A switch runs exit() on the old state,
 * hands over a kept task, then calls enter() on the new one. States given to addState() belong to
 * the machine and are deleted with it, while owner and parent are plain pointers that are not
 * freed here.
 */
#pragma once
// The AI's state-machine template: states of an owner by id, one current, switched by what the
// current state evaluates to. A machine is itself a state, so machines nest.
#include <cstdint>
#include <map>

namespace AI
{
template <class T>
class CState
{
public:
  CState(T* owner, std::int32_t id) : m_pOwner(owner), m_iId(id) {}
  CState(const CState&) = delete;
  CState& operator=(const CState&) = delete;
  virtual ~CState() = default;

  virtual void reset() {}
  virtual void enter(std::int32_t previous) {}
  virtual void exit(std::int32_t next) {}
  virtual void update(float dt) {}
  // The task record is whatever the owner's machines pass; the template only forwards it.
  virtual void setTask(const void* task) {}
  virtual void notify(std::int32_t code) {}
  // The default asks for state 0: a state with id 3 that does not override this gives way to state
  // 0 if one is stored, and otherwise stays current.
  virtual std::int32_t evaluate() { return 0; }
  virtual std::int32_t getId() const { return m_iId; }

  T* getOwner() const { return m_pOwner; }
  CState* getParent() const { return m_pParent; }
  void setParent(CState* parent) { m_pParent = parent; }

protected:
  T* m_pOwner;
  CState* m_pParent = nullptr;
  std::int32_t m_iId;
};

template <class T>
class CStateMachine : public CState<T>
{
public:
  CStateMachine(T* owner, std::int32_t id) : CState<T>(owner, id) {}
  ~CStateMachine() override { deleteAllStates(); }

  void update(float dt) override
  {
    if (m_States.empty())
      return;
    // Reached on the first update, or after addState() replaced the current state.
    if (!m_pCurrent)
      m_pCurrent = m_pInitial;
    if (!m_pCurrent)
      return;
    const std::int32_t next = m_pCurrent->evaluate();
    // An id with no stored state is ignored, and the current state goes on.
    if (next != m_pCurrent->getId())
      if (CState<T>* state = findState(next))
      {
        const std::int32_t previous = m_pCurrent->getId();
        m_pCurrent->exit(next);
        m_pCurrent = state;
        // Handed over before enter(), so the new state can already use the task there; clearing
        // the pointer keeps later switches from passing it again.
        if (m_pPendingTask)
        {
          m_pCurrent->setTask(m_pPendingTask);
          m_pPendingTask = nullptr;
        }
        m_pCurrent->enter(previous);
      }
    m_pCurrent->update(dt);
  }
  void setTask(const void* task) override
  {
    if (m_pCurrent)
      m_pCurrent->setTask(task);
    // Kept even when the current state has just received it, so the next state switched to gets it
    // too. Only the pointer is held: the record must live until that switch or until another
    // setTask() replaces it.
    m_pPendingTask = task;
  }
  void notify(std::int32_t code) override
  {
    if (m_pCurrent)
      m_pCurrent->notify(code);
  }
  void reset() override
  {
    CState<T>* old = m_pCurrent;
    const std::int32_t oldId = old ? old->getId() : -1;
    if (old && m_pInitial)
      old->exit(m_pInitial->getId());
    m_pCurrent = m_pInitial;
    // All states are reset after the old one's exit() and before the initial one's enter(), which
    // receives -1 if nothing was current.
    for (auto& [id, state] : m_States)
      state->reset();
    if (m_pCurrent)
      m_pCurrent->enter(oldId);
  }

  // Owns the state; one already stored under its id is deleted.
  virtual void addState(CState<T>* state)
  {
    state->setParent(this);
    CState<T>*& slot = m_States[state->getId()];
    // Adding the same pointer twice must not delete it. For a different one, current and initial
    // are cleared first so that neither is left pointing at the deleted state.
    if (slot && slot != state)
    {
      if (m_pCurrent == slot)
        m_pCurrent = nullptr;
      if (m_pInitial == slot)
        m_pInitial = nullptr;
      delete slot;
    }
    slot = state;
  }
  virtual void deleteAllStates()
  {
    for (auto& [id, state] : m_States)
      delete state;
    m_States.clear();
    m_pCurrent = m_pInitial = nullptr;
  }
  virtual void setInitialStateById(std::int32_t id)
  {
    if (CState<T>* state = findState(id))
      m_pInitial = state;
  }
  // Taken as given, null included; a state not also passed to addState() is neither found by id
  // nor deleted here.
  virtual void setInitialState(CState<T>* state) { m_pInitial = state; }
  virtual void setRequestedStateId(std::int32_t id) { m_iRequested = id; }
  virtual CState<T>* findState(std::int32_t id) const
  {
    const auto found = m_States.find(id);
    return found == m_States.end() ? nullptr : found->second;
  }

  CState<T>* getCurrentState() const { return m_pCurrent; }
  std::int32_t getRequestedStateId() const { return m_iRequested; }

protected:
  std::map<std::int32_t, CState<T>*> m_States;
  CState<T>* m_pCurrent = nullptr;
  CState<T>* m_pInitial = nullptr;
  std::int32_t m_iRequested = -1;
  const void* m_pPendingTask = nullptr;
};
} // namespace AI
