/*
 * Runs small assembled programs through the script VM and checks its operand conversion, calls,
 * stack limits, error messages, variable declaration and operator dispatch. The fixture swaps the
 * global handler table for the simple handlers below, so results depend on the loop and context
 * rather than on the real operations. A test assembles text into the module, executes, evaluates
 * or calls it, then reads the result cell, the context's stacks or the collected messages. The
 * handler table, s_Cells and s_AddKinds are shared by the whole process, so the fixture resets
 * them for each test.
 */
#include "script/runtime/ExpReference.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"
#include "tests/script/support/ScriptAssembler.h"
#include "tests/script/support/TestCompiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// Test operations in place of the real machine operations:
//   LDI_*      push their constant
//   LDS        pushes a raw cell: value = low 32 bits sign-extended, kind = bits 32..39
//   LD_INST    pushes cell number arg of s_Cells
//   PUSH_ARG   moves the top operand to the argument stack
//   FUNC_CALL  column 3: native number top of the registry; column 6: reference's call
//   MEMBER_ACCESS  finds the member named by the top reference on the second cell's struct
//   ADD        integer, float and double addition (recording the operand kinds); objects go to
//              the registered overloads
//   MOD        integers only
//   RET        returns to the record on the argument stack
//   REFERENCE  pushes the value of its reference
//   NONE, SP_STORE_LEVEL  do nothing
std::vector<SExpCell> s_Cells;
// Holds the operand kinds as ADD saw them, left then right, so a test can check the conversion
// made before the handler ran.
std::vector<std::pair<std::uint8_t, std::uint8_t>> s_AddKinds;

// The result of the push is passed on, so a full operand stack makes the instruction fail and ends
// the run.
bool pushConstant(SVMContext* ctx, std::uint64_t value, std::uint8_t kind)
{
  return ctx->pushOperand(SExpCell{value, kind, nullptr});
}

bool opLdiI(SExpCell*, SExpCell*, SVMContext* ctx)
{
  // Integer cells keep their value sign-extended to 64 bits, so an argument whose low half is
  // 0xFFFFFFFF is pushed as -1.
  return pushConstant(ctx, std::uint64_t(std::int64_t(std::int32_t(ctx->m_Instr->arg))), CK_INT);
}

bool opLdiB(SExpCell*, SExpCell*, SVMContext* ctx)
{
  return pushConstant(ctx, ctx->m_Instr->arg & 0xFF, CK_CHAR | CK_UNSIGNED);
}

bool opLdiDw(SExpCell*, SExpCell*, SVMContext* ctx)
{
  return pushConstant(ctx, ctx->m_Instr->arg & 0xFFFFFFFFu, CK_INT | CK_UNSIGNED);
}

bool opLdiF(SExpCell*, SExpCell*, SVMContext* ctx)
{
  // The argument already holds the bits of the float, which travel unconverted in the lower half
  // of the cell.
  return pushConstant(ctx, ctx->m_Instr->arg & 0xFFFFFFFFu, CK_FLOAT);
}

bool opLdiD(SExpCell*, SExpCell*, SVMContext* ctx)
{
  return pushConstant(ctx, ctx->m_Instr->arg, CK_DOUBLE);
}

bool opRaw(SExpCell*, SExpCell*, SVMContext* ctx)
{
  const std::uint64_t arg = ctx->m_Instr->arg;
  // For example, 0x1FFFFFFFF gives the value -1 with kind 1, and 0x220000FFFF gives 65535 with
  // kind 0x22. This allows kinds that the LDI operations cannot produce.
  return pushConstant(ctx, std::uint64_t(std::int64_t(std::int32_t(arg))), std::uint8_t(arg >> 32));
}

bool opCell(SExpCell*, SExpCell*, SVMContext* ctx)
{
  // An index past the end throws from at() instead of reading beyond the vector, so s_Cells must
  // be filled before the run.
  return ctx->pushOperand(s_Cells.at(ctx->m_Instr->arg));
}

bool opReference(SExpCell*, SExpCell*, SVMContext* ctx)
{
  SExpCell cell;
  // The argument is the address of the reference, wrapped in a cell only so that cellAddress can
  // convert it. Nothing is pushed when the value cannot be read.
  return cellAddress<CExpReference>(SExpCell{ctx->m_Instr->arg, CK_REF, nullptr})->getValue(&cell, ctx) &&
         ctx->pushOperand(cell);
}

// Only copies the operand; the programs write drop=1 on the instruction to have it removed from
// the operand stack afterwards.
bool opPushArg(SExpCell* top, SExpCell*, SVMContext* ctx)
{
  return ctx->pushArgument(*top);
}

