#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// 64-bit FNV-1a over raw bytes; the runtime's name and key hash.
constexpr std::uint64_t FNV1A64_OFFSET = 0xcbf29ce484222325ull;
constexpr std::uint64_t FNV1A64_PRIME = 0x100000001b3ull;

std::uint64_t fnv1a64(const void* data, std::size_t size, std::uint64_t hash = FNV1A64_OFFSET);

// Low 32 bits of the FNV-1a hash of a 32-bit value, little-endian.
std::uint32_t fnv1a32of(std::uint32_t value);

// Low 32 bits of the FNV-1a hash of two 32-bit values, little-endian, one after the other.
std::uint32_t fnv1a32of(std::uint32_t first, std::uint32_t second);

// A name with its hash: registries and member tables find names by the hash first.
struct SHashedName
{
  std::string text;
  std::uint64_t hash = FNV1A64_OFFSET;

  void assign(const std::string& newText);
  bool operator==(const SHashedName& other) const { return hash == other.hash && text == other.text; }
};

SHashedName makeHashedName(const char* text);

struct SHashedNameHash
{
  std::size_t operator()(const SHashedName& name) const { return std::size_t(name.hash); }
};
