/*
 * Fills one registry with the script's vector and matrix constructors and its operators on
 * three-component vectors. Two static arrays at the end do the work while the program starts:
 * constructing their elements hands each handler over with its name or its opcode and operand
 * types. A handler copies its operands out of the cells with readHostValue and returns false when
 * that fails. Results go either into new storage in the context's local area or, for assignments,
 * back through the destination cell.
 */
#include "script/runtime/MathRegistry.h"

#include "script/runtime/ExpOpcode.h"
#include "script/runtime/ExpRegistration.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/VectorTypes.h"

#include <cstring>

KALVEX_EXP_REGISTRATION_FILE(MathRegistry);

// The registry is a function-local static because the start-up steps use it during static
// initialisation; it is constructed by the first call, whatever order the translation units start
// in.
CBuiltinRegistry& mathRegistry()
{
  static CBuiltinRegistry s_registry;
  return s_registry;
}

namespace
{
// The opposite precision: double for a 4-byte T, otherwise float.
template <class T>
using TOther = std::conditional_t<sizeof(T) == 4, double, float>;

// Returns 0 for a cell without a type, so callers must treat 0 as no match before comparing
// hashes.
std::uint32_t typeHashOf(const SExpCell& cell)
{
  CCBaseType* type = getCellType(cell);
  return type ? type->getTypeHash() : 0;
}

// A new value in the local area as a reference cell of its type; false when the area is full.
template <class TValue>
bool placeResult(SExpCell* cell, const TValue& value, SVMContext* ctx)
{
  return TExpValue<TValue>::write(cell, value, ctx);
}

// "Vec3f"(), (x), (x, y), (x, y, z), (a Vec3f) or (a Vec3d); components not given are 0.
template <int N, class T>
bool constructVector(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  using TValue = Math::Vector<N, T>;
  using TCounterpart = Math::Vector<N, TOther<T>>;
  if (count > N || !ctx)
    return false;
  // The room is taken before the arguments are looked at, as a failed call leaves it taken.
  void* storage = ctx->allocLocal(sizeof(TValue), alignof(TValue));
  if (!storage)
    return false;
  TValue value{};
  // Only a single argument can be a vector to copy or convert. With two or more, the scalar loop
  // below runs and refuses a vector reference, so Vec3f(v, 1) fails.
  const std::uint32_t argumentType = count == 1 ? typeHashOf(args[0]) : 0;
  if (argumentType && argumentType == vectorType<N, TOther<T>>()->getTypeHash())
  {
    // Reads the argument in its own precision, then converts each component; a Vec3d given to
    // "Vec3f" is rounded to float here.
    TCounterpart other;
    if (!readHostValue(args[0], other))
      return false;
    for (int i = 0; i < N; ++i)
      value[i] = T(other[i]);
  }
  else if (argumentType && argumentType == vectorType<N, T>()->getTypeHash())
  {
    if (!readHostValue(args[0], value))
      return false;
  }
  else
  {
    for (std::int32_t i = 0; i < count; ++i)
    {
      // A component must be a plain value; a reference is refused rather than having its address
      // word read as a number.
      if ((args[i].kind & CK_BYREF) || cellValueKind(args[i]) == CK_REF)
        return false;
      value[i] = cellToReal<T>(args[i]);
    }
  }
  // The copy waits until all arguments have been read, so a failed call leaves the storage
  // unwritten. The result cell then carries the address of that storage, not the components.
  std::memcpy(storage, static_cast<const void*>(&value), sizeof(value));
  result->value = addressValue(storage);
  result->kind = CK_OBJECT | CK_BYREF;
  result->type = vectorType<N, T>();
  return true;
}

// "Matrix4d"(): sixteen zeros; the matrices take no arguments.
template <int N, class T>
bool constructMatrix(SExpCell*, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  // The checks run left to right, so nothing is placed in the local area when arguments were given
  // or the context is null.
  return count == 0 && ctx && placeResult(result, Math::Matrix<N, T>{}, ctx);
}

// Operators: the first cell is the right operand of an arithmetic operator (the left one receives
// the result) and the destination of an assignment.
template <class T>
using TVec3 = Math::Vector<3, T>;

// Registered for the two mixed-precision pairs only. The source is read before the destination is
// touched, so a failed read leaves the destination as it was.
template <class TTo, class TFrom>
bool assignConverted(SExpCell* destination, SExpCell* source, SVMContext*)
{
  TVec3<TFrom> from;
  if (!readHostValue(*source, from))
    return false;
  writeHostValue(*destination, TVec3<TTo>{TTo(from.x), TTo(from.y), TTo(from.z)});
  return true;
}

// SIGN is 1 or -1, which lets one template serve += and -=. Both operands are copied before the
// write, so v -= v reads its old value on both sides and yields zeros.
template <class T, int SIGN>
bool assignAdd(SExpCell* destination, SExpCell* source, SVMContext*)
{
  TVec3<T> to;
  TVec3<T> from;
  if (!readHostValue(*destination, to) || !readHostValue(*source, from))
    return false;
  for (int i = 0; i < 3; ++i)
    to[i] += SIGN * from[i];
  writeHostValue(*destination, to);
  return true;
}

// The right operand arrives first, so a is taken from left and b from right: (5, 0, 0) - (2, 0, 0)
// gives (3, 0, 0). The left cell is redirected to a new value, and the variable it referred to is
// not written.
template <class T, int SIGN>
bool add(SExpCell* right, SExpCell* left, SVMContext* ctx)
{
  TVec3<T> a;
  TVec3<T> b;
  if (!readHostValue(*left, a) || !readHostValue(*right, b))
    return false;
  return placeResult(left, SIGN > 0 ? a + b : a - b, ctx);
}

// a * s and a / s; the scalar is brought to the vector's precision first.
template <class T, bool DIVIDE>
bool scale(SExpCell* scalar, SExpCell* vector, SVMContext* ctx)
{
  TVec3<T> a;
  if (!readHostValue(*vector, a))
    return false;
  const T s = cellToReal<T>(*scalar);
  // There is no test for a zero scalar: floating-point division then yields infinities or NaNs,
  // and the operator still succeeds.
  for (int i = 0; i < 3; ++i)
    a[i] = DIVIDE ? a[i] / s : a[i] * s;
  return placeResult(vector, a, ctx);
}

// a * b: the dot product as a scalar in the left cell, whose type pointer stays.
template <class T>
bool dot(SExpCell* right, SExpCell* left, SVMContext*)
{
  TVec3<T> a;
  TVec3<T> b;
  if (!readHostValue(*left, a) || !readHostValue(*right, b))
    return false;
  // For (1, 2, 3) and (4, 5, 6) this is 4 + 10 + 18 = 32.
  const T sum = a.x * b.x + a.y * b.y + a.z * b.z;
  if constexpr (sizeof(T) == 4)
    setCellFloat(*left, sum);
  else
    setCellDouble(*left, sum);
  return true;
}

// Unary, so the second cell is ignored and the result replaces the operand's own cell; the
// operand's storage is left unchanged.
template <class T>
bool negate(SExpCell* operand, SExpCell*, SVMContext* ctx)
{
  TVec3<T> a;
  if (!readHostValue(*operand, a))
    return false;
  return placeResult(operand, -a, ctx);
}

std::uint32_t vec3fHash()
{
  return vectorType<3, float>()->getTypeHash();
}

std::uint32_t vec3dHash()
{
  return vectorType<3, double>()->getTypeHash();
}

std::uint32_t floatHash()
{
  return makeFloatType()->getTypeHash();
}

std::uint32_t doubleHash()
{
  return makeDoubleType()->getTypeHash();
}

// One start-up step per registration, in the library's order.
struct SOperatorStep
{
  // The key order follows the handler's cells: first is the right operand or the assignment's
  // destination, second the left operand or the source. Swapping them would register a different
  // operator.
  SOperatorStep(std::int32_t opcode, std::uint32_t first, std::uint32_t second, ExpOperatorHandler handler)
  {
    mathRegistry().registerOperator(opcode, CBuiltinRegistry::operatorKey(first, second), handler);
  }
};

const SExpNativeStep s_functions[] = {
  {mathRegistry(), "Vec3f", constructVector<3, float>, "x,y,z"},
  {mathRegistry(), "Vec3d", constructVector<3, double>, "x,y,z"},
  {mathRegistry(), "Vec4f", constructVector<4, float>, "x,y,z,w"},
  {mathRegistry(), "Vec4d", constructVector<4, double>, "x,y,z,w"},
  {mathRegistry(), "Matrix3f", constructMatrix<3, float>, "m[3][3]"},
  {mathRegistry(), "Matrix3d", constructMatrix<3, double>, "m[3][3]"},
  {mathRegistry(), "Matrix4f", constructMatrix<4, float>, "m[4][4]"},
  {mathRegistry(), "Matrix4d", constructMatrix<4, double>, "m[4][4]"},
};

// The scalar comes first in the MUL and DIV rows, so they cover v * s and v / s; s * v has no row.
// Handlers are chosen by the vector's precision, hence scale<float> for a double scalar on a
// Vec3f. NEG has one operand and uses 0 as its second key.
const SOperatorStep s_operators[] = {
  {ExpOp::ASSIGN, vec3dHash(), vec3fHash(), assignConverted<double, float>},
  {ExpOp::ASSIGN, vec3fHash(), vec3dHash(), assignConverted<float, double>},
  {ExpOp::ASSIGN_ADD, vec3dHash(), vec3dHash(), assignAdd<double, 1>},
  {ExpOp::ASSIGN_SUB, vec3dHash(), vec3dHash(), assignAdd<double, -1>},
  {ExpOp::ADD, vec3dHash(), vec3dHash(), add<double, 1>},
  {ExpOp::SUB, vec3dHash(), vec3dHash(), add<double, -1>},
  {ExpOp::MUL, doubleHash(), vec3dHash(), scale<double, false>},
  {ExpOp::DIV, doubleHash(), vec3dHash(), scale<double, true>},
  {ExpOp::MUL, floatHash(), vec3dHash(), scale<double, false>},
  {ExpOp::DIV, floatHash(), vec3dHash(), scale<double, true>},
  {ExpOp::ASSIGN_ADD, vec3fHash(), vec3fHash(), assignAdd<float, 1>},
  {ExpOp::ASSIGN_SUB, vec3fHash(), vec3fHash(), assignAdd<float, -1>},
  {ExpOp::ADD, vec3fHash(), vec3fHash(), add<float, 1>},
  {ExpOp::SUB, vec3fHash(), vec3fHash(), add<float, -1>},
  {ExpOp::MUL, floatHash(), vec3fHash(), scale<float, false>},
  {ExpOp::DIV, floatHash(), vec3fHash(), scale<float, true>},
  {ExpOp::MUL, doubleHash(), vec3fHash(), scale<float, false>},
  {ExpOp::DIV, doubleHash(), vec3fHash(), scale<float, true>},
  {ExpOp::MUL, vec3fHash(), vec3fHash(), dot<float>},
  {ExpOp::MUL, vec3dHash(), vec3dHash(), dot<double>},
  {ExpOp::NEG, vec3fHash(), 0, negate<float>},
  {ExpOp::NEG, vec3dHash(), 0, negate<double>},
};
} // namespace
