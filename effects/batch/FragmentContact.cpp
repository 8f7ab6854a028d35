// A fragment touching another body: a penalty force along the normal with damping and friction, a
// short-lived spring that holds a slow touch, airscrew strikes either way with splinters at most
// every tenth of a second, and what it gathers per item handed to the flight model at its next step.
#include "effects/batch/AeroplaneFragment.h"

#include "collision/ConvexInstance.h"
#include "effects/batch/AirscrewCarrier.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/BodyContact.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
using TVK::CVector3D;
using Mat4d = Math::Matrix<4, double>;

// Compared with force or moment times the step, not with the force itself; anything smaller is
// dropped.
constexpr double MIN_IMPULSE = 0.001;
constexpr double FRICTION = 0.7;
// A spring may begin only below this relative speed, and it lets go once its two anchors are
// farther apart than STICK_RELEASE.
constexpr double STICK_SPEED = 1.0;
constexpr double STICK_RELEASE = 0.1;
// Multiplied by the normal force and the drift. At the release distance of 0.1 the spring reaches
// 0.77 of the normal force, its largest value.
constexpr double STICK_STIFFNESS = 7.7;
constexpr double SHALLOW_DEPTH = 0.1;
// Negative because an approach has a negative speed along n; the product is then a push away from
// the other body.
constexpr double CLOSING = -0.8;
constexpr const char* OUT_OF_RANGE = "Input iItemIdx is out of range: [0...%i]!\niItemIdx = %i";

CVector3D vec(const Vec3f& v)
{
  return {double(v.x), double(v.y), double(v.z)};
}
CVector3D vec(const double v[3])
{
  return {v[0], v[1], v[2]};
}
Vec3f toFloat(const CVector3D& v)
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
struct SFrame
{
  CVector3D m_Axes[3];
  CVector3D m_Origin;

  static SFrame of(const Mat4d& m)
  {
    SFrame f;
    for (int r = 0; r < 3; ++r)
      f.m_Axes[r] = CVector3D(m.m[r][0], m.m[r][1], m.m[r][2]);
    f.m_Origin = CVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
    return f;
  }
  static SFrame of(const TVK::CDynamicBody& body)
  {
    SFrame f;
    const double(&m)[3][3] = body.getOrientation().getRotationMatrix();
    for (int r = 0; r < 3; ++r)
      f.m_Axes[r] = CVector3D(m[r]);
    f.m_Origin = body.getPosition();
    return f;
  }
  // Projects onto the axes, while toWorldVector sums along them. The two undo each other only
  // while the axes are perpendicular and of unit length, so a scaled matrix would break the round
  // trip.
  CVector3D toLocalVector(const CVector3D& w) const
  {
    return {w.dot(m_Axes[0]), w.dot(m_Axes[1]), w.dot(m_Axes[2])};
  }
  CVector3D toWorldVector(const CVector3D& l) const { return m_Axes[0] * l.x + m_Axes[1] * l.y + m_Axes[2] * l.z; }
  CVector3D toLocal(const CVector3D& w) const { return toLocalVector(w - m_Origin); }
  CVector3D toWorld(const CVector3D& l) const { return toWorldVector(l) + m_Origin; }
};

// A body's share of the inverse effective mass along n at the lever arm r: 1/m plus
// n · ((I⁻¹(r × n)) × r), the principal inertia taken in the body's axes. An immovable body adds
// nothing; a missing principal moment leaves only 1/m.
double inverseMassShare(double mass, const CVector3D& inertia, const SFrame& frame, const CVector3D& r,
                        const CVector3D& n)
{
  // Written as a negated comparison so that a NaN mass is also treated as immovable.
  if (!(mass > 0.0) || !std::isfinite(mass))
    return 0.0;
  const double share = 1.0 / mass;
  if (!(inertia.x > 0.0 && inertia.y > 0.0 && inertia.z > 0.0))
    return share;
  // For a mass of 2, a moment of inertia of 4 about z, an arm of (1, 0, 0) and n of (0, 1, 0), the
  // cross product is (0, 0, 1). The turn adds 1/4 to 1/2, and the share is 0.75.
  const CVector3D l = frame.toLocalVector(r.cross(n));
  const CVector3D w = frame.toWorldVector({l.x / inertia.x, l.y / inertia.y, l.z / inertia.z});
  const double turn = n.dot(w.cross(r));
  return std::isfinite(turn) ? share + turn : share;
}

