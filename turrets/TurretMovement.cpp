// Movement axes: drives, speed, the matrix chain of a gunner position, its seat and the
// self-powered drive's run-on.
#include "turrets/Turret.h"

#include "crew/bot/Bot.h"
#include "objects/AttachSite.h"
#include "objects/CrewMember.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t POWER_COMMAND = 20011;
constexpr std::uint32_t POWER_HYDRAULIC = 1;
constexpr std::uint32_t POWER_ELECTRIC = 3;
constexpr float DEAD_LIFE = 0.001f;
// A seat sits down only with every axis within 2 degrees of rest.
constexpr double SEAT_REST_ANGLE = 0.034906586011250816;
constexpr float SIT_EPSILON = 0.0001f;
constexpr float RUN_ON_TIME = 30.0f;
constexpr float POWER_RAMP_TIME = 1.0f;
constexpr std::int32_t RECENT_HIT_STEPS = 10;

float halfUp(const SDamageGroup* group)
{
  return (group->getLife() + 1.0f) * 0.5f;
}

bool alive(const SDamageGroup* group)
{
  return group->getLife() > DEAD_LIFE;
}

// A present group at zero life stops the drive outright.
bool broken(const SDamageGroup* group)
{
  return group && group->getLife() < DEAD_LIFE;
}

float byGroup(const SDamageGroup* group)
{
  if (!group)
    return 1.0f;
  return alive(group) ? halfUp(group) : 0.0f;
}

// A hand drive's factor: the gun's group for an axis that moves the guns, if there is one.
float handDriveFactor(const CTurretMovementData& drives, bool gunMovement)
{
  return byGroup(gunMovement && drives.m_pGunTurn ? drives.m_pGunTurn : drives.m_pTurn);
}

std::uint8_t lifeByte(float life, bool recent)
{
  const int value = std::clamp(int(life * 127.0f), 0, 127);
  return std::uint8_t(value | (recent ? 0x80 : 0));
}

// Two doubles of a row, as one register.
using TPair = double __attribute__((vector_size(16)));
// The same two doubles where they lie in a matrix: aligned as a double, and read or written as one.
using TPairInMatrix = double __attribute__((vector_size(16), aligned(8), may_alias));

TPair pairAt(const double* at)
{
  return *reinterpret_cast<const TPairInMatrix*>(at);
}

void putPair(double* at, const TPair& pair)
{
  *reinterpret_cast<TPairInMatrix*>(at) = pair;
}

// The rows of a transform in pairs, as one register each: elements 0 and 1, 2 and 3.
struct SPairRows
{
  TPair low[4];
  TPair high[4];
};

SPairRows pairRows(const Matrix4d& m)
{
  SPairRows rows;
  for (int k = 0; k < 4; ++k)
  {
    rows.low[k] = pairAt(&m.m[k][0]);
    rows.high[k] = pairAt(&m.m[k][2]);
  }
  return rows;
}

TPair splat(double value)
{
  return TPair{value, value};
}

// Row i of a product into out and also; the last column is (0, 0, 0, 1) in every frame of the chain.
// The turning rows add that column's 0, as the plain product does, so a zero is +0 whichever terms
// were summed.
void putRow(int i, TPair r01, TPair r23, Matrix4d& out, Matrix4d* also)
{
  if (i < 3)
  {
    r01 += splat(0.0);
    r23 += splat(0.0);
  }
  r23[1] = i == 3 ? 1.0 : 0.0;
  for (Matrix4d* m : {&out, also})
    if (m)
    {
      putPair(&m->m[i][0], r01);
      putPair(&m->m[i][2], r23);
    }
}

