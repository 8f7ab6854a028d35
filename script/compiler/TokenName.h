#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Token kinds of the script language and of its preprocessor.
enum ETokenName : std::int32_t
{
  ETN_NONE,
  ETN_INVALID,
  ETN_COMMENT_BLOCK,
  ETN_ID,
  ETN_VAARG,
  ETN_SEMICOLON,
  ETN_COMMA,
  ETN_BLOCK_OPEN,
  ETN_BLOCK_CLOSE,
  ETN_BRACEC_OPEN,
  ETN_BRACEC_CLOSE,
  ETN_BRACES_OPEN,
  ETN_BRACES_CLOSE,
  ETN_KW_FIRST,
  ETN_KW_VOID,
  ETN_KW_AUTO,
  ETN_KW_STRUCT,
  ETN_KW_CONTINUE,
  ETN_KW_CONST,
  ETN_KW_SIZEOF,
  ETN_KW_TYPENAME,
  ETN_KW_RCAST,
  ETN_KW_SCAST,
  ETN_KW_RETURN,
  ETN_KW_IF,
  ETN_KW_ELSE,
  ETN_KW_FOR,
  ETN_KW_BREAK,
  ETN_KW_ARRAY,
  ETN_KW_DO,
  ETN_KW_WHILE,
  ETN_KW_SWITCH,
  ETN_KW_CASE,
  ETN_KW_DEFAULT,
  ETN_KW_ENUM,
  ETN_KW_EXTERN,
  ETN_KW_EXPORT,
  ETN_KW_LAST,
  ETN_OP_PLUS,
  ETN_OP_MINUS,
  ETN_OP_MUL,
  ETN_OP_DIV,
  ETN_OP_MOD,
  ETN_OP_NOT,
  ETN_OP_BITNOT,
  ETN_OP_AND,
  ETN_OP_XOR,
  ETN_OP_OR,
  ETN_OP_IF,
  ETN_OP_ELSE,
  ETN_OP_GATE,
  ETN_OP_LESS,
  ETN_OP_INC,
  ETN_OP_DEC,
  ETN_OP_ASSIGN,
  ETN_OP_ASSIGN_ADD,
  ETN_OP_ASSIGN_SUB,
  ETN_OP_EQUAL,
  ETN_OP_NOTEQUAL,
  ETN_OP_LESSEQ,
  ETN_OP_GATEEQ,
  ETN_OP_LOR,
  ETN_OP_LAND,
  ETN_OP_MEMPTR,
  ETN_OP_MEM,
  ETN_OP_ASL,
  ETN_OP_ASR,
  ETN_CONST_FIRST,
  ETN_CONST_STRING,
  ETN_CONST_CHAR,
  ETN_CONST_INT,
  ETN_CONST_INT_BIN,
  ETN_CONST_INT_OCT,
  ETN_CONST_INT_HEX,
  ETN_CONST_FLOAT,
  ETN_CONST_FLOAT_E,
  ETN_CONST_DOUBLE,
  ETN_CONST_DOUBLE_E,
  ETN_CONST_LAST,
  ETN_PREP_FIRST,
  ETN_PREP_SPACE,
  ETN_PREP_ID,
  ETN_PREP_COMMA,
  ETN_PREP_BRACEC_OPEN,
  ETN_PREP_BRACEC_CLOSE,
  ETN_PREP_HASH,
  ETN_PREP_DOUBLEHASH,
  ETN_PREP_REST,
  ETN_PREP_NEWLINE_STOP,
  ETN_PREP_SLASH,
  ETN_PREP_STR,
  ETN_PREP_FILE_STR,
  ETN_PREP_DEFINED,
  ETN_PREP_MBRACEC_OPEN,
  ETN_PREP_MBRACEC_CLOSE,
  ETN_PREP_MBLOCK_OPEN,
  ETN_PREP_MBLOCK_CLOSE,
  ETN_PREP_LAST,
};

constexpr int TOKEN_KIND_COUNT = 98;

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
