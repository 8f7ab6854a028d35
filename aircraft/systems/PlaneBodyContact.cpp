// A part of the aircraft touching another body: airscrew strikes either way, then a penalty spring
// along the normal with damping, friction and a short-lived anchor, fed to the flight model.
#include "aircraft/object/Plane.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/BodyContact.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using TVK::CVector3D;
using Mat4d = Math::Matrix<4, double>;

// Turns one contact into a force and a moment on the touched item. handleContact passes it to
// processBodyContact, which computes a response when the contact carries none, scales it by the
// aircraft's life and hands it to the flight model. computeContactResponse first settles airscrew
// strikes, then builds spring, damping and friction from the bodies' inverse masses, and lets
// holdByAnchor add a pull that stops slow creeping. The unscaled result is written back into the
// contact, while the anchors live on between steps in m_PartCollisions, one per item.
constexpr double FRICTION = 0.7;
constexpr double ANCHOR_SPEED = 1.0;
constexpr double ANCHOR_RELEASE = 0.1;
constexpr double ANCHOR_STIFFNESS = 7.7;
constexpr double IMPULSE_SCALE = 0.02;
constexpr double SHALLOW_DEPTH = 0.1;

CVector3D vec(const Vec3f& v)
{
  return {double(v.x), double(v.y), double(v.z)};
}
CVector3D vec(const Vec3d& v)
{
  return {v.x, v.y, v.z};
}
CVector3D vec(const double v[3])
{
  return {v[0], v[1], v[2]};
}
Vec3f toVec3f(const CVector3D& v)
{
  return {float(v.x), float(v.y), float(v.z)};
}
void put(const CVector3D& v, double out[3])
{
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
bool isZero(const Vec3f& v)
{
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A body's frame: its axes in the world are the rows of its world matrix, the last row its origin.
CVector3D axis(const Mat4d& frame, int row)
{
  return vec(frame.getRow3(row));
}
// For points: the origin in row 3 is added. Directions must go through toWorldVector, which leaves
// it out.
CVector3D toWorld(const Mat4d& frame, const CVector3D& local)
{
  return axis(frame, 0) * local.x + axis(frame, 1) * local.y + axis(frame, 2) * local.z + axis(frame, 3);
}
// Dot products undo the rotation because the rows are taken as perpendicular unit axes; a scaled
// matrix would give wrong lengths.
CVector3D toLocalVector(const Mat4d& frame, const CVector3D& world)
{
  return {world.dot(axis(frame, 0)), world.dot(axis(frame, 1)), world.dot(axis(frame, 2))};
}
CVector3D toLocal(const Mat4d& frame, const CVector3D& world)
{
  return toLocalVector(frame, world - axis(frame, 3));
}
CVector3D toWorldVector(const Mat4d& frame, const CVector3D& local)
{
  return axis(frame, 0) * local.x + axis(frame, 1) * local.y + axis(frame, 2) * local.z;
}

// A body's share of the inverse effective mass along u at the lever arm r: 1/m plus
// u · ((I⁻¹(r × u)) × r) with the tensor (own axes) taken to the world. An immovable body (mass not
// positive or not finite) adds nothing; a singular or non-finite tensor only its 1/m.
double inverseMassShare(double mass, const double (&tensor)[3][3], const Mat4d& frame, const CVector3D& r,
                        const CVector3D& u)
{
  // Written as a negation so that a NaN mass also counts as immovable.
  if (!(mass > 0.0) || !std::isfinite(mass))
    return 0.0;
  const double share = 1.0 / mass;
  const double(&a)[3][3] = tensor;
  // Cofactors of the first row; they give the determinant and are used again as the first column
  // of the inverse.
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1], c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2],
               c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (det == 0.0 || !std::isfinite(det))
    return share;
  const double inv[3][3] = {{c00 / det, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det,
                             (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det},
                            {c01 / det, (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det,
                             (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det},
                            {c02 / det, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det,
                             (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det}};
  // The tensor is in the body's own axes, so r × u is taken there, multiplied by the inverse and
  // brought back to the world. If the push runs through the mass centre, r × u is zero and just
  // 1/m remains.
  const CVector3D l = toLocalVector(frame, r.cross(u));
  const CVector3D w = toWorldVector(frame, {inv[0][0] * l.x + inv[0][1] * l.y + inv[0][2] * l.z,
                                            inv[1][0] * l.x + inv[1][1] * l.y + inv[1][2] * l.z,
                                            inv[2][0] * l.x + inv[2][1] * l.y + inv[2][2] * l.z});
  const double turn = u.dot(w.cross(r));
  return std::isfinite(turn) ? share + turn : share;
}

CVector3D massCentre(const CPhysicsBody& body)
{
  return toWorld(body.getWorldMatrix(), vec(body.getCenterOfMass()));
}

// The other body's part counts only when that body owns it.
const Collision::CConvexInstance* ownedPart(const SBodyContact& contact)
{
  const CPhysicsBody* other = contact.m_pOther;
  const Collision::CConvexInstance* part = contact.m_pOtherPart;
  if (!other || !part || !part->getOwner())
    return nullptr;
  const Collision::CAnimatedObject* owner = part->getOwner();
  return owner == other->getMainShape() || owner == other->getActiveCollisionBounds() ? part : nullptr;
}

int airscrewOf(const Collision::CConvexInstance* part)
{
  return part && part->getNode() ? CPlane::airscrewNumberOfConvex(part->getNode()->getName().c_str()) : 0;
}

} // namespace

// A damaged aircraft is pushed less early in its flight, and the effect fades between 20 and 30 on
// the timer so that the force does not jump. With life 0.4 at 25, a = 0.5 and the scale is 0.5 +
// 0.5 · 0.4 = 0.7. A life of 1 or more gives 1 at once.
double CPlane::contactLifeScale(double life, double inFlight)
{
  if (!(life < 1.0))
    return 1.0;
  if (inFlight <= 20.0)
    return life;
  if (inFlight < 30.0)
  {
    const double a = (inFlight - 20.0) * 0.1;
    return a + (1.0 - a) * life;
  }
  return 1.0;
}

// The cast lets the response be stored in the caller's contact, so the object behind the reference
// must not itself be constant.
bool CPlane::handleContact(const SBodyContact& contact, int)
{
  return processBodyContact(const_cast<SBodyContact&>(contact));
}

// Throws the debris along the airscrew's rotation, on top of the given velocity. A negative
// m_dBulletTrashTimer suppresses it.
void CPlane::spawnStrikeSparks(const double point[3], const CPlane& striker, int engine, const Vec3f& velocity)
{
  if (m_dBulletTrashTimer < 0.0)
    return;
  const Mat4d& frame = striker.getWorldMatrix();
  const CVector3D local = toLocalVector(frame, vec(point) - vec(striker.getWorldPosition()));
  // Distance from the striker's longitudinal axis through its origin, not from the hub of the
  // airscrew.
  const double rho = std::sqrt(local.y * local.y + local.z * local.z);
  CVector3D motion = vec(velocity);
  if (rho > 0.0)
  {
    const double rpm = striker.hasEngine(engine) ? striker.m_Engines[engine - 1].m_pEngine->getRPM(1) : 0.0;
    const double q = TVK::CRandomizer::instance()->getRandom();
    // Rotation speed at that distance plus a random spread of up to 10 either way, so that sparks
    // of repeated contacts differ.
    const double speed = rho * (rpm / TVK::g_RotationSpeedToRPM) / 30.0 + (2.0 * q - 1.0) * 10.0;
    // (0, −z, y) is perpendicular to the radius and has length rho; dividing by rho makes it a
    // unit direction, which is why a point on the axis is left out.
    motion = motion + toWorldVector(frame, CVector3D(0.0, -local.z, local.y) * (speed / rho));
  }
  spawnBulletTrash(point, toVec3f(motion));
}

bool CPlane::processBodyContact(SBodyContact& contact)
{
  const Collision::CConvexInstance* otherPart = ownedPart(contact);
  SPlanePartValue value;
  if (!contact.m_pPart || !getPlanePart(contact.m_pPart, value))
    return false;
  const int i = value.m_iItemIdx;
  CVector3D force = vec(contact.m_Impulse), moment = vec(contact.m_Second);
  // A contact that already carries an impulse or a moment is taken as solved: its values are used
  // as they are, and the airscrew strikes and the anchor are not run again.
  if (isZero(contact.m_Impulse) && isZero(contact.m_Second))
  {
    force = moment = CVector3D();
    computeContactResponse(contact, otherPart, i, force, moment);
  }
  // Applied after the response is stored, so solved and freshly computed contacts are scaled
  // alike. The life scale of 0.7 from above would give 0.014.
  const double scale =
    IMPULSE_SCALE * (m_pAeroplane ? contactLifeScale(m_pAeroplane->getLife(), m_pAeroplane->getInFlightTimer()) : 1.0);
  double f[3], m[3];
  put(force * scale, f);
  put(moment * scale, m);
  const double point[3] = {contact.m_Point.x, contact.m_Point.y, contact.m_Point.z};
  addExternalForce(i, point, f);
  addExternalMoment(m_PartCollisions.data(), i, m, m_dMomentMagnitudeSum);
  return true;
}

// Handles both directions, and both may apply when two airscrews meet. The speed is the length of
// the relative velocity, sliding included.
void CPlane::strikeWithAirscrews(SBodyContact& contact, const Collision::CConvexInstance* otherPart, double speed)
{
  // Defaults for a contact without another body; otherwise that body may replace them.
  float coefficients[2] = {0.1f, 0.9f};
  CPlane* other = dynamic_cast<CPlane*>(contact.m_pOther);
  if (contact.m_pOther)
    contact.m_pOther->getContactCoefficients(otherPart, contact, coefficients);
  const double point[3] = {contact.m_Point.x, contact.m_Point.y, contact.m_Point.z};
  if (const int n = airscrewOf(contact.m_pPart))
  {
    // The ramming is settled before damageAirscrew, so it is judged on the airscrew as it was
    // before this strike. The other side has to be an aircraft to be rammed, but this airscrew
    // takes damage from whatever it hits.
    if (other && other->collisionByAirscrew(otherPart ? otherPart->getNode() : nullptr, getPointerToAirscrew(n)) ==
                   TVK::RESULT_OK)
      spawnStrikeSparks(point, *this, n, contact.m_Velocity);
    damageAirscrew(n, speed, coefficients[0]);
  }
  const int m = airscrewOf(otherPart);
  if (m == 0 || !other)
    return;
  if (collisionByAirscrew(contact.m_pPart->getNode(), other->getPointerToAirscrew(m)) == TVK::RESULT_OK)
    spawnStrikeSparks(point, *other, m, contact.m_OtherVelocity);
  // The other's airscrew hit this aircraft, so its damage is weighed with this aircraft's
  // coefficients.
  float mine[2] = {0.1f, 0.9f};
  getContactCoefficients(contact.m_pPart, contact, mine);
  other->damageAirscrew(m, speed, mine[0]);
}

void CPlane::computeContactResponse(SBodyContact& contact, const Collision::CConvexInstance* otherPart, int item,
                                    CVector3D& force, CVector3D& moment)
{
  const CVector3D d = vec(contact.m_Velocity) - vec(contact.m_OtherVelocity);
  const double v = d.length();
  // Comes before the exit for immovable bodies, so airscrews are damaged even where no force
  // results.
  strikeWithAirscrews(contact, otherPart, v);

  // Direction in which this aircraft is pushed. A negative dn means that the bodies are closing.
  const CVector3D u = vec(contact.m_Normal) * -1.0;
  const double dn = d.dot(u);
  const CVector3D dt = d - u * dn;
  const CVector3D point = vec(contact.m_Point);
  // Without a flight model the tensor stays zero, which inverseMassShare treats as singular: the
  // mass alone counts.
  double tensor[3][3] = {};
  if (m_pAeroplane)
  {
    const TVK::CDynamicBody& body = m_pAeroplane->getDynamicBody();
    tensor[0][0] = body.getInertiaX();
    tensor[1][1] = body.getInertiaY();
    tensor[2][2] = body.getInertiaZ();
  }
  // w is the inverse of the mass the contact feels. Two masses of 4000 meeting through their
  // centres give w = 0.0005, so 1/w = 2000. A missing other body adds nothing, like an immovable
  // one.
  double w = inverseMassShare(getMass(), tensor, getWorldMatrix(), point - massCentre(*this), u);
  const CPhysicsBody* other = contact.m_pOther;
  if (other)
  {
    const Vec3f principal = other->getInertia();
    const double otherTensor[3][3] = {{principal.x, 0.0, 0.0}, {0.0, principal.y, 0.0}, {0.0, 0.0, principal.z}};
    w += inverseMassShare(other->getMass(), otherTensor, other->getWorldMatrix(), point - massCentre(*other), u);
  }
  // Nothing to push against (two immovable bodies): no force.
  if (!(w > 0.0) || !std::isfinite(w))
    return;

  float coefficients[2] = {0.1f, 0.9f};
  if (other)
    other->getContactCoefficients(otherPart, contact, coefficients);
  // The default 0.1 gives 1.1. At −1 or below it is zero, and spring, damping and friction vanish
  // with it.
  const double e = std::max(double(coefficients[0]) + 1.0, 0.0);
  const double depth = contact.m_fDepth;
  double closing = e * dn * (-40.0 / w);
  // At a depth of 0.1 the spring carries e times the weight of the felt mass, since 10 · 0.1 = 1.
  const double stiffness = TVK::g_SeaLevelGravitation * 10.0 * e / w;
  // Eases the damping in with depth, so that a first touch at high speed does not kick: at 0.01
  // the factor is sin(0.1), about 0.1.
  if (depth < SHALLOW_DEPTH)
    closing *= std::sin(10.0 * depth);
  // The floor keeps damping from pulling separating bodies together.
  const double normal = std::max(depth * stiffness + closing, 0.0);
  const double slide = dt.length();
  // Opposes the sliding with 0.7 of the normal force, reduced below a speed of 1: sliding at 0.5
  // gives 0.35. Full friction at tiny speeds would overshoot and reverse the motion.
  const CVector3D friction = slide > 0.0 ? dt * (-FRICTION * normal * std::min(slide, 1.0) / slide) : CVector3D();
  // 1 at rest, 0 from a relative speed of 1 on; 0.25 gives 0.75. It confines the extra damping of
  // spin and motion below to bodies nearly at rest.
  const double still = 1.0 - std::min(std::max(v, 0.0), 1.0);
  const CVector3D spin = vec(getAngularVelocity()) - (other ? vec(other->getAngularVelocity()) : CVector3D());
  moment = spin * (-0.1 * stiffness * depth * still);
  force = u * normal + friction - d * (0.5 * normal * still);
  holdByAnchor(contact, otherPart, item, v, normal, force, moment);
  // Stored without the life scale; processBodyContact applies that itself.
  contact.m_Impulse = toVec3f(force);
  contact.m_Second = toVec3f(moment);
}

// Remembers where a slow contact began and pulls the item back there, since friction that depends
// on speed cannot hold a body still.
void CPlane::holdByAnchor(const SBodyContact& contact, const Collision::CConvexInstance* otherPart, int item,
                          double speed, double normal, CVector3D& force, CVector3D& moment)
{
  if (item < 0 || item >= SPartCollisionsInfo::MAX_ITEMS)
    return;
  SContactAnchor& anchor = m_PartCollisions[std::size_t(item)].m_Anchor;
  // An anchor is valid for one part of the other body; touching a different one drops it. An item
  // that alternates between two parts therefore starts anew each time.
  if (anchor.m_pOtherPart != otherPart)
    anchor = SContactAnchor();
  TVK::CItem* it = m_ppItems && unsigned(item) < m_nItems ? m_ppItems[item] : nullptr;
  const CPhysicsBody* other = contact.m_pOther;
  if (!it || !other)
    return;
  // The point is stored in both bodies' coordinates, so the two copies coincide now and drift
  // apart as the bodies move. Speed matters when setting the anchor, not for keeping it.
  if (!anchor.m_pOtherPart && speed < ANCHOR_SPEED && otherPart)
  {
    anchor.m_pOtherPart = otherPart;
    put(it->calcPosition_icsByPosition_wcs(vec(contact.m_Point)), anchor.m_LocalPoint);
    put(toLocal(other->getWorldMatrix(), vec(contact.m_Point)), anchor.m_OtherLocalPoint);
  }
  if (!anchor.m_pOtherPart)
    return;
  const CVector3D at = it->calcPosition_wcsByPosition_ics(vec(anchor.m_LocalPoint));
  const CVector3D otherAt = toWorld(other->getWorldMatrix(), vec(anchor.m_OtherLocalPoint));
  const CVector3D separation = otherAt - at;
  put(at, anchor.m_WorldPoint);
  put(otherAt, anchor.m_OtherWorldPoint);
  put(separation, anchor.m_Separation);
  anchor.m_dSeparationLength = separation.length();
  // Beyond 0.1 the bodies have really slipped: the anchor is dropped without a pull, and a later
  // slow contact can set a new one.
  if (anchor.m_dSeparationLength > ANCHOR_RELEASE)
  {
    anchor = SContactAnchor();
    return;
  }
  if (!(anchor.m_dSeparationLength > 0.0))
    return;
  // Proportional to the normal force, so a contact that does not press does not hold either. A
  // separation of 0.05 pulls with 0.385 of it, and the release limits the pull to 0.77.
  const CVector3D spring = separation * (ANCHOR_STIFFNESS * normal);
  force = force + spring;
  // The lever arm runs from the item's own origin to the anchored point.
  moment = moment + (at - it->calcPosition_wcsByPosition_ics(CVector3D())).cross(spring);
}
} // namespace SimulationSystem
