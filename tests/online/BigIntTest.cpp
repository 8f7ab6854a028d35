/*
 * Checks the big integers against 64-bit arithmetic and against OpenSSL. Numbers go in as 16-bit
 * limbs, least significant first, and come back either as a signed 64-bit value or as hexadecimal
 * text that OpenSSL can read. Width and wrapping rules come first, then arithmetic and shifts, and
 * the modular, prime and key functions are tested on top of these. Random inputs have no fixed
 * answers, so they are judged by OpenSSL's result or by undoing the operation.
 */
#include "online/BigInt.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace InetService;

namespace
{

CBigInt limbs(std::vector<std::uint16_t> values)
{
  return CBigInt::fromLimbs(std::move(values));
}

// Builds a two's complement number of the given width. The shift stops at 48 bits because a 64-bit
// value has four limbs; the second loop then overwrites the limbs from the fifth on with the sign.
// big(-5, 2) gives 0xFFFB, 0xFFFF, and a width too small for the value cuts it.
CBigInt big(std::int64_t value, int width)
{
  std::vector<std::uint16_t> out;
  for (int i = 0; i < width; ++i)
    out.push_back(std::uint16_t(std::uint64_t(value) >> (16 * std::min(i, 3))));
  for (int i = 4; i < width; ++i)
    out[std::size_t(i)] = value < 0 ? 0xFFFF : 0;
  return CBigInt::fromLimbs(out);
}

// Widening extends the sign, so the single limb 0x8000 reads as -32768 and not as 32768. The
// result is meaningful for numbers that fit into 64 bits.
std::int64_t value(const CBigInt& number)
{
  CBigInt wide = number.widened(4);
  std::uint64_t bits = 0;
  for (int i = 3; i >= 0; --i)
    bits = bits << 16 | wide.limbs()[std::size_t(i)];
  return std::int64_t(bits);
}

// Limbs as a hexadecimal text, most significant first (OpenSSL's form).
std::string hex(const CBigInt& number)
{
  std::string text;
  char digits[8];
  for (auto it = number.limbs().rbegin(); it != number.limbs().rend(); ++it)
  {
    // The padding to four digits keeps each limb in its place: {0x0001, 0x0002} must give
    // 00020001, not 21.
    std::snprintf(digits, sizeof(digits), "%04X", unsigned(*it));
    text += digits;
  }
  return text;
}

// Computes a^p mod m with OpenSSL. The result is padded with zeros to two bytes per limb, so its
// text has the same length as hex() of a number of that width and the two can be compared as
// strings.
std::string bnHex(const CBigInt& a, const CBigInt& p, const CBigInt& m, int width)
{
  BN_CTX* context = BN_CTX_new();
  BIGNUM *ba = nullptr, *bp = nullptr, *bm = nullptr, *result = BN_new();
  // BN_hex2bn allocates a number when its pointer is null, hence the nullptr starts above and the
  // BN_free of all four below.
  BN_hex2bn(&ba, hex(a).c_str());
  BN_hex2bn(&bp, hex(p).c_str());
  BN_hex2bn(&bm, hex(m).c_str());
  BN_mod_exp(result, ba, bp, bm, context);
  std::vector<unsigned char> bytes(std::size_t(width) * 2);
  BN_bn2binpad(result, bytes.data(), int(bytes.size()));
  std::string text;
  char digits[4];
  for (unsigned char byte : bytes)
  {
    std::snprintf(digits, sizeof(digits), "%02X", unsigned(byte));
    text += digits;
  }
  for (BIGNUM* number : {ba, bp, bm, result})
    BN_free(number);
  BN_CTX_free(context);
  return text;
}

} // namespace

