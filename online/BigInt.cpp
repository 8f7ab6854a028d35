/*
 * Implements signed integers of a chosen width and, on top of them, modular powers, prime search
 * and RSA key generation. Addition and subtraction work directly on two's complement, while
 * multiplication and division take magnitudes and put the sign back afterwards. randomPrime draws
 * candidates for isProbablePrime, which filters by trial division before it spends modPow calls,
 * and generateKeyPair joins two such primes through modInverse. Width is the rule that ties it
 * together: a result too wide for its number silently loses its high limbs, so room must be made
 * beforehand.
 */
#include "online/BigInt.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace InetService
{
namespace
{

using Limbs = std::vector<std::uint16_t>;

constexpr int PRIME_LIMIT = 1999;

// A sieve evaluated at compile time. If the number of primes found differs from SMALL_PRIME_COUNT
// the table comes back all zero, which fails the static_assert below.
constexpr std::array<std::int32_t, SMALL_PRIME_COUNT> makeSmallPrimes()
{
  std::array<bool, PRIME_LIMIT + 1> composite{};
  std::array<std::int32_t, SMALL_PRIME_COUNT> primes{};
  int count = 0;
  for (int i = 2; i <= PRIME_LIMIT; ++i)
  {
    if (composite[std::size_t(i)])
      continue;
    if (count < SMALL_PRIME_COUNT)
      primes[std::size_t(count)] = i;
    ++count;
    // Smaller multiples of i have a smaller prime factor and are already marked, so marking can
    // start at i * i.
    for (int j = i * i; j <= PRIME_LIMIT; j += i)
      composite[std::size_t(j)] = true;
  }
  return count == SMALL_PRIME_COUNT ? primes : std::array<std::int32_t, SMALL_PRIME_COUNT>{};
}

constexpr std::array<std::int32_t, SMALL_PRIME_COUNT> SMALL_PRIMES = makeSmallPrimes();
static_assert(SMALL_PRIMES[0] == 2 && SMALL_PRIMES[SMALL_PRIME_COUNT - 1] == PRIME_LIMIT);

// Sign extension: the one-limb value -2 (0xFFFE) becomes 0xFFFE, 0xFFFF, while a non-negative
// value gains zero limbs.
void extend(Limbs& limbs, std::size_t width)
{
  std::uint16_t fill = !limbs.empty() && (limbs.back() & 0x8000) ? 0xFFFF : 0;
  limbs.resize(width, fill);
}

void negate(Limbs& limbs)
{
  // Negation inverts the limbs and adds one; that one enters as the first carry.
  std::uint32_t carry = 1;
  for (auto& limb : limbs)
  {
    carry += std::uint16_t(~limb);
    limb = std::uint16_t(carry);
    carry >>= 16;
  }
}

// Unsigned magnitude of a signed number (the most negative value keeps its bits, which read
// unsigned are its magnitude).
Limbs magnitude(Limbs limbs)
{
  if (!limbs.empty() && (limbs.back() & 0x8000))
    negate(limbs);
  return limbs;
}

int bitLength(const Limbs& limbs)
{
  // The zero test also guards __builtin_clz, which is undefined for 0. Limbs {0, 1} give 16 + (32
  // - 31) = 17 bits.
  for (std::size_t i = limbs.size(); i-- > 0;)
    if (limbs[i])
      return int(i) * 16 + (32 - __builtin_clz(limbs[i]));
  return 0;
}

bool lessUnsigned(const Limbs& a, const Limbs& b) // same width
{
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i])
      return a[i] < b[i];
  return false;
}

void subtractUnsigned(Limbs& a, const Limbs& b) // same width, a >= b
{
  std::int32_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    // A negative difference is stored modulo 65536, and the borrow takes that 65536 back from the
    // next limb.
    std::int32_t d = std::int32_t(a[i]) - b[i] - borrow;
    borrow = d < 0;
    a[i] = std::uint16_t(d);
  }
}

