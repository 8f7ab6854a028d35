#pragma once
// Proofs of knowledge of a secret: HMAC-SHA-256 over a hub nonce, compared in constant time.
// Secrets never travel; only proofs bound to one session's nonce do.
#include <cstddef>
#include <cstdint>
#include <string>

namespace NetAuth
{
constexpr std::size_t PROOF_SIZE = 32;

// Fills out with cryptographically random bytes; false when the generator fails.
bool randomBytes(void* out, std::size_t size);
// HMAC-SHA-256(key, nonce || purpose) into out (PROOF_SIZE bytes).
bool makeProof(const std::string& key, const std::uint8_t* nonce, std::size_t nonceSize, const std::string& purpose,
               std::uint8_t* out);
bool checkProof(const std::string& key, const std::uint8_t* nonce, std::size_t nonceSize, const std::string& purpose,
                const std::uint8_t* proof);
bool equalConstantTime(const void* a, const void* b, std::size_t size);
// Random secret made once per process; proves to the hub that a client runs in its process.
// Empty when the generator failed: then no local proof is made or accepted.
const std::string& processSecret();
} // namespace NetAuth
