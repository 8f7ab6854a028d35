/*
 * Drives a compile from a source path to finished module code and collects the messages met on the
 * way. compile clears the state of the last run, has the preprocessor fill m_Tokens and lets the
 * grammar match the token kinds. The match calls back into onElement, onRuleComplete and
 * onRuleFailed, which route live events to the statement, declaration and array handlers while
 * m_Module takes the code. Afterwards constant loads, links and call targets are settled in that
 * order, each step only while m_MessageCount is still 0. Queued messages outlive a compile and
 * wait for flushMessages.
 */
#include "script/compiler/ExpCompiler.h"

#include "script/compiler/ExpressionTables.h"
#include "script/compiler/RuleIds.h"
#include "script/compiler/ScriptPath.h"
#include "script/compiler/grammar/GrammarTexts.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/HashedName.h"

#include <cstdarg>
#include <cstdio>

namespace
{
enum ERouteTarget
{
  ROUTE_DECLARATION,
  ROUTE_STATEMENT,
  ROUTE_ARRAY,
};

// Which element events of which rules go where.
struct SElementRoute
{
  std::int32_t rule;
  std::uint32_t elements; // bit i: element i
  ERouteTarget target;
};

// Bits count from the right, starting at 0: 0b110000 for RULE_KW_IF picks elements 4 and 5, and
// 0b10101000 for RULE_KW_FOR picks 3, 5 and 7. onElement stops at the first matching row, so a
// rule needs all its elements in a single row.
const SElementRoute s_elementRoutes[] = {
  {RULE_BLOCK, 0b101, ROUTE_STATEMENT},
  {RULE_SINGLE_INIT_ARRAY, 0b100, ROUTE_ARRAY},
  {RULE_SINGLE_CREATE_ARRAY, 0b100, ROUTE_ARRAY},
  {RULE_INIT_BLOCK, 0b1, ROUTE_ARRAY},
  {RULE_EXP_FUNC, 0b1, ROUTE_DECLARATION},
  {RULE_EXT_FUNC, 0b1, ROUTE_DECLARATION},
  {RULE_FUNC_DEF, 0b1, ROUTE_DECLARATION},
  {RULE_FUNC_NAME, 0b11, ROUTE_DECLARATION},
  {RULE_KW_IF, 0b110000, ROUTE_STATEMENT},
  {RULE_KW_FOR, 0b10101000, ROUTE_STATEMENT},
  {RULE_KW_DO, 0b101, ROUTE_STATEMENT},
  {RULE_KW_WHILE, 0b1010, ROUTE_STATEMENT},
  {RULE_KW_SWITCH, 0b10000, ROUTE_STATEMENT},
  {RULE_KW_ENUM, 0b10, ROUTE_DECLARATION},
  {RULE_KW_STRUCT, 0b10, ROUTE_DECLARATION},
};

// onRuleComplete asks the array, statement and declaration groups in that order. A rule it neither
// names itself nor finds in a group emits nothing on completion.
bool isStatementRule(std::int32_t rule)
{
  switch (rule)
  {
  case RULE_SINGLE_EXPRESSION_NO_ARRAY:
  case RULE_KW_IF:
  case RULE_KW_RETURN:
  case RULE_KW_ELSE:
  case RULE_KW_FOR:
  case RULE_KW_BREAK:
  case RULE_KW_DO:
  case RULE_KW_WHILE:
  case RULE_KW_SWITCH:
  case RULE_KW_CASE:
  case RULE_KW_DEFAULT:
  case RULE_KW_CONTINUE:
    return true;
  default:
    return false;
  }
}

bool isDeclarationRule(std::int32_t rule)
{
  switch (rule)
  {
  case RULE_SINGLE_EXPRESSION_STRUCT:
  case RULE_EXT_VAR:
  case RULE_FUNC_DECL:
  case RULE_ARG:
  case RULE_VAR_ARG:
  case RULE_ENUM_DEF:
  case RULE_KW_STRUCT:
    return true;
  default:
    return false;
  }
}

bool isArrayRule(std::int32_t rule)
{
  switch (rule)
  {
  case RULE_TEMPLATE_EXPRESSION:
  case RULE_SINGLE_INIT_ARRAY:
  case RULE_INIT_DATA:
  case RULE_SINGLE_CREATE_ARRAY:
  case RULE_ARRAY_DIM:
    return true;
  default:
    return false;
  }
}

// The fourth handler word of a "block" frame counts the returns met in the block.
constexpr int RETURN_COUNTER_WORD = 3;
// report cuts a longer text to 2047 characters.
constexpr std::size_t MESSAGE_BUFFER = 2048;
} // namespace

