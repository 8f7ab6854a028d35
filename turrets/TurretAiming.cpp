/*
 * Steers a turret by turning a target or a given direction into one signed speed command per axis
 * of the current position. Setting a target clears two flags, and the next aim() then solves the
 * shot with error, lead and drag, applies the turret's sector limits, and walks the axes to write
 * their commands. Setting a direction skips the solving step but not the limits. The solve writes
 * its error offset back into the stored target position, so it must run once per target update.
 * The same sector tests also tell which position can reach a point.
 */
#include "turrets/TurretAiming.h"

#include "interfaces/math/VectorCasts.h"
#include "turrets/Turret.h"

#include "effects/ordnance/BulletReader.h"
#include "effects/ordnance/FiringTable.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/MissionManager.h"
#include "crew/bot/Bot.h"
#include "turrets/TurretsMachineGun.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace SimulationSystem
{
namespace
{
// Half the sea-level air density, kg/m³.
constexpr float HALF_AIR_DENSITY = 0.6125f;
constexpr double TWO_PI = 6.283185307179586;
constexpr double DEGREE = 0.017453293;
// Radians, compared with acos results: the gun settles at rest within DEGREE but is held there up
// to this wider angle, so small changes of direction do not restart it.
constexpr double REST_NEAR = 0.08726646502812703;
constexpr double SETTLED_ERROR = 0.034906585;
constexpr double NO_MOVE_FAR = 1.3962634404500325;
// sin of the elevation stays below 1: a vertical shot has no finite height for its distance.
constexpr double MAX_ELEVATION_SINE = 0.9999;
// Maps a signed 32-bit draw to about -1..1: -2147483648 gives 1.0.
constexpr double ERROR_DRAW_SCALE = -4.656613e-10;
using Vec3d = CTurretAiming::Vec3d;

// A zero vector comes back unchanged, which avoids a division by zero; callers must then expect a
// result that is not of unit length.
Vec3d normalized(const Vec3d& v)
{
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0 ? Vec3d{v.x / length, v.y / length, v.z / length} : v;
}

double dot(const Vec3d& a, const Vec3d& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

double signedAngle(const Vec3d& a, const Vec3d& b, const Vec3d& n)
{
  return signedAngleRadians(Math::toFloat(a), Math::toFloat(b), Math::toFloat(n));
}

// Drops the height first, so the result is heading only, measured from +x in whatever frame v is
// given in.
double yawOf(const Vec3d& v)
{
  return signedAngle(normalized({v.x, 0.0, v.z}), {1.0, 0.0, 0.0}, {0.0, -1.0, 0.0});
}

// The horizontal length stands in for x, so the result does not depend on heading. Positive is up,
// matching the sin(limit) height that clampToSectorLimit rebuilds.
double pitchOf(const Vec3d& v)
{
  return signedAngle(normalized({std::hypot(v.x, v.z), v.y, 0.0}), {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0});
}

// A world direction in the frame of m's rows, and back (rotation only).
Vec3d toFrame(const Vec3d& d, const Matrix4d& m)
{
  return {dot(d, m.getRow3(0)), dot(d, m.getRow3(1)), dot(d, m.getRow3(2))};
}

Vec3d fromFrame(const Vec3d& v, const Matrix4d& m)
{
  // Row-vector product: each component of v scales one row of m. The (&r.x)[c] indexing relies on
  // x, y and z lying next to each other in memory.
  Vec3d r{};
  for (int c = 0; c < 3; ++c)
    (&r.x)[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c];
  return r;
}

// Unlike fromFrame, adds row 3, the translation, so use it for positions and never for directions.
Vec3d mapPoint(const Vec3d& p, const Matrix4d& m)
{
  Vec3d r = fromFrame(p, m);
  return {r.x + m.m[3][0], r.y + m.m[3][1], r.z + m.m[3][2]};
}

// The band of axis values a dependent axis allows for its next one, from the previous one's value g.
void dependencyBand(double g, double h, double& lo, double& hi)
{
  // The two axes may differ by at most 0.5 across the middle. With g = 0.8 and h = 0.1 the lower
  // bound is 0.3, so h falls outside; with h = 0.4 the bound is h itself and it passes. The upper
  // bound mirrors this: g = 0.2 and h = 0.9 give 0.7.
  lo = (g > 0.5 && h < 0.5) ? (h <= g - 0.5 ? std::min(g - 0.5, 0.5) : h) : 0.0;
  hi = (g < 0.5 && h > 0.5) ? (g + 0.5 >= 0.5 ? std::min(h, g + 0.5) : 0.5) : 1.0;
}

bool isGroundType(std::int32_t type)
{
  return (type >= 4 && type <= 8) || type == 36 || type == 37;
}

// A negative or too large id means that there is no link, and gives null.
const CTurretsAxis* linkedAxis(const CTurretsPos& pos, std::int32_t id)
{
  return id >= 0 && id < std::int32_t(pos.getAxes().size()) ? &pos.getAxes()[std::size_t(id)] : nullptr;
}
} // namespace

// Inverts by cofactors: the transposed cofactor matrix is built first, then divided by the
// determinant.
Matrix4d invertMatrix4(const Matrix4d& m)
{
  const double* a = &m.m[0][0];
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The first row of m times the first column of inv gives the determinant, so no separate
  // expansion is needed. If it is exactly zero, the caller gets m back with no other sign of
  // failure.
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (det == 0.0)
    return m;
  Matrix4d r;
  for (int i = 0; i < 16; ++i)
    (&r.m[0][0])[i] = inv[i] / det;
  return r;
}

// The turret must not be null, as it is read at once for its limits and selected gun. Without a
// gun, the firing table comes from the turret's own targeting script.
CTurretAiming::CTurretAiming(CTurret* turret) : m_pTurret(turret)
{
  setSectorLimits(turret->getSectorLimits());
  const std::int32_t g = turret->getSelectedGun();
  if (const CTurretsGun* gun = turret->getPosGun(g))
  {
    selectFiringTable(g, gun->getAmmunitionSetIndex());
    return;
  }
  m_pFiringTable = std::make_unique<SFiringTable>();
  m_pFiringTable->load(turret->getTargetingScript());
}

// Defined here because destroying the unique_ptr needs the complete SFiringTable type, which this
// file includes.
CTurretAiming::~CTurretAiming() = default;

// Reloads only when the gun or ammunition set differs from the loaded pair. An empty path keeps
// the old table and the old pair, so a later call tries again.
void CTurretAiming::selectFiringTable(std::int32_t g, std::int32_t set)
{
  if (m_pFiringTable && m_iFiringTableGun == g && m_iFiringTableSet == set)
    return;
  const CTurretsGun* gun = m_pTurret->getPosGun(g);
  const std::string path = gun ? gun->getParallaxConfigName(set) : std::string(m_pTurret->getTargetingScript());
  if (!path.empty())
  {
    m_pFiringTable = std::make_unique<SFiringTable>();
    m_pFiringTable->load(path.c_str());
    m_iFiringTableGun = g;
    m_iFiringTableSet = set;
  }
  // From here on each early return leaves the previous drag factor in place, while the table may
  // already be the new one.
  if (!gun || gun->getBulletConfigName(set).empty())
    return;
  IObjectWorld* world = m_pTurret->getWorld();
  const std::string first = gun->getFirstBulletConfigName();
  const CFGREADER* config = world && !first.empty() ? world->getObjectConfig(first.c_str()) : nullptr;
  // The drag factor is deceleration per speed squared. A coefficient of 0.3, an area of 0.0001 and
  // a mass of 0.01 give 0.3 * 0.6125 * 0.0001 / 0.01 = 0.0018375.
  TVK::BulletParameters bullet;
  if (!config || !readBulletParameters(&bullet, config))
    return;
  // A massless bullet gives no drag correction.
  m_fDragFactor = bullet.m_fMass > 0.0f ? bullet.m_fCx0 * HALF_AIR_DENSITY * bullet.m_fArea / bullet.m_fMass : 0.0f;
}

void CTurretAiming::setTarget(const Vec3d& position, const Vec3f& velocity, std::int32_t type)
{
  m_TargetPosition = position;
  m_TargetVelocity = {velocity.x, velocity.y, velocity.z};
  m_iTargetType = type;
  // Both flags must fall together: a new solution replaces the aim direction, so the sector limits
  // have to be applied to it again.
  m_bSolutionValid = false;
  m_bAxisTargetsValid = false;
}

void CTurretAiming::setAimDirection(const Vec3f& direction)
{
  m_AimDirection = {direction.x, direction.y, direction.z};
  // Marks the direction as already solved, so aim() does not overwrite it from the target; only
  // the limits are still due.
  m_bSolutionValid = true;
  m_bAxisTargetsValid = false;
}

// Aims along the current position's own rest direction instead of at the target. Both flags end up
// set, so a later aim() neither solves nor limits again until a setter clears them. The result is
// the flag that getAimDirection fills in.
bool CTurretAiming::updateAimPoint()
{
  const CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos)
    return false;
  std::uint8_t kept = 0;
  const Vec3d& rest = pos->getAimDirection(&kept);
  m_AimDirection = fromFrame(rest, m_pTurret->getFrameMatrix());
  m_SolutionDirection = m_AimDirection;
  applySectorLimits();
  m_bSolutionValid = true;
  m_bAxisTargetsValid = true;
  return kept != 0;
}

void CTurretAiming::newAimError(float scale)
{
  // The current blend becomes the new start before the clock is reset, so the error moves on
  // without a jump. Halfway from 0 to 0.8, the new start is 0.4.
  const float g = m_fErrorBlendTime > 0.0f ? m_fErrorElapsed / m_fErrorBlendTime : 1.0f;
  m_dErrorStartA = (1.0 - g) * m_dErrorStartA + g * m_dErrorTargetA;
  m_dErrorStartB = (1.0 - g) * m_dErrorStartB + g * m_dErrorTargetB;
  m_fErrorElapsed = 0.0f;
  MissionManagerSpace::CPhysicsRandom& random = physicsRandom(m_pTurret->getWorld());
  // Each call takes two steps from the world's shared random generator, A before B; changing the
  // number or order of draws changes what later users of it receive.
  m_dErrorTargetA = double(std::int32_t(random.step())) * ERROR_DRAW_SCALE;
  m_dErrorTargetB = double(std::int32_t(random.step())) * ERROR_DRAW_SCALE;
  m_fErrorScale = scale;
  m_bErrorDrawn = true;
}

// Returns the aiming error as a world offset at the target, and advances the blend clock by dt as
// a side effect. Before the first draw the offset is zero.
Vec3d CTurretAiming::computeAimErrorOffset(float dt)
{
  const CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos || !m_bErrorDrawn)
    return {};
  Vec3d sight{};
  // Other gun types leave the sight at zero, so the distance is then measured from the position's
  // origin.
  if (const auto* gun = dynamic_cast<const CTurretsMachineGun*>(m_pTurret->getPosGun(m_pTurret->getSelectedGun())))
    sight = {gun->getGunsightPosition().x, gun->getGunsightPosition().y, gun->getGunsightPosition().z};
  const Vec3d m = mapPoint(sight, pos->m_WorldMatrix);
  m_fErrorElapsed = m_fErrorElapsed < m_fErrorTimeLimit ? m_fErrorElapsed + dt : m_fErrorTimeLimit;
  const double j = m_fErrorBlendTime > 0.0f ? m_fErrorElapsed / m_fErrorBlendTime : 1.0;
  const Vec3d toTarget = m_TargetPosition - m;
  const double dist = std::sqrt(dot(toTarget, toTarget));
  const Vec3d f = normalized(toTarget);
  Vec3d side{}, up{};
  // Builds two directions across the line of sight. Close to vertical, the horizontal part of f is
  // too short to give a stable side vector, so up is derived first from x and y instead.
  if (std::fabs(f.y) < 0.99)
  {
    side = normalized({-f.z, 0.0, f.x});
    up = Math::cross(side, f);
  }
  else
  {
    up = normalized({-f.y, f.x, 0.0});
    side = Math::cross(up, f);
  }
  const CPhysicsBody* parent = m_pTurret->getParentBody();
  const Vec3f carrier = parent ? parent->getWorldVelocity() : Vec3f{};
  // Only motion across the line of sight counts, taken relative to the carrier: a target flying
  // straight at the gun adds nothing to the base error.
  const Vec3d relative = _3DMath::ProjectOnFace(m_TargetVelocity, f) -
                         _3DMath::ProjectOnFace(Vec3d{carrier.x, carrier.y, carrier.z}, f);
  const double c = std::sqrt(dot(relative, relative)) * m_fErrorSpeedFactor + m_fErrorBase;
  const double angleA = c * ((1.0 - j) * m_dErrorStartA + j * m_dErrorTargetA) * m_fErrorScale;
  const double angleB = c * ((1.0 - j) * m_dErrorStartB + j * m_dErrorTargetB) * m_fErrorScale;
  // The error angles are in degrees, and tan times distance turns them into a shift at the target:
  // 1 degree at 1000 gives about 17.5.
  return up * (std::tan(angleA * DEGREE) * dist) + side * (std::tan(angleB * DEGREE) * dist);
}

