#pragma once

#include <cstdint>
#include <string>

// The instruction set of the script virtual machine. The opcode names are short and common
// words, so they live in their own namespace.
namespace ExpOp
{
enum EExpOpcode : std::int32_t
{
  NOTAUTO_FETCH_BEGIN,
  NONE,
  JUMP,
  SP_STORE,
  SP_STORE_LEVEL,
  SP_RESTORE,
  SPEP_RESTORE_STORE,
  LDI_C,
  LDI_B,
  LDI_I,
  LDI_DW,
  LDI_F,
  LDI_D,
  LDS,
  LD_INST,
  CALL,
  RET,
  CREATE_ARRAY,
  LD_STACK,
  ADD_SP,
  REDUCE_EP,
  DATA,
  COPY_DATA,
  STRUCT_BEGIN,
  STRUCT_MEM,
  STRUCT_END,
  REFERENCE,
  NOTAUTO_FETCH_END,
  PUSH_ARG,
  BRZ_E,
  BRNZ_E,
  BRNEG_E,
  BRZ_ER,
  BRNZ_ER,
  BRZ_ERJ,
  COPY,
  OPERATORS,
  FUNC_CALL,
  POST_INC,
  POST_DEC,
  ARRAYRESOLVE,
  MEMBER_ACCESS,
  PTR_ACCESS,
  ADDRESS,
  DEREF,
  PRE_INC,
  PRE_DEC,
  NEG,
  NOT,
  BIT_NOT,
  SIZEOF,
  TYPENAME,
  RCAST,
  SCAST,
  MUL,
  DIV,
  MOD,
  ADD,
  SUB,
  EQUAL,
  NOTEQUAL,
  LESS,
  GATE,
  LESSEQ,
  GATEEQ,
  AND,
  OR,
  XOR,
  ASL,
  ASR,
  LOR,
  LAND,
  IF,
  ELSE,
  ASSIGN,
  ASSIGN_ADD,
  ASSIGN_SUB,
  COMMA,
  FNCOMMA,
  BRACE_OPEN,
  BRACE_CLOSE,
};
} // namespace ExpOp

using ExpOp::EExpOpcode;

constexpr int EXP_OPCODE_COUNT = 81;

struct SExpOpcodeDesc
{
  std::int32_t opcode = EXP_OPCODE_COUNT; // 81 in entry 0 marks the table as not yet filled
  std::string text;
  std::int32_t token = 0;
  std::uint8_t precedence = 0;
  std::uint8_t argSize = 0;
  bool unary = false;
  bool convertOperands = false;
  bool leftFirst = true;
  bool stackOperands = true;
  bool fetchTop = false;
  bool fetchSecond = false;
};

struct SExpInstruction
{
  const SExpOpcodeDesc* desc = nullptr;
  std::uint64_t arg = 0;
  std::int32_t pos = 0;

  std::int32_t opcode() const { return desc ? desc->opcode : -1; }
};

extern SExpOpcodeDesc g_expOpcodeTable[EXP_OPCODE_COUNT];
extern std::string g_expOpcodeNames[EXP_OPCODE_COUNT];

// Fills the descriptor and name tables on the first call; later calls do nothing.
void initOpcodeTable();

// Descriptor of an opcode, building the tables first; null for a value outside 0..80.
const SExpOpcodeDesc* opcodeDesc(std::int32_t opcode);

// Opcode value of a name of g_expOpcodeNames, or -1.
std::int32_t opcodeByName(const std::string& name);

// Operand word fields shared by several opcodes.
inline int jumpDistance(std::uint64_t arg)
{
  return std::int16_t(std::uint16_t(arg >> 16));
}

inline std::uint64_t withJumpDistance(std::uint64_t arg, int distance)
{
  return (arg & ~std::uint64_t(0xFFFF0000)) | (std::uint64_t(std::uint16_t(distance)) << 16);
}

inline int dropCount(std::uint64_t arg)
{
  return int(arg & 3);
}
