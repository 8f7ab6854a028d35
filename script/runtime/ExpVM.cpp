#include "script/runtime/ExpVM.h"

#include "script/runtime/ReferenceCreator.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ExpInline.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/ExpOps.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <cstdio>
#include <cstring>

namespace
{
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
};
constexpr int ERROR_CODES = int(sizeof(ERROR_TEXTS) / sizeof(ERROR_TEXTS[0]));
constexpr int PREFIX_LIMIT = 2048;
constexpr int MESSAGE_LIMIT = 256;

// Formats one of the table's texts, whose placeholders are all "%s" or all "%i".
template <class... TArgs>
std::string formatText(const char* format, TArgs... args)
{
  char buffer[MESSAGE_LIMIT];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  std::snprintf(buffer, sizeof(buffer), format, args...);
#pragma GCC diagnostic pop
  return buffer;
}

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

SExpCell returnRecord(std::uint64_t value)
{
  return SExpCell{value, CK_INT, nullptr};
}
} // namespace

CExpVM::CExpVM()
  : m_Context(std::make_unique<SVMContext>(this))
{
}

CExpVM::~CExpVM() = default;

const char* CExpVM::errorText(std::uint8_t code)
{
  return code < ERROR_CODES ? ERROR_TEXTS[code] : "";
}

bool CExpVM::execute(CCodeModule* module, CExeInst* instance, std::int32_t start, const SExpCell* args,
                     std::int32_t count)
{
  if (!module)
    return false;
  static const bool s_tablesReady = (initOpcodeTable(), true); // a guard test per call, not a call
  (void)s_tablesReady;
  SVMContext& ctx = *m_Context;
  std::vector<SExpInstruction>& code = module->code;
  ctx.m_Code = &code;
  ctx.m_CurrentSave = ctx.m_Saves;
  ctx.m_Instance = instance;
  ctx.m_Module = module;
  ctx.m_IP = start;
  ctx.m_ArgTop = SVMContext::ARG_CELLS - 1;
  ctx.m_ArgPtrTop = SVMContext::ARG_CELLS - 1;
  ctx.m_LocalTop = 0;
  ctx.m_SaveDepth = 1;
  ctx.m_LevelCount = 0;
  ctx.m_Instr = nullptr;
  ctx.m_Pos = 0;
  CBuiltinRegistry* registry = module->compiler ? module->compiler->registry() : nullptr;
  ctx.m_Registry = registry;
  ctx.m_Natives = registry && !registry->handlers().empty() ? registry->handlers().data() : nullptr;
  ctx.m_OpHandlers = registry ? registry->operatorHandlers() : nullptr;
  ctx.m_OpKeys = registry ? registry->operatorKeys() : nullptr;
  ctx.m_Externs = registry && !registry->variables().empty() ? registry->variables().data() : nullptr;
  // Every run starts with the whole budget, whatever an earlier run of this context spent; the
  // countdown lives in the context, so a run on another VM cannot touch it.
  ctx.m_BudgetLeft = g_expInstructionBudget > 0 ? g_expInstructionBudget : INT64_MAX;

  // The arguments go in as pushArgument puts them, without a call per cell.
  for (std::int32_t i = count - 1; args && i >= 0; --i)
  {
    if (ctx.m_ArgTop < 0)
    {
      ctx.reportError(VME_STACK_OVERFLOW);
      return false;
    }
    ctx.m_Args[ctx.m_ArgTop--] = args[i];
  }
  ctx.m_OperandCount = 0;
  const auto length = std::int32_t(code.size());
  if (start != 0)
  {
    if (start < 0 || start >= length)
      return false;
    // The called function's final RET lands on the last instruction and ends the run.
    if (!ctx.pushArgument(returnRecord(std::uint64_t(length - 1) << 3)))
      return false;
  }
  return runThreaded(ctx, *module);
}

