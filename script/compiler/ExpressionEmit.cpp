/*
 * Turns one expression into instructions at the end of the module's code, into a constant, or into
 * a block kept aside. The tree passes change nodes in place: they fold constants, add default
 * arguments, reverse argument order and drop comma operands without effect. emitNode then walks
 * the tree depth first, operands before their operator, and passes operand properties up in
 * SOperandInfo so that checkOperands can refuse a wrong use. m_LocalOffset follows the arguments
 * pushed so far and keeps the stack slots of locals right inside a call. Call sites are code
 * indices, so code that moves must take its sites along.
 */
#include "script/compiler/ExpCompiler.h"

#include "script/compiler/ExpressionTables.h"
#include "script/runtime/ExpHandlers.h"

#include <cinttypes>
#include <cstdio>

namespace
{
const char* const s_classNames[] = {"void", "value", "function", "member"};

// arg holds an address just when the opcode is REFERENCE; under another opcode it is a plain
// operand and must not be read as a pointer.
CExpReference* referenceOf(const SExpInstruction* item)
{
  if (item == nullptr || item->opcode() != ExpOp::REFERENCE)
    return nullptr;
  return reinterpret_cast<CExpReference*>(static_cast<std::uintptr_t>(item->arg));
}

// A leaf with a block is not a constant even if its item looks like one, because emitLeaf emits
// the block and ignores the item.
CConstRef* constantOf(const SExpLeaf* entry)
{
  if (entry == nullptr || !entry->isLeaf || entry->block != nullptr)
    return nullptr;
  CExpReference* reference = referenceOf(entry->item);
  return reference != nullptr && reference->getKind() == RK_CONST ? static_cast<CConstRef*>(reference) : nullptr;
}

SExpNode* asNode(SExpLeaf* entry)
{
  return entry != nullptr && !entry->isLeaf ? static_cast<SExpNode*>(entry) : nullptr;
}

const char* className(std::int32_t valueClass)
{
  return valueClass >= 0 && valueClass <= 3 ? s_classNames[valueClass] : "";
}

// The text a folded result is known by; it never reaches a compiled file.
std::string foldedText(const SExpCell& cell)
{
  // A float 1.5 gives "1.500000f" and an unsigned 255 gives "0xff". Integers show their low 32
  // bits alone, so different wide values can share a text.
  char text[64];
  switch (cellValueKind(cell))
  {
  case CK_DOUBLE:
    std::snprintf(text, sizeof(text), "%f", cellDoubleBits(cell));
    break;
  case CK_FLOAT:
    std::snprintf(text, sizeof(text), "%ff", double(cellFloatBits(cell)));
    break;
  default:
    if (cell.kind & CK_UNSIGNED)
      std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(cell.value & 0xFFFFFFFFu));
    else
      std::snprintf(text, sizeof(text), "%d", std::int32_t(std::uint32_t(cell.value)));
    break;
  }
  return text;
}

// An int result beyond 32 bits would be cut by the immediate load and by the compiled file.
bool fitsImmediate(const SExpCell& cell)
{
  if (cellValueKind(cell) != CK_INT)
    return true;
  if (cell.kind & CK_UNSIGNED)
    return cell.value <= 0xFFFFFFFFu;
  // The value must survive being cut to 32 bits and widened again: 2147483648 comes back as
  // -2147483648 and does not fit.
  return std::int64_t(cell.value) == std::int64_t(std::int32_t(std::uint32_t(cell.value)));
}

// dropUselessOperands relies on this list. An operator that changes something but is absent here
// could be removed from a comma expression.
bool hasSideEffect(std::int32_t op)
{
  switch (op)
  {
  case ExpOp::FUNC_CALL:
  case ExpOp::POST_INC:
  case ExpOp::POST_DEC:
  case ExpOp::PRE_INC:
  case ExpOp::PRE_DEC:
  case ExpOp::ASSIGN:
  case ExpOp::ASSIGN_ADD:
  case ExpOp::ASSIGN_SUB:
    return true;
  default:
    return false;
  }
}

