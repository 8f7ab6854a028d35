/*
 * Gives the ground height under a body, with the landscape's distortion added in proportion to a
 * smoothed roughness. updateRoughness samples the surface now and then and eases the roughness
 * towards the sample. getHeight takes that roughness as its factor, finds the query's y on a plane
 * through the body's centre of mass, and reuses answers until the owner's update count changes.
 * Both work only once the owner pointer is set, and heights need the landscape too. The last
 * function computes a similar height straight from a world, with a factor from the caller and no
 * stored answers.
 */
#include "objects/DistortedHeightProperty.h"

#include "interfaces/math/VectorMath.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// The landscape answers the distortion's gradient (x, 0, z); the tilt terms take the upward
// normal of the distortion surface, (−x, 1, −z) made unit.
Vec3f distortionNormal(const float gradient[3])
{
  return Math::normalizedVector3f(Vec3f{-gradient[0], 1.0f, -gradient[2]});
}
} // namespace

// A draw of 0..32767 becomes a phase of 0..63, for example 16384 gives 32. It spreads the sampling
// of different bodies over different steps.
CDistortedHeightProperty::CDistortedHeightProperty()
  : m_iUpdatePhase(crtRand() * 64 / (CRT_RAND_MAX + 1))
{
}

void CDistortedHeightProperty::updateRoughness(bool force)
{
  if (!m_pOwner)
    return;
  const std::int32_t count = m_pOwner->getUpdateCount();
  bool sample = force;
  // With phase 5 the sampling steps are counts 27, 59 and so on. A body at or below SAMPLE_SPEED
  // keeps its last target unless the call is forced.
  if (!sample && (count + m_iUpdatePhase) % SAMPLE_STEPS == 0)
    sample = Math::length(m_pOwner->getVelocity()) > SAMPLE_SPEED;
  if (sample && m_pLandscape)
  {
    const Vec3d at = m_pOwner->getWorldPosition();
    m_fTargetRoughness = m_pLandscape->getDBSurface()->getSurfaceRoughness(at.x, at.z, false);
  }
  // Runs on every call, sampled or not, and closes 5% of the gap: from 0 towards 1 it goes 0.05,
  // then 0.0975. A forced sample therefore moves the target at once but the roughness only
  // gradually.
  m_fRoughness += (m_fTargetRoughness - m_fRoughness) * SMOOTHING;
  // Publishes at counts 1, 9, 17; at count 0 the remainder is -1, so nothing is sent.
  if ((count - 1) % PUBLISH_STEPS == 0)
    m_pOwner->setCommand(COMMAND_GROUND_ROUGHNESS, m_fRoughness, 0);
}

double CDistortedHeightProperty::getHeight(double x, double z, double offset, float* normal, unsigned flags)
{
  if (!m_pOwner || !m_pLandscape)
    return 0.0;
  const CPhysicsBody::Mat4d& world = m_pOwner->getWorldMatrix();
  // The first query of a new update count moves the reference point and drops the stored answers,
  // which belong to the old pose.
  if (m_iReferenceCount != m_pOwner->getUpdateCount())
  {
    m_ReferencePoint = Math::transformPoint(Math::convert<double>(m_pOwner->getCenterOfMass()), world);
    m_iReferenceCount = m_pOwner->getUpdateCount();
    m_iQueries = 0;
  }
  // The point on the plane through the reference point across the owner's up axis.
  const Vec3d up = world.getRow3(1);
  // Solves up · (p - reference) = 0 for the height. With up (0.6, 0.8, 0) and x 4 past the
  // reference, the rise is -2.4 / 0.8 = -3. A plane standing upright has up.y 0 and skips the
  // division.
  double rise = -((x - m_ReferencePoint.x) * up.x + (z - m_ReferencePoint.z) * up.z);
  if (up.y != 0.0)
    rise /= up.y;
  const double y = m_ReferencePoint.y + offset + rise;
  const bool plain = (m_pOwner->getInfoFlags() & 1) != 0;
  const SQuery key{x, y, z, plain ? 0.0f : getRoughness(), plain ? flags | PLAIN_HEIGHT : flags,
                   plain, normal != nullptr, 0.0, {}};
  if (const SQuery* known = findQuery(key))
  {
    if (normal)
      std::copy(known->m_Normal, known->m_Normal + 4, normal);
    return known->m_dHeight;
  }
  // The slots are used in turn, so a fifth distinct query in one step overwrites the first.
  SQuery& answer = m_Queries[m_iQueries++ % QUERIES];
  answer = key;
  // The landscape fills the normal whenever one is asked for.
  float* out = normal ? answer.m_Normal : nullptr;
  answer.m_dHeight = plain ? m_pLandscape->getHeight(x, y, z, out, key.m_uFlags)
                           : distortedHeight(x, y, z, out, flags, key.m_fFactor);
  if (normal)
    std::copy(answer.m_Normal, answer.m_Normal + 4, normal);
  return answer.m_dHeight;
}

