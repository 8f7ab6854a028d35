/*
 * Gives the aircraft's record types their starting values and clears them for reuse. An index of
 * −1 marks an empty entry in the holder, gun and bomb lists, which the configuration readers rely
 * on because they leave entries they do not reach untouched.
 */
#include "aircraft/object/PlaneRecords.h"
#include "base/FixedText.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/StaticObject.h"

#include <numbers>

namespace SimulationSystem
{
// Defined here, where the carriage, gun and static object types are complete; the header only
// declares them, and unique_ptr needs the full type to delete.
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
  for (std::int32_t& holder : m_BlockHolders)
    holder = -1;
}

void SBombHolder::resetPrediction()
{
  for (int k = 0; k < 2; ++k)
  {
    m_PredictionValid[k] = false;
    m_PredictionTimer[k] = 0.0f;
  }
  for (int k = 0; k < 3; ++k)
    m_ImpactPoint[k] = m_ImpactRate[k] = m_SightLine[k] = m_SightLineTarget[k] = 0.0;
  m_dFlightTime = 0.0;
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

} // namespace SimulationSystem
