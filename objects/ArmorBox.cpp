/*
 * Sorts a direction into one of six box sides and answers the armour of that side. armorFromBox
 * turns a world direction into the body's frame, the box scales it so that its opening angles
 * become 45° boundaries, and the resulting side indexes the armour table filled from the config
 * block. incidenceArmor is a separate step that raises an armour value for slanting hits.
 */
#include "objects/ArmorBox.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float DEFAULT_FOV = 90.0f;
// Grazing hits: the armour grows at most a hundredfold.
constexpr float MIN_INCIDENCE = 0.01f;

float halfAngleTangent(float degrees)
{
  return std::tan(degrees * (1.0f / 180.0f) * std::numbers::pi_v<float> / 2.0f);
}
} // namespace

CSideBox::CSideBox(CFGREADER* block) : m_Scale(Math::Matrix<4, float>::identity())
{
  const float fovH = block ? block->GetVarFloat("FovH", DEFAULT_FOV) : DEFAULT_FOV;
  const float fovV = block ? block->GetVarFloat("FovV", DEFAULT_FOV) : DEFAULT_FOV;
  Math::Matrix<4, float> frame = Math::Matrix<4, float>::identity();
  // The inverse stretches y by 1 / tan(FovV / 2). With FovV 60 that is 1.73, so top begins 30°
  // above the forward axis and the front side spans 60° in height.
  frame.m[1][1] = halfAngleTangent(fovV);
  frame.m[2][2] = halfAngleTangent(fovH);
  // A zero opening cannot be inverted: the box then keeps the plain cube.
  _3DMath::matrixInverse(frame, m_Scale);
}

std::int32_t CSideBox::classifySide(const float d[3]) const
{
  float v[3];
  for (int c = 0; c < 3; ++c)
    v[c] = d[0] * m_Scale.m[0][c] + d[1] * m_Scale.m[1][c] + d[2] * m_Scale.m[2][c];
  const float ax = std::fabs(v[0]);
  const float az = std::fabs(v[2]);
  if (v[1] > ax && v[1] > az)
    return BOX_TOP;
  // Bottom needs y below both -ax and -az, so ties stay with the four upright sides: with the
  // default openings (1, 1, 0) is front.
  if (v[1] >= -ax || v[1] >= -az)
  {
    if (v[0] > az)
      return BOX_FRONT;
    if (v[0] >= -az)
      return v[2] >= 0.0f ? BOX_RIGHT : BOX_LEFT;
    return BOX_BACK;
  }
  return BOX_BOTTOM;
}

CArmorBox::CArmorBox(CFGREADER* block) : CSideBox(block)
{
  // Listed in EBoxSide order, because the side number is the index.
  static const char* const keys[BOX_SIDE_COUNT] = {"ArmorTop",   "ArmorBottom", "ArmorFront",
                                                   "ArmorRight", "ArmorBack",   "ArmorLeft"};
  if (block)
    for (int side = 0; side < BOX_SIDE_COUNT; ++side)
      m_fArmor[side] = block->GetVarFloat(keys[side], 0.0f);
}

CArmorBox* CArmorBox::fromBlock(CFGREADER* config, const char* name)
{
  CFGREADER* block = config ? config->GetBlock(name) : nullptr;
  return block ? new CArmorBox(block) : nullptr;
}

float armorFromBox(const CPhysicsBody* body, const CArmorBox* box, const float direction[3])
{
  if (!body || !box)
    return 0.0f;
  // Rows 0 to 2 of the world matrix are the body's axes: the transposed rotation.
  const Math::Matrix<4, double>& world = body->getWorldMatrix();
  float local[3];
  for (int row = 0; row < 3; ++row)
    local[row] = float(direction[0] * world.m[row][0] + direction[1] * world.m[row][1] +
                       direction[2] * world.m[row][2]);
  return box->getArmor(local);
}

float incidenceArmor(float armor, const float normal[3], const float velocity[3])
{
  const float speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
  float cosine = 0.0f;
  // At 60° from the normal the cosine is 0.5 and armour 10 counts as 20; zero speed leaves cosine
  // 0 and gives the hundredfold limit.
  if (speed > 0.0f)
    cosine = std::fabs(normal[0] * velocity[0] + normal[1] * velocity[1] + normal[2] * velocity[2]) / speed;
  return armor / std::max(cosine, MIN_INCIDENCE);
}

void unitVector(const float v[3], float out[3])
{
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int c = 0; c < 3; ++c)
    out[c] = length > 0.0f ? v[c] / length : v[c];
}
} // namespace SimulationSystem
