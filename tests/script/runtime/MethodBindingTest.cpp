/*
 * Tests how C++ member functions are bound to a script struct type and called with cells. A call
 * has two halves: looking up the method pushes the object pointer on the context, and the
 * arguments follow on a separate stack that grows downwards. The binding then takes the object
 * pointer, fills in defaults, converts each cell to the C++ parameter type and turns the result
 * back into a cell. The tests check both stacks after calls, as a leftover on either would upset
 * the next call.
 */
#include "script/runtime/ExpVM.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/VMContext.h"
#include "tests/script/support/TestCells.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The sample host struct: three floats, "length" and "sum" (second parameter defaults to 10).
struct STStruct
{
  float x = 0;
  float y = 0;
  float z = 0;

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  float sum(float a, float b) { return x + a + b; }
  STStruct& self() { return *this; }
  bool positive(int v) { return v > 0; }
  std::uint32_t mask(std::uint32_t v) { return v | 0x80000000u; }
  // Negative, to show that a char result is sign-extended in its cell.
  char letter() const { return char(-3); }
  const char* label() const { return "tstruct"; }
  // Returns -1 for null, so a test can tell a missing text from an empty one.
  int textLength(const char* text) const { return text ? int(std::strlen(text)) : -1; }
};

// A free function can act as a method too; it gets the object as an untyped pointer in front of
// the arguments.
float scaled(void* object, float factor)
{
  return static_cast<STStruct*>(object)->x * factor;
}

class MethodBinding : public ::testing::Test
{
protected:
  MethodBinding()
  {
    m_Type = std::make_shared<CCStruct>("tstruct");
    m_Type->addField(makeFloatType(), makeHashedName("x"));
    m_Type->addField(makeFloatType(), makeHashedName("y"));
    m_Type->addField(makeFloatType(), makeHashedName("z"));
    // The default is an int cell although the parameter is a float, so defaults must pass through
    // the same conversion as given arguments.
    m_Sum = std::make_shared<CDirectStructMethod<STStruct, float, float, float>>("tstruct::sum", &STStruct::sum,
                                                                                 std::vector<SExpCell>{intCell(10)});
    m_Type->addMember(nullptr, makeHashedName("sum"), m_Sum);
    m_Type->addMember(nullptr, makeHashedName("length"),
                      std::make_shared<CDirectStructMethodC<STStruct, float>>("tstruct::length", &STStruct::length));
  }

  // What the interpreter does for object.method(args...): find the method, push the arguments.
  CMethodRef* prepare(const char* method, std::initializer_list<SExpCell> args)
  {
    SExpCell cell{addressValue(&m_Object), CK_OBJECT | CK_BYREF, m_Type.get()};
    EXPECT_TRUE(m_Type->findMember(m_Ctx, cell, makeHashedName(method)));
    EXPECT_EQ(cell.kind, CK_REF | CK_BYREF);
    // Pushed last to first, because the stack grows towards index 0. For sum(2, 3) the 3 goes in
    // first and the 2 below it, so the arguments read in their natural order from the top upwards.
    for (auto it = std::rbegin(args); it != std::rend(args); ++it)
      EXPECT_TRUE(m_Ctx->pushArgument(*it));
    return cellAddress<CMethodRef>(cell);
  }

  // m_ArgTop is the next free slot, so the first argument lies one above it.
  SExpCell* args() { return &m_Ctx->m_Args[m_Ctx->m_ArgTop + 1]; }

  CExpVM m_VM;
  // Must stay below m_VM: members are initialised in declaration order and this pointer comes from
  // the VM.
  SVMContext* m_Ctx = m_VM.context();
  std::shared_ptr<CCStruct> m_Type;
  std::shared_ptr<CMethodRef> m_Sum;
  STStruct m_Object{1, 2, 2};
};
} // namespace

TEST_F(MethodBinding, MethodReferenceIdentity)
{
  EXPECT_EQ(m_Sum->name().text, "tstruct::sum");
  EXPECT_EQ(m_Sum->name().hash, makeHashedName("tstruct::sum").hash);
  EXPECT_EQ(m_Sum->getKind(), 1);
  EXPECT_EQ(m_Sum->getScopeClass(), 1);
  EXPECT_TRUE(m_Sum->isCallable());
  // The reference reports a foreign name as known but creates nothing for it, and it has no value
  // to read: it can only be called.
  EXPECT_TRUE(m_Sum->isKnown(makeHashedName("x")));
  EXPECT_EQ(m_Sum->create(nullptr, makeHashedName("x")), nullptr);
  SExpCell out;
  EXPECT_FALSE(m_Sum->getValue(&out, m_Ctx));
}

