// The aircraft's ordnance holders each step: fuses, doors, and every holder's store from its
// creation through the release delay and the push along its rack to free flight.
#include "aircraft/object/Plane.h"

#include "base/FloatTriple.h"
#include "collision/ConvexInstance.h"
#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/Constants.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
// Push ranges shorter than this are no push at all.
constexpr float ORDNANCE_MIN_PUSH_RANGE = 0.01f;
// Fuse switch positions below this arm the loaded bombs; at 0.5 and above they are disarmed.
// Rockets ignore the switch.
constexpr double DELAYED_FUSE_SWITCH = 0.5;

// The vector turned by the attach site's orientation of the store, when it has one.
TVK::CVector3D siteVector(CPhysicsBody& plane, const CAttachedObject* store, const float v[3])
{
  TVK::CVector3D out(v[0], v[1], v[2]);
  const SAttachSite* site = store ? plane.getAttachSiteOfChild(store) : nullptr;
  if (!site)
    return out;
  const auto& m = site->m_ChildMatrix.m;
  // The vector multiplies the matrix from the left, so (1, 0, 0) yields the matrix's first row.
  // Swapping the indices would apply the transposed matrix and turn the push the other way.
  return TVK::CVector3D(v[0] * m[0][0] + v[1] * m[1][0] + v[2] * m[2][0], v[0] * m[0][1] + v[1] * m[1][1] + v[2] * m[2][1],
                        v[0] * m[0][2] + v[1] * m[1][2] + v[2] * m[2][2]);
}

// A store with a motor burns from the moment the aircraft starts to push or launch it.
void lightMotor(CAttachedObject* store)
{
  // A null store, one that is not ballistic and one without thrust all pass through unchanged. It
  // runs on every push step and again at launch, so a store without a push range is lit too.
  auto* ballistics = dynamic_cast<CBallistics*>(store);
  const TVK::BulletParameters* parameters = ballistics ? ballistics->getBulletParameters() : nullptr;
  if (parameters && parameters->m_fEngineThrust > 0.0f)
    ballistics->setEngineBurning(true);
}

// Whatever matches none of the three classes counts as a bomb, a null store included.
std::int32_t storeKind(const CAttachedObject* store)
{
  if (dynamic_cast<const CParachutedContainer*>(store))
    return BHK_CONTAINER;
  if (dynamic_cast<const CRocket*>(store))
    return BHK_ROCKET;
  if (dynamic_cast<const CDropFuelTank*>(store))
    return BHK_DROP_TANK;
  return BHK_BOMB;
}
} // namespace

// A holder is blocked while one of the holders on its list is still loaded. The list ends at its
// first invalid index. A released store that is still moving along its rack no longer blocks.
bool CPlane::isHolderBlocked(int holder) const
{
  if (!SBombHolder::isHolderIndex(holder))
    return false;
  for (std::int32_t blocking : m_BombHolders[holder].m_BlockHolders)
  {
    if (!SBombHolder::isHolderIndex(blocking))
      break;
    if (m_BombHolders[blocking].m_iStatus == BHS_LOADED)
      return true;
  }
  return false;
}

