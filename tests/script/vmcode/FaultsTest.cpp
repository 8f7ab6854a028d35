// Crash probes of the machine operations and operators, the instruction budget, and the
// operations the other tests leave out.
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/Typedef.h"
#include "tests/script/vmcode/VmFixture.h"

#include <gmock/gmock.h>

#include <cstring>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace
{
// A function that returns a function reference, and a call of what it returned.
const char* const s_returnedReference = R"(
  JUMP @end
func f +ret
  LDI_I 7
  RET 1
end
func g +ret
  REFERENCE lfunc f
  RET 1
end
end:
  CALL g
  FUNC_CALL argc=0
)";

// An int pointer holding 0.
const char* const s_nullIntPointer = R"(
  LDI_I 0
  REFERENCE gvar TINT
  ADDRESS
  RCAST drop=1
)";

std::uintptr_t addressOf(const SExpCell& cell)
{
  return std::uintptr_t(cell.value);
}
} // namespace

TEST_F(VmFixture, AReturnedFunctionReferenceIsNotCopiedAsAValue)
{
  load(s_returnedReference);
  SExpCell result;
  EXPECT_FALSE(run(&result));
  EXPECT_THAT(vm.messages(), Contains(HasSubstr("failed function call 'f()'")));
}

TEST_F(VmFixture, NullPointerAccessIsReported)
{
  struct SCase
  {
    const char* access;
    const char* message;
  };
  const SCase cases[] = {
    {"LDI_I 0\nARRAYRESOLVE drop=1\n", "NULL pointer access"},
    {"LDI_I 3\nARRAYRESOLVE drop=1\n", "NULL pointer access"},
    {"DEREF\n", "NULL pointer access"},
    {"REFERENCE member x\nPTR_ACCESS drop=1\n", "NULL pointer access"},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.access);
    module.editCode().clear();
    load(std::string(s_nullIntPointer) + c.access);
    EXPECT_FALSE(run(nullptr));
    std::string messages;
    vm.flushErrors(true, &messages); // each case's message stands alone
    EXPECT_THAT(messages, HasSubstr(c.message));
  }
}

TEST(Typedef, NoElementBehindANullPointer)
{
  auto pointer = makePointerType(makeIntType());
  SExpCell cell{0, CK_OBJECT, pointer.get()};
  EXPECT_EQ(pointer->getElement(cell, 2), nullptr);
  std::uint64_t variable = 0; // a pointer variable holding null
  SExpCell byReference{addressValue(&variable), CK_OBJECT | CK_BYREF, pointer.get()};
  EXPECT_EQ(pointer->getElement(byReference, 0), nullptr);
}

TEST_F(VmFixture, DerefReadsThroughAPointer)
{
  load("REFERENCE gvar STR_SZ\nADDRESS\nDEREF\n");
  EXPECT_EQ(runInt(), 256);
}

TEST_F(VmFixture, AScalarsStaleTypeDoesNotMakeItAPointer)
{
  // The float is pushed into the slot a pointer left; it must not count as a second pointer.
  for (const char* op : {"SUB", "ADD"})
  {
    SCOPED_TRACE(op);
    module.editCode().clear();
    load(std::string("REFERENCE gvar TINT\nADDRESS\nREFERENCE gvar TINT\nADDRESS\nREDUCE_EP\nLDI_F 1.5\n") + op +
         " drop=1\n");
    EXPECT_FALSE(run(nullptr));
    EXPECT_THAT(vm.messages(), Contains(HasSubstr("unsupported operator")));
  }
}

TEST_F(VmFixture, LocalsAreAlignedToTheirType)
{
  // A char local leaves the area's top at 1; the double after it must still start at 8.
  load(R"(
  SP_STORE
  LDI_C 1
  REFERENCE local c
  ASSIGN drop=2 init
  LDI_D 2.5
  REFERENCE local d
  ASSIGN drop=2 init
  LDS 1
  ADDRESS
)");
  SExpCell result;
  ASSERT_TRUE(run(&result)) << lastMessage();
  EXPECT_EQ(addressOf(result) % 8, 0u);
  double d = 0;
  std::memcpy(&d, reinterpret_cast<const void*>(addressOf(result)), sizeof(d));
  EXPECT_EQ(d, 2.5);
}

TEST_F(VmFixture, LocalAreaAllocationsAreAlignedAndBounded)
{
  SVMContext& ctx = context();
  ctx.m_LocalTop = 1;
  void* eight = ctx.allocLocal(4, 1);
  EXPECT_EQ(static_cast<std::uint8_t*>(eight) - ctx.m_Local, 8);
  void* sixteen = ctx.allocLocal(12, 16);
  EXPECT_EQ(static_cast<std::uint8_t*>(sixteen) - ctx.m_Local, 16);
  EXPECT_EQ(ctx.m_LocalTop, 28);
  ctx.m_LocalTop = SVMContext::LOCAL_BYTES - 16;
  EXPECT_NE(ctx.allocLocal(15, 8), nullptr); // ends at 16383
  ctx.m_LocalTop = SVMContext::LOCAL_BYTES - 16;
  EXPECT_EQ(ctx.allocLocal(16, 8), nullptr); // would reach 16384
  ctx.m_LocalTop = 0;
}

TEST_F(VmFixture, AMillionTurnLoopRunsUnderTheDefaultBudget)
{
  load(countingLoop(1000000));
  EXPECT_EQ(runInt(), 1000000) << lastMessage();
}

TEST_F(VmFixture, AnEndlessLoopEndsUnderTheDefaultBudget)
{
  load("loop:\nJUMP @loop\n");
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(vm.messages(), Contains(HasSubstr("instruction budget exceeded")));
}

