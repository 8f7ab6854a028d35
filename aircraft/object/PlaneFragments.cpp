/*
 * Turns the parts that break off an aircraft into fragment objects of their own.
 * createAeroplaneFragments takes loose parts from the flight model one after another, and
 * createFragment makes a world object for each, handing it a new aeroplane, a snapshot of the
 * running effects and a copy of the exterior. The init data is built once, owned by the aircraft
 * and reused for each part, so the fields that belong to a single part are filled before a
 * fragment is made and cleared afterwards.
 */
#include "aircraft/object/PlaneFragmentsInitData.h"

#include "aircraft/effects/PlaneEffectsState.h"
#include "aircraft/object/PlaneFragmentExterior.h"
#include "aircraft/object/PlaneStepState.h"

#include "effects/batch/AeroplaneFragment.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/Item.h"
#include "objects/ObjectWorld.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// LEAST (waits for the simulation thread's object-creation guard): every world takes new objects.
bool refusesNewObjects(const IObjectWorld*)
{
  return false;
}

void hideAndDelete(const TVK::SDebris& debris)
{
  TVK::CItem* item = debris.getCurrentItem();
  if (!item)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::createAeroplaneFragments", "ASSERTE!");
    return;
  }
  item->hideSystem();
  item->deleteSystem(true);
}

// The index is bounded by both the effects array and the aircraft's radiator slots. A radiator
// without an effect id is skipped, and its output entry keeps its initial values.
void inheritRadiators(const CPlane& plane, bool oil, SFragmentEffects::SItemEffect (&out)[SFragmentEffects::ITEM_EFFECTS])
{
  const SAeroplaneFragment& state = plane.getFragmentState();
  for (int r = 0; r < SFragmentEffects::ITEM_EFFECTS && r < CPlane::RADIATOR_SLOTS; ++r)
  {
    const SPlaneRadiator& radiator = oil ? plane.getOilRadiator(r) : plane.getWaterRadiator(r);
    if (radiator.m_iEffectId < 0)
      continue;
    out[r].m_iSlot = r;
    out[r].m_iItem = radiator.nItem;
    out[r].m_iEngine = radiator.nEngineID;
    // A channel is the pair of target intensity and currently shown value, here the leak and the
    // value in the exterior record.
    out[r].m_Channel = {radiator.m_dLeak, (oil ? state.m_OilRadiators : state.m_WaterRadiators)[r].m_dValue};
  }
}

// The effects as they stand when the part breaks off: the fragment lets them die away.
SFragmentEffects inheritedEffects(const CPlane& plane)
{
  SFragmentEffects out;
  const SAeroplaneFragment& state = plane.getFragmentState();
  out.m_iPlaneType = plane.getPlaneType();
  // Limited to the size of the fragment's engine array, which the loop below indexes.
  out.m_iEngines = std::min(plane.getEnginesCount(), SFragmentEffects::ENGINES);
  for (int e = 0; e < out.m_iEngines; ++e)
  {
    out.m_Engines[e].m_Smoke = {state.m_Engines[e].m_dSmokeTarget, state.m_Engines[e].m_dSmoke};
    out.m_Engines[e].m_Effect = {state.m_Engines[e].m_dFireLevel, state.m_Engines[e].m_dFire};
  }
  inheritRadiators(plane, true, out.m_ItemEffects[0]);
  inheritRadiators(plane, false, out.m_ItemEffects[1]);
  const SPlaneEffectsState& effects = plane.getEffectsState();
  for (int d = 0; d < SFragmentEffects::FX_RECORDS && d < CPlane::CLASSIC_TANK_IDS_SLOTS; ++d)
  {
    const SClassicTankSlot& tank = plane.getClassicTankSlot(d);
    out.m_FX[d].m_iItem = tank.m_iPart;
    out.m_FX[d].m_First = {tank.m_dFireLevel, state.m_FuelTanks[d].m_dFire};
    out.m_FX[d].m_Second = {effects.m_TankLeak[d], state.m_FuelTanks[d].m_dLeak};
  }
  // The effects are filed by animation argument, so one without an argument is left out, and of
  // two that share an argument the later one replaces the earlier.
  for (const auto& [key, effect] : effects.m_Pipeline)
    if (effect.m_iArgument >= 0)
      out.m_Extra[effect.m_iArgument] = {effect.m_iKind, -1, {effect.m_dIntensity, effect.m_dValue}};
  return out;
}
} // namespace