// Row 3 of a x b: the translation, summed in the order of the plain product. An a that turns about
// its own origin, as a ring does, passes b's on: its terms are zeros.
inline void putTranslationRow(const Matrix4d& a, const SPairRows& b, Matrix4d& out, Matrix4d* also)
{
  if (a.m[3][0] == 0.0 && a.m[3][1] == 0.0 && a.m[3][2] == 0.0)
    return putRow(3, b.low[3], b.high[3], out, also);
  const TPair a0 = splat(a.m[3][0]), a1 = splat(a.m[3][1]), a2 = splat(a.m[3][2]);
  putRow(3, a0 * b.low[0] + a1 * b.low[1] + a2 * b.low[2] + b.low[3],
         a0 * b.high[0] + a1 * b.high[1] + a2 * b.high[2] + b.high[3], out, also);
}

// a x b for transforms whose last column is (0, 0, 0, 1), as every frame of the chain is, into out
// and also. Each element is summed in the order of the plain product. The rows of b go in pairs and
// come out in pairs: b is the frame the chain made just before, and a pair read back from a pair
// store is forwarded from it; a's elements go one by one, as the axis wrote them.
void affineProduct(const Matrix4d& a, const Matrix4d& b, Matrix4d& out, Matrix4d* also = nullptr)
{
  const SPairRows rows = pairRows(b);
  for (int i = 0; i < 3; ++i)
  {
    const TPair a0 = splat(a.m[i][0]), a1 = splat(a.m[i][1]), a2 = splat(a.m[i][2]);
    putRow(i, a0 * rows.low[0] + a1 * rows.low[1] + a2 * rows.low[2],
           a0 * rows.high[0] + a1 * rows.high[1] + a2 * rows.high[2], out, also);
  }
  putTranslationRow(a, rows, out, also);
}

// affineProduct for an a that turns about frame axis K: row K and column K of its rotation are 0
// but for their shared element, so only the other terms are summed, in the same order.
template <int K>
void frameAxisProduct(const Matrix4d& a, const Matrix4d& b, Matrix4d& out, Matrix4d* also)
{
  const SPairRows rows = pairRows(b);
  // The two other axes, in order.
  constexpr int P = K == 0 ? 1 : 0, Q = K == 2 ? 1 : 2;
  const TPair own = splat(a.m[K][K]);
  putRow(K, own * rows.low[K], own * rows.high[K], out, also);
  const TPair pp = splat(a.m[P][P]), pq = splat(a.m[P][Q]), qp = splat(a.m[Q][P]), qq = splat(a.m[Q][Q]);
  putRow(P, pp * rows.low[P] + pq * rows.low[Q], pp * rows.high[P] + pq * rows.high[Q], out, also);
  putRow(Q, qp * rows.low[P] + qq * rows.low[Q], qp * rows.high[P] + qq * rows.high[Q], out, also);
  putTranslationRow(a, rows, out, also);
}

// The chain's product for one axis: a lighter sum for an axis along a frame axis.
void axisProduct(int frameAxis, const Matrix4d& a, const Matrix4d& b, Matrix4d& out, Matrix4d* also)
{
  switch (frameAxis)
  {
  case 0:
    return frameAxisProduct<0>(a, b, out, also);
  case 1:
    return frameAxisProduct<1>(a, b, out, also);
  case 2:
    return frameAxisProduct<2>(a, b, out, also);
  default:
    return affineProduct(a, b, out, also);
  }
}

// setValue's frames for an axis along frame axis K: rotation3's terms that are not 0, the same
// values as rotation3 gives (the sign of a 0 aside).
template <int K>
void setFrameAxisFrames(CTurretsAxis& axis)
{
  constexpr int P = K == 0 ? 1 : 0, Q = K == 2 ? 1 : 2;
  // About y the other two axes run the other way round.
  constexpr double TURN = K == 1 ? -1.0 : 1.0;
  const double a = axis.m_Axis[K], s = axis.m_dFrameSin, c = axis.m_dFrameCos;
  Matrix4d& m = axis.m_bLocalRotation ? axis.m_LocalMatrix : axis.m_RotationMatrix;
  m.m[K][K] = (1.0 - c) * a * a + c;
  m.m[K][P] = m.m[K][Q] = m.m[P][K] = m.m[Q][K] = 0.0;
  m.m[P][P] = m.m[Q][Q] = c;
  m.m[P][Q] = TURN * (s * a);
  m.m[Q][P] = -TURN * (s * a);
  if (!axis.m_bLocalRotation)
    return;
  const double* p = axis.m_Point;
  m.m[3][K] = p[K] * m.m[K][K];
  m.m[3][P] = p[P] * c + p[Q] * m.m[Q][P];
  m.m[3][Q] = p[P] * m.m[P][Q] + p[Q] * c;
}

