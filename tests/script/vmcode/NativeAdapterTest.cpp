// Free C++ functions as natives, called from assembled code, and the one set of conversion rules
// that natives, bound methods and object functions share.
#include "script/runtime/ExpDataContext.h"
#include "script/runtime/ExpNative.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "tests/script/support/TestCells.h"
#include "tests/script/vmcode/VmFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace
{
// Three packed floats, 12 bytes in all. The order x, y, z has to match the order in which vec3Type
// adds its fields, because a test copies the struct straight out of VM memory.
struct SVec3
{
  float x;
  float y;
  float z;
};

CCBaseType* vec3Type()
{
  // Built on the first call and kept by the static shared pointer, so the raw pointer handed out
  // stays valid. Each call returns the same address, which lets a test compare types by pointer.
  static const PCBaseType s_type = [] {
    auto type = std::make_shared<CCStruct>("Vec3");
    for (const char* name : {"x", "y", "z"})
      type->addField(makeFloatType(), makeHashedName(name));
    return type;
  }();
  return s_type.get();
}
} // namespace

// The anonymous namespace is closed before this point because a specialization has to sit in a
// namespace that encloses the template. It also has to be seen before the adapters for makeVec3
// and length are instantiated.
template <>
struct TExpStructType<SVec3>
{
  static CCBaseType* get() { return vec3Type(); }
};

namespace
{
float length(const SVec3& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

SVec3 makeVec3(float x, float y, float z)
{
  return SVec3{x, y, z};
}

// A void native leaves the same int 1 whatever it did, so this counter is the proof that touch
// really ran.
int s_calls = 0;
void touch()
{
  ++s_calls;
}

// The top bit of 32 is set, so a result widened through a signed int would show up as
// 0xFFFFFFFF80000000 in the 64-bit cell value.
std::uint32_t highBit()
{
  return 0x80000000u;
}

double half(double d)
{
  return d / 2;
}

int depth(SVMContext* ctx, int add)
{
  return ctx->m_SaveDepth + add;
}

// Arguments are pushed last first: z = 0, y = 4, then x = 3. ADD_SP 3 takes the three arguments
// off again after the call. The text ends in a newline so that a test can append more
// instructions.
const char* const s_makeVec3 = R"(
  LDI_F 0.0
  PUSH_ARG
  LDI_F 4.0
  PUSH_ARG
  LDI_F 3.0
  PUSH_ARG
  REFERENCE gfunc test_vec3
  FUNC_CALL argc=3
  ADD_SP 3
)";

class NativeAdapter : public VmFixture
{
protected:
  // Both names have to be registered before a test loads code that refers to them. A negative
  // result means the registration failed and ends the test there.
  void SetUp() override
  {
    CBuiltinRegistry& registry = *compiler.registry();
    ASSERT_GE(registerExpNative<&makeVec3>(registry, "test_vec3", "x,y,z"), 0);
    ASSERT_GE(registerExpNative<&length>(registry, "test_length", "v"), 0);
  }
};
} // namespace

TEST_F(NativeAdapter, AStructResultLivesAlignedInTheLocalArea)
{
  context().m_LocalTop = 0;
  // The char local is made before the call so that the struct does not start on a free area that
  // happens to be aligned already.
  load(std::string("SP_STORE\nLDI_C 1\nREFERENCE local c\nASSIGN drop=2 init\n") + s_makeVec3);
  SExpCell result;
  ASSERT_TRUE(run(&result)) << lastMessage();
  const auto* address = cellAddress<const std::uint8_t>(result);
  EXPECT_EQ(result.kind, CK_OBJECT | CK_BYREF);
  EXPECT_EQ(result.type, vec3Type());
  EXPECT_GE(address, context().m_Local);
  EXPECT_LT(address, context().m_Local + SVMContext::LOCAL_BYTES);
  EXPECT_EQ(std::uintptr_t(address) % 8, 0u); // after the one-byte char
  // The result cell holds an address, not the floats, so the bytes are copied out before they are
  // compared.
  SVec3 v{};
  std::memcpy(&v, address, sizeof(v));
  EXPECT_EQ(v.x, 3.0f);
  EXPECT_EQ(v.y, 4.0f);
}

TEST_F(NativeAdapter, AConstReferenceParameterTakesTheStruct)
{
  // The struct result of the first call becomes the only argument of the second. With 3, 4 and 0
  // the length is sqrt(9 + 16 + 0), exactly 5, so an exact comparison works.
  load(std::string(s_makeVec3) + "PUSH_ARG\nREFERENCE gfunc test_length\nFUNC_CALL argc=1\nADD_SP 1\n");
  SExpCell result;
  ASSERT_TRUE(run(&result)) << lastMessage();
  EXPECT_EQ(result.kind, CK_FLOAT);
  EXPECT_EQ(cellFloatBits(result), 5.0f);
}

