#include "aircraft/object/PlaneRecords.h"
#include "base/FixedText.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/StaticObject.h"

#include <numbers>

namespace SimulationSystem
{
SPlaneGun::SPlaneGun() = default;
SPlaneGun::~SPlaneGun() = default;

SGunAmmunition::SGunAmmunition()
{
  copyFixedText(m_sCaseVisualPath, DEFAULT_CASE);
}

SPlaneWheel::SPlaneWheel()
  : m_dFullTurn(2.0 * std::numbers::pi)
  , m_dContactTimer(0.2)
{
  for (auto& probe : m_pProbes)
    probe = std::make_unique<TVK::CTerrainPoint>();
}

SBombHolder::SBombHolder()
{
  for (std::int32_t& slot : m_Slots)
    slot = -1;
}

void SAmmunitionRecord::reset()
{
  m_sName.clear();
  for (std::int32_t& gun : m_Guns)
    gun = -1;
  for (std::int32_t& bomb : m_Bombs)
    bomb = -1;
  for (std::string& name : m_BombNames)
    name.clear();
}

bool CBombDoor::addDoor(const SBombDoorRecord& door)
{
  if (m_iCount >= MAX_DOORS)
    return false;
  m_Doors[m_iCount++] = door;
  return true;
}

void CBombDoor::chooseReferenceDoors()
{
  int reference = 0;
  float longest = 1.0f;
  for (int i = 0; i < m_iCount; ++i)
    if (m_Doors[i].m_fOpenTime > longest)
    {
      longest = m_Doors[i].m_fOpenTime;
      reference = i;
    }
  m_iOpeningReference = m_iClosingReference = reference;
}
} // namespace SimulationSystem
