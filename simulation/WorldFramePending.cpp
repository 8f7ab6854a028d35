// =================================================================================================
// PLACEHOLDERS: steps of the world frame whose subsystems have not landed yet.
//  - runCollisions: the collision and hit passes; until they exist no body collides, and the
//    step only keeps the grid and the contact cache's frames current.
//  - toggleTrackRecording: track recording; the recorders never open a file yet, so the frame's
//    size-limit check and the "Record" key never reach it with a file open.
// Each function below is replaced by the real one when its subsystem arrives.
// =================================================================================================
#include "simulation/SimulationThread.h"

#include "simulation/ContactCache.h"

namespace SimulationSystem
{
void CSimulationThread::runCollisions(float)
{
  m_ContactCache->nextFrame();
  refileBodiesInGrid();
  m_ContactCache->purgeStale();
}

void CSimulationThread::toggleTrackRecording() {}
} // namespace SimulationSystem
