/*
 * Gives a camera mount its field-of-view limits, read from the config in degrees and kept in
 * radians.
 */
#include "cameras/GoProCamera.h"

#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"

#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float DEGREES = std::numbers::pi_v<float> / 180.0f;
} // namespace

CGoProCamera::CGoProCamera(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_GOPROCAMERA)
{
}

// Without a config the limits become 20 and 120 degrees, about 0.349 and 2.094 radians.
bool CGoProCamera::init(CFGREADER* config, const SObjectAttr* attr)
{
  // The limits come before the body's own keys.
  m_fMinimumFov = (config ? config->GetVarFloat("MinimumFOVGrad", 20.0f) : 20.0f) * DEGREES;
  m_fMaximumFov = (config ? config->GetVarFloat("MaximumFOVGrad", 120.0f) : 120.0f) * DEGREES;
  return CPhysicsBody::init(config, attr);
}
} // namespace SimulationSystem