// The blade's velocity at a world point of a body whose airscrew turns at rpm about its x axis,
// with a random spread of ±10 m/s.
CVector3D bladeVelocity(const SFrame& frame, const CVector3D& point, double rpm)
{
  const CVector3D local = frame.toLocal(point);
  // The distance from the x axis. On the axis itself there is no direction of travel, and
  // returning zero avoids a division by zero below.
  const double rho = std::sqrt(local.y * local.y + local.z * local.z);
  if (!(rho > 0.0))
    return {};
  const double q = TVK::CRandomizer::instance()->getRandom();
  const double speed = rho * (rpm / TVK::g_RotationSpeedToRPM) / 30.0 + (2.0 * q - 1.0) * 10.0;
  // The direction is the x axis crossed with the arm: a local point (0, 3, 4) has rho 5 and moves
  // along (0, -0.8, 0.6). The body's own velocity is not included; the callers add this to the
  // velocity they hold.
  return frame.toWorldVector(CVector3D(0.0, -local.z, local.y) * (speed / rho));
}

// Adds |v| · v to the sum; false below the least magnitude or for a NaN.
bool accumulate(const double v[3], double sum[3], double& weight)
{
  const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(m >= MIN_IMPULSE))
    return false;
  // The weight sums the magnitudes, so the sum over the weight is a mean that favours strong
  // pushes. Pushes of 3 and 1 along one axis give 10 over 4, which is 2.5.
  weight += m;
  for (int i = 0; i < 3; ++i)
    sum[i] += m * v[i];
  return true;
}

// The other body's part counts only when that body owns it.
const Collision::CConvexInstance* partnerPart(const SBodyContact& contact)
{
  const Collision::CConvexInstance* part = contact.m_pOtherPart;
  if (!contact.m_pOther || !part || !part->getOwner())
    return nullptr;
  // The part must belong to the main shape or to the active collision bounds. With null, callers
  // ask for coefficients without a part and skip the tests that need the partner's part.
  const Collision::CAnimatedObject* owner = part->getOwner();
  return owner == contact.m_pOther->getMainShape() || owner == contact.m_pOther->getActiveCollisionBounds() ? part
                                                                                                            : nullptr;
}
} // namespace

void SFragmentItemContact::clearSticking()
{
  // Everything goes back to its default except the sums and flags gathered in this step, which
  // collisionSimulate has still to hand over. Dropping them here would lose pushes from earlier
  // contacts.
  SFragmentItemContact cleared;
  std::copy(std::begin(m_Force), std::end(m_Force), cleared.m_Force);
  std::copy(std::begin(m_Moment), std::end(m_Moment), cleared.m_Moment);
  cleared.m_bForce = m_bForce;
  cleared.m_bMoment = m_bMoment;
  *this = cleared;
}

bool CAeroplaneFragment::handleContact(const SBodyContact& contact, int)
{
  // The world's pair step hands its own record, so the response written here reaches the mirror.
  return processContact(const_cast<SBodyContact&>(contact));
}

bool CAeroplaneFragment::processContact(SBodyContact& contact)
{
  // The touched convex must map to an item of the aeroplane; otherwise the contact is refused with
  // false and nothing is gathered.
  SFragmentPart part;
  if (!m_pAeroplane || !m_pExterior || !contact.m_pPart || !m_pExterior->partOfConvex(modelName(), contact.m_pPart, part))
    return false;
  CVector3D force = vec(contact.m_Impulse), moment = vec(contact.m_Second);
  // Two zero vectors mean that no response has been worked out yet. A record that already carries
  // one is only gathered, so the pair is not answered twice.
  if (isZero(contact.m_Impulse) && isZero(contact.m_Second))
  {
    const CVector3D v = vec(contact.m_Velocity) - vec(contact.m_OtherVelocity);
    const double speed = v.length();
    // Blade speeds are added to this copy for the splinters alone; the response uses the relative
    // velocity and the speed measured before them.
    CVector3D velocity = vec(contact.m_Velocity);
    strikeWithAirscrews(contact, speed, velocity);
    force = moment = CVector3D();
    respond(contact, part.m_iItem, speed, force, moment);
  }
  // The sums hold impulses, so the force is multiplied by the step here and collisionSimulate
  // divides by it again. A force of 100 over a step of 0.02 is gathered as 2.
  const double dt = m_fInternalStep;
  double f[3], m[3];
  put(force * dt, f);
  put(moment * dt, m);
  const double point[3] = {contact.m_Point.x, contact.m_Point.y, contact.m_Point.z};
  // The force brings its own moment about the item's origin, and the separate moment is added to
  // that. Results are ignored, so a push too small to keep still counts as a handled contact.
  addExternalForce(part.m_iItem, point, f);
  addExternalMoment(part.m_iItem, m);
  return true;
}

