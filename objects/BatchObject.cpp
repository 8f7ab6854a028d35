// Placing pooled light objects.
#include "objects/BatchObject.h"

#include "base/FloatTriple.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "objects/StaticBody.h"
#include "platform/CrtRandom.h"

#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// (0.1 m/s)²: slower gives no direction.
constexpr float MOVING_SQUARED = 0.01f;
constexpr float HALF_SQRT2 = 0.70710678f;
constexpr double FIRST_STEP = 0.02;
// rand() × 2π / 32768.
constexpr float RAND_TURN = 0.00019175345f;

// Null until a query is handed in; explosions are then placed by the surface normal.
TExplosionDirectionQuery g_ExplosionDirection = nullptr;

void normalize3(float v[3])
{
  const float length = std::sqrt(dot3(v, v));
  for (int i = 0; length > 0.0f && i < 3; ++i)
    v[i] /= length;
}

void writeRows(const float rows[3][3], float matrix[16])
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      matrix[row * 4 + column] = row < 3 && column < 3 ? rows[row][column] : row == 3 && column == 3 ? 1.0f : 0.0f;
}
// The offset is taken in double before narrowing to float, so a point far from the world origin
// keeps its precision relative to the body.
Vec3f toLocal(const Math::Matrix<4, double>& world, const Vec3d& point)
{
  // A rigid frame: its rows are unit axes, so the inverse rotation is the transpose.
  const Vec3d offset = point - Vec3d{world.m[3][0], world.m[3][1], world.m[3][2]};
  Vec3f local;
  for (int row = 0; row < 3; ++row)
    local[row] = float(offset.x * world.m[row][0] + offset.y * world.m[row][1] + offset.z * world.m[row][2]);
  return local;
}
} // namespace

SBatchObject* spawnAnyBatchObject(IObjectWorld* world, const char* path, std::int32_t* recordSize)
{
  // The world answers none for a size that is not the handler's class, so the classes are asked
  // in turn; an unknown class is taken as it comes.
  constexpr std::int32_t sizes[] = {SBatchExplosionRecord::SIZE, SBatchTrashRecord::SIZE,
                                    SBatchTrashAnimatedRecord::SIZE, SBatchProjectileRecord::SIZE,
                                    BATCH_FIREWORKS_SIZE, BATCH_FREE_EFFECT_SIZE};
  if (!world || !path)
    return nullptr;
  for (std::int32_t size : sizes)
    if (SBatchObject* object = world->spawnBatchObject(path, size))
    {
      // Written only on success: after a null result the caller's variable still holds its old
      // value.
      if (recordSize)
        *recordSize = size;
      return object;
    }
  return nullptr;
}

// The record size stands for the class, so the sizes used as cases must differ. The offsets repeat
// the record layouts and must change with them.
std::int32_t batchVelocityOffset(std::int32_t recordSize)
{
  switch (recordSize)
  {
  case SBatchProjectileRecord::SIZE:
    return 128;
  case SBatchExplosionRecord::SIZE:
    return 116;
  case SBatchTrashRecord::SIZE:
  case SBatchTrashAnimatedRecord::SIZE:
    return 80;
  case BATCH_FIREWORKS_SIZE:
    return 92;
  default:
    return -1;
  }
}

void setBatchVelocity(SBatchObject* object, std::int32_t recordSize, const float velocity[3])
{
  const std::int32_t offset = batchVelocityOffset(recordSize);
  if (!object || !velocity || offset < 0)
    return;
  if (recordSize == SBatchProjectileRecord::SIZE)
  {
    // A projectile holds its velocity twice and a direction besides, so a plain copy would leave
    // them disagreeing. The null position keeps the stored one.
    setProjectileMotion(static_cast<SBatchProjectileRecord*>(object), nullptr, velocity);
    return;
  }
  // The size must be that of the object's real class, since the bytes go to a raw offset and a
  // wrong size would overwrite other fields.
  std::memcpy(reinterpret_cast<std::uint8_t*>(object) + offset, velocity, 3 * sizeof(float));
}

