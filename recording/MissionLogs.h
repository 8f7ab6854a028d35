#pragma once
// Facade of the mission event log owned by the simulation thread.
// Until the log writers land it writes nothing.

namespace SimulationSystem
{
class CSimulationThread;
}

class CMissionLogs
{
public:
  explicit CMissionLogs(SimulationSystem::CSimulationThread* owner) : m_pOwner(owner) {}

  CMissionLogs(const CMissionLogs&) = delete;
  CMissionLogs& operator=(const CMissionLogs&) = delete;

  void forgetObject(int gid) {}
  SimulationSystem::CSimulationThread* getOwner() const { return m_pOwner; }

private:
  SimulationSystem::CSimulationThread* m_pOwner;
};