void CAeroplaneFragment::strikeWithAirscrews(SBodyContact& contact, double speed, CVector3D& velocity)
{
  // The cast also gives null when there is no other body, and then neither side can strike with an
  // airscrew.
  IAirscrewCarrier* partner = dynamic_cast<IAirscrewCarrier*>(contact.m_pOther);
  if (!partner)
    return;
  const Collision::CConvexInstance* other = partnerPart(contact);
  const CVector3D point(contact.m_Point.x, contact.m_Point.y, contact.m_Point.z);
  float coefficients[2] = {0.1f, 0.9f};
  contact.m_pOther->getContactCoefficients(other, contact, coefficients);
  bool struck = false;
  // The first direction: this fragment's airscrew against the partner's part. Numbers start at 1
  // and zero means the convex is no airscrew.
  if (const int k = m_pExterior->airscrewOfConvex(contact.m_pPart))
  {
    // A number above the engine count gives a null airscrew instead of reading past the engines;
    // damageAirscrew then reports it.
    const TVK::CAirscrew* airscrew = k <= m_Effects.m_iEngines ? m_Effects.m_Engines[k - 1].m_pAirscrew : nullptr;
    if (other && partner->collisionByAirscrew(other->getNode(), airscrew) == TVK::RESULT_OK)
    {
      velocity = velocity + bladeVelocity(SFrame::of(*m_pDynamicBody), point, airscrew ? airscrew->getRPM() : 0.0);
      struck = true;
    }
    // The blade takes damage whether or not the partner accepted the strike above; the strike only
    // decides about splinters.
    damageAirscrew(k, speed, coefficients[0]);
  }
  // The second direction: the partner's airscrew against this fragment's part, with the fragment's
  // own coefficient passed on as the damage coefficient. Both directions can apply in one contact.
  const int k = other ? partner->airscrewOfPart(other->getNode()) : 0;
  if (k > 0)
  {
    if (collisionByAirscrew(contact.m_pPart, partner->getPointerToAirscrew(k)) == TVK::RESULT_OK)
    {
      velocity = velocity + bladeVelocity(SFrame::of(contact.m_pOther->getWorldMatrix()), point,
                                          partner->getNetImageAirscrewRPM(k));
      struck = true;
    }
    float mine[2] = {0.1f, 0.9f};
    getContactCoefficients(contact.m_pPart, contact, mine);
    partner->damageAirscrew(k, speed, mine[0]);
  }
  // After a burst the timer is set to minus the interval, and no more splinters come until it is
  // back at zero or above. Damage is not held back by it.
  if (struck && m_dDebrisTimer >= 0.0)
  {
    m_dDebrisTimer = -DEBRIS_INTERVAL;
    const double at[3] = {point.x, point.y, point.z};
    spawnSplinters(at, velocity);
  }
}

TVK::RESULT CAeroplaneFragment::collisionByAirscrew(const Collision::CConvexInstance* convex,
                                                    const TVK::CAirscrew* airscrew)
{
  constexpr const char* METHOD = "SimulationSystem::CAeroplaneFragment::collisionByAirscrew";
  if (!m_pAeroplane)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "The pointer to the Aeroplane is NULL!");
  SFragmentPart part;
  // A convex that belongs to no part returns a code without a report, unlike the errors below.
  if (!m_pExterior->partOfConvex(modelName(), convex, part))
    return TVK::RESULT_FAULT_25;
  // The index comes from the exterior's table, so it is checked against the aeroplane's item count
  // before the pointer list is read.
  const int count = m_pAeroplane->getNumItems();
  if (part.m_iItem < 0 || part.m_iItem >= count)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD,
      "The Item Idx is out of range: [0...%i]!\nitem = %i\n\nFragment of airplane model name: \"%s\"", count - 1,
      part.m_iItem, modelName());
  TVK::CItem* const* items = m_pAeroplane->getPointersToItems();
  if (!items || !items[part.m_iItem])
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
      "The pointer to the Item is NULL!\nitem = %i\n\nFragment of airplane model name: \"%s\"", part.m_iItem,
      modelName());
  return m_pExterior->collisionByAirscrewItem(items[part.m_iItem], part.m_iPart, part.m_iPart != 0, airscrew);
}

