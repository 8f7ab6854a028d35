/*
 * Records the functions, enumerations, structs and extern variables a script declares, and emits
 * the code around function bodies and structs. declarationElement and declarationComplete receive
 * the parser's events; the parts of a header gather in m_Signature until finishFunctionHeader
 * moves them into the module's function table. For a definition, that call leaves m_FunctionJump
 * and m_PendingFunction to enterFunctionBody, and leaveFunctionBody later patches the jump, so the
 * three must run in this order.
 */
#include "script/compiler/ExpCompiler.h"

#include "script/compiler/RuleIds.h"

namespace
{
constexpr std::int32_t DECLARATIONS_NO_SLOT = -10001;
// SP_STORE_LEVEL keeps parameters << 2 | variadic in one byte.
constexpr std::size_t MAX_PARAMETERS = 31;

// Parameter names count too, in order, so a definition must repeat the names of its declaration.
// The function's name is not compared, since the caller found the record by it.
bool sameHeader(const SFunctionRecord& a, const SFunctionRecord& b)
{
  return a.parameterNames == b.parameterNames && a.returnsValue == b.returnsValue && a.exported == b.exported &&
         a.external == b.external && a.variadic == b.variadic;
}

bool sameCode(const std::vector<SExpInstruction>& a, const std::vector<SExpInstruction>& b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].desc != b[i].desc || a[i].arg != b[i].arg)
      return false;
  return true;
}
} // namespace

void CExpCompiler::declarationElement(std::int32_t rule, int element, SRuleFrame* frames, int depth, int tokenIndex)
{
  const SExpToken* token = tokenAt(tokenIndex);
  switch (rule)
  {
  case RULE_EXP_FUNC:
    m_Signature.exported = 1;
    break;
  case RULE_EXT_FUNC:
    m_Signature.external = 1;
    break;
  case RULE_FUNC_DEF:
    // Kept in the definition's frame, where leaveFunctionBody checks whether a value had to be
    // returned.
    frames[depth - 1].handlerWords[0] = finishFunctionHeader(true);
    break;
  case RULE_FUNC_NAME:
    if (element == 0)
      m_Signature.returnsValue = token->kind == ETN_KW_AUTO ? 1 : 0;
    else
      m_Signature.name = token->text;
    break;
  case RULE_KW_ENUM:
  {
    auto tag = std::make_shared<CExpEnum>(token->text);
    // An empty m_EnumName makes declarationComplete skip the constants of a rejected enumeration.
    m_EnumName = registerTag(tag) ? token->text : "";
    if (m_EnumName.empty())
      reportHere(24, token->text);
    break;
  }
  case RULE_KW_STRUCT:
    if (m_Scopes.size() > 1)
      reportHere(21);
    m_InStruct = 1;
    openBlockScope(m_Position);
    break;
  default:
    break;
  }
}

void CExpCompiler::declarationComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken,
                                       int tokenCount)
{
  const SExpToken* tokens = &m_Tokens.tokens[std::size_t(firstToken)];
  switch (rule)
  {
  case RULE_EXT_VAR:
    declareExternVariable(tokens->text);
    break;
  case RULE_FUNC_DECL:
    finishFunctionHeader(false);
    break;
  case RULE_ARG:
    // Only the first of the two header attempts declares the parameters.
    if (depth >= 4 && frames[depth - 4].rule->id() == RULE_FUNC_DECL)
      declareParameter(tokens, tokenCount);
    break;
  case RULE_VAR_ARG:
    m_Signature.variadic = 1;
    break;
  case RULE_ENUM_DEF:
    if (!m_EnumName.empty())
      declareEnumConstant(tokens, tokenCount);
    break;
  case RULE_SINGLE_EXPRESSION_STRUCT:
    if (tokenCount > 1)
      compileExpression(tokens, tokenCount - 1, true, true);
    break;
  case RULE_KW_STRUCT:
  {
    // The members are read from the innermost scope, so this comes before leaveBlock; the struct's
    // own name is declared after it, to land in the enclosing scope. The name is the last token
    // but one.
    defineStruct(tokens, tokenCount);
    leaveBlock(frames, depth, m_Position);
    m_InStruct = 0;
    const char* name = tokens[tokenCount - 2].text;
    declareVariable(name);
    getReference(RK_STATIC, name);
    break;
  }
  default:
    break;
  }
}

