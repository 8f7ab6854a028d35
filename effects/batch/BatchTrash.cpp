/*
 * Moves two sorts of short-lived debris: tumbling pieces slowed by drag, and pieces that fly until
 * they meet the landscape or grow too slow, while an animation value runs with their age. Settings
 * come from the script, initObject gives a record its random start, and the steps then change the
 * record in place until its lifetime is over and false ends it. In both classes stepObject and
 * updateObjects lead to the same step, so a single record and a whole pass behave alike. A new
 * record sits out the motion of its first step.
 */
#include "effects/batch/BatchTrash.h"

#include "base/FloatTriple.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr int BATCH_TRASH_RANGE_VALUES = 4;
// Divisors of times taken from scripts.
constexpr float MIN_TIME = 1e-6f;

// Three uniform values in [-1, 1], normalised unless all are 0.
void randomUnit(CCrtRandom* random, float out[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = 2.0f * float(random ? random->next() : crtRand()) / float(CRT_RAND_MAX) - 1.0f;
  const float length = length3(out);
  for (int i = 0; length > 0.0f && i < 3; ++i)
    out[i] /= length;
}

// q := q × r, quaternions (x, y, z, w).
void multiplyInPlace(float q[4], const float r[4])
{
  // All four results are worked out before q is written, since each of them reads the whole old q.
  const float x = q[3] * r[0] + q[0] * r[3] + q[1] * r[2] - q[2] * r[1];
  const float y = q[3] * r[1] - q[0] * r[2] + q[1] * r[3] + q[2] * r[0];
  const float z = q[3] * r[2] + q[0] * r[1] - q[1] * r[0] + q[2] * r[3];
  const float w = q[3] * r[3] - q[0] * r[0] - q[1] * r[1] - q[2] * r[2];
  q[0] = x;
  q[1] = y;
  q[2] = z;
  q[3] = w;
}

IObjectWorld* worldOf(const CBatchFactory* factory)
{
  return factory ? factory->getWorld() : nullptr;
}

CCrtRandom* randomOf(const CBatchFactory* factory)
{
  IObjectWorld* world = worldOf(factory);
  return world ? &world->getCrtRandom() : nullptr;
}
} // namespace

bool CBatchTrash::initFromConfig(CFGREADER* config)
{
  CBatchHandler::initFromConfig(config);
  // Without a config the fields keep the values they had, and the call still succeeds.
  if (!config)
    return true;
  m_fMass = config->GetVarFloat("mass", 0.1f);
  m_fRadius = config->GetVarFloat("radius", 0.2f);
  m_fLifetime = config->GetVarFloat("lifetime", 2.0f);
  m_fHorizFriction = config->GetVarFloat("horiz_friction", 1.0f);
  return true;
}

bool CBatchTrash::initObject(SBatchObject* object)
{
  CBatchHandler::initObject(object);
  auto& record = *static_cast<SBatchTrashRecord*>(object);
  // A piece takes ten draws: three each for a, b and the spin axis, one for the spin rate. The
  // world's generator is shared, so another count or order changes what its later users draw.
  CCrtRandom* random = randomOf(getFactory());
  float a[3], b[3], c[3];
  randomUnit(random, a);
  randomUnit(random, b);
  cross3(a, b, c);
  const float length = length3(c);
  for (int i = 0; length > 0.0f && i < 3; ++i)
    c[i] /= length;
  // a × c, not c × a: the frame must turn, not mirror, for its quaternion to be a unit one.
  float first[3];
  cross3(a, c, first);
  // The rows are first, a and c. With a = (0, 1, 0) and c = (0, 0, 1), first is (1, 0, 0) and the
  // matrix is the identity.
  float matrix[16] = {};
  for (int i = 0; i < 3; ++i)
  {
    matrix[i] = first[i];
    matrix[4 + i] = a[i];
    matrix[8 + i] = c[i];
  }
  matrix[15] = 1.0f;
  setBatchObjectOrientation(&record, matrix);
  float axis[3];
  randomUnit(random, axis);
  const float spin = float(random ? random->next() : crtRand()) * MAX_SPIN / float(CRT_RAND_MAX);
  for (int i = 0; i < 3; ++i)
    record.m_AngularVelocity[i] = axis[i] * spin;
  record.m_uSkip = 1;
  return true;
}

bool CBatchTrash::stepObject(float dt, SBatchObject* record)
{
  return step(dt, *static_cast<SBatchTrashRecord*>(record));
}

void CBatchTrash::updateObjects(float dt)
{
  stepLiveRecords(dt, [this](float t, SBatchObject* record) { return step(t, *static_cast<SBatchTrashRecord*>(record)); });
}

