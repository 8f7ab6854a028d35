#pragma once
// PLACEHOLDERS. The tasks that the schedule's kind rules and the pilot's commands name before they
// are built: each keeps the constructor its callers use and answers isFinished with CANNOT_RUN, so
// a schedule that gets one drops it at its first step. Each class leaves this file when it is
// built for real.
#include "ai/aircraft/pilot/Maneuver.h"
#include "interfaces/math/Vector.h"

#include <vector>

namespace AI
{
class CPendingTask : public CPlaneManeuver
{
public:
  using CPlaneManeuver::CPlaneManeuver;
  int isFinished() override { return CANNOT_RUN; }
  void update(double dt) override {}
};

// Navigation.
class CPlaneFlyTo : public CPendingTask
{
public:
  CPlaneFlyTo(SimulationSystem::CController* owner, std::int32_t taskId, const Math::Vector<3, float>& point)
    : CPendingTask(owner, taskId), m_Point(point)
  {
  }
  const Math::Vector<3, float>& getPoint() const { return m_Point; }

private:
  Math::Vector<3, float> m_Point;
};
class CPlaneFlyFor : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};
class CPlaneFlyAround : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};
class CPlaneCruise : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};

// Landing.
class CPlaneLanding : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
  // In the box approach or touch-down phase: past the point where a new route can wait for it.
  virtual bool isInFinalPhase() const { return false; }
};
class CPlaneLandAfterTarget : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};

// Take-off.
class CPlaneTakeOffAgainstWind : public CPendingTask
{
public:
  CPlaneTakeOffAgainstWind(SimulationSystem::CController* owner, std::int32_t taskId, float distance, float speed)
    : CPendingTask(owner, taskId), m_fDistance(distance), m_fSpeed(speed)
  {
  }
  float getDistance() const { return m_fDistance; }
  // CAS, km/h.
  float getSpeed() const { return m_fSpeed; }

private:
  float m_fDistance;
  float m_fSpeed;
};
class CPlaneTakeOffFromAirfield : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};

// Combat.
// A task against one object.
class CPendingTargetTask : public CPendingTask
{
public:
  CPendingTargetTask(SimulationSystem::CController* owner, std::int32_t taskId, std::int32_t target)
    : CPendingTask(owner, taskId), m_iTarget(target)
  {
  }
  std::int32_t getTarget() const { return m_iTarget; }

private:
  std::int32_t m_iTarget;
};
class CPlaneAttackAirTarget : public CPendingTargetTask
{
public:
  using CPendingTargetTask::CPendingTargetTask;
};
class CPlaneAttackStaticTarget : public CPendingTargetTask
{
public:
  using CPendingTargetTask::CPendingTargetTask;
};
class CPlaneAttackGroundTarget : public CPendingTargetTask
{
public:
  using CPendingTargetTask::CPendingTargetTask;
};
class CPlaneAttackArea : public CPendingTask
{
public:
  CPlaneAttackArea(SimulationSystem::CController* owner, std::int32_t taskId, std::int32_t area, std::int32_t priority)
    : CPendingTask(owner, taskId), m_iArea(area), m_iPriority(priority)
  {
  }

private:
  std::int32_t m_iArea;
  std::int32_t m_iPriority;
};
class CPlaneCoverTarget : public CPendingTask
{
public:
  CPlaneCoverTarget(SimulationSystem::CController* owner, std::int32_t taskId, std::int32_t target)
    : CPendingTask(owner, taskId), m_Targets{target}
  {
  }
  // The object ids covered, first the main one.
  const std::vector<std::int32_t>& getTargets() const { return m_Targets; }
  // Whether the cover keeps a formation point of its own, and the point.
  bool hasFormationPoint() const { return false; }
  Math::Vector<3, float> getFormationPoint() const { return {}; }

private:
  std::vector<std::int32_t> m_Targets;
};
// Behind the leader whose id it carries.
class CPlaneFallBehind : public CPendingTargetTask
{
public:
  using CPendingTargetTask::CPendingTargetTask;
};
class CPlaneBraking : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};
class CPlaneSpiralUp : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};

// Emergencies.
class CPlaneCollisionEvasion : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};
class CPlaneSpinRecovery : public CPendingTask
{
public:
  using CPendingTask::CPendingTask;
};
} // namespace AI
