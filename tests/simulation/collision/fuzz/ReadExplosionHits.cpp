/*
 * Parses a count-prefixed byte block, totals its hits and writes the result back, comparing
 * lengths only, not contents; a length mismatch returns -2.
 */
#include "fuzz/ReadExplosionHits.h"

#include "simulation/ExplosionHits.h"

#include <cstring>
#include <vector>

using namespace SimulationSystem;

int readExplosionHitBytes(const std::uint8_t* data, std::size_t size)
{
  std::int32_t count = 0;
  // A shorter input would make the unsigned subtraction below wrap to a huge size.
  if (size < sizeof(count))
    return -1;
  std::memcpy(&count, data, sizeof(count));
  std::vector<SExplosionHits> read;
  if (!readExplosionHits(count, data + sizeof(count), std::int32_t(size - sizeof(count)), read))
    return -1;
  int hits = 0;
  for (const SExplosionHits& explosion : read)
    for (const SExplosionBody& body : explosion.m_Bodies)
      hits += int(body.m_Hits.size());
  // What was read writes back to as many bytes.
  if (writeExplosionHits(read).size() != size - sizeof(count))
    return -2;
  return hits;
}
