/*
 * Keeps two bodies within a range of distances and shapes the visible link between them. attach
 * ties the ends and may pull the lighter one in; buildConstraint fills one contact record when the
 * distance leaves the range; updateShape, run after the base simulate or preProcessNetworkData,
 * derives midpoint, axes and size from the end points. The wire adds a sliding collision shape, a
 * stress that shortens it and cutting by impulse. The segment bends its look towards the segments
 * it meets at rope nodes.
 */
#include "effects/debris/Rope.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "effects/debris/FlexRope.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "objects/GameObjectTypes.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float NETWORK_GROW = 0.2f;
constexpr float MIN_GROW = 0.1f;
constexpr float MAX_GROW = 1.0f;
constexpr float MIN_SIZE_WIDTH = 0.1f;
constexpr float STRESS_SMOOTHING = 0.2f;
constexpr float STRESS_KEPT = 0.9f;
constexpr float STRESS_FLOOR = 0.001f;
constexpr float WIRE_STATE = 1e10f;
constexpr float PI = 3.14159265f;

// The fallback stands in for a zero vector, so that coinciding end points never lead to a division
// by zero.
Vec3f unitOr(const Vec3d& v, const Vec3f& fallback)
{
  const double length = Math::length(v);
  return length > 0.0 ? Math::convert<float>(v * (1.0 / length)) : fallback;
}

Vec3f normalisedOr(const Vec3f& v, const Vec3f& fallback)
{
  const float length = Math::length(v);
  return length > 0.0f ? v * (1.0f / length) : fallback;
}
} // namespace

CRope::CRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CRope(gid, typeId, world, GOT_ROPE) {}

CRope::CRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CPhysicsLink(gid, typeId, world, objectType)
{
  m_ControlState = 0;
}

bool CRope::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsLink::init(config, attr))
    return false;
  if (!config)
    return true;
  // The growth is held between 0.1 and 1, so m_fGrow lies between 1.1 and 2 and the longest length
  // in buildConstraint stays above the shortest for a rope of positive length.
  const float grow = std::clamp(std::max(config->GetVarFloat("NetworkLengthGrow", NETWORK_GROW), 0.0f), MIN_GROW,
                                MAX_GROW);
  m_fGrow = 1.0f + grow;
  m_bReposition = config->GetVarBoolean("RepositionOnLink", true);
  m_fSpringK = std::max(config->GetVarFloat("SpringK", 0.0f), 0.0f);
  m_fSpringD = std::max(config->GetVarFloat("SpringD", 1.0f), 0.0f);
  m_fMinLength = config->GetVarFloat("MinLength", 0.0f);
  m_fLength = std::max(config->GetVarFloat("length", 5.0f), m_fMinLength);
  m_bDebug = config->GetVarFloat("debug", 0.0f) != 0.0f;
  m_iSizeArg = config->GetVarInt("SizeArg", 20);
  float range[2] = {0.0f, 0.0f};
  config->GetVarFloatVector("AnimatedSizeRange", range, 2);
  m_fSizeStart = range[0];
  // The width is at least 0.1 because updateShape divides by it: a range of 2 to 2 gives 0.1, one
  // of 1 to 5 gives 4.
  m_fSizeWidth = std::max(range[0] + MIN_SIZE_WIDTH, range[1]) - range[0];
  return true;
}

void CRope::simulate(float step)
{
  CPhysicsLink::simulate(step);
  updateShape();
}

void CRope::preProcessNetworkData(float step)
{
  CPhysicsLink::preProcessNetworkData(step);
  updateShape();
}

bool CRope::attach(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint, CPhysicsBody* second,
                   std::int32_t secondConvex, const Vec3f* secondPoint)
{
  if (!CPhysicsLink::attach(first, firstConvex, firstPoint, second, secondConvex, secondPoint))
    return false;
  // Ends that have not been updated yet are left where they are; the link itself is already made.
  if (!m_bReposition || first->getUpdateCount() < 1 || second->getUpdateCount() < 1)
    return true;
  const Vec3d a = getEndPoint(0), b = getEndPoint(1);
  const double gap = Math::length(b - a);
  if (gap <= double(m_fLength))
    return true;
  // With equal masses the first body is the one moved.
  const bool moveSecond = second->getMass() < first->getMass();
  CPhysicsBody* lighter = moveSecond ? second : first;
  if (lighter->isNetworkReplica() || lighter->isFrozen())
    return true;
  const Vec3d toward = (moveSecond ? a - b : b - a) * (1.0 / gap);
  // The body is shifted by the excess alone: with a gap of 8 and a length of 5 it moves 3 towards
  // the other end.
  const Vec3d at = lighter->getWorldPosition() + toward * (gap - double(m_fLength));
  lighter->setPosition(at.x, at.y, at.z);
  lighter->unfreeze();
  return true;
}

