/*
 * Assembles small programs from text, runs them on the VM and checks the value, the message or the
 * stack depth they leave. Most programs go through the fixture's module, instance and VM, while
 * cases that need an empty message list or a module of their own create them locally. Values are
 * worked on in the operand stack, whereas locals, arguments and return records share the argument
 * stack, which LDS counts from its top. A slot number in a program therefore changes with each
 * PUSH_ARG and ADD_SP. The handler tables are global to the executable, so a test that replaces an
 * entry must put it back.
 */
#include "script/runtime/ExpHandlers.h"
#include "tests/script/vmcode/VmFixture.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <sys/stat.h>

using ::testing::HasSubstr;

namespace
{
// Callers push b first and a last, and CALL puts its return record on top, so LDS 2 is a and LDS 3
// is b. LDS pushes to the operand stack and leaves these numbers unchanged. A program that
// contains this text has to jump over it.
const char* const s_add = R"(
func add a b +ret
  LDS 2
  LDS 3
  ADD drop=1
  RET 1
end
)";

// Shared by the handler and its test, which sets it to 0 before the run.
int s_timesCalled = 0;

// Subtracts instead of adding, so a run that bypassed it would give another result.
bool countingAdd(SExpCell* top, SExpCell* second, SVMContext*)
{
  ++s_timesCalled;
  // A binary handler leaves its result in the lower cell. The upper one is removed by the drop=1
  // of the instruction, not here.
  second->value -= top->value;
  return true;
}
} // namespace

TEST(HandlerTables, StartUpFillsEveryListedEntry)
{
  // The counts come from this executable's link: dropped registration files would show here.
  EXPECT_TRUE(g_expExecHandlersReady);
  EXPECT_TRUE(g_expFoldHandlersReady);
  // Exact totals over both dimensions of the tables: a handler that is added or removed on purpose
  // needs a new number here.
  EXPECT_EQ(countExpHandlers(g_expExecHandlers), 206);
  EXPECT_EQ(countExpHandlers(g_expFoldHandlers), 74);
  // These entries must stay empty, as an empty entry is how an operation is refused for a kind of
  // operand.
  EXPECT_EQ(g_expExecHandlers[ExpOp::NOTAUTO_FETCH_BEGIN][0], nullptr);
  EXPECT_EQ(g_expExecHandlers[ExpOp::NOTAUTO_FETCH_END][0], nullptr);
  EXPECT_EQ(g_expExecHandlers[ExpOp::BRNEG_E][CK_OBJECT], nullptr);
  EXPECT_EQ(g_expFoldHandlers[ExpOp::LOR][CK_FLOAT], nullptr);
  EXPECT_NE(g_expFoldHandlers[ExpOp::LOR][CK_INT], nullptr);
  EXPECT_EQ(g_expExecHandlers[ExpOp::NEG][CK_NULL], nullptr);
  EXPECT_EQ(g_expFoldHandlers[ExpOp::NEG][CK_OBJECT], nullptr);
  // Folding has its own right shift for ints, while the left shift below is one handler shared by
  // both tables.
  EXPECT_NE(g_expFoldHandlers[ExpOp::ASR][CK_INT], g_expExecHandlers[ExpOp::ASR][CK_INT]);
  EXPECT_EQ(g_expFoldHandlers[ExpOp::ASL][CK_INT], g_expExecHandlers[ExpOp::ASL][CK_INT]);
}

TEST_F(VmFixture, SavedFunctionRunsAfterReload)
{
  load(std::string("JUMP @end\n") + s_add + "end:\n"); // entry 0 is the top-level code
  // The result is not checked because the directory may exist from an earlier run. If it cannot be
  // made, saveFile fails in the assertion below.
  mkdir("LuaScripts", 0755);
  mkdir("LuaScripts/scb", 0755);
  ASSERT_TRUE(module.saveFile("LuaScripts/scb/tank.scb", 5));
  // The file is loaded with a second compiler, so the function has to work from what was saved and
  // not from names the first compiler holds.
  CTestCompiler other;
  CCodeModule loaded(&other);
  ASSERT_TRUE(loaded.loadFile("LuaScripts/scb/tank.scb", 5)) << loaded.loadError();
  CExeInst tank(&loaded);
  const SExpCell args[2] = {SExpCell{3, CK_INT, nullptr}, SExpCell{4, CK_INT, nullptr}};
  SExpCell result;
  ASSERT_TRUE(vm.call(&tank, loaded.findFunction("add", 2), &result, args, 2)) << lastMessage();
  EXPECT_EQ(result.value, 7u);
}