TVK::RESULT CAeroplaneFragment::damageAirscrew(int k, double speed, double coefficient)
{
  // Numbers start at 1: with two engines, 2 uses the second entry, while 0 and 3 are reported and
  // damage nothing.
  if (k < 1 || k > m_Effects.m_iEngines)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__,
                                         "SimulationSystem::CAeroplaneFragment::damageAirscrew",
                                         "The number of Airscrew is out of range: [1...%i]! numAirscrew = %i",
                                         m_Effects.m_iEngines, k);
  SFragmentEffects::SEngine& engine = m_Effects.m_Engines[k - 1];
  return m_pExterior->damageAirscrewOfEngine(m_Effects.m_iPlaneType, engine.m_pEngine, engine.m_pAirscrew, speed,
                                             coefficient);
}

void CAeroplaneFragment::respond(SBodyContact& contact, int item, double speed, CVector3D& force, CVector3D& moment)
{
  const CVector3D v = vec(contact.m_Velocity) - vec(contact.m_OtherVelocity);
  // Turned round so that n points the way the fragment is pushed; an approach then has a negative
  // v · n.
  const CVector3D n = vec(contact.m_Normal) * -1.0;
  const CVector3D point(contact.m_Point.x, contact.m_Point.y, contact.m_Point.z);
  const TVK::CDynamicBody& body = *m_pDynamicBody;
  const CVector3D inertia(body.getInertiaX(), body.getInertiaY(), body.getInertiaZ());
  double w = inverseMassShare(body.getMass(), inertia, SFrame::of(body), point - body.getPosition(), n);
  const CPhysicsBody* other = contact.m_pOther;
  CVector3D spin = body.getRotationSpeed_bcs();
  float coefficients[2] = {0.1f, 0.9f};
  if (other)
  {
    const SFrame frame = SFrame::of(other->getWorldMatrix());
    const Vec3f c = other->getCenterOfMass();
    // The other body gives its centre of mass in its own frame, and the lever arm must run from
    // that centre in the world.
    const CVector3D centre = frame.toWorld(vec(c));
    w += inverseMassShare(other->getMass(), vec(other->getInertia()), frame, point - centre, n);
    spin = spin - vec(other->getAngularVelocity());
    other->getContactCoefficients(partnerPart(contact), contact, coefficients);
  }
  // Nothing to push against (two immovable bodies): no force.
  if (!(w > 0.0) || !std::isfinite(w))
    return;
  // The reciprocal of the summed shares: shares of 0.75 and 0.25 give a mass of 1. An immovable
  // partner adds 0, which leaves the fragment's own share.
  const double mass = 1.0 / w;
  const double e = coefficients[0];
  const double depth = contact.m_fDepth;
  // With e of 0.1, v · n of -2 and a mass of 10 this is 17.6, and a step of 0.01 makes it a force
  // of 1760. The step is checked first so that zero does not divide.
  double closing = (1.0 + e) * v.dot(n) * mass * CLOSING;
  if (m_fInternalStep > 0.0f)
    closing /= m_fInternalStep;
  // Softens the damping of a light touch: at a depth of 0.05 it is multiplied by sin 0.5, about
  // 0.48, and at no depth it vanishes.
  if (depth < SHALLOW_DEPTH)
    closing *= std::sin(10.0 * depth);
  // Force per unit of depth. At a depth of 0.1 the spring alone equals the weight of the effective
  // mass times 1 + e.
  const double stiffness = TVK::g_SeaLevelGravitation * 10.0 * (1.0 + e) * mass;
  // Bodies that move apart make the closing term negative; the floor at zero keeps the contact
  // from pulling them together.
  const double normal = std::max(depth * stiffness + closing, 0.0);
  const CVector3D t = v - n * v.dot(n);
  const double slide = t.length();
  const CVector3D direction = slide > 0.0 ? t * (1.0 / slide) : t;
  // Friction grows with the slide up to a speed of 1 and then stays at 0.7 of the normal force. A
  // slide of 0.5 gives 0.35, so it fades out instead of flipping direction near rest.
  const CVector3D friction = direction * (-FRICTION * normal * std::min(slide, 1.0));
  // This is 1 at rest and 0 from a speed of 1 up, so the extra damping of motion and spin acts
  // only on slow touches.
  const double still = 1.0 - std::clamp(speed, 0.0, 1.0);
  force = n * normal + friction - v * (0.5 * normal * still);
  moment = spin * (-0.1 * stiffness * depth * still);
  // The spring is added before the response is written to the contact, so the record carries the
  // complete force and moment.
  stick(contact, item, speed, normal, force, moment);
  contact.m_Impulse = toFloat(force);
  contact.m_Second = toFloat(moment);
}

