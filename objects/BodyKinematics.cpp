// Kinematics of a physics body: state snapshots, world matrices of body trees, velocities,
// inertia, the rest test, and the replica's motion between received states.
#include "interfaces/math/3DMath.h"
#include "objects/ArgumentWord.h"
#include "objects/BodyStepInline.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
Math::Rotation3<double> widen(const Quatf& q)
{
  return {q.x, q.y, q.z, q.w};
}

Vec3f rotateByWorld(const Vec3f& v, const Math::Matrix<4, double>& world)
{
  return Math::convert<float>(Math::transformVector(Math::convert<double>(v), world));
}

// An image's own count moved on by an offset to its owner's, rounded; the offset comes off the
// network and may be anything.
std::int32_t ownerTickFrom(std::int32_t count, double offset, double delaySteps)
{
  const double tick = count + offset + 0.5 + delaySteps;
  return std::int32_t(std::clamp(tick, double(INT32_MIN), double(INT32_MAX)));
}

// The body turns about its centre of mass, whose world position the state holds.
// out = translation by −(centre of mass) × rotation, written out: rows 0..2 are the rotation,
// row 3 the turned offset; then the position is added.
void poseToMatrix(const SWorldState& state, Math::Matrix<4, double>& out)
{
  out = Math::Matrix<4, double>::identity();
  quaternionToMatrix(widen(state.m_Orientation), out);
  Vec3d offset = -Math::convert<double>(state.m_CenterOfMass);
  out.setRow3(3, Math::transformVector(offset, out) + state.m_Position);
}
} // namespace

bool CPhysicsBody::setPosition(double x, double y, double z)
{
  settleAllPoses();
  for (SWorldState& state : m_WorldStates)
    state.m_Position = {x, y, z};
  buildWorldMatrix(*m_CurrentState, m_WorldMatrix);
  // The frame's post-step takes the world matrix from the local one: a body placed after its
  // update, or before its first (made in another's step), stays where it was put.
  m_LocalMatrix = m_WorldMatrix;
  return true;
}

void CPhysicsBody::setOrientation(float a, float b, float c)
{
  const Quatf orientation = anglesToQuaternion(a, b, c);
  settleAllPoses();
  for (SWorldState& state : m_WorldStates)
    state.m_Orientation = orientation;
  buildWorldMatrix(*m_CurrentState, m_WorldMatrix);
  m_LocalMatrix = m_WorldMatrix;
}

void CPhysicsBody::buildWorldMatrix(SWorldState& state, Mat4d& out)
{
  buildWorldMatrix(state, out, findParentLink());
}

void CPhysicsBody::buildWorldMatrix(SWorldState& state, Mat4d& out, const SAttachInfo* link)
{
  poseToMatrix(state, out);
  state.m_PrevPosition = state.m_Position;
  state.m_PrevOrientation = state.m_Orientation;

  if (!link)
    return;
  // The link attachChild made: its site and id are kept beside it.
  const bool kept = link == m_pParentLink && m_pParentSite;
  const std::int32_t id = kept ? m_iParentSiteId : link->m_iAttachSiteID;
  SAttachSite& site = kept ? *m_pParentSite : m_Parent->m_AttachSites[id];
  // Written only when it differs: the parent's line stays clean for the other children.
  if (site.m_iId != id)
    site.m_iId = id;
  out = Math::multiply(out, site.m_ChildMatrix);
  state.m_PrevPosition = Math::transformPoint(state.m_PrevPosition, site.m_ChildMatrix);
  state.m_PrevOrientation = state.m_PrevOrientation * site.m_Orientation;
}

void CPhysicsBody::settlePose(SWorldState& state) const
{
  if (!takeDeferred(poseBit(state)))
    return;
  buildDeferredOrientation(state);
  state.m_PrevPosition = state.m_Position;
  state.m_PrevOrientation = state.m_Orientation;
}

void CPhysicsBody::settleArguments(SWorldState& state) const
{
  if (takeDeferred(argumentsBit(state)))
    buildDeferredArguments(state);
}

void CPhysicsBody::settleState(SWorldState& state) const
{
  settlePose(state);
  settleArguments(state);
}

void CPhysicsBody::settleMatrix(SWorldState*& from, Mat4d& out) const
{
  SWorldState& state = *from;
  from = nullptr;
  settlePose(state);
  poseToMatrix(state, out);
}

void CPhysicsBody::settleAllPoses() const
{
  if (m_pWorldMatrixFrom)
    settleMatrix(m_pWorldMatrixFrom, m_WorldMatrix);
  if (m_pLocalMatrixFrom)
    settleMatrix(m_pLocalMatrixFrom, m_LocalMatrix);
  for (SWorldState* state : {m_WriteState, m_CurrentState, m_PreviousState})
    settleState(*state);
}