// Calls a function from inside a loop. The locals s and i are slots 2 and 1 between calls. Pushing
// the 4 moves i to slot 2, and ADD_SP 2 after the call removes both arguments so that the numbers
// hold again. ASSIGN_ADD drop=2 and POST_INC drop=1 leave no operand behind, so the operand stack
// does not grow with the turns.
TEST_F(VmFixture, ScriptCallsAndLoops)
{
  load(std::string(R"(
  SP_STORE
  LDI_I 0
  REFERENCE local s
  ASSIGN drop=2 init
  LDI_I 0
  REFERENCE local i
  ASSIGN drop=2 init
loop:
  LDS 1
  LDI_I 10
  LESS drop=1
  BRZ_ER @done
  LDI_I 4
  PUSH_ARG
  LDS 2          ; i, behind the pushed argument
  PUSH_ARG
  CALL add
  ADD_SP 2
  LDS 2
  ASSIGN_ADD drop=2
  LDS 1
  POST_INC drop=1
  JUMP @loop
done:
  LDS 2
  JUMP @end
)") + s_add + "end:\n");
  // 0 + 1 + ... + 9 is 45, and ten times 4 adds 40.
  EXPECT_EQ(runInt(), 85); // sum of i + 4 for i in 0..9
}

TEST_F(VmFixture, BranchesOnEveryKind)
{
  struct SCase
  {
    const char* load;
    const char* branch;
    bool keepsOperand; // the _E branches leave it for the code that follows
    // 1 if the branch jumps to yes, 0 if the run falls through to the instruction after it.
    std::int64_t taken;
  };
  // Negative zero does not count as zero for these branches, unlike in a C comparison, so BRZ
  // falls through on -0.0. The byte 200 counts as negative because it is -56 as a signed byte.
  const SCase cases[] = {
    {"LDI_F 0.0", "BRZ_ER", false, 1},
    {"LDI_F -0.0", "BRZ_ER", false, 0},
    {"LDI_D 0.5", "BRNZ_ER", false, 1},
    {"REFERENCE const NULL", "BRZ_ER", false, 1},
    {"REFERENCE const NULL", "BRNZ_ER", false, 0},
    {"LDI_B 200", "BRNEG_E", true, 1},
    {"LDI_I -1", "BRNEG_E", true, 1},
    {"LDI_I 1", "BRNEG_E", true, 0},
    {"LDI_D -0.5", "BRNEG_E", true, 1},
    {"LDI_F -0.0", "BRZ_E", true, 0},
    {"LDI_F 0.0", "BRZ_E", true, 1},
    {"LDI_I 5", "BRNZ_E", true, 1},
    {"LDI_I 0", "BRZ_ERJ", false, 1},
  };
  for (const SCase& c : cases)
  {
    // Both ways out of the branch need the REDUCE_EP, since an _E branch keeps its operand whether
    // it jumps or not.
    const std::string drop = c.keepsOperand ? " REDUCE_EP\n" : "";
    CCodeModule branchModule(&compiler);
    ASSERT_TRUE(assembleModule(branchModule, std::string("source t.c\n") + c.load + "\n " + c.branch +
                                                 " @yes\n" + drop + " LDI_I 0\n JUMP @end\nyes:\n" +
                                                 drop + " LDI_I 1\nend:\n"))
      << c.load;
    CExeInst branchInstance(&branchModule);
    SExpCell result;
    ASSERT_TRUE(vm.evaluate(&branchModule, &branchInstance, &result)) << c.load << " " << c.branch;
    EXPECT_EQ(std::int64_t(result.value), c.taken) << c.load << " " << c.branch;
  }

  // BRZ_ERJ keeps a non-zero operand and does not jump.
  load("LDI_I 2\nBRZ_ERJ @end\nLDI_I 3\nADD drop=1\nend:\n");
  EXPECT_EQ(runInt(), 5);
}

// Stores 7 in a[4] and 2 in a[0], then subtracts them, so the result 5 shows that the first and
// the last element do not overlap. An assignment takes the value first and the place to store it
// second.
TEST_F(VmFixture, ArraysResolveInsideTheirCount)
{
  load(R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 5
  CREATE_ARRAY dims=1
  LDI_I 7
  LDS 1
  LDI_I 4
  ARRAYRESOLVE drop=1
  ASSIGN drop=2
  LDI_I 2
  LDS 1
  LDI_I 0
  ARRAYRESOLVE drop=1
  ASSIGN drop=2
  LDS 1
  LDI_I 4
  ARRAYRESOLVE drop=1
  LDS 1
  LDI_I 0
  ARRAYRESOLVE drop=1
  SUB drop=1
)");
  EXPECT_EQ(runInt(), 5);
  // The context still points at the last instruction that ran, even after the run has ended.
  EXPECT_EQ(context().m_Instr->opcode(), ExpOp::SUB);

  // Instruction 7 is the LDI_I 4 that gives the index of the first store. The position is counted
  // from the listing above, so a line inserted before it would make this patch hit something else.
  module.editCode()[7].arg = 5; // a[5]: outside the count
  EXPECT_FALSE(run(nullptr));
  ASSERT_FALSE(vm.messages().empty());
  EXPECT_THAT(vm.messages().front(), HasSubstr("index 5 is outside the array of 5 elements"));
}

// The member type is pushed once and read from slot 1 by both STRUCT_MEM instructions, which is
// why ADD_SP 1 comes only after STRUCT_END. The 5 is written to y, the second member, so a wrong
// member offset could not hide behind offset 0.
TEST_F(VmFixture, RunTimeStructs)
{
  load(R"(
  REFERENCE const "Point"
  STRUCT_BEGIN
  REFERENCE gvar TINT
  PUSH_ARG
  REFERENCE const "x"
  STRUCT_MEM 1
  REFERENCE const "y"
  STRUCT_MEM 1
  STRUCT_END
  ADD_SP 1
  LDI_I 5
  LD_INST 0
  REFERENCE member y
  MEMBER_ACCESS drop=1
  ASSIGN drop=2
  LD_INST 0
  REFERENCE member y
  MEMBER_ACCESS drop=1
)");
  EXPECT_EQ(runInt(), 5);
  // A second run declares the struct again on the same instance.
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(lastMessage(), HasSubstr("struct redefinition 'Point'"));
}

TEST_F(VmFixture, MemberAccessOnAnIntIsRefused)
{
  // A member name and an int meet in the reference column, which has no handler.
  load("LDI_I 1\nREFERENCE member x\nMEMBER_ACCESS drop=1\n");
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(vm.messages().front(), HasSubstr("unsupported operator: int . ref"));
}

TEST_F(VmFixture, FunctionPointerCalls)
{
  // Placed behind the JUMP @end of each program, so the functions run only when they are called.
  const std::string callee = R"(
func one x +ret
  LDS 2
  RET 1
end
func two x y +ret
  LDS 2
  RET 1
end
func none x
  RET 0
end
)";
  struct SCase
  {
    const char* call;
    bool ok;
    const char* message;
  };
  // The argument is 9 in each case. The first call returns it. The last one asks for no result
  // with drop=1, so a function without a result is accepted there, and LDI_I 9 supplies the value
  // that the common check expects.
  const SCase cases[] = {
    {"REFERENCE lfunc one\n ADDRESS\n FUNC_CALL argc=1\n", true, ""},
    {"REFERENCE lfunc two\n ADDRESS\n FUNC_CALL argc=1\n", false,
     "Pointed function call expects 2 arguments, 1 provided"},
    {"REFERENCE gvar TFUNCPTR\n FUNC_CALL argc=1\n", false, "Invalid function pointer call (NULL)"},
    {"REFERENCE lfunc none\n ADDRESS\n FUNC_CALL argc=1\n", false,
     "Function pointer call expects result, but returning function does not returns"},
    {"REFERENCE lfunc none\n ADDRESS\n FUNC_CALL argc=1 drop=1\n LDI_I 9\n", true, ""},
  };
  for (const SCase& c : cases)
  {
    // A new VM for each case, so the first message is the one this case caused.
    CExpVM fresh;
    CCodeModule calls(&compiler);
    ASSERT_TRUE(assembleModule(calls, std::string("source t.c\n LDI_I 9\n PUSH_ARG\n ") + c.call +
                                          " ADD_SP 1\n JUMP @end\n" + callee + "end:\n"));
    CExeInst inst(&calls);
    SExpCell result;
    EXPECT_EQ(fresh.evaluate(&calls, &inst, &result), c.ok) << c.call;
    if (c.ok)
      EXPECT_EQ(result.value, 9u) << c.call;
    else
    {
      ASSERT_FALSE(fresh.messages().empty()) << c.call;
      EXPECT_THAT(fresh.messages().front(), HasSubstr(c.message));
    }
  }
}

