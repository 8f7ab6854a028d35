/*
 * Reads the yaw and pitch limits of a visor from the configuration, converts them to radians and
 * keeps a pointer to the controlled body until deinit.
 */
#include "crew/VisorController.h"

#include "interfaces/common/CfgReader.h"

namespace SimulationSystem
{
namespace
{
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float FULL_CIRCLE_LIMIT = 179.9f;
} // namespace

bool CVisorController::init(CFGREADER* config, CPhysicsBody* controlled)
{
  m_pControlled = controlled;
  // Without a configuration the limits and argument ids are left as they were, and this still
  // counts as success.
  if (!config)
    return true;
  const float yawMin = config->GetVarFloat("VisorYawMin", -90.0f);
  const float yawMax = config->GetVarFloat("VisorYawMax", 90.0f);
  m_fYawMin = yawMin * DEG_TO_RAD;
  m_fYawMax = yawMax * DEG_TO_RAD;
  m_fPitchMin = config->GetVarFloat("VisorPitchMin", -40.0f) * DEG_TO_RAD;
  m_fPitchMax = config->GetVarFloat("VisorPitchMax", 40.0f) * DEG_TO_RAD;
  m_iYawArg = config->GetVarInt("VisorYawArg", -1);
  m_iPitchArg = config->GetVarInt("VisorPitchArg", -1);
  // Tested in degrees, and both sides must pass: −180 to 180 counts, −180 to 170 does not.
  m_bFullCircle = yawMin < -FULL_CIRCLE_LIMIT && yawMax > FULL_CIRCLE_LIMIT;
  return true;
}

bool CVisorController::deinit()
{
  m_pControlled = nullptr;
  return true;
}

void CVisorController::update(bool /*reset*/) {}

void CVisorController::updateVisorArgs(float /*step*/) {}
} // namespace SimulationSystem