// Collects the places that hold the arguments, in tree order, and not the arguments themselves, so
// the caller can swap them without rebuilding the FNCOMMA joins.
void collectArgumentSlots(SExpLeaf** slot, std::vector<SExpLeaf**>& slots)
{
  SExpNode* node = asNode(*slot);
  if (node != nullptr && node->desc->opcode == ExpOp::FNCOMMA)
  {
    collectArgumentSlots(&node->first, slots);
    collectArgumentSlots(&node->second, slots);
    return;
  }
  slots.push_back(slot);
}

// Drops the value the last instruction leaves. An operator can do this itself, as the low two bits
// of its operand count the cells it drops; after anything else a REDUCE_EP is added.
void discardValue(std::vector<SExpInstruction>& code, std::int32_t position)
{
  // For empty code this wraps around, so the tests below ask for empty before they use it as an
  // index.
  std::size_t last = code.size() - 1;
  // The ADD_SP that removes the arguments follows the call, but the drop count belongs in the
  // call's own operand.
  if (!code.empty() && code[last].opcode() == ExpOp::ADD_SP && last > 0 && code[last - 1].opcode() == ExpOp::FUNC_CALL)
    --last;
  if (!code.empty() && code[last].opcode() > ExpOp::OPERATORS)
  {
    SExpInstruction& instruction = code[last];
    ++instruction.arg;
    // All cells are dropped now, so the old value of a postfix operator is not wanted. The
    // statement i++ goes from count 0 to 1, reaches the unary limit of 1 and becomes PRE_INC.
    if (std::int32_t(instruction.arg & 3) >= 2 - (instruction.desc->unary ? 1 : 0))
    {
      if (instruction.opcode() == ExpOp::POST_INC)
        instruction.desc = opcodeDesc(ExpOp::PRE_INC);
      else if (instruction.opcode() == ExpOp::POST_DEC)
        instruction.desc = opcodeDesc(ExpOp::PRE_DEC);
    }
    return;
  }
  SExpInstruction reduce;
  reduce.desc = opcodeDesc(ExpOp::REDUCE_EP);
  reduce.pos = position;
  code.push_back(reduce);
}
} // namespace

void CExpCompiler::appendCode(std::int32_t opcode, std::uint64_t arg, std::int32_t position)
{
  SExpInstruction instruction;
  instruction.desc = opcodeDesc(opcode);
  instruction.arg = arg;
  instruction.pos = position;
  m_Module->editCode().push_back(instruction);
}

bool CExpCompiler::patchJump(std::int32_t jumpIndex, std::int32_t target, const char* what)
{
  // The distance counts from the instruction after the jump: a jump at 10 that should land on 15
  // gets 4.
  const std::int32_t distance = target - jumpIndex - 1;
  if (distance < INT16_MIN || distance > INT16_MAX)
  {
    reportHere(14, what);
    return false;
  }
  SExpInstruction& jump = m_Module->editCode()[std::size_t(jumpIndex)];
  jump.arg = withJumpDistance(jump.arg, distance);
  return true;
}

// Folds the operands before their operator and returns whether the entry is now a constant leaf.
// The result overwrites the node in place, so the parent's pointer to it stays valid.
bool CExpCompiler::foldConstants(SExpTree& tree, SExpLeaf* entry)
{
  SExpNode* node = asNode(entry);
  if (node == nullptr)
    return constantOf(entry) != nullptr;
  std::int32_t constants = foldConstants(tree, node->first) ? 1 : 0;
  const std::int32_t op = node->desc->opcode;
  if (node->second != nullptr)
    constants += foldConstants(tree, node->second) ? 1 : 0;
  if (op == ExpOp::IF)
  {
    SExpNode* branches = asNode(node->second);
    CConstRef* condition = constantOf(node->first);
    if (condition == nullptr || branches == nullptr || branches->desc->opcode != ExpOp::ELSE)
      return false;
    // With a constant condition the chosen branch replaces the whole conditional, even when it is
    // not constant itself: 1 ? a : b becomes a, and the other branch gives no code.
    SExpLeaf* chosen = condition->m_Value.value != 0 ? branches->first : branches->second;
    if (SExpNode* chosenNode = asNode(chosen))
      *node = *chosenNode;
    else
    {
      // Copies only the leaf part, as the chosen entry is no operator; the operator fields are
      // cleared so that they do not describe the old conditional.
      static_cast<SExpLeaf&>(*node) = *chosen;
      node->desc = nullptr;
      node->first = node->second = nullptr;
    }
    return node->isLeaf && constantOf(node) != nullptr;
  }
  if (op == ExpOp::COMMA)
  {
    // Both sides must be constant, as in (1, 2), which becomes 2. Otherwise the first side may
    // have an effect, and dropUselessOperands decides later.
    if (constants != 2)
      return false;
    node->isLeaf = 1;
    node->item = node->second->item;
    return true;
  }
  return foldOperator(tree, node, constants);
}