TEST(BigIntTest, WidthRulesAndWrapping)
{
  CBigInt narrow = limbs({0x8000});
  EXPECT_TRUE(narrow.isNegative());
  EXPECT_EQ(value(narrow), -32768);
  CBigInt wide = narrow.widened(2);
  EXPECT_EQ(wide.limbs(), (std::vector<std::uint16_t>{0x8000, 0xFFFF}));
  EXPECT_EQ(value(wide), -32768);

  CBigInt sum = limbs({0x7FFF}) + limbs({1});
  EXPECT_EQ(sum.limbs(), (std::vector<std::uint16_t>{0x8000}));
  EXPECT_TRUE(sum.isNegative());
  // Widening the left operand first leaves room for the carry; in one limb the same sum wrapped to
  // -32768 above.
  EXPECT_EQ(value(limbs({0x7FFF}).widened(2) + limbs({1})), 32768);

  CBigInt assigned = limbs({1, 2, 3, 4});
  assigned = -2;
  // Assigning an int fills two limbs and clears the rest without extending the sign, so these four
  // limbs hold 4294967294, not -2.
  EXPECT_EQ(assigned.limbs(), (std::vector<std::uint16_t>{0xFFFE, 0xFFFF, 0, 0}));
  EXPECT_EQ(CBigInt(0x12345678).limbs(), (std::vector<std::uint16_t>{0x5678, 0x1234}));
  CBigInt cut = big(0x123456789A, 3);
  cut.setWidth(1);
  EXPECT_EQ(cut.limbs(), (std::vector<std::uint16_t>{0x789A}));
}

TEST(BigIntTest, ArithmeticTable)
{
  struct SCase
  {
    std::int64_t a, b;
    std::int64_t sum, difference, product, quotient;
  };
  // Quotients are cut towards zero: -100 / 7 is -14, where rounding down would give -15.
  const SCase cases[] = {
    {100, 7, 107, 93, 700, 14},
    {-100, 7, -93, -107, -700, -14},
    {100, -7, 93, 107, -700, -14},
    {-100, -7, -107, -93, 700, 14},
    {0x12345, 0x10, 0x12355, 0x12335, 0x123450, 0x1234},
    {5, 0, 5, 5, 0, 5}, // a zero divisor leaves the dividend
  };
  for (const SCase& c : cases)
  {
    CBigInt a = big(c.a, 4), b = big(c.b, 4);
    EXPECT_EQ(value(a + b), c.sum) << c.a << " " << c.b;
    EXPECT_EQ(value(a - b), c.difference) << c.a << " " << c.b;
    EXPECT_EQ(value(a * b), c.product) << c.a << " " << c.b;
    EXPECT_EQ(value(a / b), c.quotient) << c.a << " " << c.b;
  }
  EXPECT_EQ(value(big(100, 4) % big(7, 2)), 2);
  // As with division, a zero divisor leaves the dividend.
  EXPECT_EQ(value(big(5, 4) % big(0, 2)), 5);
  // A product is cut to the left operand's width.
  EXPECT_EQ((limbs({0x100}) * big(0x100, 2)).limbs(), (std::vector<std::uint16_t>{0}));
  // 0x100 * 0x100 is 0x10000, whose one set bit lies in the second limb: it is lost at width 1 and
  // kept at width 2.
  EXPECT_EQ((big(0x100, 2) * limbs({0x100})).limbs(), (std::vector<std::uint16_t>{0, 1}));
}

TEST(BigIntTest, ComparesAndShifts)
{
  // Operands of different widths compare by signed value. Read as unsigned limbs, -1 would be the
  // larger one.
  EXPECT_TRUE(big(-1, 2) < big(1, 4));
  EXPECT_TRUE(big(3, 1) < big(0x10000, 3));
  EXPECT_FALSE(big(0x10000, 3) < big(3, 2));
  EXPECT_TRUE(big(0x10000, 3) > big(3, 2));
  EXPECT_TRUE(big(-5, 2) == big(-5, 4));
  EXPECT_TRUE(big(5, 2) != big(6, 2));
  // A right shift brings in zeros, not the sign: 0x80008001 >> 1 is 0x40004000. The left shift
  // below drops the top bit and gives 0x00010002.
  EXPECT_EQ((limbs({0x8001, 0x8000}) >> 1).limbs(), (std::vector<std::uint16_t>{0x4000, 0x4000}));
  EXPECT_EQ((limbs({0x8001, 0x8000}) << 1).limbs(), (std::vector<std::uint16_t>{0x0002, 0x0001}));
  EXPECT_EQ((limbs({0x1234, 0xABCD}) >> 16).limbs(), (std::vector<std::uint16_t>{0xABCD, 0}));
  EXPECT_TRUE(CBigInt().isZero());
  EXPECT_TRUE(limbs({0, 0}).isZero());
}

