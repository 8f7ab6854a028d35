/*
 * Decides where a searchlight points and whether it is lit. Each update() switches the owner's
 * lamp and may steer it; evaluate() then returns the id of the state to be in, its own id to stay.
 * Idle leads to search or to the random sweep, search to track once a target is chosen, and a lost
 * track falls back to search, while daylight sends each state to idle. The target id and the last
 * tracking direction are kept in the owner, through which search and track hand an aircraft to
 * each other.
 */
#include "effects/scenery/SpotlightStates.h"

#include "effects/scenery/Spotlight.h"
#include "interfaces/math/VectorCasts.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr double RAND_SCALE = 32767.0;
// The sweep's cone without a candidate to close on.
constexpr double SWEEP_CONE = 0.5235988;

// A value of the C generator spread over -1..1.
double spread(const CSpotlight& owner)
{
  return double(owner.random()) / RAND_SCALE * 2.0 - 1.0;
}

Vec3d randomCube(const CSpotlight& owner)
{
  const double x = spread(owner), y = spread(owner);
  return {x, y, spread(owner)};
}

// A random point of the cube of half-side radius about the area's centre.
Vec3d randomAreaPoint(const CSpotlight& owner)
{
  return owner.getAreaCentre() + randomCube(owner) * double(owner.getAreaRadius());
}

Vec3d unit(const Vec3d& v, const Vec3d& fallback)
{
  const double length = Math::length(v);
  return length > 0.0 ? v * (1.0 / length) : fallback;
}

// The next change after 50 + n × span / 32767 steps.
std::int32_t nextChange(const CSpotlight& owner, std::int32_t now, std::int32_t span, std::int32_t least)
{
  // With span 100 and least 50, a draw of 0 gives 50 steps from now and 32767 gives 150.
  return now + std::int32_t(double(owner.random()) * span / RAND_SCALE) + least;
}

void aimAlong(CSpotlight& owner, const Vec3d& offset, const Vec3d& base, double cone)
{
  // With a base of length 1, an offset component of 1 shifts the beam by up to half the cone: 30
  // degrees give tan 15 = 0.27. A cone of 0 cancels the offset. Cutting the height at 0 keeps the
  // beam from dipping below the horizon.
  Vec3d direction = offset * std::tan(cone / 2.0) + base;
  direction.y = std::max(direction.y, 0.0);
  owner.setDesiredDirection(direction);
}
} // namespace

CSLIdle::CSLIdle(CSpotlight* owner) : CState(CSpotlight::SLS_IDLE, owner) {}

void CSLIdle::enter(std::int32_t)
{
  m_pOwner->setTarget(-1);
  m_pOwner->restartControllers();
}

void CSLIdle::update(float)
{
  if (m_pOwner->getSiegeValue() > 0.01f)
    m_pOwner->holdVehicle();
  m_pOwner->setLit(false);
  ++m_iSteps;
}

std::int32_t CSLIdle::evaluate()
{
  if (m_pOwner->isDaylight())
    return CSpotlight::SLS_IDLE;
  switch (m_pOwner->getMode())
  {
  case 0:
    return CSpotlight::SLS_RANDOM;
  case 1:
    if (m_iSteps % CSpotlight::CHECK_PERIOD == 0 && m_pOwner->findVisibleTarget(CSpotlight::VISIBILITY_LIMIT))
      return CSpotlight::SLS_SEARCH;
    return CSpotlight::SLS_IDLE;
  default:
    return CSpotlight::SLS_IDLE;
  }
}

CSLRandomSearch::CSLRandomSearch(CSpotlight* owner) : CState(CSpotlight::SLS_RANDOM, owner) {}

void CSLRandomSearch::enter(std::int32_t)
{
  // Zero change steps make the first update draw both offset and base.
  m_iSteps = m_iOffsetChange = m_iBaseChange = 0;
}