// Runs the holders' step in a fixed order: fuses, doors, then each holder's own state. Holders are
// stored without gaps, so the loops end at the first that does not exist.
void CPlane::payloadSimulate(double dt)
{
  if (!m_pAeroplane)
    return;
  const bool delayedFuse = m_pAeroplane->getBombExplosionFusePosition() < DELAYED_FUSE_SWITCH;
  const float fuseDelay = m_Options.m_fBombFuse;
  for (int j = 0; j < MAX_BOMB_HOLDERS && m_BombHolders[j].exists(); ++j)
  {
    SBombHolder& holder = m_BombHolders[j];
    if (holder.m_iStatus != BHS_LOADED || !holder.m_pObject)
      continue;
    if (auto* ballistics = dynamic_cast<CBallistics*>(holder.m_pObject))
      if (TVK::BulletParameters* parameters = ballistics->getBulletParameters())
        parameters->m_bFuseEnabled = delayedFuse || ballistics->getObjectType() == GOT_ROCKET;
    // A negative option leaves the delay each store already has.
    if (fuseDelay >= 0.0f)
      holder.m_pObject->setHitDelay(fuseDelay);
  }
  // Must come before the door commands and the door step, so that both work with this step's jam
  // flags.
  updateJammedDoors();
  if (m_pAeroplane->getBombDoorsOpenCommand())
    m_BombDoors.requestMove(-1);
  else
    m_BombDoors.requestClose(-1);
  if (m_BombDoors.simulate(dt))
    hideStoresBehindDoors();
  m_BombDoors.SendBombDoorPosition(m_pAeroplane);
  // The images show the doors from these arguments.
  for (int k = 0; k < m_BombDoors.getCount(); ++k)
    addOwnArgument(NET_ARG_BOMB_DOOR + 100 * k, m_BombDoors.getDoor(k).m_fPosition, ANIM_SNAPSHOT);
  // Cleared before the holders run, so last step's sight result cannot outlive the bomb it was
  // made for.
  m_bBombSightValid = false;
  m_BombSightLine[0] = m_BombSightLine[1] = m_BombSightLine[2] = 0.0;
  // With ordnance control off both flags start false, so no prediction is made and every holder's
  // prediction is marked invalid below.
  bool firstBomb = m_bOrdnanceControlEnabled;
  bool firstRocket = m_bOrdnanceControlEnabled;
  for (int j = 0; j < MAX_BOMB_HOLDERS && m_BombHolders[j].exists(); ++j)
  {
    SBombHolder& holder = m_BombHolders[j];
    // Only the first bomb's and the first rocket's predictions stay valid.
    const bool rocket = holder.m_pObject && holder.m_pObject->getObjectType() == GOT_ROCKET;
    // Has to run before the switch: there the first bomb or rocket clears its flag, and its own
    // prediction would then be marked invalid as well.
    if (!(holder.m_iStatus == BHS_LOADED && holder.m_pObject && (rocket ? firstRocket : firstBomb)))
      holder.m_PredictionValid[0] = false;
    // Also before the switch, because it can empty the holder. The empty case then runs, and
    // reloadHolder stops at the lost flag.
    checkHolderLost(holder);
    switch (holder.m_iStatus)
    {
    case BHS_EMPTY:
      reloadHolder(j, dt);
      break;
    case BHS_RELEASED:
      pushReleasedStore(holder, dt);
      break;
    case BHS_LOADED:
      if (!holder.m_pObject)
        break;
      // Bombs and rockets have separate flags, so one of each can be predicted in the same step.
      if (holder.m_pObject->getObjectType() == GOT_ROCKET)
      {
        if (firstRocket)
        {
          firstRocket = false;
          calcRocketTargeting(holder, dt);
        }
      }
      else if (firstBomb)
      {
        firstBomb = false;
        predictBombDrop(holder, dt);
      }
      break;
    default:
      break;
    }
  }
}

bool CPlane::hasOrdnanceAboard() const
{
  if (m_pAeroplane && m_pAeroplane->getPointerToCockpitInstruments()->m_bOrdnanceAboard)
    return true;
  for (int j = 0; j < MAX_BOMB_HOLDERS && m_BombHolders[j].exists(); ++j)
  {
    const SBombHolder& holder = m_BombHolders[j];
    if (holder.m_bLost)
      continue;
    // An empty holder carries nothing, whatever it may reload later.
    if (holder.m_iStatus == BHS_LOADED)
      return true;
    // A released store still counts while it waits out its delay or slides along the rack; it
    // stops counting once in free flight.
    if (holder.m_iStatus == BHS_RELEASED && hasAttachedStoreAt(holder.m_iAttachIdx))
      return true;
  }
  return false;
}

// Searches the aircraft's attached children instead of the holder's pointer, so the answer
// reflects what really hangs at the site.
bool CPlane::hasAttachedStoreAt(std::int32_t site) const
{
  for (const auto& [child, link] : getChildren())
    if (const auto* store = dynamic_cast<const CAttachedObject*>(child);
        store && link.m_iAttachSiteID == site && !store->isInFreeFlight())
      return true;
  return false;
}

