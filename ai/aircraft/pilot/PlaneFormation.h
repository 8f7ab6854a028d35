#pragma once
// Formation geometry: where slot n of a formation lies around the reference aircraft, in the
// formation's own frame (x along the heading, y up, z across) and in the world, and the blend of
// the formations being changed from.
#include "ai/common/AIMath.h"
#include "interfaces/math/Vector.h"

#include <cstdint>
#include <vector>

namespace AI
{
using Vec3d = Math::Vector<3, double>;

struct SFormation
{
  std::int32_t m_nType = 3;
  std::int32_t m_nVariant = 2;
  float m_fWeight = 1.0f;
};

struct SFormationState
{
  SFormation m_Current;
  // Formations blended out as the current one blends in.
  std::vector<SFormation> m_BlendOut;
};

// What the offsets scale with: the reference's shape radius and altitude.
struct SSlotFrame
{
  float m_fRadius = 5.0f;
  double m_dAltitude = 0.0;
};

// The reference's position and velocity.
struct SReference
{
  Vec3d m_Position{};
  Vec3f m_Velocity{};
};

Vec3f getSlotOffset(std::int32_t type, std::int32_t variant, std::int32_t slot, const SSlotFrame& frame);
Vec3f getBlendedSlotOffset(const SFormationState& state, std::int32_t slot, const SSlotFrame& frame);
// The world point of an offset: turned by the reference's horizontal track (none when it does
// not move horizontally) and added to its position.
Vec3f getWorldSlotPoint(const SReference& reference, const Vec3f& offset);
} // namespace AI