// Binary long division of unsigned magnitudes of one width. The running remainder stays below
// twice the divisor, so it is kept only one limb wider than the divisor's value.
void divideUnsigned(const Limbs& a, const Limbs& b, Limbs& quotient, Limbs& remainder)
{
  std::size_t width = a.size();
  // The extra limb takes the bit that the left shift pushes out: a 16-bit divisor gives (16 + 15)
  // / 16 + 1 = 2 limbs.
  std::size_t span = std::size_t(bitLength(b) + 15) / 16 + 1;
  quotient.assign(width, 0);
  Limbs rest(span, 0);
  Limbs divisor(b.begin(), b.begin() + std::ptrdiff_t(std::min(span, b.size())));
  divisor.resize(span, 0);
  for (int bit = bitLength(a) - 1; bit >= 0; --bit)
  {
    // The next dividend bit, from the top down, enters the remainder at its low end.
    std::uint16_t carry = (a[std::size_t(bit / 16)] >> (bit % 16)) & 1;
    for (auto& limb : rest)
    {
      std::uint16_t out = limb >> 15;
      limb = std::uint16_t((limb << 1) | carry);
      carry = out;
    }
    // For 7 / 2 the remainder runs 1, then 3 cut to 1, then 3 cut to 1; the two subtractions set
    // quotient bits 1 and 0, giving 3 with 1 left over.
    if (!lessUnsigned(rest, divisor))
    {
      subtractUnsigned(rest, divisor);
      quotient[std::size_t(bit / 16)] |= std::uint16_t(1u << (bit % 16));
    }
  }
  // The remainder is below the divisor, so if the span exceeds the operand width by one limb, only
  // a zero limb is cut here.
  rest.resize(width, 0);
  remainder = std::move(rest);
}

std::uint16_t randomLimb()
{
  // One draw has 15 bits and could never set the top bit of a limb; the sum of two reaches up to
  // 65534.
  return std::uint16_t(codecRand() + codecRand());
}

// A small constant at exactly the given width.
CBigInt constant(std::int32_t value, int width)
{
  CBigInt number(value);
  number.setWidth(width);
  return number;
}

std::uint32_t remainderBySmall(const Limbs& value, std::uint32_t divisor)
{
  std::uint32_t rest = 0;
  // Works from the top limb down, carrying the remainder along: {3, 1} is 65539, and modulo 7 it
  // goes 1, then (65536 + 3) % 7 = 5. A divisor up to 65536 keeps the shifted remainder within 32
  // bits.
  for (std::size_t i = value.size(); i-- > 0;)
    rest = ((rest << 16) | value[i]) % divisor;
  return rest;
}

} // namespace

CBigInt::CBigInt() = default;

CBigInt::CBigInt(std::int32_t value)
  : m_vLimbs{std::uint16_t(std::uint32_t(value)), std::uint16_t(std::uint32_t(value) >> 16)}
{
}

CBigInt CBigInt::fromLimbs(std::vector<std::uint16_t> limbs)
{
  CBigInt number;
  number.m_vLimbs = std::move(limbs);
  return number;
}

CBigInt& CBigInt::operator=(std::int32_t value)
{
  m_vLimbs.assign(std::max<std::size_t>(m_vLimbs.size(), 2), 0);
  m_vLimbs[0] = std::uint16_t(std::uint32_t(value));
  m_vLimbs[1] = std::uint16_t(std::uint32_t(value) >> 16);
  return *this;
}

void CBigInt::setWidth(int width)
{
  // Cutting checks nothing: the sign is afterwards read from whichever limb is now on top. A
  // negative width counts as zero.
  if (width < this->width())
    m_vLimbs.resize(std::size_t(std::max(width, 0)));
  else
    extend(m_vLimbs, std::size_t(width));
}

CBigInt CBigInt::widened(int width) const
{
  CBigInt copy = *this;
  if (width > copy.width())
    copy.setWidth(width);
  return copy;
}

bool CBigInt::isZero() const
{
  return std::all_of(m_vLimbs.begin(), m_vLimbs.end(), [](std::uint16_t limb) { return limb == 0; });
}

CBigInt CBigInt::operator+(const CBigInt& other) const
{
  CBigInt sum = *this;
  return sum += other;
}

CBigInt& CBigInt::operator+=(const CBigInt& other)
{
  // Both sides are brought to the wider width first, so numbers of mixed width and sign add
  // correctly; a carry out of the top limb is dropped.
  int common = std::max(width(), other.width());
  setWidth(common);
  CBigInt right = other.widened(common);
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < m_vLimbs.size(); ++i)
  {
    carry += std::uint32_t(m_vLimbs[i]) + right.m_vLimbs[i];
    m_vLimbs[i] = std::uint16_t(carry);
    carry >>= 16;
  }
  return *this;
}