// Sets the aim direction in two passes: the first table lookup gives the flight time for the lead,
// the second the elevation for the predicted point.
void CTurretAiming::computeSolution(const Vec3d& pivot, float dt)
{
  Vec3d offset = computeAimErrorOffset(dt);
  if (m_iTargetType == 2)
    offset = offset * double(m_fAerostatFactor);
  else if (isGroundType(m_iTargetType))
    offset = offset * double(m_fGroundFactor);
  // The offset stays in the stored position, so another solve without a new setTarget would add a
  // second one. The m_bSolutionValid check in aim() prevents that.
  m_TargetPosition = m_TargetPosition + offset;
  // The straight line is stored first, so a missing table or a failed lookup still leaves a usable
  // direction.
  m_AimDirection = normalized(m_TargetPosition - pivot);
  const Vec3d line = m_TargetPosition - pivot;
  double elevation = 0.0, time = 0.0;
  if (!m_pFiringTable || !m_pFiringTable->lookup(std::hypot(line.x, line.z), line.y, elevation, time))
    return;
  Vec3d predicted = m_TargetPosition + m_TargetVelocity * time;
  const Vec3f v = m_pTurret->getRootBody()->getWorldVelocity();
  const Vec3d velocity{v.x, v.y, v.z};
  const double speed2 = dot(velocity, velocity);
  // Shifts the point against the root body's own velocity by half the drag deceleration times time
  // squared. At speed 100, factor 0.002 and time 2 that is 10000 * 0.002 * 4 * 0.5 = 40.
  if (speed2 > 0.0)
    predicted = predicted - normalized(velocity) * (speed2 * m_fDragFactor * time * time * 0.5);
  Vec3d aim = predicted - pivot;
  double second = 0.0, secondTime = 0.0;
  // If the predicted point is outside the table, the first pass's elevation is kept.
  if (m_pFiringTable->lookup(std::hypot(aim.x, aim.z), aim.y, second, secondTime))
    elevation = second;
  // The table gives degrees, converted here to radians. The next step is distance times the
  // tangent, written through the sine: 30 degrees gives s = 0.5 and a height of 0.577 times the
  // distance. Only y is replaced, so the lead in heading stays.
  const double s = std::clamp(std::sin(elevation * 3.1415927 * 0.0055555557), -MAX_ELEVATION_SINE, MAX_ELEVATION_SINE);
  aim.y = std::hypot(aim.x, aim.z) * s / std::sqrt(1.0 - s * s);
  m_AimDirection = normalized(aim);
}

