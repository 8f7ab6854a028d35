/*
 * Tests the struct type of the script runtime: field layout, member lookup, type hashes,
 * assignment and cloning. Adding a field fixes its offset at once and updates size and alignment,
 * while methods are listed among the members but take no space. Member access rewrites a cell in
 * place, either moving it to a field's address and type or turning it into a method reference with
 * the object pushed on the context. The final test covers the derived types that a context caches
 * and the limit of its object pointer stack.
 */
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
SHashedName structNameOf(const char* text)
{
  return makeHashedName(text);
}

// Fields are named m0, m1 and so on by position; the lookup test relies on these names.
std::shared_ptr<CCStruct> makeStruct(const char* name, const std::vector<PCBaseType>& fields)
{
  auto type = std::make_shared<CCStruct>(name);
  int i = 0;
  for (const auto& field : fields)
    EXPECT_TRUE(type->addField(field, structNameOf(("m" + std::to_string(i++)).c_str())));
  return type;
}

// Any non-null method record will do: the struct only stores and hands out its address.
std::shared_ptr<CMethodRef> fakeMethod()
{
  // One static int serves every call, and the empty deleter keeps shared_ptr from freeing it. The
  // pointer may be stored and compared but never followed.
  static int storage;
  return std::shared_ptr<CMethodRef>(reinterpret_cast<CMethodRef*>(&storage), [](CMethodRef*) {});
}

// Two names whose hashes agree in the low 32 bits (0xdb480a6c), found by a search.
const char* const COLLIDING_FIRST = "n157538";
const char* const COLLIDING_SECOND = "n296006";
} // namespace

TEST(Structs, Layouts)
{
  struct SCase
  {
    const char* what;
    std::vector<PCBaseType> fields;
    std::vector<std::int32_t> offsets;
    std::uint64_t size;
    std::uint64_t alignment;
  };
  // Offsets follow C rules: each field is rounded up to its own alignment and the total to the
  // largest one. In the first case the double moves from 1 to 8, the last char sits at 16, and the
  // end at 17 is rounded up to 24. An array aligns like its element, so int[3] starts at 4. An
  // empty struct has size 0, unlike in C++, where it has 1.
  const SCase cases[] = {
    {"char double char", {makeCharType(), makeDoubleType(), makeCharType()}, {0, 8, 16}, 24, 8},
    {"char int", {makeCharType(), makeIntType()}, {0, 4}, 8, 4},
    {"short char", {std::make_shared<CCshort>(), makeCharType()}, {0, 2}, 4, 2},
    {"char int[3]", {makeCharType(), std::make_shared<CCTypedef>(makeIntType(), 3, false)}, {0, 4}, 16, 4},
    {"char ptr", {makeCharType(), makePointerType(makeCharType())}, {0, 8}, 16, 8},
    {"empty", {}, {}, 0, 1},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto type = makeStruct("s", c.fields);
    ASSERT_EQ(type->members().size(), c.offsets.size());
    for (std::size_t i = 0; i < c.offsets.size(); ++i)
      EXPECT_EQ(type->members()[i]->offset, c.offsets[i]);
    EXPECT_EQ(type->getSize(), c.size);
    EXPECT_EQ(type->getAlignment(), c.alignment);
  }
}

TEST(Structs, MethodsTakeNoSpace)
{
  auto type = std::make_shared<CCStruct>("m");
  EXPECT_TRUE(type->addMember(nullptr, structNameOf("length"), fakeMethod()));
  EXPECT_TRUE(type->addMember(nullptr, structNameOf("sum"), fakeMethod()));
  EXPECT_EQ(type->getSize(), 0u);
  EXPECT_EQ(type->getAlignment(), 1u);
  // Equal hashes with and without methods mean that binding more methods to a type doesn't change
  // its identity.
  const auto hash = type->getTypeHash();
  auto plain = std::make_shared<CCStruct>("m");
  EXPECT_EQ(plain->getTypeHash(), hash);
}