// Writes at most one record and returns how many it wrote. The shapes of unfrozen bodies are
// brought to their current positions first, before the end points and convex parts are read.
int CRope::buildConstraint(CPhysicsBody* first, CPhysicsBody* second, SBodyContact* records, int free)
{
  for (CPhysicsBody* body : {first, second})
    if (body && !body->isFrozen())
    {
      const Vec3d at = body->getWorldPosition();
      body->syncCollisionShapes(&at, body->getShapeRadius(0), nullptr);
    }
  if (!hasBothEnds() || free < 1 || !first || !second)
    return 0;
  // The bodies may come in either order, so the end that belongs to the first one is looked up;
  // the points and convexes below follow it.
  const int own = getEndBody(0) == first ? 0 : 1;
  const float rest = std::max(m_fLength, m_fMinLength);
  float shortest = rest, longest = rest;
  if (first->isNetworkReplica() || second->isNetworkReplica())
  {
    // With a replica at either end the limit is softened into a band: length 10 and growth 1.2
    // give 10 to 12. Otherwise both bounds are equal and the limit is hard.
    longest = rest * m_fGrow;
    shortest = m_fLength;
  }
  const Vec3d a = getEndPoint(own), b = getEndPoint(1 - own);
  const float t = float(Math::length(b - a));
  // Between the minimum and the shortest bound the rope is slack and exerts nothing.
  if (t >= m_fMinLength && t < shortest)
    return 0;
  const Vec3f u = unitOr(b - a, Vec3f{0.0f, 1.0f, 0.0f});
  SBodyContact& record = records[0];
  record = SBodyContact{};
  record.m_Point = a;
  record.m_Normal = -u;
  record.m_Velocity = first->getPointVelocity(&a);
  record.m_OtherVelocity = second->getPointVelocity(&b);
  const CPhysicsBody* ends[2] = {first, second};
  const std::int16_t convexes[2] = {m_EndConvex[own], m_EndConvex[1 - own]};
  Collision::CConvexInstance* parts[2] = {};
  // A part stays null for an end without a convex or on a frozen body.
  for (int i = 0; i < 2; ++i)
    if (convexes[i] >= 0 && !ends[i]->isFrozen())
      parts[i] = ends[i]->getMainShape()->getInstance(convexes[i]);
  record.m_pPart = parts[0];
  record.m_pOtherPart = parts[1];
  record.m_pOther = second;
  record.m_iFlags = KIND_CONSTRAINT;
  float overshoot = 0.0f;
  if (t >= m_fMinLength)
  {
    if (m_fSpringK > 0.0f)
    {
      const float x = std::min(t - shortest, MAX_EXTENSION);
      // Positive when the ends approach each other, which weakens the pull. Extension 0.5, spring
      // 1000, closing speed 2, damping 1 and a lighter mass of 10 give 500 - 20 = 480. A fast
      // approach can turn the result into a push.
      const float closing = Math::dot(record.m_Velocity - record.m_OtherVelocity, u);
      const float mass = std::min(first->getMass(), second->getMass());
      record.m_Impulse = u * (x * m_fSpringK - closing * m_fSpringD * mass);
      record.m_fDepth = t;
      return 1;
    }
    // Reached only with a replica at an end, since otherwise the bounds are equal. The impulse
    // grows from nothing at the shortest bound to full at the longest: at 11 in a band of 10 to 12
    // it is scaled by half.
    if (t < longest)
    {
      record.m_Impulse = computeStopImpulse(first, record, &b) * (IMPULSE_RATE * (t - shortest) / (longest - shortest));
      record.m_fDepth = t;
      return 1;
    }
    overshoot = t - longest;
  }
  else
  {
    // Too short: the normal turns round compared with the stretched case, and the overshoot is
    // what is lacking, 0.5 for a distance of 1.5 under a minimum of 2.
    record.m_Normal = u;
    overshoot = m_fMinLength - t;
  }
  // The depth holds the overshoot while the terms and the separation force are worked out, and the
  // distance only afterwards, as in the other branches. Setting the distance earlier would feed
  // the whole length into them.
  record.m_fDepth = overshoot;
  const SPairTerms terms = measurePair(first, record, &b);
  record.m_Impulse = computeStopImpulse(record, terms) * IMPULSE_RATE + computeSeparationForce(record, terms);
  record.m_fDepth = t;
  return 1;
}