std::uint8_t CExpCompiler::finishFunctionHeader(bool definition)
{
  // Taken out and reset first, so that the next header starts empty whichever return is taken.
  SFunctionRecord header = std::move(m_Signature);
  m_Signature = SFunctionRecord();
  if (m_Scopes.size() > 1)
  {
    reportHere(20);
    return 0;
  }
  if (header.parameterNames.size() > MAX_PARAMETERS)
  {
    reportHere(14, header.name);
    return header.returnsValue;
  }
  auto& functions = m_Module->functions;
  auto found = functions.find(header.name);
  // Turns false only when the function already has an entry: a repeated declaration is then
  // accepted, a second definition reported.
  bool startBody = true;
  if (found == functions.end())
  {
    if (findVariableSlot(header.name) != DECLARATIONS_NO_SLOT || findEnumConstant(header.name, false) != nullptr ||
        isResolvable(RK_GLOBAL_FUNC, header.name.c_str()))
    {
      reportHere(24, header.name);
      return header.returnsValue;
    }
    functions.emplace(header.name, header);
  }
  else if (!sameHeader(found->second, header))
  {
    reportHere(24, header.name);
    found->second = header;
  }
  else if (found->second.entry >= 0)
  {
    startBody = false;
    if (definition)
    {
      reportHere(24, header.name);
      found->second = header;
    }
  }
  if (definition && startBody)
  {
    // The jump leads the surrounding code around the body. Its target is not known yet, so the
    // operand is 0 until leaveFunctionBody patches it.
    m_FunctionJump = std::int32_t(m_Module->code().size());
    appendCode(ExpOp::JUMP, 0, m_Position);
    m_PendingFunction = header.name;
    m_VoidFunction = header.returnsValue == 0 ? 1 : 0;
  }
  return header.returnsValue;
}

void CExpCompiler::declareParameter(const SExpToken* tokens, std::int32_t count)
{
  const std::string name = tokens[0].text;
  auto& parameters = m_Signature.parameterNames;
  if (std::find(parameters.begin(), parameters.end(), name) != parameters.end())
  {
    reportHere(23, name);
    return;
  }
  if (m_Module->functions.count(name) != 0 || name == m_Signature.name)
  {
    reportHere(24, name);
    return;
  }
  const std::size_t position = parameters.size();
  // A function's entry appears with its first default. In f(a = 1, b) the bare b finds it and is
  // reported as parameter 2, but is still added to the signature.
  auto defaults = m_DefaultArguments.find(m_Signature.name);
  if (defaults != m_DefaultArguments.end() && count == 1)
    reportHere(57, m_Signature.name, int(position + 1));
  if (count > 2)
  {
    std::vector<SCodeBlock>& blocks = m_DefaultArguments[m_Signature.name];
    // Indexed by parameter: f(a, b = 1) needs two blocks, and the empty one at 0 says that a has
    // no default. If a later header repeats a default with other code, error 24 is reported and
    // the first one stays.
    if (blocks.size() < position + 1)
      blocks.resize(position + 1);
    SCodeBlock block;
    if (compileDetached(block, tokens + 2, count - 2))
    {
      if (blocks[position].code.empty())
        blocks[position] = std::move(block);
      else if (!sameCode(blocks[position].code, block.code))
        reportHere(24, name);
    }
  }
  parameters.push_back(name);
}

void CExpCompiler::enterFunctionBody(std::int32_t position)
{
  auto found = m_Module->functions.find(m_PendingFunction);
  m_CurrentFunction = nullptr;
  pushScope(m_PendingFunction);
  appendCode(ExpOp::SP_STORE_LEVEL, 0, position);
  if (found != m_Module->functions.end())
  {
    SFunctionRecord& function = found->second;
    // The entry is the instruction just after the jump: a jump at index 12 gives entry 13. If the
    // body ends with 40 instructions in the module, leaveFunctionBody computes a length of 27.
    function.entry = m_FunctionJump + 1;
    m_CurrentFunction = &function;
    for (std::size_t i = 0; i < function.parameterNames.size(); ++i)
    {
      const std::string& name = function.parameterNames[i];
      // Each argument is assigned to a local of its own; the operands are 2, 4 and 6 for three
      // parameters.
      appendCode(ExpOp::LD_STACK, 2 + 2 * i, position);
      appendCode(ExpOp::REFERENCE, addressValue(getReference(RK_LOCAL, name.c_str())), position);
      appendCode(ExpOp::ASSIGN, 2, position);
      declareVariable(name);
    }
  }
  m_PendingFunction.clear();
}

void CExpCompiler::leaveFunctionBody(SRuleFrame* frames, int depth, std::uint64_t returnCounter)
{
  // With no return counted, the closing RET is added before the jump is patched, so that the jump
  // lands behind it.
  if (returnCounter == 0)
    appendCode(ExpOp::RET, 0, m_Position);
  patchJump(m_FunctionJump, std::int32_t(m_Module->code().size()), m_CurrentFunction != nullptr
                                                                      ? m_CurrentFunction->name.c_str()
                                                                      : "");
  m_FunctionJump = -1;
  if (m_CurrentFunction != nullptr)
  {
    m_CurrentFunction->codeLength = std::int32_t(m_Module->code().size()) - m_CurrentFunction->entry;
    if (depth >= 2 && frames[depth - 2].rule->id() == RULE_FUNC_DEF && frames[depth - 2].handlerWords[0] != 0 &&
        returnCounter == 0)
      reportHere(31, m_CurrentFunction->name);
  }
  m_CurrentFunction = nullptr;
}

