/*
 * Flies a tethered balloon through a flight model and shows its burning, bursting, falling and
 * repair through animation arguments. On each step it burns off health, turns health into lift,
 * adds contact forces and cord pull, then moves the model and checks for ground contact. Health
 * drives the lift, the model's gas and the fire, while m_bExploded and m_bFallen separate a burst
 * envelope from one lying on the ground. After touchdown the model is no longer stepped, and the
 * pose comes from a fixed ground point, a tipping orientation and a sinking offset. A network
 * replica gets no model: it takes the anchor from one packet and works out its cord angles from
 * its own world matrix.
 */
#include "effects/scenery/Aerostat.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "crew/bot/CrewWorld.h"
#include "effects/batch/Explosion.h"
#include "collision/Convex.h"
#include "effects/debris/GroundImpactEffect.h"
#include "effects/debris/Rope.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aerostat.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/RSEExplosion.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace SimulationSystem
{
namespace
{
using TVK::CVector3D;

// Scales the impulse that takeContact works out itself; an impulse that arrives with the contact
// is used without it.
constexpr double CONTACT_RESPONSE = 55.000004;
// Together with SINK_SPEED this gives a sinking time of 3.0 / 0.5 = 6 seconds.
constexpr float SINK_DEPTH = 3.0f;
constexpr float SINK_SPEED = 0.5f;
constexpr float WATER_FIRE_TOTAL = 6.0f;
constexpr float WATER_FIRE_LEFT = 4.2f;
constexpr float REPAIR_FIRE = 30.0f;
// These bounds keep the tipping time usable as a divisor in settle, even when no downward speed
// was recorded.
constexpr float MIN_TIP_TIME = 0.1f;
constexpr float MAX_TIP_TIME = 5.0f;
// The dust or spray where the envelope comes down: the largest emitter, for a second.
constexpr int IMPACT_SIZE = 3;
constexpr float IMPACT_SCALE = 1.0f;
// fireValue returns zero below this, and simulate uses the same limit for CMD_FIRE, so the command
// and the argument agree on whether there is a fire.
constexpr float FIRE_SHOWN = 0.01f;
constexpr float DEFLATED = 0.01f;
constexpr float REPLICA_FIRE = 0.1f;

// getAnimationState writes these ids and receiveNetArguments corrects some of them on the
// receiving side, so both must use the same values.
enum EBalloonArgument : std::int32_t
{
  ARG_BURST = 1,
  ARG_ENVELOPE = 2,
  ARG_DEFLATION = 10210,
  ARG_CORD_1 = 25000,
  ARG_CORD_2 = 25001,
  ARG_CORD_HIDDEN = 25002,
  ARG_FIRE = 53850,
};

// On/off states that simulate sets next to the animation arguments. receiveNetArguments uses them
// to force an exact zero or to keep a faint fire visible.
enum EBalloonCommand : std::int32_t
{
  CMD_FIRE = 0,
  CMD_DEFLATED = 1,
};

CVector3D vec(const Vec3d& v)
{
  return {v.x, v.y, v.z};
}

CVector3D vec(const Vec3f& v)
{
  return {double(v.x), double(v.y), double(v.z)};
}

// Rejects NaN and infinity in any coordinate before a received point is stored.
bool finite(const double (&v)[3])
{
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A key that GetVar does not find gives a default-constructed point and no error.
CVector3D readPoint(CFGREADER* config, const char* key)
{
  const CFGVARIABLE* var = config->GetVar(key, 3);
  return var ? CVector3D(var->getDouble(0), var->getDouble(1), var->getDouble(2)) : CVector3D();
}

// The product a × b of two quaternions (w, x, y, z).
void multiply(const double a[4], const double b[4], double out[4])
{
  out[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  out[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  out[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
  out[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
}

// Turns the orientation about a world axis (unit) by the angle.
void rotateAbout(TVK::COrientation& pose, const CVector3D& axis, double angle)
{
  const double s = std::sin(0.5 * angle);
  const double turn[4] = {std::cos(0.5 * angle), axis.x * s, axis.y * s, axis.z * s};
  double turned[4];
  multiply(turn, pose.getQuaternion(), turned);
  pose.setQuaternion(turned);
}

void appendArg(CQuickVector<SAnimationVal>& list, std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal record;
  record.m_iId = id;
  record.setValue(value);
  record.m_uFlags = flags;
  list.push_back(record);
}

// Overwrites the argument if it is in the map and inserts it otherwise. If the insert gives no
// index, the value is dropped.
void setArgument(CPhysicsBody::CCommandMap& arguments, std::int32_t id, float value)
{
  int index = arguments.find(id);
  if (index < 0)
  {
    SAnimationVal record;
    record.m_iId = id;
    index = arguments.insert(id, record);
  }
  if (index >= 0)
    arguments.valueAt(index).setValue(value);
}
} // namespace

CAerostat::CAerostat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CControlled(gid, typeId, world, GOT_AEROSTAT)
{
  m_ImageAttrs |= IA_BALLOON;
}

CAerostat::~CAerostat() = default;

// Reads the keys before choosing the model. The owner fails to initialise when object_name is
// missing or unknown, while a replica succeeds without a model.
bool CAerostat::init(CFGREADER* config, const SObjectAttr* attr)
{
  // A body that could not be made is reported as such, not carried on as a balloon.
  if (!CControlled::init(config, attr))
    return false;
  CDamageCommObj::initFromConfig(config, this);
  if (config)
    readKeys(config);
  // fly uses the terrain without testing it, so it must exist before the model is stepped.
  if (!m_pTerrain)
  {
    m_pTerrain = std::make_unique<TVK::CEarth_Terrain>();
    m_pTerrain->init();
  }
  if (!isNetworkReplica() && !m_pModel && !createModel(config ? config->GetVarString("object_name", "") : ""))
    return false;
  return true;
}

void CAerostat::readKeys(CFGREADER* config)
{
  m_GeometryCenter = readPoint(config, "GeometryCenter");
  m_ForceCenter = readPoint(config, "ForceCenter");
  m_BottomPoint = readPoint(config, "BottomPoint");
  // The key keeps the configured full speed; m_fCordSpeed is the current speed, which drops near
  // the target length.
  m_fCordSpeedKey = m_fCordSpeed = config->GetVarFloat("CordSpeed", 10.0f);
  m_fMinLength = config->GetVarFloat("CordMinLength", 50.0f);
  m_fSphereRadius = config->GetVarFloat("ObjectSphereRadius", 30.0f);
  m_fDropHeight = config->GetVarFloat("BallonDropHeight", 10.0f);
  m_fVolume = config->GetVarFloat("Volume", 0.0f);
  m_fBurnRate = config->GetVarFloat("DecreaseLifeSpeed", 0.2f);
  m_fDeadLife = config->GetVarFloat("DeadLife", 0.7f);
  // Both start equal, so the fire value after a burst on land starts at 1 and falls as settle uses
  // up m_fFireLeft.
  m_fFireTotal = m_fFireLeft = config->GetVarFloat("DownFire", 30.0f);
  m_sExplosion = config->GetVarString("Explosion", "");
  m_sRope = config->GetVarString("Rope", "LuaScripts\\WorldObjects\\Ropes\\Rope1600.txt");
  m_bSearchAnchor = config->GetVarBoolean("SearchAnchor", false);
}

// Names must match exactly, including case. Two pairs of names share a model, and any other name
// leaves m_pModel empty and returns false.
bool CAerostat::createModel(const char* objectName)
{
  const std::string name = objectName;
  if (name == "Caquot" || name == "AeType")
    m_pModel = std::make_unique<TVK::CAerostat_Caquot>();
  else if (name == "Drachen" || name == "Parseval")
    m_pModel = std::make_unique<TVK::CAerostat_Drachen>();
  else if (name == "M1-VLA")
    m_pModel = std::make_unique<TVK::CAerostat_M1_VLA>();
  else
    return false;
  m_pModel->init(TVK::SDebris());
  return true;
}

// The model and the terrain go together, because code that finds a model relies on the terrain as
// well.
bool CAerostat::deinit()
{
  CDamageCommObj::deinit();
  m_pTerrain.reset();
  m_pModel.reset();
  return CControlled::deinit();
}

void CAerostat::initNetChannels()
{
  CControlled::initNetChannels();
  initNetChannel(CH_ANCHOR, this, &CAerostat::onAnchorPacket, NETMODE_STATE, true);
}

// On the owner this also moors the balloon: the anchor is put on the surface straight below the
// point, and the cord gets the length between them, up to MAX_START_CORD. Each call therefore
// moves the anchor.
bool CAerostat::setPosition(double x, double y, double z)
{
  // A replica's anchor is the owner's, from channel 1.
  if (isNetworkReplica())
    return CControlled::setPosition(x, y, z);
  const CVector3D point(x, y, z);
  if (m_pTerrain)
  {
    m_Anchor = CVector3D(x, m_pTerrain->getGeneralSurfaceHeight(x, z), z);
    m_fCordLength = std::min(float((point - m_Anchor).length()), MAX_START_CORD);
  }
  else
  {
    m_Anchor = point;
    m_fCordLength = CORD_WITHOUT_TERRAIN;
  }
  // With equal lengths the winch stands still until setCordLength asks for another length.
  m_fTargetLength = m_fCordLength;
  if (m_pModel)
    m_pModel->setPosition(point);
  // The owner counts its anchor as known, which shows the cord and makes onAnchorPacket ignore
  // later packets.
  m_bAnchorReceived = true;
  m_bAnchorToSend = true;
  return CControlled::setPosition(x, y, z);
}

// Sets a goal that applyForces winches towards over later steps. Lengths under the configured
// minimum are raised to it, and non-finite ones are ignored.
void CAerostat::setCordLength(float length)
{
  if (!std::isfinite(length))
    return;
  m_fTargetLength = std::max(m_fMinLength, length);
  m_fCordSpeed = m_fCordSpeedKey;
}

// Moves at full speed while the gap is 5 or more and slows in proportion below that. With a gap of
// 2, a speed of 10 and dt 0.1, the speed is 10 * 0.2 * 2 = 4 and the move 0.4. The move is capped
// at the gap, so the length never passes the target.
float CAerostat::winch(float length, float target, float cordSpeed, float dt)
{
  const float gap = std::fabs(length - target);
  const float speed = 0.2f * gap < 1.0f ? cordSpeed * 0.2f * gap : cordSpeed;
  const float move = std::min(speed * dt, gap);
  return length < target ? length + move : length - move;
}

// Uses the balloon's own terrain first, then the mission's landscape; with neither, the result is
// the plain world height.
float CAerostat::getHeightAboveSurface() const
{
  const Vec3d at = getWorldPosition();
  if (m_pTerrain)
    return float(at.y - m_pTerrain->getGeneralSurfaceHeight(at.x, at.z));
  const MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  return landscape ? float(at.y - landscape->getHeight(at.x, at.z, nullptr, 6)) : float(at.y);
}

// Gives the geometry centre in the world. After the fall the model stays where it touched down
// while the shown pose still tips and sinks, so the world matrix is used instead.
Vec3d CAerostat::getWorldPosition() const
{
  if (m_pModel && !m_bFallen)
  {
    const CVector3D at = m_pModel->calcPosition_bcsByPosition_ocs(m_GeometryCenter);
    return {at.x, at.y, at.z};
  }
  const Vec3d centre{m_GeometryCenter.x, m_GeometryCenter.y, m_GeometryCenter.z};
  return Math::transformPoint(centre, m_WorldMatrix);
}

// Burning and settling come before the forces, so the lift uses this step's health. A touchdown
// found in fly starts to tip on the next step. Both burn and settle need damage mode.
void CAerostat::simulate(float step)
{
  CControlled::simulate(step);
  CDamageCommObj::update();
  // The comparison with one exact count makes the search a single attempt; a balloon that finds no
  // vehicle then keeps its own cord.
  if (m_bSearchAnchor && m_UpdateCount == 2)
    searchAnchor();
  if (m_bAnchorToSend)
    sendAnchor();
  if (m_pModel && getDamageMode())
  {
    burn(step);
    if (m_bFallen)
      settle(step);
  }
  if (m_pModel)
  {
    if (m_fHealth > 0.0f)
      applyForces(step);
    else
    {
      // The model holds its forces until they are set again: without gas nothing lifts or pulls.
      m_pModel->setExternalForce_ocs({});
      m_pModel->setExternalMoment_ocs({});
      m_CordForce = CVector3D();
    }
    if (!m_bFallen)
      fly(step);
    m_pModel->setGasLife(m_fHealth);
  }
  // computeCordAngles comes last, so the stored angles stay as they were while the cord is hidden
  // for another reason.
  m_bCordVisible = m_bAnchorReceived && !m_bExploded && computeCordAngles();
  if (++m_iFlagCounter >= INFO_FLAG_PERIOD)
  {
    m_iFlagCounter = 0;
    // Keeps bit 16, sets bit 8 while there is health left, and clears the other bits.
    setInfoFlags((m_InfoFlags & 16) | (m_fHealth > 0.0001f ? 8 : 0));
  }
  // The argument is near zero both at full health and once the burst envelope has finished
  // collapsing, so the command is on in both cases.
  setCommand(CMD_DEFLATED, deflation() <= DEFLATED ? 1.0f : 0.0f, ANIM_SNAPSHOT);
  setCommand(CMD_FIRE, fireValue() >= FIRE_SHOWN ? 1.0f : 0.0f, ANIM_SNAPSHOT);
  // The timer is refilled on each step before the fall, so the full DEATH_TIME counts from
  // touchdown.
  if (!m_bFallen)
    m_fDeathTimer = DEATH_TIME;
  else if (m_bDeleteAfterDeath && (m_fDeathTimer -= step) <= 0.0f)
    setStateFlag(1);
}

// At or below m_fDeadLife the loss feeds itself until the balloon bursts: with the defaults,
// health 0.7 falling by 0.2 a second lasts 3.5 seconds. The shown health follows real health down
// at the same rate, so a sudden hit does not make the envelope jump, but it follows a rise at
// once.
void CAerostat::burn(float dt)
{
  if (m_fHealth <= m_fDeadLife)
  {
    m_fHealth -= dt * m_fBurnRate;
    if (m_fHealth <= 0.0f)
    {
      explode();
      m_fHealth = 0.0f;
    }
  }
  if (m_fShownHealth > m_fHealth)
    m_fShownHealth = std::max(m_fShownHealth - dt * m_fBurnRate, m_fHealth);
  else
    m_fShownHealth = m_fHealth;
}

// Runs after touchdown: first the envelope tips and collapses as m_fTip goes from 1 to 0, and
// then, in water, it sinks.
void CAerostat::settle(float dt)
{
  m_fFireLeft -= dt;
  if (m_fTip > 0.0f && m_fTipDuration > 0.0f)
  {
    m_fTip = std::max(0.0f, m_fTip - dt / m_fTipDuration);
    const double length = m_TipAxis.length();
    // Each step turns by its share of the tipping time, so the whole turn comes to about the
    // length of m_TipAxis in radians. A zero axis gives no turn.
    if (length > 0.0)
      rotateAbout(m_Pose, m_TipAxis * (1.0 / length), double(dt / m_fTipDuration) * length);
  }
  else if (m_bInWater)
  {
    if (m_fSinkLeft > 0.0f)
    {
      const float sink = dt * m_fSinkSpeed;
      m_PoseOffset.y -= sink;
      m_fSinkLeft -= sink;
    }
    if (m_fSinkLeft <= 0.0f && m_bDeleteAfterDeath)
      setStateFlag(1);
  }
}

// Two parallel contacts of 300 and 100 are weighted 0.75 and 0.25 and give 225 + 25 = 250, not
// 400. The sums stay in world axes until applyForces converts them.
void CAerostat::addPairImpulses()
{
  // Each contact alone would stop the approach: weighted by its share of the pair's total, the
  // contacts together push as one.
  double total = 0.0;
  for (const auto& [impulse, arm] : m_PairImpulses)
    total += impulse.length();
  if (total > 0.0)
    for (const auto& [impulse, arm] : m_PairImpulses)
    {
      const CVector3D share = impulse * (impulse.length() / total);
      m_ContactMoment = m_ContactMoment + arm.cross(share);
      m_ContactForce = m_ContactForce + share;
    }
  m_PairImpulses.clear();
  m_iPairSeen = 0;
}

// Gathers contact force, lift and cord pull and gives them to the model in its own axes. Here _bcs
// vectors are in world axes and _ocs vectors in the balloon's.
void CAerostat::applyForces(float dt)
{
  // A pair whose contacts stopped short of their count.
  if (m_iPairSeen > 0)
    addPairImpulses();
  const TVK::COrientation& frame = m_pModel->getOrientation();
  CVector3D force = frame.calcVector3D_ocsByVector3D_bcs(m_ContactForce);
  CVector3D moment = frame.calcVector3D_ocsByVector3D_bcs(m_ContactMoment);
  // Clearing the sums makes a contact act for one step; otherwise it would keep pushing.
  m_ContactForce = m_ContactMoment = CVector3D();
  const CVector3D lift(0.0, double(m_fHealth) * LIFT_PER_VOLUME * double(m_fVolume), 0.0);
  const CVector3D lift_ocs = frame.calcVector3D_ocsByVector3D_bcs(lift);
  force = force + lift_ocs;
  // The lift acts at m_ForceCenter, so it also turns the balloon when that point is not straight
  // above the origin. The cord pull below adds no moment.
  moment = moment + m_ForceCenter.cross(lift_ocs);
  // A rope that holds the balloon (it listens to it) pulls by itself: the cord adds nothing then.
  if (!getListeners().empty())
  {
    m_CordForce = CVector3D();
    m_pModel->setExternalForce_ocs(force);
    m_pModel->setExternalMoment_ocs(moment);
    return;
  }
  const CVector3D d = m_pModel->getPosition() - m_Anchor;
  const double w = d.length();
  // At the anchor itself the direction is left zero, which avoids a division by zero.
  const CVector3D u = w > 0.0 ? d * (1.0 / w) : CVector3D();
  const float gap = std::fabs(m_fCordLength - m_fTargetLength);
  m_fCordSpeed = 0.2f * gap < 1.0f ? m_fCordSpeedKey * 0.2f * gap : m_fCordSpeedKey;
  // winch must get the full configured speed, as it applies the slowdown itself; passing
  // m_fCordSpeed would slow the cord twice.
  m_fCordLength = winch(m_fCordLength, m_fTargetLength, m_fCordSpeedKey, dt);
  double tension = m_fTargetLength;
  // Only a stretched cord adds this part. With volume 1000 and a stretch of 2 it adds 200, and it
  // stops growing at a stretch of 300.
  if (w > m_fCordLength)
    tension += std::min((w - m_fCordLength) * m_fVolume * 0.1, double(m_fVolume) * 30.0);
  m_CordForce = u * -tension;
  force = force + frame.calcVector3D_ocsByVector3D_bcs(m_CordForce);
  m_pModel->setExternalForce_ocs(force);
  m_pModel->setExternalMoment_ocs(moment);
}

// Steps the model, then looks for touchdown in two stages: a clearance test with the sphere
// radius, and the exact height of the bottom point only when that is near.
void CAerostat::fly(float dt)
{
  m_pModel->simulation(dt);
  const CVector3D at = m_pModel->getPosition();
  // The clearance over the next two steps: the height now less what the fall takes of it.
  const double clearance = m_pTerrain->getDistanceToGeneralSurfaceWithMaxRoughness(at) +
                           std::min(0.0, m_pModel->getVerticalSpeed()) * 2.0 * dt;
  // With a clearance of 30.5, a fall of 20 a second and dt 0.02, the value is 30.5 - 0.8 = 29.7,
  // which is inside the default radius of 30. The negated test also leaves on NaN.
  if (!(clearance < m_fSphereRadius))
    return;
  const CVector3D bottom = m_pModel->calcPosition_bcsByPosition_ocs(m_BottomPoint);
  if (m_pTerrain->getGeneralSurfaceHeight(bottom.x, bottom.z) >= bottom.y)
    touchDown(bottom);
  else
    m_fVerticalSpeed = float(m_pModel->getVerticalSpeed());
}

// Freezes the flight into a ground pose: it keeps the orientation, puts the bottom point on the
// surface and prepares the values that settle works with.
void CAerostat::touchDown(CVector3D bottom)
{
  m_Pose = m_pModel->getOrientation();
  CVector3D surface;
  TVK::CNormal3D normal;
  m_pTerrain->getGeneralSurfacePoint(bottom.x, bottom.z, surface, normal);
  bottom.y = surface.y;
  m_GroundPoint = bottom;
  // The cross product of the surface normal and the balloon's up axis has zero length when the two
  // are aligned, so an upright landing does not tip.
  m_TipAxis = normal.vector().cross(m_Pose.getAxisY());
  m_PoseOffset = CVector3D();
  m_bFallen = true;
  // Does nothing if the balloon already burst in the air. In that case m_fTip is still 1, because
  // settle has not run before the fall.
  explode();
  if (m_fVerticalSpeed < 0.0f)
    m_fTipDuration = m_fDropHeight / std::fabs(m_fVerticalSpeed);
  m_fTipDuration = std::clamp(m_fTipDuration, MIN_TIP_TIME, MAX_TIP_TIME);
  if (calcGroundImpactEffect(m_pTerrain.get(), getWorld(), {getAttr().m_CountryID, getId()}, bottom.x, bottom.z,
                             IMPACT_SIZE, IMPACT_SCALE, false))
  {
    // A true result is handled as a landing in water, which starts the sinking and replaces the
    // fire times.
    m_bInWater = true;
    m_fSinkLeft = SINK_DEPTH;
    m_fSinkSpeed = SINK_SPEED;
    m_fFireTotal = WATER_FIRE_TOTAL;
    m_fFireLeft = WATER_FIRE_LEFT;
  }
}

// Bursts once until reduceHealth repairs the balloon. The state and the shape change even without
// a world; the debris and the explosion object need one.
void CAerostat::explode()
{
  if (m_bExploded)
    return;
  m_bExploded = true;
  ++m_iBursts;
  m_fTip = 1.0f;
  m_fShownHealth = 0.0f;
  setShapeArgument(1.0f);
  if (!m_pWorld)
    return;
  const Vec3d centre{m_ForceCenter.x, m_ForceCenter.y, m_ForceCenter.z};
  // Places the debris where the force centre will be 0.02 seconds later, and the next lines raise
  // it to the surface if that lies underground.
  Vec3d at = Math::transformPoint(centre, m_WorldMatrix) + Math::convert<double>(getLocalPointVelocity(&centre)) * 0.02;
  if (m_pTerrain)
    at.y = std::max(at.y, m_pTerrain->getGeneralSurfaceHeight(at.x, at.z));
  std::int32_t size = 0;
  if (SBatchObject* debris = spawnAnyBatchObject(m_pWorld, BURST_DEBRIS, &size))
  {
    debris->m_Position[0] = at.x, debris->m_Position[1] = at.y, debris->m_Position[2] = at.z;
    debris->m_Orientation[0] = debris->m_Orientation[1] = debris->m_Orientation[2] = 0.0f;
    debris->m_Orientation[3] = 1.0f;
    const Vec3f velocity = getWorldVelocity();
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    setBatchVelocity(debris, size, v);
  }
  if (m_sExplosion.empty())
    return;
  const SObjectAttr attr;
  if (auto* blast = dynamic_cast<CExplosion*>(m_pWorld->createObject(m_sExplosion.c_str(), 0, &attr)))
    if (TVK::SRSEExplosionParameters* parameters = blast->getParameters())
    {
      const Vec3d position = getWorldPosition();
      parameters->m_Position = CVector3D(position.x, position.y, position.z);
    }
}

// Sets the argument on the main and the hit shape alike, so collisions follow the burst or
// repaired envelope. A missing shape ends its loop at once.
void CAerostat::setShapeArgument(float value)
{
  for (Collision::CAnimatedObject* shape : {m_MainShape, m_HitShape})
    for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
      if (Collision::CConvexInstance* instance = shape->getInstance(i))
        instance->setAnimationArgument(3, value);
}

// Takes the first suitable body in list order within the radius, not the nearest. Height is left
// out of the distance.
void CAerostat::searchAnchor()
{
  auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!crewWorld)
    return;
  const Vec3d here = getWorldPosition();
  for (CPhysicsBody* body : crewWorld->getBodies())
  {
    if (!body || body == this)
      continue;
    const std::int32_t type = body->getGameObjectType();
    if (type != GOT_VEHICLE && type != GOT_SHIP && type != GOT_TANK && type != GOT_PHYS_PLATFORM)
      continue;
    const Vec3d there = body->getWorldPosition();
    const double dx = there.x - here.x, dz = there.z - here.z;
    if (dx * dx + dz * dz < double(ANCHOR_SEARCH_RADIUS * ANCHOR_SEARCH_RADIUS))
    {
      m_iAnchorVehicle = body->getId();
      tieRope(body);
      return;
    }
  }
}

void CAerostat::tieRope(CPhysicsBody* vehicle)
{
  SObjectAttr attr;
  attr.m_CountryID = 0;
  attr.m_BelongsToID = -1;
  CGameObject* made = m_pWorld->createObject(m_sRope.c_str(), 0, &attr);
  auto* rope = dynamic_cast<CRope*>(made);
  if (!rope)
  {
    // Nothing that is no rope stays in the world with nobody to remove it.
    if (made)
      m_pWorld->removeObject(made);
    return;
  }
  // The index stays -1 when the vehicle has no part whose node is named HOOK_NODE, and the rope is
  // then attached with that value.
  std::int32_t hook = -1;
  if (const Collision::CAnimatedObject* shape = vehicle->getMainShape())
    for (int i = 0; i < shape->getInstanceCount() && hook < 0; ++i)
      if (const Collision::CConvexInstance* part = shape->getInstance(i);
          part && part->getNode() && part->getNode()->getName() == HOOK_NODE)
        hook = i;
  rope->setLength(float(Math::length(vehicle->getWorldPosition() - getWorldPosition())), true);
  rope->attach(this, -1, nullptr, vehicle, hook, nullptr);
  // The rope is drawn now, not the balloon's own cord.
  m_bAnchorReceived = false;
}

void CAerostat::sendAnchor()
{
  const SChannel& channel = getChannel(CH_ANCHOR);
  // Without a packet the send flag stays set, so simulate tries again on the next step.
  if (!channel.m_pPacket)
    return;
  const double point[3] = {m_Anchor.x, m_Anchor.y, m_Anchor.z};
  channel.m_pPacket->open();
  channel.m_pPacket->add(ANCHOR_PACKET_SIZE, point);
  channel.m_pPacket->close();
  send(channel, NET_TARGET_ALL, DELIVERY_MS);
  m_bAnchorToSend = false;
}

bool CAerostat::onAnchorPacket(CNetPacket* packet)
{
  // The anchor is taken once, from a whole packet of finite numbers; the network object has
  // already dropped a packet from anyone but the owner, whose own anchor is known.
  if (!packet || packet->remaining() != ANCHOR_PACKET_SIZE)
    return true;
  double point[3];
  packet->take(ANCHOR_PACKET_SIZE, point);
  if (m_bAnchorReceived || !finite(point))
    return true;
  m_Anchor = CVector3D(point[0], point[1], point[2]);
  m_bAnchorReceived = true;
  return true;
}

// Contacts are collected until count of them have come in, then combined. applyForces combines an
// incomplete set on the next step.
bool CAerostat::handleContact(const SBodyContact& contact, int count)
{
  if (!m_pModel)
    return false;
  takeContact(contact);
  if (++m_iPairSeen >= count)
    addPairImpulses();
  return true;
}

// Uses the impulse that came with the contact, or works one out from the approach speed when it is
// zero, then stores it with its arm from the model's position and takes the damage off the health.
void CAerostat::takeContact(const SBodyContact& contact)
{
  CVector3D impulse = vec(contact.m_Impulse);
  const CVector3D point = vec(contact.m_Point);
  if (impulse.length() == 0.0)
  {
    const CVector3D n = vec(contact.m_Normal);
    // The relative speed along the normal; a positive value means the bodies are already parting,
    // so nothing is stored.
    const double vn = n.dot(vec(contact.m_OtherVelocity) - vec(contact.m_Velocity));
    if (vn > 0.0)
      return;
    const TVK::COrientation& frame = m_pModel->getOrientation();
    const CVector3D ra = point - m_pModel->getPosition();
    // The inertia is known along the balloon's own axes, so the moment is turned into them,
    // divided by it, and turned back.
    const CVector3D la = frame.calcVector3D_ocsByVector3D_bcs(ra.cross(n));
    const CVector3D ia = frame.calcVector3D_bcsByVector3D_ocs(
      {la.x / m_pModel->getInertiaX(), la.y / m_pModel->getInertiaY(), la.z / m_pModel->getInertiaZ()});
    // The denominator tells how easily the contact point gives way, from mass and from rotation.
    // The other body adds its own share below.
    double denominator = 1.0 / m_pModel->getMass() + n.dot(ia.cross(ra));
    if (CPhysicsBody* other = contact.m_pOther)
    {
      const SWorldState* state = other->getPhysModel();
      const CVector3D rb = point - (state ? vec(state->m_Position) : vec(other->getWorldPosition()));
      const CVector3D lb = rb.cross(n);
      const Mat3f& inverse = other->getWorldInverseInertia();
      CVector3D ib;
      for (int i = 0; i < 3; ++i)
        (&ib.x)[i] = inverse.m[i][0] * lb.x + inverse.m[i][1] * lb.y + inverse.m[i][2] * lb.z;
      const float mass = other->getMass();
      // A body with no positive mass adds nothing for its mass, as if it could not be pushed.
      denominator += (mass > 0.0f ? 1.0 / mass : 0.0) + n.dot(ib.cross(rb));
    }
    if (!(denominator > 0.0))
      return;
    // With two masses of 500, no lever arms and an approach speed of -2, the denominator is 0.004
    // and the result about 55 * 2 / 0.004 = 27500 along the normal.
    impulse = n * (-CONTACT_RESPONSE * vn / denominator);
    // Writes the result back into the caller's contact, so code that reads it afterwards finds
    // this impulse instead of zero.
    const_cast<SBodyContact&>(contact).m_Impulse = Vec3f{float(impulse.x), float(impulse.y), float(impulse.z)};
  }
  m_PairImpulses.emplace_back(impulse, point - m_pModel->getPosition());
  const double magnitude = impulse.length();
  if (getDamageMode() && magnitude > HARMLESS_CONTACT)
    m_fHealth = std::max(0.0f, m_fHealth - float(std::min((magnitude - HARMLESS_CONTACT) / CONTACT_PER_HEALTH, 1.0)));
}

std::int32_t CAerostat::getHitMaterial(const Collision::CConvex*, const double*)
{
  return HIT_MATERIAL;
}

CDamage::SHitResult CAerostat::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                          const double point[3], const float normal[3], const float velocity[3],
                                          std::int32_t key)
{
  if (!getDamageMode())
    return SHitResult();
  return CDamageCommObj::processHit(attacker, path, part, point, normal, velocity, key);
}

void CAerostat::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                               const Collision::CConvexInstance* convex, const double bodyPoint[3],
                               const float normal[3])
{
  if (getDamageMode())
    CDamageCommObj::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
}

// A positive amount is damage and ends after the subtraction; burn deals with the consequences
// later. A negative amount is a repair and also undoes the fall, the sinking and the burst.
void CAerostat::reduceHealth(float amount)
{
  if (!std::isfinite(amount) || amount == 0.0f)
    return;
  m_fHealth = std::clamp(m_fHealth - amount, 0.0f, 1.0f);
  if (amount > 0.0f)
    return;
  m_bFallen = false;
  m_bInWater = false;
  m_fFireTotal = m_fFireLeft = REPAIR_FIRE;
  if (m_pModel)
  {
    m_pModel->repair();
    m_pModel->setGasLife(m_fHealth);
  }
  if (m_fHealth <= 0.0f)
    return;
  // Raises a burst balloon before it flies again, so it does not restart at the height where it
  // lay. The test must come before m_bExploded is cleared.
  if (m_bExploded && m_pModel)
    m_pModel->setPositionY(m_pModel->getPosition().y + REPAIR_LIFT);
  m_bExploded = false;
  m_fTip = 1.0f;
  m_fTipDuration = 0.0f;
  setShapeArgument(0.0f);
}

// Turns the anchor's direction, seen in the balloon's axes, into two arguments from 0 to 1. An
// anchor straight below gives 0.5 and 0.5, and one at (50, -50, 0) gives 0.25 and 0.5.
bool CAerostat::computeCordAngles()
{
  CVector3D a;
  if (m_pModel)
    a = m_pModel->calcPosition_ocsByPosition_bcs(m_Anchor);
  else
  {
    // The world matrix is rigid: its rows are the axes over the translation.
    const CVector3D d = m_Anchor - CVector3D(m_WorldMatrix.m[3][0], m_WorldMatrix.m[3][1], m_WorldMatrix.m[3][2]);
    for (int i = 0; i < 3; ++i)
      (&a.x)[i] = d.dot(CVector3D(m_WorldMatrix.m[i][0], m_WorldMatrix.m[i][1], m_WorldMatrix.m[i][2]));
  }
  // An anchor above the balloon counts as level with it, so the angles stop at the end of their
  // range.
  const double below = std::max(-a.y, 0.0);
  const double h = std::sqrt(a.x * a.x + below * below);
  // The divisions below need a length; without one the old angles stay and the cord is reported as
  // hidden.
  if (h < 0.01)
    return false;
  m_CordAngles[0] = 0.5 - std::asin(a.x / h) / std::numbers::pi;
  m_CordAngles[1] = 0.5 + std::asin(a.z / std::sqrt(a.z * a.z + h * h)) / std::numbers::pi;
  return true;
}

// Rises from 0 to 1 as the shown health falls, then runs back to 0 with m_fTip after the burst.
float CAerostat::deflation() const
{
  return m_bExploded ? m_fTip : 1.0f - m_fShownHealth;
}

// Before the burst the fire grows as health sinks below m_fDeadLife: 0.35 of 0.7 gives 0.5. After
// it, the value is the share of burning time left. Zero totals give no fire.
float CAerostat::fireValue() const
{
  float fire = 0.0f;
  if (!m_bExploded)
    fire = m_fHealth < m_fDeadLife && m_fDeadLife > 0.0f ? (m_fDeadLife - m_fHealth) / m_fDeadLife : 0.0f;
  else
    fire = m_fFireLeft > 0.0f && m_fFireTotal > 0.0f ? m_fFireLeft / m_fFireTotal : 0.0f;
  return fire < FIRE_SHOWN ? 0.0f : fire;
}

void CAerostat::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  appendArg(list, ARG_BURST, m_bExploded ? 1.0f : 0.0f, ANIM_SNAPSHOT);
  appendArg(list, ARG_ENVELOPE, m_bExploded ? m_fTip : 1.0f, 8);
  appendArg(list, ARG_DEFLATION, deflation(), 8);
  appendArg(list, ARG_FIRE, fireValue(), 4);
  // The angles are listed only while the cord is visible; otherwise the hidden flag alone is sent.
  if (m_bAnchorReceived && m_bCordVisible)
  {
    appendArg(list, ARG_CORD_1, float(m_CordAngles[0]), 0);
    appendArg(list, ARG_CORD_2, float(m_CordAngles[1]), 0);
    appendArg(list, ARG_CORD_HIDDEN, 0.0f, ANIM_SNAPSHOT);
  }
  else
    appendArg(list, ARG_CORD_HIDDEN, 1.0f, ANIM_SNAPSHOT);
}

// Corrects the received arguments on a replica, where the on/off commands overrule the values that
// came with them.
void CAerostat::receiveNetArguments(CCommandMap& arguments)
{
  CControlled::receiveNetArguments(arguments);
  float value = 0.0f;
  if (getCommand(CMD_DEFLATED, &value) && value > 0.5f)
    setArgument(arguments, ARG_DEFLATION, 0.0f);
  const int hidden = arguments.find(ARG_CORD_HIDDEN);
  // The owner decides whether the cord may show, but the angles are worked out here, from this
  // side's own position and anchor.
  m_bCordVisible = m_bAnchorReceived && hidden >= 0 && arguments.valueAt(hidden).getValue() == 0.0f &&
                   computeCordAngles();
  setArgument(arguments, ARG_CORD_1, float(m_CordAngles[0]));
  setArgument(arguments, ARG_CORD_2, float(m_CordAngles[1]));
  setArgument(arguments, ARG_CORD_HIDDEN, m_bCordVisible ? 0.0f : 1.0f);
  const int fire = arguments.find(ARG_FIRE);
  if (getCommand(CMD_FIRE, &value) && value > 0.5f)
  {
    // A fire that the owner reports as burning is kept at 0.1 or more, even if its received value
    // is lower.
    if (fire >= 0 && arguments.valueAt(fire).getValue() < REPLICA_FIRE)
      arguments.valueAt(fire).setValue(REPLICA_FIRE);
  }
  else
    setArgument(arguments, ARG_FIRE, 0.0f);
}

void CAerostat::getWorldState(SWorldState& state)
{
  if (!m_pModel)
    return;
  const TVK::COrientation& pose = m_bFallen ? m_Pose : m_pModel->getOrientation();
  const double(&q)[4] = pose.getQuaternion();
  // The model's quaternion has w first, while Quatf is given it last.
  state.m_Orientation = Quatf(float(q[1]), float(q[2]), float(q[3]), float(q[0]));
  state.m_fMass = float(m_pModel->getMass());
  state.m_Inertia = Vec3f{float(m_pModel->getInertiaX()), float(m_pModel->getInertiaY()), float(m_pModel->getInertiaZ())};
  state.m_CenterOfMass = Vec3f{};
  if (!m_bFallen)
  {
    const CVector3D& at = m_pModel->getPosition();
    const CVector3D& velocity = m_pModel->getSpeed_bcs();
    const CVector3D& spin = m_pModel->getRotationSpeed_bcs();
    state.m_Position = Vec3d{at.x, at.y, at.z};
    state.m_Velocity = Vec3f{float(velocity.x), float(velocity.y), float(velocity.z)};
    state.m_AngularVelocity = Vec3f{float(spin.x), float(spin.y), float(spin.z)};
    return;
  }
  // Solves for the position that keeps the bottom point on m_GroundPoint however far the pose has
  // tipped; m_PoseOffset then lowers the whole balloon as it sinks.
  const CVector3D at = m_GroundPoint + pose.calcVector3D_bcsByVector3D_ocs(m_BottomPoint * -1.0) + m_PoseOffset;
  state.m_Position = Vec3d{at.x, at.y, at.z};
  state.m_Velocity = Vec3f{};
  state.m_AngularVelocity = Vec3f{};
}
} // namespace SimulationSystem