std::uint8_t directionCode(const CTurretsAxis& axis)
{
  if (axis.m_Axis.y > 0.0)
    return 1;
  return axis.m_Axis.z > 0.0 ? 2 : 0;
}
} // namespace

bool CTurretMovementData::hasParent() const
{
  return m_pOwner && m_pOwner->getParentBody();
}

std::int32_t CTurretMovementData::getPowerBits() const
{
  std::int32_t bits = 0;
  if (hasParent() && !m_pOwner->getParentBody()->getCommandValue(POWER_COMMAND, &bits))
    bits = 0;
  return bits;
}

double CTurretMovementData::getTilt() const
{
  return m_pOwner ? std::acos(std::clamp(m_pOwner->getWorldMatrix().m[1][1], -1.0, 1.0)) : 0.0;
}

bool CTurretMovementData::isMainTurnIntact() const
{
  return !m_pTurnMain || m_pTurnMain->getLife() > DEAD_LIFE;
}

bool CTurretMovementData::isTurretTurnIntact() const
{
  return !m_pTurn || m_pTurn->getLife() > DEAD_LIFE;
}

float CTurretMovementData::getDriveFactor(bool hydraulic, bool electric, bool manual, bool selfPowered, bool gunMovement,
                                          bool& useManualSpeed) const
{
  // The hand drive, scaled by the turn group.
  auto byHand = [&]() {
    if (!manual)
      return 0.0f;
    useManualSpeed = true;
    return byGroup(m_pTurn);
  };
  if (selfPowered && !gunMovement)
  {
    if (!m_pTurnMain)
      return 1.0f;
    if (broken(m_pTurn))
      return 0.0f;
    return alive(m_pTurnMain) ? halfUp(m_pTurnMain) : byHand();
  }
  if (selfPowered)
  {
    useManualSpeed = manual;
    if (!m_pGunTurn)
      return 1.0f;
    if (m_pGunTurn->getLife() <= DEAD_LIFE)
      return 0.0f;
    // Without a main group the drive counts as intact.
    return m_pTurnMain ? halfUp(m_pTurnMain) : 1.0f;
  }
  // The carrier's power bits only for the powered drives: most axes are driven by hand.
  if (hydraulic)
  {
    const bool powered = hasParent() && (std::uint32_t(getPowerBits()) & POWER_HYDRAULIC) != 0;
    if (gunMovement)
    {
      useManualSpeed = powered ? false : manual;
      if (!powered && !manual)
        return 0.0f;
      if (m_pGunTurn)
        return byGroup(m_pGunTurn);
    }
    if (!powered)
    {
      if (!manual)
        return 0.0f;
      useManualSpeed = true;
      return 1.0f;
    }
    if (broken(m_pTurn))
      return 0.0f;
    if (!m_pTurnMain || alive(m_pTurnMain))
    {
      useManualSpeed = false;
      return m_pTurnMain ? halfUp(m_pTurnMain) : 1.0f;
    }
    return byHand();
  }
  if (electric && hasParent())
  {
    const bool powered = (std::uint32_t(getPowerBits()) & POWER_ELECTRIC) == POWER_ELECTRIC;
    if (!powered && !manual)
      return 0.0f;
    if (gunMovement)
    {
      useManualSpeed = powered ? false : manual;
      return byGroup(m_pGunTurn);
    }
    if (broken(m_pTurn))
      return 0.0f;
    if (powered && (!m_pTurnMain || alive(m_pTurnMain)))
    {
      useManualSpeed = false;
      return m_pTurnMain ? halfUp(m_pTurnMain) : 1.0f;
    }
    return byHand();
  }
  if (!manual)
    return 0.0f;
  useManualSpeed = true;
  return handDriveFactor(*this, gunMovement);
}

