#pragma once
// The player's camera controls: registered with each mission in the player buffer and fed to the
// world's robot and mouse-control camera operators once a frame.
#include "base/QuickVector.h"

namespace inputinterface
{
class InputBuffer;
}

namespace SimulationSystem
{
class CPhysicsBody;

// "RB_ZOOM", "BC_HEAD_POS", "MC_ZOOM" (axes on the default axis curve) and the "FreeLook" button.
void registerCameraControls(inputinterface::InputBuffer* buffer);
// Takes back the registrations that were made.
void unregisterCameraControls(inputinterface::InputBuffer* buffer);
// The zoom and head-position axes to the first robot operator of the operators, the zoom axis and
// free look to the first mouse-control operator; peers' copies are skipped.
void processCameraInputs(inputinterface::InputBuffer* buffer, const CQuickVector<CPhysicsBody*>& operators);
} // namespace SimulationSystem
