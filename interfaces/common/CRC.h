#pragma once
// Hashes (stand-in of common.dll's CCRC): CRC-32 of files through zlib's crc32 (the standard
// CRC-32, polynomial 0xEDB88320 reflected, initial and final xor 0xFFFFFFFF: the same value on
// every machine), and the FNV hashes of names and configuration paths.
#include <cstddef>
#include <cstdint>

class CCRC
{
public:
  // CRC-32 of the file's bytes, the name opened through PACKMAN; 0 when it cannot be opened.
  static std::uint32_t CalcFileCRC(const char* path);
  // CRC-32 of at most the first 64 KiB of the file followed by its 32-bit size (little-endian);
  // 0 when it cannot be opened.
  static std::uint32_t CalcFileFastCRC(const char* path);
  // CRC-32 of a buffer; crc is the running value (0 to start).
  static std::uint32_t CalcCRC(const void* data, std::size_t size, std::uint32_t crc = 0);

  // 32-bit FNV-1 (offset basis 0x811C9DC5, prime 16777619; multiply, then xor) of bytes.
  static std::uint32_t calcFNVHash(const void* data, std::size_t size, std::uint32_t hash = 0x811C9DC5u);
  // The same over a zero-terminated text (null gives the offset basis).
  static std::uint32_t calcFNVHash(const char* text);
  // 64-bit FNV-1a (offset basis 0xCBF29CE484222325, prime 0x100000001B3; xor, then multiply).
  static std::uint64_t calcFNV1aHash64(const void* data, std::size_t size);
  static std::uint64_t calcFNV1aHash64(const char* text);
};

// 32-bit FNV-1 of a text (configuration file names).
inline std::uint32_t hashStringFnv1(const char* text)
{
  return CCRC::calcFNVHash(text);
}