CBigInt CBigInt::operator-(const CBigInt& other) const
{
  int common = std::max(width(), other.width());
  CBigInt negated = other.widened(common);
  negate(negated.m_vLimbs);
  return widened(common) + negated;
}

CBigInt CBigInt::operator*(const CBigInt& other) const
{
  std::size_t common = std::size_t(std::max(width(), other.width()));
  Limbs left = m_vLimbs, right = other.m_vLimbs;
  extend(left, common);
  extend(right, common);
  bool negative = isNegative() != other.isNegative();
  left = magnitude(std::move(left));
  right = magnitude(std::move(right));
  // The product takes the left operand's width, so the order of the operands matters: to get the
  // full product, widen the left one.
  std::size_t cut = m_vLimbs.size();
  Limbs product(cut, 0);
  for (std::size_t i = 0; i < common && i < cut; ++i)
  {
    if (!left[i])
      continue;
    std::uint32_t carry = 0;
    for (std::size_t j = 0; j < common && i + j < cut; ++j)
    {
      // This cannot overflow: 65535 * 65535 + 65535 + 65535 is exactly the largest 32-bit value.
      carry += std::uint32_t(left[i]) * right[j] + product[i + j];
      product[i + j] = std::uint16_t(carry);
      carry >>= 16;
    }
    for (std::size_t k = i + common; carry && k < cut; ++k)
    {
      carry += product[k];
      product[k] = std::uint16_t(carry);
      carry >>= 16;
    }
  }
  // Negating after the cut is valid because the low limbs of -x depend only on the low limbs of x.
  if (negative)
    negate(product);
  return fromLimbs(std::move(product));
}

CBigInt CBigInt::operator/(const CBigInt& other) const
{
  int common = std::max(width(), other.width());
  if (other.isZero())
    return widened(common);
  Limbs quotient, remainder;
  divideUnsigned(magnitude(widened(common).m_vLimbs), magnitude(other.widened(common).m_vLimbs),
                 quotient, remainder);
  // Truncates toward zero because the magnitudes are divided first: -7 / 2 becomes -(7 / 2) = -3.
  if (isNegative() != other.isNegative())
    negate(quotient);
  return fromLimbs(std::move(quotient));
}

CBigInt CBigInt::operator%(const CBigInt& other) const
{
  int common = std::max(width(), other.width());
  if (other.isZero())
    return widened(common);
  Limbs quotient, remainder;
  divideUnsigned(magnitude(widened(common).m_vLimbs), magnitude(other.widened(common).m_vLimbs),
                 quotient, remainder);
  // The remainder takes the dividend's sign, as in C++: -7 % 3 gives -1.
  if (isNegative())
    negate(remainder);
  return fromLimbs(std::move(remainder));
}

bool CBigInt::operator==(const CBigInt& other) const
{
  int common = std::max(width(), other.width());
  return widened(common).m_vLimbs == other.widened(common).m_vLimbs;
}

bool CBigInt::operator<(const CBigInt& other) const
{
  // With a negative operand the sign of the difference decides, which requires the difference to
  // fit the common width. Two non-negative numbers are compared limb by limb and need no such
  // room.
  if (isNegative() || other.isNegative())
    return (*this - other).isNegative();
  int common = std::max(width(), other.width());
  return lessUnsigned(widened(common).m_vLimbs, other.widened(common).m_vLimbs);
}

CBigInt CBigInt::operator>>(int bits) const
{
  CBigInt shifted = *this;
  return shifted >>= bits;
}

CBigInt& CBigInt::operator>>=(int bits)
{
  std::uint32_t carry = 0;
  for (std::size_t i = m_vLimbs.size(); i-- > 0;)
  {
    // Bits dropped by the limb above come in on top of this one: {0, 1} shifted by 1 gives
    // {0x8000, 0}. The top limb receives zeros, so a negative number does not stay negative.
    std::uint32_t both = (carry << 16) | m_vLimbs[i];
    carry = m_vLimbs[i] & ((1u << bits) - 1);
    m_vLimbs[i] = std::uint16_t(both >> bits);
  }
  return *this;
}

