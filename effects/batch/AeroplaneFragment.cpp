#include "effects/batch/AeroplaneFragment.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Debris.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>

namespace SimulationSystem
{
CAeroplaneFragment::CAeroplaneFragment(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_DEBRIS)
{
}

// The fragment holds its flight model for its whole life and frees it here.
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
  spawnSplinters(*data.m_pDebris);
  return true;
}

void CAeroplaneFragment::spawnSplinters(const TVK::SDebris& debris)
{
  IObjectWorld* world = getWorld();
  if (!world || debris.m_iCurrentItem <= 0 || m_pAeroplane->getContactDistance() <= PUFF_DISTANCE ||
      m_pAeroplane->getMass() <= PUFF_MASS)
    return;
  std::int32_t size = 0;
  SBatchObject* record = spawnAnyBatchObject(world, SPLINTERS, &size);
  if (!record)
    return;
  for (int i = 0; i < 3; ++i)
    record->m_Position[i] = (&debris.m_Position.x)[i];
  float velocity[3] = {float(debris.m_Velocity.x), float(debris.m_Velocity.y), float(debris.m_Velocity.z)};
  setBatchVelocity(record, size, velocity);
  orientBatchObject(record, velocity, true);
}

double CAeroplaneFragment::getLifeLimit() const
{
  const double size = m_pAeroplane ? m_pAeroplane->getContactDistance() : 0.0;
  return BASE_LIFE + SIZE_LIFE * std::min(LIFE_PER_METRE * size, 1.0);
}

float CAeroplaneFragment::chooseInternalStep(float step) const
{
  if (m_dLife < FINE_TIME)
    return FINE_STEP;
  const double reach = m_pAeroplane->getContactDistance() + NEAR_GROUND;
  const double ground = m_pAeroplane->getClosestDistanceToTerrainGeneralSurfaceWithMaxRoughnessDuringTheTime(2.0 * step);
  return ground < reach ? FINE_STEP : step;
}

void CAeroplaneFragment::simulate(float step)
{
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CAeroplaneFragment::simulate",
                                  "The pointer to the Aeroplane is NULL!");
    return;
  }
  CPhysicsBody::simulate(step);
  m_dLife += step;
  m_dDebrisTimer += step;
  m_iSubSteps = 0;
  if (getUpdateCount() < 2)
    return;
  m_fInternalStep = chooseInternalStep(step);
  // At least one sub-step; the sum reaches the step.
  for (float done = 0.0f; step > 0.0f && (m_iSubSteps == 0 || done < step - 1e-6f); done += m_fInternalStep)
  {
    m_pAeroplane->simulate(m_fInternalStep);
    ++m_iSubSteps;
  }
  followAeroplane();
  if (m_dLife >= getLifeLimit())
    setStateFlag(1);
}

void CAeroplaneFragment::getWorldState(SWorldState& state)
{
  if (!m_pAeroplane)
    return;
  const TVK::CDynamicBody& body = m_pAeroplane->getDynamicBody();
  const TVK::CVector3D& at = body.getPosition();
  const TVK::CVector3D& velocity = body.getSpeed_bcs();
  const TVK::CVector3D& spin = body.getRotationSpeed_bcs();
  state.m_Position = Vec3d{at.x, at.y, at.z};
  state.m_Velocity = Vec3f{float(velocity.x), float(velocity.y), float(velocity.z)};
  state.m_AngularVelocity = Vec3f{float(spin.x), float(spin.y), float(spin.z)};
  const double(&q)[4] = body.getOrientation().getQuaternion();
  state.m_Orientation = Quatf(float(q[1]), float(q[2]), float(q[3]), float(q[0]));
}

void CAeroplaneFragment::followAeroplane()
{
  const TVK::CVector3D& at = m_pAeroplane->getDynamicBody().getPosition();
  setPosition(at.x, at.y, at.z);
}
} // namespace SimulationSystem
