#pragma once
// The roots of every aircraft task: a manoeuvre with its task id and owner, the aircraft task that
// knows its pilot, and the base of the tasks that restart engines. Every live task is listed
// process-wide from its construction to its destruction.
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CController;
struct SObjectMessage;
}

namespace AI
{
class CPlaneAI;
class CPlaneSchedule;

class CManeuver
{
public:
  // isFinished answers.
  static constexpr int RUNNING = 0;
  static constexpr int FINISHED = 1;
  static constexpr int CANNOT_RUN = 2;

  CManeuver(SimulationSystem::CController* owner, std::int32_t taskId);
  virtual ~CManeuver();
  CManeuver(const CManeuver&) = delete;
  CManeuver& operator=(const CManeuver&) = delete;

  virtual int isFinished() = 0;
  virtual void update(double dt) = 0;
  virtual void onMessage(std::int32_t sender, const SimulationSystem::SObjectMessage* message) {}

  std::int32_t getTaskId() const { return m_iTaskId; }
  SimulationSystem::CController* getOwner() const { return m_pOwner; }

  // The tasks alive now, oldest first.
  static const std::vector<const CManeuver*>& getLiveTasks();

private:
  std::int32_t m_iTaskId;
  SimulationSystem::CController* m_pOwner;
};

class CPlaneManeuver : public CManeuver
{
public:
  CPlaneManeuver(SimulationSystem::CController* owner, std::int32_t taskId);

  // A schedule has just taken the task.
  virtual void onScheduled(CPlaneSchedule* schedule) {}

  // Null when the owner is another kind of controller.
  CPlaneAI* getPilot() const { return m_pPilot; }

  // Whether the aircraft's current payload is in the type's salvo lists; false without a pilot.
  bool isSalvo2WeaponSet() const;
  bool isSalvo4WeaponSet() const;
  bool isSalvoAllWeaponSet() const;

private:
  CPlaneAI* m_pPilot;
};

class CPlaneIgnitionController : public CPlaneManeuver
{
public:
  static constexpr std::int8_t SWITCH_IGNITION = 73;
  static constexpr float IGNITION_REPEAT = 0.25f;

  CPlaneIgnitionController(SimulationSystem::CController* owner, std::int32_t taskId);

  int isFinished() override { return RUNNING; }
  void update(double dt) override { m_fIgnitionTimer -= float(dt); }

  // Ignition on every engine, at most once every 0.25 s while called each step.
  void pulseIgnition();
  // Ignition on engine 1 to 4; other numbers do nothing.
  void switchEngine(int engine);

  float getIgnitionTimer() const { return m_fIgnitionTimer; }

private:
  float m_fIgnitionTimer = 0.0f;
};
} // namespace AI
