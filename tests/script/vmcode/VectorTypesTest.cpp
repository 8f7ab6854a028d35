// Vector and matrix script types, their methods, the math library's constructor functions and
// operators, called from assembled code.
#include "interfaces/math/VectorMath.h"
#include "script/runtime/MathRegistry.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VectorTypes.h"
#include "tests/script/support/MethodCall.h"
#include "tests/script/support/TestCells.h"
#include "tests/script/vmcode/VmFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace
{
using Vec3f = Math::Vector<3, float>;
using Vec3d = Math::Vector<3, double>;
using Vec4f = Math::Vector<4, float>;

class VectorTypes : public VmFixture
{
protected:
  // Merging the math library puts its constructors and operators in the registry the module is
  // assembled and run against. A failed merge is fatal here, so the test body is then skipped.
  void SetUp() override { ASSERT_TRUE(compiler.registry()->mergeFrom(mathRegistry())); }

  // Calls a method of the value at address (of the given type) as a script would.
  bool callMethod(CCBaseType* type, void* address, const char* name, SExpCell* result,
                  std::initializer_list<SExpCell> args = {})
  {
    return callHostMethod(context(), type, address, name, result, args);
  }

  // Copies the host value a cell holds into a TValue. A failed read is recorded but does not stop
  // the test: the caller then gets the zero-initialised value, so later comparisons may fail as
  // well.
  template <class TValue>
  TValue valueOf(const SExpCell& cell)
  {
    TValue value{};
    EXPECT_TRUE(readHostValue(cell, value));
    return value;
  }
};

// Constructor calls: the arguments pushed last first, then the call.
std::string construct(const char* function, std::initializer_list<const char*> args)
{
  // For {"LDI_I 1", "LDI_I 2"} this emits LDI_I 2, PUSH_ARG, LDI_I 1, PUSH_ARG, then the call with
  // argc=2 and ADD_SP 2, which takes the two arguments off again. A call without arguments has
  // nothing to remove, so ADD_SP is left out.
  std::string text;
  for (auto it = std::rbegin(args); it != std::rend(args); ++it)
    text += std::string(*it) + "\nPUSH_ARG\n";
  text += std::string("REFERENCE gfunc ") + function + "\nFUNC_CALL argc=" + std::to_string(args.size()) + "\n";
  if (args.size())
    text += "ADD_SP " + std::to_string(args.size()) + "\n";
  return text;
}
} // namespace

TEST(VectorDescriptors, NamesSizesAndHashes)
{
  struct SCase
  {
    CCBaseType* type;
    const char* name;
    std::uint64_t size;
  };
  // Each size is the component count times the element size, without padding: 3 * 4 = 12 for Vec3f
  // and 9 * 8 = 72 for Matrix3d.
  const SCase cases[] = {
    {vectorType<3, float>(), "Vec3f", 12},     {vectorType<3, double>(), "Vec3d", 24},
    {vectorType<4, float>(), "Vec4f", 16},     {vectorType<4, double>(), "Vec4d", 32},
    {matrixType<3, float>(), "Matrix3f", 36},  {matrixType<3, double>(), "Matrix3d", 72},
    {matrixType<4, float>(), "Matrix4f", 64},  {matrixType<4, double>(), "Matrix4d", 128},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type->getName(), c.name);
    EXPECT_EQ(c.type->getSize(), c.size);
  }
  auto constVec3f = std::make_shared<CCVector<3, float>>(true);
  EXPECT_EQ(constVec3f->getName(), "const Vec3f");
  // Constness shows in the name but not in the hash, so a const vector yields the same hash-based
  // operator keys as a plain one. The extra parentheses keep the comma in the template arguments
  // from splitting the macro's arguments.
  EXPECT_EQ(constVec3f->getTypeHash(), (vectorType<3, float>()->getTypeHash()));
}

// A pointer cell holds the address itself as its value, and its type is a pointer typedef whose
// base is the const form of the vector or matrix.
TEST(VectorDescriptors, PointerCells)
{
  Vec3d position{1, 2, 3};
  SExpCell cell;
  CCBaseType* type = makeVec3dPtrCell(&position, &cell);
  EXPECT_EQ(cell.kind, CK_OBJECT);
  EXPECT_EQ(cell.value, addressValue(&position));
  EXPECT_EQ(cell.type, type);
  CCTypedef* pointer = asTypedef(type);
  ASSERT_NE(pointer, nullptr);
  EXPECT_TRUE(pointer->isPointer());
  EXPECT_EQ(pointer->base()->getName(), "const Vec3d");
  // A null pointer still gives a fully typed object cell; only its value is 0.
  makeVec3dPtrCell(nullptr, &cell);
  EXPECT_EQ(cell.value, 0u);
  EXPECT_EQ(cell.kind, CK_OBJECT);
  EXPECT_EQ(asTypedef(makeVec3fPtrCell(nullptr, &cell))->base()->getName(), "const Vec3f");
  EXPECT_EQ(asTypedef(makeMatrix4dPtrCell(nullptr, &cell))->base()->getName(), "const Matrix4d");
}