CBigInt CBigInt::operator<<(int bits) const
{
  CBigInt shifted = *this;
  std::uint32_t carry = 0;
  for (auto& limb : shifted.m_vLimbs)
  {
    std::uint32_t both = (std::uint32_t(limb) << bits) | carry;
    limb = std::uint16_t(both);
    carry = both >> 16;
  }
  return shifted;
}

// Square-and-multiply from the lowest exponent bit. For 3^5 mod 7 the base runs 3, 2, 4 and the
// result takes it at bits 0 and 2: 3, then 3 * 4 % 7 = 5. A zero exponent gives 1.
CBigInt modPow(const CBigInt& base, const CBigInt& exponent, const CBigInt& modulus)
{
  // Double width holds the product of two residues in full until the modulus reduces it; at single
  // width the high limbs would be lost.
  int working = 2 * std::max({base.width(), exponent.width(), modulus.width()});
  CBigInt m = modulus.widened(working);
  CBigInt result = CBigInt(1).widened(working);
  CBigInt b = base.widened(working) % m;
  CBigInt x = exponent;
  while (true)
  {
    if (x.isOdd())
      result = (result * b) % m;
    x >>= 1;
    if (x.isZero())
      break;
    b = (b * b) % m;
  }
  result.setWidth(working / 2);
  return result;
}

// Extended Euclid that tracks only the factor of e, keeping r = t * e (mod phi) for both pairs.
// For phi = 40 and e = 7, t runs 0, 1, -5, 6, -17, and -17 * 7 = -119 = 1 (mod 40).
CBigInt modInverse(const CBigInt& phi, const CBigInt& e)
{
  int common = std::max(phi.width(), e.width());
  CBigInt r0 = phi.widened(common), r1 = e.widened(common);
  CBigInt t0 = CBigInt(0).widened(common), t1 = CBigInt(1).widened(common);
  while (!r1.isZero())
  {
    CBigInt q = r0 / r1;
    CBigInt t2 = t0 - q * t1;
    t0 = std::move(t1);
    t1 = std::move(t2);
    CBigInt r2 = r0 - q * r1;
    r0 = std::move(r1);
    r1 = std::move(r2);
  }
  return t0;
}

// Scales the bound by a random fraction and keeps the high half of the product. With a one-limb
// bound of 10 and a draw of 0x8000, 327680 / 65536 = 5. The result is below a positive bound
// without any retry.
CBigInt randomBelow(const CBigInt& bound)
{
  int width = bound.width();
  // The spare zero limb keeps the draw non-negative when its highest random limb has the top bit
  // set.
  Limbs random(std::size_t(width) + 1, 0);
  for (int i = 0; i < width; ++i)
    random[std::size_t(i)] = randomLimb();
  CBigInt product = bound.widened(2 * width) * CBigInt::fromLimbs(std::move(random));
  Limbs high(product.limbs().begin() + width, product.limbs().begin() + 2 * width);
  return CBigInt::fromLimbs(std::move(high));
}

bool hasSmallFactor(const CBigInt& n)
{
  // Zero and even numbers count as having a factor, except 2; likewise a listed prime below is not
  // held to be its own factor.
  if (!n.isOdd())
    return n != CBigInt(2);
  Limbs value = magnitude(n.limbs());
  for (int i = 1; i < SMALL_PRIME_COUNT; ++i)
    if (remainderBySmall(value, std::uint32_t(SMALL_PRIMES[std::size_t(i)])) == 0)
      return n != CBigInt(SMALL_PRIMES[std::size_t(i)]);
  return false;
}

bool isProbablePrime(const CBigInt& n)
{
  if (n.isZero() || hasSmallFactor(n))
    return false;
  int width = n.width();
  CBigInt one = constant(1, width), two = constant(2, width);
  // 2 and 3 must leave here, since drawing a base needs n - 4 to be positive.
  if (n < CBigInt(4))
    return true;
  CBigInt nMinusOne = n - one;
  CBigInt d = nMinusOne;
  int s = 0;
  // Splits n - 1 into d * 2^s with d odd: for n = 13, 12 gives d = 3 and s = 2.
  while (!d.isOdd() && !d.isZero())
  {
    d >>= 1;
    ++s;
  }
  for (int round = 0; round < 10; ++round)
  {
    // A Miller-Rabin round with a random base from 2 to n - 3; a composite must survive ten of
    // them to be accepted.
    CBigInt x = modPow(two + randomBelow(n - CBigInt(4)), d, n);
    bool passed = x == one || x == nMinusOne;
    for (int i = 0; !passed && i < s - 1; ++i)
    {
      x = modPow(x, two, n);
      // Reaching 1 without having met n - 1 reveals a square root of 1 that a prime modulus does
      // not have, so n is composite.
      if (x == one)
        return false;
      passed = x == nMinusOne;
    }
    if (!passed)
      return false;
  }
  return true;
}

