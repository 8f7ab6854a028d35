#pragma once
// An engine's automatic engine-control system: it runs the start and stop procedures as steps.
// Off, a start command runs the start modes 1..199 (starter, ignition, catch) through their
// animation steps, then the engine runs (mode 0); a stop command runs the stop modes 200..399,
// then the engine is off. A cold start takes the type's cold start time, a warm one its hot start
// time.
#include "interfaces/flightmodel/Starter.h"

namespace TVK
{
enum EAECSState : int
{
  AECS_STATE_OFF = 0,
  AECS_STATE_STARTING = 1,
  AECS_STATE_RUNNING = 2,
  AECS_STATE_STOPPING = 3,
};

// What a step asks of the engine.
enum EAECSEvent : int
{
  AECS_EVENT_NONE = 0,
  AECS_EVENT_IGNITION_ON,
  // The engine fires now if it can.
  AECS_EVENT_CATCH,
  AECS_EVENT_IGNITION_OFF,
  // The start ended without the engine firing.
  AECS_EVENT_FAILED,
};

class CAECS
{
public:
  static constexpr unsigned START_MODE_OFF = 0;
  static constexpr unsigned START_MODE_STARTER = 1;
  static constexpr unsigned START_MODE_IGNITION = 2;
  static constexpr unsigned START_MODE_CATCH = 3;
  static constexpr unsigned STOP_MODE_SHUTDOWN = 200;
  static constexpr unsigned STOP_MODE_RUNDOWN = 201;
  // The stop's steps before the run-down, seconds each; the run-down ends below RUNDOWN_RPM or
  // after RUNDOWN_TIME.
  static constexpr double STOP_STEP_TIME = 0.5;
  static constexpr double RUNDOWN_RPM = 30.0;
  static constexpr double RUNDOWN_TIME = 5.0;

  CAECS(double coldStartTime, double hotStartTime) : m_dColdTime(coldStartTime), m_dHotTime(hotStartTime) {}

  // A start from cold (the full procedure) or warm; ignored while starting or running.
  void startEngine(bool hot);
  // Ignored while off or stopping.
  void stopEngine();
  // Placement: running, or off with everything reset.
  void setRunning(bool running);
  // The engine stopped by itself (fuel, damage, ignition): failure tells whether it broke.
  void engineStopped(bool failure);

  // canFire: the engine has fuel, life and ignition; rpm its crankshaft's.
  EAECSEvent simulate(double dt, bool canFire, double rpm);

  unsigned getStartMode() const { return m_uMode; }
  unsigned getStartAnimationMode() const { return m_uStep; }
  int getState() const { return m_iState; }
  // A start or stop procedure is under way.
  bool isProcedureRunning() const { return m_iState == AECS_STATE_STARTING || m_iState == AECS_STATE_STOPPING; }
  // 0..1: 1 running, the share of the start done while starting, 0 otherwise.
  double getStateValue() const;
  // 1 after a start command, 0 after a stop.
  bool getLastEngineCommand() const { return m_bLastCommand; }
  bool isStartEngineCommandFailed() const { return m_bStartFailed; }
  bool isEngineFailure() const { return m_bFailure; }
  // 0..1: the engine's health as the unit sees it.
  double getCondition() const { return m_dCondition; }
  void setCondition(double condition);
  // 0..1: how far the starter's flywheel has been wound.
  double getStartReading() const { return m_Starter.getWindingShare(); }
  CStarter* getPointerToStarter() { return &m_Starter; }
  const CStarter* getPointerToStarter() const { return &m_Starter; }

private:
  struct SStep
  {
    unsigned m_uStep;
    unsigned m_uMode;
    // The step's share of the start time.
    double m_dShare;
  };

  const SStep* procedure(int& count) const;
  void enterStep(int index);
  EAECSEvent simulateStart(double dt, bool canFire);
  EAECSEvent simulateStop(double dt, double rpm);
  void finish(int state);

  double m_dColdTime;
  double m_dHotTime;
  CStarter m_Starter;
  int m_iState = AECS_STATE_OFF;
  unsigned m_uMode = START_MODE_OFF;
  unsigned m_uStep = 0;
  bool m_bHot = false;
  int m_iStep = 0;
  double m_dTimer = 0.0;
  bool m_bLastCommand = false;
  bool m_bStartFailed = false;
  bool m_bFailure = false;
  double m_dCondition = 1.0;
};
} // namespace TVK
