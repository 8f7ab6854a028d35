/*
 * Builds the descriptor and name tables of the 81 opcodes from two constant arrays and answers
 * lookups by number and by name. Position ties everything together: entry i of s_names, s_rows and
 * both global tables belongs to enum value i, so an opcode added or moved must change at the same
 * place in each, along with EXP_OPCODE_COUNT. Both lookups fill the tables before reading them.
 * Code that reads the global tables directly needs an earlier initOpcodeTable call, or it finds
 * opcode 81 and empty strings.
 */
#include "script/runtime/ExpOpcode.h"

#include "script/runtime/TokenKinds.h"

#include <mutex>

// Built with opcode 81 in every entry; initOpcodeTable fills them on first use.
SExpOpcodeDesc g_expOpcodeTable[EXP_OPCODE_COUNT];
// Empty until fillOpcodeTable copies s_names here. Unlike the operator texts, the names are
// unique, so one name leads to one opcode.
std::string g_expOpcodeNames[EXP_OPCODE_COUNT];

namespace
{
// Constant source form of SExpOpcodeDesc, with a plain pointer for the text. The rows initialise
// it by position, and six bools in a row convert silently, so reordering fields changes their
// meaning without a compile error. A new field also needs a copy line in fillOpcodeTable. Lower
// precedence binds tighter: * has 3, + has 4, = has 13, and rows 0 to 36, which are no source
// operators, hold 255. leftFirst is false for rows 43 to 53 and 74 to 76: prefix operators, casts
// and assignments.
struct SOpcodeRow
{
  std::int32_t opcode;
  const char* text;
  std::int32_t token;
  std::uint8_t precedence;
  std::uint8_t argSize;
  bool unary, convertOperands, leftFirst, stackOperands, fetchTop, fetchSecond;
};

// Same order as EExpOpcode, four names to a line, so the fifth line starts at 16 with RET. A
// forgotten name still compiles: the names after it move down by one and the last entry becomes a
// null pointer, which must not be assigned to a std::string.
const char* const s_names[EXP_OPCODE_COUNT] = {
  "NOTAUTO_FETCH_BEGIN", "NONE", "JUMP", "SP_STORE",
  "SP_STORE_LEVEL", "SP_RESTORE", "SPEP_RESTORE_STORE", "LDI_C",
  "LDI_B", "LDI_I", "LDI_DW", "LDI_F",
  "LDI_D", "LDS", "LD_INST", "CALL",
  "RET", "CREATE_ARRAY", "LD_STACK", "ADD_SP",
  "REDUCE_EP", "DATA", "COPY_DATA", "STRUCT_BEGIN",
  "STRUCT_MEM", "STRUCT_END", "REFERENCE", "NOTAUTO_FETCH_END",
  "PUSH_ARG", "BRZ_E", "BRNZ_E", "BRNEG_E",
  "BRZ_ER", "BRNZ_ER", "BRZ_ERJ", "COPY",
  "OPERATORS", "FUNC_CALL", "POST_INC", "POST_DEC",
  "ARRAYRESOLVE", "MEMBER_ACCESS", "PTR_ACCESS", "ADDRESS",
  "DEREF", "PRE_INC", "PRE_DEC", "NEG",
  "NOT", "BIT_NOT", "SIZEOF", "TYPENAME",
  "RCAST", "SCAST", "MUL", "DIV",
  "MOD", "ADD", "SUB", "EQUAL",
  "NOTEQUAL", "LESS", "GATE", "LESSEQ",
  "GATEEQ", "AND", "OR", "XOR",
  "ASL", "ASR", "LOR", "LAND",
  "IF", "ELSE", "ASSIGN", "ASSIGN_ADD",
  "ASSIGN_SUB", "COMMA", "FNCOMMA", "BRACE_OPEN",
  "BRACE_CLOSE",
};

// Fields of every opcode; the operators carry their text, token and precedence.
const SOpcodeRow s_rows[EXP_OPCODE_COUNT] = {
  {0, "", ETN_NONE, 255, 0, true, false, true, false, false, false},
  {1, "", ETN_NONE, 255, 0, true, false, true, false, false, false},
  {2, "", ETN_NONE, 255, 6, true, false, true, false, false, false},
  {3, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {4, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {5, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {6, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {7, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {8, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {9, "", ETN_NONE, 255, 4, true, false, true, false, false, false},
  {10, "", ETN_NONE, 255, 4, true, false, true, false, false, false},
  {11, "", ETN_NONE, 255, 4, true, false, true, false, false, false},
  {12, "", ETN_NONE, 255, 8, true, false, true, false, false, false},
  {13, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {14, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {15, "", ETN_NONE, 255, 4, true, false, true, false, false, false},
  {16, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {17, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {18, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {19, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {20, "", ETN_NONE, 255, 1, true, false, true, false, false, false},
  {21, "", ETN_NONE, 255, 8, true, false, true, false, false, false},
  {22, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {23, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {24, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {25, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {26, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {27, "", ETN_NONE, 255, 2, true, false, true, false, false, false},
  {28, "", ETN_NONE, 255, 0, true, false, true, true, true, false},
  {29, "", ETN_NONE, 255, 6, true, false, true, true, true, false},
  {30, "", ETN_NONE, 255, 6, true, false, true, true, true, false},
  {31, "", ETN_NONE, 255, 6, true, false, true, true, true, false},
  {32, "", ETN_NONE, 255, 6, true, false, true, true, true, false},
  {33, "", ETN_NONE, 255, 6, true, false, true, true, true, false},
  {34, "", ETN_NONE, 255, 6, true, false, true, true, true, false},
  {35, "", ETN_NONE, 255, 1, false, false, true, true, false, true},
  {36, "", ETN_NONE, 255, 1, false, false, true, true, false, false},
  {37, "(function call)", ETN_NONE, 0, 1, true, false, true, true, false, false},
  {38, "++", ETN_OP_INC, 0, 1, true, true, true, true, false, false},
  {39, "--", ETN_OP_DEC, 0, 1, true, true, true, true, false, false},
  {40, "[", ETN_BRACES_OPEN, 0, 1, false, false, true, true, true, false},
  {41, ".", ETN_OP_MEM, 0, 1, false, false, true, true, false, false},
  {42, "->", ETN_OP_MEMPTR, 0, 1, false, false, true, true, false, false},
  {43, "&", ETN_OP_AND, 2, 1, true, false, false, true, false, false},
  {44, "*", ETN_OP_MUL, 2, 1, true, false, false, true, false, false},
  {45, "++", ETN_OP_INC, 2, 1, true, true, false, true, false, false},
  {46, "--", ETN_OP_DEC, 2, 1, true, true, false, true, false, false},
  {47, "-", ETN_OP_MINUS, 2, 1, true, true, false, true, true, false},
  {48, "!", ETN_OP_NOT, 2, 1, true, true, false, true, true, false},
  {49, "~", ETN_OP_BITNOT, 2, 1, true, true, false, true, true, false},
  {50, "(sizeof)", ETN_KW_SIZEOF, 2, 1, true, true, false, true, false, false},
  {51, "(typename)", ETN_KW_TYPENAME, 2, 1, true, false, false, true, false, false},
  {52, "(reinterpret_cast)", ETN_KW_RCAST, 1, 1, false, false, false, true, false, true},
  {53, "(static_cast)", ETN_KW_SCAST, 1, 1, false, false, false, true, false, true},
  {54, "*", ETN_OP_MUL, 3, 1, false, true, true, true, true, true},
  {55, "/", ETN_OP_DIV, 3, 1, false, true, true, true, true, true},
  {56, "%", ETN_OP_MOD, 3, 1, false, true, true, true, true, true},
  {57, "+", ETN_OP_PLUS, 4, 1, false, true, true, true, true, true},
  {58, "-", ETN_OP_MINUS, 4, 1, false, true, true, true, true, true},
  {59, "==", ETN_OP_EQUAL, 7, 1, false, true, true, true, true, true},
  {60, "!=", ETN_OP_NOTEQUAL, 7, 1, false, true, true, true, true, true},
  {61, "<", ETN_OP_LESS, 6, 1, false, true, true, true, true, true},
  {62, ">", ETN_OP_GATE, 6, 1, false, true, true, true, true, true},
  {63, "<=", ETN_OP_LESSEQ, 6, 1, false, true, true, true, true, true},
  {64, ">=", ETN_OP_GATEEQ, 6, 1, false, true, true, true, true, true},
  {65, "&", ETN_OP_AND, 8, 1, false, true, true, true, true, true},
  {66, "|", ETN_OP_OR, 8, 1, false, true, true, true, true, true},
  {67, "^", ETN_OP_XOR, 8, 1, false, true, true, true, true, true},
  {68, "<<", ETN_OP_ASL, 5, 1, false, true, true, true, true, true},
  {69, ">>", ETN_OP_ASR, 5, 1, false, true, true, true, true, true},
  {70, "||", ETN_OP_LOR, 10, 1, false, true, true, true, true, true},
  {71, "&&", ETN_OP_LAND, 9, 1, false, true, true, true, true, true},
  {72, "?", ETN_OP_IF, 12, 0, false, false, true, true, false, false},
  {73, ":", ETN_OP_ELSE, 11, 0, false, false, true, true, false, false},
  {74, "=", ETN_OP_ASSIGN, 13, 2, false, false, false, true, false, true},
  {75, "+=", ETN_OP_ASSIGN_ADD, 13, 1, false, false, false, true, false, true},
  {76, "-=", ETN_OP_ASSIGN_SUB, 13, 1, false, false, false, true, false, true},
  {77, ",", ETN_COMMA, 14, 1, false, false, true, true, false, false},
  {78, "(,)", ETN_NONE, 15, 1, false, false, true, true, false, false},
  {79, "(", ETN_NONE, 16, 1, false, false, true, true, false, false},
  {80, ")", ETN_NONE, 16, 1, false, false, true, true, false, false},
};

void fillOpcodeTable()
{
  // Valid opcodes end at 80, so 81 cannot be mistaken for a filled entry. Once entry 0 holds 0,
  // both tables stay as they are.
  if (g_expOpcodeTable[0].opcode != EXP_OPCODE_COUNT)
    return;
  // Names come first, while entry 0 still holds 81. If a string allocation throws here, call_once
  // does not count the run as done and the next call starts again from the top.
  for (int i = 0; i < EXP_OPCODE_COUNT; ++i)
    g_expOpcodeNames[i] = s_names[i];
  for (int i = 0; i < EXP_OPCODE_COUNT; ++i)
  {
    SExpOpcodeDesc& desc = g_expOpcodeTable[i];
    const SOpcodeRow& row = s_rows[i];
    // Taken from the index and not from row.opcode, so the position of a row decides which opcode
    // it describes.
    desc.opcode = i;
    desc.text = row.text;
    desc.token = row.token;
    desc.precedence = row.precedence;
    desc.argSize = row.argSize;
    desc.unary = row.unary;
    desc.convertOperands = row.convertOperands;
    desc.leftFirst = row.leftFirst;
    desc.stackOperands = row.stackOperands;
    desc.fetchTop = row.fetchTop;
    desc.fetchSecond = row.fetchSecond;
  }
}
} // namespace

void initOpcodeTable()
{
  // Two script managers may load modules on different threads; the first use runs once.
  static std::once_flag s_once;
  // A thread that arrives during the fill waits for its end, and every caller that returns
  // normally sees the finished tables, so reading them afterwards needs no lock.
  std::call_once(s_once, fillOpcodeTable);
}

// The result points into the static table, so it stays valid while the program runs and the caller
// must not free it. For example, 54 gives the entry with text * and precedence 3, while -1 and 81
// give null.
const SExpOpcodeDesc* opcodeDesc(std::int32_t opcode)
{
  // The value is signed, so the lower bound needs its own test. A refused value returns before the
  // tables are built.
  if (opcode < 0 || opcode >= EXP_OPCODE_COUNT)
    return nullptr;
  initOpcodeTable();
  return &g_expOpcodeTable[opcode];
}

// Compares the whole name, case included, against up to 81 entries, and the index of the match is
// the opcode. ADD gives 57, but + gives -1: operator texts are not searched, as they would be
// ambiguous, with - standing in both row 47 (NEG) and row 58 (SUB).
std::int32_t opcodeByName(const std::string& name)
{
  initOpcodeTable();
  for (int i = 0; i < EXP_OPCODE_COUNT; ++i)
    if (g_expOpcodeNames[i] == name)
      return i;
  // Can be handed on to opcodeDesc, which answers null for it.
  return -1;
}
