/*
 * Turns a formation's type, variant and slot number into an offset from the reference aircraft,
 * and an offset into a world point. While formations change, the offsets of the current and
 * outgoing ones are averaged by weight, still in the formation's frame, before the turn into the
 * world.
 */
#include "ai/aircraft/pilot/PlaneFormation.h"

#include <algorithm>
#include <cmath>

namespace AI
{
namespace
{
// Steps along (c) and up (d) by variant, shaped by altitude: the slots spread lower down and
// stack downward high up.
void slotSteps(std::int32_t variant, double altitude, float& along, float& up)
{
  along = variant == 1 ? 4.0f : variant == 2 ? 5.0f : 3.0f;
  up = variant == 1 ? 1.5f : variant == 2 ? 2.0f : 1.0f;
  const double height = altitude - 100.0;
  const float f = float(std::clamp(0.0025 * height, 0.0, 1.0));
  const float e = float(std::clamp(0.0016666667 * height, 0.0, 1.0));
  // For variant 1 the step along is 8 at altitude 100 or below and 4 from 500 up; the step up goes
  // from 1.5 at 100 through 0 at 400 to -1.5 from 700 up.
  along *= 2.0f - f;
  up *= 1.0f - 2.0f * e;
}
} // namespace

Vec3f getSlotOffset(std::int32_t type, std::int32_t variant, std::int32_t slot, const SSlotFrame& frame)
{
  const float b = frame.m_fRadius > 0.0f ? frame.m_fRadius : 5.0f;
  float c = 0.0f, d = 0.0f;
  slotSteps(variant, frame.m_dAltitude, c, d);
  const float n = float(slot);
  switch (type)
  {
  case 0:
    return {(1.0f - n) * 5.0f * b, n * b * d, 0.0f};
  case 1:
  {
    // Slots pair off: 2 and 3 both give 1 and lie on opposite sides, 4 and 5 give 2. Slots 0 and 1
    // give 0, the reference's own place.
    const float g = float(slot % 2 == 0 ? slot / 2 : (slot - 1) / 2);
    const float side = slot % 2 == 0 ? -1.0f : 1.0f;
    return {-g * b * c, g * b * d, side * g * b * c};
  }
  case 2:
    return {(1.0f - n) * b * c, (n - 1.0f) * b * d, (1.0f - n) * b * c};
  case 3:
    return {(1.0f - n) * b * c, (n - 1.0f) * b * d, (n - 1.0f) * b * c};
  case 4:
    return {(1.0f - n) * 20.0f * b, n * b * d, 0.0f};
  default:
    return {0.0f, 0.0f, 0.0f};
  }
}

Vec3f getBlendedSlotOffset(const SFormationState& state, std::int32_t slot, const SSlotFrame& frame)
{
  const SFormation& current = state.m_Current;
  const Vec3f own = getSlotOffset(current.m_nType, current.m_nVariant, slot, frame);
  if (current.m_fWeight >= 1.0f || state.m_BlendOut.empty())
    return own;
  float total = current.m_fWeight;
  Vec3f sum = own * current.m_fWeight;
  for (const SFormation& old : state.m_BlendOut)
  {
    total += old.m_fWeight;
    sum = sum + getSlotOffset(old.m_nType, old.m_nVariant, slot, frame) * old.m_fWeight;
  }
  // Dividing by the total lets weights of any sum work: 0.25 and 0.5 count as one third and two
  // thirds.
  return sum * (total != 0.0f ? 1.0f / total : 0.0f);
}

Vec3f getWorldSlotPoint(const SReference& reference, const Vec3f& offset)
{
  float hx = reference.m_Velocity.x, hz = reference.m_Velocity.z;
  const float length = std::sqrt(hx * hx + hz * hz);
  if (length > 0.0f)
  {
    hx /= length;
    hz /= length;
  }
  else
    hx = hz = 0.0f;
  const Vec3d& p = reference.m_Position;
  return {float(p.x + hx * offset.x - hz * offset.z), float(p.y + offset.y), float(p.z + hz * offset.x + hx * offset.z)};
}
} // namespace AI