CExpCompiler::CExpCompiler(const char* logFileName)
  : m_MessageFormatter(std::make_unique<CSyntaxMessageTable>())
  , m_ArrayItems(std::make_shared<SArrayItems>())
  , m_LogFileName(logFileName != nullptr ? logFileName : "exp.log")
{
  fillExpressionTables();
  scriptRuleId("root");
  // tokenId forwards to the preprocessor, and the grammar gets this object as its handler, so the
  // preprocessor has to exist first.
  m_Preprocessor = std::make_unique<CPreprocessor>(this);
  m_Grammar = std::make_unique<CParseGrammar>(this, builtinGrammarText(GRAMMAR_LANGUAGE_RULES));
  pushScope("Global");
}

CExpCompiler::~CExpCompiler() = default;

bool CExpCompiler::isExternFunction(const std::string& name)
{
  if (m_Module == nullptr)
    return false;
  auto found = m_Module->functions.find(name);
  return found != m_Module->functions.end() && found->second.external != 0;
}

bool CExpCompiler::isExternVariable(const std::string& name)
{
  return m_ExternVariables.count(name) > 0;
}

// Walks from the top of the rule stack down, and the nearest deciding frame wins. With root,
// block, RULE_KW_IF and an expression on the stack, the if is met first and the answer is false;
// braces inside that if put a block nearer and make it true.
bool CExpCompiler::isDeclarationContext(const SRuleFrame* frames, int depth)
{
  for (int i = depth - 1; i >= 0; --i)
  {
    switch (frames[i].rule->id())
    {
    case RULE_ROOT:
    case RULE_BLOCK:
      return true;
    case RULE_KW_IF:
    case RULE_KW_FOR:
    case RULE_KW_DO:
    case RULE_KW_WHILE:
    case RULE_KW_SWITCH:
      return false;
    default:
      break;
    }
  }
  return false;
}

// The message count starts again at 0, but m_Messages and its hashes stay, so messages not yet
// flushed are kept. Clearing m_FoldedConstants frees the folded results of the last compile, so no
// code may still point at them.
void CExpCompiler::resetForCompile()
{
  m_ExternVariables.clear();
  m_Const = 0;
  m_ArrayConst = 0;
  m_LocalOffset = 0;
  m_Position = 0;
  m_MessageCount = 0;
  m_PendingFunction.clear();
  m_Signature = SFunctionRecord();
  m_DefaultArguments.clear();
  m_InStruct = 0;
  m_CurrentFunction = nullptr;
  // A compile that ended inside a function, loop or switch must not leave them to the next one.
  m_FunctionJump = -1;
  m_Loops.clear();
  m_Switches.clear();
  m_Scopes.clear();
  pushScope("Global");
  m_FoldedConstants.clear();
}

bool CExpCompiler::compile(const char* path, CCodeModule& module)
{
  resetForCompile();
  // Set before any work, so a source that cannot be preprocessed leaves the module marked as
  // failed.
  module.compiledOk = false;
  m_Module = &module;
  module.functions.clear();
  module.editCode().clear();
  setModuleReferences(&module);

  m_Preprocessor->reset();
  // A module that names its own compiler has its files read through that one; otherwise this
  // object reads them.
  CFileHandler* files = module.compiler != nullptr ? static_cast<CFileHandler*>(module.compiler) : this;
  std::int32_t result = m_Preprocessor->preprocessFile(path, "", &m_Tokens, files, 0);
  if (result == 2)
    report(-1, 54, path);
  if (result == 1)
  {
    bindSources(module);
    parseTokens();
    if (m_MessageCount == 0)
      tidyConstantLoads();
    if (m_MessageCount == 0)
      linkFunctions();
    if (m_MessageCount == 0)
      patchFunctionEntries();
  }
  const bool compiled = result == 1 && m_MessageCount == 0;
  module.compiledOk = compiled;
  // evaluateConstant takes a null here as the sign that no compile is running.
  setModuleReferences(nullptr);
  return compiled;
}