namespace
{
using U64 = std::uint64_t;
using I64 = std::int64_t;

// Loads a plain int variable in place as its type's resolveAccess does; false leaves the cell to
// the general fetch.
inline bool fetchInlineInt(SExpCell& cell)
{
  const std::uint8_t kind = cell.kind;
  if ((kind & CK_VALUE_MASK) == CK_INT)
    return true;
  if (kind != (CK_OBJECT | CK_BYREF) || !cell.type || !cell.type->isInlineInt())
    return false;
  std::int32_t v;
  std::memcpy(&v, cellAddress<void>(cell), sizeof(v));
  cell.value = U64(I64(v));
  cell.kind = CK_INT;
  return true;
}

inline bool isInlineIntVariable(const SExpCell& cell)
{
  return cell.kind == (CK_OBJECT | CK_BYREF) && cell.type && cell.type->isInlineInt();
}

inline void dropOperands(std::int32_t& n, U64 arg)
{
  n -= dropCount(arg);
  if (n < 0)
    n = 0;
}

// Whether the table holds the built-in handler of every operation that runs inline.
bool inlineHandlersInTable()
{
  const SExpBuiltinHandlers& b = g_expBuiltinMachineOps;
  const auto& t = g_expExecHandlers;
  bool same = t[ExpOp::LDS][0] == b.loadStack && t[ExpOp::LD_STACK][0] == b.loadStack &&
              t[ExpOp::LDI_I][0] == b.loadInt && t[ExpOp::JUMP][0] == b.jump &&
              t[ExpOp::BRZ_ER][CK_INT] == b.branchZeroDrop && t[ExpOp::PUSH_ARG][CK_INT] == b.pushArgument &&
              t[ExpOp::CALL][0] == b.call && t[ExpOp::RET][0] == b.ret && t[ExpOp::SP_STORE][0] == b.storeFrame &&
              t[ExpOp::SP_STORE_LEVEL][0] == b.storeFrameLevel && t[ExpOp::SP_RESTORE][0] == b.restoreFrame &&
              t[ExpOp::ADD_SP][0] == b.addStack && t[ExpOp::ASSIGN][CK_OBJECT] == b.assignObject &&
              t[ExpOp::PRE_INC][CK_OBJECT] == g_expBuiltinPreIncrement &&
              t[ExpOp::ARRAYRESOLVE][CK_OBJECT] == b.arrayResolve;
  for (int op = ExpOp::MUL; op <= ExpOp::LAND; ++op)
    same = same && t[op][CK_INT] == g_expBuiltinIntBinary[std::size_t(op)];
  return same;
}

// Spends one unit for a backward jump, a call or a return, as the handlers do; false (reported at
// the instruction) when the budget is spent.
inline bool spendAt(SVMContext& ctx, SExpInstruction* instr)
{
  if (--ctx.m_BudgetLeft >= 0)
    return true;
  ++ctx.m_BudgetLeft;
  ctx.m_Instr = instr;
  ctx.m_Pos = instr->pos;
  return ctx.spendBudget();
}

inline bool spendForJump(SVMContext& ctx, SExpInstruction* jump, int distance)
{
  return distance >= 0 || spendAt(ctx, jump);
}

// A binary operator on two ints of one kind, as the table's integer handler does it.
template <int OP>
inline bool inlineIntBinary(SExpCell* ops, std::int32_t& n, const SExpInstruction* instr, bool trusted)
{
  if (n < 2 || (!trusted && g_expExecHandlers[OP][CK_INT] != g_expBuiltinIntBinary[OP]))
    return false;
  SExpCell* top = ops + n - 1;
  SExpCell* second = top - 1;
  if (!fetchInlineInt(*top) || !fetchInlineInt(*second) || top->kind != second->kind)
    return false;
  if constexpr (OP == ExpOp::DIV || OP == ExpOp::MOD)
  {
    // Operands that fit in 32 bits take the much shorter 32-bit division, with the same result.
    const auto l = I64(second->value);
    const auto r = I64(top->value);
    if (l == std::int32_t(l) && r == std::int32_t(r) && r != 0 && r != -1)
    {
      const auto a = std::int32_t(l);
      const auto b = std::int32_t(r);
      second->value = U64(I64(OP == ExpOp::DIV ? a / b : a % b));
      dropOperands(n, instr->arg);
      return true;
    }
  }
  if (!intBinaryOp<OP>(top, second))
    return false;
  dropOperands(n, instr->arg);
  return true;
}
} // namespace

