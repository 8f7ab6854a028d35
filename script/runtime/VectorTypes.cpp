/*
 * Describes the math library's vectors and matrices to the script runtime as struct types with
 * fields and callable methods. A descriptor's constructor adds the fields and binds small wrapper
 * functions. Each wrapper that needs the old value copies it out of the script object's memory,
 * calls the math library, and either writes the new value back or returns a result. One shared
 * descriptor per type is built on first use. The pointer cell functions copy no value: they tag an
 * address with a pointer type whose target descriptor is const.
 */
#include "script/runtime/VectorTypes.h"

#include "interfaces/math/VectorMath.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"

#include <string>

// The descriptors and the memcpy helpers rely on the components lying back to back, so 3 floats
// must take 3 × 4 = 12 bytes. A native class padded to 16 would make a wrapper copy 4 bytes past
// the script's three floats.
static_assert(sizeof(Math::Vector<3, float>) == 12 && sizeof(Math::Vector<3, double>) == 24);
static_assert(sizeof(Math::Vector<4, float>) == 16 && sizeof(Math::Vector<4, double>) == 32);
static_assert(sizeof(Math::Matrix<3, float>) == 36 && sizeof(Math::Matrix<3, double>) == 72);
static_assert(sizeof(Math::Matrix<4, float>) == 64 && sizeof(Math::Matrix<4, double>) == 128);

namespace
{
// Picks by size alone: 4 bytes means float, anything else double, so T has to be one of these two.
template <class T>
PCBaseType scalarType()
{
  if constexpr (sizeof(T) == 4)
    return makeFloatType();
  else
    return makeDoubleType();
}

// The script name carries the dimension and the scalar, so 3 and float give "Vec3f", 4 and double
// give "Matrix4d".
template <class T>
std::string typeName(const char* prefix, int n)
{
  return prefix + std::to_string(n) + (sizeof(T) == 4 ? "f" : "d");
}

// The bound operations work on an aligned copy of the receiver and store it back.
template <class TValue>
TValue loadReceiver(const void* object)
{
  // The object's address need not suit TValue's alignment, so its bytes are copied instead of read
  // through a cast pointer. There is no null check: sizeof(value) bytes must be readable there.
  TValue value;
  std::memcpy(static_cast<void*>(&value), object, sizeof(value));
  return value;
}

// The number of bytes written comes from the deduced TValue. Callers pass the result of a math
// call directly, so that call has to return the vector or matrix itself; another return type would
// change the size written.
template <class TValue>
void storeReceiver(void* object, const TValue& value)
{
  std::memcpy(object, static_cast<const void*>(&value), sizeof(value));
}

template <int N, class T>
T lengthOf(void* object)
{
  return Math::vectorLength(loadReceiver<Math::Vector<N, T>>(object));
}

// Works in place: the new value reaches the script through the receiver's memory, and the returned
// SExpReceiver is left empty.
template <int N, class T>
SExpReceiver normalize(void* object)
{
  auto value = loadReceiver<Math::Vector<N, T>>(object);
  storeReceiver(object, Math::normalizeVector(value));
  return {};
}

// Leaves the receiver as it was. The return is by value, so the caller does not depend on the
// local result after the call.
template <int N, class T>
Math::Vector<N, T> normalized(void* object)
{
  Math::Vector<N, T> result;
  return Math::normalizedVector(loadReceiver<Math::Vector<N, T>>(object), result);
}

// The old contents are not loaded, since every byte of the receiver is overwritten.
template <int N, class T>
SExpReceiver identity(void* object)
{
  Math::Matrix<N, T> value;
  storeReceiver(object, value.set(T(1)));
  return {};
}

template <int N, class T>
SExpReceiver transpose(void* object)
{
  auto value = loadReceiver<Math::Matrix<N, T>>(object);
  storeReceiver(object, value.transpose());
  return {};
}

// TResult is deduced from the wrapper, so the same helper binds functions that return a scalar, a
// vector or an SExpReceiver.
template <class TResult>
std::shared_ptr<CMethodRef> method(const char* qualifiedName, TResult (*function)(void*))
{
  return std::make_shared<CDirectStructMStatic<TResult>>(qualifiedName, function);
}

// Makes new descriptors at each call, so callers keep the result in a static.
template <class TDescriptor>
PCBaseType constPointerTo()
{
  return std::make_shared<CCTypedef>(std::make_shared<TDescriptor>(true), -1, false);
}

// The cell holds the bare address and a raw type pointer. The value must therefore outlive the
// cell's use, and the type must be owned elsewhere, as the callers' statics do.
CCBaseType* fillPointerCell(const void* value, SExpCell* cell, CCBaseType* type)
{
  cell->value = addressValue(value);
  cell->kind = CK_OBJECT;
  cell->type = type;
  return type;
}
} // namespace

