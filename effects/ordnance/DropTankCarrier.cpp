/*
 * Turns a fuel-effect intensity and a true airspeed into one effect value, using two straight-line
 * branches split at a switch speed. The three input checks run first, so a rejected call returns
 * the reporter's result before out is written.
 */
#include "effects/ordnance/DropTankCarrier.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* FX_METHOD = "SimulationSystem::CPlane::FX_animation";
constexpr double FAST_SCALE = 0.89;
constexpr double FAST_BASE = 0.11;
constexpr double SLOW_SCALE = 0.08000000000000002;
constexpr double SLOW_BASE = 0.01;
} // namespace

TVK::RESULT IDropTankCarrier::FX_animation(bool forced, double fSwitchTAS, double fTAS, double fIntensity, double& out)
{
  // The strict upper bound keeps the divisor FX_FULL_SPEED - fSwitchTAS above zero, and the
  // negated test also rejects NaN.
  if (!(fSwitchTAS >= 0.0 && fSwitchTAS < FX_FULL_SPEED))
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, FX_METHOD,
                                         "Input fSwitchTAS is out of range: [0 ... %f m/sec)!\n\nfSwitchTAS = %f m/sec",
                                         FX_FULL_SPEED, fSwitchTAS);
  if (fTAS < 0.0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FX_METHOD,
                                         "Input fTAS < 0!\n\nfTAS = %f m/sec", fTAS);
  if (!(fIntensity >= 0.0 && fIntensity <= 1.0))
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, FX_METHOD,
                                         "Input fIntensity is out of range: [0...1]!\n\nfIntensity = %f", fIntensity);
  // With switch speed 10, airspeed 130 and intensity 0.5, the fraction is 120 / 240 = 0.5, giving
  // 0.5 * 0.445 + 0.11 = 0.3325.
  if (forced || fTAS > fSwitchTAS)
    out = TVK::CMathematics::limitValue((fTAS - fSwitchTAS) / (FX_FULL_SPEED - fSwitchTAS), 1.0) *
            (fIntensity * FAST_SCALE) +
          FAST_BASE;
  else
    out = fIntensity * SLOW_SCALE + SLOW_BASE;
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
