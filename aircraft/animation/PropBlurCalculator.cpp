/*
 * Turns a propeller's rpm into a blur level and the phase it is drawn at, one world step per call.
 * The static entry forwards to the shared calculator, which seeds or wraps the caller's flicker
 * timer, picks the level from the rpm bands and then chooses the phase: the real shaft angle, or a
 * slowed one accumulated in the caller's value. The slowed one needs an earlier init with a
 * setting that is not negative; otherwise the real angle is used. Timer and phase belong to the
 * caller and must be kept between steps, as the calculator holds nothing per propeller.
 */
#include "aircraft/animation/PropBlurCalculator.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/input/InputInterface.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/registry/CommonRecord.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr const char* INIT_METHOD = "SimulationSystem::CPlane::CPropBlurCalculator_forVR::init";
constexpr const char* SPEED_METHOD =
  "SimulationSystem::CPlane::CPropBlurCalculator_forVR::calcPropBlurRelativeRotationSpeed_default";
constexpr const char* PHASE_METHOD = "SimulationSystem::CPlane::CPropBlurCalculator_forVR::calcPropBlurPhase";
// The curve of the relative speed: (|rpm| × a − b)^−p.
constexpr double CURVE_SLOPE = 0.0027122150128157316;
// Negative, so subtracting it adds: the base of the power is about 0.08 at rest and grows with the
// rpm, which keeps it above zero at any finite rpm.
constexpr double CURVE_OFFSET = -0.07965023803668525;
constexpr double CURVE_EXPONENT = 2.0;
constexpr double REFERENCE_RPM = 200.0;
constexpr double PER_MINUTE = 0.016666666666666666;
// One world step as the single-precision constant it is elsewhere.
constexpr double STEP = double(0.02f);
// A blurred propeller takes the VR phase.
constexpr double VR_LEAST_BLUR = 0.25;

// The upper level for the share of each flicker period; without a period the levels step at
// half the band.
double flicker(double share, double timer, double period, double lower, double upper)
{
  if (!(period > 0.0))
    return share >= 0.5 ? upper : lower;
  // With a share of 0.25 and a period of 0.2 the upper level shows while the timer is below 0.05,
  // the lower one for the rest.
  return timer >= share * period ? lower : upper;
}

// How far rpm is into the band from lo to hi; a band of no width is a step at lo.
double bandShare(double rpm, double lo, double hi)
{
  return hi > lo ? (rpm - lo) / (hi - lo) : 1.0;
}
} // namespace

CPlane::CPropBlurCalculator_forVR& CPlane::CPropBlurCalculator_forVR::instance()
{
  static CPropBlurCalculator_forVR calculator;
  return calculator;
}

TVK::RESULT CPlane::CPropBlurCalculator_forVR::init()
{
  if (m_bInitialized)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_NOTHING_TO_DO, 1, 1, __LINE__, INIT_METHOD,
                                         "PropBlurCalculator is allready initialized");
  // The curve has to be set before the speed call below reads it; with the exponent still 0 that
  // call would fail.
  m_dSlope = CURVE_SLOPE;
  m_dOffset = CURVE_OFFSET;
  m_dExponent = CURVE_EXPONENT;
  const double setting = double(CCommonRecord<int>(SETTING, SETTING_DEFAULT).get());
  if (setting < 0.0)
  {
    m_bInitialized = 1;
    return TVK::RESULT_OK;
  }
  // A setting of 0 does not switch the VR phase off: it is raised to 23.25 rpm.
  const double apparent = TVK::CMathematics::limitValue(setting, LEAST_VR_RPM, MOST_VR_RPM);
  double relative = 0.0;
  if (calcPropBlurRelativeRotationSpeed_default(REFERENCE_RPM, relative) == TVK::RESULT_OK && relative > 0.0)
  {
    // Scales the curve so that 200 rpm shows the apparent speed in turns per second: for 155 rpm
    // that is 2.583 / 2.584, a factor close to 1.
    m_dVRPhaseFactor = apparent * PER_MINUTE / relative;
    m_bInitialized = m_bEnabled = 1;
    return TVK::RESULT_OK;
  }
  return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, INIT_METHOD, "Invalalid parameters");
}