bool opCallNative(SExpCell* top, SExpCell*, SVMContext* ctx)
{
  // The argument count sits in bits 2 to 6 of the instruction argument, so one argument appears
  // there as 4 and 31 is the largest count.
  const auto argc = std::int32_t((ctx->m_Instr->arg >> 2) & 31);
  SExpCell result;
  // The argument stack grows downwards and m_ArgTop is the next free cell, so the first argument
  // lies at m_ArgTop + 1 and the rest follow in order.
  if (!ctx->m_Natives || !ctx->m_Natives[top->value](&ctx->m_Args[ctx->m_ArgTop + 1], argc, &result, ctx))
    return false;
  // Arguments are released only after the call succeeded. The result then replaces the callee in
  // the top operand, so the operand count stays the same.
  ctx->m_ArgTop += argc;
  *top = result;
  return true;
}

bool opCallReference(SExpCell* top, SExpCell*, SVMContext* ctx)
{
  const auto argc = std::int32_t((ctx->m_Instr->arg >> 2) & 31);
  SExpCell result;
  // The top cell must hold a reference address here, as a found method does, where the native call
  // above expects a number.
  if (!cellAddress<CExpReference>(*top)->call(&ctx->m_Args[ctx->m_ArgTop + 1], argc, &result, ctx))
    return false;
  ctx->m_ArgTop += argc;
  *top = result;
  return true;
}

bool opMember(SExpCell* top, SExpCell* second, SVMContext* ctx)
{
  // The second cell is rewritten to designate the member, and drop=1 then removes the name above
  // it. A cell without a type, such as a plain number, has no members and fails.
  return second->type && second->type->findMember(ctx, *second, cellAddress<CExpReference>(*top)->name());
}

// The second operand is the left one and also receives the result; the top is removed by the
// drop=1 of the instruction.
bool opAddInt(SExpCell* top, SExpCell* second, SVMContext*)
{
  s_AddKinds.emplace_back(second->kind, top->kind);
  // Adding as unsigned makes overflow wrap without signed overflow. For -1 + 2 the sum is
  // 0xFFFFFFFF + 2, which wraps to 1.
  const std::uint32_t sum = std::uint32_t(second->value) + std::uint32_t(top->value);
  // The 32-bit sum is widened according to the kind of the left operand, to match how signed and
  // unsigned cells are kept.
  second->value = (second->kind & CK_UNSIGNED) ? std::uint64_t(sum) : std::uint64_t(std::int64_t(std::int32_t(sum)));
  return true;
}

bool opAddFloat(SExpCell* top, SExpCell* second, SVMContext*)
{
  s_AddKinds.emplace_back(second->kind, top->kind);
  setCellFloat(*second, cellFloatBits(*second) + cellFloatBits(*top));
  return true;
}

bool opAddDouble(SExpCell* top, SExpCell* second, SVMContext*)
{
  s_AddKinds.emplace_back(second->kind, top->kind);
  setCellDouble(*second, cellDoubleBits(*second) + cellDoubleBits(*top));
  return true;
}

bool opAddObject(SExpCell* top, SExpCell* second, SVMContext* ctx)
{
  return ctx->dispatchOperator(ExpOp::ADD, top, second);
}

bool opModInt(SExpCell* top, SExpCell* second, SVMContext*)
{
  // Refusing a zero divisor avoids undefined behaviour and hands the case to the VM, which words
  // the message.
  if (std::int32_t(top->value) == 0)
    return false;
  second->value = std::uint64_t(std::int64_t(std::int32_t(second->value) % std::int32_t(top->value)));
  return true;
}

bool opNothing(SExpCell*, SExpCell*, SVMContext*)
{
  return true;
}

bool opRet(SExpCell*, SExpCell*, SVMContext* ctx)
{
  // With m_ArgTop on the last cell the argument stack is empty, so there is no record to return
  // to.
  if (ctx->m_ArgTop >= SVMContext::ARG_CELLS - 1)
    return false;
  const SExpCell record = ctx->m_Args[++ctx->m_ArgTop];
  // The return position is stored above the low three bits of the record, so a value of 40
  // continues at instruction 5.
  ctx->m_IP = std::int32_t(record.value >> 3);
  return true;
}

// Overload of ADD on two "tstruct" objects: the sum of their x.
bool addStructs(SExpCell* top, SExpCell* second, SVMContext*)
{
  const float sum = *cellAddress<float>(*second) + *cellAddress<float>(*top);
  setCellFloat(*second, sum);
  return true;
}

bool nativeTwice(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  if (count != 1)
    return false;
  setCellInt(*result, 2 * cellToInt(args[0]));
  return true;
}

// Its x lies at the start of the object, matching the single field "x" of the script type that a
// test builds around it.
struct STVmStruct
{
  float x = 0;
  float sum(float a, float b) { return x + a + b; }
};

