/*
 * Makes and checks keyed hashes that prove knowledge of a secret. Checking recomputes the proof,
 * so both sides must use the same key, nonce and purpose.
 */
#include "interfaces/net/NetAuth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <vector>

namespace NetAuth
{
bool randomBytes(void* out, std::size_t size)
{
  return RAND_bytes(static_cast<unsigned char*>(out), int(size)) == 1;
}

bool makeProof(const std::string& key, const std::uint8_t* nonce, std::size_t nonceSize, const std::string& purpose,
               std::uint8_t* out)
{
  // The purpose is hashed after the nonce, so a proof made for one purpose does not pass for
  // another.
  std::vector<unsigned char> message(nonce, nonce + nonceSize);
  message.insert(message.end(), purpose.begin(), purpose.end());
  unsigned int length = 0;
  return HMAC(EVP_sha256(), key.data(), int(key.size()), message.data(), message.size(), out, &length) &&
         length == PROOF_SIZE;
}

bool checkProof(const std::string& key, const std::uint8_t* nonce, std::size_t nonceSize, const std::string& purpose,
                const std::uint8_t* proof)
{
  std::uint8_t expected[PROOF_SIZE];
  if (!makeProof(key, nonce, nonceSize, purpose, expected))
    return false;
  return equalConstantTime(expected, proof, PROOF_SIZE);
}

bool equalConstantTime(const void* a, const void* b, std::size_t size)
{
  // Unlike memcmp, the time taken does not reveal where the first difference lies.
  return CRYPTO_memcmp(a, b, size) == 0;
}

const std::string& processSecret()
{
  // Initialised once even when threads race here; a failed generator leaves it empty for the whole
  // process.
  static const std::string secret = [] {
    std::string bytes(32, '\0');
    if (!randomBytes(bytes.data(), bytes.size()))
      bytes.clear(); // no secret: local proofs are refused
    return bytes;
  }();
  return secret;
}
} // namespace NetAuth