namespace
{
CTestCompiler* s_nestedCompiler = nullptr;

// A native that runs a loop of 10 turns on a VM of its own, as a host callback may.
bool runNestedVm(SExpCell*, std::int32_t, SExpCell* result, SVMContext*)
{
  CCodeModule nested(s_nestedCompiler);
  if (!assembleModule(nested, "source nested.c\n" + countingLoop(10)))
    return false;
  CExeInst instance(&nested);
  CExpVM vm;
  setCellInt(*result, vm.execute(&nested, &instance, 0, nullptr, 0) ? 1 : 0);
  return true;
}
} // namespace

TEST_F(VmFixture, ANestedVmDoesNotRestartItsCallersBudget)
{
  const CBudgetScope budget(1000);
  s_nestedCompiler = &compiler;
  ASSERT_GE(compiler.registry()->registerFunction("test_nested", runNestedVm, ""), 0);
  // 20,000 turns spend 20,000 units: the run must end although every turn runs another VM.
  load(countingLoop(20000, "REFERENCE gfunc test_nested\nFUNC_CALL argc=0 drop=1\n"));
  SExpCell result;
  EXPECT_FALSE(run(&result));
  EXPECT_THAT(vm.messages(), Contains(HasSubstr("instruction budget exceeded")));
}

TEST_F(VmFixture, LdStackLoadsAnArgumentSlot)
{
  const SExpCell args[2] = {SExpCell{5, CK_INT, nullptr}, SExpCell{9, CK_INT, nullptr}};
  load("JUMP @end\nfunc second a b +ret\nLD_STACK 3\nRET 1\nend\nend:\n");
  SExpCell result;
  ASSERT_TRUE(vm.call(&instance, module.findFunction("second", 2), &result, args, 2)) << lastMessage();
  EXPECT_EQ(result.value, 9u);
}

TEST_F(VmFixture, SpepRestoreStoreEndsTheRunWithoutLevels)
{
  load("SP_STORE\nLDI_I 1\nSPEP_RESTORE_STORE\n");
  EXPECT_FALSE(run(nullptr));
  EXPECT_TRUE(vm.messages().empty());
}

TEST_F(VmFixture, TwoDimensionalArraysAndTheirCache)
{
  // int a[2][3]: dimension 2 pushed first, so 3 is the top and the outermost count.
  const char* const declare = R"(
  SP_STORE
  REFERENCE gvar TINT
  REFERENCE local a
  LDI_I 2
  LDI_I 3
  CREATE_ARRAY dims=2
  LDS 1
  SIZEOF
)";
  load(declare);
  EXPECT_EQ(runInt(), 24);
  const std::uint64_t cached = module.code()[5].arg;
  EXPECT_NE((cached >> 16) & 0xFFFF, 0u); // the slot is kept in the instruction
  const std::size_t types = context().m_ArrayTypes.size();
  EXPECT_EQ(runInt(), 24);
  EXPECT_EQ(context().m_ArrayTypes.size(), types);
  EXPECT_EQ(module.code()[5].arg, cached);
  CCTypedef* outer = asTypedef(context().m_ArrayTypes[types - 1].type.get());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->count(), 3);
  ASSERT_NE(asTypedef(outer->base().get()), nullptr);
  EXPECT_EQ(asTypedef(outer->base().get())->count(), 2);

  module.editCode().clear();
  std::string nine = "SP_STORE\nREFERENCE gvar TINT\nREFERENCE local b\n";
  for (int i = 0; i < 9; ++i)
    nine += "LDI_I 1\n";
  load(nine + "CREATE_ARRAY dims=9\n");
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(vm.messages(), Contains(HasSubstr("can not create an array 'b'")));
}

TEST_F(VmFixture, AHostTypeWithoutSharedOwnerFailsInsteadOfThrowing)
{
  // A type made on the stack cannot be shared by derived pointer or array types.
  CCStruct onStack("onstack");
  onStack.addField(makeIntType(), makeHashedName("x"));
  std::int32_t storage = 0;
  SExpCell cell{addressValue(&storage), CK_OBJECT | CK_BYREF, &onStack};
  instance.addInstanceRecord(1, &cell);
  struct SCase
  {
    const char* text;
    const char* message;
  };
  const SCase cases[] = {
    {"LD_INST 0\nADDRESS\n", "C lvalue is expected"},
    {"SP_STORE\nLD_INST 0\nREFERENCE local a\nLDI_I 2\nCREATE_ARRAY dims=1\n", "can not create an array 'a'"},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.text);
    module.editCode().clear();
    load(c.text);
    bool ok = true;
    EXPECT_NO_THROW(ok = run(nullptr));
    EXPECT_FALSE(ok);
    EXPECT_THAT(vm.messages(), Contains(HasSubstr(c.message)));
  }
}

TEST_F(VmFixture, PtrAccessReachesAMemberThroughAPointer)
{
  // struct Point { int x; } p; (&p)->x = 5;
  load(R"(
  REFERENCE const "Point"
  STRUCT_BEGIN
  REFERENCE gvar TINT
  PUSH_ARG
  REFERENCE const "x"
  STRUCT_MEM 1
  ADD_SP 1
  STRUCT_END
  LDI_I 5
  LD_INST 0
  ADDRESS
  REFERENCE member x
  PTR_ACCESS drop=1
  ASSIGN drop=1
)");
  EXPECT_EQ(runInt(), 5);
  std::int32_t stored = 0;
  std::memcpy(&stored, cellAddress<const void>(*instance.instances().at(0).cell), sizeof(stored));
  EXPECT_EQ(stored, 5);
}
