/*
 * Stores each distinct token text once in malloc'ed pages that never move, so pointers from
 * intern() stay valid while more texts arrive. They last until reset() rewinds the cursor over the
 * same pages or the buffer is destroyed.
 */
#include "script/compiler/TokenBuffer.h"

#include "script/runtime/HashedName.h"

#include <cstdlib>
#include <cstring>

std::size_t CExpTokenBuffer::SPoolHash::operator()(const char* text) const
{
  return std::size_t(fnv1a64(text, std::strlen(text) + 1)); // the NUL is part of the key
}

bool CExpTokenBuffer::SPoolEqual::operator()(const char* a, const char* b) const
{
  return std::strcmp(a, b) == 0;
}

CExpTokenBuffer::CExpTokenBuffer()
  : poolIndex(8)
{
  poolIndex.max_load_factor(1.0f);
}

CExpTokenBuffer::~CExpTokenBuffer()
{
  for (char* page : pages)
    std::free(page);
}

const char* CExpTokenBuffer::intern(const char* text)
{
  const std::size_t length = std::strlen(text);
  if (length >= std::size_t(PAGE_SIZE))
    return nullptr;
  auto found = poolIndex.find(text);
  if (found != poolIndex.end())
    return *found;

  std::uint32_t page = std::uint32_t(poolCursor) >> 16;
  std::uint32_t offset = std::uint32_t(poolCursor) & 0xFFFF;
  // The NUL needs room too: at offset 8189 a two-character text just fits, at 8190 it goes to the
  // next page.
  if (offset + length >= std::size_t(PAGE_SIZE))
  {
    ++page; // a text never spans two pages
    offset = 0;
  }
  while (pages.size() <= page)
  {
    char* fresh = static_cast<char*>(std::malloc(PAGE_SIZE));
    if (!fresh)
      return nullptr;
    pages.push_back(fresh);
  }
  char* stored = pages[page] + offset;
  std::memcpy(stored, text, length + 1);
  poolCursor = std::int32_t((page << 16) | (offset + std::uint32_t(length) + 1));
  poolIndex.insert(stored);
  return stored;
}

void CExpTokenBuffer::reset()
{
  tokens.clear();
  poolCursor = 0;
  // Has to go with the rewind, since its keys point into pages that the next texts overwrite.
  poolIndex.clear();
  poolIndex.rehash(8);
  readIndex = 0;
  lastPos = -1;
}
