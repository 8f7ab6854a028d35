#pragma once

#include "script/runtime/TokenKinds.h"

#include <cstdint>
#include <string>
#include <unordered_map>

struct STokenNameInfo
{
  std::int32_t kind = 0;
  std::string name;
  bool hasOwnText = false;
};

extern STokenNameInfo g_tokenNameTable[TOKEN_KIND_COUNT];
extern std::unordered_map<std::string, std::int32_t> g_tokenNameIds;

// Fills g_tokenNameTable and g_tokenNameIds once; later calls find the map filled and return.
void fillTokenNameTable();

// Kind of a token definition name: a listed ETN_ name gives its kind, any other name the next
// auxiliary kind (98 and up) from the process-wide counter that the grammar engine shares.
std::int32_t tokenKindOfName(const std::string& name);
std::int32_t nextAuxiliaryTokenKind();

// Table reads for kinds 0..97 (filling the table first); other kinds give "" and false.
const std::string& tokenName(std::int32_t kind);
bool hasOwnText(std::int32_t kind);

// A token of the compiler's token buffer; text points into the buffer's pool or is null.
struct SExpToken
{
  std::int32_t kind = ETN_NONE;
  std::int32_t position = -1;
  const char* text = nullptr;
};

// Position word of tokens, instructions and messages: file index in bits 24..31, line in 0..23.
inline std::int32_t makePositionWord(int fileIndex, int line)
{
  return std::int32_t((std::uint32_t(fileIndex) << 24) | (std::uint32_t(line) & 0xFFFFFFu));
}

inline int positionFile(std::int32_t position)
{
  return int(std::uint32_t(position) >> 24);
}

inline int positionLine(std::int32_t position)
{
  return int(std::uint32_t(position) & 0xFFFFFFu);
}
