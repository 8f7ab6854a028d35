#pragma once
// RSA block transform and the "simple" format (an RSA-protected header carrying a stream key)
// behind the exported codec functions.
#include "online/BigInt.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace InetService
{

// Widest key a text may carry: the 28-byte header must encrypt into the 1024-byte area.
constexpr int MAX_KEY_LIMBS = 512;

// Exponent digits then modulus digits, four hexadecimal digits per limb, least significant limb
// first. False for a text that is empty, not a multiple of 8, not hexadecimal or too wide.
bool keyFromText(std::string_view text, SRsaKey& key);
std::string keyToText(const SRsaKey& key);

std::size_t rsaOutputSize(const SRsaKey& key, std::size_t count);
// Chunks of W bytes become blocks of 2W bytes and back; only whole blocks are written.
std::size_t rsaEncrypt(const SRsaKey& key, const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                       std::size_t capacity);
std::size_t rsaDecrypt(const SRsaKey& key, const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                       std::size_t capacity);

std::size_t simpleEncodedSize(const SRsaKey& key, std::size_t count);
// Bytes written, 0 when the data did not fit.
std::size_t simpleEncrypt(const SRsaKey& key, const std::uint8_t* data, std::size_t length, std::uint8_t* out,
                          std::size_t capacity);
// The data length, 0 for a wrong key, damaged data or too small an output.
std::size_t simpleDecrypt(const SRsaKey& key, const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                          std::size_t capacity);

} // namespace InetService