// Returning false is no error: the operator stays in the tree and is emitted as ordinary code.
bool CExpCompiler::foldOperator(SExpTree& tree, SExpNode* node, std::int32_t constants)
{
  const SExpOpcodeDesc* desc = node->desc;
  const bool unary = node->second == nullptr;
  if (!desc->convertOperands || constants != (unary ? 1 : 2))
    return false;
  SExpCell first = constantOf(node->first)->m_Value;
  SExpCell second = unary ? first : constantOf(node->second)->m_Value;
  std::uint8_t kind;
  if (unary)
    kind = first.kind & ~CK_BYREF;
  else
  {
    // The operands meet in the larger of their kinds, but at least in int, so two chars are
    // computed as int and an int with a double as double.
    kind = std::max(cellValueKind(first), cellValueKind(second));
    if (kind < CK_INT)
      kind = CK_INT;
    else if (kind == CK_INT)
    {
      // An unsigned char does not count here: together with a signed int it gives a signed int,
      // while an unsigned int makes the result unsigned.
      auto isUnsignedInt = [](const SExpCell& c) { return cellValueKind(c) == CK_INT && (c.kind & CK_UNSIGNED); };
      kind = isUnsignedInt(first) || isUnsignedInt(second) ? CK_INT | CK_UNSIGNED : CK_INT;
    }
    if ((kind & CK_VALUE_MASK) > CK_DOUBLE)
      return false;
    convertCellKind(first, kind);
    convertCellKind(second, kind);
  }
  if ((kind & CK_VALUE_MASK) > CK_DOUBLE)
    return false;
  // The handler writes its result over the first operand. Without a handler for this kind, or when
  // it returns false, the operator is left alone.
  ExpHandler handler = g_expFoldHandlers[desc->opcode][kind & CK_VALUE_MASK];
  if (handler == nullptr || !handler(unary ? &first : &second, &first, nullptr))
    return false;
  if (m_KeepWideFolds == 0 && !fitsImmediate(first))
    return false;
  const std::string text = foldedText(first);
  auto constant = std::make_unique<CConstRef>(this, makeHashedName(text.c_str()));
  constant->m_Value = first;
  SExpInstruction item;
  item.desc = opcodeDesc(ExpOp::REFERENCE);
  item.arg = addressValue(constant.get());
  item.pos = node->item->pos;
  // The item already holds the constant's address. Moving the unique_ptr does not move the object,
  // so the address stays good.
  m_FoldedConstants.push_back(std::move(constant));
  tree.extraItems.push_back(item);
  node->isLeaf = 1;
  // extraItems is a deque, so adding more items at its end does not move this one.
  node->item = &tree.extraItems.back();
  node->block = nullptr;
  return true;
}

