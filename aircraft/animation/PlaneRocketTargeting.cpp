// Where the first rocket would hit: a fresh simulated flight every 0.2 to 0.26 s from the end of
// its rail, and in between the published point glides toward the latest result.
#include "aircraft/object/Plane.h"

#include "effects/ordnance/Ballistics.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float REFRESH = 0.2f;
constexpr float REFRESH_SPREAD = 0.06f;
// Push ranges this short give no push direction.
constexpr float MIN_PUSH_RANGE = 0.01f;
// A first result implying a point speed of 1000 m/s or more is taken but not trusted yet.
constexpr double MAX_POINT_SPEED_SQ = 1000000.0;

} // namespace

void CPlane::calcRocketTargeting(SBombHolder& holder, double dt)
{
  float& timer = holder.m_PredictionTimer[0];
  bool& valid = holder.m_PredictionValid[0];
  if (timer > 0.0f && valid)
  {
    for (int k = 0; k < 3; ++k)
      holder.m_ImpactPoint[k] += holder.m_ImpactRate[k] * dt;
    timer -= float(dt);
    return;
  }
  timer = TVK::CRandomizer::instance()->getRandom() * REFRESH_SPREAD + REFRESH;
  if (!m_pBody || !holder.m_pObject)
  {
    valid = false;
    return;
  }
  const TVK::COrientation& frame = m_pBody->getOrientation();
  TVK::CVector3D velocity = frame.calcVector3D_bcsByVector3D_ocs(m_pBody->calcSpeed_ocsInPoint_ocs(TVK::CVector3D()));
  const float* range = holder.m_PushRange;
  const float n = std::sqrt(range[0] * range[0] + range[1] * range[1] + range[2] * range[2]);
  if (n > MIN_PUSH_RANGE)
    velocity = velocity + frame.calcVector3D_bcsByVector3D_ocs(
                            TVK::CVector3D(range[0], range[1], range[2]) * double(holder.m_fPushSpeed / n));
  holder.m_pObject->setInert(false, 0, 0.0f);
  const float* at = holder.m_AttachPos;
  TVK::CVector3D point =
    m_pBody->calcPosition_bcsByPosition_ocs(TVK::CVector3D(double(at[0]) + range[0], double(at[1]) + range[1],
                                                           double(at[2]) + range[2]));
  // The rocket flies from the end of its rail with the launch velocity; the hanging store's own
  // bullet is left alone, as moving it would release it.
  bool ok = false;
  auto* ballistics = dynamic_cast<CBallistics*>(holder.m_pObject);
  if (const TVK::BulletParameters* parameters = ballistics ? ballistics->getBulletParameters() : nullptr)
    ok = TVK::CBullet::AimSimulation(point, velocity, parameters, m_pAimingTerrain, parameters->m_fReferenceDistance);
  const TVK::CVector3D rate = (point - TVK::CVector3D(holder.m_ImpactPoint)) * (1.0 / timer);
  rate.toArray(holder.m_ImpactRate);
  if (!ok)
  {
    valid = false;
    return;
  }
  if (valid)
    return;
  point.toArray(holder.m_ImpactPoint);
  if (rate.x * rate.x + rate.y * rate.y + rate.z * rate.z >= MAX_POINT_SPEED_SQ)
    holder.m_ImpactRate[0] = holder.m_ImpactRate[1] = holder.m_ImpactRate[2] = 0.0;
  else
    valid = true;
}
} // namespace SimulationSystem
