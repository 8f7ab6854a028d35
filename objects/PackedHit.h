#pragma once
// One projectile hit as it travels in game-mission message 12 to the owner of the body hit,
// 40 bytes, little-endian.
#include "interfaces/math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
struct SPackedHit
{
  // Impact velocity in units of 0.05 m/s.
  std::int16_t m_Velocity[3] = {};
  // Hit normal in units of 1/127.
  std::int8_t m_Normal[3] = {};
  // Bit 4: leave a hit mark.
  std::uint8_t m_Flags = 0;
  // The projectile's GID >> 10; its low 10 bits are the shooter's.
  std::uint16_t m_Sequence = 0;
  // Collision part of the target, −1 none.
  std::int16_t m_iPart = -1;
  std::uint8_t m_Reserved[2] = {};
  std::uint32_t m_TypeId = 0;
  std::uint32_t m_TargetGid = 0;
  std::uint32_t m_ShooterId = 0;
  // In the part's frame when a part is given, else world coordinates.
  float m_Position[3] = {};

  static constexpr std::uint8_t FLAG_HIT_MARK = 0x10;

  // Scales a non-zero v shorter than 0.05 up to 0.05 first (the caller's vector changes).
  void setOffset(Math::Vector<3, float>& v);
  void setNormal(const Math::Vector<3, float>& v);
  Math::Vector<3, float> getOffset() const;
  Math::Vector<3, float> getNormal() const;
  std::int32_t getProjectileGid() const { return std::int32_t(std::uint32_t(m_Sequence) << 10 | (m_ShooterId & 0x3FF)); }
};
static_assert(sizeof(SPackedHit) == 40 && offsetof(SPackedHit, m_Normal) == 6 && offsetof(SPackedHit, m_Flags) == 9 &&
              offsetof(SPackedHit, m_Sequence) == 10 && offsetof(SPackedHit, m_iPart) == 12 &&
              offsetof(SPackedHit, m_TypeId) == 16 && offsetof(SPackedHit, m_TargetGid) == 20 &&
              offsetof(SPackedHit, m_ShooterId) == 24 && offsetof(SPackedHit, m_Position) == 28);
} // namespace SimulationSystem
