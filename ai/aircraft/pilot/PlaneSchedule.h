#pragma once
// The pilot's two-slot task list: the running task and the one to run after it. New tasks are
// sorted by kind (navigation, landing, the rest) to decide whether the running task is replaced,
// put aside or kept.
#include "ai/aircraft/pilot/Maneuver.h"

namespace AI
{
class CTaskRetireList;

class CPlaneSchedule : public CManeuver
{
public:
  // Tasks leave into the owner's retire list when it is a pilot, else they are deleted at once.
  explicit CPlaneSchedule(SimulationSystem::CController* owner);
  // Deletes the current and then the queued task.
  ~CPlaneSchedule() override;

  // The current task's answer, 0 without one.
  int isFinished() override;
  // A current task that finishes is dropped and the queued one moves up.
  void update(double dt) override;
  // To the current, then the queued task.
  void onMessage(std::int32_t sender, const SimulationSystem::SObjectMessage* message) override;

  // Drops the current task; the queued one moves up.
  void advance();
  // next runs, after waits; tells no task.
  void setTasks(CPlaneManeuver* next, CPlaneManeuver* after);
  // The kind rules; tells the resulting current and queued tasks onScheduled.
  void setCurrent(CPlaneManeuver* task);

  std::int32_t getRevision() const { return m_iRevision; }
  CPlaneManeuver* getCurrent() const { return m_pCurrent; }
  CPlaneManeuver* getQueued() const { return m_pQueued; }

private:
  // How a task stands in the kind rules.
  enum class EKind
  {
    NONE,
    NAVIGATION,
    LANDING,
    OTHER,
  };
  static EKind kindOf(const CManeuver* task);
  void setNavigation(CPlaneManeuver* task);
  void setOther(CPlaneManeuver* task);
  // The current task leaves: the landing's take-off against the wind, then task queued behind it.
  void takeOffBefore(CPlaneManeuver* task);
  void queue(CPlaneManeuver* task);
  void dispose(CManeuver* task);

  std::int32_t m_iRevision = 0;
  CPlaneManeuver* m_pQueued = nullptr;
  CPlaneManeuver* m_pCurrent = nullptr;
  CTaskRetireList* m_pRetired = nullptr;
};
} // namespace AI
