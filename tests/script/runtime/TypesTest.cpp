/*
 * Checks the script type objects against raw C++ storage: their names, sizes, alignment and
 * hashes, and how they store, load, step and index values through cells. The storing and loading
 * tests wrap the address of a local variable in a by-reference cell, call one operation of a type
 * on it, then compare the variable or the rewritten cell. Cells carry plain pointers to their
 * storage and type, so both have to stay alive while a cell is in use. Apart from the
 * null-variable test, calls that take a context are given null.
 */
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"
#include "tests/script/support/TestCells.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
PCBaseType arrayOf(const PCBaseType& element, std::int32_t count, bool isConst = false)
{
  return std::make_shared<CCTypedef>(element, count, isConst);
}

// Pointers and arrays share one class; a count of -1 makes it a pointer, while 0 is still an
// array, with no elements.
PCBaseType pointerTo(const PCBaseType& element, bool isConst = false)
{
  return std::make_shared<CCTypedef>(element, -1, isConst);
}

// The cell holds the address of the storage, not its value, and CK_BYREF tells the two apart. The
// type pointer is not owned; tests that call the operation on a type object directly pass null for
// it.
SExpCell refTo(void* address, CCBaseType* type)
{
  SExpCell cell;
  cell.value = addressValue(address);
  cell.kind = CK_OBJECT | CK_BYREF;
  cell.type = type;
  return cell;
}
} // namespace

TEST(ScalarTypes, NamesKindsSizesAndAlignment)
{
  struct SCase
  {
    PCBaseType type;
    const char* name;
    int kind;
    std::uint64_t size;
    std::uint64_t alignment;
  };
  const SCase cases[] = {
    {std::make_shared<CCnullptr>(), "NULL", 0, 8, 8},
    {std::make_shared<CCvoid>(), "void", 0, 0, 1},
    {std::make_shared<CCbyte>(), "unsigned char", 1, 1, 1},
    {std::make_shared<CCbool>(), "bool", 1, 1, 1},
    {std::make_shared<CCchar>(), "char", 2, 1, 1},
    {std::make_shared<CCword>(), "unsigned short", 3, 2, 2},
    {std::make_shared<CCshort>(), "short", 4, 2, 2},
    {std::make_shared<CCdword>(), "unsigned int", 5, 4, 4},
    {std::make_shared<CCint>(), "int", 6, 4, 4},
    {std::make_shared<CCfloat>(), "float", 9, 4, 4},
    {std::make_shared<CCdouble>(), "double", 10, 8, 8},
    {std::make_shared<CCfuncptr>(), "FUNCPTR", 13, 8, 8},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type->getName(), c.name);
    EXPECT_EQ(c.type->kind(), c.kind);
    EXPECT_EQ(c.type->getSize(), c.size);
    EXPECT_EQ(c.type->getAlignment(), c.alignment);
    // A clone has to keep both the name and the hash, as either can be used to recognise the type.
    auto copy = c.type->clone();
    EXPECT_EQ(copy->getName(), c.name);
    EXPECT_EQ(copy->getTypeHash(), c.type->getTypeHash());
  }
}

TEST(ScalarTypes, ConstKeepsTypeHashAndMovesQualifiedHashBy256)
{
  auto plain = makeIntType();
  auto constant = std::make_shared<CCint>(true);
  EXPECT_EQ(constant->getName(), "const int");
  EXPECT_EQ(plain->getTypeHash(), constant->getTypeHash());
  EXPECT_TRUE(plain->isSameType(constant.get()));
  // Constness is left out of the plain type hash, so isSameType ignores it. The qualified hash
  // carries it as an offset of 256 for a scalar.
  EXPECT_EQ(constant->getQualifiedTypeHash() - plain->getQualifiedTypeHash(), 256u);
  EXPECT_EQ(plain->getTypeHash(), std::uint32_t(makeHashedName("int").hash));
  EXPECT_FALSE(plain->isSameType(nullptr));
  // The name has not been read from this object before, so this shows only that a const flag set
  // later still reaches the first getName().
  plain->setConst(true);
  EXPECT_EQ(plain->getName(), "const int");
}

