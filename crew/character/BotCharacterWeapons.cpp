// The character's hand weapons: drawing, firing and delegating them, the shot the owner publishes
// in command 2 and a replica replays, the rearm, and the weapon state its player's client shows.
#include "crew/HandGun.h"
#include "crew/bot/CrewHead.h"
#include "crew/character/BotCharacter.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/input/ControlValue.h"
#include "objects/BodyContact.h"
#include "objects/Controller.h"
#include "objects/Damage.h"

#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// The gun controls run on from here, BC_GUN0 + k for k from 0 to 5, so they end at 329, right
// below BC_GUNFIRE. A larger HAND_GUN_CONTROLS would read the trigger as a gun choice.
constexpr std::int32_t BC_GUN0 = 324;
constexpr std::int32_t BC_GUNFIRE = 330;
constexpr std::int32_t HAND_GUN_CONTROLS = 6;
constexpr std::int32_t LOCAL_CONTROL = 0x4;
constexpr std::int32_t CMD_SHOT = 2;
constexpr std::int32_t CMD_SHOTS_FIRED = 20006;
constexpr float MAX_SHOT_CODE = 1200.0f;
constexpr std::uint16_t SHOT_FLAGS = 2;
// Covers bits 8 to 11, the nibble with index 2 when counted from 0, so it has to change together
// with REARM_SLOT.
constexpr std::uint32_t REARM_NIBBLE = 0xF00;
constexpr std::int32_t REARM_SLOT = 2;
constexpr float SELF_SHOT_RAY = 10.0f;

// Shifts a point along an axis and then carries it on by the velocity over dt. Callers pass an
// empty velocity and a dt of 0 for a plain shift.
Vec3d offset(const Vec3d& at, const Vec3d& axis, double scale, const Vec3f& velocity, float dt)
{
  return {at.x + axis.x * scale + velocity.x * dt, at.y + axis.y * scale + velocity.y * dt,
          at.z + axis.z * scale + velocity.z * dt};
}

Vec3f toFloat(const Vec3d& v)
{
  return {float(v.x), float(v.y), float(v.z)};
}
} // namespace

// A negative index means empty hands and must be caught before the cast, which would turn it into
// a huge index.
CHandGun* CBotCharacter::getCurrentHandGun() const
{
  return m_iCurrentGun >= 0 ? getHandGun(std::size_t(m_iCurrentGun)) : nullptr;
}

// Gives null both without a parent and when the parent is not a CControlled. Callers take either
// case as having no canopy to ask about.
CControlled* CBotCharacter::controllableParent() const
{
  return dynamic_cast<CControlled*>(getParentBody());
}

// The canopy rules of a gun in this seat: open enough, unless the character may use it closed.
bool CBotCharacter::gunMayFire(const CHandGun& gun) const
{
  const CControlled* parent = controllableParent();
  if (!parent)
    return true;
  const bool open = parent->getCanopyOpening() >= OPEN_CANOPY;
  return open || (m_bGunInClosedCockpit && !gun.needsOpenCockpit());
}

// Returns true only if the selection changed; -1 empties the hands. Past the canopy rules the
// weapon state is marked as changed even when the request is then refused, so the client gets the
// current state again.
bool CBotCharacter::selectHandGun(int index)
{
  if (index == m_iCurrentGun)
    return false;
  // Putting a gun away skips the canopy rules, because updateHandGuns does it when the parent is
  // gone or the canopy has closed.
  if (index >= 0)
  {
    const CControlled* parent = controllableParent();
    const CHandGun* wanted = getHandGun(std::size_t(index));
    if (!parent || (wanted && !gunMayFire(*wanted)) ||
        (!m_bGunInClosedCockpit && parent->getCanopyOpening() < OPEN_CANOPY))
      return false;
  }
  m_bWeaponStateChanged = true;
  // The mask is used for guns 0 to 15, and the bound is tested first to keep the shift in range.
  if (index >= 0 && (index >= 16 || !(m_uWeaponMask & (1u << index))))
    return false;
  std::int32_t aiming = 0;
  if (CHandGun* drawn = getCurrentHandGun())
  {
    aiming = drawn->getAimingState();
    if (drawn->isBusy())
      return false;
    drawn->setActive(false);
  }
  if (index >= int(m_Guns.size()))
    return false;
  m_iCurrentGun = index;
  if (CHandGun* drawn = getCurrentHandGun())
  {
    drawn->setActive(true);
    // A gun with another aiming state makes updateAiming apply the posture again even if the pitch
    // level is the same. With empty hands the level is kept, since updateAiming needs it to see
    // that a posture must be undone.
    if (drawn->getAimingState() != aiming)
      m_iAimingLevel = -1;
  }
  return true;
}