void CExpCompiler::bindSources(CCodeModule& module)
{
  module.sources = m_Preprocessor->files();
  if (!module.sources.empty())
  {
    // A copy, because the loop rewrites the path of the first source as well, while the later ones
    // are still compared with the old text.
    const std::string main = module.sources.front().path;
    const std::size_t prefix = main.find('\\');
    for (SSourceFile& source : module.sources)
    {
      // Compares the text before the main file's first backslash, such as "D:" in "D:\s\a.c".
      // Sources that differ there keep their path and are not marked relative. A main path without
      // a backslash makes all sources count as sharing the root.
      bool sameRoot = prefix == std::string::npos ||
                      (source.path.size() > prefix && source.path.compare(0, prefix, main, 0, prefix) == 0);
      if (!sameRoot)
        continue;
      source.path = makeRelativeScriptPath(main, source.path);
      source.relative = 1;
    }
  }
  module.definitionsStamp = std::int32_t(m_Preprocessor->definitionsStamp());
}

void CExpCompiler::parseTokens()
{
  const std::shared_ptr<CPState>& root = m_Grammar->root();
  if (!root)
    return;
  // Entry i must stay the kind of token i: the rule events hand back token indices, and tokenAt
  // applies them to m_Tokens.
  m_TokenIds.clear();
  for (const SExpToken& token : m_Tokens.tokens)
    m_TokenIds.push_back(token.kind);
  m_Frames.clear();
  root->match(m_TokenIds.data(), m_TokenIds.data(), std::int32_t(m_TokenIds.size()), m_Frames);
}

// Replaces references to numeric constants by loads that carry the value in the instruction.
// Folded results are freed when the next compile starts, so the code must not depend on their
// addresses by then. Constants of other kinds, such as strings, keep their reference.
void CExpCompiler::tidyConstantLoads()
{
  for (SExpInstruction& instruction : m_Module->editCode())
  {
    if (instruction.opcode() != ExpOp::REFERENCE)
      continue;
    auto* reference = reinterpret_cast<CExpReference*>(static_cast<std::uintptr_t>(instruction.arg));
    if (reference == nullptr || reference->getKind() != RK_CONST)
      continue;
    const SExpCell& value = static_cast<CConstRef*>(reference)->m_Value;
    const bool isUnsigned = (value.kind & CK_UNSIGNED) != 0;
    std::int32_t opcode = -1;
    std::uint64_t operand = value.value;
    switch (cellValueKind(value))
    {
    case CK_CHAR:
      opcode = isUnsigned ? ExpOp::LDI_B : ExpOp::LDI_C;
      // A char keeps just its low byte, so -1 becomes 0xFF.
      operand = value.value & 0xFF;
      break;
    case CK_INT:
      opcode = isUnsigned ? ExpOp::LDI_DW : ExpOp::LDI_I;
      break;
    case CK_FLOAT:
      opcode = ExpOp::LDI_F;
      break;
    case CK_DOUBLE:
      opcode = ExpOp::LDI_D;
      break;
    default:
      continue;
    }
    instruction.desc = opcodeDesc(opcode);
    instruction.arg = operand;
  }
}

