#include "effects/batch/AeroplaneFragment.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
CAeroplaneFragment::CAeroplaneFragment(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_DEBRIS)
{
}

CAeroplaneFragment::~CAeroplaneFragment() = default;

bool CAeroplaneFragment::initFragment(SFragmentInitData& data)
{
  m_pAeroplane.reset(data.m_pAeroplane);
  data.m_pAeroplane = nullptr;
  if (!m_pAeroplane || !data.m_pDebris || m_pAeroplane->init(*data.m_pDebris) != TVK::RESULT_OK)
  {
    m_pAeroplane.reset();
    return false;
  }
  m_iPlaneType = data.m_iPlaneType;
  setNetworkActive(true);
  followAeroplane();
  return true;
}

void CAeroplaneFragment::simulate(float step)
{
  CPhysicsBody::simulate(step);
  if (!m_pAeroplane)
    return;
  m_pAeroplane->simulate(step);
  followAeroplane();
  if (onGround())
    setStateFlag(1);
}

void CAeroplaneFragment::followAeroplane()
{
  const TVK::CVector3D& at = m_pAeroplane->getDynamicBody().getPosition();
  setPosition(at.x, at.y, at.z);
}

bool CAeroplaneFragment::onGround() const
{
  if (m_pAeroplane->getInContactTimer() >= 0.0)
    return true;
  const TVK::CVector3D& at = m_pAeroplane->getDynamicBody().getPosition();
  const MissionManagerSpace::MissionManager* manager = getWorld() ? getWorld()->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  return at.y <= (landscape ? landscape->getHeight(at.x, at.z) : 0.0);
}
} // namespace SimulationSystem