TEST_F(MethodBinding, DefaultsFillMissingTrailingArguments)
{
  struct SCase
  {
    std::initializer_list<SExpCell> args;
    bool accepted;
    float result;
  };
  // The object's x is 1, so sum(2) gives 1 + 2 + 10 = 13 and sum(2, 3) gives 6. With no arguments
  // the first parameter has nothing to fall back on, and a third argument is one too many; both
  // are refused.
  const SCase cases[] = {
    {{floatCell(2.0f)}, true, 13.0f},
    {{floatCell(2.0f), intCell(3)}, true, 6.0f},
    {{}, false, 0.0f},
    {{floatCell(1.0f), floatCell(1.0f), floatCell(1.0f)}, false, 0.0f},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.args.size());
    const std::int32_t topBefore = m_Ctx->m_ArgTop;
    CMethodRef* method = prepare("sum", c.args);
    const std::int32_t topWithArgs = m_Ctx->m_ArgTop;
    SExpCell result;
    EXPECT_EQ(method->call(args(), std::int32_t(c.args.size()), &result, m_Ctx), c.accepted);
    if (c.accepted)
    {
      EXPECT_EQ(result.kind, CK_FLOAT);
      EXPECT_EQ(cellFloatBits(result), c.result);
    }
    EXPECT_EQ(m_Ctx->m_ArgTop, topWithArgs); // defaults removed again
    EXPECT_EQ(m_Ctx->nextArgument(), nullptr); // the object pointer was taken either way
    // The call takes off only the defaults it added. The given arguments are still on the stack,
    // and removing them is the caller's job.
    m_Ctx->m_ArgTop = topBefore;
  }
}

TEST_F(MethodBinding, RefusesWithoutObjectOrRoomForDefaults)
{
  SExpCell result;
  SExpCell arg = floatCell(1.0f);
  // No lookup came before this call, so no object pointer is waiting and the method can't run.
  EXPECT_FALSE(m_Sum->call(&arg, 1, &result, m_Ctx));

  // The lookup supplies an object pointer, so the refusal below can only come from the lack of
  // room.
  prepare("sum", {});
  m_Ctx->m_ArgTop = -1; // argument stack full: the default cannot be inserted
  const SExpCell given = floatCell(2.0f);
  m_Ctx->m_Args[0] = given;
  EXPECT_FALSE(m_Sum->call(&m_Ctx->m_Args[0], 1, &result, m_Ctx));
  EXPECT_EQ(m_Ctx->m_ArgTop, -1);
}

TEST_F(MethodBinding, ConstAndStaticBindings)
{
  CMethodRef* length = prepare("length", {});
  SExpCell result;
  ASSERT_TRUE(length->call(args(), 0, &result, m_Ctx));
  EXPECT_EQ(cellFloatBits(result), 3.0f);

  CDirectStructMStatic<float, float> scale("tstruct::scale", &scaled);
  // This binding is called without a lookup, so the test pushes the object pointer itself. The int
  // 4 is converted to float and multiplied by x = 1.
  m_Ctx->pushObjectPointer(&m_Object);
  SExpCell factor = intCell(4);
  ASSERT_TRUE(scale.call(&factor, 1, &result, m_Ctx));
  EXPECT_EQ(cellFloatBits(result), 4.0f);
}

TEST_F(MethodBinding, ResultConversions)
{
  SExpCell result;
  // Stands in for the lookup by pushing the object pointer before each call, and resets the result
  // so that a value from the previous call can't pass a check.
  auto call = [&](CMethodRef& method, std::initializer_list<SExpCell> args) {
    m_Ctx->pushObjectPointer(&m_Object);
    std::vector<SExpCell> cells(args);
    result = SExpCell{};
    EXPECT_TRUE(method.call(cells.data(), std::int32_t(cells.size()), &result, m_Ctx));
  };

  // A returned struct reference isn't handed to the script as an object; it becomes an unsigned
  // char 1, just as a true bool does.
  CDirectStructMethod<STStruct, STStruct&> self("t::self", &STStruct::self);
  call(self, {});
  EXPECT_EQ(result.kind, CK_CHAR | CK_UNSIGNED);
  EXPECT_EQ(result.value, 1u);

  CDirectStructMethod<STStruct, bool, int> positive("t::positive", &STStruct::positive);
  call(positive, {floatCell(2.5f)});
  EXPECT_EQ(result.kind, CK_CHAR | CK_UNSIGNED);
  EXPECT_EQ(result.value, 1u);

  CDirectStructMethod<STStruct, std::uint32_t, std::uint32_t> mask("t::mask", &STStruct::mask);
  call(mask, {intCell(1)});
  EXPECT_EQ(result.kind, CK_INT | CK_UNSIGNED);
  // The top bit is set, but the unsigned result must not be sign-extended into the upper half of
  // the cell.
  EXPECT_EQ(result.value, 0x80000001u);

  CDirectStructMethodC<STStruct, char> letter("t::letter", &STStruct::letter);
  call(letter, {});
  EXPECT_EQ(result.kind, CK_CHAR);
  EXPECT_EQ(std::int64_t(result.value), -3);

  CDirectStructMethodC<STStruct, const char*> label("t::label", &STStruct::label);
  call(label, {});
  char* text = nullptr;
  ASSERT_TRUE(cellToCharPtr(result, &text));
  EXPECT_STREQ(text, "tstruct");

  CDirectStructMethodC<STStruct, int, const char*> textLength("t::textLength", &STStruct::textLength);
  SExpCell textCell;
  makeConstCharPtrCell("abcd", &textCell);
  call(textLength, {textCell});
  EXPECT_EQ(result.value, 4u);
  // An int cell can't be read as text. The call still succeeds and the method receives a null
  // pointer, hence the -1.
  call(textLength, {intCell(5)});
  EXPECT_EQ(std::int64_t(result.value), -1);
}