// The inputs have whole-number lengths (3, 4, 0 gives 5), which is why the lengths can be compared
// exactly.
TEST(VectorMath, LengthsAndNormalisation)
{
  EXPECT_EQ(Math::lengthVector3f(Vec3f{3, 4, 0}), 5.0f);
  EXPECT_EQ(Math::lengthVector3d(Vec3d{3, 4, 0}), 5.0);
  // Dividing by the zero length would turn the components into NaN; the vector has to stay zero
  // instead.
  Vec3f zero{0, 0, 0};
  Math::normalizeVector3f(zero);
  EXPECT_EQ(zero.x, 0.0f);
  Vec3d v{0, 3, 4};
  Vec3d unit{};
  // This variant writes to its second argument and leaves the first alone, so v.y is still 3 while
  // unit.z is 4 / 5.
  Math::normalizedVec3d(v, unit);
  EXPECT_EQ(v.y, 3.0);
  EXPECT_DOUBLE_EQ(unit.z, 0.8);
  Math::Vector<4, double> q{0, 0, 0, 2};
  EXPECT_EQ(Math::normalizeQuaternion(q).w, 1.0);
  Math::Matrix<4, double> m{};
  EXPECT_EQ(Math::setIdentityMatrix4d(m).m[3][3], 1.0);
}

// Covers the difference between normalized, which returns a new vector, and normalize, which
// changes the receiver and returns an unsigned char. The stored vector is read back with memcpy,
// so the checks don't depend on how the buffer position is aligned.
TEST_F(VectorTypes, MethodsOfVectors)
{
  // A Vec3f four bytes into a buffer, as a packed struct may hold it.
  alignas(8) unsigned char buffer[32] = {};
  const Vec3f v{3, 4, 0};
  std::memcpy(buffer + 4, &v, sizeof(v));
  SExpCell result;
  ASSERT_TRUE(callMethod(vectorType<3, float>(), buffer + 4, "length", &result));
  EXPECT_EQ(result.kind, CK_FLOAT);
  EXPECT_EQ(cellFloatBits(result), 5.0f);

  ASSERT_TRUE(callMethod(vectorType<3, float>(), buffer + 4, "normalized", &result));
  EXPECT_EQ(result.kind, CK_OBJECT | CK_BYREF);
  EXPECT_FLOAT_EQ(valueOf<Vec3f>(result).x, 0.6f);
  Vec3f stored;
  std::memcpy(&stored, buffer + 4, sizeof(stored));
  EXPECT_EQ(stored.x, 3.0f); // the receiver stays

  ASSERT_TRUE(callMethod(vectorType<3, float>(), buffer + 4, "normalize", &result));
  EXPECT_EQ(result.kind, CK_CHAR | CK_UNSIGNED);
  EXPECT_EQ(result.value, 1u);
  std::memcpy(&stored, buffer + 4, sizeof(stored));
  EXPECT_FLOAT_EQ(stored.y, 0.8f);

  // A vector that cannot be normalised still reports 1 but keeps its bytes. The comparison uses
  // memcmp because NaN never compares equal to itself.
  for (const Vec3d& unchanged : {Vec3d{0, 0, 0}, Vec3d{std::numeric_limits<double>::quiet_NaN(), 1, 1}})
  {
    Vec3d d = unchanged;
    ASSERT_TRUE(callMethod(vectorType<3, double>(), &d, "normalize", &result));
    EXPECT_EQ(result.value, 1u);
    EXPECT_EQ(std::memcmp(&d, &unchanged, sizeof(d)), 0);
  }

  EXPECT_FALSE(callMethod(vectorType<3, float>(), buffer + 4, "length", &result, {intCell(1)}));
  // With 8 bytes of local storage left, the 12-byte Vec3f that normalized returns does not fit and
  // the call must fail. The top goes back to 0 afterwards so the context is usable again.
  context().m_LocalTop = SVMContext::LOCAL_BYTES - 8;
  EXPECT_FALSE(callMethod(vectorType<3, float>(), buffer + 4, "normalized", &result));
  context().m_LocalTop = 0;
}

