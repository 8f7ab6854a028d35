#pragma once

#include <cstdint>
#include <cstring>

class CCBaseType;

// Value kinds of a cell (low 4 bits of SExpCell::kind) and the two flag bits.
enum ECellKind : std::uint8_t
{
  CK_NULL = 0,
  CK_CHAR = 1,
  CK_SHORT = 2,
  CK_INT = 3,
  CK_FLOAT = 4,
  CK_DOUBLE = 5,
  CK_REF = 6,
  CK_OBJECT = 7,
  CK_BYREF = 0x10,
  CK_UNSIGNED = 0x20,
};

constexpr std::uint8_t CK_VALUE_MASK = 0x0F;

// One operand, argument, result or global of the virtual machine.
struct SExpCell
{
  std::uint64_t value = 0;
  std::uint8_t kind = CK_INT;
  CCBaseType* type = nullptr; // not owned
};

inline std::uint8_t cellValueKind(const SExpCell& cell)
{
  return cell.kind & CK_VALUE_MASK;
}

inline float cellFloatBits(const SExpCell& cell)
{
  const auto bits = std::uint32_t(cell.value);
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

inline double cellDoubleBits(const SExpCell& cell)
{
  double d;
  std::memcpy(&d, &cell.value, sizeof(d));
  return d;
}

inline void setCellFloat(SExpCell& cell, float f)
{
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  cell.value = bits;
  cell.kind = CK_FLOAT;
}

inline void setCellDouble(SExpCell& cell, double d)
{
  std::memcpy(&cell.value, &d, sizeof(d));
  cell.kind = CK_DOUBLE;
}

inline void setCellInt(SExpCell& cell, std::int32_t i)
{
  cell.value = std::uint64_t(std::int64_t(i));
  cell.kind = CK_INT;
}

// Float or double by the size of T.
template <class T>
void setCellReal(SExpCell& cell, T value)
{
  if constexpr (sizeof(T) == 4)
    setCellFloat(cell, value);
  else
    setCellDouble(cell, value);
}

template <class T>
T* cellAddress(const SExpCell& cell)
{
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(cell.value));
}

inline std::uint64_t addressValue(const void* p)
{
  return std::uint64_t(reinterpret_cast<std::uintptr_t>(p));
}

// Truncation toward zero; values outside int32 (and NaN) give INT32_MIN, as the x86 conversion does.
std::int32_t truncToInt32(double d);

bool cellToBool(const SExpCell& cell);
std::uint16_t cellToShort(const SExpCell& cell);
std::int32_t cellToInt(const SExpCell& cell);
float cellToFloat(const SExpCell& cell);
double cellToDouble(const SExpCell& cell);
bool cellToCharPtr(const SExpCell& cell, char** out);
void makeConstCharPtrCell(const char* text, SExpCell* out);
void convertCellKind(SExpCell& cell, std::uint8_t target);
const char* cellKindName(const SExpCell& cell);
// A cell's value as a float (T = float) or double, converted by its kind.
template <class T>
T cellToReal(const SExpCell& cell)
{
  if constexpr (sizeof(T) == 4)
    return cellToFloat(cell);
  else
    return cellToDouble(cell);
}
// The text of a scalar cell as the script text functions write it: "NULL", a char itself (an
// unsigned char as its number), integers with "%i", reals with "%f"; null for other kinds.
const char* cellScalarText(const SExpCell& cell, char (&buffer)[64]);
// The shared types pointer to char and pointer to const char.
CCBaseType* charPointerType();
CCBaseType* constCharPointerType();
CCBaseType* getCellType(const SExpCell& cell);