void setProjectileMotion(SBatchProjectileRecord* record, const double position[3], const float velocity[3],
                         const float direction[3], bool followVelocity)
{
  if (!record)
    return;
  for (int i = 0; i < 3; ++i)
  {
    if (position)
      record->m_Position[i] = position[i];
    if (velocity)
      record->m_Velocity[i] = record->m_DragFreeVelocity[i] = velocity[i];
  }
  const float squared = velocity ? velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2] : 0.0f;
  // A given direction wins over the velocity. A velocity of 0.05 m/s squares to 0.0025, below the
  // limit, so the stored direction stays.
  const float* along = direction ? direction : followVelocity && squared > MOVING_SQUARED ? velocity : nullptr;
  if (along)
  {
    const float length =
      std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    for (int i = 0; length > 0.0f && i < 3; ++i)
      record->m_Direction[i] = along[i] / length;
  }
  // Reset on each call, even when neither velocity nor direction is given, so an old turning rate
  // cannot carry over into the new motion.
  for (float& rate : record->m_AttitudeRate)
    rate = 0.0f;
}

void setExplosionDirectionQuery(TExplosionDirectionQuery query)
{
  g_ExplosionDirection = query;
}

void setupExplosionObject(SBatchExplosionRecord* record, const float moving[3], const double position[3], float delay,
                          const float normal[3])
{
  if (!record)
    return;
  for (int i = 0; position && i < 3; ++i)
    record->m_Position[i] = position[i];
  // Straight up is the fallback for the branches below: a directed explosion that moves too
  // slowly, a missing normal, or one pointing below the horizon.
  float direction[3] = {0.0f, 1.0f, 0.0f};
  if (g_ExplosionDirection && g_ExplosionDirection(record))
  {
    // A null moving vector leaves zeros here, which fail the speed test and keep the upward
    // direction.
    float back[3] = {};
    for (int i = 0; moving && i < 3; ++i)
      back[i] = -moving[i];
    const float squared = dot3(back, back);
    if (squared > MOVING_SQUARED)
      for (int i = 0; i < 3; ++i)
        direction[i] = back[i] / std::sqrt(squared);
  }
  else if (normal && normal[1] >= 0.0f)
  {
    float n[3] = {normal[0], normal[1], normal[2]};
    // A normal of (0.8, 0.6, 0) has y below 0.707, so it becomes (0.707, 0.707, 0). Steeper
    // normals pass through unchanged.
    if (n[1] < HALF_SQRT2)
    {
      // 45° from the vertical, leaning the way the normal leans.
      const float across = std::sqrt(n[0] * n[0] + n[2] * n[2]);
      // Without a horizontal part there is no way to lean: a zero normal becomes (0, 0.707, 0) and
      // is normalised to straight up.
      n[0] = across > 0.0f ? n[0] / across * HALF_SQRT2 : 0.0f;
      n[2] = across > 0.0f ? n[2] / across * HALF_SQRT2 : 0.0f;
      n[1] = HALF_SQRT2;
    }
    const float length = std::sqrt(dot3(n, n));
    for (int i = 0; length > 0.0f && i < 3; ++i)
      direction[i] = n[i] / length;
  }
  for (int i = 0; i < 3; ++i)
    record->m_Direction[i] = direction[i];
  // Reads the direction from the record, so it must follow the loop that stores it.
  orientAlongDirectionRandomRoll(record);
  record->m_fDelay = delay;
}