bool CExpCompiler::registerTag(const std::shared_ptr<CExpTag>& tag)
{
  auto& tags = m_Scopes.back().tags;
  for (const auto& existing : tags)
    if (existing.first == tag->m_Name)
      return false;
  tags.emplace_back(tag->m_Name, tag);
  return true;
}

bool CExpCompiler::declareEnumConstant(const SExpToken* tokens, std::int32_t count)
{
  const std::string name = tokens[0].text;
  // Only the innermost scope is searched for constants, so an inner enumeration may hide an outer
  // constant, whereas a variable of any open scope blocks the name.
  if (findEnumConstant(name, true) != nullptr || findVariableSlot(name) != DECLARATIONS_NO_SLOT ||
      m_Module->functions.count(name) != 0 || isResolvable(RK_GLOBAL_FUNC, name.c_str()))
  {
    reportHere(24, name);
    return false;
  }
  CExpEnum* owner = nullptr;
  for (auto& tag : m_Scopes.back().tags)
    if (tag.first == m_EnumName)
      owner = dynamic_cast<CExpEnum*>(tag.second.get());
  if (owner == nullptr)
    return false;
  std::int32_t value = owner->m_NextValue;
  if (count > 2)
  {
    SExpCell cell;
    if (!evaluateConstant(tokens + 2, count - 2, cell))
    {
      reportHere(41);
      return false;
    }
    if (cellValueKind(cell) == CK_FLOAT || cellValueKind(cell) == CK_DOUBLE)
    {
      reportHere(42);
      return false;
    }
    value = std::int32_t(std::uint32_t(cell.value));
  }
  if (!owner->m_Constants.emplace(name, value).second)
  {
    reportHere(24, name);
    return false;
  }
  // In {A, B = 5, C} the constants become 0, 5 and 6. A rejected constant does not move the
  // counter.
  owner->m_NextValue = value + 1;
  return true;
}

void CExpCompiler::declareExternVariable(const char* name)
{
  if (m_Scopes.size() > 1)
  {
    reportHere(22, name);
    return;
  }
  if (m_ExternVariables.count(name) != 0)
    return;
  if (isResolvable(RK_GLOBAL_FUNC, name))
    reportHere(24, name);
  else
    m_ExternVariables.insert(name);
}

void CExpCompiler::defineStruct(const SExpToken* tokens, std::int32_t count)
{
  const SExpToken& nameToken = tokens[count - 2];
  const std::string name = nameToken.text;
  std::vector<std::pair<std::int32_t, std::string>> members;
  for (const auto& [member, slot] : m_Scopes.back().variables)
    members.emplace_back(slot, member);
  // The scope's map has no order of its own; sorting by slot fixes one, with the member declared
  // last in front because slots fall.
  std::sort(members.begin(), members.end());
  const SScopeRecord& global = m_Scopes.front();
  bool globalTag = false;
  for (const auto& tag : global.tags)
    globalTag = globalTag || tag.first == name;
  if (global.variables.count(name) != 0 || m_Module->functions.count(name) != 0 || globalTag)
  {
    reportHere(24, name);
    return;
  }
  const std::int32_t position = nameToken.position;
  // Must equal the slot the struct's name takes once the block is left: a block opened at -4 gives
  // 4, the form findVariableSlot returns for the outermost scope.
  const std::uint64_t instance = std::uint64_t(-m_Scopes[1].savedLocalOffset);
  auto quoted = [this](const std::string& text) {
    return addressValue(getReference(RK_CONST, ("\"" + text + "\"").c_str()));
  };
  appendCode(ExpOp::REFERENCE, quoted(name), position);
  appendCode(ExpOp::STRUCT_BEGIN, members.size(), position);
  for (const auto& [slot, member] : members)
  {
    appendCode(ExpOp::REFERENCE, quoted(member), position);
    // The operand is the distance of the member's local from the current offset: x at -4 and y at
    // -5, with m_LocalOffset at -6, give 2 and 1.
    appendCode(ExpOp::STRUCT_MEM, std::uint64_t(std::int64_t(slot - m_LocalOffset)), position);
  }
  appendCode(ExpOp::STRUCT_END, instance, position);
  // Copies the members' values from the block's locals into the instance, which has to happen
  // while the block is still open.
  for (const auto& [slot, member] : members)
  {
    appendCode(ExpOp::LDS, std::uint64_t(std::int64_t(slot - m_LocalOffset)), position);
    appendCode(ExpOp::LD_INST, instance, position);
    appendCode(ExpOp::REFERENCE, addressValue(getReference(RK_MEMBER, member.c_str())), position);
    appendCode(ExpOp::MEMBER_ACCESS, 1, position);
    appendCode(ExpOp::COPY, 2, position);
  }
}