void CTurretAiming::aim(float dt)
{
  CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos || (m_pTurret->isStopIfAimingProhibited() && !m_pTurret->isAimingAllowed()))
    return;
  const Vec3d pivot = mapPoint(pos->getSightPosition(), pos->m_WorldMatrix);
  if (!m_bSolutionValid)
  {
    computeSolution(pivot, dt);
    m_bSolutionValid = true;
  }
  // Copied before the limits are applied, so on a pass that applies them getGunAngles compares the
  // gun with the direction wanted, not the one allowed.
  m_SolutionDirection = m_AimDirection;
  if (!m_bAxisTargetsValid)
  {
    applySectorLimits();
    m_bAxisTargetsValid = true;
  }
  // A disabled turret still solves and limits, but its speed commands keep their last values.
  if (!m_bEnabled)
    return;
  std::uint8_t kept = 0;
  const Vec3d rest = normalized(fromFrame(pos->getAimDirection(&kept), pos->m_WorldMatrix));
  const double x = dot(rest, m_SolutionDirection);
  bool aligned = false, skip = false;
  const auto* gunner = dynamic_cast<const CBot*>(m_pTurret->getCrewMember());
  if (gunner && !m_pTurret->isPositionChanging() && (!gunner->isAiming() || m_pTurret->anyPosHasAimPoint()))
  {
    // Aligned means that the wanted direction is within one degree of the rest direction; the axes
    // then go to their stored rest values instead of following the direction.
    aligned = x > 0.0 && std::acos(std::min(x, 1.0)) < DEGREE;
    float yaw = 0.0f, pitch = 0.0f;
    if (m_bRestSettled && x > 0.0 && std::acos(std::min(x, 1.0)) < REST_NEAR && getGunAngles(yaw, pitch) &&
        std::max(std::fabs(yaw), std::fabs(pitch)) < SETTLED_ERROR)
      skip = true;
  }
  // PLACEHOLDER: the gunner AI's hold (its posture request) waits for the gunner AI.
  if (!skip)
    m_bRestSettled = false;
  // Leaving the commands untouched works because settling required that no axis moved, and
  // commandAxis writes zero in that case.
  if (skip)
    return;
  bool moving = false;
  // The call stands before || so that every axis gets its command even after one has reported
  // movement; swapping the operands would skip the rest.
  for (std::size_t i = pos->getAxes().size(); i-- > 0;)
    moving = commandAxis(*pos, i, aligned, dt) || moving;
  if (!m_bRestSettled)
    m_bRestSettled = !moving && aligned;
  else if (moving)
    m_bRestSettled = false;
}