void CPhysicsBody::propagateWorldMatrix(const Mat4d* parentWorld)
{
  // A root whose local matrix waits for a reader has the same world matrix: it waits too.
  if (!parentWorld && m_pLocalMatrixFrom && m_Children.empty())
  {
    m_pWorldMatrixFrom = m_pLocalMatrixFrom;
    return;
  }
  if (m_pLocalMatrixFrom)
    settleMatrix(m_pLocalMatrixFrom, m_LocalMatrix);
  m_pWorldMatrixFrom = nullptr;
  m_WorldMatrix = parentWorld ? Math::multiply(m_LocalMatrix, *parentWorld) : m_LocalMatrix;
  for (auto& [child, link] : m_Children)
    child->propagateWorldMatrix(&m_WorldMatrix);
}

Vec3f CPhysicsBody::getVelocity() const
{
  return isNetworkReplica() ? m_Intake.m_Velocity : getModelVelocity();
}

Vec3f CPhysicsBody::getAngularVelocity() const
{
  return isNetworkReplica() ? m_Intake.m_AngularVelocity : getModelAngularVelocity();
}

Vec3f CPhysicsBody::getModelVelocity() const
{
  return m_CurrentState ? m_CurrentState->m_Velocity : Vec3f{};
}

Vec3f CPhysicsBody::getModelAngularVelocity() const
{
  return getStateSpin();
}

Vec3f CPhysicsBody::getCenterOfMass() const
{
  return m_CurrentState ? m_CurrentState->m_CenterOfMass : Vec3f{};
}

Vec3f CPhysicsBody::getInertia() const
{
  return m_CurrentState ? m_CurrentState->m_Inertia : Vec3f{};
}

float CPhysicsBody::getMass() const
{
  return m_CurrentState ? m_CurrentState->m_fMass : 1.0f;
}

Vec3f CPhysicsBody::getPointVelocity(const Vec3d* point) const
{
  Vec3f velocity;
  getPointMotion(point, velocity, nullptr);
  return velocity;
}

void CPhysicsBody::getPointMotion(const Vec3d* point, Vec3f& velocity, Vec3f* spin) const
{
  const Vec3f ownSpin = getAngularVelocity();
  Vec3f turned = ownSpin;
  velocity = getVelocity();
  if (m_Parent)
  {
    turned = rotateByWorld(turned, m_Parent->getWorldMatrix());
    velocity = rotateByWorld(velocity, m_Parent->getWorldMatrix());
  }
  if (point && m_CurrentState)
  {
    Vec3d centre = Math::transformPoint(Math::convert<double>(m_CurrentState->m_CenterOfMass), getWorldMatrix());
    velocity += Math::cross(turned, Math::convert<float>(*point - centre));
  }
  if (spin)
    *spin = ownSpin;
  if (!m_Parent)
    return;
  Vec3f parentVelocity, parentSpin;
  m_Parent->getPointMotion(point, parentVelocity, spin ? &parentSpin : nullptr);
  velocity += parentVelocity;
  if (spin)
    *spin += parentSpin;
}

void CPhysicsBody::getWorldMotion(Vec3f& velocity, Vec3f& spin) const
{
  const Vec3d position = getWorldPosition();
  getPointMotion(&position, velocity, &spin);
}

Vec3f CPhysicsBody::getWorldVelocity() const
{
  const Vec3d position = getWorldPosition();
  if (m_Parent)
    return getPointVelocity(&position);
  // A root's point motion without the walk: the same terms in the same order.
  Vec3f velocity = getVelocity();
  if (m_CurrentState)
  {
    const Vec3d centre = Math::transformPoint(Math::convert<double>(m_CurrentState->m_CenterOfMass), getWorldMatrix());
    velocity += Math::cross(getAngularVelocity(), Math::convert<float>(position - centre));
  }
  return velocity;
}

Vec3f CPhysicsBody::getLocalPointVelocity(const Vec3d* localPoint) const
{
  Vec3d point = localPoint ? Math::transformPoint(*localPoint, getWorldMatrix()) : getWorldPosition();
  return getPointVelocity(&point);
}

Vec3f CPhysicsBody::getTotalAngularVelocity() const
{
  Vec3f spin = getAngularVelocity();
  if (m_Parent)
    spin += m_Parent->getTotalAngularVelocity();
  return spin;
}

const CPhysicsBody::Mat3f& CPhysicsBody::getWorldInverseInertia()
{
  if (m_InertiaStamp == m_UpdateCount)
    return m_WorldInertia;
  Vec3f inertia = getInertia();
  Mat3f diagonal{};
  for (int i = 0; i < 3; ++i)
    diagonal.m[i][i] = inertia[i];
  // A body without inertia (a replica's zeroed state) takes no turn from an impulse.
  m_BodyInverseInertia = Mat3f{};
  _3DMath::matrixInverse(diagonal, m_BodyInverseInertia);
  Mat3f rotation = Math::convert<float>(Math::rotationPart(getWorldMatrix()));
  m_WorldInertia = Math::multiply(Math::multiply(rotation, m_BodyInverseInertia), Math::transpose(rotation));
  m_InertiaStamp = m_UpdateCount;
  return m_WorldInertia;
}