void CSLRandomSearch::update(float)
{
  ++m_iSteps;
  m_pOwner->holdVehicle();
  m_pOwner->setLit(true);
  const Vec3d lamp = m_pOwner->getLampPosition();
  if (m_iSteps >= m_iOffsetChange)
  {
    m_iOffsetChange = nextChange(*m_pOwner, m_iSteps, 100, 50);
    m_Offset = m_pOwner->hasTargetArea() ? randomAreaPoint(*m_pOwner) - lamp : randomCube(*m_pOwner);
  }
  if (m_iSteps >= m_iBaseChange)
  {
    m_iBaseChange = nextChange(*m_pOwner, m_iSteps, 200, 250);
    if (m_pOwner->hasTargetArea())
      m_Base = unit(randomAreaPoint(*m_pOwner) - lamp, m_Base);
    else
    {
      const double x = spread(*m_pOwner);
      // With the height fixed at 1 and both sides within -1..1, the base stays at least about 35
      // degrees above the horizon, as at (1, 1, 1).
      m_Base = unit(Vec3d{x, 1.0, spread(*m_pOwner)}, m_Base);
    }
  }
  aimAlong(*m_pOwner, m_Offset, m_Base, SWEEP_CONE);
}

std::int32_t CSLRandomSearch::evaluate()
{
  if (m_pOwner->isDaylight())
    return CSpotlight::SLS_IDLE;
  if (m_iSteps % CSpotlight::CHECK_PERIOD == 0 && m_pOwner->findVisibleTarget(CSpotlight::VISIBILITY_LIMIT))
    return CSpotlight::SLS_SEARCH;
  return CSpotlight::SLS_RANDOM;
}

CSLSearch::CSLSearch(CSpotlight* owner) : CState(CSpotlight::SLS_SEARCH, owner) {}

void CSLSearch::enter(std::int32_t)
{
  m_iSteps = m_iChange = m_iMisses = 0;
  m_fCloseness = 0.0;
  m_Base = m_pOwner->getLastTracking();
  // An aircraft left by a lost track becomes the candidate again: no new look is made for 150
  // steps, and closeness 1 shuts the cone so the beam starts straight on it. Without one, the
  // first update looks at once.
  m_iCandidate = m_pOwner->getTarget();
  m_pOwner->setTarget(-1);
  if (m_iCandidate != -1)
  {
    m_iChange = CANDIDATE_HOLD;
    m_fCloseness = 1.0;
  }
}

void CSLSearch::renewOffset()
{
  if (!m_pOwner->hasTargetArea())
  {
    m_Offset = randomCube(*m_pOwner);
    return;
  }
  const double m = double(m_pOwner->random()) / RAND_SCALE;
  // The square pushes the points toward the rim: m = 0.5 still reaches 0.75 of the radius.
  const double reach = double(m_pOwner->getAreaRadius()) * (1.0 - m * m);
  const Vec3d way = unit(randomCube(*m_pOwner), Vec3d{1.0, 0.0, 0.0});
  m_Offset = unit(m_pOwner->getAreaCentre() + way * reach - m_pOwner->getLampPosition(), Vec3d{1.0, 0.0, 0.0});
}