bool CTurretMovementData::packDriveState(std::uint8_t bytes[3], std::uint8_t& flags) const
{
  const CTurretsPos* pos = m_pOwner ? m_pOwner->getCurrentPos() : nullptr;
  if (!pos)
    return false;
  const std::int32_t now = m_pOwner->getUpdateCount();
  auto recent = [now](const SDamageGroup* group) { return now - group->m_iLastHitStep < RECENT_HIT_STEPS; };
  float a = 1.0f, b = 1.0f, d = 1.0f;
  bool recentA = false, recentB = false, recentD = false;
  flags = 0;
  const auto& axes = pos->getAxes();
  if (!axes.empty())
  {
    const CTurretsAxis& first = axes[0];
    if ((first.hasPowerDrive() || first.m_bGunMovement) && m_pTurnMain)
    {
      a = m_pTurnMain->getLife();
      recentA = recent(m_pTurnMain);
    }
    if ((first.m_bHaveManualControl || first.m_bGunMovement) && m_pTurn)
    {
      b = m_pTurn->getLife();
      recentB = recent(m_pTurn);
    }
    if (first.isManuallyDriven())
      flags |= directionCode(first);
  }
  if (axes.size() >= 2)
  {
    const CTurretsAxis& second = axes[1];
    if ((second.hasPowerDrive() || second.m_bGunMovement || second.m_bHaveManualControl) && m_pGunTurn)
    {
      d = m_pGunTurn->getLife();
      recentD = recent(m_pGunTurn);
    }
    if (second.isManuallyDriven())
      flags |= directionCode(second);
  }
  bytes[0] = lifeByte(a, recentA);
  bytes[1] = lifeByte(b, recentB);
  bytes[2] = lifeByte(d, recentD);
  return true;
}

// Turret axes mostly turn about one of their frame's own axes.
std::int32_t CTurretsAxis::frameAxisOf(const Math::Vector<3, double>& axis)
{
  if (axis.y == 0.0 && axis.z == 0.0)
    return 0;
  if (axis.x == 0.0 && axis.z == 0.0)
    return 1;
  if (axis.x == 0.0 && axis.y == 0.0)
    return 2;
  return -1;
}