// Writes the signed share of speed for axis i and returns whether it still has to move. The target
// value comes from the rest value or the wanted direction, then passes the link, range and
// slow-down rules.
bool CTurretAiming::commandAxis(CTurretsPos& pos, std::size_t i, bool aligned, float dt)
{
  CTurretsAxis& axis = pos.getAxes()[i];
  double& command = pos.m_SpeedCommands[i];
  const CTurretsAxis* next = linkedAxis(pos, axis.m_iNextLinkedId);
  if (next)
  {
    // Looks ahead to the linked axis: if its target falls outside the band that its previous axis
    // allows, this axis must move again, so its hold is released.
    const double hc = axisTargetForDirection(pos, std::size_t(next - pos.getAxes().data()), m_AimDirection);
    const CTurretsAxis* q = linkedAxis(pos, next->m_iPrevLinkedId);
    if (q && next->m_bDependFromPrevious)
    {
      double lo = 0.0, hi = 1.0;
      dependencyBand(q->m_dValue, hc, lo, hi);
      if (hc < lo || hc > hi)
        axis.m_bLinkedAligned = false;
    }
  }
  // Once aligned with its linked axis, this axis stands still until the look-ahead above releases
  // it. Going to rest overrides the hold.
  if (axis.m_bLinkedAligned && !aligned)
  {
    command = 0.0;
    return false;
  }
  // During a position change the rest direction replaces the target's direction, also for the axes
  // handled after this one.
  if (m_pTurret->isPositionChanging())
    updateAimPoint();
  const double cur = axis.m_dValue;
  double e = axis.m_dRestValue;
  if (!aligned)
  {
    e = axisTargetForDirection(pos, i, m_AimDirection);
    const CTurretsAxis* q = linkedAxis(pos, axis.m_iPrevLinkedId);
    // Same rule as dependencyBand, but here the target itself is moved to the nearest allowed
    // value: a previous axis at 0.9 turns a target of 0.1 into 0.4.
    if (q && axis.m_bDependFromPrevious)
    {
      const double g = q->m_dValue;
      if (g > 0.5 && e < 0.5 && e <= g - 0.5)
        e = std::min(g - 0.5, 0.5);
      else if (g < 0.5 && e > 0.5)
        e = g + 0.5 < 0.5 ? 0.5 : std::min(e, g + 0.5);
    }
  }
  // A cycled axis may keep a value beyond 0..1, which stands for turning on through the end of its
  // range.
  if (!axis.m_bIsCycled)
    e = std::clamp(e, 0.0, 1.0);
  double diff = std::fabs(e - cur);
  // With the direction too far from the axis's forward row, a zero difference brings the command
  // to zero at any positive rate, although movement is still reported.
  if (!axis.m_bIsCycled && axis.m_bNoMoveFar &&
      std::acos(std::clamp(dot(normalized(m_AimDirection), normalized(axis.m_WorldMatrix.getRow3(0))), -1.0, 1.0)) > NO_MOVE_FAR)
    diff = 0.0;
  double speed = axis.getEffectiveSpeed();
  const double range = axis.m_dMax - axis.m_dMin;
  double band = axis.m_dAngularSpeed > 0.0 ? axis.m_dPrecisionAngle / axis.m_dAngularSpeed * speed : 0.0;
  const auto* gunner = dynamic_cast<const CBot*>(m_pTurret->getCrewMember());
  const bool artificial = !gunner || gunner->isControllerArtificial();
  const CPhysicsBody* parent = m_pTurret->getParentBody();
  const Vec3f carrier = parent ? parent->getWorldVelocity() : Vec3f{};
  const double carrier2 = double(carrier.x) * carrier.x + double(carrier.y) * carrier.y + double(carrier.z) * carrier.z;
  // A moving target or carrier leaves an artificial gunner no slow-down band.
  if (artificial && (dot(m_TargetVelocity, m_TargetVelocity) >= 3.0 || carrier2 >= 1.0))
    band = 0.0;
  // Turns the slow-down band from an angle into a share of the range, the unit of diff. A zero
  // range gives no band.
  band = range != 0.0 ? band / range : 0.0;
  double u = 1.0;
  if (band <= diff || band <= 0.0001)
    axis.updateSlowFlag(float(speed * 10.0));
  else
  {
    // Slows in proportion to the remaining way, but never below one percent, so the axis still
    // arrives. A band of 0.02 and a difference of 0.005 give 0.25.
    u = std::max(diff / band, 0.01);
    speed *= u;
    axis.updateSlowFlag(float(speed));
  }
  const double rate = range != 0.0 ? speed / range : 0.0;
  // Shortens the last step so that the axis does not run past its target: with 0.01 possible in
  // this step and 0.004 left, r is 0.4.
  const double r = diff < dt * rate ? diff / (dt * rate) : 1.0;
  bool moving = false;
  command = 0.0;
  if (e < cur - 1e-6)
  {
    command = -(r * u);
    moving = true;
  }
  else if (e > cur + 1e-6)
  {
    command = r * u;
    moving = true;
  }
  // Set after the command is written, so the hold starts with the next call.
  if (next && std::fabs(linkedAxisAngle(axis, *next)) < DEGREE)
    axis.m_bLinkedAligned = true;
  return moving;
}