// Runs last, when entries and call sites have their final code indices. A called function without
// an entry gives message 8 unless it is external.
void CExpCompiler::patchFunctionEntries()
{
  for (auto& [name, function] : m_Module->functions)
  {
    if (function.callSites.empty())
      continue;
    if (function.entry <= 0)
    {
      if (function.external == 0)
        reportHere(8, name);
      continue;
    }
    if (auto* local = dynamic_cast<CLocalFuncRef*>(findReference(RK_LOCAL_FUNC, name.c_str())))
      local->m_Entry = function.entry;
    auto& code = m_Module->editCode();
    // The instruction at the entry takes the variadic flag in its low bits and the parameter count
    // above them: three parameters give 12, or 13 with a variadic flag of 1.
    if (std::size_t(function.entry) < code.size())
      code[std::size_t(function.entry)].arg =
        std::uint64_t(function.variadic) | (std::uint64_t(function.parameterNames.size()) << 2);
    // A site can also be a place where the function is used as a value, as emitLeaf records those
    // too. They hold a reference, which the opcode check keeps from being overwritten.
    for (std::int32_t site : function.callSites)
      if (site >= 0 && std::size_t(site) < code.size() && code[std::size_t(site)].opcode() == ExpOp::CALL)
        code[std::size_t(site)].arg = std::uint64_t(function.entry);
  }
}

const SExpToken* CExpCompiler::tokenAt(int tokenIndex) const
{
  const auto& tokens = m_Tokens.tokens;
  if (tokens.empty())
    return nullptr;
  return &tokens[tokenIndex < 0 ? 0 : std::min(std::size_t(tokenIndex), tokens.size() - 1)];
}

void CExpCompiler::setPositionFromToken(int tokenIndex)
{
  if (const SExpToken* token = tokenAt(tokenIndex))
    m_Position = token->position;
}

// Looks for the nearest block around the current rule, starting below the top frame, so the end of
// a block that returned is still handled unless the block outside it is dead too.
bool CExpCompiler::isDeadCode(SRuleFrame* frames, int depth, bool blockOpening)
{
  for (int i = depth - 2; i >= 0; --i)
  {
    if (frames[i].rule->id() != RULE_BLOCK)
      continue;
    if (frames[i].handlerWords[RETURN_COUNTER_WORD] == 0)
      return false;
    // Everything inside a block that opens after a return is dead as well.
    if (blockOpening)
      frames[depth - 1].handlerWords[RETURN_COUNTER_WORD] = 1;
    return true;
  }
  return false;
}

void CExpCompiler::onElement(CPState& rule, SRuleFrame* frames, int depth, int tokenIndex, int tokenCount)
{
  setPositionFromToken(tokenIndex);
  const std::int32_t id = rule.id();
  const int element = frames[depth - 1].element;
  if (isDeadCode(frames, depth, id == RULE_BLOCK && element == 0))
    return;
  if (id == RULE_KW_CONST && element == 0)
  {
    m_Const = 1;
    return;
  }
  for (const SElementRoute& route : s_elementRoutes)
  {
    // Shifting a 32-bit value by 32 or more is undefined, so larger element numbers are turned
    // away before the shift.
    if (route.rule != id || element >= 32 || (route.elements & (1u << element)) == 0)
      continue;
    if (route.target == ROUTE_STATEMENT)
      statementElement(id, element, frames, depth, tokenIndex, tokenCount);
    else if (route.target == ROUTE_ARRAY)
      arrayElement(id, element, frames, depth);
    else
      declarationElement(id, element, frames, depth, tokenIndex);
    return;
  }
}

// Dead code leaves before the dispatch, so nothing is emitted for it and m_Const stays as it was.
void CExpCompiler::onRuleComplete(CPState& rule, SRuleFrame* frames, int depth, int firstToken, int tokenCount)
{
  setPositionFromToken(firstToken);
  const std::int32_t id = rule.id();
  if (isDeadCode(frames, depth, false))
    return;
  if (id == RULE_EXCEPTION_SYMBOLS)
    reportHere(11, tokenAt(firstToken));
  else if (id == RULE_KW_ARRAY)
    reportHere(19);
  else if (id == RULE_KW_EXPRESSION)
    expressionComplete(id, frames, depth, firstToken, tokenCount);
  else if (isArrayRule(id))
    arrayComplete(id, frames, depth, firstToken, tokenCount);
  else if (isStatementRule(id))
    statementComplete(id, frames, depth, firstToken, tokenCount);
  else if (isDeclarationRule(id))
    declarationComplete(id, frames, depth, firstToken, tokenCount);
  // Cleared after the dispatch, because the handlers still read it: emitNode marks assignments
  // with it.
  m_Const = 0;
}