const CDistortedHeightProperty::SQuery* CDistortedHeightProperty::findQuery(const SQuery& key) const
{
  for (int i = 0; i < std::min(m_iQueries, QUERIES); ++i)
  {
    const SQuery& q = m_Queries[i];
    // Coordinates must match exactly. An answer stored with a normal also serves a query without
    // one, but not the reverse, since its normal was never filled.
    if (q.m_dX == key.m_dX && q.m_dZ == key.m_dZ && q.m_dY == key.m_dY && q.m_fFactor == key.m_fFactor &&
        q.m_uFlags == key.m_uFlags && q.m_bPlain == key.m_bPlain && (q.m_bNormal || !key.m_bNormal))
      return &q;
  }
  return nullptr;
}

double CDistortedHeightProperty::distortedHeight(double x, double y, double z, float* normal, unsigned flags, float k) const
{
  const double base = m_pLandscape->getHeight(x, y, z, normal, flags);
  float gradient[3] = {};
  const float distortion = m_pLandscape->getDistortion(x, z, normal ? gradient : nullptr);
  // normal already holds the landscape's own normal here; a y of 0 has no slope to add to and
  // stays untilted.
  if (normal && k > 0.0f && normal[1] != 0.0f)
  {
    // A level distortion (no crater here) has the unit normal (−0, 1, −0) whatever k scales.
    Vec3f g{-gradient[0], 1.0f, -gradient[2]};
    if (gradient[0] != 0.0f || gradient[2] != 0.0f)
    {
      g = distortionNormal(gradient);
      if (k < 1.0f)
      {
        g.x *= k;
        g.z *= k;
        Math::normalizeVector3f(g);
      }
    }
    // Dividing by y turns each normal into slopes, which add up: a ground slope of 0.75 and a
    // distortion slope of 0.5 at k 0.5 give 1.0. The fourth component counts in the length and is
    // scaled with the rest.
    Math::Vector<4, float> tilted{normal[0] / normal[1] + g.x / g.y, 1.0f, normal[2] / normal[1] + g.z / g.y,
                                  normal[3]};
    const float length = Math::lengthVector4f(tilted);
    for (int i = 0; i < 4; ++i)
      normal[i] = tilted[i] / length;
  }
  return base + double(distortion * k);
}

MissionManagerSpace::DBLandscape* getWorldLandscape(IObjectWorld* world)
{
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  return manager ? manager->getDBLandscape() : nullptr;
}

double getDistortedGroundHeight(IObjectWorld* world, float factor, double x, double z, float* normal, unsigned flags)
{
  MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(world);
  if (!landscape)
    return 0.0;
  const double height = landscape->getHeight(x, z, normal, flags);
  if (factor <= 0.0f)
    return height;
  float gradient[3] = {};
  const float distortion = landscape->getDistortion(x, z, normal ? gradient : nullptr);
  if (normal)
  {
    Vec3f g = distortionNormal(gradient);
    if (factor < 1.0f)
    {
      const Vec3f scaled{factor * g.x, g.y, factor * g.z};
      const float length = Math::length(scaled);
      g = length > 0.0f ? scaled / length : scaled;
    }
    // Unlike distortedHeight, this adds the distortion normal's x and z directly instead of adding
    // slopes, and leaves the fourth component as the landscape gave it.
    Vec3f tilted{normal[0] + g.x, normal[1], normal[2] + g.z};
    Math::normalizeVector3f(tilted);
    normal[0] = tilted.x, normal[1] = tilted.y, normal[2] = tilted.z;
  }
  return height + double(distortion * factor);
}
} // namespace SimulationSystem