// Returns the axis value, in shares of its range, at which the axis would point along direction.
// The result is not clamped; commandAxis does that.
double CTurretAiming::axisTargetForDirection(const CTurretsPos& pos, std::size_t i, const Vec3d& direction) const
{
  const CTurretsAxis& axis = pos.getAxes()[i];
  Matrix4d w = axis.m_WorldMatrix;
  w.m[3][0] = w.m[3][1] = w.m[3][2] = 0.0;
  // Clearing the translation leaves a pure direction transform, and the full inverse also holds
  // for rows that are not of unit length.
  const Vec3d local = normalized(fromFrame(direction, invertMatrix4(w)));
  // Removes the part along the axis, which turning about it cannot change.
  const Vec3d p = normalized(_3DMath::ProjectOnFace(local, axis.m_Axis));
  // Our axis matrices turn right-handed about the axis, the signed angle left-handed: the turn
  // from the gun to the direction is its negative.
  double d = signedAngle(p, {1.0, 0.0, 0.0}, axis.m_Axis);
  const double range = axis.m_dMax - axis.m_dMin;
  if (!axis.m_bIsCycled)
  {
    const double g = axis.angle() + d;
    // Half of the arc that the axis cannot enter. A target past the middle of that arc is nearer
    // to the other stop: with limits -1..1, h is 2.14, so a target at -3.9 becomes 2.38 and later
    // clamps to the upper stop.
    const double h = (TWO_PI - range) * 0.5;
    if (g < axis.m_dMin && axis.m_dMin - g > h)
      d += TWO_PI;
    else if (g > axis.m_dMax && g - axis.m_dMax > h)
      d -= TWO_PI;
  }
  // The step is given in degrees. Truncation goes toward zero, so an axis with 1-degree steps
  // turns 2 for a wanted 2.7 and stays put below 1.
  const double step = axis.m_dAimingStep * 0.017453292;
  if (axis.m_bHasAimingStep && step > 0.001)
    d = step * std::trunc(d / step);
  return axis.m_dValue + (range != 0.0 ? d / range : 0.0);
}