void CAeroplaneFragment::stick(const SBodyContact& contact, int item, double speed, double normal, CVector3D& force,
                               CVector3D& moment)
{
  if (item < 0 || item >= MAX_ITEMS)
    return;
  SFragmentItemContact& held = m_Contacts[std::size_t(item)];
  const Collision::CConvexInstance* partner = contact.m_pOtherPart;
  // A spring ties an item to one partner part. Touching another part drops the old anchors, which
  // are stored in the old partner's frame.
  if (held.m_pPartner != partner)
    held.clearSticking();
  const int count = std::min(m_pAeroplane->getNumItems(), MAX_ITEMS);
  const bool* exists = m_pAeroplane->getExistsItems();
  TVK::CItem* const* items = m_pAeroplane->getPointersToItems();
  TVK::CItem* it = item < count && exists && exists[item] && items ? items[item] : nullptr;
  const CPhysicsBody* other = contact.m_pOther;
  if (!it || !other)
    return;
  const SFrame frame = SFrame::of(other->getWorldMatrix());
  const CVector3D point(contact.m_Point.x, contact.m_Point.y, contact.m_Point.z);
  if (!held.m_pPartner && speed < STICK_SPEED && partner)
  {
    // The same world point is stored in the item's frame and in the partner's frame. The drift
    // starts at about zero and grows only as the two bodies move relative to each other.
    held.m_pPartner = partner;
    put(it->calcPosition_icsByPosition_wcs(point), held.m_LocalPoint);
    put(frame.toLocal(point), held.m_PartnerPoint);
  }
  if (!held.m_pPartner)
    return;
  const CVector3D at = it->calcPosition_wcsByPosition_ics(vec(held.m_LocalPoint));
  const CVector3D partnerAt = frame.toWorld(vec(held.m_PartnerPoint));
  // Runs from the item's anchor to the partner's, so the spring pulls the fragment back to where
  // it first held.
  const CVector3D drift = partnerAt - at;
  put(at, held.m_WorldPoint);
  put(partnerAt, held.m_PartnerWorldPoint);
  put(drift, held.m_Drift);
  held.m_dDrift = drift.length();
  // The spring breaks rather than stretches further. The partner is forgotten as well, so a later
  // touch that is slow enough can set new anchors.
  if (held.m_dDrift > STICK_RELEASE)
  {
    held.clearSticking();
    return;
  }
  // The pull scales with the normal force: a drift of 0.05 under a normal force of 100 gives 38.5.
  const CVector3D spring = drift * (STICK_STIFFNESS * std::abs(normal));
  force = force + spring;
  // The whole force is later applied at the contact point, so this moment makes up for the spring
  // acting at the item's anchor instead.
  moment = moment + (at - point).cross(spring);
}