// Trailing parameters up to the first one without a default take their default's code.
void CExpCompiler::addDefaultArguments(SExpTree& tree, SExpLeaf* entry)
{
  SExpNode* node = asNode(entry);
  if (node == nullptr)
    return;
  // Operands come first, so a call used as an argument is completed before the call around it.
  addDefaultArguments(tree, node->first);
  if (node->second != nullptr)
    addDefaultArguments(tree, node->second);
  if (node->desc->opcode != ExpOp::FUNC_CALL || !node->first->isLeaf)
    return;
  CExpReference* callee = referenceOf(node->first->item);
  if (callee == nullptr || callee->getFunction() == nullptr)
    return;
  auto defaults = m_DefaultArguments.find(callee->name().text);
  if (defaults == m_DefaultArguments.end())
    return;
  // The call's operand is its argument count and so also the index of the next parameter to fill.
  // If only the third parameter has a default, a call with two arguments gets it; a call with one
  // stops at the empty second block, and finishCall reports the count.
  while (node->item->arg < defaults->second.size())
  {
    const SCodeBlock& block = defaults->second[std::size_t(node->item->arg)];
    // The tree entries point at each other inside these vectors, and growing a vector could move
    // them, so filling stops when the room is used up.
    if (block.code.empty() || tree.leafCount >= tree.leaves.size() || tree.nodeCount >= tree.nodes.size())
      return;
    SExpNode* leaf = newEntry(tree, true);
    tree.extraItems.push_back(SExpInstruction());
    leaf->item = &tree.extraItems.back();
    // The leaf only points at the stored block, so m_DefaultArguments must not change until the
    // tree has been emitted.
    leaf->block = &block;
    if (node->item->arg == 0)
      node->second = leaf;
    else
    {
      SExpNode* join = newEntry(tree, false);
      tree.extraItems.push_back(SExpInstruction());
      tree.extraItems.back().desc = opcodeDesc(ExpOp::FNCOMMA);
      join->item = &tree.extraItems.back();
      join->desc = join->item->desc;
      // The arguments so far go first and the new one second, which keeps the joins nested to the
      // left, the shape emitNode counts on.
      join->first = node->second;
      join->second = leaf;
      node->second = join;
    }
    ++node->item->arg;
  }
}

// The first argument in the source is pushed last.
void CExpCompiler::orderCallArguments(SExpLeaf* entry)
{
  // For f(a, b, c) the slots change to c, b, a, with the middle one left in place. Default
  // arguments must be in the tree before this, or they would end up on the wrong side. The count
  // check also ensures that there are slots to swap.
  SExpNode* node = asNode(entry);
  if (node == nullptr)
    return;
  orderCallArguments(node->first);
  if (node->second != nullptr)
    orderCallArguments(node->second);
  if (node->desc->opcode != ExpOp::FUNC_CALL || node->item->arg < 2)
    return;
  std::vector<SExpLeaf**> slots;
  collectArgumentSlots(&node->second, slots);
  for (std::size_t i = 0, j = slots.size() - 1; i < j; ++i, --j)
    std::swap(*slots[i], *slots[j]);
}

// Returns whether anything below has an effect. It takes the slot rather than the entry, so that a
// comma can be replaced by the operand that remains.
bool CExpCompiler::dropUselessOperands(SExpLeaf** slot, bool valueUsed)
{
  SExpNode* node = asNode(*slot);
  if (node == nullptr)
    return false;
  const bool comma = node->desc->opcode == ExpOp::COMMA;
  const bool firstEffect = dropUselessOperands(&node->first, comma ? false : true);
  const bool secondEffect = node->second != nullptr && dropUselessOperands(&node->second, comma ? valueUsed : true);
  // With an unused value, i++, 5 shrinks to i++ and 5, i++ to i++ as well. When the value is used,
  // the second operand always stays. If both operands have effects, the comma stays.
  if (comma && valueUsed && !firstEffect)
    *slot = node->second;
  else if (comma && !valueUsed && !secondEffect)
    *slot = node->first;
  else if (comma && !valueUsed && !firstEffect)
    *slot = node->second;
  return hasSideEffect(node->desc->opcode) || firstEffect || secondEffect;
}

// Mode 1 marks the target of an assignment, the one place where an unknown name may be declared;
// elsewhere it gives message 7.
bool CExpCompiler::emitVariable(SExpInstruction& item, CExpReference* reference, std::int32_t mode)
{
  const std::string& name = reference->name().text;
  const std::int32_t kind = reference->getKind();
  if (m_InStruct != 0 && (kind == RK_LOCAL || kind == RK_STATIC) && mode == 1)
  {
    // Only the innermost scope is searched, so a name that also exists further out is no clash.
    if (m_Scopes.back().variables.count(name) != 0)
    {
      reportHere(24, name);
      return false;
    }
    if (kind != RK_LOCAL)
      item.arg = addressValue(getReference(RK_LOCAL, name.c_str()));
    declareVariable(name);
    m_Module->editCode().push_back(item);
    return true;
  }
  if (kind != RK_LOCAL && kind != RK_STATIC)
  {
    m_Module->editCode().push_back(item);
    return true;
  }
  const std::int32_t slot = findVariableSlot(name);
  // findVariableSlot answers -10001 for an unknown name.
  if (slot < -10000)
  {
    if (mode != 1)
    {
      reportHere(7, name);
      return false;
    }
    declareVariable(name);
    m_Module->editCode().push_back(item);
    return true;
  }
  // Each pushed argument lowers m_LocalOffset by one and so moves the local further from the stack
  // top: slot 3 with two arguments pushed is read at 5. The slot of a static is used unchanged.
  if (kind == RK_LOCAL)
    appendCode(ExpOp::LDS, std::uint64_t(std::int64_t(slot - m_LocalOffset)), item.pos);
  else
    appendCode(ExpOp::LD_INST, std::uint64_t(std::int64_t(slot)), item.pos);
  return true;
}