namespace
{
// The axis' step runs through the functions below for every axis at every step; the public
// members are thin wrappers of them, as a call to an exported function is not inlined here.

void carryTurn(CTurretsAxis& axis, double a)
{
  // A turn within a step's reach: the series of its sine and cosine are exact to rounding there.
  constexpr double SHORT_TURN = 0.05;
  // Exact values again after this many short turns, before rounding could gather.
  constexpr std::int32_t SHORT_TURNS = 64;
  // A steady turn repeats its step to within rounding: the step's sine and cosine are reused. Each
  // reuse errs at most this much, so the frames stay within 1.3e-13 rad until the exact values.
  constexpr double SAME_TURN = 2e-15;
  const double d = a - axis.m_dFrameAngle;
  if (d == 0.0)
    return;
  axis.m_dFrameAngle = a;
  if (!(std::fabs(d) <= SHORT_TURN) || ++axis.m_iShortTurns > SHORT_TURNS)
  {
    axis.m_dFrameSin = std::sin(a);
    axis.m_dFrameCos = std::cos(a);
    axis.m_iShortTurns = 0;
    return;
  }
  double sd = axis.m_dStepSin, cd = axis.m_dStepCos;
  if (!(std::fabs(d - axis.m_dStepTurn) <= SAME_TURN))
  {
    // Both series at once, each term as the series alone gives it: the sine's in the low half, the
    // cosine's in the high one.
    const TPair d2 = splat(d * d);
    TPair t = TPair{1.0 / 120.0, 1.0 / 24.0} - d2 * TPair{1.0 / 5040.0, 1.0 / 720.0};
    t = TPair{-1.0 / 6.0, -0.5} + d2 * t;
    t = splat(1.0) + d2 * t;
    sd = d * t[0];
    cd = t[1];
    axis.m_dStepTurn = d;
    axis.m_dStepSin = sd;
    axis.m_dStepCos = cd;
  }
  const double s = axis.m_dFrameSin * cd + axis.m_dFrameCos * sd;
  axis.m_dFrameCos = axis.m_dFrameCos * cd - axis.m_dFrameSin * sd;
  axis.m_dFrameSin = s;
}

inline void layValue(CTurretsAxis& axis)
{
  carryTurn(axis, axis.angle());
  // Only the turning parts: the frames are rebuilt at every turn of every axis.
  switch (axis.m_iFrameAxis)
  {
  case 0:
    return setFrameAxisFrames<0>(axis);
  case 1:
    return setFrameAxisFrames<1>(axis);
  case 2:
    return setFrameAxisFrames<2>(axis);
  default:
    break;
  }
  const SRotation3 r = rotation3(axis.m_Axis, axis.m_dFrameSin, axis.m_dFrameCos);
  if (!axis.m_bLocalRotation)
    return setRotation3(axis.m_RotationMatrix, r);
  setRotation3(axis.m_LocalMatrix, r);
  const double* p = axis.m_Point;
  axis.m_LocalMatrix.m[3][0] = p[0] * r.m00 + p[1] * r.m10 + p[2] * r.m20;
  axis.m_LocalMatrix.m[3][1] = p[0] * r.m01 + p[1] * r.m11 + p[2] * r.m21;
  axis.m_LocalMatrix.m[3][2] = p[0] * r.m02 + p[1] * r.m12 + p[2] * r.m22;
}

// The whole rule: the powered drives' table and the tilt limit.
double driveSpeed(const CTurretsAxis& axis)
{
  const CTurret* turret = axis.m_pTurret;
  if (!turret)
    return axis.m_dAngularSpeed;
  bool manual = false;
  double f = 0.0;
  if (axis.hasPowerDrive())
    f = turret->getDriveFactor(axis.m_bHaveHydraulicControl, axis.m_bHaveElectroControl, axis.m_bHaveManualControl,
                               axis.m_bHaveSelfPowered, axis.m_bGunMovement, manual);
  else if (axis.m_bHaveManualControl)
  {
    manual = true;
    f = handDriveFactor(*turret, axis.m_bGunMovement);
  }
  if (axis.m_dMaxInclineAngle > 0.0)
  {
    const double tilt = turret->getTilt();
    if (tilt > axis.m_dMaxInclineAngle)
      return 0.0;
    f *= 1.0 - tilt / axis.m_dMaxInclineAngle;
  }
  return f * (manual ? axis.m_dManualAngularSpeed : axis.m_dAngularSpeed);
}

inline double effectiveSpeed(const CTurretsAxis& axis)
{
  const CTurret* turret = axis.m_pTurret;
  // Most axes are driven by hand only and have no tilt limit: the factor without the drives' table.
  if (turret && !axis.hasPowerDrive() && !(axis.m_dMaxInclineAngle > 0.0))
    return axis.m_bHaveManualControl
             ? double(handDriveFactor(*turret, axis.m_bGunMovement)) * axis.m_dManualAngularSpeed
             : 0.0 * axis.m_dAngularSpeed;
  return driveSpeed(axis);
}

bool moveAxis(CTurretsAxis& axis, double command, float dt)
{
  axis.m_dRate = 0.0;
  const double b = dt * std::clamp(command, -1.0, 1.0);
  if (b == 0.0)
    return false;
  const double speed = effectiveSpeed(axis);
  // The value per unit of command time is kept while the speed and the sector stay: the move
  // then waits for neither the drive nor a division, only for its command.
  const double range = axis.m_dMax - axis.m_dMin;
  if (speed != axis.m_dStepSpeed || range != axis.m_dStepRange)
  {
    axis.m_dStepSpeed = speed;
    axis.m_dStepRange = range;
    axis.m_dValuePerShare = axis.m_dMax == axis.m_dMin ? 0.0 : speed / range;
  }
  double v = axis.m_dValue + b * axis.m_dValuePerShare;
  if (axis.m_bIsCycled)
  {
    if (v > 1.0)
      v -= 1.0;
    else if (v < 0.0)
      v += 1.0;
  }
  axis.m_dRate = b * 50.0 * speed;
  const double before = axis.m_dValue;
  axis.m_dValue = std::clamp(v, 0.0, 1.0);
  // Held against a stop, the axis keeps its angle and so the frames laid for it.
  if (axis.m_dValue != before)
    layValue(axis);
  return true;
}
} // namespace

