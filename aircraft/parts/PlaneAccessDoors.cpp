// Access doors torn open by systems hits, and the reset of the force-feedback outputs.
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/BatchObject.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* DEBRIS = "LuaScripts\\WorldObjects\\Trash\\crashDetails.txt";
constexpr double OPEN = 0.99;
constexpr double BREAK_UP_SOUND = 0.5;
// The crew controls of the pitch-axis and roll-axis force-feedback outputs, sent as axis values.
constexpr std::int32_t ACCESS_DOORS_FFB_PITCH_CONTROL = 4;
constexpr std::int32_t ACCESS_DOORS_FFB_ROLL_CONTROL = 5;
constexpr std::int32_t AXIS_VALUE = 1;
} // namespace

// Draws the chance first, then opens the door through its draw argument and throws debris off it.
// RESULT_OK means that the debris was spawned as well. On RESULT_NOT_CREATED the door is open all
// the same, because the argument is set before the debris is tried.
TVK::RESULT CPlane::accessDoorDamage(std::int32_t argument, double probability)
{
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, "SimulationSystem::CPlane::accessDoorDamage");
    return TVK::RESULT_MISSING_OBJECT;
  }
  if (!TVK::CRandomizer::instance()->isEvent(float(probability)))
    return TVK::RESULT_NOTHING_TO_DO;
  // A door that already stands open beyond the limit is left alone, so repeated hits don't shed
  // debris from it again.
  if (m_pAeroplane->getDrawArgument(argument) > OPEN)
    return TVK::RESULT_NOTHING_TO_DO;
  setAnimationArg(argument, 1.0f);
  // The timer limits how often the sound value is set: another door torn open before the interval
  // has passed again opens without setting it.
  if (m_dBreakUpTimer > BREAK_UP_CHECK_INTERVAL)
  {
    m_dBreakUpTimer = 0.0;
    m_dBreakUpSound = BREAK_UP_SOUND;
  }
  double position[3] = {}, velocity[3] = {};
  if (m_pAeroplane->getLeafTrashPositionAndVelocity(argument, position, velocity) != TVK::RESULT_OK)
    return TVK::RESULT_NOT_CREATED;
  std::int32_t size = 0;
  SBatchObject* debris = spawnAnyBatchObject(getWorld(), DEBRIS, &size);
  if (!debris)
    return TVK::RESULT_NOT_CREATED;
  for (int i = 0; i < 3; ++i)
    debris->m_Position[i] = position[i];
  const float motion[3] = {float(velocity[0]), float(velocity[1]), float(velocity[2])};
  setBatchVelocity(debris, size, motion);
  float direction[3] = {motion[0], motion[1], motion[2]};
  orientBatchObject(debris, direction, true);
  return TVK::RESULT_OK;
}

void CPlane::FFB_reset()
{
  if (!m_bFFBPending)
    return;
  // Cleared before the zeros go out, so further calls send nothing until the flag is raised again.
  m_bFFBPending = 0;
  const std::uint8_t zero[16] = {};
  sendControlToCrew(AXIS_VALUE, ACCESS_DOORS_FFB_PITCH_CONTROL, zero, sizeof(zero));
  sendControlToCrew(AXIS_VALUE, ACCESS_DOORS_FFB_ROLL_CONTROL, zero, sizeof(zero));
  m_dFFBPitch[0] = m_dFFBPitch[1] = m_dFFBRoll[0] = m_dFFBRoll[1] = 0.0;
}
} // namespace SimulationSystem
