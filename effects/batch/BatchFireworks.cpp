/*
 * Rockets are stepped in two phases: a boost along the launch vector, then free fall. launch fills
 * the vector and start velocity of a record that initObject has cleared; stepFirework then moves
 * it, switches phase by age, turns it along its velocity unless the orientation is held, and sets
 * the light and smoke values. Age is the step count times dt, so the step length must stay
 * constant over a record's life.
 */
#include "effects/batch/BatchFireworks.h"

#include "base/FloatTriple.h"
#include "interfaces/common/CfgReader.h"
#include "objects/StaticBody.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr int LIGHT_PERIOD = 230;
constexpr int LIGHT_OFFSET = 25;
// 0.02 s in single precision is a little short: n steps must not come out below n × 0.02 s of boost.
constexpr float STEP_ROUNDING = 1.0f - 1e-6f;

void normalise3(float v[3])
{
  const float l = length3(v);
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i)
      v[i] /= l;
}

} // namespace

// A forward vector of (1, 0, 0) gives side (0, 0, 1) and up (0, 1, 0), hence the identity
// quaternion (0, 0, 0, 1).
void fireworksOrientation(const float w[3], float out[4])
{
  float rows[3][3];
  rows[2][0] = -w[2];
  rows[2][1] = 0.0f;
  rows[2][2] = w[0];
  // Straight up or down there is no horizontal square to w: the z axis stands in.
  if (rows[2][0] == 0.0f && rows[2][2] == 0.0f)
    rows[2][2] = 1.0f;
  normalise3(rows[2]);
  cross3(rows[2], w, rows[1]);
  normalise3(rows[1]);
  cross3(rows[1], rows[2], rows[0]);
  normalise3(rows[0]);
  // The rows are the axes in the world: the rotation's columns.
  float rotation[16] = {};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      rotation[column * 4 + row] = rows[row][column];
  rotation[15] = 1.0f;
  quaternionFromMatrix(rotation, out);
}

bool CBatchRocketFireworks::initFromConfig(CFGREADER* config)
{
  if (!CBatchHandler::initFromConfig(config))
    return false;
  m_iSmokeArg = std::int16_t(config->GetVarInt("smokeArg", 50210));
  m_fAccel = config->GetVarFloat("accel", 150.0f);
  m_fMass = config->GetVarFloat("mass", 0.1f);
  m_fRadius = config->GetVarFloat("radius", 0.2f);
  m_fLifetime = config->GetVarFloat("lifetime", 2.0f);
  m_fHorizFriction = config->GetVarFloat("horiz_friction", 1.0f);
  m_bHoldOrientation = config->GetVarBoolean("HoldOrientation", false);
  return true;
}

bool CBatchRocketFireworks::initObject(SBatchObject* record)
{
  if (!CBatchHandler::initObject(record))
    return false;
  auto* firework = static_cast<SBatchFireworksRecord*>(record);
  for (float& v : firework->m_Launch)
    v = 0.0f;
  firework->m_uHoldOrientation = m_bHoldOrientation ? 1 : 0;
  firework->m_Orientation[0] = firework->m_Orientation[1] = firework->m_Orientation[2] = 0.0f;
  firework->m_Orientation[3] = 1.0f;
  return true;
}

void CBatchRocketFireworks::launch(SBatchFireworksRecord* record, const float launch[3], const float* velocity) const
{
  if (!record)
    return;
  const float size = length3(launch);
  for (int i = 0; i < 3; ++i)
  {
    record->m_Launch[i] = launch[i];
    record->m_Velocity[i] = velocity ? velocity[i] : size > 0.0f ? launch[i] / size : launch[i];
  }
  // A held orientation is set here once, as stepFirework does not touch it.
  if (record->m_uHoldOrientation)
    fireworksOrientation(record->m_Launch, record->m_Orientation);
}

bool CBatchRocketFireworks::stepObject(float dt, SBatchObject* record)
{
  return stepFirework(dt, *static_cast<SBatchFireworksRecord*>(record));
}

void CBatchRocketFireworks::updateObjects(float dt)
{
  stepLiveRecords(dt, [this](float step, SBatchObject* record) {
    return stepFirework(step, *static_cast<SBatchFireworksRecord*>(record));
  });
}

bool CBatchRocketFireworks::stepFirework(float dt, SBatchFireworksRecord& record)
{
  stepCommon(dt, &record);
  const float age = float(record.m_iStepCount) * dt;
  float u[3] = {record.m_Launch[0], record.m_Launch[1], record.m_Launch[2]};
  const float boost = length3(u);
  normalise3(u);
  for (int i = 0; i < 3; ++i)
    record.m_Position[i] += double(record.m_Velocity[i] * dt);
  // With accel 150 and a launch vector of length 30 at 0.02 s steps, the boost ends at step count
  // 10, as 10 × 0.02 × 150 reaches 30. The position above has already moved by the velocity from
  // before this change.
  if (age * m_fAccel >= boost * STEP_ROUNDING)
    record.m_Velocity[1] -= GRAVITY * dt;
  else
    for (int i = 0; i < 3; ++i)
      record.m_Velocity[i] += u[i] * m_fAccel * dt;
  if (!record.m_uHoldOrientation)
    fireworksOrientation(record.m_Velocity, record.m_Orientation);

  record.m_ArgIds[0] = LIGHT_ARG;
  // The sum wraps at 256: a value of 236 at step count 9 becomes 270, stored as 14.
  record.m_ArgValues[0] = std::uint8_t(record.m_ArgValues[0] + record.m_iStepCount % LIGHT_PERIOD + LIGHT_OFFSET);
  record.m_ArgIds[1] = m_iSmokeArg;
  const float r = SMOKE_SHARE * m_fLifetime;
  // With lifetime 2 the smoke fades until 1.8 s; at 0.45 s it is 0.75 × 255, rounded to 191. A
  // lifetime of 0 makes r zero, and the age test then avoids the division.
  record.m_ArgValues[1] = age < r ? std::uint8_t(std::floor((r - age) / r * 255.0f + 0.5f)) : 0;
  return age <= m_fLifetime;
}
} // namespace SimulationSystem
