// The effect records' argument ids as the exterior record and the images read them, and the
// reset of every effect when a network image is hidden.
#include "aircraft/object/Plane.h"

#include "effects/batch/FreeEffect.h"

namespace SimulationSystem
{
// The radiator and classic-tank slots own the ids (a pipeline aircraft clears its tank slots once
// its pipeline works); the exterior record mirrors them.
void CPlane::shareEffectIds()
{
  for (int r = 0; r < SAeroplaneFragment::RADIATORS && r < RADIATOR_SLOTS; ++r)
  {
    for (auto [slot, shown] : {std::pair{&m_OilRadiators[r], &m_fragmentState.m_OilRadiators[r]},
                               std::pair{&m_WaterRadiators[r], &m_fragmentState.m_WaterRadiators[r]}})
    {
      shown->m_iArgument = slot->m_iEffectId;
      shown->m_bInUse = slot->m_iEffectId >= 0;
    }
  }
  for (int d = 0; d < SAeroplaneFragment::FUEL_TANKS && d < CLASSIC_TANK_IDS_SLOTS; ++d)
  {
    m_fragmentState.m_FuelTanks[d].m_iFirstArgument = m_ClassicTanks[d].m_aiIds[0];
    m_fragmentState.m_FuelTanks[d].m_iSecondArgument = m_ClassicTanks[d].m_aiIds[1];
  }
}

void CPlane::resetEffects()
{
  for (SAeroplaneFragment::SEngine& engine : m_fragmentState.m_Engines)
    engine.m_dSmokeTarget = engine.m_dSmoke = engine.m_dFireLevel = engine.m_dFire = engine.m_dContrail = 0.0;
  for (int r = 0; r < SAeroplaneFragment::RADIATORS && r < RADIATOR_SLOTS; ++r)
  {
    m_fragmentState.m_OilRadiators[r].m_dValue = m_fragmentState.m_WaterRadiators[r].m_dValue = 0.0;
    m_OilRadiators[r].m_dLeak = m_WaterRadiators[r].m_dLeak = 0.0;
  }
  for (int d = 0; d < SAeroplaneFragment::FUEL_TANKS && d < CLASSIC_TANK_IDS_SLOTS; ++d)
  {
    m_fragmentState.m_FuelTanks[d].m_dFire = m_fragmentState.m_FuelTanks[d].m_dLeak = 0.0;
    m_ClassicTanks[d].m_dFireLevel = 0.0;
    m_Effects.m_TankFire[d] = m_Effects.m_TankLeak[d] = 0.0;
  }
  for (auto& [id, value] : m_fragmentState.m_PipelineEffects)
    value = 0.0;
  for (auto& [id, effect] : m_TankEffects)
    effect.m_Values[0] = effect.m_Values[1] = 0.0;
  for (auto& [key, effect] : m_Effects.m_Pipeline)
    effect.m_dIntensity = effect.m_dValue = 0.0;
  for (SAeroplaneFragment::SSiren& siren : m_fragmentState.m_Sirens)
    siren.m_dTimer = siren.m_dWail = siren.m_dLevel = 0.0;
  for (double& contrail : m_Effects.m_Contrails)
    contrail = 0.0;
  m_Effects.m_bFuelFire = m_Effects.m_bFuelLeak = m_Effects.m_bEngineFire = m_Effects.m_bFireOnBoard = false;
  m_Effects.m_dFuelFireDuration = m_Effects.m_dFireOnBoardDuration = 0.0;
  m_Net.m_bFuelFire = m_Net.m_bFuelLeak = m_Net.m_bEngineFire = m_Net.m_bFire = false;
  m_Net.m_dFuelFireTimer = m_Net.m_dFireTimer = 0.0;
  m_Effects.m_fTrail = 0.0f;
  m_fGroundTrail = 0.0f;
  // The trails stay held but show nothing until the effects run again.
  const CBatchFactory* factory = getBatchFactory();
  for (SPlaneEngine& engine : m_Engines)
    for (CFreeEffectHandle& trail : engine.m_Trails)
      if (SBatchFreeEffectRecord* record = trail.get(factory))
        record->m_ArgValues[0] = 0;
  if (SBatchFreeEffectRecord* record = m_Effects.m_GroundTrail.get(factory))
    for (std::uint8_t& value : record->m_ArgValues)
      value = 0;
  stopSmokeGeneratorEffects();
  m_Effects.m_bSmokeActive = false;
  m_Effects.m_dSmokeLevel = 0.0;
}
} // namespace SimulationSystem