TEST(ScalarTypes, StoresTruncateAndWrap)
{
  struct SCase
  {
    const char* what;
    PCBaseType type;
    SExpCell source;
    std::uint64_t stored; // raw bytes of the destination afterwards
  };
  SExpCell doubleMinus;
  setCellDouble(doubleMinus, -70000.7);
  // Floats lose their fraction first, then the low bytes are kept: -1.5f becomes -1 and so 255 in
  // a byte, 300 - 256 = 44, 70000 - 65536 = 4464, and -70000 + 131072 = 61072 in a word. A bool is
  // stored like a byte rather than normalised, so 256 becomes 0 and 2.5f becomes 2.
  const SCase cases[] = {
    {"3.9f to char", makeCharType(), floatCell(3.9f), 3},
    {"-1.5f to byte", makeByteType(), floatCell(-1.5f), 255},
    {"300 to byte", makeByteType(), intCell(300), 44},
    {"256 to bool", std::make_shared<CCbool>(), intCell(256), 0},
    {"2.5f to bool", std::make_shared<CCbool>(), floatCell(2.5f), 2},
    {"70000 to short", std::make_shared<CCshort>(), intCell(70000), 4464},
    {"-70000.7 to word", makeWordType(), doubleMinus, std::uint16_t(-70000)},
    {"-1 to dword", std::make_shared<CCdword>(), intCell(-1), 0xFFFFFFFFu},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Eight zeroed bytes are compared whole, so a store that wrote past the width of its type
    // would show up. Reading a narrow store back this way relies on little-endian order.
    std::uint64_t storage = 0;
    SExpCell dest = refTo(&storage, c.type.get());
    ASSERT_TRUE(c.type->assignFromCell(nullptr, dest, c.source));
    EXPECT_EQ(storage, c.stored);
  }
}

TEST(ScalarTypes, FloatingStoresConvert)
{
  float f = 0;
  SExpCell toFloat = refTo(&f, nullptr);
  SExpCell minusOne = intCell(-1);
  ASSERT_TRUE(CCfloat().assignFromCell(nullptr, toFloat, minusOne));
  EXPECT_EQ(f, -1.0f);
  SExpCell d;
  setCellDouble(d, 0.1);
  ASSERT_TRUE(CCfloat().assignFromCell(nullptr, toFloat, d));
  // The double 0.1 has to be rounded to the nearest float, which equals the literal 0.1f, instead
  // of having its bits copied.
  EXPECT_EQ(f, 0.1f);

  double target = 0;
  SExpCell toDouble = refTo(&target, nullptr);
  ASSERT_TRUE(CCdouble().assignFromCell(nullptr, toDouble, floatCell(1.5f)));
  EXPECT_EQ(target, 1.5);
  ASSERT_TRUE(CCdouble().incrementBy(toDouble, -2));
  EXPECT_EQ(target, -0.5);
}

TEST(ScalarTypes, RefusesReferenceAndObjectSources)
{
  const PCBaseType types[] = {makeByteType(), makeCharType(), makeWordType(), makeIntType(),
                              makeFloatType(), makeDoubleType(), std::make_shared<CCbool>()};
  // A recognisable pattern shared by all the refused stores; it is checked once at the end, so a
  // single stray write by one of the types fails the test.
  std::uint64_t storage = 0x1234;
  for (const auto& type : types)
  {
    SCOPED_TRACE(type->getName());
    SExpCell dest = refTo(&storage, type.get());
    // A reference, an object and a by-reference object must be resolved to a plain value before a
    // scalar takes them.
    for (std::uint8_t kind : {std::uint8_t(CK_REF), std::uint8_t(CK_OBJECT), std::uint8_t(CK_OBJECT | CK_BYREF)})
    {
      SExpCell source;
      source.kind = kind;
      source.value = 1;
      EXPECT_FALSE(type->assignFromCell(nullptr, dest, source));
    }
  }
  EXPECT_EQ(storage, 0x1234u);
}

TEST(ScalarTypes, IncrementWrapsAtStorageWidth)
{
  std::uint8_t byte = 0;
  SExpCell cell = refTo(&byte, nullptr);
  ASSERT_TRUE(CCbyte().incrementBy(cell, -1));
  EXPECT_EQ(byte, 255);
  std::int16_t shortValue = 32767;
  cell = refTo(&shortValue, nullptr);
  ASSERT_TRUE(CCshort().incrementBy(cell, 1));
  EXPECT_EQ(shortValue, -32768);
  std::uint8_t flag = 1;
  cell = refTo(&flag, nullptr);
  // A bool has no step at all: the call fails and the flag keeps its value, unlike the byte and
  // short above, which wrap.
  EXPECT_FALSE(CCbool().incrementBy(cell, 1));
  EXPECT_EQ(flag, 1);
}

