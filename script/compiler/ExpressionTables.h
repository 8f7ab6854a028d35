#pragma once

#include "script/runtime/ExpOpcode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Operator descriptors as the expression binder looks for them; every descriptor with a text.
// Bind order: (text length << 8) | (255 - precedence), walked from the largest key down.
extern std::multimap<std::uint32_t, const SExpOpcodeDesc*, std::greater<std::uint32_t>> g_opBindOrder;
extern std::multimap<std::int32_t, const SExpOpcodeDesc*> g_opByToken;
extern std::multimap<std::string, const SExpOpcodeDesc*> g_opByText;

// One operand an operator accepts: its class, whether it must be an lvalue, its sub (-1: any).
struct SOperandSpec
{
  std::int32_t valueClass = 0;
  std::uint8_t lvalue = 0;
  std::int32_t sub = -1;
};

struct SOperandRule
{
  SOperandSpec pairs[8][2];
  std::int32_t count = 0;
};

extern SOperandRule g_operandRules[EXP_OPCODE_COUNT];

// Fills the operator tables and the operand rules once; later calls find them filled.
void fillExpressionTables();