bool CExpCompiler::emitLeaf(std::int32_t parentOp, SExpLeaf* leaf, SOperandInfo& info, std::int32_t mode)
{
  if (leaf->block != nullptr)
  {
    info = leaf->block->info;
    spliceDetached(*leaf->block);
    return true;
  }
  CExpReference* reference = referenceOf(leaf->item);
  if (reference == nullptr)
  {
    m_Module->editCode().push_back(*leaf->item);
    return true;
  }
  info = SOperandInfo{SOperandInfo::VC_VALUE, 0, 0, 0};
  if (reference->getKind() == RK_CONST)
  {
    // A constant whose text starts with a quote, a string, passes as an lvalue; a number does not.
    info.isLvalue = reference->name().text.compare(0, 1, "\"") == 0 ? 1 : 0;
    m_Module->editCode().push_back(*leaf->item);
    return true;
  }
  if (reference->isCallable())
  {
    info.valueClass = SOperandInfo::VC_FUNCTION;
    info.isLvalue = 1;
    if (reference->getKind() == RK_LOCAL_FUNC)
    {
      if (parentOp == ExpOp::FUNC_CALL)
        return true;
      // The site makes this use count like a call, so patchFunctionEntries gives message 8 if the
      // function turns out to have no entry.
      if (SFunctionRecord* function = reference->getFunction())
        function->callSites.push_back(std::int32_t(m_Module->code().size()));
    }
    m_Module->editCode().push_back(*leaf->item);
    return true;
  }
  if (reference->getKind() == RK_MEMBER)
  {
    info.valueClass = SOperandInfo::VC_MEMBER;
    m_Module->editCode().push_back(*leaf->item);
    return true;
  }
  info.isLvalue = 1;
  return emitVariable(*leaf->item, reference, mode);
}

