/*
 * Computes MD5 digests by feeding bytes to an OpenSSL context that each object owns from
 * construction to destruction. The static helpers run the whole sequence of init, update and final
 * on a temporary object.
 */
#include "interfaces/common/MD5.h"

#include <cstdio>
#include <openssl/evp.h>

CMD5::CMD5()
{
  m_pContext = EVP_MD_CTX_new();
  init();
}

CMD5::~CMD5()
{
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_pContext));
}

void CMD5::init()
{
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_pContext), EVP_md5(), nullptr);
}

void CMD5::update(const void* data, std::size_t size)
{
  // Empty input adds nothing to the digest, so it is skipped.
  if (data && size)
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_pContext), data, size);
}

void CMD5::final(std::uint8_t digest[16])
{
  unsigned int length = 16;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_pContext), digest, &length);
}

std::string CMD5::finalHex()
{
  std::uint8_t bytes[16];
  final(bytes);
  char text[33];
  // Each call also writes a terminator that the next pair overwrites; the last one lands in
  // text[32].
  for (int i = 0; i < 16; ++i)
    std::snprintf(text + 2 * i, 3, "%.2x", bytes[i]);
  return std::string(text, 32);
}

void CMD5::digest(const void* data, std::size_t size, std::uint8_t out[16])
{
  CMD5 md5;
  md5.update(data, size);
  md5.final(out);
}

std::string CMD5::hex(const std::string& text)
{
  CMD5 md5;
  md5.update(text);
  return md5.finalHex();
}