TEST_F(VectorTypes, MethodsOfMatrices)
{
  // Element i of the row-by-row count holds i, so m[1][0] is 3 and moves to m[0][1] on the first
  // transpose. A second transpose must restore the matrix bit for bit.
  Math::Matrix<3, double> m{};
  for (int i = 0; i < 9; ++i)
    m.m[i / 3][i % 3] = i;
  const Math::Matrix<3, double> before = m;
  SExpCell result;
  ASSERT_TRUE(callMethod(matrixType<3, double>(), &m, "transpose", &result));
  EXPECT_EQ(result.kind, CK_CHAR | CK_UNSIGNED);
  EXPECT_EQ(m.m[0][1], 3.0);
  ASSERT_TRUE(callMethod(matrixType<3, double>(), &m, "transpose", &result));
  EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
  ASSERT_TRUE(callMethod(matrixType<3, double>(), &m, "identity", &result));
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(m.m[i / 3][i % 3], i / 3 == i % 3 ? 1.0 : 0.0);
  EXPECT_FALSE(callMethod(matrixType<3, double>(), &m, "identity", &result, {intCell(1)}));
}

// Components may be int, float or double and are converted to the vector's element type;
// components not given become 0, so a lone 7 gives (7, 0, 0). Too many arguments make the run
// fail.
TEST_F(VectorTypes, ConstructorFunctions)
{
  struct SCase
  {
    std::string text;
    bool ok;
    Vec3f expected;
  };
  // Used as the single argument of Vec3f below: a Vec3d is accepted and narrowed, so 0.1 arrives
  // as 0.1f, whereas a Vec4f is refused.
  const std::string vec3d = construct("Vec3d", {"LDI_D 1.25", "LDI_D 0.1", "LDI_I 3"});
  const SCase cases[] = {
    {construct("Vec3f", {}), true, {0, 0, 0}},
    {construct("Vec3f", {"LDI_I 1", "LDI_F 2.5", "LDI_D 3"}), true, {1, 2.5f, 3}},
    {construct("Vec3f", {"LDI_I 7"}), true, {7, 0, 0}},
    {construct("Vec3f", {"LDI_I 1", "LDI_I 2", "LDI_I 3", "LDI_I 4"}), false, {}},
    {vec3d + "PUSH_ARG\nREFERENCE gfunc Vec3f\nFUNC_CALL argc=1\nADD_SP 1\n", true, {1.25f, 0.1f, 3}},
    {construct("Vec4f", {}) + "PUSH_ARG\nREFERENCE gfunc Vec3f\nFUNC_CALL argc=1\nADD_SP 1\n", false, {}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.text);
    // The cases share one module, so the previous case's code is removed before the next is
    // loaded.
    module.editCode().clear();
    load(c.text);
    SExpCell result;
    ASSERT_EQ(run(&result), c.ok) << lastMessage();
    if (!c.ok)
      continue;
    EXPECT_EQ(result.type, (vectorType<3, float>()));
    const Vec3f value = valueOf<Vec3f>(result);
    EXPECT_EQ(value.x, c.expected.x);
    EXPECT_EQ(value.y, c.expected.y);
    EXPECT_EQ(value.z, c.expected.z);
  }

  // Matrix4d takes no arguments and starts as 16 zeros, not as the identity.
  module.editCode().clear();
  load(construct("Matrix4d", {}));
  SExpCell result;
  ASSERT_TRUE(run(&result));
  const auto matrix = valueOf<Math::Matrix<4, double>>(result);
  EXPECT_EQ(std::count(&matrix.m[0][0], &matrix.m[0][0] + 16, 0.0), 16);
  module.editCode().clear();
  load(construct("Matrix4d", {"LDI_I 1"}));
  EXPECT_FALSE(run(nullptr));
}

// The left operand is pushed first: a - b gives 1 - 4 = -3 in x. Scaling takes a float or double
// on the right of the vector; an int there, or a scalar on the left, has no operator.
TEST_F(VectorTypes, Operators)
{
  const std::string a = construct("Vec3f", {"LDI_I 1", "LDI_I 2", "LDI_I 3"});
  const std::string b = construct("Vec3f", {"LDI_I 4", "LDI_I 6", "LDI_I 8"});
  struct SCase
  {
    std::string text;
    bool ok;
    Vec3f vector;
    float scalar;
  };
  const SCase cases[] = {
    {a + "LDI_F 2.0\nMUL drop=1\n", true, {2, 4, 6}, 0},
    {a + "LDI_D 2.0\nMUL drop=1\n", true, {2, 4, 6}, 0},
    {a + "LDI_F 2.0\nDIV drop=1\n", true, {0.5f, 1, 1.5f}, 0},
    {a + "LDI_I 2\nMUL drop=1\n", false, {}, 0},
    {"LDI_F 2.0\n" + a + "MUL drop=1\n", false, {}, 0},
    {a + b + "MUL drop=1\n", true, {}, 1 * 4 + 2 * 6 + 3 * 8},
    {a + b + "SUB drop=1\n", true, {-3, -4, -5}, 0},
    {a + b + "ADD drop=1\n", true, {5, 8, 11}, 0},
    {a + "NEG\n", true, {-1, -2, -3}, 0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.text);
    module.editCode().clear();
    load(c.text);
    SExpCell result;
    ASSERT_EQ(run(&result), c.ok) << lastMessage();
    if (!c.ok)
    {
      EXPECT_THAT(vm.messages(), Contains(HasSubstr("unsupported operator")));
      continue;
    }
    // A product of two vectors is their dot product, here 4 + 12 + 24 = 40, and comes back as a
    // float. The scalar field also picks the check, so a case that expects a vector must leave it
    // 0.
    if (c.scalar != 0)
    {
      EXPECT_EQ(result.kind, CK_FLOAT);
      EXPECT_EQ(cellFloatBits(result), c.scalar);
      continue;
    }
    const Vec3f value = valueOf<Vec3f>(result);
    EXPECT_EQ(value.x, c.vector.x);
    EXPECT_EQ(value.y, c.vector.y);
    EXPECT_EQ(value.z, c.vector.z);
  }
}