// Angle between the forward rows of two linked axes, measured about the axis of p in world space.
// commandAxis uses only its size.
double CTurretAiming::linkedAxisAngle(const CTurretsAxis& p, const CTurretsAxis& c)
{
  const Vec3d w = normalized(fromFrame(p.m_Axis, p.m_WorldMatrix));
  const Vec3d a = normalized(_3DMath::ProjectOnFace(p.m_WorldMatrix.getRow3(0), w));
  const Vec3d b = normalized(_3DMath::ProjectOnFace(c.m_WorldMatrix.getRow3(0), w));
  return signedAngle(a, b, w);
}

// Each record holds a yaw range, then the lowest and highest pitch allowed in it. Returns true
// only if a was changed.
bool CTurretAiming::clampToSectorLimit(double yaw, double pitch, Vec3d& a) const
{
  for (const auto& record : m_SectorLimits)
  {
    if (!(record[0] <= yaw && yaw < record[1] && (pitch <= record[2] || pitch >= record[3])))
      continue;
    // The first record that matches ends the search, and a pitch within the tolerance counts as
    // inside, so a direction already on the limit is not clamped again.
    if (record[2] - SECTOR_TOLERANCE <= pitch && pitch <= record[3] + SECTOR_TOLERANCE)
      return false;
    const double limit = pitch > record[3] + SECTOR_TOLERANCE ? record[3] : record[2];
    // Keeps the heading of a and replaces only its pitch: with a highest pitch of 0.5, an aim at
    // 0.8 comes back at 0.5.
    const Vec3d heading = normalized({a.x, 0.0, a.z});
    a = normalized(heading * std::cos(limit) + Vec3d{0.0, std::sin(limit), 0.0});
    return true;
  }
  return false;
}

