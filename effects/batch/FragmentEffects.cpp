// The smoke, fire and leaks a fragment inherited die away over their shut-off times; what is left
// of each is shown through the aircraft's own effect curves at the fragment's airspeed.
#include "effects/batch/AeroplaneFragment.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Filters.h"

namespace SimulationSystem
{
namespace
{
// These names go out with the error reports as plain text, so renaming a method means changing its
// string here by hand.
constexpr const char* ENGINE_FX = "SimulationSystem::CAeroplaneFragment::decreaseEngineFX";
constexpr const char* FX = "SimulationSystem::CAeroplaneFragment::decreaseFX";
constexpr const char* TAS = "SimulationSystem::CAeroplaneFragment::calcTrueAirSpeedAndWindComponent";
constexpr const char* ENGINE_TAS = "SimulationSystem::CAeroplaneFragment::calcEngineTrueAirSpeedAndWindComponent";
} // namespace

// Fades one engine effect by a time step and turns what is left into output; intensity and output
// are the caller's values, updated in place. A negative tas means the airspeed is still to be
// found: it is worked out here and handed back with wind, so a caller that passes the same
// variables on for the engine's next effect need not have it worked out again. A tas of 0 or more
// is used as it is, together with the wind passed in, and the engine number is then not looked at.
TVK::RESULT CAeroplaneFragment::decreaseEngineFX(int engine, double shutOff, double dt, bool flying, double switchTAS,
                                                 double& tas, double& wind, double& intensity, double& output,
                                                 bool smoke)
{
  const char* name = modelName();
  if (shutOff < 0.0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, ENGINE_FX,
                                         "Input fShutOffTime < 0!\n\nfShutOffTime = %f\n\nFragment of airplane model name: \"%s\"",
                                         shutOff, name);
  if (dt < 0.0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, ENGINE_FX,
                                         "Input dTime < 0!\n\ndTime = %f\n\nFragment of airplane model name: \"%s\"", dt,
                                         name);
  if (switchTAS < 0.0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, ENGINE_FX,
                                         "Input fSwitchTAS < 0!\n\nfSwitchTAS = %f\n\nFragment of airplane model name: \"%s\"",
                                         switchTAS, name);
  if (intensity < 0.0)
  {
    const TVK::RESULT result = TVK::CDebugInfo::errorMessage(
      TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, ENGINE_FX,
      "Input rIntensity < 0.0!\n\nrIntensity = %f\n\nFragment of airplane model name: \"%s\"", intensity, name);
    // Unlike the other refused inputs, a negative intensity is cleared after the report; left as
    // it was, it would raise the same error on the next call.
    intensity = output = 0.0;
    return result;
  }
  if (intensity == 0.0)
    return TVK::RESULT_NOTHING_TO_DO;
  // A shut-off time of 0 ends the effect at once and keeps the division out of reach. Otherwise
  // the rate is the inverse of the time: 20 gives 0.05, so an intensity of 1 needs the whole
  // shut-off time to fade and 0.5 needs half of it.
  if (shutOff == 0.0)
    intensity = 0.0;
  else
    TVK::CLinearFilter::linearIncrement(intensity, 0.0, 1.0 / shutOff, dt, false);
  // The end has to be caught in the very step that reaches it, because the next call returns at
  // the zero test above without touching output. The negated comparison also takes in a NaN.
  if (!(intensity > 0.0))
  {
    output = 0.0;
    return TVK::RESULT_OK;
  }
  // A failure here leaves the previous output standing, although intensity has already been
  // lowered for this step.
  if (tas < 0.0 && calcEngineTrueAirSpeedAndWindComponent(engine, tas, wind) != TVK::RESULT_OK)
    return TVK::RESULT_FAULT_15;
  if (!m_pExterior)
    return TVK::RESULT_NOTHING_TO_DO;
  // Smoke depends on the wind along the airflow and on the time step, while the other effects
  // depend on switchTAS instead.
  return smoke ? m_pExterior->engineSmoke(flying, tas, wind, intensity, output, dt)
               : m_pExterior->effect(flying, switchTAS, tas, intensity, output);
}

// Runs the same fade as decreaseEngineFX, but with no engine to look up. A negative tas is again
// filled in for the caller to pass on.
TVK::RESULT CAeroplaneFragment::decreaseFX(double shutOff, double dt, bool flying, double switchTAS, double& tas,
                                           double& intensity, double& output)
{
  const char* name = modelName();
  if (shutOff < 0.0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FX,
                                         "Input fShutOffTime < 0!\n\nfShutOffTime = %f\n\nFragment of airplane model name: \"%s\"",
                                         shutOff, name);
  if (dt < 0.0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FX,
                                         "Input dTime < 0!\n\ndTime = %f\n\nFragment of airplane model name: \"%s\"", dt,
                                         name);
  if (switchTAS < 0.0)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FX,
      "Input fSwitchTAS < 0!\n\nfSwitchTAS = %f m/sec\n\nFragment of airplane model name: \"%s\"", switchTAS, name);
  if (intensity < 0.0)
  {
    const TVK::RESULT result = TVK::CDebugInfo::errorMessage(
      TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FX,
      "Input rIntensity < 0.0!\n\nrIntensity = %f\n\nFragment of airplane model name: \"%s\"", intensity, name);
    intensity = output = 0.0;
    return result;
  }
  if (intensity == 0.0)
    return TVK::RESULT_NOTHING_TO_DO;
  if (shutOff == 0.0)
    intensity = 0.0;
  else
    TVK::CLinearFilter::linearIncrement(intensity, 0.0, 1.0 / shutOff, dt, false);
  if (!(intensity > 0.0))
  {
    output = 0.0;
    return TVK::RESULT_OK;
  }
  if (tas < 0.0)
  {
    // The wind component is dropped, since the general effect curve takes the airspeed alone.
    double wind = 0.0;
    calcTrueAirSpeedAndWindComponent(TVK::CVector3D(), tas, wind);
  }
  return m_pExterior ? m_pExterior->effect(flying, switchTAS, tas, intensity, output) : TVK::RESULT_NOTHING_TO_DO;
}

