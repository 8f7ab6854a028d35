#include "effects/ordnance/DropTankCarrier.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr const char* FX_METHOD = "SimulationSystem::CPlane::FX_animation";
constexpr float FAST_SCALE = 0.89f;
constexpr float FAST_BASE = 0.11f;
constexpr float SLOW_SCALE = 0.08f;
constexpr float SLOW_BASE = 0.01f;
} // namespace

bool IDropTankCarrier::FX_animation(int mode, float switchSpeed, float trueAirspeed, float intensity, float& result)
{
  if (trueAirspeed < 0.0f)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FX_METHOD, "Input fTAS < 0!\n\nfTAS = %f m/sec",
                                  double(trueAirspeed));
    return false;
  }
  if (!(intensity >= 0.0f && intensity <= 1.0f))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, FX_METHOD,
                                  "Input fIntensity is out of range: [0...1]!\n\nfIntensity = %f", double(intensity));
    return false;
  }
  if (!(switchSpeed >= 0.0f && switchSpeed < FX_FULL_SPEED))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, FX_METHOD,
                                  "Input fSwitchTAS is out of range: [0 ... %f m/sec)!\n\nfSwitchTAS = %f m/sec",
                                  double(FX_FULL_SPEED), double(switchSpeed));
    return false;
  }
  if (mode != 0 || trueAirspeed > switchSpeed)
    result = std::min((trueAirspeed - switchSpeed) / (FX_FULL_SPEED - switchSpeed), 1.0f) * intensity * FAST_SCALE +
             FAST_BASE;
  else
    result = intensity * SLOW_SCALE + SLOW_BASE;
  return true;
}
} // namespace SimulationSystem