TEST(Structs, RefusesDuplicatesAndThe129thMember)
{
  auto type = std::make_shared<CCStruct>("big");
  EXPECT_TRUE(type->addField(makeIntType(), structNameOf("x")));
  EXPECT_FALSE(type->addField(makeIntType(), structNameOf("x")));
  EXPECT_FALSE(type->addMember(nullptr, structNameOf("x"), fakeMethod()));

  // The two checks guard the test itself: the full hashes must differ while the low halves agree,
  // or the refusal below would prove nothing.
  ASSERT_NE(structNameOf(COLLIDING_FIRST).hash, structNameOf(COLLIDING_SECOND).hash);
  ASSERT_EQ(std::uint32_t(structNameOf(COLLIDING_FIRST).hash), std::uint32_t(structNameOf(COLLIDING_SECOND).hash));
  auto other = std::make_shared<CCStruct>("c");
  EXPECT_TRUE(other->addField(makeIntType(), structNameOf(COLLIDING_FIRST)));
  // Members are told apart by the low 32 bits of the hash alone, so a different name can be
  // refused as a duplicate.
  EXPECT_FALSE(other->addField(makeIntType(), structNameOf(COLLIDING_SECOND)));
  EXPECT_EQ(other->members().size(), 1u);

  // Together with "x" this makes 128 members, the most a struct accepts, so "f128" is the first
  // one refused.
  for (int i = 1; i < 128; ++i)
    ASSERT_TRUE(type->addField(makeCharType(), structNameOf(("f" + std::to_string(i)).c_str()))) << i;
  EXPECT_FALSE(type->addField(makeCharType(), structNameOf("f128")));
  EXPECT_EQ(type->members().size(), 128u);
  EXPECT_EQ(type->getSize(), 132u); // 4 + 127, rounded up to the int's alignment
  // Every member must still be found when the struct is full, and the refused one must not have
  // left an entry behind.
  for (int i = 1; i < 128; ++i)
    EXPECT_NE(type->lookupMember(structNameOf(("f" + std::to_string(i)).c_str())), nullptr) << i;
  EXPECT_EQ(type->lookupMember(structNameOf("f128")), nullptr);
}

TEST(Structs, FindMemberMovesCellOrPushesObject)
{
  auto type = makeStruct("pt", {makeFloatType(), makeDoubleType()});
  auto method = fakeMethod();
  ASSERT_TRUE(type->addMember(nullptr, structNameOf("length"), method));
  // Must match the script layout: the float is at 0 and the double at 8, so that the moved cell
  // can be compared with the real address of b.
  struct
  {
    float a;
    double b;
  } object{};
  SVMContext ctx;
  SExpCell cell{addressValue(&object), CK_OBJECT | CK_BYREF, type.get()};
  ASSERT_TRUE(type->findMember(&ctx, cell, structNameOf("m1")));
  EXPECT_EQ(cellAddress<double>(cell), &object.b);
  EXPECT_EQ(cell.kind, CK_OBJECT | CK_BYREF);
  EXPECT_EQ(cell.type->getName(), "double");

  // The lookup above turned the cell into one for the double, so it has to be rebuilt before each
  // new search.
  cell = SExpCell{addressValue(&object), CK_OBJECT | CK_BYREF, type.get()};
  ASSERT_TRUE(type->findMember(&ctx, cell, structNameOf("length")));
  EXPECT_EQ(cell.kind, CK_REF | CK_BYREF);
  EXPECT_EQ(cell.value, addressValue(method.get()));
  // The object was pushed exactly once: the first read gives it back and the second finds nothing.
  // The field lookup before it pushed nothing.
  EXPECT_EQ(ctx.nextArgument(), &object);
  EXPECT_EQ(ctx.nextArgument(), nullptr);

  cell = SExpCell{addressValue(&object), CK_OBJECT | CK_BYREF, type.get()};
  EXPECT_FALSE(type->findMember(&ctx, cell, structNameOf("missing")));
  // After a failed search the cell still refers to the whole object.
  EXPECT_EQ(cell.value, addressValue(&object));
}