// Installs the test operations and puts the real table back afterwards.
class VMFixture : public ::testing::Test
{
protected:
  VMFixture()
  {
    // The real table has to be filled before it is copied; otherwise the destructor could put back
    // an unfilled one.
    initOpcodeTable();
    std::memcpy(m_Saved, g_expExecHandlers, sizeof(m_Saved));
    m_bSavedReady = g_expExecHandlersReady;
    // Starting from empty entries means that an operator and operand kind without a test handler
    // is reported as unsupported, which several tests rely on.
    fill(nullptr);
    set(ExpOp::LDI_I, 0, opLdiI);
    set(ExpOp::LDI_B, 0, opLdiB);
    set(ExpOp::LDI_DW, 0, opLdiDw);
    set(ExpOp::LDI_F, 0, opLdiF);
    set(ExpOp::LDI_D, 0, opLdiD);
    set(ExpOp::LDS, 0, opRaw);
    set(ExpOp::LD_INST, 0, opCell);
    set(ExpOp::RET, 0, opRet);
    set(ExpOp::NONE, 0, opNothing);
    set(ExpOp::REFERENCE, 0, opReference);
    set(ExpOp::SP_STORE_LEVEL, 0, opNothing);
    // The column follows from the operand kinds, and an argument may be of any kind, so the
    // handler is put in all eight.
    for (int column = 0; column < 8; ++column)
      set(ExpOp::PUSH_ARG, column, opPushArg);
    set(ExpOp::FUNC_CALL, 3, opCallNative);
    set(ExpOp::FUNC_CALL, 6, opCallReference);
    set(ExpOp::MEMBER_ACCESS, 7, opMember);
    set(ExpOp::ADD, 3, opAddInt);
    set(ExpOp::ADD, 4, opAddFloat);
    set(ExpOp::ADD, 5, opAddDouble);
    set(ExpOp::ADD, 7, opAddObject);
    set(ExpOp::MOD, 3, opModInt);
    // These vectors outlive a test, and the cells in them point to types and objects local to the
    // test that added them.
    s_Cells.clear();
    s_AddKinds.clear();
    // Messages start with the path of a source, and without any source none is recorded at all.
    m_Module.sources.push_back({"main.c", 0, 0});
    m_VM.setLogPath(logPath());
    // A log left by an earlier run that broke off would upset the tests that compare the whole
    // text.
    std::remove(logPath().c_str());
  }

  ~VMFixture() override
  {
    fill(m_Saved);
    // The flag is put back together with the table contents, so later code sees both as they were
    // before the test.
    g_expExecHandlersReady = m_bSavedReady;
    std::remove(logPath().c_str());
    m_Module.clearReferences();
  }

  static void set(int opcode, int column, ExpHandler handler) { setExpExecHandler(opcode, column, handler); }

  // Every entry from rows, or empty without them.
  static void fill(const ExpHandlerRow* rows)
  {
    for (int opcode = 0; opcode < EXP_OPCODE_COUNT; ++opcode)
      for (int column = 0; column < EXP_HANDLER_COLUMNS; ++column)
        set(opcode, column, rows ? rows[opcode][column] : nullptr);
  }

