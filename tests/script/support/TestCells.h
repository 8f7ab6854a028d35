#pragma once
// Cells of one value, for the script tests.
#include "script/runtime/ExpCell.h"

#include <cstdint>

// value as its 64 bits, of kind (an int unless another kind is given).
inline SExpCell intCell(std::int64_t value, std::uint8_t kind = CK_INT)
{
  return SExpCell{std::uint64_t(value), kind, nullptr};
}

inline SExpCell floatCell(float value)
{
  SExpCell cell;
  setCellFloat(cell, value);
  return cell;
}

inline SExpCell doubleCell(double value)
{
  SExpCell cell;
  setCellDouble(cell, value);
  return cell;
}
