/*
 * Hangs loads, stores and gun carriages on the aeroplane and steps its weapons. Attached masses
 * and drag add to the body's own totals, while stores sit in a table keyed by holder.
 * simulateWeapons runs the carriages and then writes the counters of the instrument record. A
 * jettisoned tank takes two calls of getDroppedFuelTankHolderIdx, so that function has to be
 * called regularly.
 */
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
int CAeroplane::attachAdditionalElement(const SAdditionalElement& element)
{
  constexpr const char* METHOD = "TVK::CAeroplane::attachAdditionalElement";
  if (!std::isfinite(element.m_dMass) || !std::isfinite(element.m_dCxaS) || element.m_dMass < 0.0 || element.m_dCxaS < 0.0)
    return -(reportNonFinite(__LINE__, METHOD), RESULT_BAD_INPUT);
  // The empty callback makes this a mere check that the item can be used. It comes before the mass
  // and drag change, so a refused element leaves both as they were.
  if (const RESULT r = withItemFrame(element.m_iItem, METHOD, [](const CStaticObject&) {}); r != RESULT_OK)
    return -r;
  setPayloadMass(m_Body.getMass() + element.m_dMass);
  const double wing = m_pData->m_dWingArea;
  // Drag area becomes a coefficient on wing area: 0.4 m² on a 20 m² wing adds 0.02.
  m_dAdditionalDrag += wing > 0.0 ? element.m_dCxaS / wing : 0.0;
  return m_iAdditionalElements++;
}

int CAeroplane::attachDropObject(int holder, const SDropObject& object)
{
  if (holder < 0 || holder >= MAX_DROP_HOLDERS)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CAeroplane::attachDropObject",
                                    "Input BombHolder index is out of range: [0...%i]!\niBombHolder = %i",
                                    MAX_DROP_HOLDERS - 1, holder);
  m_DropObjects[holder] = object;
  return RESULT_OK;
}

int CAeroplane::detachDropObject(int holder)
{
  return m_DropObjects.erase(holder) != 0 ? RESULT_OK : RESULT_NOTHING_TO_DO;
}

// Names one holder per call whose tank is to fall, or -1. The tank leaves the pipeline only at the
// start of the next call, so until then it can still be looked up by its id.
int CAeroplane::getDroppedFuelTankHolderIdx()
{
  CPipelineSystem* pipeline = m_pPipeline.get();
  if (pipeline && m_iDroppedTank >= 0)
    pipeline->dropTank(m_iDroppedTank);
  m_iDroppedTank = -1;
  const COrdnanceControls& controls = m_Ordnance;
  const bool jettison = controls.isStoresJettisonCommand() ||
                        (pipeline && pipeline->m_bDropTankByBombsControl && controls.isBombsThrowCommand());
  if (!pipeline || !jettison)
    return -1;
  for (auto it = m_DropObjects.begin(); it != m_DropObjects.end(); ++it)
  {
    CTank* tank = it->second.m_iDropTankId >= 0 ? pipeline->getPointerToTankByID(it->second.m_iDropTankId) : nullptr;
    if (tank && tank->getConstPointerToTankSpecification()->isDroppable())
    {
      // The holder is copied out first because the erase invalidates the iterator.
      const int holder = it->first;
      m_iDroppedTank = it->second.m_iDropTankId;
      m_DropObjects.erase(it);
      return holder;
    }
  }
  return -1;
}

RESULT CAeroplane::attachCarriage(int item, CCarriage* carriage)
{
  constexpr const char* METHOD = "TVK::CAeroplane::attachCarriage";
  if (!carriage)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "The pointer to the Carriage is NULL!\n\nAirplane model name: \"%s\"",
                                    m_pData->m_sModelName.c_str());
  if (const RESULT r = withItemFrame(item, METHOD, [](const CStaticObject&) {}); r != RESULT_OK)
    return r;
  if (std::find(m_Carriages.begin(), m_Carriages.end(), carriage) == m_Carriages.end())
    m_Carriages.push_back(carriage);
  return RESULT_OK;
}

void CAeroplane::simulateWeapons(double dt)
{
  int bullets = 0;
  const double q = calcDynamicPressureInCoG(false);
  for (CCarriage* carriage : m_Carriages)
  {
    carriage->simulate(dt);
    CGun* gun = carriage->getPointerToGun();
    if (!gun)
      continue;
    // The gun gets this step's air before it is simulated; the pressure is worked out once for all
    // carriages.
    gun->setAirState(m_Air.m_dTemperature, q);
    gun->simulation(dt);
    if (gun->m_pAmmunitionBelt)
      bullets += std::max(0, gun->m_pAmmunitionBelt->m_iRoundsLeft);
  }
  m_Instruments.m_iBullets = bullets;
  m_Instruments.m_iBombs = m_iBombs;
  // The switch shows 1 while bombs remain or a holder carries something other than a drop tank,
  // which a negative tank id marks.
  bool fused = m_iBombs > 0;
  for (const auto& [holder, store] : m_DropObjects)
    fused = fused || store.m_iDropTankId < 0;
  m_Instruments.m_dFuseSwitch = fused ? 1.0 : 0.0;
  m_Instruments.m_iRockets = m_iRockets;
  m_CockpitInstruments.simulate(dt);
}
} // namespace TVK

namespace TVK
{
RESULT CAeroplane::setBombDoorPosition(int door, double position)
{
  if (door < 0 || door >= COrdnanceControls::MAX_BOMB_DOORS)
    return RESULT_OUT_OF_RANGE;
  // NaN would pass through the clamp below unchanged, so it is refused first.
  if (!std::isfinite(position))
    return reportNonFinite(__LINE__, "TVK::CAeroplane::setBombDoorPosition");
  m_Ordnance.setBombDoorPosition(door, std::clamp(position, 0.0, 1.0));
  return RESULT_OK;
}
} // namespace TVK