  // Naming the log after the running test keeps the tests from reading each other's output. It can
  // be used only while a test is running, as there is no current test otherwise.
  static std::string logPath()
  {
    return std::string("exp_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
  }

  // A missing file gives an empty string, the same as an empty file.
  static std::string readFile(const std::string& path)
  {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // New code is added behind what the module already holds, so a test that wants a fresh program
  // has to clear editCode() first.
  bool assemble(const std::string& text)
  {
    std::string error;
    const bool ok = assembleModule(m_Module, text, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  ExpHandlerRow m_Saved[EXP_OPCODE_COUNT];
  bool m_bSavedReady = false;
  // The order of these members matters: the module keeps the address of the compiler and the
  // instance that of the module, so each is declared after what it uses and destroyed before it.
  CTestCompiler m_Compiler;
  CCodeModule m_Module{&m_Compiler};
  CExpVM m_VM;
  CExeInst m_Instance{&m_Module};
  SVMContext* m_Ctx = m_VM.context();
};
} // namespace

TEST_F(VMFixture, EmptyModuleAndEvaluation)
{
  // With no code, position 0 is already the end and counts as a successful run, while position 1
  // lies beyond it.
  EXPECT_TRUE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  EXPECT_FALSE(m_VM.execute(&m_Module, &m_Instance, 1, nullptr, 0));
  ASSERT_TRUE(assemble("LDI_I 40\nLDI_I 2\nADD drop=1\n"));
  SExpCell result;
  ASSERT_TRUE(m_VM.evaluate(&m_Module, &m_Instance, &result));
  EXPECT_EQ(result.kind, CK_INT);
  EXPECT_EQ(std::int64_t(result.value), 42);
  EXPECT_TRUE(m_VM.messages().empty());
  // A result left without a result cell asked for is an error in the expression.
  EXPECT_FALSE(m_VM.evaluate(&m_Module, &m_Instance, nullptr));
  ASSERT_EQ(m_VM.messages().size(), 1u);
  EXPECT_EQ(m_VM.messages()[0], "main.c (): error in expression");
}

TEST_F(VMFixture, CallRunsAFunctionToItsReturn)
{
  ASSERT_TRUE(assemble("LDI_I 1\n"
                       "func add2 +ret\n"
                       "LDI_I 2\n"
                       "LDI_I 3\n"
                       "ADD drop=1\n"
                       "RET 1\n"
                       "end\n"));
  // The top-level instruction before the function puts its entry past 0, so a lookup that just
  // returned the start would be noticed.
  const std::int32_t entry = m_Module.findFunction("add2", -1);
  ASSERT_GT(entry, 0);
  SExpCell result;
  ASSERT_TRUE(m_VM.call(&m_Instance, entry, &result, nullptr, 0));
  EXPECT_EQ(std::int64_t(result.value), 5);
  // The first position after the code is not a valid entry for a call, although a top-level run
  // may start there.
  EXPECT_FALSE(m_VM.call(&m_Instance, std::int32_t(m_Module.code().size()), &result, nullptr, 0));
  EXPECT_FALSE(m_VM.call(nullptr, entry, &result, nullptr, 0));

  // Arguments: the first ends nearest the top, under the return record.
  const SExpCell args[] = {{1, CK_INT, nullptr}, {2, CK_INT, nullptr}, {3, CK_INT, nullptr}};
  // Unlike evaluate, call accepts a missing result cell even though the function leaves a value.
  ASSERT_TRUE(m_VM.call(&m_Instance, entry, nullptr, args, 3));
  // An empty stack has its top at ARG_CELLS - 1. RET has removed the return record, and the three
  // arguments are still there, which gives ARG_CELLS - 4.
  EXPECT_EQ(m_Ctx->m_ArgTop, SVMContext::ARG_CELLS - 4);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m_Ctx->m_Args[m_Ctx->m_ArgTop + 1 + i].value, std::uint64_t(i + 1));
}

TEST_F(VMFixture, OperandConversion)
{
  struct SCase
  {
    const char* what;
    const char* code;
    std::uint8_t kind;
    std::uint64_t value;
  };
  // Types narrower than int are raised to int first, so 200 + 100 is 300 and 65535 + 1 is 0x10000
  // instead of wrapping. Once one side is unsigned int both are, and 0xFFFFFFFF + 2 wraps to 1.
  const SCase cases[] = {
    {"unsigned char + int", "LDI_B 200\nLDI_I 100\n", CK_INT, 300},
    {"unsigned int + short", "LDI_DW 0xFFFFFFFF\nLDS 0x200000002\n", CK_INT | CK_UNSIGNED, 1},
    {"char + short", "LDS 0x1FFFFFFFF\nLDS 0x200000003\n", CK_INT, 2},
    {"int + unsigned int", "LDI_I -1\nLDI_DW 2\n", CK_INT | CK_UNSIGNED, 1},
    {"unsigned short + unsigned char", "LDS 0x220000FFFF\nLDI_B 1\n", CK_INT, 0x10000},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    m_Module.editCode().clear();
    s_AddKinds.clear();
    ASSERT_TRUE(assemble(std::string(c.code) + "ADD drop=1\n"));
    SExpCell result;
    ASSERT_TRUE(m_VM.evaluate(&m_Module, &m_Instance, &result));
    ASSERT_EQ(s_AddKinds.size(), 1u);
    EXPECT_EQ(s_AddKinds[0].first, c.kind);
    EXPECT_EQ(s_AddKinds[0].second, c.kind);
    EXPECT_EQ(result.value, c.value);
  }

  m_Module.editCode().clear();
  s_AddKinds.clear();
  ASSERT_TRUE(assemble("LDI_I 3\nLDI_F 0.5\nADD drop=1\n"));
  SExpCell result;
  ASSERT_TRUE(m_VM.evaluate(&m_Module, &m_Instance, &result));
  // The int is converted as well as relabelled: its bits read as a float would not give 3 + 0.5 =
  // 3.5.
  EXPECT_EQ(s_AddKinds[0], std::make_pair(std::uint8_t(CK_FLOAT), std::uint8_t(CK_FLOAT)));
  EXPECT_EQ(cellFloatBits(result), 3.5f);
}

TEST_F(VMFixture, UnsupportedOperatorsEndTheRun)
{
  ASSERT_TRUE(assemble("LDI_D 1.0\nLDI_D 2.0\nMOD drop=1 pos=0:7\nLDI_I 5\n"));
  EXPECT_FALSE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  ASSERT_EQ(m_VM.messages().size(), 1u);
  EXPECT_EQ(m_VM.messages()[0], "main.c (7): unsupported operator: double % double");

  // A reference operand has no value to compute with.
  m_Module.editCode().clear();
  // This raw cell has kind 6, a reference, and value 0; the run must fail before the handler
  // treats it as a number.
  ASSERT_TRUE(assemble("LDS 0x600000000\nLDI_I 1\nMOD drop=1 pos=0:8\n"));
  EXPECT_FALSE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  ASSERT_EQ(m_VM.messages().size(), 2u);
  EXPECT_EQ(m_VM.messages()[1], "main.c (8): can not derive rvalue");

  // A remainder by zero says so.
  m_Module.editCode().clear();
  ASSERT_TRUE(assemble("LDI_I 1\nLDI_I 0\nMOD drop=1 pos=0:9\n"));
  EXPECT_FALSE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  // Messages pile up across runs until they are flushed, so the expected count rises by one for
  // each new error.
  ASSERT_EQ(m_VM.messages().size(), 3u);
  EXPECT_EQ(m_VM.messages()[2], "main.c (9): division by zero: int % int");

  // Too few operands end the run without a message.
  m_Module.editCode().clear();
  ASSERT_TRUE(assemble("LDI_I 1\nADD drop=1\n"));
  EXPECT_FALSE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  EXPECT_EQ(m_VM.messages().size(), 3u);
}

TEST_F(VMFixture, ErrorPrefixes)
{
  struct SCase
  {
    const char* what;
    int sources;
    const char* pos;
    const char* expected;
  };
  const SCase cases[] = {
    {"third file", 3, "pos=2:21", "c.c (21): unsupported operator: double % double"},
    {"file past the list", 2, "pos=2:21", "?? (21): unsupported operator: double % double"},
    {"no position", 2, "", "a.c (): unsupported operator: double % double"},
    {"no sources", 0, "pos=0:3", nullptr},
  };
  const char* const paths[] = {"a.c", "b.c", "c.c"};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    m_Module.editCode().clear();
    m_Module.sources.clear();
    for (int i = 0; i < c.sources; ++i)
      m_Module.sources.push_back({paths[i], 0, 0});
    ASSERT_TRUE(assemble(std::string("LDI_D 1.0\nLDI_D 2.0\nMOD drop=1 ") + c.pos + "\n"));
    EXPECT_FALSE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
    if (c.expected)
    {
      ASSERT_EQ(m_VM.messages().size(), 1u);
      EXPECT_EQ(m_VM.messages()[0], c.expected);
    }
    else
    {
      // The run still fails when no source is known; only the message is left out.
      EXPECT_TRUE(m_VM.messages().empty());
    }
    // Empties the list for the next case, which expects its own message at index 0.
    m_VM.flushErrors(true, nullptr);
  }
}

TEST_F(VMFixture, ErrorsAreRecordedOnceAndFlushedToTheLog)
{
  class CRecordingInstance : public CExeInst
  {
  public:
    using CExeInst::CExeInst;
    // Captures the texts handed to the instance, to show that a repeated error is held back there
    // as well as in the VM's list.
    void outputText(const std::string& text) override { m_Texts.push_back(text); }
    std::vector<std::string> m_Texts;
  } instance(&m_Module);

  ASSERT_TRUE(assemble("LDI_D 1.0\nLDI_D 2.0\nMOD drop=1 pos=0:4\n"));
  EXPECT_FALSE(m_VM.execute(&m_Module, &instance, 0, nullptr, 0));
  EXPECT_FALSE(m_VM.execute(&m_Module, &instance, 0, nullptr, 0));
  EXPECT_EQ(m_VM.messages().size(), 1u);
  EXPECT_EQ(instance.m_Texts.size(), 1u);

  std::string out = "build:\n";
  // Returns the number of messages written. The caller's string is extended, not replaced, and
  // gets the lines without the heading that goes into the log.
  EXPECT_EQ(m_VM.flushErrors(true, &out), 1);
  EXPECT_EQ(readFile(logPath()), "Runtime errors...\nmain.c (4): unsupported operator: double % double\n");
  EXPECT_EQ(out, "build:\nmain.c (4): unsupported operator: double % double\n");

  // After a flush the same error counts again; appending keeps the earlier lines.
  EXPECT_FALSE(m_VM.execute(&m_Module, &instance, 0, nullptr, 0));
  EXPECT_EQ(instance.m_Texts.size(), 2u);
  // Passing false adds to the existing log, while true starts it anew.
  EXPECT_EQ(m_VM.flushErrors(false, nullptr), 1);
  EXPECT_EQ(readFile(logPath()), "Runtime errors...\nmain.c (4): unsupported operator: double % double\n"
                                 "Runtime errors...\nmain.c (4): unsupported operator: double % double\n");

  // Nothing to flush: the log is left alone.
  EXPECT_EQ(m_VM.flushErrors(true, nullptr), 0);
  EXPECT_FALSE(readFile(logPath()).empty());
}

TEST_F(VMFixture, DefaultLogIsExpLog)
{
  // A separate VM is needed because the fixture has already given its own a path. The fixture does
  // not clean up exp.log either, so the test removes it before and after.
  CExpVM vm;
  std::remove("exp.log");
  ASSERT_TRUE(assemble("LDI_D 1.0\nLDI_D 2.0\nMOD drop=1 pos=0:2\n"));
  EXPECT_FALSE(vm.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  EXPECT_EQ(vm.flushErrors(true, nullptr), 1);
  EXPECT_EQ(readFile("exp.log"), "Runtime errors...\nmain.c (2): unsupported operator: double % double\n");
  std::remove("exp.log");
}

TEST_F(VMFixture, StackLimits)
{
  // 1024 argument cells: a top-level run takes 1024 arguments, a function call 1023 and its
  // return record.
  ASSERT_TRUE(assemble("NONE\nfunc f +ret\nLDI_I 9\nRET 1\nend\n"));
  CCodeModule topLevel(&m_Compiler);
  topLevel.sources = m_Module.sources;
  ASSERT_TRUE(assembleModule(topLevel, "NONE\n"));
  std::vector<SExpCell> args(1025);
  // The arguments fill every cell, which is fine here because a top-level run puts no return
  // record on the argument stack.
  EXPECT_TRUE(m_VM.execute(&topLevel, &m_Instance, 0, args.data(), 1024));
  EXPECT_TRUE(m_VM.messages().empty());
  EXPECT_FALSE(m_VM.execute(&topLevel, &m_Instance, 0, args.data(), 1025));
  ASSERT_EQ(m_VM.messages().size(), 1u);
  EXPECT_EQ(m_VM.messages()[0], "main.c (): stack overflow");
  const std::int32_t entry = m_Module.findFunction("f", -1);
  SExpCell result;
  EXPECT_TRUE(m_VM.call(&m_Instance, entry, &result, args.data(), 1023));
  EXPECT_EQ(std::int64_t(result.value), 9);
  // 1024 arguments plus the return record would need 1025 cells.
  EXPECT_FALSE(m_VM.call(&m_Instance, entry, &result, args.data(), 1024));

  // 8192 operand cells.
  m_VM.flushErrors(true, nullptr);
  m_Module.editCode().clear();
  // The recorded function entries refer to the code that has just been cleared.
  m_Module.functions.clear();
  std::string code;
  for (int i = 0; i < 8192; ++i)
    code += "LDI_I 1\n";
  ASSERT_TRUE(assemble(code));
  EXPECT_TRUE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  // A finished run leaves its operands in place. The next run starts with none, since it gets
  // through the same 8192 pushes again before it fails.
  EXPECT_EQ(m_Ctx->m_OperandCount, 8192);
  // These follow the 8192 pushes already in the module, so the first of them is the one that no
  // longer fits and the second is never reached.
  ASSERT_TRUE(assemble("LDI_I 1 pos=0:8193\nLDI_I 2\n"));
  EXPECT_FALSE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  ASSERT_EQ(m_VM.messages().size(), 1u);
  EXPECT_EQ(m_VM.messages()[0], "main.c (8193): stack overflow");
  EXPECT_EQ(m_Ctx->m_OperandCount, 8192);
}

TEST_F(VMFixture, StoreCellsAndDeclarations)
{
  // Running the empty module ties the context to a module and an instance, which the direct calls
  // below need for their messages, and leaves the stacks empty.
  ASSERT_TRUE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  // Two given arguments, one default appended behind them.
  m_Ctx->pushArgument(SExpCell{2, CK_INT, nullptr});
  // The last argument pushed becomes the first one, because the stack grows downwards; hence 2 is
  // pushed before 1.
  m_Ctx->pushArgument(SExpCell{1, CK_INT, nullptr});
  const SExpCell extra{3, CK_INT, nullptr};
  // Two arguments lie above m_ArgTop, so m_ArgTop + 3 is the position just behind them. Both move
  // down by one cell to make room, and the return value is the number of cells stored.
  EXPECT_EQ(m_Ctx->storeCells(m_Ctx->m_ArgTop + 3, &extra, 1), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m_Ctx->m_Args[m_Ctx->m_ArgTop + 1 + i].value, std::uint64_t(i + 1));

  // With the top at 1 only cells 0 and 1 are free, so three cells do not fit. The call must fail
  // without moving the top.
  m_Ctx->m_ArgTop = 1;
  SExpCell many[3];
  EXPECT_EQ(m_Ctx->storeCells(2, many, 3), -1);
  EXPECT_EQ(m_Ctx->m_ArgTop, 1);
  ASSERT_EQ(m_VM.messages().size(), 1u);
  EXPECT_EQ(m_VM.messages()[0], "main.c (): stack overflow");
}

TEST_F(VMFixture, DeclaredVariables)
{
  ASSERT_TRUE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0));
  m_Compiler.setModuleReferences(&m_Module);
  CExpReference* local = m_Compiler.getReference(RK_LOCAL, "v");
  CExpReference* persistent = m_Compiler.getReference(RK_STATIC, "s");
  CExpReference* member = m_Compiler.getReference(RK_MEMBER, "m");
  m_Compiler.setModuleReferences(nullptr);
  ASSERT_TRUE(local && persistent && member);
  auto doubleType = makeDoubleType();
  // Describes the variable to create: only its kind and type count, and the value is no address.
  const SExpCell describing{0, CK_OBJECT | CK_BYREF, doubleType.get()};

