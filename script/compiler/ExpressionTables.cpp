/*
 * Builds the lookup tables for operators and the rules for their operands. fillExpressionTables
 * enters each descriptor that has a text in three multimaps, by bind order, token and text;
 * fillOperandRules then appends operand pairs per opcode through addRule.
 */
#include "script/compiler/ExpressionTables.h"

#include "script/compiler/CompilerRecords.h"

std::multimap<std::uint32_t, const SExpOpcodeDesc*, std::greater<std::uint32_t>> g_opBindOrder;
std::multimap<std::int32_t, const SExpOpcodeDesc*> g_opByToken;
std::multimap<std::string, const SExpOpcodeDesc*> g_opByText;
SOperandRule g_operandRules[EXP_OPCODE_COUNT];

namespace
{
void addRule(std::int32_t opcode, SOperandSpec first, SOperandSpec second)
{
  // Pairs are appended in call order, and the caller must stay within the eight that SOperandRule
  // has room for.
  SOperandRule& rule = g_operandRules[opcode];
  rule.pairs[rule.count][0] = first;
  rule.pairs[rule.count][1] = second;
  ++rule.count;
}

void fillOperandRules()
{
  using EC = SOperandInfo;
  const SOperandSpec value{EC::VC_VALUE, 0, -1};
  const SOperandSpec lvalue{EC::VC_VALUE, 1, -1};
  const SOperandSpec none{EC::VC_VOID, 0, -1};
  addRule(ExpOp::FUNC_CALL, {EC::VC_FUNCTION, 0, -1}, value);
  addRule(ExpOp::FUNC_CALL, value, value);
  for (std::int32_t op : {ExpOp::POST_INC, ExpOp::POST_DEC, ExpOp::PRE_INC, ExpOp::PRE_DEC})
    addRule(op, lvalue, none);
  addRule(ExpOp::ARRAYRESOLVE, lvalue, value);
  addRule(ExpOp::MEMBER_ACCESS, value, {EC::VC_MEMBER, 0, -1});
  addRule(ExpOp::PTR_ACCESS, value, {EC::VC_MEMBER, 0, -1});
  addRule(ExpOp::ADDRESS, lvalue, none);
  addRule(ExpOp::ADDRESS, {EC::VC_FUNCTION, 1, -1}, none);
  addRule(ExpOp::DEREF, value, none);
  for (std::int32_t op : {ExpOp::ASSIGN, ExpOp::ASSIGN_ADD, ExpOp::ASSIGN_SUB})
  {
    addRule(op, value, lvalue);
    addRule(op, value, value);
  }
  // Relies on the numeric order of the opcodes. The three assignments are left out because they
  // already got a value/value pair above.
  for (std::int32_t op = ExpOp::NEG; op <= ExpOp::FNCOMMA; ++op)
    if (op != ExpOp::ASSIGN && op != ExpOp::ASSIGN_ADD && op != ExpOp::ASSIGN_SUB)
      addRule(op, value, value);
}
} // namespace

void fillExpressionTables()
{
  if (!g_opByText.empty())
    return;
  for (std::int32_t op = 0; op < EXP_OPCODE_COUNT; ++op)
  {
    const SExpOpcodeDesc* desc = opcodeDesc(op);
    if (desc->text.empty())
      continue;
    // Longer texts come first, then lower precedence numbers: length 2 and precedence 10 give 512
    // + 245 = 757, length 1 and precedence 0 give 511.
    const auto key = (std::uint32_t(desc->text.size()) << 8) | (255u - desc->precedence);
    // Equal keys keep insertion order: a multimap inserts after the equal ones.
    g_opBindOrder.emplace(key, desc);
    g_opByToken.emplace(desc->token, desc);
    g_opByText.emplace(desc->text, desc);
  }
  fillOperandRules();
}
