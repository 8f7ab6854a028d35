/*
 * Exercises the text codec through its C entry points and takes the encoded results apart to check
 * their layout. The tests share one key pair, made on first use by keyPair(); what one key
 * encodes, the other decodes. Small helpers size the C buffers and turn their contents into
 * strings or bytes. The cases cover key texts, pair generation, the padded simple format and the
 * plain RSA block format, with weight on bad keys, damaged input and short buffers.
 */
#include "online/Base64.h"
#include "online/CodecExports.h"
#include "online/TextCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace InetService;

namespace
{

struct SKeyPair
{
  std::string m_sKey1, m_sKey2;
};

// One 128-bit pair for the whole suite: making pairs is the slow part.
const SKeyPair& keyPair()
{
  static const SKeyPair pair = [] {
    // A 128-bit key text has 64 digits and a zero, so these buffers cannot cut it. The check below
    // is an EXPECT because a failing ASSERT returns void, which a lambda with a result does not
    // allow.
    char key1[128], key2[128];
    EXPECT_EQ(cGenKeyPair(128, key1, sizeof(key1), key2, sizeof(key2)), 1);
    return SKeyPair{key1, key2};
  }();
  return pair;
}

std::vector<std::uint8_t> decodeBase64(const std::string& text)
{
  // Four base64 characters hold at most three bytes, so text.size() is room enough; the resize
  // then cuts to the count really decoded.
  std::vector<std::uint8_t> bytes(text.size());
  bytes.resize(base64Decode(text, bytes.data(), bytes.size()));
  return bytes;
}

std::string simpleEncode(const std::string& key, const std::string& text)
{
  // The key must be well formed: for a bad one the size is 0 and there is no buffer to return text
  // from.
  std::vector<char> out(std::size_t(cGetEncodedSize(key.c_str(), text.c_str())));
  EXPECT_EQ(cSimpleEncode(key.c_str(), text.c_str(), out.data(), int(out.size())), 1);
  return out.data();
}

std::string simpleDecode(const std::string& key, const std::string& encoded, int& result)
{
  // The decoded text is shorter than its base64 form, so this fits. The vector starts zeroed, so
  // the string is ended even if the call writes nothing.
  std::vector<char> out(encoded.size() + 1);
  result = cSimpleDecode(key.c_str(), encoded.c_str(), out.data(), int(out.size()));
  return out.data();
}

} // namespace

TEST(TextCodecTest, KeyTexts)
{
  const SKeyPair& pair = keyPair();
  // Exponent and modulus are 8 limbs of 16 bits, four digits each: 32 + 32 digits.
  EXPECT_EQ(pair.m_sKey1.size(), 64u);
  EXPECT_EQ(pair.m_sKey2.size(), 64u);
  EXPECT_EQ(pair.m_sKey1.substr(32), pair.m_sKey2.substr(32)); // same modulus
  EXPECT_EQ(pair.m_sKey1.find_first_not_of("0123456789ABCDEF"), std::string::npos);

  // Limbs are written lowest first: 0x12345 gives 2345 then 0001, and the exponent 1 is padded to
  // the same two limbs.
  SRsaKey key{CBigInt(1), CBigInt(0x12345)};
  EXPECT_EQ(keyToText(key), "00010000" "23450001");
  SRsaKey parsed;
  ASSERT_TRUE(keyFromText("00010000" "23450001", parsed));
  EXPECT_EQ(parsed.m_Modulus, CBigInt(0x12345));
  ASSERT_TRUE(keyFromText("abcd0000ffff0000", parsed));
  EXPECT_EQ(parsed.m_Exponent.limbs()[0], 0xABCD);
  for (const char* bad : {"", "0001000", "000100002345000", "0001000G23450001"})
    EXPECT_FALSE(keyFromText(bad, parsed)) << bad;
  // Eight digits add one limb to both numbers, so 512 limbs each is the largest key accepted.
  EXPECT_FALSE(keyFromText(std::string(8 * 513, '1'), parsed));
  EXPECT_TRUE(keyFromText(std::string(8 * 512, '1'), parsed));
}

TEST(TextCodecTest, GenKeyPairArguments)
{
  char key1[80] = "untouched", key2[80] = "untouched";
  EXPECT_EQ(cGenKeyPair(128, key1, 0, key2, sizeof(key2)), 0);
  // A zero size is refused before either buffer is written, while a bad bit count, below, empties
  // both.
  EXPECT_STREQ(key1, "untouched");
  EXPECT_STREQ(key2, "untouched");
  for (int bits : {0, 16, 48, 100})
  {
    std::strcpy(key1, "x");
    std::strcpy(key2, "x");
    EXPECT_EQ(cGenKeyPair(bits, key1, sizeof(key1), key2, sizeof(key2)), 0) << bits;
    EXPECT_STREQ(key1, "");
    EXPECT_STREQ(key2, "");
  }
  // A cut text still counts as made.
  char small1[11], small2[11];
  EXPECT_EQ(cGenKeyPair(64, small1, sizeof(small1), small2, sizeof(small2)), 1);
  EXPECT_EQ(std::strlen(small1), 10u);
}