void CTurretAiming::applySectorLimits()
{
  const CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos || m_SectorLimits.empty())
    return;
  const Matrix4d frame = m_pTurret->getFrameMatrix();
  Vec3d a = toFrame(m_AimDirection, frame);
  const Vec3d g = toFrame(pos->getWorldGunMatrix().getRow3(0), frame);
  const double gy = yawOf(g), gp = pitchOf(g), ay = yawOf(a);
  double ap = pitchOf(a);
  bool clamped = false;
  auto test = [&](double yaw, double pitch) {
    if (!clampToSectorLimit(yaw, pitch, a))
      return;
    ap = pitchOf(a);
    clamped = true;
  };
  // Checks the aim pitch at the gun's present yaw as well as at the target yaw, so the gun is not
  // sent to a pitch barred where it now stands. The first check is repeated because the second may
  // have changed ap.
  test(gy, ap);
  test(ay, ap);
  test(gy, ap);
  test(gy, gp);
  if (clamped)
    m_AimDirection = fromFrame(a, frame);
}

// Has no tolerance, unlike the clamp: inside a record's yaw range, a pitch equal to either limit
// fails. With no records, every direction passes.
bool CTurretAiming::passesSectorLimits(const Vec3d& direction) const
{
  const Vec3d local = toFrame(direction, m_pTurret->getFrameMatrix());
  const double y = yawOf(local), p = pitchOf(local);
  return std::none_of(m_SectorLimits.begin(), m_SectorLimits.end(), [y, p](const auto& record) {
    return record[0] < y && y < record[1] && (p <= record[2] || p >= record[3]);
  });
}