// Filled on the first call only: a skin or fragment path changed after that does not reach the
// stored data. The aircraft keeps ownership of what is returned.
SFragmentInitData* CPlane::createAeroplaneFragmentsInitData()
{
  if (!m_pFragmentsInitData)
  {
    m_pFragmentsInitData = std::make_unique<SFragmentsInitData>();
    SFragmentInitData& data = m_pFragmentsInitData->m_Fragment;
    data.m_pWorld = getWorld();
    data.m_sConfigPath = m_sFragmentPath;
    data.m_sSkin = getSkin();
    data.m_iPlaneType = m_planeType;
    data.m_iEngines = m_nEngines;
  }
  return &m_pFragmentsInitData->m_Fragment;
}

bool CPlane::createAeroplaneFragments(TVK::CAeroplane* aeroplane, SFragmentInitData* data)
{
  if (!aeroplane)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::createAeroplaneFragments", "ASSERTE!");
    return false;
  }
  TVK::SDebris debris;
  int part = aeroplane->getPartNumberForDisconnect();
  // False means that not even one part came off. Once one has, the result is true, even if its
  // fragment could not be made.
  if (aeroplane->disconnectPart(part, debris) != TVK::RESULT_OK)
    return false;
  do
  {
    // The part is already disconnected at this point, so without init data its system has to be
    // hidden and deleted here.
    if (!data || refusesNewObjects(data->m_pWorld))
      hideAndDelete(debris);
    else
      createFragment(*data, debris);
    // Asks again after each part, since several can be loose at once; part number 0 or a failed
    // disconnect ends the loop.
    part = aeroplane->getPartNumberForDisconnect();
  } while (part != 0 && aeroplane->disconnectPart(part, debris) == TVK::RESULT_OK);
  return true;
}

void CPlane::createFragment(SFragmentInitData& data, const TVK::SDebris& debris)
{
  if (!data.m_pWorld)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::createFragment", "ASSERTE!");
    return;
  }
  // Points at the caller's local debris and is valid only during this call, hence the reset at the
  // end.
  data.m_pDebris = &debris;
  data.m_pAeroplane = TVK::CAeroplane::createAeroplane(data.m_iPlaneType);
  data.m_Effects = inheritedEffects(*this);
  data.m_pExterior = std::make_unique<CPlaneFragmentExterior>(m_fragmentState, m_CollisionMap);
  // Works on a copy, so the creation kind does not get into the attributes shared by later
  // fragments.
  SObjectAttr attr = data.m_Attr;
  attr.m_Flags0 = SFragmentInitData::CREATION_KIND;
  CGameObject* made = data.m_pWorld->createObject(data.m_sConfigPath.c_str(), 0, &attr);
  // Runs only if the world made an object of the right type. A fragment that takes the aeroplane
  // has to clear the pointer in the data, because whatever is still there is deleted below.
  if (auto* fragment = dynamic_cast<CAeroplaneFragment*>(made); fragment && fragment->initFragment(data))
  {
    fragment->setOwnerValue(data.m_iOwner);
    fragment->setSkin(data.m_sSkin.c_str());
  }
  else if (made)
    made->setStateFlag(1);
  // An aeroplane no fragment took would be lost.
  delete data.m_pAeroplane;
  data.m_pAeroplane = nullptr;
  data.m_pExterior.reset();
  data.m_pDebris = nullptr;
}
} // namespace SimulationSystem
