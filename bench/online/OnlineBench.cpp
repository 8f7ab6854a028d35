// Codec costs: key pairs, the simple format of a login answer, and 128-bit modular exponentiation
// beside OpenSSL's on the same numbers.
#include "online/BigInt.h"
#include "online/CodecExports.h"
#include "online/WebServiceClient.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <string>
#include <vector>

using namespace InetService;

namespace
{

// The two halves of one generated pair. The benchmarks below encode with m_Key2 and decode with
// m_Key1, so both must come from the same call.
struct SPair
{
  char m_Key1[80];
  char m_Key2[80];
  SPair() { cGenKeyPair(128, m_Key1, sizeof(m_Key1), m_Key2, sizeof(m_Key2)); }
};

// Made on first use and then shared. The codec benchmarks first call it while sizing their
// buffers, so key generation stays out of their timed loops.
const SPair& pair()
{
  static const SPair made;
  return made;
}

std::string loginAnswer()
{
  std::string text = "STATUS=1\nsessionId=0123456789abcdef\nuserId=pilot\n";
  while (text.size() < 1024)
    text += "packList=a,b,c,d\n";
  return text;
}

// Limbs are 16 bits wide with the lowest first, while BN_bin2bn reads the highest byte first,
// hence the reverse walk. Limbs {0x1234, 0x0001} become bytes 00 01 12 34, the number 0x11234. The
// caller owns the result and must release it with BN_free.
BIGNUM* toBignum(const CBigInt& number)
{
  std::vector<unsigned char> bytes;
  for (auto it = number.limbs().rbegin(); it != number.limbs().rend(); ++it)
  {
    bytes.push_back(std::uint8_t(*it >> 8));
    bytes.push_back(std::uint8_t(*it));
  }
  return BN_bin2bn(bytes.data(), int(bytes.size()), nullptr);
}

void BM_GenKeyPair128(benchmark::State& state)
{
  char key1[80], key2[80];
  for (auto _ : state)
    benchmark::DoNotOptimize(cGenKeyPair(128, key1, sizeof(key1), key2, sizeof(key2)));
}
BENCHMARK(BM_GenKeyPair128)->Unit(benchmark::kMillisecond);

void BM_SimpleEncode1K(benchmark::State& state)
{
  std::string text = loginAnswer();
  std::vector<char> out(std::size_t(cGetEncodedSize(pair().m_Key2, text.c_str())));
  for (auto _ : state)
    benchmark::DoNotOptimize(cSimpleEncode(pair().m_Key2, text.c_str(), out.data(), int(out.size())));
}
BENCHMARK(BM_SimpleEncode1K)->Unit(benchmark::kMicrosecond);

void BM_SimpleDecode1K(benchmark::State& state)
{
  std::string text = loginAnswer();
  std::vector<char> encoded(std::size_t(cGetEncodedSize(pair().m_Key2, text.c_str())));
  // Encoded once before the loop, so each iteration decodes the same input.
  cSimpleEncode(pair().m_Key2, text.c_str(), encoded.data(), int(encoded.size()));
  std::vector<char> out(encoded.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(cSimpleDecode(pair().m_Key1, encoded.data(), out.data(), int(out.size())));
}
BENCHMARK(BM_SimpleDecode1K)->Unit(benchmark::kMicrosecond);

void BM_ModPow128(benchmark::State& state)
{
  CBigInt modulus = randomPrime(64).widened(8) * randomPrime(64);
  // Both are drawn below the modulus, outside the loop, so every iteration repeats one
  // exponentiation.
  CBigInt base = randomBelow(modulus), exponent = randomBelow(modulus);
  for (auto _ : state)
    benchmark::DoNotOptimize(modPow(base, exponent, modulus));
}
BENCHMARK(BM_ModPow128)->Unit(benchmark::kMicrosecond);

void BM_ModPow128OpenSsl(benchmark::State& state)
{
  CBigInt modulus = randomPrime(64).widened(8) * randomPrime(64);
  CBigInt base = randomBelow(modulus), exponent = randomBelow(modulus);
  // Conversion and allocation happen before the timing; r is reused for every result.
  BIGNUM *b = toBignum(base), *e = toBignum(exponent), *m = toBignum(modulus), *r = BN_new();
  // Holds OpenSSL's temporaries, so they are reused between iterations.
  BN_CTX* context = BN_CTX_new();
  for (auto _ : state)
    benchmark::DoNotOptimize(BN_mod_exp(r, b, e, m, context));
  for (BIGNUM* number : {b, e, m, r})
    BN_free(number);
  BN_CTX_free(context);
}
BENCHMARK(BM_ModPow128OpenSsl)->Unit(benchmark::kMicrosecond);

void BM_ScrambleBody4K(benchmark::State& state)
{
  std::vector<std::uint8_t> body(4096, 'x');
  for (auto _ : state)
    benchmark::DoNotOptimize(scrambleBody(body.data(), body.size(), DEFAULT_BODY_KEY));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_ScrambleBody4K);

} // namespace
