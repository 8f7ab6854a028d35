/*
 * Maps token kinds to their names and back, and hands out kinds for names outside the fixed list.
 * The lookups fill the shared tables on first use, but code that reads g_tokenNameTable or
 * g_tokenNameIds directly has to call fillTokenNameTable() first.
 */
#include "script/compiler/TokenName.h"

#include "script/compiler/grammar/TokenHandler.h"

STokenNameInfo g_tokenNameTable[TOKEN_KIND_COUNT];
std::unordered_map<std::string, std::int32_t> g_tokenNameIds;

namespace
{
// The position in this list is the number of the kind, so it must follow the order of the ETN_
// constants. A missing entry would leave a null pointer at the end, from which no std::string can
// be built.
const char* const s_tokenNames[TOKEN_KIND_COUNT] = {
  "ETN_NONE", "ETN_INVALID", "ETN_COMMENT_BLOCK", "ETN_ID",
  "ETN_VAARG", "ETN_SEMICOLON", "ETN_COMMA", "ETN_BLOCK_OPEN",
  "ETN_BLOCK_CLOSE", "ETN_BRACEC_OPEN", "ETN_BRACEC_CLOSE", "ETN_BRACES_OPEN",
  "ETN_BRACES_CLOSE", "ETN_KW_FIRST", "ETN_KW_VOID", "ETN_KW_AUTO",
  "ETN_KW_STRUCT", "ETN_KW_CONTINUE", "ETN_KW_CONST", "ETN_KW_SIZEOF",
  "ETN_KW_TYPENAME", "ETN_KW_RCAST", "ETN_KW_SCAST", "ETN_KW_RETURN",
  "ETN_KW_IF", "ETN_KW_ELSE", "ETN_KW_FOR", "ETN_KW_BREAK",
  "ETN_KW_ARRAY", "ETN_KW_DO", "ETN_KW_WHILE", "ETN_KW_SWITCH",
  "ETN_KW_CASE", "ETN_KW_DEFAULT", "ETN_KW_ENUM", "ETN_KW_EXTERN",
  "ETN_KW_EXPORT", "ETN_KW_LAST", "ETN_OP_PLUS", "ETN_OP_MINUS",
  "ETN_OP_MUL", "ETN_OP_DIV", "ETN_OP_MOD", "ETN_OP_NOT",
  "ETN_OP_BITNOT", "ETN_OP_AND", "ETN_OP_XOR", "ETN_OP_OR",
  "ETN_OP_IF", "ETN_OP_ELSE", "ETN_OP_GATE", "ETN_OP_LESS",
  "ETN_OP_INC", "ETN_OP_DEC", "ETN_OP_ASSIGN", "ETN_OP_ASSIGN_ADD",
  "ETN_OP_ASSIGN_SUB", "ETN_OP_EQUAL", "ETN_OP_NOTEQUAL", "ETN_OP_LESSEQ",
  "ETN_OP_GATEEQ", "ETN_OP_LOR", "ETN_OP_LAND", "ETN_OP_MEMPTR",
  "ETN_OP_MEM", "ETN_OP_ASL", "ETN_OP_ASR", "ETN_CONST_FIRST",
  "ETN_CONST_STRING", "ETN_CONST_CHAR", "ETN_CONST_INT", "ETN_CONST_INT_BIN",
  "ETN_CONST_INT_OCT", "ETN_CONST_INT_HEX", "ETN_CONST_FLOAT", "ETN_CONST_FLOAT_E",
  "ETN_CONST_DOUBLE", "ETN_CONST_DOUBLE_E", "ETN_CONST_LAST", "ETN_PREP_FIRST",
  "ETN_PREP_SPACE", "ETN_PREP_ID", "ETN_PREP_COMMA", "ETN_PREP_BRACEC_OPEN",
  "ETN_PREP_BRACEC_CLOSE", "ETN_PREP_HASH", "ETN_PREP_DOUBLEHASH", "ETN_PREP_REST",
  "ETN_PREP_NEWLINE_STOP", "ETN_PREP_SLASH", "ETN_PREP_STR", "ETN_PREP_FILE_STR",
  "ETN_PREP_DEFINED", "ETN_PREP_MBRACEC_OPEN", "ETN_PREP_MBRACEC_CLOSE", "ETN_PREP_MBLOCK_OPEN",
  "ETN_PREP_MBLOCK_CLOSE", "ETN_PREP_LAST",
};

// True for kinds whose tokens differ in text, such as identifiers and literals. The range stops
// short of ETN_CONST_FIRST and ETN_CONST_LAST, which only bracket the constants.
bool kindHasOwnText(std::int32_t kind)
{
  return kind == ETN_ID || (kind >= ETN_CONST_STRING && kind <= ETN_CONST_DOUBLE_E) ||
         kind == ETN_PREP_ID || kind == ETN_PREP_REST || kind == ETN_PREP_STR ||
         kind == ETN_PREP_FILE_STR;
}
} // namespace

void fillTokenNameTable()
{
  if (!g_tokenNameIds.empty())
    return;
  for (std::int32_t kind = 0; kind < TOKEN_KIND_COUNT; ++kind)
  {
    g_tokenNameTable[kind].kind = kind;
    g_tokenNameIds.emplace(s_tokenNames[kind], kind);
    g_tokenNameTable[kind].name = s_tokenNames[kind];
    g_tokenNameTable[kind].hasOwnText = kindHasOwnText(kind);
  }
}

std::int32_t nextAuxiliaryTokenKind()
{
  // Starting above the table keeps these kinds apart from the listed ones: with 98 listed kinds, a
  // draw of 5 gives 103.
  return TOKEN_KIND_COUNT + drawTokenIdCounter();
}

std::int32_t tokenKindOfName(const std::string& name)
{
  fillTokenNameTable();
  auto found = g_tokenNameIds.find(name);
  if (found != g_tokenNameIds.end())
    return found->second;
  // The name is not recorded, so asking again for the same unlisted name draws again; the caller
  // has to keep the kind.
  return nextAuxiliaryTokenKind();
}

const std::string& tokenName(std::int32_t kind)
{
  // Static because a reference to it is returned and must outlive the call.
  static const std::string s_empty;
  if (kind < 0 || kind >= TOKEN_KIND_COUNT)
    return s_empty;
  fillTokenNameTable();
  return g_tokenNameTable[kind].name;
}

bool hasOwnText(std::int32_t kind)
{
  if (kind < 0 || kind >= TOKEN_KIND_COUNT)
    return false;
  fillTokenNameTable();
  return g_tokenNameTable[kind].hasOwnText;
}