  // Locals come from the local area, zero-filled, on the argument stack.
  std::memset(m_Ctx->m_Local, 0xAB, 16);
  SExpCell* first = m_Ctx->declareVariable(local, describing, 0);
  ASSERT_NE(first, nullptr);
  // The first declaration takes the highest argument cell, as a pushed argument would, while the
  // bytes it refers to come from m_Local.
  EXPECT_EQ(first, &m_Ctx->m_Args[SVMContext::ARG_CELLS - 1]);
  EXPECT_EQ(first->kind, CK_OBJECT | CK_BYREF);
  EXPECT_EQ(cellAddress<std::uint8_t>(*first), m_Ctx->m_Local);
  EXPECT_EQ(*cellAddress<double>(*first), 0.0);
  // The flag 0x100 declares the variable const. Its 8 bytes directly follow those of the first
  // double, which brings m_LocalTop to 16.
  SExpCell* constant = m_Ctx->declareVariable(local, describing, 0x100);
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(cellAddress<std::uint8_t>(*constant), m_Ctx->m_Local + 8);
  EXPECT_EQ(constant->type->getName(), "const double");
  EXPECT_EQ(m_Ctx->m_LocalTop, 16);

  // A "NULL" local keeps the address of its own cell.
  SExpCell* pointer = m_Ctx->declareVariable(local, SExpCell{0, CK_NULL, nullptr}, 0);
  ASSERT_NE(pointer, nullptr);
  // This is the self-address by which a later pointer store finds the cell and gives it a type.
  EXPECT_EQ(*cellAddress<std::uint64_t>(*pointer), addressValue(pointer));