// PUSH_ARG takes operand 0: the push itself moves the cell, and a drop count on top
// of it would take a second cell off the operand stack.
bool CExpCompiler::emitNode(std::int32_t parentOp, SExpLeaf* entry, SOperandInfo& info, std::int32_t argIndex,
                            std::int32_t mode, std::int32_t* jumpSlot)
{
  SExpNode* node = asNode(entry);
  if (node == nullptr)
    return emitLeaf(parentOp, entry, info, mode);
  const std::int32_t op = node->desc->opcode;
  // Mode 1 holds for the target itself and not for its parts: in a[i] = 1 neither a nor i can be
  // declared by the assignment. Mode -1 forbids declarations all the way down.
  const std::int32_t operandMode = mode > 0 ? 0 : mode;
  // argIndex counts down along the left-nested joins. With three arguments the outer join has 2
  // and the inner one 1. The inner join pushes both its operands and the outer one only its
  // second, which makes three pushes.
  std::int32_t firstIndex = -1;
  if (op == ExpOp::FNCOMMA)
    firstIndex = argIndex - 1 == 0 ? -1 : argIndex - 1;
  SOperandInfo first;
  SOperandInfo second;
  if (!emitNode(op, node->first, first, firstIndex, operandMode, nullptr))
    return false;
  if (op == ExpOp::FNCOMMA && argIndex - 1 == 0)
  {
    appendCode(ExpOp::PUSH_ARG, 0, m_Position);
    --m_LocalOffset;
  }
  std::int32_t jump = -1;
  std::int32_t branchJump = -1;
  if (op == ExpOp::LOR || op == ExpOp::LAND)
  {
    jump = std::int32_t(m_Module->code().size());
    appendCode(op == ExpOp::LOR ? ExpOp::BRNZ_E : ExpOp::BRZ_E, 0, m_Position);
  }
  else if (op == ExpOp::IF)
  {
    branchJump = std::int32_t(m_Module->code().size());
    appendCode(ExpOp::BRZ_ER, 0, m_Position);
  }
  else if (op == ExpOp::ELSE)
  {
    jump = std::int32_t(m_Module->code().size());
    appendCode(ExpOp::JUMP, 0, m_Position);
    // The condition's branch lands just behind this JUMP, at the start of the false branch. In c ?
    // a : b the code is c at 0, BRZ_ER at 1, a at 2, JUMP at 3 and b at 4, so the branch gets
    // distance 2.
    if (jumpSlot != nullptr && *jumpSlot >= 0 && !patchJump(*jumpSlot, jump + 1, "?"))
      return false;
  }
  if (node->second != nullptr)
  {
    std::int32_t secondMode = operandMode;
    // The right side of a logical operator and the branches of a conditional may be skipped at run
    // time, so no variable may be declared there; call arguments are barred as well. The second
    // operand of an assignment is its target and gets mode 1.
    if (op == ExpOp::LOR || op == ExpOp::LAND || op == ExpOp::IF || op == ExpOp::FUNC_CALL)
      secondMode = -1;
    else if (op == ExpOp::ASSIGN && mode != -1)
      secondMode = 1;
    std::int32_t secondIndex = -1;
    if (op == ExpOp::FUNC_CALL && node->item->arg > 1)
      secondIndex = std::int32_t(node->item->arg) - 1;
    if (!emitNode(op, node->second, second, secondIndex, secondMode, &branchJump))
      return false;
    if ((op == ExpOp::FNCOMMA && argIndex > 0) || (op == ExpOp::FUNC_CALL && node->item->arg == 1))
    {
      appendCode(ExpOp::PUSH_ARG, 0, m_Position);
      --m_LocalOffset;
    }
  }
  // The operator, or the NONE that closes a conditional, is appended below at the current end of
  // the code. The extra 1 makes the jump land behind it.
  if (jump >= 0 && !patchJump(jump, std::int32_t(m_Module->code().size()) + 1, node->desc->text.c_str()))
    return false;
  // A call with arguments has its second operand checked too, even if the opcode counts as unary.
  const bool callWithArguments = op == ExpOp::FUNC_CALL && node->item->arg > 0;
  if (!checkOperands(op, first, second, !callWithArguments))
    return false;
  info = SOperandInfo{SOperandInfo::VC_VALUE, 0, 0, 0};
  switch (op)
  {
  case ExpOp::FUNC_CALL:
    return finishCall(node, info);
  case ExpOp::ARRAYRESOLVE:
  case ExpOp::ADDRESS:
    info.isLvalue = 1;
    break;
  case ExpOp::MEMBER_ACCESS:
  case ExpOp::PTR_ACCESS:
    info.isLvalue = 1;
    info.sub = 1;
    // Tells compileExpression to put SP_STORE and SP_RESTORE around the whole expression when a
    // member is taken straight from a call's result.
    if (op == ExpOp::MEMBER_ACCESS && first.hasCall)
      m_WrapStackLevel = 1;
    break;
  case ExpOp::ASSIGN:
    // The const mark lies clear of the low two bits, which count dropped cells.
    node->item->arg = m_Const != 0 ? 0x100 : 0;
    break;
  case ExpOp::COMMA:
    info = second;
    break;
  default:
    break;
  }
  if (op == ExpOp::ELSE)
    appendCode(ExpOp::NONE, 0, m_Position);
  else if (op != ExpOp::IF && op != ExpOp::FNCOMMA)
    m_Module->editCode().push_back(*node->item);
  // A binary operator takes two cells and leaves one, so its drop count starts at 1; discardValue
  // adds another when the result is not used.
  SExpInstruction& last = m_Module->editCode().back();
  if (last.opcode() > ExpOp::OPERATORS && !last.desc->unary)
    ++last.arg;
  return true;
}