TVK::RESULT CAeroplaneFragment::addExternalForce(int item, const double point[3], const double impulse[3])
{
  constexpr const char* METHOD = "SimulationSystem::CAeroplaneFragment::addExternalForce";
  if (!m_pAeroplane)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "The pointer to the Aeroplane is NULL!");
  const int count = m_pAeroplane->getNumItems();
  // Past the records the fragment keeps, too, whatever the flight model counts.
  if (item < 0 || item >= count || item >= MAX_ITEMS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD, OUT_OF_RANGE,
                                         std::min(count, MAX_ITEMS) - 1, item);
  const double size = std::sqrt(impulse[0] * impulse[0] + impulse[1] * impulse[1] + impulse[2] * impulse[2]);
  // The negated comparison also turns away a NaN, which would otherwise spoil the sums of the
  // whole step.
  if (!(size >= MIN_IMPULSE))
    return TVK::RESULT_NOTHING_TO_DO;
  TVK::CItem* const* items = m_pAeroplane->getPointersToItems();
  if (!items || !items[item])
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "The pointer to the Item is NULL!");
  SFragmentItemContact& record = m_Contacts[std::size_t(item)];
  record.m_bForce = true;
  // The arm runs from the item's origin, the zero point of its own frame taken to the world, to
  // the point of contact. The flight model takes force and moment separately, so the turning
  // effect is added as a moment.
  const CVector3D arm = vec(point) - items[item]->calcPosition_wcsByPosition_ics(CVector3D());
  double turn[3];
  put(arm.cross(vec(impulse)), turn);
  addExternalMoment(item, turn);
  accumulate(impulse, record.m_Force, m_dForceWeight);
  return TVK::RESULT_OK;
}

TVK::RESULT CAeroplaneFragment::addExternalMoment(int item, const double impulse[3])
{
  if (item < 0 || item >= MAX_ITEMS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__,
                                         "SimulationSystem::CAeroplaneFragment::addExternalMoment", OUT_OF_RANGE,
                                         MAX_ITEMS - 1, item);
  SFragmentItemContact& record = m_Contacts[std::size_t(item)];
  // The flag is raised only when something was added, so a moment that is too small does not count
  // as a touch.
  if (!accumulate(impulse, record.m_Moment, m_dMomentWeight))
    return TVK::RESULT_NOTHING_TO_DO;
  record.m_bMoment = true;
  return TVK::RESULT_OK;
}

void CAeroplaneFragment::collisionSimulate()
{
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                  "SimulationSystem::CAeroplaneFragment::collisionSimulate",
                                  "The pointer to the Aeroplane is NULL!");
    return;
  }
  // Bounded by both the aeroplane's items and the records kept here, as either count may be the
  // smaller.
  const int count = std::min(m_pAeroplane->getNumItems(), MAX_ITEMS);
  const bool* exists = m_pAeroplane->getExistsItems();
  TVK::CItem* const* items = m_pAeroplane->getPointersToItems();
  const double step = m_fInternalStep;
  for (int i = 0; exists && items && i < count; ++i)
  {
    TVK::CItem* item = items[i];
    if (!exists[i] || !item)
      continue;
    SFragmentItemContact& record = m_Contacts[std::size_t(i)];
    // The weight is shared by all items, so each receives its part of the common mean. Two items
    // with one impulse of 2 each hold a sum of 4 over a weight of 4 and get 1 apiece. A zero
    // weight is never divided by.
    const bool force = record.m_bForce && m_dForceWeight > 0.0;
    const bool moment = record.m_bMoment && m_dMomentWeight > 0.0;
    // Set on every pass, with zero when nothing was gathered, so that the force of an earlier step
    // does not keep acting. The world sums are turned into the item's axes first.
    item->setExternalForce_ocs(force ? item->calcVector3D_icsByVector3D_wcs(vec(record.m_Force) * (1.0 / m_dForceWeight)) *
                                         (1.0 / step)
                                     : CVector3D());
    item->setExternalMoment_ocs(
      moment ? item->calcVector3D_icsByVector3D_wcs(vec(record.m_Moment) * (1.0 / m_dMomentWeight)) * (1.0 / step)
             : CVector3D());
    // An item that was not pushed since the last call loses its spring. This has to come before
    // the flags are lowered below.
    if (!record.m_bForce && !record.m_bMoment)
      record.clearSticking();
    for (int k = 0; k < 3; ++k)
      record.m_Force[k] = record.m_Moment[k] = 0.0;
    record.m_bForce = record.m_bMoment = false;
  }
  // Reset only after the loop, because every item divides by these totals; the next step's
  // contacts then start from zero.
  m_dForceWeight = 0.0;
  m_dMomentWeight = 0.0;
}
} // namespace SimulationSystem