bool CRope::beginShape()
{
  if (hasBothEnds())
    return true;
  m_NoPhysics = 1;
  return false;
}

// Reads back the second row that setAxes stored, so that a new orientation can start from the
// previous roll.
Vec3f CRope::currentY() const
{
  Mat4d rotation = Mat4d::identity();
  quaternionToMatrix(Math::Rotation3<double>(m_Orientation.x, m_Orientation.y, m_Orientation.z, m_Orientation.w),
                     rotation);
  return normalisedOr(Math::convert<float>(rotation.getRow3(1)), Vec3f{0.0f, 1.0f, 0.0f});
}

void CRope::setAxes(const Vec3f& x, const Vec3f& y, const Vec3f& z)
{
  Mat4d axes = Mat4d::identity();
  axes.setRow3(0, Math::convert<double>(x));
  axes.setRow3(1, Math::convert<double>(y));
  axes.setRow3(2, Math::convert<double>(z));
  m_Orientation = matrixToQuaternion(axes);
}

void CRope::updateShape()
{
  if (!beginShape())
    return;
  const Vec3d a = getEndPoint(0), b = getEndPoint(1);
  const Vec3f u = unitOr(b - a, Vec3f{1.0f, 0.0f, 0.0f});
  // Crossing the new direction with the old Y keeps the roll steady from one call to the next.
  // When the two are parallel the product vanishes and the fixed Z takes over.
  const Vec3f z = normalisedOr(Math::cross(u, currentY()), Vec3f{0.0f, 0.0f, 1.0f});
  setAxes(u, Math::cross(z, u), z);
  m_Midpoint = (a + b) * 0.5;
  // Maps the distance to 0..1: with a start of 1 and a width of 4, a distance of 3 gives 0.5.
  m_fSize = std::clamp((float(Math::length(b - a)) - m_fSizeStart) / m_fSizeWidth, 0.0f, 1.0f);
  // beginShape sets this flag while an end is missing, so it is decided anew once both are there.
  m_NoPhysics = m_VisualImages.empty() ? 1 : 0;
}

// A replica ignores the call, and the minimum length holds here as it does in init.
void CRope::setLength(float length, bool apply)
{
  if (apply && !isNetworkReplica())
    m_fLength = std::max(m_fMinLength, length);
}

void CRope::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  // A "SizeArg" of 0 switches the size animation off.
  if (m_iSizeArg == 0)
    return;
  SAnimationVal size;
  size.m_iId = m_iSizeArg;
  size.setValue(m_fSize);
  size.m_uFlags = ANIM_SMOOTH_LINEAR;
  list.push_back(size);
}

void CRope::getWorldState(SWorldState& state)
{
  state.m_Position = m_Midpoint;
  state.m_Orientation = m_Orientation;
  state.m_Velocity = {};
  state.m_AngularVelocity = {};
  state.m_CenterOfMass = {};
  state.m_Inertia = {};
  state.m_fMass = 1.0f;
}

CWireRope::CWireRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CRope(gid, typeId, world, GOT_WIRE)
{
  m_ControlState = 0;
  m_ContactMask = 64;
}

bool CWireRope::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CRope::init(config, attr))
    return false;
  if (config)
  {
    m_fThickness = config->GetVarFloat("WireThickness", 0.005f);
    m_fImpulseToDestroy = config->GetVarFloat("ImpulseToDestroy", 250000.0f);
  }
  // The requested length is kept apart from m_fLength, which simulate recomputes from it at each
  // step.
  m_fRequested = m_fLength;
  return true;
}

void CWireRope::simulate(float step)
{
  CRope::simulate(step);
  // Works per step, whatever the step's duration. From stress 1 and no smoothed stress, the first
  // step gives 0.2 smoothed and 0.9 left, so a wire of 10 shortens to 9.8; the second gives 0.34
  // and 9.66. Smoothing comes first, so that a new stress counts in full before it fades.
  m_fSmoothedStress += (m_fStress - m_fSmoothedStress) * STRESS_SMOOTHING;
  m_fStress = m_fStress * STRESS_KEPT < STRESS_FLOOR ? 0.0f : m_fStress * STRESS_KEPT;
  m_fLength = std::max(m_fRequested - m_fSmoothedStress, m_fMinLength);
}

