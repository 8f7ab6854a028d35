// =================================================================================================
// PLACEHOLDERS: steps of the world frame whose subsystems have not landed yet.
//  - toggleTrackRecording: track recording; the recorders never open a file yet, so the frame's
//    size-limit check and the "Record" key never reach it with a file open.
// Each function below is replaced by the real one when its subsystem arrives.
// =================================================================================================
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
void CSimulationThread::toggleTrackRecording() {}
} // namespace SimulationSystem
