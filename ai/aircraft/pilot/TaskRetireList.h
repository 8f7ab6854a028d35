#pragma once
// Tasks that left their holder during a pilot's step. A message is delivered inside the sending
// call, so a task can be replaced from within its own call stack (it sends a message whose
// handling gives its schedule a new task): deleting it there would pull the frame from under it.
// Holders hand such tasks here instead, and the pilot empties the list at the end of its step.
#include "ai/aircraft/pilot/Maneuver.h"

#include <memory>
#include <vector>

namespace AI
{
class CTaskRetireList
{
public:
  void add(CManeuver* task)
  {
    if (task)
      m_Tasks.emplace_back(task);
  }
  // Deletes what was handed in, including tasks that their destructors hand in.
  void flush()
  {
    while (!m_Tasks.empty())
    {
      std::vector<std::unique_ptr<CManeuver>> tasks;
      tasks.swap(m_Tasks);
    }
  }
  std::size_t size() const { return m_Tasks.size(); }

private:
  std::vector<std::unique_ptr<CManeuver>> m_Tasks;
};

// Into the list when there is one, else deleted at once.
inline void retireTask(CTaskRetireList* list, CManeuver* task)
{
  if (list)
    list->add(task);
  else
    delete task;
}
} // namespace AI