  // Persistent variables are recorded on the instance.
  SExpCell* recorded = m_Ctx->declareVariable(persistent, describing, 0);
  ASSERT_NE(recorded, nullptr);
  ASSERT_EQ(m_Instance.instances().size(), 1u);
  // The instance records the very cell that was returned, so both refer to the same variable.
  EXPECT_EQ(m_Instance.instances()[0].cell, recorded);
  EXPECT_TRUE(m_VM.messages().empty());

  // Members belong to a struct and cannot be declared as variables, so the message names the
  // reference itself.
  EXPECT_EQ(m_Ctx->declareVariable(member, describing, 0), nullptr);
  // A description that is itself a reference has to be resolved first. That fails here, so the
  // message names 's', the reference looked up, and not 'v', the variable being declared.
  SExpCell refersTo{addressValue(persistent), CK_REF | CK_BYREF, nullptr};
  EXPECT_EQ(m_Ctx->declareVariable(local, refersTo, 0), nullptr);
  // 70000 bytes are too many for a persistent variable; the failure is reported under the name of
  // that variable.
  auto big = std::make_shared<CCTypedef>(makeCharType(), 70000, false);
  EXPECT_EQ(m_Ctx->declareVariable(persistent, SExpCell{0, CK_OBJECT | CK_BYREF, big.get()}, 0), nullptr);
  ASSERT_EQ(m_VM.messages().size(), 3u);
  EXPECT_EQ(m_VM.messages()[0], "main.c (): can not create an identifier: 'm'");
  EXPECT_EQ(m_VM.messages()[1], "main.c (): identifier not found 's'");
  EXPECT_EQ(m_VM.messages()[2], "main.c (): can not create an identifier: 's'");