void CWireRope::getWorldState(SWorldState& state)
{
  CRope::getWorldState(state);
  // Immovable as a static body is; the centre of mass stays at the origin, where the body turns.
  state.m_Inertia = {WIRE_STATE, WIRE_STATE, WIRE_STATE};
  state.m_fMass = WIRE_STATE;
}

// Slides the one shape along the wire to the place nearest the given point, instead of covering
// the whole length. It also decides whether the shape takes part at all, which collideWithBody
// reads afterwards.
void CWireRope::syncCollisionShapes(const Vec3d* point, float, const Vec3f* reference)
{
  Collision::CAnimatedObject* shape = m_MainShape;
  if (!shape || shape->getInstanceCount() < 1 || !point)
    return;
  const float h = getRopeRadius();
  const float l = shape->getInstance(0)->getBoundingRadius(false);
  // A wire whose radius is no larger than the shape's has no room to slide it, and the clamp range
  // below would be empty or inverted.
  m_bShapeOff = h <= l;
  if (m_bShapeOff)
    return;
  Mat4d frame = Mat4d::identity();
  quaternionToMatrix(Math::Rotation3<double>(m_Orientation.x, m_Orientation.y, m_Orientation.z, m_Orientation.w),
                     frame);
  const Vec3d x = frame.getRow3(0);
  // The shape's own radius is kept inside the end: with a rope radius of 10 and a shape radius of
  // 2, a point 15 along the wire puts it at 8.
  const double along = std::clamp(Math::dot(*point - m_Midpoint, x), -double(h - l), double(h - l));
  frame.setRow3(3, m_Midpoint + x * along);
  if (reference && Math::lengthSquared(*reference) > 0.0f)
    shape->updateReferencePoint(reference, false);
  shape->applyAnimation(frame);
}

std::uint16_t CWireRope::collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity)
{
  if (m_bShapeOff)
    return 0;
  const std::uint16_t count = CRope::collideWithBody(other, results, capacity);
  for (std::uint16_t i = 0; i < count; ++i)
    results[i].m_iFlags |= CUT_BIT;
  // A crossing that cuts the wire is not stopped by it: taken as contacts of an immovable body they
  // stopped an aircraft dead in the step of the cut, and a replica, which takes no contacts and so
  // never cuts, held the owner's aircraft until the removal came. The owner cuts it here; the body
  // crossing takes none of its contacts on any machine.
  for (std::uint16_t i = 0; i < count; ++i)
    if (crossingImpulse(results[i]) >= m_fImpulseToDestroy)
    {
      if (!isNetworkReplica())
        handleContact(results[i], count);
      return 0;
    }
  return count;
}

// Mass times the speed across the wire; motion along it adds nothing. A mass of 10000 crossing at
// 30 gives 300000 and cuts at the default limit of 250000, while at 20 it gives 200000 and does
// not.
float CWireRope::crossingImpulse(const SBodyContact& contact) const
{
  Mat4d frame = Mat4d::identity();
  quaternionToMatrix(Math::Rotation3<double>(m_Orientation.x, m_Orientation.y, m_Orientation.z, m_Orientation.w),
                     frame);
  const Vec3f x = Math::convert<float>(frame.getRow3(0));
  const Vec3f v = contact.m_OtherVelocity - contact.m_Velocity;
  const Vec3f across = v - x * Math::dot(v, x);
  const float mass = contact.m_pOther ? contact.m_pOther->getMass() : 0.0f;
  return mass * Math::length(across);
}

bool CWireRope::handleContact(const SBodyContact& contact, int)
{
  const float impulse = crossingImpulse(contact);
  // Stress is full from half the cutting impulse on: against 250000, an impulse of 62500 gives 0.5
  // and 125000 gives 1. With a limit of 0 or less the stress is full and any contact cuts.
  m_fStress = m_fImpulseToDestroy > 0.0f ? std::clamp(2.0f * impulse / m_fImpulseToDestroy, 0.0f, 1.0f) : 1.0f;
  if (impulse >= m_fImpulseToDestroy)
    setStateFlag(1);
  return true;
}

void CWireRope::setLength(float length, bool apply)
{
  if (isNetworkReplica() || !apply)
    return;
  // A young wire takes the length at once. Later the request waits for simulate, which applies the
  // smoothed stress and the minimum length to it.
  m_fRequested = length;
  if (m_UpdateCount < 2)
    m_fLength = length;
}