bool CBatchTrash::step(float dt, SBatchTrashRecord& record)
{
  stepCommon(dt, &record);
  if (record.m_uSkip)
  {
    // The spawner placed the record during this step.
    record.m_uSkip = 0;
    // Age is the step count times the current dt, not a sum. With a lifetime of 2 and steps of
    // 0.25 the eighth step gives 2.0 and the piece lives; the ninth gives 2.25 and ends it.
    return m_fLifetime >= float(record.m_iStepCount) * dt;
  }
  float* v = record.m_Velocity;
  const float speed = length3(v);
  float a[3] = {};
  if (m_fMass > 0.0f)
  {
    const float inverse = speed > 0.0f ? 1.0f / speed : 0.0f;
    // The drag force grows with the square of the speed and is added along the velocity, so the
    // sign of DRAG_FACTOR decides whether it brakes. Mass cancels out of gravity but not out of
    // drag: a lighter piece is slowed more.
    const float k = speed * speed * m_fRadius * m_fRadius * DRAG_FACTOR;
    a[0] = k * v[0] * inverse * m_fHorizFriction / m_fMass;
    a[1] = (-GRAVITY * m_fMass + k * v[1] * inverse) / m_fMass;
    a[2] = k * v[2] * inverse * m_fHorizFriction / m_fMass;
  }
  // Drag never turns the motion round: it stops the piece instead.
  float along = 0.0f;
  // A negative product of the new and old velocity means a turn of more than a right angle.
  // Gravity is part of a, so a piece rising straight up is also brought to rest near its top
  // before it falls.
  for (int i = 0; i < 3; ++i)
    along += (v[i] + a[i] * dt) * v[i];
  if (along < 0.0f && dt > 0.0f)
    for (int i = 0; i < 3; ++i)
      a[i] = -v[i] / dt;
  for (int i = 0; i < 3; ++i)
  {
    // The position moves by the old velocity, before v changes; a piece stopped above still covers
    // this last stretch.
    record.m_Position[i] += double(v[i] * dt);
    v[i] += a[i] * dt;
  }
  const float* w = record.m_AngularVelocity;
  const float rate = length3(w);
  if (rate > 0.0f)
  {
    // Dividing the sine by the rate also normalises the axis, so turn is a unit quaternion and the
    // orientation keeps its length. A rate of 2 and a dt of 0.5 give a half angle of 0.5, a turn
    // of 1 radian.
    const float half = 0.5f * rate * dt;
    const float s = std::sin(half) / rate;
    const float turn[4] = {w[0] * s, w[1] * s, w[2] * s, std::cos(half)};
    multiplyInPlace(record.m_Orientation, turn);
  }
  // This factor applies per step and not per second, so the spin fades faster when steps are
  // shorter.
  for (float& value : record.m_AngularVelocity)
    value *= SPIN_KEPT;
  return m_fLifetime >= float(record.m_iStepCount) * dt;
}

bool CBatchTrashAnimated::initFromConfig(CFGREADER* config)
{
  CBatchHandler::initFromConfig(config);
  if (!config)
    return true;
  m_fLiveTime = config->GetVarFloat("LiveTime", 10.0f);
  m_fAnimationTime = config->GetVarFloat("AnimationTime", 1.0f);
  // The mask keeps 16 bits; step later stores them as a signed value, so the default 63760 becomes
  // -1776 in the record.
  m_iAnimation = config->GetVarInt("Animation", 63760) & 0xFFFF;
  m_fDrag = config->GetVarFloat("Drag", 0.2f);
  m_fGFactor = config->GetVarFloat("GFactor", 9.8f);
  // Fewer than four values keep the defaults; fewer than one variant is one.
  if (const CFGVARIABLE* ranges = config->GetVar("Ranges", BATCH_TRASH_RANGE_VALUES))
  {
    m_iVariants = std::max(ranges->getInt(0), 1);
    m_fStartValue = ranges->getFloat(1);
    m_fEndValue = ranges->getFloat(2);
    m_fVariantStep = ranges->getFloat(3);
  }
  return true;
}

bool CBatchTrashAnimated::initObject(SBatchObject* object)
{
  CBatchHandler::initObject(object);
  auto& record = *static_cast<SBatchTrashAnimatedRecord*>(object);
  record.m_Orientation[3] = 1.0f;
  record.m_uSkip = 1;
  // Every peer draws the same variant; the generator steps even for a single one.
  IObjectWorld* world = worldOf(getFactory());
  MissionManagerSpace::MissionManager* mission = world ? world->getMissionManager() : nullptr;
  // The lower limit of 1 applied to the script's variant count keeps this divisor from being zero.
  // With three variants a draw of 7 gives variant 1.
  if (mission)
    record.m_uVariant = mission->getPhysicsRandom().step() % std::uint32_t(m_iVariants);
  return true;
}