TEST(Structs, GetElementByIndex)
{
  auto type = makeStruct("e", {makeCharType(), makeIntType()});
  ASSERT_TRUE(type->addMember(nullptr, structNameOf("fn"), fakeMethod()));
  // The address is only reckoned with and never read, so a made-up one will do.
  const SExpCell start{0x1000, CK_OBJECT | CK_BYREF, type.get()};
  // Index 2 is the method, which isn't an element though it is listed as a member; -1 and 3 lie
  // outside the list. Each refusal must leave the cell as it was.
  for (std::int32_t index : {-1, 2, 3})
  {
    SExpCell cell = start;
    EXPECT_EQ(type->getElement(cell, index), nullptr) << index;
    EXPECT_EQ(cell.value, start.value);
    EXPECT_EQ(cell.type, start.type);
  }
  SExpCell cell = start;
  EXPECT_EQ(type->getElement(cell, 1), type->members()[1]->type.get());
  // The int lies at offset 4 behind the char, so the address grows from 0x1000 to 0x1004.
  EXPECT_EQ(cell.value, 0x1004u);
  EXPECT_EQ(cell.type, type->members()[1]->type.get());
}

TEST(Structs, HashIgnoresMemberNamesAndMethods)
{
  auto a = makeStruct("v", {makeFloatType(), makeIntType()});
  auto b = std::make_shared<CCStruct>("v");
  b->addField(makeFloatType(), structNameOf("other"));
  b->addField(makeIntType(), structNameOf("names"));
  b->addMember(nullptr, structNameOf("method"), fakeMethod());
  EXPECT_EQ(a->getTypeHash(), b->getTypeHash());
  EXPECT_TRUE(a->isSameType(b.get()));
  // The struct's name and the order of its field types both count, while the fields' names don't.
  EXPECT_NE(a->getTypeHash(), makeStruct("w", {makeFloatType(), makeIntType()})->getTypeHash());
  EXPECT_NE(a->getTypeHash(), makeStruct("v", {makeIntType(), makeFloatType()})->getTypeHash());

  // The hash chains the member hashes, then the name hash.
  std::uint32_t h = fnv1a32of(0u, makeFloatType()->getTypeHash());
  h = fnv1a32of(h, makeIntType()->getTypeHash());
  h = fnv1a32of(h, std::uint32_t(makeHashedName("v").hash));
  EXPECT_EQ(a->getTypeHash(), h);

  auto constant = std::make_shared<CCStruct>("v", true);
  constant->addField(makeFloatType(), structNameOf("x"));
  constant->addField(makeIntType(), structNameOf("y"));
  EXPECT_EQ(constant->getName(), "const v");
  // A const struct differs from the plain one by exactly 256 in the qualified hash, although its
  // fields have other names.
  EXPECT_EQ(constant->getQualifiedTypeHash() - a->getQualifiedTypeHash(), 256u);
}

TEST(Structs, SelfReferenceHashTerminates)
{
  auto node = std::make_shared<CCStruct>("node");
  // The struct contains a pointer to itself, so a hash that simply followed member types would
  // never end. The second call must also give the same value as the first.
  ASSERT_TRUE(node->addField(makePointerType(node), structNameOf("next")));
  ASSERT_TRUE(node->addField(makeIntType(), structNameOf("value")));
  const std::uint32_t hash = node->getTypeHash();
  EXPECT_NE(hash, 0u);
  EXPECT_EQ(node->getTypeHash(), hash);
  // The pointer member breaks the ownership cycle for the test's sake.
  const_cast<SStructMember&>(*node->members()[0]).type.reset();
}