void CTurretsAxis::turnTo(double a)
{
  carryTurn(*this, a);
}

void CTurretsAxis::setValue()
{
  layValue(*this);
}

void CTurretsAxis::layFrames()
{
  m_LocalMatrix.set(1.0);
  m_RotationMatrix.set(1.0);
  if (!m_bLocalRotation)
    for (int c = 0; c < 3; ++c)
      m_LocalMatrix.m[3][c] = m_Point[c];
}

double CTurretsAxis::getEffectiveSpeed() const
{
  return effectiveSpeed(*this);
}

bool CTurretsAxis::isManuallyDriven() const
{
  if (!m_bHaveManualControl)
    return false;
  if (!hasPowerDrive())
    return true;
  if (!m_pTurret)
    return m_bSlow;
  const SDamageGroup* main = m_pTurret->m_pTurnMain;
  if (m_bHaveSelfPowered)
    return !main || main->getLife() <= DEAD_LIFE;
  const std::uint32_t bits = std::uint32_t(m_pTurret->getPowerBits());
  if (m_bHaveHydraulicControl && m_pTurret->hasParent() && (bits & POWER_HYDRAULIC) == 0)
    return true;
  if (m_bHaveElectroControl && !m_bHaveHydraulicControl &&
      (!m_pTurret->hasParent() || (bits & POWER_ELECTRIC) != POWER_ELECTRIC || broken(main)))
    return true;
  return m_bSlow;
}

void CTurretsAxis::updateSlowFlag(float speed)
{
  if (!m_bSlow && speed < m_dManualAngularSpeed * 0.5)
    m_bSlow = true;
  else if (m_bSlow && speed > m_dManualAngularSpeed)
    m_bSlow = false;
}

bool CTurretsAxis::isOverInclined() const
{
  return m_pTurret && m_dMaxInclineAngle > 0.0 && m_pTurret->getTilt() > m_dMaxInclineAngle * 0.5;
}

bool CTurretsAxis::move(double command, float dt)
{
  return moveAxis(*this, command, dt);
}

