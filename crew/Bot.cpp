#include "crew/Bot.h"

#include "interfaces/common/CfgReader.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
CBot::CBot(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CControlled(gid, typeId, world, objectType)
{
}

bool CBot::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CControlled::init(config, attr))
    return false;
  if (config)
    m_fSafeAcceleration = std::max(config->GetVarFloat("Acceleration_safe", MIN_SAFE_ACCELERATION),
                                   MIN_SAFE_ACCELERATION);
  return true;
}

bool CBot::activateController(std::int32_t kind)
{
  m_iActiveController = kind;
  return true;
}

void CBot::reduceHealth(float amount)
{
  m_fHealth = std::max(m_fHealth - amount, 0.0f);
}

void CBot::controlInput(std::int32_t kind, std::int32_t control, const void* value16)
{
  if (!value16)
    return;
  SCrewControl& value = m_Controls[control];
  if (kind == 1)
    std::memcpy(&value.m_dAxis, value16, sizeof(value.m_dAxis));
  else
  {
    value.m_WasDown = value.m_Down;
    std::memcpy(&value.m_Down, value16, 1);
  }
}

const SCrewControl* CBot::getControlValue(std::int32_t control) const
{
  auto it = m_Controls.find(control);
  return it == m_Controls.end() ? nullptr : &it->second;
}
} // namespace SimulationSystem
