#include "simulation/WorldLogHost.h"

#include "collision/terrain/TerrainArray.h"
#include "mission/GameMission.h"
#include "objects/PhysicsBody.h"
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
bool CWorldLogHost::hasGameMission() const
{
  return m_pWorld->getMission() != nullptr;
}

// The tick is the game mission's update count; the date and time its calendar and clock.
bool CWorldLogHost::getMissionStamp(SMissionStamp& stamp) const
{
  const CGameMission* mission = m_pWorld->getMission();
  if (!mission)
    return false;
  stamp = SMissionStamp{};
  stamp.m_iTick = std::int32_t(mission->getUpdateCount());
  stamp.m_iYear = mission->getDate().GetYear();
  stamp.m_iMonth = mission->getDate().GetMonth();
  stamp.m_iDay = mission->getDate().GetDay();
  stamp.m_iHour = mission->getHour();
  stamp.m_iMinute = mission->getMinute();
  stamp.m_fSeconds = mission->getSecond();
  return true;
}

bool CWorldLogHost::findObject(std::int32_t id, SLogObjectState& state) const
{
  CGameObject* object = id == -1 ? nullptr : m_pWorld->getObject(id);
  if (!object)
    return false;
  state = SLogObjectState{};
  state.m_bTerrain = object == m_pWorld->getTerrainArray();
  state.m_iCountry = object->getAttr().m_CountryID;
  if (auto* body = dynamic_cast<CPhysicsBody*>(object))
  {
    state.m_bBody = true;
    state.m_iInfoFlags = body->getInfoFlags();
    state.m_iParentId = body->getParentBody() ? body->getParentBody()->getId() : -1;
  }
  return true;
}

// Placeholder: the part names of static bodies wait for their damage reports; the object's own
// name stands for the type.
void CWorldLogHost::describeObject(std::int32_t id, std::int32_t partKey, std::int16_t subKey,
                                   SLogObjectNames& names) const
{
  CGameObject* object = m_pWorld->getObject(id);
  if (!object)
    return;
  names.m_sType = object->getName() ? object->getName() : "";
  names.m_sName = names.m_sType;
  if (auto* body = dynamic_cast<CPhysicsBody*>(object))
  {
    if (!body->getMissionObjectName().empty())
      names.m_sName = body->getMissionObjectName();
    Vec3d position = body->getWorldPosition();
    for (int i = 0; i < 3; ++i)
      names.m_Position[i] = position[i];
  }
}

// The loaded mission's coalition of the country; neutral without a mission.
std::int32_t CWorldLogHost::getCountryCoalition(std::int32_t country) const
{
  return m_pWorld->getCountryCoalition(country);
}

std::int32_t CWorldLogHost::getMissionType() const
{
  const CGameMission* mission = m_pWorld->getMission();
  return mission && mission->getMissionType() > 0 ? mission->getMissionType() : 0;
}

void CWorldLogHost::postOutMessage(const SStructMessage& message)
{
  m_pWorld->sendOutMessage(message);
}
} // namespace SimulationSystem
