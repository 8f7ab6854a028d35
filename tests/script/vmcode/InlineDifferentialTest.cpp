// Every instruction that the interpreter runs inline is also run through its table entry: the two
// paths must leave the same results, stacks and messages.
#include "script/runtime/ExpHandlers.h"
#include "tests/script/support/TablePath.h"
#include "tests/script/vmcode/VmFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The table entry each inline path checks before it runs.
constexpr SInlinedEntry s_inlined[] = {
  {ExpOp::LDS, 0},          {ExpOp::LD_STACK, 0},        {ExpOp::LDI_I, 0},
  {ExpOp::JUMP, 0},         {ExpOp::CALL, 0},            {ExpOp::RET, 0},
  {ExpOp::SP_STORE, 0},     {ExpOp::SP_STORE_LEVEL, 0},  {ExpOp::SP_RESTORE, 0},
  {ExpOp::ADD_SP, 0},       {ExpOp::BRZ_ER, CK_INT},     {ExpOp::PUSH_ARG, CK_INT},
  {ExpOp::ASSIGN, CK_OBJECT}, {ExpOp::PRE_INC, CK_OBJECT}, {ExpOp::ARRAYRESOLVE, CK_OBJECT},
  {ExpOp::MUL, CK_INT},     {ExpOp::DIV, CK_INT},        {ExpOp::MOD, CK_INT},
  {ExpOp::ADD, CK_INT},     {ExpOp::SUB, CK_INT},        {ExpOp::EQUAL, CK_INT},
  {ExpOp::NOTEQUAL, CK_INT}, {ExpOp::LESS, CK_INT},      {ExpOp::GATE, CK_INT},
  {ExpOp::LESSEQ, CK_INT},  {ExpOp::GATEEQ, CK_INT},     {ExpOp::AND, CK_INT},
  {ExpOp::OR, CK_INT},      {ExpOp::XOR, CK_INT},        {ExpOp::ASL, CK_INT},
  {ExpOp::ASR, CK_INT},     {ExpOp::LOR, CK_INT},        {ExpOp::LAND, CK_INT},
};
// Passed with the array to CTablePath, so an instruction added to the list takes part in the
// comparison without another change.
constexpr std::size_t INLINED = std::size(s_inlined);

// What a run leaves, with local-area addresses as offsets so two contexts compare.
struct SOutcome
{
  // A failed run is an outcome like any other: both paths must fail at the same instruction and
  // leave the same stacks.
  bool ok = false;
  std::int32_t ip = 0;
  std::int32_t argTop = 0;
  std::int32_t localTop = 0;
  // Value and kind of each operand, bottom first. The type pointer is left out, since array types
  // belong to one context and their addresses differ between two runs.
  std::vector<std::pair<std::uint64_t, std::uint8_t>> operands;
  std::vector<std::string> messages;

  bool operator==(const SOutcome&) const = default;
};

// Runs the module on a new VM and a new instance, so no stack, variable or message of one run
// reaches the next. The module itself is shared, and what a run stores in its instructions stays
// there for the following run.
SOutcome runOnce(CCodeModule& module, std::int32_t start, const std::vector<SExpCell>& args)
{
  CExpVM vm;
  CExeInst instance(&module);
  SOutcome outcome;
  outcome.ok = vm.execute(&module, &instance, start, args.data(), std::int32_t(args.size()));
  const SVMContext& ctx = *vm.context();
  outcome.ip = ctx.m_IP;
  outcome.argTop = ctx.m_ArgTop;
  outcome.localTop = ctx.m_LocalTop;
  // The local area lies inside the context, so its address changes with each VM. A value that
  // points into it, say m_Local + 8, is recorded as 8, while a value outside the range stays as it
  // is.
  const auto local = std::uint64_t(reinterpret_cast<std::uintptr_t>(ctx.m_Local));
  for (std::int32_t i = 0; i < ctx.m_OperandCount; ++i)
  {
    std::uint64_t value = ctx.m_Operands[i].value;
    if (value >= local && value < local + SVMContext::LOCAL_BYTES)
      value -= local;
    outcome.operands.emplace_back(value, ctx.m_Operands[i].kind);
  }
  // Copied while the VM still exists, as it ends with this function.
  outcome.messages = vm.messages();
  return outcome;
}

// One program text for both paths. The expected result is not written down, because the second run
// is measured against the first.
struct SProgram
{
  const char* name;
  const char* text;
  const char* function; // run from this function's entry with two int arguments, or from 0
};

