/*
 * Checks and dispatches single instructions on an operand stack, and collects the runtime errors
 * they raise. execute, evaluate and call all enter the machine through runThreaded and share the
 * one context, so a result has to be taken from its operand stack before the next run. step picks
 * a handler by opcode and operand kind, and reports a refusal. Reports pass through record, which
 * drops repeats and holds the texts until flushErrors writes and clears them.
 */
#include "script/runtime/ExpVM.h"

#include "script/runtime/ReferenceCreator.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/ExpOps.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/VMContext.h"

#include <cstdio>
#include <cstring>

namespace
{
// Indexed by error code, so the order is fixed: inserting a text in the middle shifts the codes
// after it. Codes 28 and 30 take numbers and must go through reportErrorNumbers; a string passed
// to "%i" is undefined behaviour.
const char* const ERROR_TEXTS[] = {
  "",
  "identifier not found '%s'",
  "can not create an identifier: '%s'",
  "stack overflow",
  "can not derive rvalue",
  "can not cast math operands to pointers",
  "unsupported operator: %s",
  "error in expression",
  "can not assign '%s' to '%s'",
  "left hand is not lvalue",
  "left '%s' of '.%s' must have struct",
  "left '%s' of '->%s' must point to struct",
  "can not access a member '%s'",
  "can not add member with name '%s'",
  "can not resolve an array: '%s'",
  "failed function call '%s'",
  "operator '&': C lvalue is expected, found '%s'",
  "operator '*': can not dereference type '%s'",
  "can not create an array '%s'",
  "can not return an array",
  "invalid reference '%s'",
  "cannot convert from '%s' to '%s'",
  "NULL pointer access '%s'",
  "struct redefinition '%s'",
  "%s",
  "Object '%s' does not define '%s'",
  "Function pointer call expects result, but returning function does not returns",
  "Invalid function pointer call (NULL)",
  "Pointed function call expects %i arguments, %i provided",
  "division by zero: %s",
  "index %i is outside the array of %i elements",
};
constexpr int ERROR_CODES = int(sizeof(ERROR_TEXTS) / sizeof(ERROR_TEXTS[0]));
constexpr int PREFIX_LIMIT = 2048;
// Counts the terminating zero, so a longer message is cut to 255 characters.
constexpr int MESSAGE_LIMIT = 256;

// Formats one of the table's texts, whose placeholders are all "%s" or all "%i".
template <class... TArgs>
std::string formatText(const char* format, TArgs... args)
{
  char buffer[MESSAGE_LIMIT];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  // Both arguments are passed even to a text with one placeholder or none; printf formatting
  // ignores the surplus.
  std::snprintf(buffer, sizeof(buffer), format, args...);
#pragma GCC diagnostic pop
  return buffer;
}

// The top 8 bits of the position select the source file and the low 24 bits are the number
// printed: 0x0200000F gives file 2 and "(15)". Without a position the first source is named with
// empty brackets, so sources must not be empty.
std::string positionPrefix(const SVMContext* ctx)
{
  const auto& sources = ctx->m_Module->sources;
  char buffer[PREFIX_LIMIT];
  if (ctx->m_Pos > 0)
  {
    const auto file = std::size_t(std::uint32_t(ctx->m_Pos) >> 24);
    const char* path = file < sources.size() ? sources[file].path.c_str() : "??";
    std::snprintf(buffer, sizeof(buffer), "%s (%i): ", path, int(ctx->m_Pos & 0xFFFFFF));
  }
  else
  {
    std::snprintf(buffer, sizeof(buffer), "%s (%s): ", sources.front().path.c_str(), "");
  }
  return buffer;
}

// The operands' kinds around the operator, in the order the operator names them.
std::string operatorText(const SExpCell* top, const SExpCell* second, const SExpOpcodeDesc* desc)
{
  const char* a = top ? cellKindName(*top) : "";
  const char* b = second ? cellKindName(*second) : "";
  const std::string& op = desc->text.empty() ? g_expOpcodeNames[desc->opcode] : desc->text;
  char buffer[MESSAGE_LIMIT];
  // Equal flags put the top operand first. A binary operator with leftFirst set therefore prints
  // second, operator, top; a unary one without it prints the operator and then its operand, as the
  // missing second is empty text.
  if (desc->unary == desc->leftFirst)
    std::snprintf(buffer, sizeof(buffer), "%s %s %s", a, op.c_str(), b);
  else
    std::snprintf(buffer, sizeof(buffer), "%s %s %s", b, op.c_str(), a);
  return buffer;
}

// An integer division or remainder by zero, or a real remainder whose divisor truncates to 0: the
// operators' handlers refuse these.
bool dividesByZero(std::int32_t opcode, int column, const SExpCell& divisor)
{
  if (opcode != ExpOp::DIV && opcode != ExpOp::MOD)
    return false;
  if (column == CK_INT)
    return divisor.value == 0;
  // A remainder by 0.5 counts as division by zero, since 0.5 truncates to 0; a real division by
  // 0.0 does not.
  if (opcode == ExpOp::MOD && (column == CK_FLOAT || column == CK_DOUBLE))
    return cellToInt(divisor) == 0;
  return false;
}
} // namespace