// Expects the arguments to be on the stack already. A callee without a function record, such as a
// computed one, is checked only against the limit of 31 arguments.
bool CExpCompiler::finishCall(SExpNode* node, SOperandInfo& info)
{
  const auto count = std::int32_t(node->item->arg);
  CExpReference* callee = node->first->isLeaf ? referenceOf(node->first->item) : nullptr;
  const std::string name = callee != nullptr ? callee->name().text : std::string();
  info.isLvalue = 1;
  SFunctionRecord* function = callee != nullptr ? callee->getFunction() : nullptr;
  if (function != nullptr)
  {
    info.valueClass = function->returnsValue != 0 ? SOperandInfo::VC_VALUE : SOperandInfo::VC_VOID;
    info.isLvalue = function->returnsValue;
    const auto parameters = std::int32_t(function->parameterNames.size());
    // A variadic function needs at least its named parameters, any other exactly as many as it
    // has.
    if ((function->variadic == 0 && count != parameters) || (function->variadic != 0 && count < parameters))
    {
      reportHere(36, name, count);
      return false;
    }
  }
  // The argument count has five bits in the call's operand.
  if (count > 31)
  {
    reportHere(36, name, count);
    return false;
  }
  if (callee != nullptr && callee->getKind() == RK_LOCAL_FUNC)
  {
    // Recorded before the append, so the index is that of the CALL itself, whose operand
    // patchFunctionEntries fills in.
    if (function != nullptr)
      function->callSites.push_back(std::int32_t(m_Module->code().size()));
    appendCode(ExpOp::CALL, 0, m_Position);
  }
  else
  {
    // The argument count sits above the two drop bits: two arguments give 8, or 9 for an external
    // function without a value, which has its result cell dropped at once.
    std::uint64_t operand = std::uint64_t(count) << 2;
    if (callee != nullptr && callee->getKind() == RK_EXTERN_FUNC && function != nullptr)
    {
      function->callSites.push_back(std::int32_t(m_Module->code().size()));
      operand |= function->returnsValue == 0 ? 1 : 0;
    }
    appendCode(ExpOp::FUNC_CALL, operand, node->item->pos);
  }
  info.hasCall = 1;
  if (count > 0)
  {
    // Takes the arguments off the stack again. m_LocalOffset goes back by the same count, or later
    // locals in the expression would be read from wrong slots.
    appendCode(ExpOp::ADD_SP, std::uint64_t(count), m_Position);
    m_LocalOffset += count;
  }
  return true;
}

// Tries the operand pairs allowed for the operator. The first pair that fits both classes decides:
// if it wants an lvalue and gets none, message 35 follows and later pairs are not tried.
bool CExpCompiler::checkOperands(std::int32_t op, const SOperandInfo& first, const SOperandInfo& second,
                                 bool unaryCheck)
{
  const SExpOpcodeDesc* desc = opcodeDesc(op);
  const bool onlyFirst = unaryCheck && desc->unary;
  const SOperandRule& rule = g_operandRules[op];
  auto matches = [](const SOperandSpec& spec, const SOperandInfo& info) {
    return spec.valueClass == info.valueClass && (spec.sub == -1 || spec.sub == info.sub);
  };
  for (std::int32_t i = 0; i < rule.count; ++i)
  {
    const SOperandSpec* pair = rule.pairs[i];
    if (!matches(pair[0], first) || (!onlyFirst && !matches(pair[1], second)))
      continue;
    if (pair[0].lvalue != 0 && first.isLvalue == 0)
    {
      reportHere(35, desc->leftFirst ? "lefthand" : "righthand");
      return false;
    }
    if (!onlyFirst && pair[1].lvalue != 0 && second.isLvalue == 0)
    {
      reportHere(35, desc->leftFirst ? "righthand" : "lefthand");
      return false;
    }
    return true;
  }
  char usage[128];
  // The first operand need not be the left one in the source, so leftFirst picks the side that the
  // message names.
  const char* near = desc->leftFirst ? "left" : "right";
  const char* far = desc->leftFirst ? "right" : "left";
  if (onlyFirst)
    std::snprintf(usage, sizeof(usage), "%shand '%s'", near, className(first.valueClass));
  else
    std::snprintf(usage, sizeof(usage), "%shand '%s'; %shand '%s'", near, className(first.valueClass), far,
                  className(second.valueClass));
  reportHere(34, desc->text, usage);
  return false;
}

