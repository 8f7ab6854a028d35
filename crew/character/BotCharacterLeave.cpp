// The way out: the bail-out consent, the glide from the seat to the vehicle's entrance, the
// release with the vehicle's velocity and a jump, the parachute's opening and the descent under it
// as two point masses on a rope (the body and the canopy).
#include "crew/bot/AxisAngle.h"
#include "crew/bot/CrewHead.h"
#include "crew/bot/CrewWorld.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/AttachSite.h"
#include "objects/DistortedHeightProperty.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace SimulationSystem
{
namespace
{
constexpr float GRAVITY = 9.80665f;
constexpr unsigned HEIGHT_QUERY = 7;
constexpr double GROUND_ALIGN_HEIGHT = 50.0;
// One step at 50 steps per second, in seconds.
constexpr double RELEASE_LEAD = 0.02;
constexpr float SPIN_DAMPING = 0.98f;
constexpr float MIN_TENSION = 0.001f;
constexpr std::uint16_t IA_NOROTINTERPOLATION = 4;

using Mat4f = Math::Matrix<4, float>;

std::int32_t delaySteps(float seconds)
{
  return std::int32_t(seconds * 50.0f + 0.5f);
}

// The ground under a point, searched from a metre above it; 0 without a landscape.
double groundBelow(IObjectWorld* world, const Vec3d& p, float* plane = nullptr)
{
  const MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(world);
  return landscape ? landscape->getHeight(p.x, p.y + 1.0, p.z, plane, HEIGHT_QUERY) : 0.0;
}

// The position goes in the fourth row, so vectors are rows and the left factor of a product
// applies first.
Mat4f entranceMatrix(const CControlled::SEntrance& entrance)
{
  Mat4f m = Mat4f::identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m.m[r][c] = entrance.m_Rotation.m[r][c];
  for (int c = 0; c < 3; ++c)
    m.m[3][c] = entrance.m_Position[c];
  return m;
}

// The inverse of a rotation with a scale per row, then a translation.
template <class T>
Math::Matrix<4, T> invertScaledRotation(const Math::Matrix<4, T>& s)
{
  Math::Matrix<4, T> inverse = Math::Matrix<4, T>::identity();
  for (int r = 0; r < 3; ++r)
  {
    // The squared row length undoes the scale on transposing: a row (0, 2, 0) has q = 4 and yields
    // 2 / 4 = 0.5. A zero row is copied undivided to avoid dividing by zero.
    const T q = s.m[r][0] * s.m[r][0] + s.m[r][1] * s.m[r][1] + s.m[r][2] * s.m[r][2];
    for (int c = 0; c < 3; ++c)
      inverse.m[c][r] = q != T(0) ? s.m[r][c] / q : s.m[r][c];
  }
  for (int c = 0; c < 3; ++c)
  {
    // The translation is carried through the inverted rotation and negated, so the block above
    // must be complete first.
    T sum = 0;
    for (int k = 0; k < 3; ++k)
      sum += s.m[3][k] * inverse.m[k][c];
    inverse.m[3][c] = -sum;
  }
  return inverse;
}

Mat4f toFloat(const Math::Matrix<4, double>& m)
{
  Mat4f out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = float(m.m[r][c]);
  return out;
}

Math::Matrix<4, double> toDouble(const Mat4f& m)
{
  Math::Matrix<4, double> out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = double(m.m[r][c]);
  return out;
}
} // namespace

bool CBotCharacter::canBailOut()
{
  if (!CBotPhysiology::canBailOut())
    return false;
  CPhysicsBody* parent = getParentBody();
  // With no parent there is no height to check, so the base class's consent is enough.
  if (!parent)
    return true;
  // An artificially controlled figure with neither a canopy object nor a visible parachute stays
  // aboard when a minimum height is set.
  if (!hasCanopyObject() && m_fMinEjectAlt > 0.0f && getVisibleParachute().empty() && isControllerArtificial())
    return false;
  const Vec3d p = parent->getWorldPosition();
  // Measures the vehicle's height above the ground, not the figure's own.
  return p.y - groundBelow(m_pWorld, p) >= double(m_fMinEjectAlt);
}

bool CBotCharacter::startLeave(bool immediate)
{
  if (!getParentBody() || (!immediate && !canBailOut()))
    return false;
  m_bImmediateLeave = immediate;
  CControlled* vehicle = crewVehicle();
  std::int32_t n = -1;
  if (vehicle)
  {
    // The felt acceleration already holds gravity on y: a figure at rest asks with twice gravity.
    const Vec3f a = getFeltAcceleration();
    n = vehicle->findEntrance({-a.x, -GRAVITY - a.y, -a.z}, immediate ? 1 : 0);
  }
  // The entrance number also indexes the delays, so it is capped at the last one. An empty delay
  // list or a missing vehicle leaves -1, meaning no delay.
  n = std::min(n, std::int32_t(m_EjectDelays.size()) - 1);
  m_iSelectedEjectDelay = n;
  // Starting at step 1000 with a delay of 1.5 s, the leave ends at step 1075. An immediate leave
  // ends at the current step, so the next updateLeave releases the figure.
  m_iLeaveEnd = m_UpdateCount;
  if (!immediate && n >= 0)
    m_iLeaveEnd += delaySteps(m_EjectDelays[std::size_t(n)].m_fDelay);
  // 0 means no leave: a figure told before its first step leaves at that step.
  m_iLeaveEnd = std::max(m_iLeaveEnd, 1);
  m_bGroundAlignedLeave = false;
  if (n >= 0 && vehicle && vehicle->getEntrance(n).m_GroundAligned)
  {
    const Vec3d p = getWorldPosition();
    m_bGroundAlignedLeave = p.y - groundBelow(m_pWorld, p) < GROUND_ALIGN_HEIGHT;
  }
  // The variant is appended to the animation name when it is not 0, so the entrance selects the
  // leaving animation; -1 is folded into 0.
  setState(BS_LEAVING, n > 0 ? n : 0);
  return true;
}

const CControlled::SEntrance* CBotCharacter::leaveEntrance() const
{
  const CControlled* vehicle = crewVehicle();
  // Falls back to entrance 0 when none was selected, so the result is null only without a vehicle.
  return vehicle ? &vehicle->getEntrance(std::max(m_iSelectedEjectDelay, 0)) : nullptr;
}

void CBotCharacter::updateLeave()
{
  CPhysicsBody* parent = getParentBody();
  const CControlled::SEntrance* entrance = leaveEntrance();
  if (!parent || !entrance)
    return;
  const SEjectDelay* delay = m_iSelectedEjectDelay >= 0 ? &m_EjectDelays[std::size_t(m_iSelectedEjectDelay)] : nullptr;
  // Must match the delay used by startLeave, since the progress below is measured back from
  // m_iLeaveEnd.
  const std::int32_t d = delay && !m_bImmediateLeave ? delaySteps(delay->m_fDelay) : 0;
  const SAttachSite* site = parent->getAttachSiteOfChild(this);
  const Mat4f s = site ? toFloat(site->m_SiteMatrix) : Mat4f::identity();
  // Takes the entrance from the vehicle's frame into that of the seat's site; without a site the
  // vehicle's frame is used as it is.
  Mat4f l = Math::multiply(entranceMatrix(*entrance), invertScaledRotation(s));
  if (m_bGroundAlignedLeave)
  {
    const Math::Matrix<4, double>& p = parent->getWorldMatrix();
    // Worked in double because world coordinates are large. It goes back to float only once the
    // vehicle's position has cancelled out.
    Math::Matrix<4, double> w = Math::multiply(toDouble(l), p);
    w.m[3][1] = groundBelow(m_pWorld, w.getRow3(3));
    l = toFloat(Math::multiply(w, invertScaledRotation(p)));
  }
  Vec3d& position = motionPosition();
  Quatf& tilt = motionTilt();
  position = Math::convert<double>(l.getRow3(3));
  tilt = matrixToQuaternion(l).normalize();
  if (d > 0)
  {
    // With 75 steps of delay and 30 left, t is 0.6, and an exponent of 2 makes u 0.36. The figure
    // has then covered 36 percent of the way from the site's origin, and its turn the same share.
    const float t = std::clamp(1.0f - float(m_iLeaveEnd - m_UpdateCount) / float(d), 0.0f, 1.0f);
    const float u = std::pow(t, delay->m_fExponent);
    position = position * double(u);
    tilt = Math::slerp(Quatf(), tilt, u);
  }
  if (m_UpdateCount >= m_iLeaveEnd)
    finishLeave();
}

bool CBotCharacter::finishLeave()
{
  m_iLeaveEnd = 0;
  CPhysicsBody* parent = getParentBody();
  if (!parent)
    return false;
  if (auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld))
    crewWorld->logBotExit(this);
  CControlled* vehicle = crewVehicle();
  const CControlled::SEntrance* entrance = leaveEntrance();
  const Mat4f e = entrance ? entranceMatrix(*entrance) : Mat4f::identity();
  // The entrance is placed in the vehicle's world matrix. For a ground-aligned leave the rotation
  // is rebuilt around the ground normal, while the translation row stays.
  Math::Matrix<4, double> frame = parent->getWorldMatrix();
  if (m_bGroundAlignedLeave)
  {
    // Points straight up beforehand, so without a landscape the figure still stands upright.
    float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    groundBelow(m_pWorld, getWorldPosition(), plane);
    const Vec3d n{plane[0], plane[1], plane[2]};
    // Two cross products keep the vehicle's heading but lay it on the slope. With n = (0, 1, 0)
    // and a first row of (1, 0, 0), s is (0, 0, 1) and the first row comes back unchanged.
    const Vec3d s = Math::normalized(Math::cross(frame.getRow3(0), n));
    const Vec3d rows[3] = {Math::normalized(Math::cross(n, s)), n, s};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        frame.m[r][c] = rows[r][c];
  }
  const Math::Matrix<4, double> w = Math::multiply(toDouble(e), frame);
  // Moves the figure one step ahead with the vehicle: at 100 m/s that is 2 m.
  motionPosition() = w.getRow3(3) + Math::convert<double>(parent->getWorldVelocity()) * RELEASE_LEAD;
  stopWalking();
  motionTilt() = matrixToQuaternion(m_bGroundAlignedLeave ? w : getWorldMatrix()).normalize();
  motionHeading() = Quatf();
  Vec3f velocity = getWorldVelocity();
  if (vehicle && entrance)
  {
    // Scales the jump between 1 and m_fJumpRandomK: a random number of 0 gives 1 and 32767 gives
    // the full factor.
    const float k = 1.0f + (m_fJumpRandomK - 1.0f) * float(std::rand()) / 32767.0f;
    const Vec3f jump = entrance->m_JumpDir * k;
    const Math::Matrix<4, double>& p = parent->getWorldMatrix();
    // The jump direction is given in the vehicle's axes; summing the rows by its components turns
    // it into world space.
    for (int axis = 0; axis < 3; ++axis)
      velocity += Math::convert<float>(p.getRow3(axis)) * jump[axis];
  }
  motionVelocity() = velocity;
  if (ICrewHead* head = getHead())
    head->setHeadImageAttrs(std::uint16_t(getImageAttrs() | IA_NOROTINTERPOLATION));
  // Detaching comes after the parent's matrix and velocity have been read and the world motion is
  // set.
  parent->detachChild(this);
  m_iParachuteOpenStep = m_UpdateCount + m_iParachuteDelay;
  setTumbling(true);
  return true;
}

