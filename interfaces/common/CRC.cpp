/*
 * Computes checksums of buffers and package files and FNV hashes of names. The file variants open
 * the name through PACKMAN, own the opened file until they return, and feed its bytes to CalcCRC.
 * Running values can be passed back in, so data may be hashed in pieces.
 */
#include "interfaces/common/CRC.h"

#include "interfaces/common/PackageManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <zlib.h>

std::uint32_t CCRC::CalcCRC(const void* data, std::size_t size, std::uint32_t crc)
{
  const auto* bytes = static_cast<const Bytef*>(data);
  uLong value = crc;
  while (size > 0)
  {
    // zlib takes a 32-bit length, so larger buffers go in pieces of at most 1 GiB: 5 GiB takes
    // five rounds.
    uInt chunk = uInt(std::min<std::size_t>(size, 1u << 30));
    value = ::crc32(value, bytes, chunk);
    bytes += chunk;
    size -= chunk;
  }
  return std::uint32_t(value);
}

std::uint32_t CCRC::CalcFileCRC(const char* path)
{
  std::unique_ptr<CPackageFile> file(PACKMAN->open(path));
  if (!file)
    return 0;
  std::string content = file->readAll();
  // An empty file also gives 0, the same result as one that cannot be opened.
  return CalcCRC(content.data(), content.size());
}

std::uint32_t CCRC::CalcFileFastCRC(const char* path)
{
  std::unique_ptr<CPackageFile> file(PACKMAN->open(path));
  if (!file)
    return 0;
  std::string head(std::size_t(std::min<std::int32_t>(file->size(), 65536)), '\0');
  head.resize(std::size_t(file->read(head.data(), std::int32_t(head.size()))));
  std::uint32_t crc = CalcCRC(head.data(), head.size());
  std::uint32_t size = std::uint32_t(file->size());
  // Spelled out byte by byte, so the result does not depend on the machine's byte order. Hashing
  // the size separates files that share their first 64 KiB but differ in length.
  std::uint8_t sizeBytes[4] = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                               std::uint8_t(size >> 24)};
  return CalcCRC(sizeBytes, 4, crc);
}

std::uint32_t CCRC::calcFNVHash(const void* data, std::size_t size, std::uint32_t hash)
{
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i)
  {
    // Multiplying before the xor is what makes this FNV-1; the 64-bit version below does the
    // reverse, and swapping either changes the hashes.
    hash *= 16777619u;
    hash ^= bytes[i];
  }
  return hash;
}

std::uint32_t CCRC::calcFNVHash(const char* text)
{
  return text ? calcFNVHash(text, std::strlen(text)) : 0x811C9DC5u;
}

std::uint64_t CCRC::calcFNV1aHash64(const void* data, std::size_t size)
{
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < size; ++i)
  {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::uint64_t CCRC::calcFNV1aHash64(const char* text)
{
  return text ? calcFNV1aHash64(text, std::strlen(text)) : 0xCBF29CE484222325ull;
}
