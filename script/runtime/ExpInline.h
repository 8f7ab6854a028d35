#pragma once

#include "script/runtime/ExpCell.h"
#include "script/runtime/ExpHandlers.h"

#include <array>
#include <cstdint>

// The built-in handlers that the interpreter runs inline for the common cases, as long as the
// execution table still holds them (a table entry replaced at run time is always called).
struct SExpBuiltinHandlers
{
  ExpHandler loadStack;
  ExpHandler loadInt;
  ExpHandler jump;
  ExpHandler branchZeroDrop;
  ExpHandler pushArgument;
  ExpHandler call;
  ExpHandler ret;
  ExpHandler storeFrame;
  ExpHandler storeFrameLevel;
  ExpHandler restoreFrame;
  ExpHandler addStack;
  ExpHandler assignObject;
  ExpHandler arrayResolve;
  ExpHandler loadInstance;
  ExpHandler reference;
  ExpHandler assignDeclared;
  ExpHandler loadDouble;
  // BRZ_E, BRNZ_E, BRNEG_E and BRZ_ERJ: the branches that keep their operand (or keep it when
  // they go on).
  ExpHandler branchZero;
  ExpHandler branchNotZero;
  ExpHandler branchNegative;
  ExpHandler branchZeroDropJump;
  ExpHandler reduceOperand;
  ExpHandler memberAccess;
};

extern const SExpBuiltinHandlers g_expBuiltinMachineOps;
extern const ExpHandler g_expBuiltinPreIncrement;
// The += and -= handlers of the object column.
extern const ExpHandler g_expBuiltinAssignAdd;
extern const ExpHandler g_expBuiltinAssignSub;
// The integer column of the binary operators, by opcode; null for the other opcodes.
extern const std::array<ExpHandler, EXP_OPCODE_COUNT> g_expBuiltinIntBinary;
// The double column of + - * /, by opcode; null for the other opcodes.
extern const std::array<ExpHandler, EXP_OPCODE_COUNT> g_expBuiltinDoubleBinary;
// The float column of the same operators.
extern const std::array<ExpHandler, EXP_OPCODE_COUNT> g_expBuiltinFloatBinary;

// The integer column of a binary operator on whole 64-bit words; the kind byte (and its unsigned
// flag) stays. False (nothing changed) for a division or remainder by zero.
template <int OP>
inline bool intBinaryOp(SExpCell* top, SExpCell* second)
{
  using U64 = std::uint64_t;
  using I64 = std::int64_t;
  const U64 l = second->value;
  const U64 r = top->value;
  switch (OP)
  {
  case ExpOp::ADD: second->value = l + r; break;
  case ExpOp::SUB: second->value = l - r; break;
  case ExpOp::MUL: second->value = l * r; break;
  case ExpOp::DIV:
  case ExpOp::MOD:
    if (r == 0)
      return false; // the run ends with "unsupported operator", folding leaves it for run time
    if (I64(l) == INT64_MIN && I64(r) == -1)
      second->value = OP == ExpOp::DIV ? l : 0; // wraps, remainder 0
    else
      second->value = OP == ExpOp::DIV ? U64(I64(l) / I64(r)) : U64(I64(l) % I64(r));
    break;
  case ExpOp::EQUAL: second->value = l == r; break;
  case ExpOp::NOTEQUAL: second->value = l != r; break;
  case ExpOp::LESS: second->value = I64(l) < I64(r); break;
  case ExpOp::GATE: second->value = I64(l) > I64(r); break;
  case ExpOp::LESSEQ: second->value = I64(l) <= I64(r); break;
  case ExpOp::GATEEQ: second->value = I64(l) >= I64(r); break;
  case ExpOp::AND: second->value = l & r; break;
  case ExpOp::OR: second->value = l | r; break;
  case ExpOp::XOR: second->value = l ^ r; break;
  case ExpOp::ASL: second->value = l << (r & 63); break;
  case ExpOp::ASR:
    second->value = (second->kind & CK_UNSIGNED) ? l >> (r & 63) : U64(I64(l) >> (r & 63));
    break;
  case ExpOp::LOR: second->value = l != 0 || r != 0; break;
  case ExpOp::LAND: second->value = l != 0 && r != 0; break;
  }
  return true;
}
