// How the gunner looks: the sway the turret's and the gunner's accelerations produce, and where
// the gunner figure stands between its standing, seated and dead stances and how it turns.
#include "crew/bot/Bot.h"
#include "interfaces/math/3DMath.h"
#include "turrets/Turret.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// The ramp starts at 5 percent of a reference speed, and the factor below is 1 / 0.95, so it
// reaches 1 exactly at that speed.
constexpr float DEVIATOR_START = 0.05f;
constexpr float DEVIATOR_RAMP = 1.0526316f;
constexpr float DEVIATOR_SCALE = 0.6666667f;
constexpr float DISPLACEMENT_LIMIT = 1.5f;
constexpr float DISPLACEMENT_SCALE = 0.33333334f;
constexpr double TURNS_PER_RADIAN = 0.15915494;
constexpr float CHANGE_STARTED = 0.001f;
constexpr double PARALLEL = 0.001;

Vec3d row(const Matrix4d& m, int r) { return Vec3d{m.m[r][0], m.m[r][1], m.m[r][2]}; }

// The angle of an axis by id, 0 without it.
double jointAngle(const CTurretsPos& pos, std::int32_t id)
{
  return id >= 0 && id < std::int32_t(pos.getAxes().size()) ? pos.getAxes()[std::size_t(id)].angle() : 0.0;
}

// Where value lies between min and max, without clamping: 0.3 in -0.5 to 0.5 gives 0.8. Equal
// limits give 0 instead of a division by zero.
double share(double value, double min, double max) { return max == min ? 0.0 : (value - min) / (max - min); }

// v turned about the unit axis by angle (Rodrigues).
Vec3d turn(const Vec3d& v, const Vec3d& axis, double angle)
{
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0 - c));
}

// A world point and direction in the turret's frame.
Vec3d toLocal(const Vec3d& world, const Matrix4d& m, bool point)
{
  const Vec3d d = point ? world - row(m, 3) : world;
  return Vec3d{dot(d, row(m, 0)), dot(d, row(m, 1)), dot(d, row(m, 2))};
}
} // namespace

// Fails, leaving point and forward untouched, when the attach joint is not one of the axes or
// there is no turret.
bool CTurretsPos::getBotStance(Vec3d& point, Vec3d& forward) const
{
  const std::int32_t attach = m_BotJoints[0];
  if (m_Axes.empty() || attach < 0 || attach >= std::int32_t(m_Axes.size()) || !m_pTurret)
    return false;
  // With a positive power, fully seated gives 0 and standing gives 1; a sit amount of 0.25 with
  // power 2 gives 0.75 squared, 0.5625.
  const double t = std::pow(1.0 - double(m_pTurret->getSitAmount()), double(m_fTransitionStandPower));
  const double k = std::pow(double(m_pTurret->getGunnerDeathFade()), double(m_fTransitionDeadPower));
  Vec3d p = m_RelativeBotSit + (m_RelativeBotStand - m_RelativeBotSit) * t;
  // Death blends from the sit and stand mix already reached, so a fade of 1 ends at the dead point
  // whatever the stance was.
  p = p + (m_RelativeBotDead - p) * k;
  const Matrix4d& joint = m_Axes[std::size_t(attach)].m_WorldMatrix;
  point = transformPoint(p, joint);
  forward = row(joint, 0);
  return true;
}

void CTurret::setGunSightAxes(float distance, float yaw)
{
  m_fGunsightDistance = std::clamp(distance, 0.0f, 1.0f);
  m_fGunsightYaw = std::clamp(yaw, 0.0f, 1.0f);
}

// k holds the gain and follow share of the forward sway, then those of the side sway, and last the
// speed at which the deviator has full strength. The follow shares work per call and are not
// scaled by dt.
void CTurret::moveSway(float dt, SMoveDeviator* deviator, const float k[5], Vec3f& previous, float* out)
{
  const Vec3f v = getWorldVelocity();
  float devDir = 0.0f;
  float devSide = 0.0f;
  if (deviator)
  {
    const float priority = k[4];
    // With k[4] at 20 the deviator is idle up to speed 1, has (10 - 1) * 0.0526 = 0.47 at speed 10
    // and 1 from 20 on.
    const float m = std::clamp((length(v) - DEVIATOR_START * priority) * (DEVIATOR_RAMP / priority), 0.0f, 1.0f);
    deviator->setFrequency(m);
    deviator->update(dt);
    const Vec3f& o = deviator->getOffset();
    devDir = o.y * DEVIATOR_SCALE * m;
    devSide = o.z * DEVIATOR_SCALE * m;
  }
  // In the first updates there is no earlier velocity to compare with, so the acceleration starts
  // at zero instead of with a jump.
  if (getUpdateCount() < 2)
    previous = v;
  const Vec3f a = (v - previous) / dt;
  previous = v;
  float dirTerm = 0.0f;
  float sideTerm = 0.0f;
  if (const float magnitude = length(a); magnitude != 0.0f)
  {
    const Matrix4d& world = getWorldMatrix();
    const Vec3d fh = normalized(Vec3d{world.m[0][0], 0.0, world.m[0][2]});
    const Vec3d sh = normalized(Vec3d{world.m[2][0], 0.0, world.m[2][2]});
    // Grows with the square of the acceleration: 2 straight along the heading with a gain of 0.1
    // gives 2 * 2 * 0.1 = 0.4.
    dirTerm = float(a.x * fh.x + a.z * fh.z) * magnitude * k[0];
    sideTerm = -float(a.x * sh.x + a.z * sh.z) * magnitude * k[2];
  }
  // The target is clamped before the follow step: going from 0.2 towards 1 with a share of 0.25
  // gives 0.4.
  out[0] += (std::clamp(dirTerm + devDir, -1.0f, 1.0f) - out[0]) * k[1];
  out[1] += (std::clamp(sideTerm + devSide, -1.0f, 1.0f) - out[1]) * k[3];
}