CExpVM::CExpVM()
  : m_Context(std::make_unique<SVMContext>(this))
{
  // A machine runs only after it is made: the tables are ready before any run.
  initOpcodeTable();
}

// Defined here because destroying m_Context needs the complete SVMContext, which the header only
// declares.
CExpVM::~CExpVM() = default;

const char* CExpVM::errorText(std::uint8_t code)
{
  return code < ERROR_CODES ? ERROR_TEXTS[code] : "";
}

// Takes the registry's tables into the context, which keeps them while the registry's stamp holds.
void CExpVM::bindRegistry(SVMContext& ctx, CBuiltinRegistry* registry)
{
  // A null registry clears every field, so nothing from an earlier binding remains. Empty tables
  // are bound as null, which lets a null test stand for "no entries".
  ctx.m_Registry = registry;
  ctx.m_RegistryStamp = registry ? registry->stamp() : 0;
  ctx.m_Natives = registry && !registry->handlers().empty() ? registry->handlers().data() : nullptr;
  ctx.m_OpHandlers = registry ? registry->operatorHandlers() : nullptr;
  ctx.m_OpKeys = registry ? registry->operatorKeys() : nullptr;
  ctx.m_Externs = registry && !registry->variables().empty() ? registry->variables().data() : nullptr;
}

bool CExpVM::execute(CCodeModule* module, CExeInst* instance, std::int32_t start, const SExpCell* args,
                     std::int32_t count)
{
  return module && runThreaded(*module, instance, start, args, count);
}

// One instruction through the execution table.
bool CExpVM::step(SVMContext* ctx, const SExpOpcodeDesc* desc)
{
  const std::int32_t opcode = desc->opcode;
  if (!desc->stackOperands)
  {
    // Instructions without stack operands have their handler in column 0 and receive null cells.
    ExpHandler handler = g_expExecHandlers[opcode][0];
    return handler && handler(nullptr, nullptr, ctx);
  }
  if (ctx->m_OperandCount <= 0)
    return false;
  SExpCell* top = &ctx->m_Operands[ctx->m_OperandCount - 1];
  // The fetch works on the stack cell itself, so it has to come before the kind is read and the
  // handler chosen.
  if (desc->fetchTop && !fetchCell(ctx, *top))
  {
    reportError(ctx, VME_NO_RVALUE, "", "");
    return false;
  }
  std::uint8_t kind = top->kind;
  SExpCell* second = nullptr;
  if (!desc->unary)
  {
    if (ctx->m_OperandCount < 2)
      return false;
    second = top - 1;
    if (desc->fetchSecond && !fetchCell(ctx, *second))
    {
      reportError(ctx, VME_NO_RVALUE, "", "");
      return false;
    }
    if (desc->convertOperands)
    {
      // Brings both operands to one kind, which then selects the column. A result of CK_REF means
      // the operands cannot be used together here.
      kind = convertToCommonKind(*second, *top);
      if ((kind & CK_VALUE_MASK) == CK_REF)
      {
        reportOperatorError(ctx, top, second, desc);
        return false;
      }
    }
    else
    {
      // Without conversion the higher value kind selects the column; on a tie both operands name
      // the same one.
      kind = cellValueKind(*top) > cellValueKind(*second) ? top->kind : second->kind;
    }
  }
  const int column = kind & CK_VALUE_MASK;
  ExpHandler handler = column < EXP_HANDLER_COLUMNS ? g_expExecHandlers[opcode][column] : nullptr;
  if (!handler)
  {
    reportOperatorError(ctx, top, second, desc);
    return false;
  }
  // Read first: a native may edit the module's code, which can move it.
  const int drop = dropCount(ctx->m_Instr->arg);
  if (!handler(top, second, ctx))
  {
    // The handler has already refused; this only picks the message. Apart from division by zero,
    // ASSIGN and opcodes below FUNC_CALL fail without a message from here.
    if (dividesByZero(opcode, column, *top))
      reportError(ctx, VME_DIVISION_BY_ZERO, operatorText(top, second, desc).c_str(), "");
    else if (opcode >= ExpOp::FUNC_CALL && opcode != ExpOp::ASSIGN)
      reportOperatorError(ctx, top, second, desc);
    return false;
  }
  // Popping waits until the handler has succeeded, so the reports above can still read both
  // operands.
  ctx->m_OperandCount -= drop;
  if (ctx->m_OperandCount < 0)
    ctx->m_OperandCount = 0;
  return true;
}