// In the listing the value is pushed before the target, and LDS counts back from the newest local:
// d is LDS 1 until f is declared, then LDS 2.
TEST_F(VectorTypes, AssignmentsConvertAndAccumulate)
{
  // d = Vec3d(); d = Vec3f(0.1, 0, 0) widens; d += d doubles; f = d rounds.
  load("SP_STORE\n" + construct("Vec3d", {}) + "REFERENCE local d\nASSIGN drop=2 init\n" +
       construct("Vec3f", {"LDI_F 0.1", "LDI_I 0", "LDI_I 0"}) + "LDS 1\nASSIGN drop=2\n" +
       "LDS 1\nLDS 1\nASSIGN_ADD drop=2\n" + construct("Vec3f", {}) + "REFERENCE local f\nASSIGN drop=2 init\n" +
       "LDS 2\nLDS 1\nASSIGN drop=2\nLDS 2\nLDS 1\n");
  // The code leaves two values, d and then f, so it is executed directly and the operands are read
  // from the context; run fetches only a single result.
  ASSERT_TRUE(vm.execute(&module, &instance, 0, nullptr, 0)) << lastMessage();
  ASSERT_EQ(context().m_OperandCount, 2);
  // The expected value starts from 0.1f, not 0.1, because the component was already rounded to
  // float before it was widened.
  EXPECT_EQ(valueOf<Vec3d>(context().m_Operands[0]).x, 2.0 * double(0.1f));
  EXPECT_EQ(valueOf<Vec3f>(context().m_Operands[1]).x, float(2.0 * double(0.1f)));
}

TEST(MathRegistry, FunctionsAndOperatorsInTheLibrarysOrder)
{
  CBuiltinRegistry& registry = mathRegistry();
  EXPECT_EQ(registry.declarations(), "Vec3f(x,y,z)\nVec3d(x,y,z)\nVec4f(x,y,z,w)\nVec4d(x,y,z,w)\n"
                                     "Matrix3f(m[3][3])\nMatrix3d(m[3][3])\nMatrix4f(m[4][4])\nMatrix4d(m[4][4])\n");
  int operators = 0;
  for (int opcode = 0; opcode < CBuiltinRegistry::OPERATOR_ROWS; ++opcode)
    operators += registry.operatorCount(opcode);
  EXPECT_EQ(operators, 22);
  const std::uint64_t f = makeFloatType()->getTypeHash();
  const std::uint64_t d = makeDoubleType()->getTypeHash();
  const std::uint64_t v3f = vectorType<3, float>()->getTypeHash();
  const std::uint64_t v3d = vectorType<3, double>()->getTypeHash();
  // A two-operand key holds the hash of the operand pushed first in the upper 32 bits and that of
  // the last one in the lower 32. So f | v3f << 32 is Vec3f * float, and no key here has the
  // scalar first.
  const std::uint64_t mul[] = {d | v3d << 32, f | v3d << 32, f | v3f << 32, d | v3f << 32, v3f | v3f << 32,
                               v3d | v3d << 32};
  ASSERT_EQ(registry.operatorCount(ExpOp::MUL), 6);
  // The key table is flat, with OPERATOR_SLOTS entries per opcode, so a slot is found at opcode *
  // OPERATOR_SLOTS + slot.
  for (int slot = 0; slot < 6; ++slot)
    EXPECT_EQ(registry.operatorKeys()[ExpOp::MUL * CBuiltinRegistry::OPERATOR_SLOTS + slot], mul[slot]) << slot;
  // With one operand the key is just its hash, and the upper half stays 0.
  EXPECT_EQ(registry.findOperator(ExpOp::NEG, v3f), 0);
  // The same key layout for an assignment: the Vec3f value is in the upper half and the Vec3d
  // target in the lower.
  EXPECT_EQ(registry.findOperator(ExpOp::ASSIGN, v3d | v3f << 32), 0);
}