// resolveAccess turns a cell that designates storage into one that holds the value, changing both
// its value and its kind. The cell therefore has to be built again before each further read.
TEST(ScalarTypes, ResolveAccessWidensByRefAndInPlace)
{
  std::int8_t c = -5;
  SExpCell cell = refTo(&c, nullptr);
  ASSERT_TRUE(CCchar().resolveAccess(nullptr, cell));
  EXPECT_EQ(cell.kind, CK_CHAR);
  EXPECT_EQ(std::int64_t(cell.value), -5);

  cell = refTo(&c, nullptr);
  // The same byte read as unsigned is zero-extended: 256 - 5 = 251.
  ASSERT_TRUE(CCbyte().resolveAccess(nullptr, cell));
  EXPECT_EQ(cell.kind, CK_CHAR | CK_UNSIGNED);
  EXPECT_EQ(cell.value, 251u);

  // Without CK_BYREF the value sits in the cell itself. Its low 32 bits are taken as a signed int,
  // so 0xFFFFFFFF widens to -1.
  SExpCell inPlace;
  inPlace.value = 0xFFFFFFFFull;
  inPlace.kind = CK_OBJECT;
  ASSERT_TRUE(CCint().resolveAccess(nullptr, inPlace));
  EXPECT_EQ(inPlace.kind, CK_INT);
  EXPECT_EQ(std::int64_t(inPlace.value), -1);

  float f = 2.5f;
  cell = refTo(&f, nullptr);
  ASSERT_TRUE(CCfloat().resolveAccess(nullptr, cell));
  EXPECT_EQ(cell.kind, CK_FLOAT);
  EXPECT_EQ(cellFloatBits(cell), 2.5f);
  // The float's bits fill the lower half of the cell, and the upper half has to be cleared of the
  // address that was there.
  EXPECT_EQ(cell.value >> 32, 0u);

  // A function pointer is read as a signed 32-bit number, though its type has a size of 8, and the
  // loaded cell stays an object.
  std::int32_t function = -7;
  cell = refTo(&function, nullptr);
  ASSERT_TRUE(CCfuncptr().resolveAccess(nullptr, cell));
  EXPECT_EQ(cell.kind, CK_OBJECT);
  EXPECT_EQ(std::int64_t(cell.value), -7);

  // Void has no value to load. The null type succeeds and resets the cell whatever it held before.
  EXPECT_FALSE(CCvoid().resolveAccess(nullptr, cell));
  ASSERT_TRUE(CCnullptr().resolveAccess(nullptr, cell));
  EXPECT_EQ(cell.kind, CK_NULL);
  EXPECT_EQ(cell.value, 0u);
}

TEST(DerivedTypes, NamesAndSizes)
{
  auto intType = makeIntType();
  struct SCase
  {
    PCBaseType type;
    const char* name;
    std::uint64_t size;
    std::uint64_t alignment;
  };
  // Sizes multiply through the nesting, as in 3 * 4 * 4 = 48 for int [3][4], while alignment comes
  // from the innermost element. A zero count at any level makes the size 0 but keeps the
  // alignment. The spaces in the pointer names are part of the name and are compared exactly.
  const SCase cases[] = {
    {pointerTo(intType), "int * ", 8, 8},
    {pointerTo(intType, true), "int * const ", 8, 8},
    {arrayOf(intType, 4), "int [4]", 16, 4},
    {arrayOf(arrayOf(intType, 4), 3), "int [3][4]", 48, 4},
    {arrayOf(pointerTo(intType), 4), "int * [4]", 32, 8},
    {pointerTo(arrayOf(intType, 4)), "int  (* ) [4]", 8, 8},
    {pointerTo(makeCharTypeConst(true)), "const char * ", 8, 8},
    {arrayOf(intType, 4, true), "int const [4]", 16, 4},
    {arrayOf(arrayOf(intType, 0), 3), "int [3][0]", 0, 4},
    {arrayOf(makeDoubleType(), 0), "double [0]", 0, 8},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type->getName(), c.name);
    EXPECT_EQ(c.type->getSize(), c.size);
    EXPECT_EQ(c.type->getAlignment(), c.alignment);
  }
}

TEST(DerivedTypes, NameIsBuiltOnceAndKept)
{
  auto element = makeIntType();
  auto pointer = pointerTo(element);
  EXPECT_EQ(pointer->getName(), "int * ");
  // The pointer has already built its name, so a change to the shared element no longer reaches
  // it. A pointer created afterwards picks up the new name.
  element->setConst(true);
  EXPECT_EQ(pointer->getName(), "int * ");
  EXPECT_EQ(pointerTo(element)->getName(), "const int * ");
}