TEST(BigIntTest, ModularFunctions)
{
  EXPECT_EQ(value(modPow(CBigInt(7), CBigInt(0), CBigInt(13))), 1);
  EXPECT_EQ(value(modPow(CBigInt(4), CBigInt(13), CBigInt(497))), 445);
  EXPECT_EQ(modPow(CBigInt(4), CBigInt(13), CBigInt(497)).width(), 2);
  // The modulus is the first argument, and the inverse may come back negative: -367 stands for
  // 2753, and 2753 * 17 = 46801 = 15 * 3120 + 1.
  EXPECT_EQ(value(modInverse(CBigInt(3120), CBigInt(17))), -367);
  EXPECT_EQ((-367 + 3120) * 17 % 3120, 1);

  EXPECT_TRUE(hasSmallFactor(CBigInt(561)));
  EXPECT_TRUE(hasSmallFactor(CBigInt(1024)));
  // 2 is its own divisor and must not count as having a small factor.
  EXPECT_FALSE(hasSmallFactor(CBigInt(2)));
  EXPECT_FALSE(hasSmallFactor(CBigInt(1999)));
  const std::int64_t product = 2003LL * 2011LL; // both primes above the trial divisors
  EXPECT_FALSE(hasSmallFactor(big(product, 4)));
  EXPECT_FALSE(isProbablePrime(big(product, 4)));
  // 561 = 3 * 11 * 17 is a Carmichael number: a plain Fermat test accepts it for every base
  // coprime to it.
  EXPECT_FALSE(isProbablePrime(big(561, 2)));
  for (std::int64_t prime : {3LL, 1999LL, 2003LL, 65537LL, 2147483647LL, 1000000007LL})
    EXPECT_TRUE(isProbablePrime(big(prime, 4))) << prime;
  EXPECT_FALSE(isProbablePrime(CBigInt(0)));

  for (int i = 0; i < 50; ++i)
  {
    CBigInt below = randomBelow(big(1000, 2));
    EXPECT_EQ(below.width(), 2);
    EXPECT_TRUE(below < big(1000, 2) && !below.isNegative());
  }
}

TEST(BigIntTest, ModPowMatchesOpenSsl)
{
  for (int round = 0; round < 20; ++round)
  {
    // The product is cut to the left operand's width, so the left one is widened first.
    CBigInt modulus = randomPrime(64).widened(8) * randomPrime(64);
    // Both are drawn below the modulus and the result is compared at eight limbs, which makes 32
    // hexadecimal digits on either side.
    CBigInt base = randomBelow(modulus), exponent = randomBelow(modulus);
    EXPECT_EQ(hex(modPow(base, exponent, modulus)), bnHex(base, exponent, modulus, 8));
  }
}

TEST(BigIntTest, PrimesAndKeyPairs)
{
  CBigInt prime = randomPrime(64);
  ASSERT_EQ(prime.width(), 4);
  // The top bit is clear, so the prime is positive as a signed number, and the next bit is set, so
  // it is at least 2^62.
  EXPECT_EQ(prime.limbs()[3] & 0xC000, 0x4000);
  EXPECT_TRUE(isProbablePrime(prime));
  // For a size as small as 8 bits the answer is zero instead of a prime, so callers have to check
  // for it.
  EXPECT_TRUE(randomPrime(8).isZero());

  SRsaKey key1, key2;
  ASSERT_TRUE(generateKeyPair(128, key1, key2));
  for (const SRsaKey* key : {&key1, &key2})
  {
    EXPECT_EQ(key->m_Exponent.width(), 8);
    EXPECT_EQ(key->m_Modulus.width(), 8);
  }
  EXPECT_EQ(key1.m_Modulus, key2.m_Modulus);
  EXPECT_TRUE(key2.m_Exponent > CBigInt(10) && key2.m_Exponent < CBigInt(2000));
  CBigInt message = randomBelow(key1.m_Modulus);
  CBigInt sealed = modPow(message, key1.m_Exponent, key1.m_Modulus);
  // What one key of the pair seals the other opens. This holds because the message is below the
  // modulus.
  EXPECT_EQ(modPow(sealed, key2.m_Exponent, key2.m_Modulus), message);
  EXPECT_EQ(hex(sealed), bnHex(message, key1.m_Exponent, key1.m_Modulus, 8));
}