// The function calls itself without end, and each CALL leaves another return record on the
// argument stack. The run must end with a message when that stack is full, not by writing behind
// it.
TEST_F(VmFixture, FullArgumentStackEndsACall)
{
  load(R"(
  func f
  CALL f
  RET 0
  end
)");
  EXPECT_FALSE(vm.call(&instance, module.findFunction("f", 0), nullptr, nullptr, 0));
  EXPECT_THAT(vm.messages().front(), HasSubstr("stack overflow"));
}

TEST_F(VmFixture, TooManySaveRecordsEndTheRun)
{
  std::string text;
  for (int i = 0; i < 128; ++i)
    text += "SP_STORE\n";
  load(text);
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(lastMessage(), HasSubstr("stack overflow"));
  // The depth is read after the failed run: the records stay in place when a run stops on an
  // error.
  EXPECT_EQ(context().m_SaveDepth, 128);
}

// Two nested records are undone in turn. With two records stored, an operand of 3 asks for one
// that does not exist, and the run fails.
TEST_F(VmFixture, SaveRecordsRestore)
{
  load("SP_STORE\nSP_STORE\nSP_RESTORE 0\nSP_RESTORE 0\nLDI_I 1\n");
  EXPECT_EQ(runInt(), 1);
  load("SP_STORE\nSP_STORE\nSP_RESTORE 3\n");
  EXPECT_FALSE(run(nullptr));
}