// As the player's "BC_GUN0": refused while the drawn gun is busy.
void CBotCharacter::putAwayHandGun()
{
  selectHandGun(-1);
}

// The trigger is polled after the selection, so a gun drawn in this step can fire in it. Without
// LOCAL_CONTROL the gun is put away and nothing else is read.
void CBotCharacter::updateHandGunInput(float dt)
{
  CController* controller = getCurrentController();
  if (!controller)
    return;
  if (!(getLocalFlags() & LOCAL_CONTROL))
  {
    if (getCurrentHandGun())
      putAwayHandGun();
    return;
  }
  auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (isAiming())
  {
    putAwayHandGun();
    if (crewWorld)
      crewWorld->setHandWeaponDrawn(false);
  }
  else
  {
    const std::int32_t type = controller->getActiveType();
    // The lowest control that is down wins and ends the loop. Control 0 empties the hands, and
    // control k picks the first owned gun in slot k - 1, so control 2 looks for slot 1.
    for (std::int32_t k = 0; k < HAND_GUN_CONTROLS; ++k)
    {
      if (!inputinterface::isDown(getControl(type, BC_GUN0 + k)))
        continue;
      if (k == 0)
        putAwayHandGun();
      else
        for (std::size_t i = 0; i < m_Guns.size() && i < m_GunSlots.size(); ++i)
          if (i < 16 && (m_uWeaponMask & (1u << i)) && m_GunSlots[i] == k - 1)
          {
            selectHandGun(int(i));
            break;
          }
      if (crewWorld)
        crewWorld->setHandWeaponDrawn(k != 0);
      break;
    }
  }
  if (inputinterface::isDown(getControl(controller->getActiveType(), BC_GUNFIRE)))
    tryFireHandGun(dt, m_iCurrentGun);
}

// Only the owner gets past the first test; a replica fires through decodeShot instead.
void CBotCharacter::tryFireHandGun(float dt, int index)
{
  if (isNetworkReplica() || index < 0)
    return;
  const CHandGun* gun = getHandGun(std::size_t(index));
  if (!gun || !gunMayFire(*gun))
    return;
  const bool loaded = gun->getRoundsHeld(0) > 0;
  if (const CPhysicsBody* head = getHeadBody())
  {
    const Mat4d& matrix = head->getWorldMatrix();
    const Vec3d forward = matrix.getRow3(0);
    // The same start that fireHandGun uses for the owner's head, so the ray below follows the path
    // of the shot. If it meets the own vehicle within SELF_SHOT_RAY, the shot is refused, unless
    // the gun may shoot itself.
    const Vec3d muzzle = offset(matrix.getRow3(3), forward, 0.5, getWorldVelocity(), dt);
    CControlled* vehicle = crewVehicle();
    if (!gun->canSelfShoot() && vehicle && vehicle->getMainCollisionBounds())
    {
      SBodyContact hit;
      const Vec3d end = offset(muzzle, forward, SELF_SHOT_RAY, {}, 0.0f);
      if (vehicle->intersectRay(muzzle, end, &hit, 1, 0) > 0)
        return;
    }
  }
  if (!loaded)
    return;
  // Kept to 0 to 9 because it becomes the last decimal digit of the shot code. A replica knows a
  // new shot by the change of this digit, so it must move on before fireHandGun publishes.
  m_iShotCounter = std::int16_t((m_iShotCounter + 1) % 10);
  const CControlled* parent = controllableParent();
  // In a vehicle a shot is not real when the gun is always delegated, or when it is used under a
  // closed canopy.
  const bool real = !parent || ((parent->getCanopyOpening() >= OPEN_CANOPY || !m_bGunInClosedCockpit) &&
                                !m_bGunAlwaysDelegated);
  fireHandGun(dt, index, true, false, real);
}

