#pragma once
// Script types of the math library's vectors and matrices ("Vec3f" .. "Matrix4d"): structs whose
// layout is the native value class's, with their methods, and the pointer cells through which
// world objects hand out their vectors and matrices.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"
#include "script/runtime/ExpValue.h"
#include "script/runtime/Struct.h"

#include <cstring>

template <int N, class T>
class CCVector : public CCStruct
{
public:
  using TValue = Math::Vector<N, T>;
  explicit CCVector(bool isConst = false);
};

template <int N, class T>
class CCMatrix : public CCStruct
{
public:
  using TValue = Math::Matrix<N, T>;
  explicit CCMatrix(bool isConst = false);
};

// The once-made non-const descriptor of a vector or matrix type; results carry it.
template <int N, class T>
CCBaseType* vectorType();
template <int N, class T>
CCBaseType* matrixType();

template <int N, class T>
struct TExpStructType<Math::Vector<N, T>>
{
  static CCBaseType* get() { return vectorType<N, T>(); }
};

template <int N, class T>
struct TExpStructType<Math::Matrix<N, T>>
{
  static CCBaseType* get() { return matrixType<N, T>(); }
};

// A pointer to a const value as an object cell (kind 7) typed "pointer to const Vec3d" (and so
// on); the pointer is kept as given, null too. Returns the pointer type.
CCBaseType* makeVec3dPtrCell(const Math::Vector<3, double>* value, SExpCell* cell);
CCBaseType* makeVec3fPtrCell(const Math::Vector<3, float>* value, SExpCell* cell);
CCBaseType* makeMatrix4dPtrCell(const Math::Matrix<4, double>* value, SExpCell* cell);

// The value a cell refers to, copied (a packed struct may hold it misaligned); false unless the
// cell is an object of that type.
template <class TValue>
bool readHostValue(const SExpCell& cell, TValue& out)
{
  return TExpValue<TValue>::read(cell, out);
}

// Stores a value at the address of a reference cell.
template <class TValue>
void writeHostValue(const SExpCell& cell, const TValue& value)
{
  std::memcpy(cellAddress<void>(cell), static_cast<const void*>(&value), sizeof(TValue));
}
