#pragma once
// The view record that the camera models fill and the simulation thread reads each frame: it
// places the sound listener and feeds the camera tracks and the viewer-distance rules.
#include <cstdint>

namespace SimulationSystem
{
struct SViewState
{
  std::int32_t m_iCameraKind = 0;
  std::int32_t m_iObjectId = -1;
  double m_Position[3] = {};
  // Row 0 forward, row 1 up, row 2 side; the thread copies the position into the last row.
  double m_Matrix[16] = {};
  float m_fFov = 1.0471976f;
  // Filled by the camera models that use them; passed on unchanged by the camera system.
  double m_SecondVector[3] = {};
  std::uint32_t m_uFocus = 0;
  std::uint32_t m_uFocusNear = 0;
  std::uint8_t m_bAlignRightEye = 0;
  std::uint8_t m_bSingleEye = 0;
  std::uint8_t m_bAimingPose = 0;
  std::uint8_t m_bObjectSingleEye = 0;
  // Handed to the first input buffer every frame.
  std::uint8_t m_bAbsoluteSnap = 0;
  std::uint8_t m_bMouseMode = 0;
  // The simulation's mouse-control permission, mirrored for the client view.
  std::uint8_t m_bFlag = 0;
};
} // namespace SimulationSystem
