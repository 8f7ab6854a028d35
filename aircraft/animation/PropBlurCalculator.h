#pragma once
// The propeller's blur level (sharp, half and full blur with flicker bands between them) and the
// phase it is drawn at. In a VR headset a blurred propeller is drawn at a slowed phase whose
// apparent speed falls steeply with the rpm; "graphics\prop_blur_max_rpm_for_vr" fixes it at
// 200 rpm. One calculator serves the whole process: the first aircraft initialises it, every
// later one only reads it (all on the simulation thread).
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Result.h"

#include <cstdint>

namespace TVK
{
struct SAirscrewBlurData;
}

namespace SimulationSystem
{
class CPlane::CPropBlurCalculator_forVR
{
public:
  static constexpr const char* SETTING = "graphics\\prop_blur_max_rpm_for_vr";
  static constexpr int SETTING_DEFAULT = 155;
  // The apparent rpm of the VR phase at 200 rpm is kept within these.
  static constexpr double LEAST_VR_RPM = 23.25;
  static constexpr double MOST_VR_RPM = 310.0;
  static constexpr double BLUR_SHARP = 0.001;
  static constexpr double BLUR_HALF = 0.5;
  static constexpr double BLUR_FULL = 1.0;

  // The calculator of the process.
  static CPropBlurCalculator_forVR& instance();

  // The curve and the VR phase factor from the setting; reports and keeps everything when done
  // before. A negative setting leaves the VR phase off for good; a failure leaves it
  // uninitialised, so the next aircraft tries again.
  TVK::RESULT init();
  // The VR phase's speed relative to the propeller's at this rpm, signed as the rpm.
  TVK::RESULT calcPropBlurRelativeRotationSpeed_default(double rpm, double& out) const;
  // One world step of a propeller's blur, timer and drawn phase (a turn, 0..1) on the process's
  // calculator; the phase angle in radians.
  static void calcPropBlurPhase(bool vr, double rpm, double phaseAngle, const TVK::SAirscrewBlurData& blur,
                                double& timer, float& phase, float& level);
  // The same on this calculator.
  void calcPhase(bool vr, double rpm, double phaseAngle, const TVK::SAirscrewBlurData& blur, double& timer,
                 float& phase, float& level) const;

  bool isInitialized() const { return m_bInitialized != 0; }
  bool isEnabled() const { return m_bEnabled != 0; }
  double getVRPhaseFactor() const { return m_dVRPhaseFactor; }

private:
  static double blurLevel(double rpm, const TVK::SAirscrewBlurData& blur, double timer);

  double m_dSlope = 0.0;
  double m_dOffset = 0.0;
  double m_dExponent = 0.0;
  double m_dVRPhaseFactor = 0.0;
  std::uint8_t m_bInitialized = 0;
  std::uint8_t m_bEnabled = 0;
};

// Whether the viewer uses a VR headset: the input interface knows a VR device.
bool isVRDeviceInUse();
} // namespace SimulationSystem
