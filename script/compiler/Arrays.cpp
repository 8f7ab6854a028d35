/*
 * Compiles array declarations, both sized ones and ones with an initialiser list. While the parser
 * is inside a list, arrayElement and arrayComplete build a tree of SArrayItems and pass the
 * current list along in the rule frames' handler words. When the rule ends, initArray takes the
 * tree's shape, emits a value for the element type and has createArray declare the array. Constant
 * lists within the size limit become one data block, others an assignment per item. m_ArrayItems
 * and m_ArrayDims are reset when the next declaration of their kind begins.
 */
#include "script/compiler/ExpCompiler.h"

#include "script/compiler/RuleIds.h"
#include "script/runtime/BaseType.h"

#include <cstring>

namespace
{
// Must stay equal to the value findVariableSlot returns for an unknown name.
constexpr std::int32_t NO_SLOT = -10001;
// The virtual machine makes arrays of at most 8 dimensions.
constexpr std::int32_t MAX_DIMENSIONS = 8;
// COPY_DATA's operand reads back as a signed 16-bit count.
constexpr std::size_t MAX_DATA_BYTES = 32767;
constexpr std::uint8_t NOT_CONSTANT = 8;

// The frame holds a bare address; the list is owned by m_ArrayItems or by the children pointer of
// its item.
SArrayItems* listOf(const SRuleFrame& frame)
{
  return reinterpret_cast<SArrayItems*>(static_cast<std::uintptr_t>(frame.handlerWords[0]));
}

struct SArrayShape
{
  std::vector<std::int32_t> dims;
  std::uint8_t kind = 0;
  CConstRef* widest = nullptr;
  const SArrayItem* firstVariable = nullptr;
};

// Visits a list before its children, so each call adds at most one entry of its own to dims. For
// {{1, 2, 3}, {4}} the result is {2, 3}: two rows, the longer with three items.
void collectArrayShape(const SArrayItems& list, SArrayShape& shape, std::size_t depth)
{
  if (shape.dims.size() <= depth)
    shape.dims.push_back(0);
  shape.dims[depth] = std::max(shape.dims[depth], std::int32_t(list.items.size()));
  for (const SArrayItem& item : list.items)
  {
    if (item.children)
      collectArrayShape(*item.children, shape, depth + 1);
    else if (item.constant == nullptr)
    {
      shape.widest = nullptr;
      shape.kind = NOT_CONSTANT;
      if (shape.firstVariable == nullptr)
        shape.firstVariable = &item;
    }
    else if (cellValueKind(item.constant->m_Value) > (shape.kind & CK_VALUE_MASK))
    {
      shape.widest = item.constant;
      shape.kind = item.constant->m_Value.kind;
    }
  }
}

// length is the number of bytes the item covers. With {{1, 2}, {3}} and a 4-byte type, dims are
// {2, 2} and length starts at 16; each row covers 8 bytes and the 3 goes to offset 8. data then
// ends at 12 bytes, as it grows just far enough for the items present.
void fillArrayData(const SArrayItem& item, const std::vector<std::int32_t>& dims, std::size_t depth,
                   std::size_t offset, std::size_t length, std::vector<std::uint8_t>& data, std::uint8_t kind)
{
  if (item.children)
  {
    length /= std::size_t(dims[depth]);
    for (std::size_t j = 0; j < item.children->items.size(); ++j)
      fillArrayData(item.children->items[j], dims, depth + 1, offset + j * length, length, data, kind);
    return;
  }
  // A single item on a level with more dimensions fills that level's first element.
  for (; depth < dims.size(); ++depth)
    length /= std::size_t(dims[depth]);
  if (data.size() < offset + length)
    data.resize(offset + length, 0);
  SExpCell cell = item.constant->m_Value;
  if (cellValueKind(cell) != (kind & CK_VALUE_MASK))
    convertCellKind(cell, kind);
  for (std::size_t i = 0; i < length && i < 8; ++i)
    data[offset + i] = std::uint8_t(cell.value >> (8 * i));
}
} // namespace

void CExpCompiler::arrayElement(std::int32_t rule, int element, SRuleFrame* frames, int depth)
{
  SRuleFrame& frame = frames[depth - 1];
  if (rule == RULE_SINGLE_INIT_ARRAY)
  {
    m_ArrayItems->items.clear();
    frame.handlerWords[0] = addressValue(m_ArrayItems.get());
    m_ArrayConst = m_Const;
  }
  else if (rule == RULE_SINGLE_CREATE_ARRAY)
  {
    m_ArrayDims.clear();
    m_ArrayConst = m_Const;
  }
  else if (rule == RULE_INIT_BLOCK && depth >= 3)
  {
    SArrayItem item;
    item.children = std::make_shared<SArrayItems>();
    // The list is a heap object of its own, so this address stays valid when the item moves into
    // the parent's vector.
    frame.handlerWords[0] = addressValue(item.children.get());
    listOf(frames[depth - 3])->items.push_back(std::move(item));
  }
}

