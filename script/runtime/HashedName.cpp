/*
 * Hashes names and 32-bit values with FNV-1a; assign sets a name's text and hash together, since
 * equality needs both to match.
 */
#include "script/runtime/HashedName.h"

namespace
{
// A fixed byte order keeps the hash the same on little-endian and big-endian machines.
void putLe32(std::uint8_t* at, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    at[i] = std::uint8_t(value >> (8 * i));
}
} // namespace

std::uint64_t fnv1a64(const void* data, std::size_t size, std::uint64_t hash)
{
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i)
  {
    hash ^= bytes[i];
    hash *= FNV1A64_PRIME;
  }
  return hash;
}

std::uint32_t fnv1a32of(std::uint32_t value)
{
  std::uint8_t bytes[4];
  putLe32(bytes, value);
  return std::uint32_t(fnv1a64(bytes, sizeof(bytes)));
}

std::uint32_t fnv1a32of(std::uint32_t first, std::uint32_t second)
{
  std::uint8_t bytes[8];
  putLe32(bytes, first);
  putLe32(bytes + 4, second);
  return std::uint32_t(fnv1a64(bytes, sizeof(bytes)));
}

void SHashedName::assign(const std::string& newText)
{
  text = newText;
  hash = fnv1a64(text.data(), text.size());
}

SHashedName makeHashedName(const char* text)
{
  SHashedName name;
  // A null pointer is replaced here, as a std::string must not be built from one.
  name.assign(text ? text : "");
  return name;
}