// Programs that succeed stand beside programs that must stop, such as a division by zero, a
// missing operand or an endless loop, since an inline path has to fail exactly as its handler
// does. The first one computes 7 * 3 = 21, 21 - 4 = 17, 17 + 5 = 22, 22 / 2 = 11 and 11 % 5 = 1.
const SProgram s_programs[] = {
  {"constants and arithmetic", "LDI_I 7\nLDI_I 3\nMUL drop=1\nLDI_I 4\nSUB drop=1\nLDI_I 5\nADD drop=1\n"
                               "LDI_I 2\nDIV drop=1\nLDI_I 5\nMOD drop=1\n", nullptr},
  {"comparisons and logic", "LDI_I 1\nLDI_I 2\nLESS drop=1\nLDI_I 3\nLDI_I 3\nLESSEQ drop=1\nLDI_I 4\nLDI_I 3\n"
                            "GATE drop=1\nLDI_I 2\nLDI_I 3\nGATEEQ drop=1\nEQUAL drop=1\nNOTEQUAL drop=1\n"
                            "LDI_I 0\nLOR drop=1\nLDI_I 1\nLAND drop=1\n", nullptr},
  {"bits and shifts", "LDI_I 12\nLDI_I 10\nAND drop=1\nLDI_I 1\nOR drop=1\nLDI_I 15\nXOR drop=1\nLDI_I 65\n"
                      "ASL drop=1\nLDI_DW 0xFFFFFFFF\nLDI_I 4\nASR drop=1\nLDI_I -8\nLDI_I 1\nASR drop=1\n", nullptr},
  {"division by zero", "LDI_I 7\nLDI_I 0\nDIV drop=1\n", nullptr},
  {"remainder by zero", "LDI_I 7\nLDI_I 0\nMOD drop=1\n", nullptr},
  {"the most negative word by -1", "LDI_I 1\nLDI_I 63\nASL drop=1\nLDI_I -1\nDIV drop=1\nLDI_I 1\nLDI_I 63\n"
                                  "ASL drop=1\nLDI_I -1\nMOD drop=1\n", nullptr},
  {"mixed kinds fall back", "LDI_I 7\nLDI_F 1.5\nADD drop=1\nLDI_B 200\nLDI_I 3\nMUL drop=1\n", nullptr},
  {"too few operands", "LDI_I 7\nADD drop=1\n", nullptr},
  {"counting loop", R"(
  SP_STORE
  LDI_I 0
  REFERENCE local i
  ASSIGN drop=2 init
loop:
  LDS 1
  LDI_I 20
  LESS drop=1
  BRZ_ER @done
  LDS 1
  PRE_INC drop=1
  LD_STACK 1
  PRE_INC
  REDUCE_EP
  JUMP @loop
done:
  LDS 1
  SP_RESTORE 0
)", nullptr},
  {"assignment keeps its value", "SP_STORE\nLDI_I 4\nREFERENCE local i\nASSIGN drop=2 init\nLDI_I 9\nLDS 1\n"
                                 "ASSIGN drop=1\nLDS 1\nPRE_INC\n", nullptr},
  {"calls and returns", R"(
  JUMP @end
func add a b +ret
  LDS 2
  LDS 3
  ADD drop=1
  RET 1
end
func none
  RET 0
end
end:
  LDI_I 4
  PUSH_ARG
  LDI_I 3
  PUSH_ARG
  CALL add
  ADD_SP 2
  CALL none
  LDI_F 2.5
  PUSH_ARG
  ADD_SP 1
)", nullptr},
  {"a function entered from the host", "JUMP @end\nfunc add a b +ret\nLDS 2\nLDS 3\nSUB drop=1\nRET 1\nend\nend:\n",
   "add"},
  {"a return without a record", "RET 0\n", nullptr},
  {"a frame restore without a frame", "SP_RESTORE 0\n", nullptr},
  {"stack slots outside the stack", "LDS -2000\n", nullptr},
  {"arrays and pointers", R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 4
  CREATE_ARRAY dims=1
  LDI_I 11
  LDS 1
  LDI_I 2
  ARRAYRESOLVE drop=1
  ASSIGN drop=2
  LDS 1
  LDI_I 2
  ARRAYRESOLVE drop=1
  LDS 1
  LDI_I 4
  ARRAYRESOLVE drop=1
)", nullptr},
  {"a negative index", "SP_STORE\nREFERENCE gvar TINT\nREFERENCE local a\nLDI_I 4\nCREATE_ARRAY dims=1\nLDS 1\n"
                       "LDI_I -1\nARRAYRESOLVE drop=1\n", nullptr},
  {"a null pointer", "LDI_I 0\nREFERENCE gvar TINT\nADDRESS\nRCAST drop=1\nLDI_I 1\nARRAYRESOLVE drop=1\n", nullptr},
  {"through a pointer", "REFERENCE gvar STR_SZ\nADDRESS\nLDI_I 0\nARRAYRESOLVE drop=1\n", nullptr},
  {"an endless loop", "loop:\nJUMP @loop\n", nullptr},
};
} // namespace

// Runs each program inline first and through the table second, then compares the two outcomes
// field by field, so a failure names the field as well as the program.
TEST(InlineDifferential, InlineAndTablePathsAgree)
{
  // Small enough to end the endless loop quickly. Both paths must also count alike, or they would
  // stop with different states.
  const CBudgetScope budget(500);
  // The counter is static, so it is cleared here to make the last check count this test's runs
  // alone.
  CTablePath::forwarded() = 0;
  for (const SProgram& program : s_programs)
  {
    SCOPED_TRACE(program.name);
    CTestCompiler compiler;
    CCodeModule module(&compiler);
    std::string error;
    ASSERT_TRUE(assembleModule(module, std::string("source test.c\n") + program.text, &error)) << error;
    const std::int32_t start = program.function ? module.findFunction(program.function, -1) : 0;
    // 9 and 4 differ and the function subtracts, so a mix-up of the two arguments would change the
    // result from 5 to -5 or back.
    const std::vector<SExpCell> args = program.function
                                         ? std::vector<SExpCell>{SExpCell{9, CK_INT, nullptr}, SExpCell{4, CK_INT, nullptr}}
                                         : std::vector<SExpCell>{};
    const SOutcome inlined = runOnce(module, start, args);
    SOutcome table;
    {
      // Lives for this block only, so the first run of the next program takes the inline path
      // again.
      const CTablePath path(s_inlined, INLINED);
      table = runOnce(module, start, args);
    }
    EXPECT_EQ(inlined.ok, table.ok);
    EXPECT_EQ(inlined.ip, table.ip);
    EXPECT_EQ(inlined.argTop, table.argTop);
    EXPECT_EQ(inlined.localTop, table.localTop);
    EXPECT_EQ(inlined.operands, table.operands);
    EXPECT_EQ(inlined.messages, table.messages);
  }
  EXPECT_GT(CTablePath::forwarded(), 500); // the second runs went through the table
}
