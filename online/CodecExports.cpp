/*
 * Puts a C interface on zero-terminated strings around the byte-level codec. Encoding parses the
 * key text, runs the chosen cipher over the text and writes base64; decoding undoes the base64
 * first and then deciphers into the caller's buffer. The RSA and the simple encoder share
 * encodeText and differ only in the two functions they hand it. No state survives a call, and
 * failure is reported as 0.
 */
#include "online/CodecExports.h"

#include "online/Base64.h"
#include "online/TextCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace InetService;

namespace
{

// Copies as much of the text as fits with its terminator; true when all of it fit.
int copyCut(const std::string& text, char* out, int outSize)
{
  // outSize must be at least 1, since 0 would wrap around to a huge room. With outSize 6, "abcdef"
  // is cut to "abcde" and the result is 0.
  std::size_t room = std::size_t(outSize) - 1;
  std::size_t count = std::min(text.size(), room);
  std::memcpy(out, text.data(), count);
  out[count] = '\0';
  return text.size() < std::size_t(outSize) ? 1 : 0;
}

std::vector<std::uint8_t> decodeText(const char* text)
{
  std::size_t length = std::strlen(text);
  std::vector<std::uint8_t> bytes(length);
  // Four characters give at most three bytes, so the text's length is room enough; the resize then
  // trims to what was really decoded.
  bytes.resize(base64Decode(text, bytes.data(), bytes.size()));
  return bytes;
}

const std::uint8_t* bytesOf(const char* text)
{
  return reinterpret_cast<const std::uint8_t*>(text);
}

using SizeFunction = std::size_t (*)(const SRsaKey&, std::size_t);
using EncodeFunction = std::size_t (*)(const SRsaKey&, const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t);

// Encodes the text with its zero byte and writes the base64 of it, cut to the buffer.
int encodeText(const char* key, const char* text, char* out, int outSize, SizeFunction size, EncodeFunction encode)
{
  SRsaKey parsed;
  if (!out || outSize < 1)
    return 0;
  // Cleared before the key is examined, so a failed call leaves an empty string.
  out[0] = '\0';
  if (!key || !text || !keyFromText(key, parsed))
    return 0;
  // The terminator is encoded too, so the decoded bytes bring their own end of text.
  std::size_t count = std::strlen(text) + 1;
  std::vector<std::uint8_t> encoded(size(parsed, count));
  std::size_t written = encode(parsed, bytesOf(text), count, encoded.data(), encoded.size());
  if (written == 0)
    return 0;
  return copyCut(base64Encode(encoded.data(), written), out, outSize);
}

} // namespace

extern "C"
{

int cGenKeyPair(int bits, char* key1, int key1Size, char* key2, int key2Size)
{
  if (!key1 || !key2 || key1Size <= 0 || key2Size <= 0)
    return 0;
  key1[0] = key2[0] = '\0';
  SRsaKey private1, public2;
  // A multiple of 32 gives each of the two primes a whole number of 16-bit limbs, one each at 32
  // bits.
  if (bits < 32 || bits % 32 != 0 || bits / 16 > MAX_KEY_LIMBS || !generateKeyPair(bits, private1, public2))
    return 0;
  copyCut(keyToText(private1), key1, key1Size);
  copyCut(keyToText(public2), key2, key2Size);
  return 1;
}

int cGetEncodedSize(const char* key, const char* text)
{
  SRsaKey parsed;
  if (!key || !keyFromText(key, parsed))
    return 0;
  std::size_t count = (text ? std::strlen(text) : 0) + 1;
  std::size_t encoded = simpleEncodedSize(parsed, count);
  // Generous on purpose of sizing a buffer: 300 encoded bytes give 4 * 100 + 1029 = 1429, where
  // the base64 and its zero need 401. The cap keeps the value within int.
  return int(std::min<std::size_t>(4 * (encoded / 3) + 1029, INT_MAX));
}

int cRSAEncodeText(const char* key, const char* text, char* out, int outSize)
{
  return encodeText(key, text, out, outSize, rsaOutputSize, rsaEncrypt);
}

int cRSADecodeText(const char* key, const char* text, char* out, int outSize)
{
  SRsaKey parsed;
  if (!key || !text || !out || outSize < 0 || !keyFromText(key, parsed))
    return 0;
  std::vector<std::uint8_t> bytes = decodeText(text);
  if (bytes.empty())
    return 0;
  std::size_t written = rsaDecrypt(parsed, bytes.data(), bytes.size(), reinterpret_cast<std::uint8_t*>(out),
                                   std::size_t(outSize));
  // A completely filled buffer counts as failure; success requires at least one byte to be left
  // over.
  return written < std::size_t(outSize) ? 1 : 0;
}

int cSimpleEncode(const char* key, const char* text, char* out, int outSize)
{
  return encodeText(key, text, out, outSize, simpleEncodedSize, simpleEncrypt);
}

int cSimpleDecode(const char* key, const char* text, char* out, int outSize)
{
  SRsaKey parsed;
  if (!out || outSize < 1)
    return 0;
  // Until the decryption writes there, the buffer reads as empty and ends in zero, whichever check
  // below fails.
  out[0] = out[outSize - 1] = '\0';
  if (!key || !text || !keyFromText(key, parsed))
    return 0;
  std::vector<std::uint8_t> bytes = decodeText(text);
  if (bytes.empty())
    return 0;
  return simpleDecrypt(parsed, bytes.data(), bytes.size(), reinterpret_cast<std::uint8_t*>(out),
                       std::size_t(outSize)) != 0
           ? 1
           : 0;
}

} // extern "C"