bool CExpVM::evaluate(CCodeModule* module, CExeInst* instance, SExpCell* result)
{
  if (!execute(module, instance, 0, nullptr, 0))
    return false;
  SVMContext& ctx = *m_Context;
  // A caller that wants a value needs exactly one operand left, and a caller that wants none must
  // not leave one: an expression run without result is reported as an error.
  if ((result != nullptr) != (ctx.m_OperandCount == 1))
  {
    reportError(&ctx, VME_EXPRESSION, "", "");
    return false;
  }
  if (!result)
    return true;
  *result = ctx.m_Operands[0];
  return fetchCell(&ctx, *result);
}

// Unlike evaluate, this copies the result cell without fetching it, and a wrong operand count
// returns false with no message.
bool CExpVM::call(CExeInst* instance, std::int32_t start, SExpCell* result, const SExpCell* args, std::int32_t count)
{
  if (!instance)
    return false;
  CCodeModule* module = instance->module();
  if (!module || !runThreaded(*module, instance, start, args, count))
    return false;
  if (!result)
    return true;
  if (m_Context->m_OperandCount != 1)
    return false;
  *result = m_Context->m_Operands[0];
  return true;
}

void CExpVM::reportError(SVMContext* ctx, std::uint8_t code, const char* first, const char* second)
{
  // positionPrefix reads the first source, so without a module that has sources the report is
  // dropped.
  if (!ctx || !ctx->m_Module || ctx->m_Module->sources.empty())
    return;
  record(ctx, formatText(errorText(code), first ? first : "", second ? second : ""));
}

// Code 30 with 5 and 3 gives "index 5 is outside the array of 3 elements".
void CExpVM::reportErrorNumbers(SVMContext* ctx, std::uint8_t code, int first, int second)
{
  if (!ctx || !ctx->m_Module || ctx->m_Module->sources.empty())
    return;
  record(ctx, formatText(errorText(code), first, second));
}

void CExpVM::record(SVMContext* ctx, const std::string& message)
{
  const std::string text = positionPrefix(ctx) + message;
  // The key covers the position as well as the message, so a fault repeated in a loop is kept once
  // while the same fault elsewhere is kept separately.
  const auto key = std::uint32_t(fnv1a64(text.data(), text.size()));
  if (!m_Reported.insert(key).second)
    return;
  m_Messages.push_back(text);
  // The instance hears of an error at once, not at the flush, and repeats never reach it.
  if (ctx->m_Instance)
    ctx->m_Instance->outputText(text);
  // No debugger output channel on this platform: the log and the instance hook carry the text.
}


void CExpVM::reportOperatorError(SVMContext* ctx, const SExpCell* top, const SExpCell* second,
                                 const SExpOpcodeDesc* desc)
{
  reportError(ctx, VME_UNSUPPORTED_OPERATOR, operatorText(top, second, desc).c_str(), "");
}

std::int32_t CExpVM::flushErrors(bool truncate, std::string* out)
{
  const auto count = std::int32_t(m_Messages.size());
  // With nothing recorded the log is not opened, so even truncate leaves the old contents in
  // place.
  if (count == 0)
    return 0;
  if (std::FILE* file = std::fopen(m_sLogPath.c_str(), truncate ? "we" : "ae"))
  {
    std::fputs("Runtime errors...\n", file);
    for (const std::string& message : m_Messages)
    {
      std::fputs(message.c_str(), file);
      std::fputc('\n', file);
    }
    std::fclose(file);
  }
  // The caller gets the messages even when the log could not be written.
  if (out)
  {
    for (const std::string& message : m_Messages)
      *out += message + "\n";
  }
  // Clear both together: a key left in m_Reported would silence that message after the flush.
  m_Messages.clear();
  m_Reported.clear();
  return count;
}