void CExpCompiler::arrayComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount)
{
  const SExpToken* tokens = &m_Tokens.tokens[std::size_t(firstToken)];
  switch (rule)
  {
  case RULE_TEMPLATE_EXPRESSION:
    compileExpression(tokens, tokenCount, false, false);
    break;
  case RULE_INIT_DATA:
  {
    // The item's errors are reported when it is compiled.
    SArrayItem item;
    SExpCell value;
    m_ReportEnabled = 0;
    if (!evaluateConstant(tokens, tokenCount, value, &item.constant))
      item.constant = nullptr;
    m_ReportEnabled = 1;
    item.tokens = tokens;
    item.tokenCount = tokenCount;
    if (depth >= 3)
      listOf(frames[depth - 3])->items.push_back(std::move(item));
    break;
  }
  case RULE_ARRAY_DIM:
  {
    // A dimension must fold to a kind from CK_CHAR to CK_INT and be at least 1. One that fails is
    // left out of m_ArrayDims, so a declaration with no usable dimension also gets error 40.
    SExpCell value;
    setCellInt(value, 0);
    if (!evaluateConstant(tokens, tokenCount, value))
      reportHere(41, "");
    else if (cellValueKind(value) < CK_CHAR || cellValueKind(value) > CK_INT)
      reportHere(42, "");
    else if (std::int32_t(std::uint32_t(value.value)) < 1)
      reportHere(43, "");
    else
      m_ArrayDims.push_back(std::int32_t(std::uint32_t(value.value)));
    break;
  }
  case RULE_SINGLE_INIT_ARRAY:
    if (isDeclarationContext(frames, depth))
      initArray(m_ArrayItems, tokens);
    else
      reportHere(40, tokens->text);
    break;
  case RULE_SINGLE_CREATE_ARRAY:
    if (!m_ArrayDims.empty() && isDeclarationContext(frames, depth))
      createArray(tokens, m_ArrayDims.data(), std::int32_t(m_ArrayDims.size()));
    else
      reportHere(40, tokens->text);
    break;
  default:
    break;
  }
}

// Expects the code of a value to be emitted already: initArray does it for lists,
// RULE_TEMPLATE_EXPRESSION for sized arrays. Null means an error was reported and the name was not
// declared.
CExpReference* CExpCompiler::createArray(const SExpToken* first, const std::int32_t* dims, std::int32_t count)
{
  const char* name = first->text;
  if (findVariableSlot(name) != NO_SLOT || m_Module->functions.count(name) != 0)
  {
    reportHere(24, name);
    return nullptr;
  }
  if (count > MAX_DIMENSIONS)
  {
    reportHere(40, name);
    return nullptr;
  }
  CExpReference* array = getReference(m_Scopes.size() == 1 ? RK_STATIC : RK_LOCAL, name);
  declareVariable(name);
  appendCode(ExpOp::REFERENCE, addressValue(array), first->position);
  // Dimensions are emitted last to first: {2, 3} gives LDI_I 3, LDI_I 2 and CREATE_ARRAY 2, or
  // 0x102 when m_ArrayConst is set.
  for (std::int32_t i = count; i-- > 0;)
    appendCode(ExpOp::LDI_I, std::uint64_t(dims[i]), first->position);
  appendCode(ExpOp::CREATE_ARRAY, std::uint64_t(count) | (m_ArrayConst != 0 ? 0x100u : 0u), first->position);
  m_ArrayConst = 0;
  return array;
}

// For a local, 1 is the distance from m_LocalOffset to the variable declared last. Declaring
// another local between createArray and this call would make it address the wrong one.
void CExpCompiler::loadArray(CExpReference* array, std::int32_t position)
{
  if (array->getKind() == RK_STATIC)
    appendCode(ExpOp::LD_INST, std::uint64_t(findVariableSlot(array->name().text)), position);
  else
    appendCode(ExpOp::LDS, 1, position);
}

