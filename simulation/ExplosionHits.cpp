/*
 * Packs explosion hit lists into a flat byte stream and unpacks them again. Fields are written one
 * by one in the machine's byte order, without padding. Bodies and hits are preceded by 16-bit
 * counts, but the number of explosions is not in the stream and must reach readExplosionHits
 * separately.
 */
#include "simulation/ExplosionHits.h"

#include <cstring>

namespace SimulationSystem
{
namespace
{
class CWriter
{
public:
  explicit CWriter(std::vector<std::uint8_t>& out) : m_Out(out) {}
  template <class T>
  void put(const T& value)
  {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
  }
  void put(const Vec3f& v)
  {
    for (int i = 0; i < 3; ++i)
      put(v[i]);
  }

private:
  std::vector<std::uint8_t>& m_Out;
};

class CReader
{
public:
  // Null data or a negative size counts as an empty stream, so the first take fails.
  CReader(const std::uint8_t* data, std::int32_t size) : m_pData(data), m_iLeft(data && size > 0 ? size : 0) {}
  template <class T>
  bool take(T& value)
  {
    if (m_iLeft < std::int32_t(sizeof(T)))
      return false;
    // Copied bytewise because a field may start at an unaligned address.
    std::memcpy(&value, m_pData, sizeof(T));
    m_pData += sizeof(T);
    m_iLeft -= std::int32_t(sizeof(T));
    return true;
  }
  bool take(Vec3f& v) { return take(v[0]) && take(v[1]) && take(v[2]); }
  // Whether n records of size bytes each can still be there.
  bool holds(std::uint32_t n, std::int32_t size) const { return std::int64_t(n) * size <= m_iLeft; }
  std::int32_t left() const { return m_iLeft; }

private:
  const std::uint8_t* m_pData;
  std::int32_t m_iLeft;
};

// Fixed part of a body: id 4, centre 12 and hit count 2, 18 bytes in all. A hit takes 26.
constexpr std::int32_t BODY_BYTES = 4 + 12 + 2;
constexpr std::int32_t HIT_BYTES = 12 + 12 + 2;
} // namespace

std::vector<std::uint8_t> writeExplosionHits(const std::vector<SExplosionHits>& explosions)
{
  std::vector<std::uint8_t> out;
  CWriter writer(out);
  for (const SExplosionHits& explosion : explosions)
  {
    writer.put(explosion.m_HandlerTypeId);
    writer.put(explosion.m_Owner);
    writer.put(std::uint16_t(explosion.m_Bodies.size()));
    for (const SExplosionBody& body : explosion.m_Bodies)
    {
      writer.put(body.m_iGid);
      writer.put(body.m_Centre);
      writer.put(std::uint16_t(body.m_Hits.size()));
      // Hits go out last to first and the reader keeps stream order, so A, B, C is read back as C,
      // B, A.
      for (auto hit = body.m_Hits.rbegin(); hit != body.m_Hits.rend(); ++hit)
      {
        writer.put(hit->m_Position);
        writer.put(hit->m_Normal);
        writer.put(hit->m_iPart);
      }
    }
  }
  return out;
}

bool readExplosionHits(std::int32_t count, const std::uint8_t* data, std::int32_t size,
                       std::vector<SExplosionHits>& out)
{
  CReader reader(data, size);
  for (std::int32_t e = 0; e < count; ++e)
  {
    SExplosionHits explosion;
    std::uint16_t bodies = 0;
    // The counts are checked against the remaining bytes before anything is sized by them: 1000
    // hits need 26000 bytes.
    if (!reader.take(explosion.m_HandlerTypeId) || !reader.take(explosion.m_Owner) || !reader.take(bodies) ||
        !reader.holds(bodies, BODY_BYTES))
      return false;
    for (std::uint16_t b = 0; b < bodies; ++b)
    {
      SExplosionBody body;
      std::uint16_t hits = 0;
      if (!reader.take(body.m_iGid) || !reader.take(body.m_Centre) || !reader.take(hits) ||
          !reader.holds(hits, HIT_BYTES))
        return false;
      body.m_Hits.resize(hits);
      for (SExplosionHit& hit : body.m_Hits)
        if (!reader.take(hit.m_Position) || !reader.take(hit.m_Normal) || !reader.take(hit.m_iPart))
          return false;
      explosion.m_Bodies.push_back(std::move(body));
    }
    // Appends to what out already holds; explosions completed before a failure remain there.
    out.push_back(std::move(explosion));
  }
  // Leftover bytes or a negative count also fail, while a count of 0 with no data succeeds.
  return count >= 0 && reader.left() == 0;
}
} // namespace SimulationSystem