bool CTurretsPos::isInAimSector(const Math::Vector<3, double>& direction) const
{
  const double norm = std::sqrt(double(m_AimSector[0]) * m_AimSector[0] + double(m_AimSector[1]) * m_AimSector[1] +
                                double(m_AimSector[2]) * m_AimSector[2] + double(m_AimSector[3]) * m_AimSector[3]);
  // A sector of all zeros means no restriction.
  if (norm < 0.001)
    return true;
  auto wrap = [](double x) { return x < 0.0 ? x + TWO_PI : x >= TWO_PI ? x - TWO_PI : x; };
  const Vec3d local = toFrame(direction, m_WorldMatrix);
  // Measuring from the start of the sector lets it cross zero. From 6.0 to 0.5 the width is 0.783,
  // and a yaw of 0.2 lies 0.483 in, so it is inside.
  const double y = wrap(yawOf(local) - m_AimSector[0]);
  const double p = wrap(pitchOf(local) - m_AimSector[2]);
  if (y >= wrap(double(m_AimSector[1]) - m_AimSector[0]))
    return false;
  return p < wrap(double(m_AimSector[3]) - m_AimSector[2]);
}

bool CTurretAiming::canPosAimAt(const CTurretsPos* pos, const Vec3d& point) const
{
  if (!pos)
    return false;
  // Measured from the sight of the position being tested, which need not be the current one.
  const Vec3d direction = normalized(point - mapPoint(pos->getSightPosition(), pos->m_WorldMatrix));
  return pos->isInAimSector(direction) && passesSectorLimits(direction);
}

// The first position that fits wins, so their order is a priority. A single position is returned
// untested, and -1 means none.
std::int32_t CTurretAiming::findPosIndexForTarget(const Vec3d& point) const
{
  const auto& positions = m_pTurret->getPositions();
  if (positions.empty())
    return -1;
  if (positions.size() == 1)
    return 0;
  for (std::size_t i = 0; i < positions.size(); ++i)
    if (canPosAimAt(&positions[i], point))
      return std::int32_t(i);
  return -1;
}

// Null means that none of several positions can reach the point. With one or none, the current
// position is returned without a test.
const CTurretsPos* CTurretAiming::findPosForTarget(const Vec3d& point) const
{
  if (m_pTurret->getPositions().size() <= 1)
    return m_pTurret->getCurrentPos();
  const std::int32_t index = findPosIndexForTarget(point);
  return index >= 0 ? &m_pTurret->getPositions()[std::size_t(index)] : nullptr;
}

// Unlike the two searches above, this tests a lone position too, so it can be false where they
// still return one.
bool CTurretAiming::canAnyPosAimAt(const Vec3d& point) const
{
  const auto& positions = m_pTurret->getPositions();
  return std::any_of(positions.begin(), positions.end(), [&](const CTurretsPos& pos) { return canPosAimAt(&pos, point); });
}

// Gives the remaining turn from the gun to the solution direction, in radians about the world
// axes. Both outputs are zero when there is no current position.
bool CTurretAiming::getGunAngles(float& yaw, float& pitch) const
{
  const CTurretsPos* pos = m_pTurret->getCurrentPos();
  yaw = pitch = 0.0f;
  if (!pos)
    return false;
  const Vec3d g = pos->getWorldGunMatrix().getRow3(0);
  const Vec3d& s = m_SolutionDirection;
  yaw = float(signedAngle(normalized({g.x, 0.0, g.z}), normalized({s.x, 0.0, s.z}), {0.0, 1.0, 0.0}));
  const double hg = float(std::hypot(g.x, g.z));
  pitch = float(signedAngle(normalized({hg, g.y, 0.0}), normalized({std::hypot(s.x, s.z), s.y, 0.0}), {0.0, 0.0, -1.0}));
  return true;
}
} // namespace SimulationSystem