// Finds the airspeed of a point of the fragment and the part of the wind that lies along its
// motion through the air. Without a dynamic body it returns an error and leaves both outputs
// untouched.
std::int32_t CAeroplaneFragment::calcTrueAirSpeedAndWindComponent(const TVK::CVector3D& offset, double& tas,
                                                                  double& wind) const
{
  if (!m_pDynamicBody)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, TAS,
                                         "The pointer to DynamicBody is NULL!\n\nFragment of airplane model name: \"%s\"",
                                         modelName());
  const TVK::CDynamicBody& body = *m_pDynamicBody;
  const TVK::CVector3D arm = body.getOrientation().calcVector3D_bcsByVector3D_ocs(offset);
  // The point's own speed is the body's speed plus what its rotation adds at the arm. With a zero
  // offset the arm is zero and the rotation adds nothing.
  const TVK::CVector3D speed = body.getSpeed_bcs() + body.getRotationSpeed_bcs().cross(arm);
  // Starts as still air, so a missing atmosphere is reported but the calculation goes on without
  // wind and still returns RESULT_OK.
  double air[3] = {};
  if (m_pAtmosphere)
  {
    const TVK::CVector3D at = body.getPosition() + arm;
    const double point[3] = {at.x, at.y, at.z};
    m_pAtmosphere->getWind(point, false, 1.0, air);
  }
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, TAS,
                                  "The pointer to Atmosphere is NULL!\n\nFragment of airplane model name: \"%s\"",
                                  modelName());
  const TVK::CVector3D windVector(air);
  const TVK::CVector3D relative = speed - windVector;
  tas = relative.length();
  // The sign tells the wind's direction relative to the motion through the air. At 100 along x
  // with a wind of -10, the relative speed is 110 and the component -10; with a wind of +10 they
  // are 90 and +10. A body drifting exactly with the wind has no direction to project on, so it
  // gets 0 rather than a division by zero.
  wind = tas > 0.0 ? relative.dot(windVector) / tas : 0.0;
  return TVK::RESULT_OK;
}

// The stand-in's engines carry no place of their own: the air is taken at the fragment's centre.
std::int32_t CAeroplaneFragment::calcEngineTrueAirSpeedAndWindComponent(int engine, double& tas, double& wind) const
{
  // Engines are numbered from 1, so this test must come before the array is indexed with engine -
  // 1. It relies on m_iEngines never exceeding the ENGINES slots of the array.
  if (engine < 1 || engine > m_Effects.m_iEngines)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, ENGINE_TAS,
      "numEngine is out of range: [1...%i]! numEngine = %i\n\nFragment of airplane model name: \"%s\"",
      m_Effects.m_iEngines, engine, modelName());
  // The engine is only required to exist; nothing is read from it.
  if (!m_Effects.m_Engines[engine - 1].m_pEngine)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, ENGINE_TAS,
                                         "The pointer to Engine is NULL!\n\nFragment of airplane model name: \"%s\"",
                                         modelName());
  return calcTrueAirSpeedAndWindComponent(TVK::CVector3D(), tas, wind);
}
} // namespace SimulationSystem