// Without the local flag the shot leaves 2.0 above the body along its up axis. With it, the owner
// takes the head's matrix, while a replay rebuilds the direction from the received yaw and pitch
// and so needs no head body.
void CBotCharacter::fireHandGun(float dt, int index, bool local, bool replay, bool real)
{
  const Mat4d& body = getWorldMatrix();
  const Vec3f velocity = getWorldVelocity();
  Vec3d start = offset(body.getRow3(3), body.getRow3(1), 2.0, velocity, dt);
  Vec3f direction = toFloat(body.getRow3(1));
  const CPhysicsBody* head = getHeadBody();
  if ((head || replay) && local)
  {
    if (replay)
    {
      // The owner's head direction as it reached this peer: yaw about the body's up axis, then
      // the pitch, both in the body's frame.
      const float yaw = getReplicaHeadYaw(), pitch = -getReplicaHeadPitch();
      // Yaw 0 and pitch 0 give (1, 0, 0), the body's row 0. A quarter turn of yaw gives z = -1,
      // against row 2.
      const float x = std::cos(pitch) * std::cos(yaw), y = std::sin(pitch), z = -std::cos(pitch) * std::sin(yaw);
      const Vec3d f = body.getRow3(0), u = body.getRow3(1), s = body.getRow3(2);
      // The start is already 2.0 up, so a replayed shot begins 3.0 above the body's origin.
      start = offset(start, u, 1.0, {}, 0.0f);
      direction = toFloat(Vec3d{f.x * x + u.x * y + s.x * z, f.y * x + u.y * y + s.y * z, f.z * x + u.z * y + s.z * z});
    }
    else
    {
      const Mat4d& matrix = head->getWorldMatrix();
      start = offset(matrix.getRow3(3), matrix.getRow3(0), 0.5, velocity, dt);
      direction = toFloat(matrix.getRow3(0));
    }
  }
  CHandGun* gun = index >= 0 ? getHandGun(std::size_t(index)) : nullptr;
  // A shot the gun refuses is neither published nor counted.
  if (!gun || !gun->shoot(0, start, direction, velocity, replay, false, real))
    return;
  if (!isNetworkReplica())
  {
    // Each part has its own decimal digit: gun 3 with counter 7, local and real, gives 30 + 7 +
    // 100 + 1000 = 1137. This needs a gun index of at most 9. decodeShot takes the number apart
    // again, so both must change together.
    const float shot = float(index * 10 + m_iShotCounter + (local ? 100 : 0) + (real ? 1000 : 0));
    setCommand(CMD_SHOT, shot, SHOT_FLAGS);
    float fired = 0.0f;
    getCommand(CMD_SHOTS_FIRED, &fired);
    setCommand(CMD_SHOTS_FIRED, fired + 1.0f, SHOT_FLAGS);
  }
  CPhysicsBody* root = getRootBody();
  // The detection level is raised only where the root body is simulated; a replicated root is left
  // to its owner.
  if (root && !root->isNetworkReplica())
    if (CDamage* damage = root->getDamage())
      damage->setDetectionLevel(true);
}

// The command keeps its value between shots, so a shot is replayed only when the counter digit
// differs from the last one seen. Ten shots missed in a row bring the same digit back and go
// unnoticed.
void CBotCharacter::decodeShot(float dt)
{
  float value = -1.0f;
  // The peer's shot code is at most 1199 (real, local, gun 9, counter 9); anything else, NaN
  // included, is no shot.
  if (!getCommand(CMD_SHOT, &value) || !(value >= -0.001f && value < MAX_SHOT_CODE))
    return;
  // Rounds a float that arrived slightly off: 1136.998 becomes 1137, which reads as digit 7, gun
  // 3, local and real.
  const std::int32_t m = std::int32_t(value + 0.5555f);
  const std::int16_t digit = std::int16_t(m % 10);
  if (digit == m_iLastShotDigit)
    return;
  m_iLastShotDigit = digit;
  fireHandGun(dt, (m % 100) / 10, (m % 1000) / 100 != 0, true, m / 1000 != 0);
}

// A gun is delegated only if it may be used in a closed cockpit, and then when the canopy is
// closed or delegation is permanent. A gun that needs an open cockpit is not delegated under a
// closed canopy. A change is marked for the post at the end of updateHandGuns.
void CBotCharacter::updateDelegation()
{
  const CHandGun* drawn = getCurrentHandGun();
  const CControlled* parent = controllableParent();
  bool delegated = false;
  if (drawn && parent && m_bGunInClosedCockpit)
  {
    const bool closed = parent->getCanopyOpening() < OPEN_CANOPY;
    delegated = (closed || m_bGunAlwaysDelegated) && !(drawn->needsOpenCockpit() && closed);
  }
  if (delegated != m_bDelegated)
    m_bWeaponStateChanged = true;
  m_bDelegated = delegated;
}

