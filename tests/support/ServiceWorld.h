#pragma once
// A world, not started, whose clock, sound manager, peer pings and script manager the test
// chooses: bodies reach them only through the world interface, as in a running simulation.
#include "simulation/SimulationThread.h"

namespace TestSupport
{
class CServiceWorld : public SimulationSystem::CSimulationThread
{
public:
  CServiceWorld() : CSimulationThread(nullptr, false, true) {}

  double getSimTime() const override { return m_dTime; }
  SoundEngine::ISoundManager* getSoundManager() const override { return m_pManager; }
  // Seconds; index −1 is this peer, every other index the one remote peer.
  float getClientPing(int index) const override { return index == -1 ? m_fOwnPing : m_fPeerPing; }
  SimulationSystem::IExpressionMan* getScriptMan() const override
  {
    return m_pScripts ? m_pScripts : CSimulationThread::getScriptMan();
  }

  double m_dTime = 0.0;
  float m_fOwnPing = 0.0f;
  float m_fPeerPing = 0.0f;
  SoundEngine::ISoundManager* m_pManager = nullptr;
  SimulationSystem::IExpressionMan* m_pScripts = nullptr;
};
} // namespace TestSupport
