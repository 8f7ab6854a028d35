#pragma once

#include "script/compiler/TokenName.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

// The tokens of one compilation, with their texts interned in 8192-byte pages.
class CExpTokenBuffer
{
public:
  static constexpr int PAGE_SIZE = 8192;

  CExpTokenBuffer();
  ~CExpTokenBuffer();
  CExpTokenBuffer(const CExpTokenBuffer&) = delete;
  CExpTokenBuffer& operator=(const CExpTokenBuffer&) = delete;

  void append(const SExpToken& token) { tokens.push_back(token); }
  SExpToken& lastToken() { return tokens.back(); }

  // The pooled copy of the text (equal texts share one), or null for 8192 characters or more.
  const char* intern(const char* text);

  // Empties tokens and pool for a new compilation; the pages are kept for reuse.
  void reset();

  int pageCount() const { return int(pages.size()); }

  struct SPoolHash
  {
    std::size_t operator()(const char* text) const;
  };
  struct SPoolEqual
  {
    bool operator()(const char* a, const char* b) const;
  };

  std::vector<SExpToken> tokens;
  std::int32_t poolCursor = 0; // page << 16 | offset
  std::unordered_set<const char*, SPoolHash, SPoolEqual> poolIndex;
  std::vector<char*> pages;
  std::int32_t readIndex = 0;
  std::int32_t lastPos = -1;
};