  // The local area ends at 16384 bytes.
  auto rest = std::make_shared<CCTypedef>(makeCharType(), SVMContext::LOCAL_BYTES - m_Ctx->m_LocalTop, false);
  EXPECT_EQ(m_Ctx->declareVariable(local, SExpCell{0, CK_OBJECT | CK_BYREF, rest.get()}, 0), nullptr);
  ASSERT_EQ(m_VM.messages().size(), 5u); // the second "stack overflow" of the failure is the same text
  EXPECT_EQ(m_VM.messages()[3], "main.c (): stack overflow");
  EXPECT_EQ(m_VM.messages()[4], "main.c (): can not create an identifier: 'v'");
  // The array that would fill the area exactly was refused, so one byte less is the largest that
  // can still be declared.
  auto fits = std::make_shared<CCTypedef>(makeCharType(), SVMContext::LOCAL_BYTES - m_Ctx->m_LocalTop - 1, false);
  EXPECT_NE(m_Ctx->declareVariable(local, SExpCell{0, CK_OBJECT | CK_BYREF, fits.get()}, 0), nullptr);
}

TEST_F(VMFixture, NativesAndBoundMethodsThroughTheLoop)
{
  CBuiltinRegistry* registry = m_Compiler.registry();
  ASSERT_NE(registry, nullptr);
  const std::int32_t twice = registry->registerFunction("test_twice", nativeTwice, "n");
  ASSERT_GE(twice, 0);

  auto type = std::make_shared<CCStruct>("tstruct");
  type->addField(makeFloatType(), makeHashedName("x"));
  // The method takes two arguments, and the cell in the list supplies the last one when a script
  // passes only one. It is an int of 10 and is converted to the float parameter.
  type->addMember(nullptr, makeHashedName("sum"),
                  std::make_shared<CDirectStructMethod<STVmStruct, float, float, float>>(
                    "tstruct::sum", &STVmStruct::sum, std::vector<SExpCell>{SExpCell{10, CK_INT, nullptr}}));
  // The cell below keeps only the address of this local, so it has to live until the run is over.
  STVmStruct object{1.5f};
  s_Cells.push_back(SExpCell{addressValue(&object), CK_OBJECT | CK_BYREF, type.get()});
  s_Cells.push_back(SExpCell{std::uint64_t(twice), CK_INT, nullptr});

  // The first half calls the native with 21 and leaves 42. The second pushes 2.0, then the object
  // and the name "sum"; the member access turns the object cell into the bound method, and the
  // call replaces it with the result. Two operands remain.
  ASSERT_TRUE(assemble("LDI_I 21\n"
                       "PUSH_ARG drop=1\n"
                       "LD_INST 1\n"
                       "FUNC_CALL argc=1\n"
                       "LDI_F 2.0\n"
                       "PUSH_ARG drop=1\n"
                       "LD_INST 0\n"
                       "REFERENCE member sum\n"
                       "MEMBER_ACCESS drop=1\n"
                       "FUNC_CALL argc=1\n"));
  ASSERT_TRUE(m_VM.execute(&m_Module, &m_Instance, 0, nullptr, 0)) << (m_VM.messages().empty() ? "" : m_VM.messages()[0]);
  ASSERT_EQ(m_Ctx->m_OperandCount, 2);
  EXPECT_EQ(std::int64_t(m_Ctx->m_Operands[0].value), 42);
  EXPECT_EQ(cellFloatBits(m_Ctx->m_Operands[1]), 13.5f); // 1.5 + 2 + the default 10
  // Back at the empty position: the default argument added during the method call must be gone
  // too, not just the one the script pushed.
  EXPECT_EQ(m_Ctx->m_ArgTop, SVMContext::ARG_CELLS - 1);
}