// Returns true when an error stands, either reported here or known before, and false when the
// failure gets no message.
bool CExpCompiler::onRuleFailed(CPState& rule, SRuleFrame* frames, int depth, int tokenIndex, bool alreadyError)
{
  setPositionFromToken(tokenIndex);
  if (alreadyError)
    return true;
  const SExpToken* token = tokenAt(tokenIndex);
  const std::int32_t kind = token != nullptr ? token->kind : ETN_NONE;
  const int element = frames[depth - 1].element;
  switch (rule.id())
  {
  case RULE_SINGLE_INIT_ARRAY:
  case RULE_SINGLE_CREATE_ARRAY:
    if (element <= 2)
      return false;
    break;
  case RULE_EXT_VARS:
    if (kind == ETN_KW_VOID || kind == ETN_KW_AUTO)
      return false;
    break;
  case RULE_FUNC_DECL:
    // An external function may not go on with anything else here, not even a body. For the others
    // an opening brace passes without a message, and another token gives message 2, which names
    // the missing brace.
    if (m_Signature.external != 0)
    {
      reportHere(11, token);
      return true;
    }
    if (kind == ETN_BLOCK_OPEN)
      return false;
    reportHere(2, '{', token);
    return true;
  case RULE_KW_IF:
    if (element >= 4)
      return false;
    break;
  default:
    break;
  }
  if (kind == ETN_NONE)
    reportHere(16);
  else
    reportHere(11, token);
  return true;
}

std::int32_t CExpCompiler::ruleId(const std::string& name)
{
  return scriptRuleId(name);
}

std::int32_t CExpCompiler::tokenId(const std::string& name)
{
  return m_Preprocessor->tokenId(name);
}

// A negative position leaves out the file and line. With reporting off, the message is neither
// queued nor counted.
void CExpCompiler::report(std::int32_t position, std::int32_t code, const SMessageArgument& first,
                          const SMessageArgument& second)
{
  if (m_ReportEnabled == 0)
    return;
  std::string text;
  if (position >= 0)
  {
    const auto& files = m_Preprocessor->files();
    const auto index = std::size_t(positionFile(position));
    text = index < files.size() ? CPreprocessor::shortFileName(files[index].path) : "??";
    text += " (" + std::to_string(positionLine(position)) + "): ";
  }
  text += m_MessageFormatter->format(code, first, second);
  if (text.size() >= MESSAGE_BUFFER)
    text.resize(MESSAGE_BUFFER - 1);
  // Repeats are counted though their text is queued once, so a compile still fails when an earlier
  // one queued the same message.
  ++m_MessageCount;
  if (m_MessageHashes.insert(fnv1a64(text.data(), text.size())).second)
    m_Messages.push_back(text);
}

void CExpCompiler::reportHere(std::int32_t code, const SMessageArgument& first, const SMessageArgument& second)
{
  report(m_Position, code, first, second);
}

void CExpCompiler::clearLogFile()
{
  // With glibc the "e" closes the file on exec, so child processes do not inherit it.
  if (std::FILE* file = std::fopen(m_LogFileName.c_str(), "wbe"))
    std::fclose(file);
}

void CExpCompiler::appendLog(const char* format, ...)
{
  std::FILE* file = std::fopen(m_LogFileName.c_str(), "abe");
  if (file == nullptr)
    return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fclose(file);
}

std::int32_t CExpCompiler::flushMessages(std::string* text)
{
  // With nothing queued, text is left untouched rather than emptied.
  if (m_Messages.empty())
    return 0;
  if (text != nullptr)
    text->clear();
  for (const std::string& message : m_Messages)
  {
    appendLog("%s\n", message.c_str());
    if (text != nullptr)
      *text += message + "\n";
  }
  const auto count = std::int32_t(m_Messages.size());
  m_Messages.clear();
  m_MessageHashes.clear();
  return count;
}