CRopeSeg::CRopeSeg(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CRope(gid, typeId, world) {}

bool CRopeSeg::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CRope::init(config, attr))
    return false;
  // A segment must not drag a node to its own length while attaching, as that would upset the even
  // spacing the flexible rope gave its nodes.
  m_bReposition = false;
  m_bNetworkTransfer = false;
  if (config)
  {
    config->GetVarIntVector("RotArgs0", m_RotArgs, 2);
    config->GetVarIntVector("RotArgs1", m_RotArgs + 2, 2);
  }
  return true;
}

// Finds the far end of the first other segment that shares the node at this end. At an end that is
// no rope node, or has no such segment, it returns false and leaves the point unset.
bool CRopeSeg::neighbourPoint(int end, Vec3d& point) const
{
  const auto* node = dynamic_cast<const CRopeNode*>(getEndBody(end));
  if (!node)
    return false;
  for (CLink* listener : node->getListeners())
  {
    const auto* other = dynamic_cast<const CRopeSeg*>(listener);
    if (!other || other == this || !other->hasBothEnds())
      continue;
    const int far = other->getEndBody(0) == node ? 1 : 0;
    point = other->getEndPoint(far);
    return true;
  }
  return false;
}

void CRopeSeg::updateShape()
{
  if (!beginShape())
    return;
  const Vec3d a = getEndPoint(0), b = getEndPoint(1);
  const Vec3f u = unitOr(b - a, Vec3f{1.0f, 0.0f, 0.0f});
  m_Midpoint = (a + b) * 0.5;
  m_fSize = std::clamp((float(Math::length(b - a)) - m_fSizeStart) / m_fSizeWidth, 0.0f, 1.0f);
  Vec3d p;
  // The tangent at an end halves the turn between the two segments: heading along X after a
  // neighbour heading along Y, it points midway, about (0.71, 0.71, 0). Without a neighbour it is
  // the segment's own direction.
  const Vec3f tA = neighbourPoint(0, p) ? normalisedOr((u + unitOr(a - p, u)) * 0.5f, u) : u;
  const Vec3f tB = neighbourPoint(1, p) ? normalisedOr((u + unitOr(p - b, u)) * 0.5f, u) : u;
  const Vec3f y0 = currentY();
  // The normal of the plane in which the segment bends. Its sign is matched to the previous Y, or
  // the segment could flip by half a turn between calls; a straight segment has no such plane and
  // keeps the old Y.
  Vec3f n = Math::cross(tA, tB);
  const bool straight = Math::length(n) <= 0.0f;
  if (straight)
    n = y0;
  else if (Math::dot(n, y0) < 0.0f)
    n = -n;
  const Vec3f z = normalisedOr(Math::cross(u, n), Vec3f{0.0f, 0.0f, 1.0f});
  // Crossing back with the direction leaves the part of the normal at right angles to the segment,
  // so the axes stay perpendicular.
  const Vec3f y = normalisedOr(Math::cross(z, u), y0);
  setAxes(u, y, z);
  if (straight)
  {
    std::fill(std::begin(m_Bend), std::end(m_Bend), 0.5f);
    return;
  }
  auto bend = [&](const Vec3f& t, float* out) {
    const Vec3f local{Math::dot(t, u), Math::dot(t, y), Math::dot(t, z)};
    out[0] = _3DMath::Get2DAngle(local.z, local.x) / PI + 0.5f;
    // Brings the angle to 0..1 with 0.5 for none: a local Y of 0.5 is a sixth of pi and gives
    // 0.667. The clamp keeps rounding from pushing the value outside what asin accepts.
    out[1] = std::asin(std::clamp(local.y, -1.0f, 1.0f)) / PI + 0.5f;
  };
  // The order matters: the second end fills the pair that goes with "RotArgs0", the first end the
  // pair for "RotArgs1".
  bend(tB, m_Bend);
  bend(tA, m_Bend + 2);
}

void CRopeSeg::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CRope::getAnimationState(list);
  // The bend values are sent even when the size animation is switched off.
  for (int i = 0; i < 4; ++i)
  {
    SAnimationVal value;
    value.m_iId = m_RotArgs[i];
    value.setValue(m_Bend[i]);
    value.m_uFlags = ANIM_SMOOTH_LINEAR;
    list.push_back(value);
  }
}
} // namespace SimulationSystem