void CTurretsPos::update(float dt)
{
  // Held apart from the vectors: the moves' calls cannot change them, and the loops need not ask.
  const std::span<CTurretsAxis> axes(m_Axes);
  const std::span<double> commands(m_SpeedCommands);
  // A first axis that turns the turret body passes on only this step's change of its rotation:
  // the rotation now times the transpose of the one before, a turn by the difference.
  const bool turnsBody = !axes.empty() && !axes[0].m_bLocalRotation;
  const double angleBefore = turnsBody ? axes[0].m_dFrameAngle : 0.0;
  const double sinBefore = turnsBody ? axes[0].m_dFrameSin : 0.0;
  const double cosBefore = turnsBody ? axes[0].m_dFrameCos : 1.0;
  for (std::size_t i = 0; i < axes.size(); ++i)
  {
    double command = 0.0;
    if (i < commands.size())
      std::swap(command, commands[i]);
    moveAxis(axes[i], command, dt);
  }
  // The frames after all the moves: what the moves stored has left the store queue by then.
  const Matrix4d* chain = &m_WorldMatrix;
  Matrix4d turned;
  if (turnsBody && axes[0].m_dFrameAngle != angleBefore)
  {
    const CTurretsAxis& first = axes[0];
    Matrix4d turn;
    turn.set(1.0);
    setRotation3(turn, rotation3(first.m_Axis, first.m_dFrameSin * cosBefore - first.m_dFrameCos * sinBefore,
                                 first.m_dFrameCos * cosBefore + first.m_dFrameSin * sinBefore));
    affineProduct(turn, m_WorldMatrix, turned);
    chain = &turned;
  }
  for (std::size_t i = 0; i < axes.size(); ++i)
  {
    CTurretsAxis& axis = axes[i];
    // The gun's frame is the last axis' one.
    Matrix4d* gun = i + 1 == axes.size() ? &m_WorldGunMatrix : nullptr;
    axisProduct(axis.m_bLocalRotation ? axis.m_iFrameAxis : -1, axis.m_LocalMatrix, *chain, axis.m_WorldMatrix,
                gun);
    chain = &axis.m_WorldMatrix;
  }
  if (axes.empty())
    m_WorldGunMatrix = m_WorldMatrix;
  if (commands.size() > axes.size())
    std::fill(commands.begin() + std::ptrdiff_t(axes.size()), commands.end(), 0.0);
  // Most positions have neither a seat nor a kept direction.
  if (m_iSeatArg >= 0)
    updateSeat(dt);
  if (m_bKeepUserDirection)
    keepUserDirection();
}

void CTurretsPos::keepUserDirection()
{
  // The flag first: the cast is dear beside the rest of a step, and most positions keep nothing.
  if (!m_bKeepUserDirection)
    return;
  const ICrewMember* crew = m_pTurret ? m_pTurret->getCrewMember() : nullptr;
  const auto* gunner = dynamic_cast<const CBot*>(crew);
  if (!gunner)
    return;
  CControlled* body = const_cast<CBot*>(gunner)->getCrewBody();
  if (body && (body->getLocalFlags() & 4) != 0)
  {
    m_bHasKeptDirection = false;
    m_bLocalGunner = true;
    return;
  }
  if (!m_bLocalGunner)
    return;
  m_bLocalGunner = false;
  const CPhysicsBody* parent = m_pTurret->getParentBody();
  if (!gunner->isAiming())
  {
    m_bHasKeptDirection = false;
    return;
  }
  if (!parent)
    return;
  // Into the parent's frame: each of its axes may carry a scale.
  const Math::Vector<3, double> gun = m_WorldGunMatrix.getRow3(0);
  Math::Vector<3, double> local{};
  double* out[3] = {&local.x, &local.y, &local.z};
  for (int r = 0; r < 3; ++r)
  {
    const Math::Vector<3, double> row = parent->getWorldMatrix().getRow3(r);
    const double squared = row.x * row.x + row.y * row.y + row.z * row.z;
    *out[r] = squared > 0.0 ? (gun.x * row.x + gun.y * row.y + gun.z * row.z) / squared : 0.0;
  }
  const double length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
  if (length <= 0.0)
    return;
  m_KeptDirection = {local.x / length, local.y / length, local.z / length};
  m_bHasKeptDirection = true;
}