// Rewrites the flag each step, so a door comes free once the holders blocking its own holder are
// no longer loaded.
void CPlane::updateJammedDoors()
{
  for (int j = 0; j < MAX_BOMB_HOLDERS; ++j)
  {
    const int door = m_BombHolders[j].m_iBombDoor;
    if (m_BombDoors.hasDoor(door))
      m_BombDoors.door(door).m_bJammed = isHolderBlocked(j);
  }
}

void CPlane::hideStoresBehindDoors()
{
  for (int j = 0; j < MAX_BOMB_HOLDERS && m_BombHolders[j].exists(); ++j)
  {
    SBombHolder& holder = m_BombHolders[j];
    if (holder.m_iStatus != BHS_LOADED || !holder.m_bHideAttachedAmmo || !holder.m_pObject || holder.m_iBombDoor < 0)
      continue;
    const int door = holder.m_iBombDoor;
    // Hidden only behind a fully closed door: position 0 hides the store and 0.01 shows it. If the
    // index names no existing door, the store is shown.
    holder.m_pObject->setHidden(m_BombDoors.hasDoor(door) && m_BombDoors.getDoor(door).m_fPosition <= 0.0f);
  }
}

// A holder is lost once its collision part stops being collidable, and its store goes with it,
// even one already released but still on the rack. Clearing the pointer makes this happen once; a
// holder without a part is left alone.
void CPlane::checkHolderLost(SBombHolder& holder)
{
  const auto* convex = static_cast<const Collision::CConvexInstance*>(holder.m_pConvex);
  if (!convex || convex->isCollidable())
    return;
  if (holder.m_iStatus != BHS_EMPTY)
    removeHolderStore(holder);
  holder.m_bLost = true;
  holder.m_pConvex = nullptr;
}

void CPlane::removeHolderStore(SBombHolder& holder)
{
  if (holder.m_pObject)
    holder.m_pObject->setStateFlag(1);
  holder.m_pObject = nullptr;
  holder.m_iStatus = BHS_EMPTY;
}

// Counts an empty holder's timer down and loads a store when it runs out. A timer at 0 with
// limited ammunition means no reload.
void CPlane::reloadHolder(int index, double dt)
{
  SBombHolder& holder = m_BombHolders[index];
  holder.m_PredictionValid[0] = false;
  // A holder whose part is gone gets no store again, even from a reload under way.
  if (holder.m_bLost)
    return;
  if (holder.m_fReloadTimer > 0.0f)
  {
    holder.m_fReloadTimer -= float(dt);
    if (holder.m_fReloadTimer <= 0.0f)
    {
      holder.m_fReloadTimer = 0.0f;
      loadHolder(index);
    }
  }
  // Also reached right after loading. With unlimited ammunition the timer is thus set again for
  // the next time the holder is empty, and a load that failed is tried again after a full reload
  // time.
  if (!(holder.m_fReloadTimer > 0.0f) && m_Options.m_bUnlimAmmo)
    holder.m_fReloadTimer = holder.m_fReloadTime;
}

void CPlane::loadHolder(int index)
{
  if (m_iPayloadVariant < 0 || m_iPayloadVariant >= MAX_PAYLOADS)
    return;
  const SAmmunitionRecord& variant = m_Ammunition[m_iPayloadVariant];
  int slot = 0;
  // The variant maps its slots to holder indexes, so the holder has to be searched for. Not found,
  // or found with an empty name, means this payload leaves the holder empty.
  while (slot < SAmmunitionRecord::BOMBS && variant.m_Bombs[slot] != index)
    ++slot;
  if (slot == SAmmunitionRecord::BOMBS || variant.m_BombNames[slot].empty())
    return;
  SObjectAttr attr;
  attr.m_CountryID = getAttr().m_CountryID;
  attr.m_BelongsToID = getId();
  CGameObject* made = getWorld()->createObject(variant.m_BombNames[slot].c_str(), 0, &attr);
  auto* store = dynamic_cast<CAttachedObject*>(made);
  if (!store)
  {
    // Not a store: it leaves the world again.
    if (made)
      made->setStateFlag(1);
    return;
  }
  SBombHolder& holder = m_BombHolders[index];
  attachObject(store, holder.m_iAttachIdx);
  store->setAttachOrientation(holder.m_Direction, holder.m_fRotation);
  holder.m_iStatus = BHS_LOADED;
  holder.m_pObject = store;
  // A store that hides starts hidden; it is shown when its door opens or when it is released.
  store->setHidden(holder.m_bHideAttachedAmmo);
  holder.resetPrediction();
  if (holder.m_iKind == BHK_UNKNOWN)
    holder.m_iKind = storeKind(store);
}