void CTurret::updateSway(float dt)
{
  // moveSway divides by dt.
  if (dt <= 0.0f)
    return;
  moveSway(dt, m_pMoveDeviator.get(), m_SwayCoefficients, m_PreviousVelocity, &m_SwayValues[0]);
  const auto* gunner = dynamic_cast<const CBot*>(getCrewMember());
  // The gunner's own sway, in slots 2 and 3, needs a hatch more than half open and a bot that is
  // not aiming; otherwise it drops to zero at once.
  if (m_Hatch.m_fValue > 0.5f && gunner && !gunner->isAiming())
    moveSway(dt, m_pBotMoveDeviator.get(), m_BotSwayCoefficients, m_BotPreviousVelocity, &m_SwayValues[2]);
  else
    m_SwayValues[2] = m_SwayValues[3] = 0.0f;
}

void CTurret::updateBotPose()
{
  ICrewMember* crew = getCrewMember();
  if (!crew)
    return;
  CTurretsPos* pos = getCurrentPos();
  if (!pos)
  {
    m_ControlDefaults[0] = 0.5f;
    return;
  }
  Vec3d p{};
  Vec3d f{1.0, 0.0, 0.0};
  pos->getBotStance(p, f);
  const CTurretsPos* target = m_Positions.size() > 1 && m_fChangeProgress > CHANGE_STARTED ? getPos(getTargetPos()) : nullptr;
  Vec3d p2{};
  Vec3d f2{};
  if (target && target->getBotStance(p2, f2))
  {
    const double progress = m_fChangeProgress;
    p = p + (p2 - p) * progress;
    Vec3d axis = cross(f, f2);
    const CControlled* figure = crew->getCrewBody();
    // Parallel or opposite directions leave a cross product near zero, which gives no axis, so the
    // figure's own second row serves instead.
    axis = length(axis) < PARALLEL && figure ? row(figure->getWorldMatrix(), 1) : axis;
    // The clamp keeps rounding from pushing the cosine past 1, where acos gives NaN. Directions 90
    // degrees apart turn by 45 at progress 0.5.
    f = turn(f, normalized(axis), progress * std::acos(std::clamp(dot(f, f2), -1.0, 1.0)));
  }
  const Matrix4d& world = getWorldMatrix();
  const Vec3d pl = toLocal(p, world, true);
  const Vec3d fl = toLocal(f, world, false);
  Vec3d a{};
  CControlled* gunnerBody = crew->getCrewBody();
  if (const SAttachSite* site = gunnerBody ? getAttachSiteOfChild(gunnerBody) : nullptr)
    a = row(site->m_ChildMatrix, 3);
  const Vec3d d = pl - a;
  // In float, so that the ends of the range give 0 and 1 exactly.
  auto displacement = [](double v)
  { return std::clamp(float(v), -DISPLACEMENT_LIMIT, DISPLACEMENT_LIMIT) * DISPLACEMENT_SCALE; };
  const auto& ids = pos->getArgIds();
  m_ControlDefaults[ids[CTurretsPos::ARG_DISPL_X]] = displacement(d.x) + 0.5f;
  m_ControlDefaults[ids[CTurretsPos::ARG_DISPL_Y]] = displacement(d.y) + 0.5f;
  // 0.5 means no displacement. An offset of 0.75 gives 0.75 on X and Y but 0.25 here, as Z runs
  // the other way.
  m_ControlDefaults[ids[CTurretsPos::ARG_DISPL_Z]] = 0.5f - displacement(d.z);
  const double r = _3DMath::GetAngleOfVector(normalized(Math::Vector<2, double>{fl.x, fl.z})) * TURNS_PER_RADIAN;
  // Shifted by half a turn: 0 becomes 0.5 and 0.75 becomes 0.25.
  m_ControlDefaults[ids[CTurretsPos::ARG_ROTATION]] = float(r > 0.5 ? r - 0.5 : r + 0.5);
  const double e = share(jointAngle(*pos, pos->m_BotJoints[1]), pos->m_fBotMinFirstAngle, pos->m_fBotMaxFirstAngle);
  m_ControlDefaults[ids[CTurretsPos::ARG_FIRST]] = float(e);
  // The second joint counts in full with the first at mid range and less towards either end: an
  // interp of 0.4 gives a factor of 1 at e 0.5, 0.8 at 0.75 and 0.6 at 1.
  const double bend = (1.0 - pos->m_fFirstToSecondInterp * std::abs(2.0 * e - 1.0)) * jointAngle(*pos, pos->m_BotJoints[2]);
  m_ControlDefaults[ids[CTurretsPos::ARG_SECOND]] =
    float(share(bend, pos->m_fBotMinSecondAngle, pos->m_fBotMaxSecondAngle));
  m_ControlDefaults[pos->m_iBotHeadVertAnimArg] = 0.5f;
  m_ControlDefaults[pos->m_iBotHeadHorizAnimArg] = 0.5f;
  m_ControlDefaults[ids[CTurretsPos::ARG_ROTATION_Z]] = pos->m_fBotRotationValueZ;
  m_ControlDefaults[ids[CTurretsPos::ARG_SWITCH]] = pos->m_fBlend;
}
} // namespace SimulationSystem