template <int N, class T>
CCVector<N, T>::CCVector(bool isConst)
  : CCStruct(typeName<T>("Vec", N).c_str(), isConst, 8)
{
  const PCBaseType scalar = scalarType<T>();
  // Four names cover the largest N instantiated below; a Vec3 takes the first three. The order of
  // the addField calls is the component order.
  const char* const members[] = {"x", "y", "z", "w"};
  for (int i = 0; i < N; ++i)
    addField(scalar, makeHashedName(members[i]));
  addMember(nullptr, makeHashedName("length"), method("TVector::length", &lengthOf<N, T>));
  addMember(nullptr, makeHashedName("normalize"), method("TVector::normalize", &normalize<N, T>));
  addMember(nullptr, makeHashedName("normalized"), method("TVector::normalized", &normalized<N, T>));
}

template <int N, class T>
CCMatrix<N, T>::CCMatrix(bool isConst)
  : CCStruct(typeName<T>("Matrix", N).c_str(), isConst, 8)
{
  // An array of N rows of N scalars: for N = 3 and float that is 3 × 3 × 4 = 36 bytes, the size
  // asserted above.
  auto row = std::make_shared<CCTypedef>(scalarType<T>(), N, false);
  addField(std::make_shared<CCTypedef>(row, N, false), makeHashedName("m"));
  addMember(nullptr, makeHashedName("identity"), method("TMatrix::identity", &identity<N, T>));
  addMember(nullptr, makeHashedName("transpose"), method("TMatrix::transpose", &transpose<N, T>));
}

// The static is made once per N and T on the first call, and C++ guards that against concurrent
// callers. The returned pointer does not own the descriptor.
template <int N, class T>
CCBaseType* vectorType()
{
  static const PCBaseType s_type = std::make_shared<CCVector<N, T>>();
  return s_type.get();
}

template <int N, class T>
CCBaseType* matrixType()
{
  static const PCBaseType s_type = std::make_shared<CCMatrix<N, T>>();
  return s_type.get();
}

// The template bodies are in this source file, so other sources link only against the combinations
// instantiated here. A new dimension or scalar needs its class and its type function added to this
// list.
template class CCVector<3, float>;
template class CCVector<3, double>;
template class CCVector<4, float>;
template class CCVector<4, double>;
template class CCMatrix<3, float>;
template class CCMatrix<3, double>;
template class CCMatrix<4, float>;
template class CCMatrix<4, double>;
template CCBaseType* vectorType<3, float>();
template CCBaseType* vectorType<3, double>();
template CCBaseType* vectorType<4, float>();
template CCBaseType* vectorType<4, double>();
template CCBaseType* matrixType<3, float>();
template CCBaseType* matrixType<3, double>();
template CCBaseType* matrixType<4, float>();
template CCBaseType* matrixType<4, double>();

CCBaseType* makeVec3dPtrCell(const Math::Vector<3, double>* value, SExpCell* cell)
{
  static const PCBaseType s_type = constPointerTo<CCVector<3, double>>();
  return fillPointerCell(value, cell, s_type.get());
}

CCBaseType* makeVec3fPtrCell(const Math::Vector<3, float>* value, SExpCell* cell)
{
  static const PCBaseType s_type = constPointerTo<CCVector<3, float>>();
  return fillPointerCell(value, cell, s_type.get());
}

CCBaseType* makeMatrix4dPtrCell(const Math::Matrix<4, double>* value, SExpCell* cell)
{
  static const PCBaseType s_type = constPointerTo<CCMatrix<4, double>>();
  return fillPointerCell(value, cell, s_type.get());
}