bool CExpCompiler::compileExpression(const SExpToken* tokens, std::int32_t count, bool discard, bool mayDeclare,
                                     SOperandInfo* info)
{
  if (count > 0)
    m_Position = tokens[0].position;
  m_WrapStackLevel = 0;
  SExpTree tree;
  if (count == 0 || !prepareExpression(tokens, count, tree))
    return false;
  SOperandInfo root;
  bool ok = buildTree(tree);
  // If the value is discarded and m_ExpressionValue is 0, nothing is emitted and the call still
  // succeeds.
  if (ok && !(discard && m_ExpressionValue == 0))
  {
    const auto start = std::int32_t(m_Module->code().size());
    ok = emitNode(ExpOp::NONE, tree.root, root, -1, mayDeclare ? 0 : -1, nullptr);
    // discardValue inspects the last instruction, so it has to run before SP_RESTORE is appended.
    if (ok && discard && root.valueClass != SOperandInfo::VC_VOID)
      discardValue(m_Module->editCode(), tokens[0].position);
    if (ok && m_WrapStackLevel != 0)
    {
      // Inserting SP_STORE moves the expression's code by one, and the recorded call sites must
      // follow. Jumps inside it hold distances, and both of their ends move together.
      moveCallSites(start, 1);
      SExpInstruction store;
      store.desc = opcodeDesc(ExpOp::SP_STORE);
      m_Module->editCode().insert(m_Module->editCode().begin() + start, store);
      appendCode(ExpOp::SP_RESTORE, 0, m_Position);
    }
  }
  if (!discard && (!ok || root.valueClass == SOperandInfo::VC_VOID))
  {
    // Message 37 is for a void result or a missing tree. Other failures with a tree are taken as
    // reported where they happened.
    if (ok || !tree.root)
      reportHere(37);
    ok = false;
  }
  if (info != nullptr)
    *info = root;
  return ok;
}

// Uses only the tree passes, so no instruction reaches the module. Strings and expressions that
// keep a variable or call give false and leave value unchanged.
bool CExpCompiler::evaluateConstant(const SExpToken* tokens, std::int32_t count, SExpCell& value,
                                    CConstRef** constant)
{
  if (count <= 0)
    return false;
  m_Position = tokens[0].position;
  // Outside a compile (the preprocessor on its own) the constants live in a module of their own.
  const bool scratch = moduleReferences() == nullptr;
  if (scratch)
  {
    if (!m_ScratchModule)
      m_ScratchModule = std::make_unique<CCodeModule>(this);
    setModuleReferences(m_ScratchModule.get());
  }
  SExpTree tree;
  m_KeepWideFolds = 1;
  const bool built = prepareExpression(tokens, count, tree) && buildTree(tree);
  // Reset before the result is looked at, so a failed build cannot leave wide results allowed for
  // code that is emitted later.
  m_KeepWideFolds = 0;
  if (scratch)
    setModuleReferences(nullptr);
  CConstRef* result = built ? constantOf(tree.root) : nullptr;
  if (result == nullptr)
    return false;
  const std::uint8_t kind = cellValueKind(result->m_Value);
  if (kind < CK_CHAR || kind > CK_DOUBLE)
    return false;
  value = result->m_Value;
  // The constant may be a folded result, which lives only until the next compile starts.
  if (constant != nullptr)
    *constant = result;
  return true;
}

// Compiles at the end of the module's code as usual, then lifts the new instructions out, so the
// module keeps its old length whether this succeeds or fails.
bool CExpCompiler::compileDetached(SCodeBlock& block, const SExpToken* tokens, std::int32_t count)
{
  std::vector<SExpInstruction>& code = m_Module->editCode();
  const auto start = std::int32_t(code.size());
  if (!compileExpression(tokens, count, false, false, &block.info))
  {
    code.resize(std::size_t(start));
    return false;
  }
  block.code.assign(code.begin() + start, code.end());
  code.resize(std::size_t(start));
  // The sites leave the function records with the code and are kept relative to the block's start;
  // otherwise they would point at instructions no longer there.
  block.callSites = takeCallSites(start);
  return true;
}

void CExpCompiler::spliceDetached(const SCodeBlock& block)
{
  // Taken before the insertion, as it is the base for the block's call sites. The block itself is
  // only copied, so one default argument can serve many calls, and each copy adds its own sites.
  const auto at = std::int32_t(m_Module->code().size());
  m_Module->editCode().insert(m_Module->editCode().end(), block.code.begin(), block.code.end());
  giveCallSites(block.callSites, at);
}