bool CExpVM::run(SVMContext& ctx, SExpInstruction* code, std::int32_t length)
{
  // The instruction pointer and the operand count live in locals; the context gets them back
  // before any handler runs and when the run ends.
  const SExpBuiltinHandlers& builtin = g_expBuiltinMachineOps;
  std::int32_t ip = ctx.m_IP;
  std::int32_t n = ctx.m_OperandCount;
  // The instruction being run; the context learns it before a handler runs and when the run ends.
  SExpInstruction* instr = nullptr;
  const SExpOpcodeDesc* desc = nullptr;
  std::int32_t opcode = 0;
  // Set at the first backward jump or call once the table holds every built-in handler run
  // inline, so a loop's instructions skip their own checks; the table does not change in a run.
  bool trusted = false;

// Ends the run; the context gets the locals back. (Macros, not lambdas: a captured local would
// live in memory.)
#define KALVEX_LEAVE(result)                                                                      \
  do                                                                                              \
  {                                                                                               \
    ctx.m_IP = ip;                                                                                \
    ctx.m_OperandCount = n;                                                                       \
    if (instr)                                                                                    \
    {                                                                                             \
      ctx.m_Instr = instr;                                                                        \
      ctx.m_Pos = instr->pos;                                                                     \
    }                                                                                             \
    return result;                                                                                \
  } while (false)

  // Where each opcode runs: inline, or through the table.
  static void* const s_labels[EXP_OPCODE_COUNT] = {
    &&generic, &&generic, &&op_JUMP, &&op_SP_STORE,
    &&op_SP_STORE, &&op_SP_RESTORE, &&generic, &&generic,
    &&generic, &&op_LDI_I, &&generic, &&generic,
    &&generic, &&op_LDS, &&generic, &&op_CALL,
    &&op_RET, &&generic, &&op_LDS, &&op_ADD_SP,
    &&generic, &&generic, &&generic, &&generic,
    &&generic, &&generic, &&generic, &&generic,
    &&op_PUSH_ARG, &&generic, &&generic, &&generic,
    &&op_BRZ_ER, &&generic, &&generic, &&generic,
    &&generic, &&generic, &&generic, &&generic,
    &&op_ARRAYRESOLVE, &&generic, &&generic, &&generic,
    &&generic, &&op_PRE_INC, &&generic, &&generic,
    &&generic, &&generic, &&generic, &&generic,
    &&generic, &&generic, &&op_MUL, &&op_DIV,
    &&op_MOD, &&op_ADD, &&op_SUB, &&op_EQUAL,
    &&op_NOTEQUAL, &&op_LESS, &&op_GATE, &&op_LESSEQ,
    &&op_GATEEQ, &&op_AND, &&op_OR, &&op_XOR,
    &&op_ASL, &&op_ASR, &&op_LOR, &&op_LAND,
    &&generic, &&generic, &&op_ASSIGN, &&generic,
    &&generic, &&generic, &&generic, &&generic,
    &&generic,
  };

// Every instruction ends by dispatching the next one itself.
#define KALVEX_NEXT                                                                               \
  do                                                                                              \
  {                                                                                               \
    if (std::uint32_t(ip) >= std::uint32_t(length))                                               \
      KALVEX_LEAVE(ip >= length);                                                                 \
    desc = code[ip].desc;                                                                         \
    if (!desc || std::uint32_t(desc->opcode) >= std::uint32_t(EXP_OPCODE_COUNT))                  \
      goto refuse;                                                                                \
    instr = code + ip;                                                                            \
    opcode = desc->opcode;                                                                        \
    goto* s_labels[opcode];                                                                       \
  } while (false)

// Goes straight on to an expected next instruction, skipping the general dispatch.
#define KALVEX_EXPECT(OP, LABEL)                                                                  \
  if (ip < length && code[ip].desc == &g_expOpcodeTable[OP])                                      \
  {                                                                                               \
    instr = code + ip;                                                                            \
    desc = instr->desc;                                                                           \
    opcode = OP;                                                                                  \
    goto LABEL;                                                                                   \
  }

  // A function entered from the host starts with its frame store: the budget that execute() has
  // just begun needs no second start.
  if (ip >= 0 && ip < length && code[ip].desc == &g_expOpcodeTable[ExpOp::SP_STORE_LEVEL] &&
      g_expExecHandlers[ExpOp::SP_STORE_LEVEL][0] == builtin.storeFrameLevel && ctx.m_SaveDepth == 1)
  {
    instr = code + ip;
    SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth++];
    ctx.m_CurrentSave = &save;
    save.argTop = ctx.m_ArgTop;
    save.localTop = ctx.m_LocalTop;
    save.argPtrTop = ctx.m_ArgPtrTop;
    save.level = 1;
    ++ip;
  }
  KALVEX_NEXT;

  op_LDS:
  {
    if ((trusted || g_expExecHandlers[opcode][0] == builtin.loadStack) && n < SVMContext::OPERAND_CELLS)
    {
      const I64 slot = I64(ctx.m_ArgTop) + std::int32_t(std::uint32_t(instr->arg));
      if (slot >= 0 && slot < SVMContext::ARG_CELLS)
      {
        ctx.m_Operands[n++] = ctx.m_Args[slot];
        ++ip;
        KALVEX_NEXT;
      }
    }
    goto generic;
  }

  op_LDI_I:
  {
    if ((trusted || g_expExecHandlers[opcode][0] == builtin.loadInt) && n < SVMContext::OPERAND_CELLS)
    {
      SExpCell& cell = ctx.m_Operands[n++];
      cell.value = instr->arg;
      cell.kind = CK_INT;
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;
  }

  op_JUMP:
  {
    if (trusted || g_expExecHandlers[opcode][0] == builtin.jump)
    {
      const int distance = jumpDistance(instr->arg);
      if (!spendForJump(ctx, instr, distance))
        KALVEX_LEAVE(false);
      if (distance < 0 && !trusted)
        trusted = inlineHandlersInTable();
      ip += distance;
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;
  }

  op_BRZ_ER:
  {
    if (n >= 1 && (trusted || g_expExecHandlers[opcode][CK_INT] == builtin.branchZeroDrop) && fetchInlineInt(ctx.m_Operands[n - 1]))
    {
      const bool jump = ctx.m_Operands[n - 1].value == 0;
      --n;
      if (jump)
      {
        const int distance = jumpDistance(instr->arg);
        if (!spendForJump(ctx, instr, distance))
          KALVEX_LEAVE(false);
        ip += distance;
      }
      dropOperands(n, instr->arg);
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;
  }

  op_PUSH_ARG:
  {
    if (n >= 1 && ctx.m_ArgTop >= 0 && (trusted || g_expExecHandlers[opcode][CK_INT] == builtin.pushArgument) &&
        fetchInlineInt(ctx.m_Operands[n - 1]))
    {
      ctx.m_Args[ctx.m_ArgTop--] = ctx.m_Operands[n - 1];
      --n;
      dropOperands(n, instr->arg);
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;
  }

  op_CALL:
  {
    if (ctx.m_ArgTop >= 0 && (trusted || g_expExecHandlers[opcode][0] == builtin.call))
    {
      if (!trusted)
        trusted = inlineHandlersInTable();
      if (!spendAt(ctx, instr))
        KALVEX_LEAVE(false);
      SExpCell& record = ctx.m_Args[ctx.m_ArgTop--];
      record = SExpCell{};
      record.value = U64(I64(ip)) << 3;
      ip = std::int32_t(std::uint32_t(instr->arg)) - 1;
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;
  }

  op_RET:
  {
    if ((trusted || g_expExecHandlers[opcode][0] == builtin.ret) && ctx.m_ArgTop + 1 < SVMContext::ARG_CELLS)
    {
      const bool returnsValue = instr->arg != 0;
      if (returnsValue &&
          (n == 0 || cellValueKind(ctx.m_Operands[n - 1]) == CK_OBJECT || (ctx.m_Operands[n - 1].kind & CK_BYREF)))
        goto generic;
      const auto record = std::int32_t(std::uint32_t(ctx.m_Args[ctx.m_ArgTop + 1].value));
      if ((record & 7) == 4 && !returnsValue)
        goto generic; // the caller wants a value: the handler reports it
      // A return spends as a call does: a script can push its own record and loop through it.
      if (!spendAt(ctx, instr))
        KALVEX_LEAVE(false);
      ++ctx.m_ArgTop;
      ip = record >> 3;
      if ((record & 4) && (record & 3) && returnsValue)
        --n;
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;
  }

  op_SP_STORE:
  {
    if (ctx.m_SaveDepth < SVMContext::SAVE_RECORDS &&
        (trusted || g_expExecHandlers[opcode][0] == (opcode == ExpOp::SP_STORE ? builtin.storeFrame : builtin.storeFrameLevel)))
    {
      SVMSave& save = ctx.m_Saves[ctx.m_SaveDepth++];
      ctx.m_CurrentSave = &save;
      save.argTop = ctx.m_ArgTop;
      save.localTop = ctx.m_LocalTop;
      save.argPtrTop = ctx.m_ArgPtrTop;
      save.level = opcode == ExpOp::SP_STORE ? 0 : 1;
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;
  }

  op_SP_RESTORE:
  {
    if (trusted || g_expExecHandlers[opcode][0] == builtin.restoreFrame)
    {
      const std::int32_t count = std::int32_t(std::uint32_t(instr->arg));
      const std::int32_t records = count > 1 ? count : 1;
      if (ctx.m_SaveDepth - records >= 1)
      {
        // Each record restores the tops it saved; the last one restored wins.
        for (std::int32_t i = 0; i < records; ++i)
        {
          const SVMSave& save = *ctx.m_CurrentSave;
          ctx.m_ArgPtrTop = save.argPtrTop;
          ctx.m_ArgTop = save.argTop;
          ctx.m_LocalTop = save.localTop;
          --ctx.m_SaveDepth;
          ctx.m_CurrentSave = &ctx.m_Saves[ctx.m_SaveDepth - 1];
        }
        ++ip;
        KALVEX_NEXT;
      }
    }
    goto generic;
  }

  op_ADD_SP:
  {
    if (trusted || g_expExecHandlers[opcode][0] == builtin.addStack)
    {
      const I64 top = I64(ctx.m_ArgTop) + std::int32_t(std::uint32_t(instr->arg));
      if (top >= -1 && top < SVMContext::ARG_CELLS)
      {
        ctx.m_ArgTop = std::int32_t(top);
        ++ip;
        KALVEX_NEXT;
      }
    }
    goto generic;
  }

  op_ASSIGN:
  {
    if (n >= 2 && (trusted || g_expExecHandlers[opcode][CK_OBJECT] == builtin.assignObject))
    {
      SExpCell* top = ctx.m_Operands + n - 1;
      SExpCell* second = top - 1;
      if (isInlineIntVariable(*top) && (((instr->arg >> 9) & 1) || !top->type->isConst()) &&
          fetchInlineInt(*second))
      {
        const auto v = std::int32_t(std::uint32_t(second->value));
        std::memcpy(cellAddress<void>(*top), &v, sizeof(v));
        if (dropCount(instr->arg) < 2)
        {
          *second = *top;
          fetchInlineInt(*second);
        }
        dropOperands(n, instr->arg);
        ++ip;
        KALVEX_NEXT;
      }
    }
    goto generic;
  }

  op_PRE_INC:
  {
    if (n >= 1 && (trusted || g_expExecHandlers[opcode][CK_OBJECT] == g_expBuiltinPreIncrement))
    {
      SExpCell* top = ctx.m_Operands + n - 1;
      if (isInlineIntVariable(*top) && !top->type->isConst())
      {
        std::uint32_t v;
        std::memcpy(&v, cellAddress<void>(*top), sizeof(v));
        v += 1u;
        std::memcpy(cellAddress<void>(*top), &v, sizeof(v));
        if (dropCount(instr->arg) == 0)
          fetchInlineInt(*top);
        dropOperands(n, instr->arg);
        ++ip;
        KALVEX_NEXT;
      }
    }
    goto generic;
  }

  op_ARRAYRESOLVE:
  {
    if (n >= 2 && (trusted || g_expExecHandlers[opcode][CK_OBJECT] == builtin.arrayResolve) && fetchInlineInt(ctx.m_Operands[n - 1]))
    {
      SExpCell* second = ctx.m_Operands + n - 2;
      CCTypedef* level = cellValueKind(*second) == CK_OBJECT ? asTypedef(second->type) : nullptr;
      CCBaseType* element = level ? level->base().get() : nullptr;
      const auto index = std::int32_t(std::uint32_t(ctx.m_Operands[n - 1].value));
      U64 address = second->value;
      if (level && !level->isArray() && (second->kind & CK_BYREF) && address != 0)
        std::memcpy(&address, cellAddress<void>(*second), sizeof(address));
      // A null pointer and an index outside an array go to the handler, which reports them.
      if (element && address != 0 && (!level->isArray() || (index >= 0 && index < level->count())))
      {
        second->value = address;
        second->value += U64(I64(index) * I64(element->getSize()));
        second->kind |= CK_BYREF;
        second->type = element;
        dropOperands(n, instr->arg);
        ++ip;
        KALVEX_NEXT;
      }
    }
    goto generic;
  }

  op_MUL:
    if (inlineIntBinary<ExpOp::MUL>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_DIV:
    if (inlineIntBinary<ExpOp::DIV>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_MOD:
    if (inlineIntBinary<ExpOp::MOD>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_ADD:
    if (inlineIntBinary<ExpOp::ADD>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_SUB:
    if (inlineIntBinary<ExpOp::SUB>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_EQUAL:
    if (inlineIntBinary<ExpOp::EQUAL>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_EXPECT(ExpOp::BRZ_ER, op_BRZ_ER)
      KALVEX_NEXT;
    }
    goto generic;

  op_NOTEQUAL:
    if (inlineIntBinary<ExpOp::NOTEQUAL>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_EXPECT(ExpOp::BRZ_ER, op_BRZ_ER)
      KALVEX_NEXT;
    }
    goto generic;

  op_LESS:
    if (inlineIntBinary<ExpOp::LESS>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_EXPECT(ExpOp::BRZ_ER, op_BRZ_ER)
      KALVEX_NEXT;
    }
    goto generic;

  op_GATE:
    if (inlineIntBinary<ExpOp::GATE>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_EXPECT(ExpOp::BRZ_ER, op_BRZ_ER)
      KALVEX_NEXT;
    }
    goto generic;

  op_LESSEQ:
    if (inlineIntBinary<ExpOp::LESSEQ>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_EXPECT(ExpOp::BRZ_ER, op_BRZ_ER)
      KALVEX_NEXT;
    }
    goto generic;

  op_GATEEQ:
    if (inlineIntBinary<ExpOp::GATEEQ>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_EXPECT(ExpOp::BRZ_ER, op_BRZ_ER)
      KALVEX_NEXT;
    }
    goto generic;

  op_AND:
    if (inlineIntBinary<ExpOp::AND>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_OR:
    if (inlineIntBinary<ExpOp::OR>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_XOR:
    if (inlineIntBinary<ExpOp::XOR>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_ASL:
    if (inlineIntBinary<ExpOp::ASL>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_ASR:
    if (inlineIntBinary<ExpOp::ASR>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_LOR:
    if (inlineIntBinary<ExpOp::LOR>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

  op_LAND:
    if (inlineIntBinary<ExpOp::LAND>(ctx.m_Operands, n, instr, trusted))
    {
      ++ip;
      KALVEX_NEXT;
    }
    goto generic;

generic:
  ctx.m_IP = ip;
  ctx.m_OperandCount = n;
  ctx.m_Instr = instr;
  ctx.m_Pos = instr->pos;
  if (!step(&ctx, desc))
    return false;
  ip = ctx.m_IP + 1;
  n = ctx.m_OperandCount;
  KALVEX_NEXT;

refuse:
  // An instruction without a known opcode ends the run before it becomes the current one.
  ctx.m_IP = ip;
  ctx.m_OperandCount = n;
  if (instr)
    ctx.m_Pos = instr->pos;
  ctx.m_Instr = code + ip;
  return false;
#undef KALVEX_NEXT
#undef KALVEX_EXPECT
#undef KALVEX_LEAVE
}

// One instruction through the execution table.
bool CExpVM::step(SVMContext* ctx, const SExpOpcodeDesc* desc)
{
  const std::int32_t opcode = desc->opcode;
  if (!desc->stackOperands)
  {
    ExpHandler handler = g_expExecHandlers[opcode][0];
    return handler && handler(nullptr, nullptr, ctx);
  }
  if (ctx->m_OperandCount <= 0)
    return false;
  SExpCell* top = &ctx->m_Operands[ctx->m_OperandCount - 1];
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
      kind = convertToCommonKind(*second, *top);
      if ((kind & CK_VALUE_MASK) == CK_REF)
      {
        reportOperatorError(ctx, top, second, desc);
        return false;
      }
    }
    else
    {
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
  if (!handler(top, second, ctx))
  {
    if (opcode >= ExpOp::FUNC_CALL && opcode != ExpOp::ASSIGN)
      reportOperatorError(ctx, top, second, desc);
    return false;
  }
  ctx->m_OperandCount -= dropCount(ctx->m_Instr->arg);
  if (ctx->m_OperandCount < 0)
    ctx->m_OperandCount = 0;
  return true;
}

bool CExpVM::evaluate(CCodeModule* module, CExeInst* instance, SExpCell* result)
{
  if (!execute(module, instance, 0, nullptr, 0))
    return false;
  SVMContext& ctx = *m_Context;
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

bool CExpVM::call(CExeInst* instance, std::int32_t start, SExpCell* result, const SExpCell* args, std::int32_t count)
{
  if (!instance || !execute(instance->module(), instance, start, args, count))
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
  if (!ctx || !ctx->m_Module || ctx->m_Module->sources.empty())
    return;
  record(ctx, formatText(errorText(code), first ? first : "", second ? second : ""));
}

void CExpVM::reportErrorNumbers(SVMContext* ctx, std::uint8_t code, int first, int second)
{
  if (!ctx || !ctx->m_Module || ctx->m_Module->sources.empty())
    return;
  record(ctx, formatText(errorText(code), first, second));
}

void CExpVM::record(SVMContext* ctx, const std::string& message)
{
  const std::string text = positionPrefix(ctx) + message;
  const auto key = std::uint32_t(fnv1a64(text.data(), text.size()));
  if (!m_Reported.insert(key).second)
    return;
  m_Messages.push_back(text);
  if (ctx->m_Instance)
    ctx->m_Instance->outputText(text);
  // No debugger output channel on this platform: the log and the instance hook carry the text.
}

void CExpVM::reportOperatorError(SVMContext* ctx, const SExpCell* top, const SExpCell* second,
                                 const SExpOpcodeDesc* desc)
{
  const char* a = top ? cellKindName(*top) : "";
  const char* b = second ? cellKindName(*second) : "";
  const std::string& op = desc->text.empty() ? g_expOpcodeNames[desc->opcode] : desc->text;
  char buffer[MESSAGE_LIMIT];
  if (desc->unary == desc->leftFirst)
    std::snprintf(buffer, sizeof(buffer), "%s %s %s", a, op.c_str(), b);
  else
    std::snprintf(buffer, sizeof(buffer), "%s %s %s", b, op.c_str(), a);
  reportError(ctx, VME_UNSUPPORTED_OPERATOR, buffer, "");
}

std::int32_t CExpVM::flushErrors(bool truncate, std::string* out)
{
  const auto count = std::int32_t(m_Messages.size());
  if (count == 0)
    return 0;
  if (std::FILE* file = std::fopen(m_sLogPath.c_str(), truncate ? "w" : "a"))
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
  m_Messages.clear();
  m_Reported.clear();
  return count;
}