bool CPhysicsBody::updateSmoothedSpeed()
{
  // A root that does not turn moves every point at its own velocity: its speed needs no world
  // matrix (the turn's term is a signed zero, which the length ignores).
  const Vec3f spin = getAngularVelocity();
  const bool still = !m_Parent && spin.x == 0.0f && spin.y == 0.0f && spin.z == 0.0f;
  return smoothRestSpeed(still ? getVelocity() : getWorldVelocity(), spin);
}

void CPhysicsBody::initNetState(SWorldState& state)
{
  state.m_Position = {};
  state.m_Velocity = {};
  state.m_Orientation = Quatf{};
  state.m_AngularVelocity = {};
  state.m_CenterOfMass = {};
  state.m_Inertia = {};
  state.m_fMass = 0.0f;
}

void CPhysicsBody::takeNetState()
{
  m_Intake.take(getWorldTime(), getStepLength(), m_UpdateCount);
}

void CPhysicsBody::extrapolateNetState(SWorldState& out)
{
  m_Intake.extrapolate(out, getWorldTime(), getNetDelay(), m_RotPredict);
}

float CPhysicsBody::getNetDelay() const
{
  return getClientPing(Id & 0x3FF) + getClientPing(-1);
}

std::int32_t CPhysicsBody::getEstimatedOwnerTick(bool withDelay) const
{
  if (!isNetworkReplica())
    return m_UpdateCount;
  return ownerTickFrom(m_UpdateCount, m_Intake.m_fTickOffset, withDelay ? getNetDelay() / getStepLength() : 0.0);
}

std::int32_t CPhysicsBody::getLatestOwnerTick(bool withDelay) const
{
  if (!isNetworkReplica())
    return m_UpdateCount;
  // The filtered offset trails a world that steps slower or faster than the owner's by hundreds
  // of ticks, and the owner drops hits stamped with it as outdated: the newest packet's count,
  // moved on by the steps taken since, is the owner's tick the image shows.
  return ownerTickFrom(m_UpdateCount, m_Intake.m_dNewestTickOffset,
                       withDelay ? getNetDelay() / getStepLength() : 0.0);
}

void CPhysicsBody::smoothArguments(SWorldState& state)
{
  state.m_Animation.clear();
  int i = 0;
  for (int k = 0; k < m_ReceivedArgs.size(); ++k)
  {
    const SAnimationVal& argument = m_ReceivedArgs.valueAt(k);
    std::uint16_t flags = argument.m_uFlags;
    if ((flags & ANIM_NO_SMOOTH) || !(flags & (ANIM_SMOOTH_LINEAR | ANIM_SMOOTH_CYCLIC)))
    {
      state.m_Animation.push_back(argument);
      continue;
    }
    if (i >= m_SmoothedArgs.size() || m_SmoothedArgs[i].m_Val.m_iId != argument.m_iId)
      m_SmoothedArgs.insert(i, SSmoothedArg{argument, 0});
    SAnimationVal& record = m_SmoothedArgs[i].m_Val;
    float a = record.getValue();
    float b = argument.getValue();
    float c = a + (b - a) * 0.08f;
    if ((flags & ANIM_SMOOTH_CYCLIC) && !(flags & ANIM_SMOOTH_LINEAR))
    {
      // The short way round the wrap at 1.
      if (b <= a && a - b >= b + 1.0f - a)
      {
        c = a + (b + 1.001f - a) * 0.08f;
        if (c > 1.0f)
          c -= 1.0f;
      }
      else if (b > a && b - a >= a + 1.0f - b)
      {
        c = a - (a + 1.001f - b) * 0.08f;
        if (c < 0.0f)
          c += 1.0f;
      }
    }
    record.setPrevValue(a);
    record.setValue(c);
    state.m_Animation.push_back(record);
    ++i;
  }
}

std::uint32_t CPhysicsBody::packArgument(const SAnimationVal& value)
{
  float v = value.getValue();
  v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  return packArgumentWord(value.m_iId, v, value.m_uFlags);
}

const SAnimationVal* CPhysicsBody::findArgument(std::int32_t id)
{
  if (!m_CurrentState)
    return nullptr;
  if (m_DeferredParts)
    settleArguments(*m_CurrentState);
  CQuickVector<SAnimationVal>& list = m_CurrentState->m_Animation;
  auto holds = [&list, id](int index) { return index >= 0 && index < list.size() && list[index].m_iId == id; };
  if (holds(m_LastArgIndex))
    return &list[m_LastArgIndex];

  int index = -1;
  int entry = m_ArgIndex.find(id);
  if (entry >= 0 && holds(m_ArgIndex.valueAt(entry)))
    index = m_ArgIndex.valueAt(entry);
  else
  {
    for (int k = 0; k < list.size(); ++k)
      if (list[k].m_iId == id)
      {
        index = k;
        break;
      }
    if (entry >= 0)
      m_ArgIndex.valueAt(entry) = std::int16_t(index);
    else
      m_ArgIndex.insert(id, std::int16_t(index));
  }
  m_LastArgIndex = index;
  return index >= 0 ? &list[index] : nullptr;
}
} // namespace SimulationSystem