TEST(TextCodecTest, SimpleFormatLayout)
{
  const SKeyPair& pair = keyPair();
  EXPECT_EQ(cGetEncodedSize(pair.m_sKey2.c_str(), ""), 1845);
  EXPECT_EQ(cGetEncodedSize("123", ""), 0);

  std::vector<std::uint8_t> raw = decodeBase64(simpleEncode(pair.m_sKey2, ""));
  ASSERT_GE(raw.size(), 4u + 64u);
  // The input opens with the little-endian size of the encrypted header: 32 plain bytes are 4
  // blocks of 8, and each becomes 16 bytes, which gives 64.
  EXPECT_EQ(raw[0] | raw[1] << 8 | raw[2] << 16 | raw[3] << 24, 64);
  SRsaKey other;
  ASSERT_TRUE(keyFromText(pair.m_sKey1, other));
  std::uint8_t header[32];
  ASSERT_EQ(rsaDecrypt(other, raw.data() + 4, 64, header, sizeof(header)), 32u);
  int dataLength = header[4] | header[5] << 8;
  std::size_t keyLength = header[24], prefix = std::size_t(header[26] | header[27] << 8);
  // The terminating zero counts as data, so an empty text has length 1.
  EXPECT_EQ(dataLength, 1);
  EXPECT_GE(keyLength, 8u);
  EXPECT_LE(keyLength, 16u);
  EXPECT_GE(prefix, 127u);
  EXPECT_LE(prefix, 255u);
  // Here the body of one data byte takes up keyLength bytes; what is left after it is the suffix.
  std::size_t suffix = raw.size() - 4 - 64 - prefix - keyLength;
  EXPECT_GE(suffix, 127u);
  EXPECT_LE(suffix, 255u);
}

TEST(TextCodecTest, SimpleRoundTripAndDamage)
{
  const SKeyPair& pair = keyPair();
  const std::string text = "STATUS=1\nsessionId=4f2a\nlist=" + std::string(300, 'x');
  std::string encoded = simpleEncode(pair.m_sKey2, text);
  int result = 0;
  EXPECT_EQ(simpleDecode(pair.m_sKey1, encoded, result), text);
  EXPECT_EQ(result, 1);
  simpleDecode(pair.m_sKey2, encoded, result);
  EXPECT_EQ(result, 0) << "the encoding key itself must not decode";

  std::vector<std::uint8_t> raw = decodeBase64(encoded);
  // The body's position depends on the prefix length, which is read from the header after
  // decrypting it with the other key.
  std::size_t prefix = 0;
  {
    SRsaKey other;
    ASSERT_TRUE(keyFromText(pair.m_sKey1, other));
    std::uint8_t header[32];
    rsaDecrypt(other, raw.data() + 4, 64, header, sizeof(header));
    prefix = std::size_t(header[26] | header[27] << 8);
  }
  raw[4 + 64 + prefix + 5] ^= 0x40; // one body byte
  simpleDecode(pair.m_sKey1, base64Encode(raw.data(), raw.size()), result);
  EXPECT_EQ(result, 0);

  // A header length beyond the input, text that is not base64, no room at all.
  raw[3] = 0x7F;
  // The new top byte turns the length 64 into 0x7F000040, far beyond the end of the data.
  simpleDecode(pair.m_sKey1, base64Encode(raw.data(), raw.size()), result);
  EXPECT_EQ(result, 0);
  simpleDecode(pair.m_sKey1, "abc", result);
  EXPECT_EQ(result, 0);
  char none[1] = {'z'};
  EXPECT_EQ(cSimpleDecode(pair.m_sKey1.c_str(), encoded.c_str(), none, 0), 0);
  EXPECT_EQ(cSimpleDecode(pair.m_sKey1.c_str(), encoded.c_str(), none, 1), 0);
  EXPECT_EQ(none[0], '\0');
  EXPECT_EQ(cSimpleDecode("", encoded.c_str(), none, 1), 0);
}

TEST(TextCodecTest, SimpleEncodeIntoShortBuffer)
{
  const SKeyPair& pair = keyPair();
  char out[10];
  EXPECT_EQ(cSimpleEncode(pair.m_sKey2.c_str(), "hello", out, sizeof(out)), 0);
  EXPECT_EQ(std::strlen(out), 9u);
  EXPECT_EQ(cSimpleEncode("0001", "hello", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
}

TEST(TextCodecTest, RsaTextRoundTrip)
{
  const SKeyPair& pair = keyPair();
  const std::string text = "hello, web service"; // 19 bytes with the zero: 3 blocks of 8
  std::vector<char> out(256);
  ASSERT_EQ(cRSAEncodeText(pair.m_sKey1.c_str(), text.c_str(), out.data(), int(out.size())), 1);
  std::string encoded = out.data();
  EXPECT_EQ(encoded.size(), 64u); // base64 of 3 * 16 bytes

  // The 'z' filling shows which bytes the decoder writes: 24 from three blocks, with zeros after
  // the text, and nothing beyond.
  std::vector<char> plain(64, 'z');
  EXPECT_EQ(cRSADecodeText(pair.m_sKey2.c_str(), encoded.c_str(), plain.data(), int(plain.size())), 1);
  EXPECT_EQ(std::string(plain.data()), text);
  for (std::size_t i = text.size(); i < 24; ++i)
    EXPECT_EQ(plain[i], '\0') << i;
  EXPECT_EQ(plain[24], 'z');
  // Whole blocks only: 24 bytes do not fit 23, and a full buffer reports 0.
  EXPECT_EQ(cRSADecodeText(pair.m_sKey2.c_str(), encoded.c_str(), plain.data(), 24), 0);
  EXPECT_EQ(cRSADecodeText(pair.m_sKey2.c_str(), "", plain.data(), 24), 0);
  EXPECT_EQ(cRSADecodeText(pair.m_sKey2.c_str(), "abc", plain.data(), 24), 0);

  // One character short: cut and terminated.
  EXPECT_EQ(cRSAEncodeText(pair.m_sKey1.c_str(), text.c_str(), out.data(), 64), 0);
  // 64 bytes hold 63 characters and the zero; the whole text needs 65.
  EXPECT_EQ(std::string(out.data()), encoded.substr(0, 63));
  EXPECT_EQ(cRSAEncodeText(pair.m_sKey1.c_str(), text.c_str(), out.data(), 65), 1);
}
