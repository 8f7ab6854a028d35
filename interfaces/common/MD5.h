#pragma once
// MD5 digests through OpenSSL's EVP interface (stand-in of common.dll's CMD5).
#include <cstddef>
#include <cstdint>
#include <string>

class CMD5
{
public:
  CMD5();
  ~CMD5();
  CMD5(const CMD5&) = delete;
  CMD5& operator=(const CMD5&) = delete;

  // Starts a new digest (the constructor does too).
  void init();
  void update(const void* data, std::size_t size);
  void update(const std::string& text) { update(text.data(), text.size()); }
  // Finishes the digest into 16 bytes; the object must be init()ed before the next use.
  void final(std::uint8_t digest[16]);
  // 32 lower-case hexadecimal digits of the finished digest.
  std::string finalHex();

  static void digest(const void* data, std::size_t size, std::uint8_t out[16]);
  // 32 lower-case hexadecimal digits ("%.2x" per byte) of the digest of text's bytes.
  static std::string hex(const std::string& text);

private:
  void* m_pContext = nullptr; // EVP_MD_CTX
};