TEST(DerivedTypes, HashesAndIdentity)
{
  auto intType = makeIntType();
  auto pointer = pointerTo(intType);
  // Only the low four bits of the count enter the hash: -1, 15 and 31 all give 15, so these types
  // collide, while 4 does not.
  EXPECT_EQ(pointer->getTypeHash(), arrayOf(intType, 15)->getTypeHash());
  EXPECT_EQ(pointer->getTypeHash(), arrayOf(intType, 31)->getTypeHash());
  EXPECT_NE(pointer->getTypeHash(), arrayOf(intType, 4)->getTypeHash());
  // Rebuilds the expected hash by hand: the element hash with its low four bits replaced by 15,
  // fed to FNV-1a as four bytes from the lowest up, then cut to 32 bits.
  const std::uint32_t v = (intType->getTypeHash() & ~0xFu) | 0xFu;
  std::uint8_t bytes[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  EXPECT_EQ(pointer->getTypeHash(), std::uint32_t(fnv1a64(bytes, 4)));

  auto constPointer = pointerTo(intType, true);
  EXPECT_EQ(constPointer->getTypeHash(), pointer->getTypeHash());
  // A const pointer moves its qualified hash by 1, not by the 256 of a const scalar.
  EXPECT_EQ(constPointer->getQualifiedTypeHash() - pointer->getQualifiedTypeHash(), 1u);
  EXPECT_NE(pointerTo(std::make_shared<CCint>(true))->getQualifiedTypeHash(), pointer->getQualifiedTypeHash());

  struct SCase
  {
    const char* what;
    PCBaseType a;
    PCBaseType b;
    bool same;
  };
  // Constness of the pointed-to type does not matter here. Arrays of int are not the same type
  // even when element and count agree, and the same holds for pointers to them, whereas arrays of
  // int* do match when their counts do.
  const SCase cases[] = {
    {"int* / int*", pointer, pointerTo(makeIntType()), true},
    {"int* / const int*", pointer, pointerTo(std::make_shared<CCint>(true)), true},
    {"int* / float*", pointer, pointerTo(makeFloatType()), false},
    {"int[4] / int[4]", arrayOf(intType, 4), arrayOf(intType, 4), false},
    {"int*[4] / int*[4]", arrayOf(pointer, 4), arrayOf(pointerTo(intType), 4), true},
    {"int*[4] / int*[5]", arrayOf(pointer, 4), arrayOf(pointer, 5), false},
    {"int** / int**", pointerTo(pointer), pointerTo(pointerTo(intType)), true},
    {"int** / int*", pointerTo(pointer), pointer, false},
    {"int* / int", pointer, intType, false},
    {"int (*)[4] / int (*)[4]", pointerTo(arrayOf(intType, 4)), pointerTo(arrayOf(intType, 4)), false},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a->isSameType(c.b.get()), c.same);
  }
  EXPECT_FALSE(pointer->isSameType(nullptr));
}

TEST(DerivedTypes, PointerStoreStepAndElements)
{
  auto doubleType = makeDoubleType();
  auto pointer = pointerTo(doubleType);
  double values[4] = {1, 2, 3, 4};
  double* p = values + 2;
  SExpCell dest = refTo(&p, pointer.get());
  // Steps count elements, so -1 moves the pointer back by one double, or 8 bytes.
  ASSERT_TRUE(pointer->incrementBy(dest, -1));
  EXPECT_EQ(p, values + 1);

  // A pointer accepts integers, NULL and objects of the same type hash (int[15] shares int*'s).
  auto intPointer = pointerTo(makeIntType());
  auto int15 = arrayOf(makeIntType(), 15);
  int numbers[15] = {};
  int* target = nullptr;
  SExpCell intDest = refTo(&target, intPointer.get());
  SExpCell source = refTo(numbers, int15.get());
  // Dropping CK_BYREF makes the address itself the value, so the pointer receives the address of
  // the array rather than something read from it.
  source.kind = CK_OBJECT;
  ASSERT_TRUE(intPointer->assignFromCell(nullptr, intDest, source));
  EXPECT_EQ(target, numbers);
  source.type = doubleType.get();
  EXPECT_FALSE(intPointer->assignFromCell(nullptr, intDest, source));
  EXPECT_TRUE(intPointer->assignFromCell(nullptr, intDest, SExpCell{0, CK_NULL, nullptr}));
  EXPECT_EQ(target, nullptr);
  // The destination cell is the one that just accepted NULL; it is the array type performing the
  // store that refuses.
  EXPECT_FALSE(int15->assignFromCell(nullptr, intDest, SExpCell{0, CK_NULL, nullptr}));

  // Element through a pointer variable: the stored pointer is loaded, then indexed.
  p = values;
  SExpCell access = refTo(&p, pointer.get());
  EXPECT_EQ(pointer->getElement(access, 3), doubleType.get());
  EXPECT_EQ(cellAddress<double>(access), values + 3);
  EXPECT_EQ(access.kind, CK_OBJECT | CK_BYREF);

  auto array = arrayOf(doubleType, 4);
  SExpCell arrayCell = refTo(values, array.get());
  EXPECT_EQ(array->getElement(arrayCell, 2), doubleType.get());
  EXPECT_EQ(cellAddress<double>(arrayCell), values + 2);
  // A null base must be caught before the offset is added, or element 1 would yield address 8
  // instead of a failure.
  SExpCell nullArray = refTo(nullptr, array.get());
  EXPECT_EQ(array->getElement(nullArray, 1), nullptr);
  EXPECT_EQ(nullArray.value, 0u);

  // Loading replaces the address of the pointer variable with the pointer stored in it, and the
  // missing CK_BYREF marks that.
  SExpCell loaded = refTo(&p, pointer.get());
  ASSERT_TRUE(pointer->resolveAccess(nullptr, loaded));
  EXPECT_EQ(loaded.kind, CK_OBJECT);
  EXPECT_EQ(cellAddress<double>(loaded), values);
}