TEST(Structs, AssignCopiesSameTypeOnly)
{
  auto type = makeStruct("pair", {makeIntType(), makeIntType()});
  // A separate type object with the same name and fields counts as the same type; the third one
  // differs only in its name and is refused.
  auto twin = makeStruct("pair", {makeIntType(), makeIntType()});
  auto other = makeStruct("other", {makeIntType(), makeIntType()});
  std::int32_t from[2] = {3, 4};
  std::int32_t to[2] = {0, 0};
  SExpCell dest{addressValue(to), CK_OBJECT | CK_BYREF, type.get()};
  SExpCell src{addressValue(from), CK_OBJECT | CK_BYREF, twin.get()};
  ASSERT_TRUE(type->assignFromCell(nullptr, dest, src));
  EXPECT_EQ(to[1], 4);
  // Cleared so that the check after both refusals can show that neither wrote anything.
  to[1] = 0;
  src.type = other.get();
  EXPECT_FALSE(type->assignFromCell(nullptr, dest, src));
  // Without CK_BYREF the cell doesn't refer to storage, so it is refused as a source even though
  // its type fits.
  src = SExpCell{addressValue(from), CK_OBJECT, twin.get()};
  EXPECT_FALSE(type->assignFromCell(nullptr, dest, src));
  EXPECT_EQ(to[1], 0);
  // Assigning an object to itself is allowed and succeeds.
  SExpCell same = dest;
  EXPECT_TRUE(type->assignFromCell(nullptr, dest, same));
  EXPECT_TRUE(type->resolveAccess(nullptr, dest));
  EXPECT_EQ(dest.kind, CK_OBJECT | CK_BYREF);
}

TEST(Structs, CloneRecomputesLayout)
{
  // The last argument caps field alignment at 2, which puts the double at offset 2 instead of 8.
  auto type = std::make_shared<CCStruct>("packed", true, 2);
  type->addField(makeCharType(), structNameOf("a"));
  type->addField(makeDoubleType(), structNameOf("b"));
  type->addMember(nullptr, structNameOf("f"), fakeMethod());
  EXPECT_EQ(type->members()[1]->offset, 2);
  auto copy = std::static_pointer_cast<CCStruct>(type->clone());
  EXPECT_EQ(copy->getName(), "const packed");
  ASSERT_EQ(copy->members().size(), 3u);
  // The clone keeps the name, the const mark and the members, but not the cap: the double returns
  // to its natural offset 8 and the size becomes 8 + 8 = 16.
  EXPECT_EQ(copy->members()[1]->offset, 8);
  EXPECT_EQ(copy->getSize(), 16u);
  // The method record is shared between both types, not copied.
  EXPECT_EQ(copy->members()[2]->method, type->members()[2]->method);
}

TEST(VMContextTypes, CachedVariantsAndArrays)
{
  SVMContext ctx;
  auto intType = makeIntType();
  CCBaseType* constInt = ctx.getConstVariant(intType.get(), true);
  EXPECT_TRUE(constInt->isConst());
  EXPECT_EQ(constInt->getName(), "const int");
  // Repeated requests return the same object, so variants can be compared by address. Asking for
  // the non-const form of a type that isn't const gives back the type itself.
  EXPECT_EQ(ctx.getConstVariant(intType.get(), true), constInt);
  EXPECT_EQ(ctx.getConstVariant(intType.get(), false), intType.get());

  CCBaseType* pointer = ctx.getPointerType(intType.get());
  EXPECT_EQ(pointer->getName(), "int * ");
  EXPECT_EQ(ctx.getPointerType(intType.get()), pointer);

  const std::int32_t dims[] = {3, 4};
  std::int32_t slot = 0;
  CCBaseType* array = ctx.getArrayType(intType.get(), dims, 2, 77, slot);
  EXPECT_EQ(array->getName(), "int [3][4]");
  EXPECT_EQ(slot, 1);
  // Starting again from slot 0 with the same 77 finds the array made before. The slot moves on to
  // 1 in both cases, whether the type was new or cached.
  std::int32_t again = 0;
  EXPECT_EQ(ctx.getArrayType(intType.get(), dims, 2, 77, again), array);
  EXPECT_EQ(again, 1);

  // Starts at 1 because a null pointer means an empty stack. The five pushes beyond the limit are
  // dropped, so the top is still the last one that fitted, number ARG_CELLS.
  for (int i = 0; i < SVMContext::ARG_CELLS + 5; ++i)
    ctx.pushObjectPointer(reinterpret_cast<void*>(std::uintptr_t(i + 1)));
  EXPECT_EQ(ctx.nextArgument(), reinterpret_cast<void*>(std::uintptr_t(SVMContext::ARG_CELLS)));
}