CBigInt randomPrime(int bits)
{
  int width = bits / 16;
  if (width < 1)
    return CBigInt(0);
  Limbs limbs(std::size_t(width), 0);
  CBigInt candidate, one = constant(1, width);
  do
  {
    for (auto& limb : limbs)
      limb = randomLimb();
    // A clear top bit keeps the candidate positive, and the set bit below it makes the start use
    // its full width.
    limbs.back() = std::uint16_t((limbs.back() & 0x7FFF) | 0x4000);
    candidate = CBigInt::fromLimbs(limbs);
  } while (candidate < CBigInt(10));
  for (int attempt = 0; attempt < 5001; ++attempt)
  {
    candidate += one;
    // The step by one can carry into the sign bit, which has to stay clear for the prime test.
    candidate.limb(width - 1) &= 0x7FFF;
    if (isProbablePrime(candidate))
      return candidate;
  }
  return CBigInt(0);
}

bool generateKeyPair(int bits, SRsaKey& key1, SRsaKey& key2)
{
  CBigInt p = randomPrime(bits / 2), q = randomPrime(bits / 2);
  if (p.isZero() || q.isZero())
    return false;
  // Counted in limbs, this is twice the modulus width: 64 bits give 2-limb primes, a 4-limb n and
  // 8 working limbs, so p * q and d * e fit uncut.
  int wide = bits / 8;
  p.setWidth(wide);
  q.setWidth(wide);
  CBigInt one = CBigInt(1).widened(wide);
  CBigInt n = p * q;
  CBigInt phi = (p - one) * (q - one);
  for (int candidate = 0; candidate < 2001; ++candidate)
  {
    // Scales a draw of 0..32767 to an index of 0..302.
    CBigInt e = CBigInt(SMALL_PRIMES[std::size_t(codecRand() * SMALL_PRIME_COUNT / 32768)]).widened(wide);
    // As e is prime, not dividing phi is enough to make the two coprime. The last candidate skips
    // these tests and stands or falls by the check of d * e below.
    if (candidate < 2000 && (e > phi || e < CBigInt(10) || (phi % e).isZero()))
      continue;
    CBigInt d = modInverse(phi, e);
    if (d.isNegative())
    {
      // A negative inverse normally leads to another draw; only the last two candidates are
      // normalised by adding phi.
      if (candidate < 1999)
        continue;
      d += phi;
    }
    if (!((d * e - one) % phi).isZero())
      return false;
    // Back to the width of the modulus, which d and e fit because both are below phi.
    for (CBigInt* number : {&d, &n, &e})
      number->setWidth(bits / 16);
    key1 = {d, n};
    key2 = {e, n};
    return true;
  }
  return false;
}

int codecRand()
{
  thread_local std::array<std::uint16_t, 256> pool{};
  // Starting at the end of the pool makes a thread's first draw fill it.
  thread_local std::size_t next = pool.size();
  if (next == pool.size())
  {
    std::size_t filled = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(pool.data());
    while (filled < sizeof(pool))
    {
      // getrandom may deliver fewer bytes than asked for or be interrupted, so the loop goes on
      // until the pool is full.
      ssize_t got = ::getrandom(bytes + filled, sizeof(pool) - filled, 0);
      if (got > 0)
        filled += std::size_t(got);
      else if (got < 0 && errno != EINTR)
        break; // keeps what it has: the pool's previous draws still vary
    }
    next = 0;
  }
  return pool[next++] & 0x7FFF;
}

std::int32_t smallPrime(int index)
{
  // The index must lie in 0..302; it is not checked.
  return SMALL_PRIMES[std::size_t(index)];
}

} // namespace InetService
