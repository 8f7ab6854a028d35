#pragma once
// The field bot's tasks: each a state machine of CBFState states that writes control bits, with at
// most one subtask below it whose bits win where it claims them.
#include "ai/common/StateMachine.h"
#include "objects/WorldState.h"

#include <cstdint>

namespace SimulationSystem
{
class CBot;
class CBotFieldController;
class CBFTask;
class IObjectWorld;

class CBFState : public AI::CState<CBotFieldController>
{
public:
  CBFState(CBFTask* task, std::int32_t id);

  // All seven buttons released and claimed; the state timer restarts.
  void enter(std::int32_t previous) override;
  void update(float dt) override { m_fTimer += dt; }
  virtual void onSubTaskFinished(CBFTask* task, std::int32_t code) {}

  float getTimer() const { return m_fTimer; }

protected:
  CBFTask* m_pTask;
  IObjectWorld* m_pWorld;
  float m_fTimer = 0.0f;
};

class CBFTask : public AI::CStateMachine<CBotFieldController>
{
public:
  CBFTask(CBotFieldController* owner, CBFTask* parent);
  // Frees the subtask chain.
  ~CBFTask() override;

  virtual bool pausesForSubTask(float dt) const { return false; }
  virtual void step(float dt);
  virtual const char* getName() const { return ""; }
  virtual void terminate();
  // The task chain: this task's own pass (step), then the subtask's chain.
  void process(float dt) override;
  virtual void onSubTaskRemoved(CBFTask* task);
  virtual void onSubTaskFinished(CBFTask* task, std::int32_t code);
  virtual bool acceptsSubTask() const { return true; }

  // Within this a bot faces where it turns to (4°).
  static constexpr float TURN_TOLERANCE = 0.06981317f;

  void setControlBits(std::uint32_t value, std::uint32_t mask);
  // Sets the turn bit toward a signed angle beyond the tolerance (positive: right).
  void turnBy(float angle);
  // The own words overlaid by the subtask chain's.
  void getControlBits(std::uint32_t& value, std::uint32_t& mask) const;
  // Ends the current subtask; the new one takes its place when this task accepts subtasks, and is
  // deleted otherwise.
  void setSubTask(CBFTask* task);
  bool abortSubTask();
  void notifyParent(std::int32_t code);
  CBFTask* getRootTask();
  CBFTask* getDeepestTask();
  CBFTask* getParentTask() const { return m_pParent; }
  CBFTask* getSubTask() const { return m_pSubTask; }
  std::int32_t getStepCount() const { return m_iSteps; }
  std::uint32_t getValueWord() const { return m_uValue; }
  std::uint32_t getMaskWord() const { return m_uMask; }
  CBot* getBot() const;
  Vec3d getBotPosition() const;
  // The bot's facing in the ground plane: x and z of its first axis.
  Vec3d getBotFacing() const;
  // The landscape's height; 0 without a mission.
  double getGroundHeight(double x, double z) const;
  IObjectWorld* getWorld() const;

private:
  // Ends and deletes the subtask; the parent link goes through onSubTaskRemoved.
  void endSubTask();

  std::uint32_t m_uValue = 0;
  std::uint32_t m_uMask = 0;
  CBFTask* m_pParent;
  CBFTask* m_pSubTask = nullptr;
  // A subtask that reported its end from inside its own step; freed when that step has returned.
  CBFTask* m_pFinished = nullptr;
  std::int32_t m_iSteps = 0;
};
} // namespace SimulationSystem