TEST_F(VMFixture, OperatorOverloadsAreDispatchedAndCached)
{
  CBuiltinRegistry* registry = m_Compiler.registry();
  ASSERT_NE(registry, nullptr);
  auto type = std::make_shared<CCStruct>("tstruct");
  type->addField(makeFloatType(), makeHashedName("x"));
  // An overload is found by the hashes of both operand types combined, here the same struct on
  // both sides.
  const std::uint64_t key = CBuiltinRegistry::operatorKey(type->getTypeHash(), type->getTypeHash());
  // An entry under an unrelated key takes slot 0, so the wanted overload lands in slot 1 and its
  // cached number cannot be confused with a default.
  ASSERT_EQ(registry->registerOperator(ExpOp::ADD, 1, addStructs), 0);
  ASSERT_EQ(registry->registerOperator(ExpOp::ADD, key, addStructs), 1);
  // A plain float is enough as an object, because addStructs reads just the float at the address
  // in the cell.
  float a = 1.25f;
  float b = 2.0f;
  s_Cells.push_back(SExpCell{addressValue(&a), CK_OBJECT | CK_BYREF, type.get()});
  s_Cells.push_back(SExpCell{addressValue(&b), CK_OBJECT | CK_BYREF, type.get()});
  ASSERT_TRUE(assemble("LD_INST 0\nLD_INST 1\nADD drop=1\n"));
  SExpCell result;
  ASSERT_TRUE(m_VM.evaluate(&m_Module, &m_Instance, &result));
  EXPECT_EQ(cellFloatBits(result), 3.25f);
  // The first dispatch writes the slot plus one into bits 2 to 5 of the instruction, so 0 can
  // still mean that nothing is cached.
  EXPECT_EQ((m_Module.code()[2].arg >> 2) & 0xF, 2u); // slot 1, cached as 2
  // The second run goes through the same instruction with the slot already cached, and must
  // succeed as well.
  ASSERT_TRUE(m_VM.evaluate(&m_Module, &m_Instance, &result));

  // No overload for an int and a struct.
  m_Module.editCode().clear();
  // The operand kinds still lead to the object handler, but no key matches this pair, so the
  // dispatch fails and the message names both types in source order.
  ASSERT_TRUE(assemble("LD_INST 0\nLDI_I 1\nADD drop=1 pos=0:5\n"));
  EXPECT_FALSE(m_VM.evaluate(&m_Module, &m_Instance, &result));
  ASSERT_EQ(m_VM.messages().size(), 1u);
  EXPECT_EQ(m_VM.messages()[0], "main.c (5): unsupported operator: tstruct + int");
}
