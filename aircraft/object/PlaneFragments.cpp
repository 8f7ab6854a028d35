#include "aircraft/object/PlaneFragmentsInitData.h"

#include "effects/batch/AeroplaneFragment.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/Item.h"
#include "objects/ObjectWorld.h"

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
} // namespace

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
  if (aeroplane->disconnectPart(part, debris) != TVK::RESULT_OK)
    return false;
  do
  {
    if (!data || refusesNewObjects(data->m_pWorld))
      hideAndDelete(debris);
    else
      createFragment(*data, debris);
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
  data.m_pDebris = &debris;
  data.m_pAeroplane = TVK::CAeroplane::createAeroplane(data.m_iPlaneType);
  SObjectAttr attr = data.m_Attr;
  attr.m_Flags0 = SFragmentInitData::CREATION_KIND;
  CGameObject* made = data.m_pWorld->createObject(data.m_sConfigPath.c_str(), 0, &attr);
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
  data.m_pDebris = nullptr;
}
} // namespace SimulationSystem
