#pragma once
// Two's-complement big integers of 16-bit limbs (least significant first) for the text codec's RSA.
// No operation grows a number on its own: callers widen before an operation that would overflow.
#include <cstdint>
#include <vector>

namespace InetService
{

class CBigInt
{
public:
  // Widest number any operation works on.
  static constexpr int MAX_LIMBS = 1024;

  CBigInt();
  CBigInt(std::int32_t value); // two limbs
  static CBigInt fromLimbs(std::vector<std::uint16_t> limbs);

  // Keeps the width (at least two limbs) and sets the two low limbs.
  CBigInt& operator=(std::int32_t value);

  int width() const { return int(m_vLimbs.size()); }
  void setWidth(int width); // cuts high limbs or sign-extends
  CBigInt widened(int width) const;
  const std::vector<std::uint16_t>& limbs() const { return m_vLimbs; }
  std::uint16_t& limb(int index) { return m_vLimbs[std::size_t(index)]; }

  bool isNegative() const { return !m_vLimbs.empty() && (m_vLimbs.back() & 0x8000) != 0; }
  bool isZero() const;
  bool isOdd() const { return !m_vLimbs.empty() && (m_vLimbs[0] & 1) != 0; }

  CBigInt operator+(const CBigInt& other) const;
  CBigInt operator-(const CBigInt& other) const;
  CBigInt operator*(const CBigInt& other) const; // cut to this number's width
  CBigInt operator/(const CBigInt& other) const; // toward zero; a zero divisor gives this number
  CBigInt operator%(const CBigInt& other) const; // for non-negative operands
  CBigInt& operator+=(const CBigInt& other);

  bool operator==(const CBigInt& other) const;
  bool operator!=(const CBigInt& other) const { return !(*this == other); }
  bool operator<(const CBigInt& other) const;
  bool operator>(const CBigInt& other) const { return other < *this; }

  // Logical shifts within the width, 1 <= bits <= 16.
  CBigInt operator>>(int bits) const;
  CBigInt operator<<(int bits) const;
  CBigInt& operator>>=(int bits);

private:
  std::vector<std::uint16_t> m_vLimbs;
};

struct SRsaKey
{
  CBigInt m_Exponent;
  CBigInt m_Modulus;
};

CBigInt modPow(const CBigInt& base, const CBigInt& exponent, const CBigInt& modulus);
// d with d*e = 1 (mod phi) when gcd(e, phi) = 1; not normalised, may be negative.
CBigInt modInverse(const CBigInt& phi, const CBigInt& e);
CBigInt randomBelow(const CBigInt& bound);
bool hasSmallFactor(const CBigInt& n);
bool isProbablePrime(const CBigInt& n);
// A probable prime of bits/16 limbs, or zero.
CBigInt randomPrime(int bits);
// key1 = (d, n), key2 = (e, n); false when no pair was found.
bool generateKeyPair(int bits, SRsaKey& key1, SRsaKey& key2);

// The codec's random draws, 0..32767, from the operating system.
int codecRand();

// The 303 primes 2..1999 that serve as trial divisors and public exponents.
constexpr int SMALL_PRIME_COUNT = 303;
std::int32_t smallPrime(int index);

} // namespace InetService
