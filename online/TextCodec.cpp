/*
 * Converts RSA keys to and from hexadecimal text and encodes data in two layers: a short header
 * under RSA, and the data under an XOR stream whose key travels in that header. simpleEncrypt
 * writes a 4-byte header length, the RSA blocks, a random prefix, the data blocks and a random
 * suffix. simpleDecrypt walks the same layout and accepts the data only if its length and checksum
 * agree. Binary numbers are stored low byte first. The caller supplies the output buffers, and a
 * result of 0 means that nothing usable was produced.
 */
#include "online/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace InetService
{
namespace
{

// Header layout: checksum in bytes 0 to 3, data length in 4 to 7, stream key in 8 to 23, key
// length in 24, prefix length in 26 and 27. Byte 25 stays zero.
constexpr std::size_t HEADER_SIZE = 28;
constexpr std::size_t HEADER_AREA = 1024;
constexpr std::size_t MAX_STREAM_KEY = 16;
// Weights of the data checksum for bytes at even and at odd positions.
constexpr std::uint32_t CHECKSUM_EVEN_WEIGHT = 31;
constexpr std::uint32_t CHECKSUM_ODD_WEIGHT = 17;

int hexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The digit count must be a multiple of 4, or the inner loop would read past the end; keyFromText
// ensures this. Limbs come lowest first: "00010002" gives the limbs 1 and 2.
bool readLimbs(std::string_view digits, CBigInt& number)
{
  std::vector<std::uint16_t> limbs;
  for (std::size_t i = 0; i < digits.size(); i += 4)
  {
    std::uint16_t limb = 0;
    for (std::size_t j = 0; j < 4; ++j)
    {
      int digit = hexDigit(digits[i + j]);
      if (digit < 0)
        return false;
      limb = std::uint16_t((limb << 4) | digit);
    }
    limbs.push_back(limb);
  }
  number = CBigInt::fromLimbs(std::move(limbs));
  return true;
}

void writeLimbs(const CBigInt& number, std::string& text)
{
  char digits[8];
  for (std::uint16_t limb : number.limbs())
  {
    // Padded to four digits, so 0x2A becomes "002A"; readLimbs cuts the text at fixed places and
    // relies on it.
    std::snprintf(digits, sizeof(digits), "%.4X", unsigned(limb));
    text += digits;
  }
}

// `count` may be at most 2 * width, or the writes would pass the last limb. Bytes 01 02 03 with
// width 2 give the limbs 0x0201 and 0x0003.
CBigInt numberFromBytes(const std::uint8_t* bytes, std::size_t count, int width)
{
  std::vector<std::uint16_t> limbs(std::size_t(width), 0);
  for (std::size_t i = 0; i < count; ++i)
    limbs[i / 2] = std::uint16_t(limbs[i / 2] | (bytes[i] << (8 * (i % 2))));
  return CBigInt::fromLimbs(std::move(limbs));
}

// Raises each block of `in` (`inBlock` bytes, the last zero-padded) and writes the low
// `outBlock` bytes of each result while a whole one still fits.
std::size_t rsaTransform(const SRsaKey& key, const std::uint8_t* in, std::size_t count, std::size_t inBlock,
                         std::uint8_t* out, std::size_t capacity, std::size_t outBlock)
{
  int width = key.m_Modulus.width();
  std::size_t written = 0;
  for (std::size_t offset = 0; offset < count && written + outBlock <= capacity; offset += inBlock)
  {
    CBigInt value = numberFromBytes(in + offset, std::min(inBlock, count - offset), width);
    CBigInt result = modPow(value, key.m_Exponent, key.m_Modulus);
    // Brings the result to the modulus's full limb count, so the loop below finds a limb for each
    // output byte even when the number is small.
    result.setWidth(width);
    for (std::size_t i = 0; i < outBlock; ++i)
      out[written++] = std::uint8_t(result.limbs()[i / 2] >> (8 * (i % 2)));
  }
  return written;
}

std::int32_t checksum(const std::uint8_t* data, std::size_t length)
{
  // Summed unsigned, where overflow wraps by definition. Bytes 1, 2, 3 give 31 + 34 + 93 = 158.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; ++i)
    sum += data[i] * (i % 2 ? CHECKSUM_ODD_WEIGHT : CHECKSUM_EVEN_WEIGHT);
  return std::int32_t(sum);
}

int drawPadLength()
{
  // Draws from 0 to 32767 give lengths from 127 to 255.
  return 127 + codecRand() * 128 / 32767;
}

std::uint8_t drawByte()
{
  // A draw of 32767 scales to 256, which the final remainder turns into 0.
  return std::uint8_t(codecRand() * 256 / 32767 % 256);
}

void putInt32(std::uint8_t* at, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    at[i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t getInt32(const std::uint8_t* at)
{
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
         std::uint32_t(at[3]) << 24;
}

// Shifts the whole key by one bit; the top bit of the last byte re-enters at the bottom of the
// first. 80 01 becomes 00 03. The length must not be 0.
void rotateLeft(std::uint8_t* key, std::size_t length)
{
  std::uint8_t carry = key[length - 1] >> 7;
  for (std::size_t i = 0; i < length; ++i)
  {
    std::uint8_t out = key[i] >> 7;
    key[i] = std::uint8_t((key[i] << 1) | carry);
    carry = out;
  }
}

// XORs whole K-byte blocks with the rolling key; false when a block does not fit.
bool streamBlocks(const std::uint8_t* in, std::size_t count, const std::uint8_t* streamKey, std::size_t keyLength,
                  std::uint8_t* out, std::size_t capacity, std::size_t& written)
{
  // A key length of 0 would keep the loop below from advancing, and a longer key would overrun
  // `rolling`.
  if (keyLength == 0 || keyLength > MAX_STREAM_KEY)
    return false;
  std::array<std::uint8_t, MAX_STREAM_KEY> rolling{};
  std::copy_n(streamKey, keyLength, rolling.begin());
  for (std::size_t offset = 0; offset < count; offset += keyLength)
  {
    if (written + keyLength > capacity)
      return false;
    // The last block is filled up with zeros, so 20 bytes under an 8-byte key write 24. XOR undoes
    // itself, which lets the same function serve both directions.
    for (std::size_t i = 0; i < keyLength; ++i)
      out[written++] = std::uint8_t((offset + i < count ? in[offset + i] : 0) ^ rolling[i]);
    rotateLeft(rolling.data(), keyLength);
  }
  return true;
}

// Padding that runs out of room is cut short without an error, whereas the data blocks must fit
// whole or the result is 0.
std::size_t streamEncrypt(std::size_t prefix, const std::uint8_t* data, std::size_t length,
                          const std::uint8_t* streamKey, std::size_t keyLength, std::uint8_t* out,
                          std::size_t capacity)
{
  std::size_t suffix = std::size_t(drawPadLength());
  std::size_t written = 0;
  for (std::size_t i = 0; i < prefix && written < capacity; ++i)
    out[written++] = drawByte();
  if (!streamBlocks(data, length, streamKey, keyLength, out, capacity, written))
    return 0;
  for (std::size_t i = 0; i < suffix && written < capacity; ++i)
    out[written++] = drawByte();
  return written;
}

} // namespace

bool keyFromText(std::string_view text, SRsaKey& key)
{
  // Two halves of whole four-digit limbs need a multiple of 8: 64 digits give 8 limbs each for
  // exponent and modulus. If a bad digit appears in the second half, the exponent is already
  // overwritten, so the key must not be used after false.
  if (text.empty() || text.size() % 8 != 0 || text.size() / 8 > std::size_t(MAX_KEY_LIMBS))
    return false;
  std::size_t half = text.size() / 2;
  return readLimbs(text.substr(0, half), key.m_Exponent) && readLimbs(text.substr(half), key.m_Modulus);
}

std::string keyToText(const SRsaKey& key)
{
  std::string text;
  writeLimbs(key.m_Exponent, text);
  writeLimbs(key.m_Modulus, text);
  return text;
}

// Each input block of `width` bytes grows to 2 * width. With 8 limbs, 28 bytes make 4 blocks and
// 64 bytes. The modulus needs at least one limb, or this divides by zero.
std::size_t rsaOutputSize(const SRsaKey& key, std::size_t count)
{
  std::size_t width = std::size_t(key.m_Modulus.width());
  return 2 * width * ((count + width - 1) / width);
}

// A block fills only half of the modulus's bytes. This keeps its value below a modulus whose upper
// half is not zero; a larger value could not be recovered.
std::size_t rsaEncrypt(const SRsaKey& key, const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                       std::size_t capacity)
{
  std::size_t width = std::size_t(key.m_Modulus.width());
  return rsaTransform(key, in, count, width, out, capacity, 2 * width);
}

// The zero padding of the last block comes back too: with 8 limbs, a 28-byte header returns as 32
// bytes. simpleDecrypt therefore tests for at least HEADER_SIZE, not for equality.
std::size_t rsaDecrypt(const SRsaKey& key, const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                       std::size_t capacity)
{
  std::size_t width = std::size_t(key.m_Modulus.width());
  return rsaTransform(key, in, count, 2 * width, out, capacity, width);
}

// An upper bound, since the padding is random. The constant covers the 4 length bytes and two
// paddings of at most 255, 514 in all, and leaves 34 for partly filled data blocks.
std::size_t simpleEncodedSize(const SRsaKey& key, std::size_t count)
{
  return 16 * (count / 16) + rsaOutputSize(key, HEADER_SIZE) + 548;
}

std::size_t simpleEncrypt(const SRsaKey& key, const std::uint8_t* data, std::size_t length, std::uint8_t* out,
                          std::size_t capacity)
{
  std::size_t prefix = std::size_t(drawPadLength());
  // Gives 8 to 16, the range that simpleDecrypt accepts.
  std::size_t keyLength = std::size_t(8 + codecRand() * 8 / 32767);
  std::array<std::uint8_t, HEADER_SIZE> header{};
  for (std::size_t i = 0; i < keyLength; ++i)
    header[8 + i] = drawByte();
  putInt32(&header[0], std::uint32_t(checksum(data, length)));
  putInt32(&header[4], std::uint32_t(length));
  header[24] = std::uint8_t(keyLength);
  // The prefix length is stored because the reader must skip it; the suffix length is not, as the
  // data length already marks the end.
  header[26] = std::uint8_t(prefix);
  header[27] = std::uint8_t(prefix >> 8);

  std::array<std::uint8_t, HEADER_AREA> area{};
  std::size_t headerLength = rsaEncrypt(key, header.data(), header.size(), area.data(), area.size());
  // Must come before the subtraction further down, which would wrap around in unsigned arithmetic.
  if (capacity < headerLength + 4)
    return 0;
  putInt32(out, std::uint32_t(headerLength));
  std::copy_n(area.begin(), headerLength, out + 4);
  std::size_t body = streamEncrypt(prefix, data, length, &header[8], keyLength, out + 4 + headerLength,
                                   capacity - headerLength - 4);
  return body ? headerLength + 4 + body : 0;
}

// `out` needs room for the suffix as well, because everything after the prefix is decoded before
// the data length cuts it off.
std::size_t simpleDecrypt(const SRsaKey& key, const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                          std::size_t capacity)
{
  if (length < 4)
    return 0;
  // Read as signed, so a length from 2^31 upwards turns negative and is refused.
  std::int32_t headerLength = std::int32_t(getInt32(in));
  if (headerLength < 0 || std::size_t(headerLength) > length - 4)
    return 0;
  std::array<std::uint8_t, HEADER_AREA> area{};
  if (rsaDecrypt(key, in + 4, std::size_t(headerLength), area.data(), area.size()) < HEADER_SIZE)
    return 0;
  std::int32_t sum = std::int32_t(getInt32(&area[0]));
  std::int32_t dataLength = std::int32_t(getInt32(&area[4]));
  std::size_t keyLength = area[24];
  std::size_t prefix = std::size_t(area[26]) | std::size_t(area[27]) << 8;
  std::size_t rest = length - 4 - std::size_t(headerLength);
  // These values come from the input and are bounded before use: the key length limits what is
  // read from `area`, and the prefix test keeps `rest - prefix` from wrapping.
  if (keyLength < 8 || keyLength > MAX_STREAM_KEY || prefix > rest || dataLength < 0)
    return 0;
  const std::uint8_t* body = in + 4 + headerLength + prefix;
  std::size_t written = 0;
  if (!streamBlocks(body, rest - prefix, &area[8], keyLength, out, capacity, written))
    return 0;
  // The size test runs first, so the checksum covers only bytes that were written. `out` has been
  // changed even when 0 is returned, and an empty message also gives 0.
  if (written < std::size_t(dataLength) || checksum(out, std::size_t(dataLength)) != sum)
    return 0;
  return std::size_t(dataLength);
}

} // namespace InetService