// The cast cuts 3.7 to 3 before the value reaches i. The increments work on the variable itself,
// since LDS pushes a reference to it, so a later LDS 1 sees each change.
TEST_F(VmFixture, CastsAndIncrements)
{
  load(R"(
  SP_STORE
  LDI_D 3.7
  REFERENCE gvar TINT
  SCAST drop=1
  REFERENCE local i
  ASSIGN drop=2 init
  LDS 1
  PRE_INC drop=1
  LDS 1
  POST_DEC drop=0
  LDS 1
  ADD drop=1
  LDS 1
  ADD drop=1
  LDI_I 3
  LDS 1
  ASSIGN_SUB drop=1
  ADD drop=1
)");
  // i = 3; ++i (4); i-- gives 4 (i 3); 4 + 3 + 3 + (i -= 3 gives 0) = 10
  EXPECT_EQ(runInt(), 10) << "stopped at " << context().m_IP;
  // A message need not stop the run, so a right result is not enough. This also makes sure that
  // the list is empty, which the check of the first message further down relies on.
  for (const std::string& message : vm.messages())
    ADD_FAILURE() << message;

  load("LDI_I 1\nREFERENCE gvar TINT\nRCAST drop=1\n");
  // The struct has to be declared by the program itself before LD_INST 0 can name it as the target
  // of the cast.
  CCodeModule toStruct(&compiler);
  ASSERT_TRUE(assembleModule(toStruct, R"(source t.c
  REFERENCE const "S"
  STRUCT_BEGIN
  STRUCT_END
  LDI_I 1
  LD_INST 0
  RCAST drop=1
)"));
  CExeInst inst(&toStruct);
  EXPECT_FALSE(vm.evaluate(&toStruct, &inst, nullptr));
  EXPECT_THAT(vm.messages().front(), HasSubstr("cannot convert from 'int' to 'S'"));
}

// The function is entered from the host and never returns by itself, so only the budget can end
// the call.
TEST_F(VmFixture, InstructionBudgetEndsARunawayLoop)
{
  const CBudgetScope budget(1000);
  load(R"(
  JUMP @end
func spin
loop:
  JUMP @loop
end
end:
)");
  EXPECT_FALSE(vm.call(&instance, module.findFunction("spin", 0), nullptr, nullptr, 0));
  EXPECT_THAT(lastMessage(), HasSubstr("instruction budget exceeded"));
}

// COPY_DATA counts bytes, while DATA holds words of 8. With the low half of a word first, the 12
// bytes are the ints 5, 7 and 9, and the upper half of the second word is padding that is not
// copied.
TEST_F(VmFixture, InlineDataCopiesIntoAnArray)
{
  load(R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 3
  CREATE_ARRAY dims=1
  LDS 1
  COPY_DATA 12
  DATA 0x0000000700000005
  DATA 0x0000000000000009
  LDS 1
  LDI_I 2
  ARRAYRESOLVE drop=1
)");
  EXPECT_EQ(runInt(), 9);
  load("LDI_I 0\nCOPY_DATA 16\nDATA 0\n"); // the data runs past the code
  EXPECT_FALSE(run(nullptr));
}

TEST_F(VmFixture, ReturnedStructIsCopiedToTheLocalArea)
{
  load(R"(
  REFERENCE const "Point"
  STRUCT_BEGIN
  REFERENCE gvar TDOUBLE
  PUSH_ARG
  REFERENCE const "x"
  STRUCT_MEM 1
  REFERENCE const "y"
  STRUCT_MEM 1
  STRUCT_END
  ADD_SP 1
  LDI_I 5
  LD_INST 0
  REFERENCE member y
  MEMBER_ACCESS drop=1
  ASSIGN drop=2
  CALL get
  REFERENCE member y
  MEMBER_ACCESS drop=1
  JUMP @end
func get +ret
  LD_INST 0
  SP_RESTORE 0
  RET 1
end
end:
)");
  SExpCell result;
  ASSERT_TRUE(run(&result)) << lastMessage();
  EXPECT_EQ(result.kind, CK_DOUBLE);
  EXPECT_EQ(cellDoubleBits(result), 5.0);
  EXPECT_EQ(context().m_LocalTop, 16); // the copy of the 16-byte struct
}

TEST_F(VmFixture, AccessErrors)
{
  const struct
  {
    const char* program;
    const char* message;
  } cases[] = {
    {"REFERENCE evar speed\n", "invalid reference 'speed'"},
    {"LDI_I 1\nADDRESS\n", "unsupported operator:  & int"},
    {"REFERENCE gvar TFUNCPTR\nDEREF\n", "can not dereference type"},
    {"LDI_I 7\nLDI_I 0\nDIV drop=1\n", "t.c (): division by zero: int / int"},
    {"LDI_I 7\nLDI_I 0\nMOD drop=1\n", "t.c (): division by zero: int % int"},
    {"LDI_D 7.5\nLDI_D 0.5\nMOD drop=1\n", "t.c (): division by zero: double % double"},
  };
  for (const auto& c : cases)
  {
    CExpVM fresh;
    CCodeModule errors(&compiler);
    ASSERT_TRUE(assembleModule(errors, std::string("source t.c\n") + c.program));
    CExeInst inst(&errors);
    EXPECT_FALSE(fresh.evaluate(&errors, &inst, nullptr)) << c.program;
    ASSERT_FALSE(fresh.messages().empty()) << c.program;
    EXPECT_THAT(fresh.messages().front(), HasSubstr(c.message)) << c.program;
  }
}

// An operand is a 64-bit word, but an int variable keeps 32 bits. 2147483647 + 1 therefore stays
// 2147483648 as an operand and turns into INT32_MIN once it is stored. For the same reason
// -2147483648 / -1 has a proper result here. Division rounds towards zero: -7 / 2 is -3 with
// remainder -1.
TEST_F(VmFixture, IntOperationsOnLocalsKeepTheWordAndStoreAtIntWidth)
{
  const struct
  {
    const char* init;
    const char* body;
    std::int64_t result;
  } cases[] = {
    {"2147483647", "LDS 1\nLDI_I 1\nADD drop=1\n", 2147483648LL}, // the word does not wrap
    {"2147483647", "LDS 1\nPRE_INC\n", INT32_MIN},                  // the variable does
    {"2147483647", "LDS 1\nLDI_I 1\nADD drop=1\nLDS 1\nASSIGN drop=1\n", INT32_MIN},
    {"-7", "LDS 1\nLDI_I 2\nDIV drop=1\n", -3},
    {"-7", "LDS 1\nLDI_I 2\nMOD drop=1\n", -1},
    {"-2147483648", "LDS 1\nLDI_I -1\nDIV drop=1\n", 2147483648LL},
    {"-2147483648", "LDS 1\nLDI_I -1\nMOD drop=1\n", 0},
    {"-2147483648", "LDS 1\nLDS 1\nMUL drop=1\n", 4611686018427387904LL},
    {"5", "LDS 1\nLDI_I 5\nEQUAL drop=1\n", 1},
  };
  for (const auto& c : cases)
  {
    // Leaves only this case's program in the module.
    module.editCode().clear();
    load(std::string("SP_STORE\nLDI_I ") + c.init + "\nREFERENCE local x\nASSIGN drop=2 init\n" + c.body);
    EXPECT_EQ(runInt(), c.result) << c.init << "\n" << c.body;
  }
}

TEST_F(VmFixture, AReplacedTableEntryRunsInLoopsAndCalls)
{
  // The table is shared by the whole executable, so the old handler is kept to be put back after
  // the run.
  const ExpHandler saved = g_expExecHandlers[ExpOp::ADD][CK_INT];
  setExpExecHandler(ExpOp::ADD, CK_INT, countingAdd);
  s_timesCalled = 0;
  // Uses ADD in a loop and again inside a called function, as both places must notice the replaced
  // entry. After the 10 has been pushed, s moves from slot 2 to slot 3.
  load(std::string(R"(
  SP_STORE
  LDI_I 0
  REFERENCE local s
  ASSIGN drop=2 init
  LDI_I 0
  REFERENCE local i
  ASSIGN drop=2 init
loop:
  LDS 1
  LDI_I 5
  LESS drop=1
  BRZ_ER @done
  LDS 2
  LDI_I 3
  ADD drop=1
  LDS 2
  ASSIGN drop=2
  LDS 1
  PRE_INC drop=1
  JUMP @loop
done:
  LDI_I 10
  PUSH_ARG
  LDS 3
  PUSH_ARG
  CALL add
  ADD_SP 2
  JUMP @end
)") + s_add + "end:\n");
  const std::int64_t result = runInt();
  // Restored before the checks, so that the following tests add again whatever the checks find.
  setExpExecHandler(ExpOp::ADD, CK_INT, saved);
  EXPECT_EQ(result, -15 - 10); // s = -15 after five turns, then add(s, 10) subtracts too
  // Five turns of the loop and one call of add. PRE_INC does not go through this entry.
  EXPECT_EQ(s_timesCalled, 6);
}

// Counts i up to 100: 100 units of budget per run.
const std::string s_countTo100 = countingLoop(100);

TEST_F(VmFixture, EveryRunStartsWithTheWholeBudget)
{
  // Each turn spends the 7 instructions it spans, so each run of the same instance spends 700 of the
  // 1750 units; three runs together would exceed it.
  const CBudgetScope budget(1750);
  load(s_countTo100);
  EXPECT_EQ(runInt(), 100);
  EXPECT_EQ(runInt(), 100) << lastMessage();
  EXPECT_EQ(runInt(), 100) << lastMessage();
}

TEST_F(VmFixture, EachInstanceRunHasItsOwnBudget)
{
  // 100 turns of 7 instructions spend 700 of the 1050 units; the second instance's run needs its own.
  const CBudgetScope budget(1050);
  load(s_countTo100);
  EXPECT_EQ(runInt(), 100);
  // Shares the module and the VM with the first instance. If the units added up across instances,
  // the two runs would need 1400.
  CExeInst second(&module);
  SExpCell result;
  EXPECT_TRUE(vm.evaluate(&module, &second, &result)) << lastMessage();
}

TEST_F(VmFixture, AForgedHostReturnRecordDoesNotRestartTheBudget)
{
  const CBudgetScope budget(1000);
  // Each turn pushes the record a host call leaves ((16 - 1) << 3) and stores a function frame
  // on it; 2000 turns, one unit each, must still spend the one budget of the run.
  load(R"(
  LDI_I 0
  REFERENCE local i
  ASSIGN drop=2 init
loop:
  LDI_I 120
  PUSH_ARG
  SP_STORE_LEVEL
  SP_RESTORE 1
  ADD_SP 1
  LDS 1
  LDI_I 2000
  LESS drop=1
  BRZ_ER @done
  LDS 1
  PRE_INC drop=1
  JUMP @loop
done:
  LDS 1
)");
  // The record 120 in the program is worked out from a length of 16 instructions. A change to the
  // listing has to change that number too, and this check stops the test if it does not.
  ASSERT_EQ(module.code().size(), 16u);
  SExpCell result;
  EXPECT_FALSE(run(&result));
  EXPECT_THAT(lastMessage(), HasSubstr("instruction budget exceeded"));
}

TEST_F(VmFixture, AnArrayWhoseSizeOverflowsIsRefused)
{
  // 4 * 2^30 * 2^30 ints are 2^64 bytes: the size would wrap to 0 and pass the local area check.
  load(R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 4
  LDI_I 0x40000000
  LDI_I 0x40000000
  CREATE_ARRAY dims=3
)");
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(lastMessage(), HasSubstr("can not create an array 'a'"));
}

// The 16 bytes are all present in the code here, but the array of three ints has room for 12, so
// the limit comes from the target.
TEST_F(VmFixture, InlineDataDoesNotRunPastItsTarget)
{
  load(R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 3
  CREATE_ARRAY dims=1
  LDS 1
  COPY_DATA 16
  DATA 0x0000000700000005
  DATA 0x0000000B00000009
)");
  EXPECT_FALSE(run(nullptr));
}

TEST_F(VmFixture, InlineDataIsNotCopiedToAnInt)
{
  load("LDI_I 4096\nCOPY_DATA 8\nDATA 5\n"); // an int is no place to copy to
  EXPECT_FALSE(run(nullptr));
}

namespace
{
// Leaves a, with three ints, in slot 2 and b, with one int, in slot 1. COPY takes the source first
// and the target second.
const char* const s_twoArrays = R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 3
  CREATE_ARRAY dims=1
  REFERENCE gvar TINT
  REFERENCE local b
  LDI_I 1
  CREATE_ARRAY dims=1
)";
} // namespace

TEST_F(VmFixture, AnArrayDoesNotCopyFromAnInt)
{
  load(std::string(s_twoArrays) + "LDI_I 4096\nLDS 2\nCOPY drop=2\n"); // an int is no address
  EXPECT_FALSE(run(nullptr));
}

// The target decides how much is copied: a needs 12 bytes and b has 4, so the copy would read past
// b.
TEST_F(VmFixture, AnArrayDoesNotCopyFromASmallerArray)
{
  load(std::string(s_twoArrays) + "LDS 1\nLDS 2\nCOPY drop=2\n"); // b holds one int, a three
  EXPECT_FALSE(run(nullptr));
}

TEST_F(VmFixture, AnArrayCopiesFromALargerArray)
{
  // The same two arrays with the roles exchanged. The 7 goes to a[0] first, then a single int is
  // copied, as b has room for no more.
  load(R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 3
  CREATE_ARRAY dims=1
  REFERENCE gvar TINT
  REFERENCE local b
  LDI_I 1
  CREATE_ARRAY dims=1
  LDI_I 7
  LDS 2
  LDI_I 0
  ARRAYRESOLVE drop=1
  ASSIGN drop=2
  LDS 2
  LDS 1
  COPY drop=2
  LDS 1
  LDI_I 0
  ARRAYRESOLVE drop=1
)");
  EXPECT_EQ(runInt(), 7) << lastMessage(); // b = a's first int
}

TEST_F(VmFixture, AStructNameMustBeAText)
{
  load("LDI_I 4096\nSTRUCT_BEGIN\n"); // an int is no address of a name
  EXPECT_FALSE(run(nullptr));
}

// The struct is begun properly and a member type is pushed, so the name is the only thing wrong
// when STRUCT_MEM runs.
TEST_F(VmFixture, AStructMemberNameMustBeAText)
{
  load(R"(
  REFERENCE const "Point"
  STRUCT_BEGIN
  REFERENCE gvar TINT
  PUSH_ARG
  LDI_I 4096
  STRUCT_MEM 1
)");
  EXPECT_FALSE(run(nullptr));
}

// The record 16 is 2 << 3, and a return goes on behind the instruction it names. RET therefore
// continues at instruction 3, the first LDS 1, and skips the code that sets i to 0. The program
// would finish at 2000 turns, so a run that succeeds means that returns are not counted.
TEST_F(VmFixture, AReturnToAForgedRecordSpendsTheBudget)
{
  const CBudgetScope budget(1000);
  // Each turn returns to a pushed record of instruction 2, so the loop has no backward jump.
  load(R"(
  LDI_I 0
  REFERENCE local i
  ASSIGN drop=2 init
  LDS 1
  PRE_INC drop=1
  LDS 1
  LDI_I 2000
  LESS drop=1
  BRZ_ER @done
  LDI_I 16
  PUSH_ARG
  RET
done:
  LDS 1
)");
  SExpCell result;
  EXPECT_FALSE(run(&result)) << std::int64_t(result.value);
  EXPECT_THAT(lastMessage(), HasSubstr("instruction budget exceeded"));
}