void CSLSearch::update(float dt)
{
  ++m_iSteps;
  m_pOwner->holdVehicle();
  m_pOwner->setLit(true);
  if (m_iSteps >= m_iChange)
  {
    m_iChange = nextChange(*m_pOwner, m_iSteps, 100, 50);
    renewOffset();
    if (CPhysicsBody* found = m_pOwner->findVisibleTarget(CSpotlight::VISIBILITY_LIMIT))
    {
      m_iCandidate = found->getId();
      m_iMisses = 0;
    }
    else
    {
      ++m_iMisses;
      m_iCandidate = -1;
    }
  }
  if (CPhysicsBody* candidate = m_pOwner->resolveAircraft(m_iCandidate))
  {
    const Vec3d to = candidate->getWorldPosition() + Math::toDouble(candidate->getWorldVelocity()) * double(dt) -
                     m_pOwner->getLampPosition();
    const double distance = Math::length(to);
    m_Base = unit(to, m_Base);
    // At 500 m with a search radius of 2000 m near is 0.75, and closeness covers 0.008 of the gap
    // per step, so the first step from 0 gives 0.006. It is kept when the candidate goes, so the
    // cone does not jump open.
    const double near = std::clamp(1.0 - distance / double(m_pOwner->getSearchRadius()), 0.0, 1.0);
    m_fCloseness += (near - m_fCloseness) * CLOSING;
  }
  else
    m_iCandidate = -1;
  // Closeness 0.5 leaves a quarter of the search angle.
  const double open = 1.0 - m_fCloseness;
  aimAlong(*m_pOwner, m_Offset, m_Base, open * open * double(m_pOwner->getSearchAngle()));
}

std::int32_t CSLSearch::evaluate()
{
  if (m_pOwner->isDaylight())
    return CSpotlight::SLS_IDLE;
  // The candidate only opens this check; the aircraft taken is the best scored one and may be
  // another. It is stored before the change because the track state reads its target from the
  // owner.
  if (m_iCandidate != -1)
    if (CPhysicsBody* best = m_pOwner->findBestTarget())
    {
      m_pOwner->setTarget(best->getId());
      return CSpotlight::SLS_TRACK;
    }
  // The ninth failed look in a row gives up.
  return m_iMisses <= MAX_MISSES ? CSpotlight::SLS_SEARCH : CSpotlight::SLS_IDLE;
}

CSLTrack::CSLTrack(CSpotlight* owner) : CState(CSpotlight::SLS_TRACK, owner) {}

void CSLTrack::enter(std::int32_t)
{
  m_bLost = false;
  m_iSteps = m_iMisses = 0;
}

void CSLTrack::update(float dt)
{
  ++m_iSteps;
  m_pOwner->holdVehicle();
  m_pOwner->setLit(true);
  CPhysicsBody* target = m_pOwner->resolveAircraft(m_pOwner->getTarget());
  if (!target ||
      (m_pOwner->hasTargetArea() && Math::distance(target->getWorldPosition(), m_pOwner->getAreaCentre()) >
                                      AREA_MARGIN * double(m_pOwner->getAreaRadius())))
  {
    m_bLost = true;
    return;
  }
  float visibility = 0.0f;
  // The negated tests count a NaN as a miss too. Misses add up over the whole track and a good
  // step does not clear them; on a missed step the desired direction stays as it was.
  if (!(m_pOwner->getTargetScore(*target, visibility) > 0.0001f))
    ++m_iMisses;
  else if (!(m_pOwner->getElevationTo(*target) > m_pOwner->getMinZAngle()))
    ++m_iMisses;
  else if (visibility > LIT_BY_OTHERS)
  {
    // A draw below 80 comes about once in 410 steps, so an aircraft already lit well enough is let
    // go after a random time, not at once.
    if (m_pOwner->random() < DROP_BELOW)
      m_bLost = true;
  }
  else
  {
    Vec3d to = target->getWorldPosition() + Math::toDouble(target->getWorldVelocity()) * double(dt) -
               m_pOwner->getLampPosition();
    to.y = std::max(to.y, 0.0);
    const double length = Math::length(to);
    if (length > 0.0)
    {
      m_pOwner->setDesiredDirection(to);
      m_pOwner->setLastTracking(to * (1.0 / length));
    }
  }
  if (m_iMisses > MAX_MISSES)
    m_bLost = true;
}

std::int32_t CSLTrack::evaluate()
{
  if (m_pOwner->isDaylight())
    return CSpotlight::SLS_IDLE;
  return m_bLost ? CSpotlight::SLS_SEARCH : CSpotlight::SLS_TRACK;
}
} // namespace SimulationSystem