TEST_F(NativeAdapter, OtherArgumentsAndCountsFailTheCall)
{
  load("LDI_I 3\nPUSH_ARG\nREFERENCE gfunc test_length\nFUNC_CALL argc=1\n");
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(vm.messages(), Contains(HasSubstr("failed function call 'test_length(int)'")));
  // The first program is cleared out before the second is loaded, so the failure that follows
  // belongs to the call with no arguments.
  module.editCode().clear();
  load("REFERENCE gfunc test_length\nFUNC_CALL argc=0\n");
  EXPECT_FALSE(run(nullptr));
}

TEST_F(NativeAdapter, AFullLocalAreaFailsAStructResult)
{
  SExpCell args[3] = {floatCell(1), floatCell(2), floatCell(3)};
  SExpCell result;
  // Eight bytes are left while the struct needs twelve. The three float arguments are valid, so
  // lack of room is what has to fail the call.
  context().m_LocalTop = SVMContext::LOCAL_BYTES - 8;
  EXPECT_FALSE(expNative<&makeVec3>(args, 3, &result, &context()));
  context().m_LocalTop = 0;
}

TEST(BindingRules, ResultsFollowOneTable)
{
  SVMContext ctx;
  // Starts at 99 so that an adapter that succeeds without writing its result is noticed.
  SExpCell result = intCell(99);
  SExpCell two = doubleCell(5.0);
  ASSERT_TRUE(expNative<&touch>(nullptr, 0, &result, &ctx));
  EXPECT_EQ(s_calls, 1);
  EXPECT_EQ(result.kind, CK_INT);
  EXPECT_EQ(result.value, 1u); // void gives the int 1
  ASSERT_TRUE(expNative<&highBit>(nullptr, 0, &result, &ctx));
  EXPECT_EQ(result.kind, CK_INT | CK_UNSIGNED);
  EXPECT_EQ(result.value, 0x80000000u);
  ASSERT_TRUE(expNative<&half>(&two, 1, &result, &ctx));
  EXPECT_EQ(result.kind, CK_DOUBLE);
  EXPECT_EQ(cellDoubleBits(result), 2.5);
  SExpCell one = intCell(1);
  // One cell is passed for two parameters, as the adapter supplies the context itself. The result
  // 2 is the save depth 1 of a new context plus the argument 1.
  ASSERT_TRUE(expNative<&depth>(&one, 1, &result, &ctx));
  EXPECT_EQ(result.value, 2u); // the context comes first, the cells after it
}

namespace
{
struct SCounter
{
  int n = 0;
  void bump() { ++n; }
  std::uint32_t mask() { return 0xFFFFFFFFu; }
};
} // namespace

TEST(BindingRules, MethodsAndObjectFunctionsShareThem)
{
  CExpVM vm;
  SVMContext* ctx = vm.context();
  SCounter counter;
  CDirectStructMethod<SCounter, void> bump("counter::bump", &SCounter::bump);
  CDirectStructMethod<SCounter, std::uint32_t> mask("counter::mask", &SCounter::mask);
  SExpCell result = intCell(7);
  // A bound method finds its object through the context, so the pointer is pushed before each of
  // the two calls.
  ctx->pushObjectPointer(&counter);
  ASSERT_TRUE(bump.call(nullptr, 0, &result, ctx));
  EXPECT_EQ(counter.n, 1);
  EXPECT_EQ(result.value, 1u);
  ctx->pushObjectPointer(&counter);
  ASSERT_TRUE(mask.call(nullptr, 0, &result, ctx));
  EXPECT_EQ(result.kind, CK_INT | CK_UNSIGNED);
  EXPECT_EQ(result.value, 0xFFFFFFFFu);

  // Here the object is bound in the constructor, so nothing is pushed. The result still has to be
  // unsigned and zero-extended, as with the bound method.
  SimulationSystem::CExpDataContext::CDirectFunc<SCounter, std::uint32_t> objectMask(&counter, &SCounter::mask);
  ASSERT_TRUE(objectMask.call(nullptr, nullptr, 0, &result, ctx));
  EXPECT_EQ(result.kind, CK_INT | CK_UNSIGNED);
  EXPECT_EQ(result.value, 0xFFFFFFFFu);
}