bool CBatchTrashAnimated::stepObject(float dt, SBatchObject* record)
{
  m_pLandscape = landscape();
  return step(dt, *static_cast<SBatchTrashAnimatedRecord*>(record));
}

void CBatchTrashAnimated::updateObjects(float dt)
{
  // groundHeight reads this pointer, so it must be fetched before any record is stepped; once per
  // pass is enough.
  m_pLandscape = landscape();
  stepLiveRecords(dt,
                  [this](float t, SBatchObject* record) { return step(t, *static_cast<SBatchTrashAnimatedRecord*>(record)); });
}

const MissionManagerSpace::DBLandscape* CBatchTrashAnimated::landscape() const
{
  IObjectWorld* world = worldOf(getFactory());
  const MissionManagerSpace::MissionManager* mission = world ? world->getMissionManager() : nullptr;
  return mission ? mission->getDBLandscape() : nullptr;
}

double CBatchTrashAnimated::groundHeight(double x, double z) const
{
  return m_pLandscape ? m_pLandscape->getHeight(x, z, nullptr, LANDSCAPE_MODE) : 0.0;
}

bool CBatchTrashAnimated::step(float dt, SBatchTrashAnimatedRecord& record)
{
  stepCommon(dt, &record);
  if (!record.m_uLanded && !record.m_uSkip)
    fly(dt, record);
  record.m_uSkip = 0;
  // The age is tested before dt is added, so a record that reaches its live time in this step ends
  // in the next one. Landed pieces go on ageing.
  if (record.m_fAge >= m_fLiveTime)
    return false;
  record.m_fAge += dt;
  // An animation time of 0 would divide by zero; the floor makes the share jump to 1 instead.
  const float share = std::min(record.m_fAge / std::max(m_fAnimationTime, MIN_TIME), 1.0f);
  const float value = m_fStartValue + (m_fEndValue - m_fStartValue) * share + float(record.m_uVariant) * m_fVariantStep;
  const auto id = std::int16_t(m_iAnimation);
  // With a range of 0 to 1, a share of 0.25 and variant 1 at a variant step of 0.5, value is 0.75
  // and the byte is 191. The clamp must come before the cast, which is undefined for a float
  // outside the byte's range.
  const auto byte = std::uint8_t(std::clamp(std::trunc(255.0f * value), 0.0f, 255.0f));
  for (int i = 0; i < 2; ++i)
  {
    record.m_ArgIds[i] = id;
    record.m_ArgValues[i] = byte;
  }
  return true;
}

void CBatchTrashAnimated::fly(float dt, SBatchTrashAnimatedRecord& record) const
{
  double* p = record.m_Position;
  float* v = record.m_Velocity;
  const float p0[3] = {float(p[0]), float(p[1]), float(p[2])};
  for (int i = 0; i < 3; ++i)
    p[i] += double(v[i] * dt);
  const double h1 = groundHeight(p[0], p[2]) + LANDING_HEIGHT;
  if (h1 >= p[1] && h1 >= double(p0[1]))
  {
    // Path and ground are both taken as straight lines over the step, and t is where they meet.
    // Ground rising from 0 to 2 under a piece level at 1 gives t = 0.5. Where there is no such
    // crossing, -1 selects the branch that lifts the piece to the ground height at its end point.
    const double h0 = groundHeight(double(p0[0]), double(p0[2])) + LANDING_HEIGHT;
    const double crossing = (h1 - h0) - p[1] + double(p0[1]);
    const double t = h0 >= double(p0[1]) || crossing == 0.0 ? -1.0 : (double(p0[1]) - h0) / crossing;
    if (t > 0.0 && t < 1.0)
      for (int i = 0; i < 3; ++i)
        p[i] = double(p0[i]) + (p[i] - double(p0[i])) * t;
    else
      p[1] = h1;
    record.m_uLanded = 1;
  }
  // Landing leaves the velocity as it was; the flag alone stops further flight. Up to FREE_AGE a
  // piece keeps its starting velocity, without drag or gravity.
  if (record.m_uLanded || record.m_fAge <= FREE_AGE)
    return;
  const float speed = length3(v);
  if (speed < REST_SPEED)
  {
    v[0] = v[1] = v[2] = 0.0f;
    record.m_uLanded = 1;
    return;
  }
  // A drag of 0.2 at speed 10 and a dt of 0.02 keeps 0.96 of the velocity. The floor of 0 stops a
  // long step from reversing it.
  const float kept = std::max(1.0f - m_fDrag * speed * dt, 0.0f);
  for (int i = 0; i < 3; ++i)
    v[i] *= kept;
  v[1] -= m_fGFactor * dt;
}
} // namespace SimulationSystem