TEST(DerivedTypes, CloneIsNonConstOverTheSameElement)
{
  auto element = makeIntType();
  auto pointer = pointerTo(element, true);
  auto copy = pointer->clone();
  EXPECT_EQ(copy->getName(), "int * ");
  // The element is shared, not copied, and only the constness of the pointer itself is dropped.
  EXPECT_EQ(copy->base(), element);
  EXPECT_FALSE(copy->isConst());
}

TEST(SpecialTypes, NullVariableTakesTheFirstPointerType)
{
  SVMContext ctx;
  auto nullType = std::make_shared<CCnullptr>();
  SExpCell variable;
  variable.kind = CK_OBJECT | CK_BYREF;
  variable.type = nullType.get();
  // An untyped null variable stores the address of its own cell. The store below gets only a copy
  // of that cell, and through this address it can still find the original and change its type.
  std::uint64_t storage = addressValue(&variable);
  variable.value = addressValue(&storage);

  SExpCell dest = variable;
  // Storing NULL succeeds but leaves the self-address in place, so the variable stays open for a
  // later pointer type.
  EXPECT_TRUE(nullType->assignFromCell(&ctx, dest, SExpCell{0, CK_NULL, nullptr}));
  EXPECT_EQ(storage, addressValue(&variable));
  EXPECT_FALSE(nullType->assignFromCell(&ctx, dest, intCell(3)));

  auto constPointer = pointerTo(makeIntType(), true);
  int x = 0;
  SExpCell source{addressValue(&x), CK_OBJECT, constPointer.get()};
  ASSERT_TRUE(nullType->assignFromCell(&ctx, dest, source));
  EXPECT_EQ(storage, addressValue(&x));
  ASSERT_NE(variable.type, nullptr);
  EXPECT_EQ(variable.type, dest.type);
  // The variable takes a non-const version of the source type, so that it can still be assigned
  // to.
  EXPECT_FALSE(variable.type->isConst());
  EXPECT_EQ(variable.type->getName(), "int * ");
}

TEST(SpecialTypes, FunctionPointerStoresLow32Bits)
{
  auto funcptr = std::make_shared<CCfuncptr>();
  std::uint64_t storage = 0xAAAAAAAAAAAAAAAAull;
  SExpCell dest = refTo(&storage, funcptr.get());
  // Only the low half of 0x100000007 is written, which is 7; the pattern in the upper four bytes
  // has to survive.
  SExpCell source{0x100000007ull, CK_OBJECT, funcptr.get()};
  EXPECT_TRUE(funcptr->assignFromCell(nullptr, dest, source));
  EXPECT_EQ(storage, 0xAAAAAAAA00000007ull);
  EXPECT_TRUE(funcptr->assignFromCell(nullptr, dest, SExpCell{0, CK_NULL, nullptr}));
  // The call reports failure for an int, yet the low 32 bits are written, as the 9 in the next
  // check shows. A false result here does not mean the storage is unchanged.
  EXPECT_FALSE(funcptr->assignFromCell(nullptr, dest, intCell(9)));
  EXPECT_EQ(storage, 0xAAAAAAAA00000009ull);
}