bool CExpCompiler::initArray(const std::shared_ptr<SArrayItems>& root, const SExpToken* first)
{
  SArrayShape shape;
  collectArrayShape(*root, shape, 0);
  const std::int32_t position = first->position;
  CExpReference* firstValue = nullptr;
  if (shape.widest != nullptr)
    appendCode(ExpOp::REFERENCE, addressValue(shape.widest), position);
  else
  {
    if (!compileExpression(shape.firstVariable->tokens, shape.firstVariable->tokenCount, false, false))
      return false;
    // An item with side effects runs once: its value waits in a variable of its own.
    if (m_ExpressionValue != 0 && m_InStruct == 0)
    {
      // Declared ahead of the array, so that the array remains the newest local, as loadArray
      // requires.
      const std::string hidden = "$init" + std::to_string(m_HiddenVariables++);
      firstValue = getReference(m_Scopes.size() == 1 ? RK_STATIC : RK_LOCAL, hidden.c_str());
      declareVariable(hidden);
      appendCode(ExpOp::REFERENCE, addressValue(firstValue), position);
      appendCode(ExpOp::ASSIGN, 1, position);
    }
  }
  CExpReference* array = createArray(first, shape.dims.data(), std::int32_t(shape.dims.size()));
  if (array == nullptr)
    return false;
  std::size_t bytes = 0;
  if (shape.widest != nullptr)
  {
    CCBaseType* type = getCellType(shape.widest->m_Value);
    bytes = type != nullptr ? std::size_t(type->getSize()) : 0;
    for (std::int32_t dim : shape.dims)
      bytes *= std::size_t(dim);
  }
  // A 4-byte type with dims {100, 100} needs 40000 bytes, which is above the limit, so such a list
  // is assigned element by element.
  if (shape.widest == nullptr || bytes == 0 || bytes > MAX_DATA_BYTES)
  {
    std::vector<std::int32_t> path;
    SArrayItem top;
    top.children = root;
    return initArrayElements(top, std::int32_t(shape.dims.size()), path, array, shape.firstVariable, firstValue);
  }
  std::vector<std::uint8_t> data;
  SArrayItem top;
  top.children = root;
  fillArrayData(top, shape.dims, 0, 0, bytes, data, shape.kind);
  loadArray(array, position);
  // The operand counts bytes while DATA carries up to eight: 12 bytes give two DATA words, the
  // second padded with four zero bytes.
  appendCode(ExpOp::COPY_DATA, data.size(), position);
  for (std::size_t at = 0; at < data.size(); at += 8)
  {
    std::uint64_t word = 0;
    std::memcpy(&word, data.data() + at, std::min<std::size_t>(8, data.size() - at));
    appendCode(ExpOp::DATA, word, position);
  }
  return true;
}

bool CExpCompiler::initArrayElements(const SArrayItem& item, std::int32_t depth, std::vector<std::int32_t>& path,
                                     CExpReference* array, const SArrayItem* firstVariable, CExpReference* firstValue)
{
  if (item.children)
  {
    for (std::size_t j = 0; j < item.children->items.size(); ++j)
    {
      path.push_back(std::int32_t(j));
      const bool done =
        initArrayElements(item.children->items[j], depth - 1, path, array, firstVariable, firstValue);
      path.pop_back();
      if (!done)
        return false;
    }
    return true;
  }
  if (depth > 0)
  {
    path.push_back(0);
    const bool done = initArrayElements(item, depth - 1, path, array, firstVariable, firstValue);
    path.pop_back();
    return done;
  }
  const std::int32_t position = item.tokens->position;
  // The item is recognised by its address, so the walk must pass references into the tree, not
  // copies. For a local, the operand is the distance from m_LocalOffset: with the hidden variable
  // at -3 and the array at -4, m_LocalOffset is -5 and the operand is 2.
  if (&item == firstVariable && firstValue != nullptr)
    appendCode(firstValue->getKind() == RK_STATIC ? ExpOp::LD_INST : ExpOp::LDS,
               std::uint64_t(std::int64_t(firstValue->getKind() == RK_STATIC
                                            ? findVariableSlot(firstValue->name().text)
                                            : findVariableSlot(firstValue->name().text) - m_LocalOffset)),
               position);
  else if (!compileExpression(item.tokens, item.tokenCount, false, false))
    return false;
  loadArray(array, position);
  // Resolves one level per index: path {1, 0} selects row 1 and then its element 0, the target of
  // the ASSIGN.
  for (std::int32_t index : path)
  {
    appendCode(ExpOp::LDI_I, std::uint64_t(index), position);
    appendCode(ExpOp::ARRAYRESOLVE, 1, position);
  }
  appendCode(ExpOp::ASSIGN, 0x202, position);
  return true;
}