// Progress runs from 0 to 1 in about 1 / rate, and drawing a gun or losing the request starts it
// over.
void CBotCharacter::updateRearm(float dt)
{
  if (!getParentBody() || getHealth() <= 0.0f || m_Guns.empty() || isAiming())
    return;
  if (getCurrentHandGun())
  {
    m_fRearmProgress = 0.0f;
    return;
  }
  const CDamage* damage = getRootBody() ? getRootBody()->getDamage() : nullptr;
  if (!damage || damage->getHealth() <= 0.0f)
    return;
  const std::uint32_t request = damage->getMaintenanceRequest();
  if (!(request & REARM_NIBBLE))
  {
    m_fRearmProgress = 0.0f;
    return;
  }
  const float rate = maintenanceRateFactor(request, REARM_SLOT) * m_fRearmRate;
  if (rate <= 0.0f || m_fRearmProgress >= 1.0f)
    return;
  m_fRearmProgress += dt * rate;
  if (m_fRearmProgress <= 1.0f)
    return;
  // Staying at 1 blocks another refill until the progress is reset, so a request that stays on
  // does not refill at each step.
  m_fRearmProgress = 1.0f;
  for (auto& gun : m_Guns)
    gun->refillAll();
  m_bWeaponStateChanged = true;
}

// The owner first puts away a gun its seat no longer allows, so that delegation, rearming and the
// posted state all see the result. A busy gun may refuse, and the next step tries again.
void CBotCharacter::updateHandGuns(float dt)
{
  if (isNetworkReplica())
  {
    decodeShot(dt);
    return;
  }
  if (const CHandGun* drawn = getCurrentHandGun())
  {
    const CControlled* parent = controllableParent();
    const bool closed = parent && parent->getCanopyOpening() < OPEN_CANOPY;
    if (!parent || (closed && (!m_bGunInClosedCockpit || drawn->needsOpenCockpit())))
      putAwayHandGun();
  }
  updateDelegation();
  updateRearm(dt);
  // Fetched again because the gun may have been put away above.
  CHandGun* drawn = getCurrentHandGun();
  if (drawn)
  {
    drawn->update();
    if (drawn->takeEvent(false) != CHandGun::HGE_NONE)
      m_bWeaponStateChanged = true;
  }
  // Posted after everything in this step that can mark a change, so one message covers them all.
  if (m_bWeaponStateChanged)
  {
    postWeaponState();
    m_bWeaponStateChanged = false;
  }
  if (ICrewHead* head = getHead())
    head->setZoomMode(drawn && drawn->hasNarrowFOV() ? "zoom" : "");
}

// The payload is the name in WEAPON_NAME_SIZE bytes, four 32-bit fields (content id, weapon index,
// capacity, rounds held) and one byte for delegation. WEAPON_STATE_SIZE must therefore be at least
// WEAPON_NAME_SIZE + 17.
void CBotCharacter::postWeaponState()
{
  auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!crewWorld)
    return;
  std::uint8_t payload[WEAPON_STATE_SIZE] = {};
  const CHandGun* drawn = getCurrentHandGun();
  std::int32_t fields[4] = {0, std::int32_t(getCurrentWeaponIndex()), 0, 0};
  if (drawn)
  {
    // A name that does not fit is left out whole.
    const std::string& name = drawn->getContentName();
    // The strict comparison leaves at least one zero byte of the cleared payload to end the name.
    if (name.size() < WEAPON_NAME_SIZE)
      std::memcpy(payload, name.c_str(), name.size());
    fields[0] = drawn->getContentId();
    fields[2] = drawn->getCapacity(0);
    fields[3] = drawn->getRoundsHeld(0);
  }
  std::memcpy(payload + WEAPON_NAME_SIZE, fields, sizeof(fields));
  payload[WEAPON_NAME_SIZE + sizeof(fields)] = m_bDelegated ? 1 : 0;
  crewWorld->postMissionStructMessage(MSG_WEAPON_STATE, payload, WEAPON_STATE_SIZE);
}

void CBotCharacter::setAmmoRounds(int index, std::int32_t rounds)
{
  if (CHandGun* gun = index >= 0 ? getHandGun(std::size_t(index)) : nullptr)
    gun->setRounds(rounds);
}

// Any difference from the full load counts, not just a shortage. A negative ammunition figure is
// taken as 0, so an empty gun of that kind asks for nothing. Guns without clips are passed over
// before clip 0 is read.
bool CBotCharacter::needsRearm() const
{
  if (getHealth() <= 0.0f)
    return false;
  for (const auto& gun : m_Guns)
    if (gun->getClipCount() > 0 && gun->getRoundsHeld(0) != std::max(gun->getAmmunition(0), 0))
      return true;
  return false;
}
} // namespace SimulationSystem