// Called each step from release to launch: first the delay, then the push, then free flight. A
// rack shorter than the minimum skips the push.
void CPlane::pushReleasedStore(SBombHolder& holder, double dt)
{
  holder.m_PredictionValid[0] = false;
  if (holder.m_bHideAttachedAmmo && holder.m_pObject)
    holder.m_pObject->setHidden(false);
  // The step that brings the delay to 0 still returns, so the push starts one step later. A delay
  // of 0.25 at steps of 0.1 takes three steps, and the fourth moves the store.
  if (holder.m_fReleaseDelay != 0.0f)
  {
    holder.m_fReleaseDelay = std::max(holder.m_fReleaseDelay - float(dt), 0.0f);
    return;
  }
  const float range = length3(holder.m_PushRange);
  const float fraction = range < ORDNANCE_MIN_PUSH_RANGE ? 0.0f : holder.m_fPushedDistance / range;
  const int door = holder.m_iBombDoor;
  const bool pushedDoor = m_BombDoors.hasDoor(door) && m_BombDoors.getDoor(door).m_bPushedOpen;
  if (pushedDoor && range >= ORDNANCE_MIN_PUSH_RANGE)
    pushDoorOpen(door, fraction, false);
  if (range >= ORDNANCE_MIN_PUSH_RANGE && holder.m_fPushedDistance < range)
  {
    pushAlongRack(holder, range, fraction, dt);
    return;
  }
  // Opens the door fully before launch, since the last fraction computed for it may have stayed
  // below 1.
  if (pushedDoor)
    pushDoorOpen(door, 1.0f, true);
  releaseToFreeFlight(holder, range);
}

void CPlane::pushDoorOpen(int index, float fraction, bool full)
{
  SBombDoorRecord& door = m_BombDoors.door(index);
  // The store can push the door further open but not back: at fraction 0.3 a door already at 0.5
  // stays there.
  if (!full && !(fraction > door.m_fPosition))
    return;
  if ((full || fraction > 1.0f) && (door.m_iState == BDS_CLOSED || door.m_iState == BDS_OPENING))
    door.m_iState = BDS_OPEN;
  // Tested before the position is overwritten, so the change is signalled when the door leaves its
  // closed position.
  if (door.m_fPosition <= 0.0f)
    m_BombDoors.setChanged();
  door.m_fPosition = full ? 1.0f : std::clamp(fraction, 0.0f, 1.0f);
}

