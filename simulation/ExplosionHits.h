#pragma once
// The explosions of a frame as game-mission message 51 carries them to a body's owner, and the
// stream's reader, which checks every count against the bytes left.
#include "objects/WorldState.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
struct SExplosionHit
{
  Vec3f m_Position{}; // relative to the body
  Vec3f m_Normal{};
  std::int16_t m_iPart = -1;
};

struct SExplosionBody
{
  std::int32_t m_iGid = 0;
  Vec3f m_Centre{}; // the explosion's centre relative to the body
  // Empty: the owner finds the hits itself.
  std::vector<SExplosionHit> m_Hits;
};

struct SExplosionHits
{
  std::uint32_t m_HandlerTypeId = 0;
  std::uint32_t m_Owner = 0;
  std::vector<SExplosionBody> m_Bodies;
};

// Hits of a body are written last first.
std::vector<std::uint8_t> writeExplosionHits(const std::vector<SExplosionHits>& explosions);
// False (out holds what was whole) when the stream ends inside a record or holds bytes beyond the count.
bool readExplosionHits(std::int32_t count, const std::uint8_t* data, std::int32_t size,
                       std::vector<SExplosionHits>& out);
} // namespace SimulationSystem