void CBotCharacter::updateParachuteOpening()
{
  // While the figure is too fast the pending step stays set, so the opening is tried again on the
  // next call.
  if (m_iState != BS_FALLING || m_iParachuteOpenStep == 0 || m_UpdateCount <= m_iParachuteOpenStep ||
      Math::length(getOwnVelocity()) >= m_fMaxParachuteSpeed)
    return;
  // Zero means no opening is pending. It is cleared before the canopy is created, so a failed
  // creation is not retried and the figure goes on falling.
  m_iParachuteOpenStep = 0;
  createCanopy(*this);
  if (!findCanopy(*this))
    return;
  setState(BS_PARACHUTE, 0);
  startCanopy(getOwnPosition(), getOwnVelocity());
  m_fCanopyTime = 0.0f;
}

Vec3d CBotCharacter::getHookPoint() const
{
  return hookPointOf(*this);
}

void CBotCharacter::updateParachuteDescent(float dt)
{
  // A zero step must stop here because the rope force is divided by dt.
  if (m_iState != BS_PARACHUTE || dt <= 0.0f)
    return;
  const float mb = MASS;
  const float mc = m_fLoad;
  const float slings = m_fSlings;
  const Vec3d hook = getHookPoint();
  const Vec3f r = Math::convert<float>(hook - getWorldPosition());
  const Vec3d d = m_CanopyPosition - hook;
  const double u = Math::length(d);
  const Vec3d nd = u > 0.0 ? d / u : d;
  const Vec3f n = Math::convert<float>(nd);
  // The canopy is pulled back onto the rope's length, but u keeps the stretched distance, which
  // the taut test below relies on.
  if (u > double(slings))
    m_CanopyPosition -= nd * (u - double(slings));
  Vec3f& vb = motionVelocity();
  Vec3f& spin = motionSpin();
  Vec3f f{};
  float limit = 0.0f;
  bool active = false;
  // While the slings are still running out the rope counts as taut and its pull is capped by the
  // opening tension. Later it pulls only when overstretched.
  if (slings < SLINGS_FILL_SHARE * getMaxSlings())
  {
    limit = getMaxOpeningTension() * GRAVITY;
    active = true;
  }
  else if (u > double(slings))
  {
    active = true;
    // Compares the canopy's velocity with that of the hook, which includes the body's spin. A
    // correcting force arises only if the two are moving apart.
    const Vec3f closing = m_CanopyVelocity - (vb - Math::cross(spin, r));
    if (Math::dot(n, closing) > 0.0f)
    {
      const Vec3f k = Math::cross(r, -n) / TUMBLING_INERTIA;
      // Sums how readily the canopy, the body and the body's rotation give way along the rope;
      // dividing by dt then turns the impulse into a force.
      const float denominator = 1.0f / mc + 1.0f / mb + Math::dot(-n, Math::cross(k, r));
      f = n * (Math::length(closing) / denominator / dt);
    }
  }
  // The wind is refreshed before the drag below reads it.
  CWindForce::update(dt);
  const Vec3f drag = Math::convert<float>(canopyDrag(Math::convert<double>(m_CanopyVelocity) - getWindVelocity()));
  const Vec3f weight{0.0f, -mc * GRAVITY, 0.0f};
  // As the canopy was written: its velocity changes by its forces over the body's mass.
  m_CanopyVelocity += (drag + weight - f) / mb * dt;
  m_CanopyPosition += Math::convert<double>(m_CanopyVelocity) * double(dt);
  if (active)
  {
    // The canopy's drag along the rope is passed on to the body. If the limit is 3000 and the
    // force 6000, it is halved with its direction kept.
    f += n * Math::dot(drag, n);
    const float size = Math::length(f);
    if (limit > MIN_TENSION && size > limit)
      f = f * (limit / size);
  }
  else
    f = {};
  // The velocity is updated before the position that uses it. A slack rope leaves gravity as the
  // only force here.
  vb += (f - Vec3f{0.0f, mb * GRAVITY, 0.0f}) / mb * dt;
  motionPosition() += Math::convert<double>(vb) * double(dt);
  spin += Math::cross(f, r) / TUMBLING_INERTIA * dt;
  const float rate = Math::length(spin);
  // At zero spin the division is skipped, and the zero angle leaves the tilt as it was.
  motionTilt() = motionTilt() * matrixToQuaternion(axisAngleMatrix4(rate > 0.0f ? spin / rate : spin, rate * dt));
  // Takes 2 percent off the spin per call, whatever dt is, which halves it in about 34 calls.
  spin = spin * SPIN_DAMPING;
  const IParachuteCanopy* canopy = findCanopy(*this);
  growCanopy(dt, canopy && canopy->isCanopyDamaged());
  m_fCanopyTime += dt;
}
} // namespace SimulationSystem