void CTurretsPos::updateSeat(float dt)
{
  if (m_iSeatArg < 0 || !m_pTurret)
    return;
  const auto& positions = m_pTurret->getPositions();
  const bool current = m_pTurret->getCurrentPos() == this;
  const bool changing = m_pTurret->isPositionChanging();
  const std::int32_t target = m_pTurret->getTargetPos();
  const CTurretsPos* to = target >= 0 && target < std::int32_t(positions.size()) ? &positions[std::size_t(target)] : nullptr;
  bool leaving = changing && current;
  bool arriving = changing && to == this;
  bool active = false;
  if (current)
  {
    if (m_pTurret->isSeatedRequested())
      active = m_IdlePos;
    else if (m_pTurret->isStandingRequested())
      active = m_DefaultPos;
    else
      active = m_pTurret->getPendingPos() < 0;
  }
  if (leaving && to && to->m_iSeatArg == m_iSeatArg)
  {
    leaving = false;
    arriving = true;
  }
  const CTurretsPos* now = m_pTurret->getCurrentPos();
  if (arriving && now && now->m_iSeatArg == m_iSeatArg)
    active = true;
  // PLACEHOLDER: the gunner controller's sit request waits for the controller to hand it to the turret.
  const bool sitRequested = false;
  const float s = m_pTurret->getSitAmount();
  if (leaving && s < SIT_EPSILON)
    m_fSeatRate = 1.0f / m_fSeatDownTime;
  else if (arriving && s < SIT_EPSILON)
    m_fSeatRate = -1.0f / m_fSeatUpTime;
  else if (!active)
    m_fSeatRate = 1.0f / m_fSeatDownTime;
  else
  {
    if (std::fabs(m_fLastSitAmount - s) <= SIT_EPSILON)
    {
      if (sitRequested)
        m_fSeatRate = 1.0f / m_fSeatDownTime;
    }
    else if (s > m_fLastSitAmount)
      m_fSeatRate = 1.0f / m_fSeatDownTime;
    else
      m_fSeatRate = -1.0f / m_fSeatUpTime;
    m_fLastSitAmount = s;
  }
  const bool awayFromRest = std::any_of(m_Axes.begin(), m_Axes.end(), [](const CTurretsAxis& axis) {
    return std::fabs(axis.offset()) > SEAT_REST_ANGLE;
  });
  if (active && m_fSeatRate > 0.0f && awayFromRest)
    return;
  m_fSeatValue = std::clamp(m_fSeatValue + m_fSeatRate * dt, 0.0f, 1.0f);
}

void CTurretsPos::registerControlDefaults(std::map<std::int32_t, float>& defaults) const
{
  defaults.clear();
  defaults[m_ArgIds[ARG_SWITCH]] = 0.0f;
  for (int arg = ARG_ROTATION; arg <= ARG_SECOND; ++arg)
    defaults[m_ArgIds[std::size_t(arg)]] = 0.5f;
  defaults[m_iBotHeadVertAnimArg] = 0.5f;
  defaults[m_iBotHeadHorizAnimArg] = 0.5f;
  defaults[m_ArgIds[ARG_ROTATION_Z]] = m_fBotRotationValueZ;
}

Matrix4d CTurret::getFrameMatrix() const
{
  CPhysicsBody* parent = getParentBody();
  if (!m_bLocalPosRot || !parent)
    return getWorldMatrix();
  const SAttachSite* site = parent->getAttachSiteOfChild(this);
  return site ? Math::multiply(site->m_SiteMatrix, parent->getWorldMatrix()) : getWorldMatrix();
}

void CTurret::updateSelfPowered(float dt)
{
  if (!m_HasSelfPowered)
    return;
  const ICrewMember* crew = getCrewMember();
  const auto* gunner = dynamic_cast<const CBot*>(crew);
  if (gunner && crew->getHealth() > 0.01f && gunner->isAiming() && isAimingAllowed() && isMainTurnIntact())
    m_fPowerTimer = RUN_ON_TIME;
  float t = m_fPowerTimer;
  if (t > 0.0f && m_pTurnMain && m_pTurnMain->getLife() <= DEAD_LIFE)
    t = 0.0f;
  // The timer runs down at twice the step.
  if (t - dt > 0.0f)
  {
    m_bPowered = true;
    m_fPowerTimer = t - 2.0f * dt;
    m_fPowerLevel = std::min(m_fPowerLevel + dt / POWER_RAMP_TIME, 1.0f);
    return;
  }
  m_bPowered = false;
  m_fPowerTimer = 0.0f;
  m_fPowerLevel = std::max(m_fPowerLevel - dt / POWER_RAMP_TIME, 0.0f);
}
} // namespace SimulationSystem
