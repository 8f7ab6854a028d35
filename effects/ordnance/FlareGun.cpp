/*
 * Turns the mission's flare order into a launch from the gun's flare store. The store is loaded in
 * init and ticked by simulate; the order arrives through notifyChildren, which hands its parameter
 * on as the colour. A successful launch then raises a shot counter kept as a body command, so a
 * refused launch leaves the count as it was.
 */
#include "effects/ordnance/FlareGun.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"
#include "objects/Damage.h"
#include "objects/FlareStore.h"
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* DEFAULT_FLARE_PATH = "LuaScripts/WorldObjects/Ballistics/Flare.txt";
// Flare hits are neither reported nor applied.
constexpr std::uint8_t FLARE_PROJECTILE_FLAGS = 1;
// The command goes to the peers.
constexpr std::uint16_t SHOTS_FIRED_FLAGS = 2;
} // namespace

CFlareGun::CFlareGun(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_FLAREGUN)
{
}

CFlareGun::~CFlareGun() = default;

bool CFlareGun::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_pFlareStore = std::make_unique<SFlareStore>(getWorld());
  m_pFlareStore->load(config->GetVarString("FlarePath", DEFAULT_FLARE_PATH));
  return true;
}

bool CFlareGun::deinit()
{
  CPhysicsBody::deinit();
  m_pFlareStore.reset();
  return true;
}

void CFlareGun::simulate(float step)
{
  CPhysicsBody::simulate(step);
  // Without a store, before init or after deinit, the gun still steps as a body.
  if (m_pFlareStore)
    m_pFlareStore->tick();
}

void CFlareGun::notifyChildren(const SBodyNotification* notification)
{
  CPhysicsBody::notifyChildren(notification);
  if (notification && notification->m_iCommand == MissionManagerSpace::MSPM_CMD_FLARE && !isParentDestroyed())
    fireFlare(notification->m_iParam);
}

bool CFlareGun::isParentDestroyed() const
{
  CPhysicsBody* parent = getParentBody();
  CDamage* damage = parent ? parent->getDamage() : nullptr;
  // No parent, or a parent without a damage part, counts as not destroyed. The negated test makes
  // a NaN health count as destroyed.
  return damage && !(damage->getHealth() > 0.0f);
}

bool CFlareGun::fireFlare(std::int32_t colour)
{
  if (!m_pFlareStore)
    return false;
  // Row 3 of the world matrix is the position, row 1 the up axis.
  const Mat4d& matrix = getWorldMatrix();
  const double position[3] = {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
  const float up[3] = {float(matrix.m[1][0]), float(matrix.m[1][1]), float(matrix.m[1][2])};
  const Vec3f carrier = getWorldVelocity();
  const float velocity[3] = {carrier[0], carrier[1], carrier[2]};
  if (!m_pFlareStore->launch(colour, getWorld(), position, up, velocity, FLARE_PROJECTILE_FLAGS, true))
    return false;
  std::int32_t shots = 0;
  // A failed read counts as 0, so the first flare writes 1. The sum is unsigned, since a signed
  // one would be undefined at the largest value.
  if (!getCommandRaw(SHOTS_FIRED_COMMAND, shots))
    shots = 0;
  setCommandI(SHOTS_FIRED_COMMAND, std::uint32_t(shots) + 1, SHOTS_FIRED_FLAGS);
  return true;
}
} // namespace SimulationSystem