// Fills only the velocity, the local position and the followed id; m_Position is left alone. At
// 100 m/s the point is moved back 2 m before it is turned into the body's frame.
void inheritBodyVelocity(const CPhysicsBody* body, const double point[3], SBatchExplosionRecord* record)
{
  if (!body || !record || !point)
    return;
  const Vec3f velocity = body->getWorldVelocity();
  record->m_Velocity[0] = velocity.x;
  record->m_Velocity[1] = velocity.y;
  record->m_Velocity[2] = velocity.z;
  // Moved back one step: the first step moves it on again.
  const Vec3d at = Vec3d{point[0], point[1], point[2]} - Vec3d{velocity.x, velocity.y, velocity.z} * FIRST_STEP;
  const Vec3f local = toLocal(body->getWorldMatrix(), at);
  record->m_LocalPosition[0] = local.x;
  record->m_LocalPosition[1] = local.y;
  record->m_LocalPosition[2] = local.z;
  // Kept as an id because records are sent to peers, where a local pointer would mean nothing.
  record->m_iFollowed = body->getId();
}

void directionFrame(const float d[3], float roll, float rows[3][3])
{
  for (int i = 0; i < 3; ++i)
    rows[0][i] = d[i];
  float side[3] = {-d[2], 0.0f, d[0]};
  // Both candidates are perpendicular to d, but each can vanish: for d = (0, 1, 0) the first would
  // be zero, while this one gives (0, 0, -1). Comparing y with x picks one that has length.
  if (std::fabs(d[1]) > std::fabs(d[0]))
  {
    side[0] = 0.0f;
    side[1] = d[2];
    side[2] = -d[1];
  }
  normalize3(side);
  float third[3];
  cross3(d, side, third);
  normalize3(third);
  const float c = std::cos(roll), s = std::sin(roll);
  for (int i = 0; i < 3; ++i)
  {
    // Turns the two side axes within their own plane, so they stay perpendicular to the direction
    // and to each other. A roll of 0 leaves them as built.
    rows[1][i] = side[i] * c + third[i] * s;
    rows[2][i] = third[i] * c - side[i] * s;
  }
}

void orientAlongDirectionRandomRoll(SBatchExplosionRecord* record)
{
  if (!record)
    return;
  float rows[3][3];
  directionFrame(record->m_Direction, float(crtRand()) * RAND_TURN, rows);
  // The matrix and the quaternion come from the same rows, so the two orientations in the record
  // agree.
  writeRows(rows, record->m_Matrix);
  setBatchObjectOrientation(record, record->m_Matrix);
}

void orientBatchObject(SBatchObject* record, float direction[3], bool randomRoll)
{
  if (!record || !direction)
    return;
  const float length = std::sqrt(dot3(direction, direction));
  // Written as a negation so that a NaN length is refused too. The caller's array and the record
  // are then both untouched.
  if (!(length > 0.001f))
    return;
  for (int i = 0; i < 3; ++i)
    direction[i] /= length;
  float rows[3][3];
  // Without a random roll no number is drawn, so the shared generator's sequence does not move.
  directionFrame(direction, randomRoll ? float(crtRand()) * RAND_TURN : 0.0f, rows);
  float matrix[16];
  writeRows(rows, matrix);
  setBatchObjectOrientation(record, matrix);
}

void setBatchObjectOrientation(SBatchObject* record, const float matrix[16])
{
  if (!record || !matrix)
    return;
  // The rows are the axes in the world: the rotation's columns.
  float rotation[16] = {};
  // Transposes while copying: matrix row 1 becomes rotation column 1. Only the 3 × 3 part is read,
  // so a translation in the input has no effect.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      rotation[column * 4 + row] = matrix[row * 4 + column];
  rotation[15] = 1.0f;
  quaternionFromMatrix(rotation, record->m_Orientation);
}

void scatterDirection(float velocity[3], const float vector[3], float spread, CCrtRandom& random)
{
  if (!velocity || !vector)
    return;
  // z first, as the draws always went.
  int draws[3];
  random.next(draws, 3);
  // A draw of 0 gives -spread and a draw of CRT_RAND_MAX gives +spread. Index 2 - i hands the
  // first draw to z, and changing that order would change the scatter for a given seed.
  for (int i = 2; i >= 0; --i)
    velocity[i] = vector[i] + spread * (2.0f * float(draws[2 - i]) / float(CRT_RAND_MAX) - 1.0f);
}
} // namespace SimulationSystem
