/*
 * Stores texts with a one-byte length in front and reads them back into fixed-size fields, failing
 * the reader on a bad length or terminator.
 */
#include "recording/tracks/TrackBytes.h"

#include <algorithm>

namespace SimulationSystem
{
void putText(CMemStream& stream, const char* text, std::size_t length, bool terminated)
{
  // Text past 255 bytes is cut, since the length is one byte.
  std::uint8_t n = std::uint8_t(std::min<std::size_t>(length, 255));
  putField(stream, n);
  stream.Write(text, n);
  if (terminated)
    putField(stream, std::uint8_t(0));
}

bool CTrackReader::text(char* field, std::size_t size, bool terminated)
{
  std::uint8_t n = 0;
  if (!get(n))
    return false;
  // The closing zero needs room too, so a field of 8 takes at most 7 characters.
  if (std::size_t(n) + 1 > size)
    return fail();
  if (!bytes(field, n))
    return false;
  field[n] = 0;
  if (!terminated)
    return true;
  std::uint8_t zero = 0;
  return get(zero) && (zero == 0 || fail());
}
} // namespace SimulationSystem