// Moves the store by the forces felt in the aircraft's frame. The holder keeps speed and distance
// between steps, and they advance even without a store.
void CPlane::pushAlongRack(SBombHolder& holder, float range, float fraction, double dt)
{
  CAttachedObject* store = holder.m_pObject;
  if (store)
    store->setReleaseProgress(fraction);
  const TVK::CVector3D acceleration = m_pBody->getAcceleration_ocs();
  const TVK::CVector3D gravity =
    m_pBody->getOrientation().calcVector3D_ocsByVector3D_bcs(TVK::CVector3D(0.0, TVK::g_SeaLevelGravitation, 0.0));
  // The turned push is used for the forces, while the offset set at the end uses the holder's
  // unturned range.
  const TVK::CVector3D push = siteVector(*this, store, holder.m_PushRange);
  TVK::CVector3D thrust;
  if (auto* ballistics = dynamic_cast<CBallistics*>(store))
  {
    const TVK::BulletParameters* parameters = ballistics->getBulletParameters();
    if (parameters && parameters->m_fMass > 0.0f)
      thrust = push * (0.2 * parameters->m_fEngineThrust / parameters->m_fMass);
  }
  lightMotor(store);
  const TVK::CVector3D sum = acceleration + gravity - thrust;
  // Projects the sum on the push direction; subtracting it makes gravity speed up a downward push.
  // In level, steady flight with a push of (0, -0.5, 0) and a step of 0.1, a is about -0.98, so
  // the speed rises by 0.98. The distance then uses the new speed and grows by 0.098.
  const float a = float((sum.x * push.x + sum.y * push.y + sum.z * push.z) / range * dt);
  holder.m_fPushSpeed -= a;
  holder.m_fPushedDistance += float(dt) * holder.m_fPushSpeed;
  if (!store)
    return;
  store->setAttachOrientation(holder.m_Direction, holder.m_fRotation);
  // If the forces drive the store back past its mount, it is held there with zero speed and the
  // push starts over.
  if (holder.m_fPushedDistance < 0.0f)
  {
    holder.m_fPushSpeed = holder.m_fPushedDistance = 0.0f;
    const float none[3] = {};
    store->setAttachPosition(none);
    return;
  }
  const float scale = holder.m_fPushedDistance / range;
  const float offset[3] = {holder.m_PushRange[0] * scale, holder.m_PushRange[1] * scale, holder.m_PushRange[2] * scale};
  store->setAttachPosition(offset);
}

float CPlane::hangingRoll(const float orientation[3][3])
{
  // Rounding can put the element slightly outside -1..1, where asin would return NaN.
  const float r = std::asin(std::clamp(orientation[2][1], -1.0f, 1.0f));
  // asin covers just the upright half, so the sign of [1][1] tells when the store hangs inverted.
  // For an element of 0.5, r is 30 degrees: upright gives -30 and inverted gives -150.
  return orientation[1][1] < 0.0f ? -(std::numbers::pi_v<float> - r) : -r;
}

void CPlane::releaseToFreeFlight(SBombHolder& holder, float range)
{
  CAttachedObject* store = holder.m_pObject;
  if (!store)
    return;
  // Position, orientation and velocity are read while the store still hangs on the aircraft,
  // because the launch below needs them after it has been detached.
  const Vec3d position = store->getStoreWorldPosition();
  float orientation[3][3];
  store->getStoreOrientation(orientation);
  const TVK::CVector3D own = m_pBody->calcSpeed_ocsInPoint_ocs(TVK::CVector3D());
  TVK::CVector3D velocity = m_pBody->getOrientation().calcVector3D_bcsByVector3D_ocs(own);
  if (range > ORDNANCE_MIN_PUSH_RANGE)
  {
    const TVK::CVector3D push = siteVector(*this, store, holder.m_PushRange);
    // Dividing by the range leaves the push direction at the length of the push speed: range 0.5
    // and speed 2 give a factor of 4 and a vector of length 2.
    velocity = velocity + m_pBody->getOrientation().calcVector3D_bcsByVector3D_ocs(push * (holder.m_fPushSpeed / range));
  }
  const float roll = hangingRoll(orientation);
  // The store does not collide with the aircraft that carried it.
  store->setOriginatorId(getRootBody()->getId());
  // If the store cannot be detached, the holder counts as loaded again and the store is hidden as
  // before. Nothing that follows, the motor included, may happen until this has succeeded.
  if (!store->detachFromCarrier())
  {
    holder.m_iStatus = BHS_LOADED;
    store->setHidden(holder.m_bHideAttachedAmmo);
    return;
  }
  holder.m_PredictionValid[0] = false;
  // From the next step on, the empty state lets reloadHolder run for this holder.
  holder.m_iStatus = BHS_EMPTY;
  lightMotor(store);
  const Vec3d forward{orientation[0][0], orientation[0][1], orientation[0][2]};
  store->launch(position, Vec3d{velocity.x, velocity.y, velocity.z}, forward, roll);
  store->setInert(false, 0, 0.0f);
  holder.m_pObject = nullptr;
}
} // namespace SimulationSystem