TVK::RESULT CPlane::CPropBlurCalculator_forVR::calcPropBlurRelativeRotationSpeed_default(double rpm, double& out) const
{
  // The curve takes the rpm without its sign, which is put back on the result. At 200 rpm the base
  // is about 0.622 and the result 2.58; at 2000 rpm they are 5.50 and 0.033.
  const double base = std::abs(rpm) * m_dSlope - m_dOffset;
  if (base > 0.0 && m_dExponent > 0.0)
  {
    out = std::pow(base, -m_dExponent) * _3DMath::sign(float(rpm));
    return TVK::RESULT_OK;
  }
  out = 0.0;
  return TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, SPEED_METHOD, "Invalalid parameters");
}

void CPlane::CPropBlurCalculator_forVR::calcPropBlurPhase(bool vr, double rpm, double phaseAngle,
                                                          const TVK::SAirscrewBlurData& blur, double& timer,
                                                          float& phase, float& level)
{
  instance().calcPhase(vr, rpm, phaseAngle, blur, timer, phase, level);
}

double CPlane::CPropBlurCalculator_forVR::blurLevel(double rpm, const TVK::SAirscrewBlurData& blur, double timer)
{
  const double h = blur.m_dFlickerPeriod, g = blur.m_dSharpRPM, d = blur.m_dHalfBlurFromRPM;
  const double e = blur.m_dHalfBlurToRPM, f = blur.m_dFullBlurRPM;
  const double l = std::abs(rpm);
  if (l < g)
    return BLUR_SHARP;
  if (d < l && l < e)
    return BLUR_HALF;
  if (l > f)
    return BLUR_FULL;
  // What is left lies in one of the two flicker bands, and the middle of the half-blur range tells
  // which. With limits 100, 200, 300 and 400, 150 rpm is below 250 and gets a share of 0.5 between
  // sharp and half.
  if (l < (d + e) * 0.5)
    return flicker(bandShare(l, g, d), timer, h, BLUR_SHARP, BLUR_HALF);
  return flicker(bandShare(l, e, f), timer, h, BLUR_HALF, BLUR_FULL);
}

void CPlane::CPropBlurCalculator_forVR::calcPhase(bool vr, double rpm, double phaseAngle,
                                                  const TVK::SAirscrewBlurData& blur, double& timer, float& phase,
                                                  float& level) const
{
  const double period = blur.m_dFlickerPeriod > 0.0 ? blur.m_dFlickerPeriod : 0.0;
  // A timer below -0.5 marks a propeller not yet started; it gets a random place in the period, so
  // propellers need not flicker in step.
  if (timer < -0.5)
    timer = TVK::CRandomizer::instance()->getRandom() * period;
  else
    timer = TVK::CMathematics::reduceToRange(timer, 0.0, period);
  level = float(blurLevel(rpm, blur, timer));
  // Half and full blur pass the threshold but sharp does not, so a flicker down to sharp returns
  // to the real angle for that step.
  if (!(vr && level > VR_LEAST_BLUR && m_bInitialized && m_bEnabled))
  {
    phase = float(TVK::CMathematics::limitValue(phaseAngle / TVK::g_Pi2, 1.0));
    return;
  }
  double relative = 0.0;
  // On failure the phase keeps its last value, though timer and level are already updated.
  if (calcPropBlurRelativeRotationSpeed_default(rpm, relative) != TVK::RESULT_OK)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, PHASE_METHOD, "Invalalid calculations");
    return;
  }
  // Adds to the phase of the step before, by a fixed step length rather than a passed time, so a
  // second call in one step would double the apparent speed. At 200 rpm and a factor of 1 it adds
  // about 0.052 of a turn.
  phase = float(TVK::CMathematics::reduceToRange(m_dVRPhaseFactor * relative * STEP + phase, 0.0, 1.0));
}

bool isVRDeviceInUse()
{
  const inputinterface::InputInterface* input = inputinterface::InputInterface::Instance;
  return input && input->getVRDevice() != nullptr;
}
} // namespace SimulationSystem
