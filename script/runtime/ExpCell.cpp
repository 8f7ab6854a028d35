/*
 * Converts cells between value kinds and maps each cell to a type object, a kind name or a text.
 * The conversions read the value word according to the cell's current kind, and convertCellKind
 * builds on them to rewrite a cell in place. Integer kinds are kept extended to 64 bits and floats
 * as their bit pattern in the low half, a layout that the readers here rely on. The type objects
 * are made once and shared.
 */
#include "script/runtime/ExpCell.h"

#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"

#include <cstdio>

namespace
{
struct SScalarTypes
{
  PCBaseType null = std::make_shared<CCnullptr>();
  PCBaseType charType = std::make_shared<CCchar>();
  PCBaseType byteType = std::make_shared<CCbyte>();
  PCBaseType shortType = std::make_shared<CCshort>();
  PCBaseType wordType = std::make_shared<CCword>();
  PCBaseType intType = std::make_shared<CCint>();
  PCBaseType dwordType = std::make_shared<CCdword>();
  PCBaseType floatType = std::make_shared<CCfloat>();
  PCBaseType doubleType = std::make_shared<CCdouble>();
};

// Built at the first use and kept for the rest of the run, so the raw pointers that getCellType
// returns need no owner.
const SScalarTypes& scalarTypes()
{
  static const SScalarTypes types;
  return types;
}

// The converted value of a cell as a 32-bit integer, before narrowing.
std::uint32_t integerBits(const SExpCell& cell)
{
  return std::uint32_t(cellToInt(cell));
}
} // namespace

CCBaseType* charPointerType()
{
  static const PCBaseType type = makePointerType(makeCharType());
  return type.get();
}

CCBaseType* constCharPointerType()
{
  static const PCBaseType type = makePointerType(makeCharTypeConst(true));
  return type.get();
}

const char* cellScalarText(const SExpCell& cell, char (&buffer)[64])
{
  switch (cellValueKind(cell))
  {
  case CK_NULL:
    return "NULL";
  case CK_CHAR:
    // The unsigned flag decides the form: value 65 gives "65" when unsigned and "A" when plain.
    if (cell.kind & CK_UNSIGNED)
      std::snprintf(buffer, sizeof(buffer), "%i", int(std::uint8_t(cell.value)));
    else
    {
      buffer[0] = char(cell.value);
      buffer[1] = 0;
    }
    return buffer;
  case CK_SHORT:
  case CK_INT:
    std::snprintf(buffer, sizeof(buffer), "%i", int(cellToInt(cell)));
    return buffer;
  case CK_FLOAT:
  case CK_DOUBLE:
    std::snprintf(buffer, sizeof(buffer), "%f", cellToDouble(cell));
    return buffer;
  default:
    return nullptr;
  }
}

std::int32_t truncToInt32(double d)
{
  // Written as a negated range test so that NaN, which fails both comparisons, is caught too. The
  // lower bound is one below INT32_MIN because -2147483648.5 still truncates to a valid value.
  if (!(d > -2147483649.0 && d < 2147483648.0))
    return INT32_MIN;
  return std::int32_t(d);
}

bool cellToBool(const SExpCell& cell)
{
  // Tests the raw value word without looking at the kind; 0.0 counts as false because its bits are
  // all zero.
  return cell.value != 0;
}

std::uint16_t cellToShort(const SExpCell& cell)
{
  return std::uint16_t(integerBits(cell));
}

std::int32_t cellToInt(const SExpCell& cell)
{
  switch (cellValueKind(cell))
  {
  case CK_FLOAT:
    return truncToInt32(cellFloatBits(cell));
  case CK_DOUBLE:
    return truncToInt32(cellDoubleBits(cell));
  default:
    return std::int32_t(std::uint32_t(cell.value));
  }
}

float cellToFloat(const SExpCell& cell)
{
  switch (cellValueKind(cell))
  {
  case CK_FLOAT:
    return cellFloatBits(cell);
  case CK_DOUBLE:
    return float(cellDoubleBits(cell));
  default:
    // The 64-bit extension makes one signed read right for both signs: an unsigned 4294967295
    // stays positive and an int -1 stays -1. Reading only 32 bits would lose that difference.
    return float(std::int64_t(cell.value));
  }
}

double cellToDouble(const SExpCell& cell)
{
  switch (cellValueKind(cell))
  {
  case CK_FLOAT:
    return double(cellFloatBits(cell));
  case CK_DOUBLE:
    return cellDoubleBits(cell);
  default:
    return double(std::int64_t(cell.value));
  }
}

bool cellToCharPtr(const SExpCell& cell, char** out)
{
  *out = nullptr;
  // The type must be the pointer to char itself; on any other the caller gets false and a null
  // pointer.
  if (!charPointerType()->isSameType(getCellType(cell)))
    return false;
  *out = cellAddress<char>(cell);
  return true;
}

void makeConstCharPtrCell(const char* text, SExpCell* out)
{
  // The cell refers to the caller's text without copying it, so the text must outlive the cell.
  // Without CK_BYREF the value is the pointer itself, not the address of a variable holding it.
  out->value = addressValue(text);
  out->kind = CK_OBJECT;
  out->type = constCharPointerType();
}

void convertCellKind(SExpCell& cell, std::uint8_t target)
{
  // The mask 0x2F covers the value kind and the unsigned flag but leaves out CK_BYREF. A cell that
  // already matches is left untouched.
  if ((cell.kind & 0x2F) == target)
    return;
  const bool isUnsigned = (target & CK_UNSIGNED) != 0;
  const std::uint8_t targetKind = target & CK_VALUE_MASK;
  switch (targetKind)
  {
  case CK_CHAR:
  {
    const std::uint32_t v = integerBits(cell);
    // Narrowing wraps and then extends again: 200 becomes -56 as a char, stored with all upper
    // bits set, while 300 becomes 44 as an unsigned char.
    cell.value = isUnsigned ? std::uint64_t(std::uint8_t(v)) : std::uint64_t(std::int64_t(std::int8_t(std::uint8_t(v))));
    break;
  }
  case CK_SHORT:
  {
    const std::uint32_t v = integerBits(cell);
    cell.value =
      isUnsigned ? std::uint64_t(std::uint16_t(v)) : std::uint64_t(std::int64_t(std::int16_t(std::uint16_t(v))));
    break;
  }
  case CK_INT:
  {
    const std::uint32_t v = integerBits(cell);
    cell.value = isUnsigned ? std::uint64_t(v) : std::uint64_t(std::int64_t(std::int32_t(v)));
    break;
  }
  case CK_FLOAT:
  {
    const float f = cellToFloat(cell);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    // Assigning the whole word clears the upper half left over from the previous kind.
    cell.value = bits;
    break;
  }
  case CK_DOUBLE:
  {
    const double d = cellToDouble(cell);
    std::memcpy(&cell.value, &d, sizeof(d));
    break;
  }
  default:
    // Targets that are not numbers get a zero value; the cell's type pointer is not changed.
    cell.value = 0;
    break;
  }
  // Set last, because the conversions above still read the value by its old kind.
  cell.kind = target;
}

const char* cellKindName(const SExpCell& cell)
{
  const bool isUnsigned = (cell.kind & CK_UNSIGNED) != 0;
  switch (cellValueKind(cell))
  {
  case CK_NULL:
    return "NULL";
  case CK_CHAR:
    return isUnsigned ? "unsigned char" : "char";
  case CK_SHORT:
    return isUnsigned ? "unsigned short" : "short";
  case CK_INT:
    return isUnsigned ? "unsigned int" : "int";
  case CK_FLOAT:
    return "float";
  case CK_DOUBLE:
    return "double";
  case CK_REF:
    return "ref";
  case CK_OBJECT:
    return cell.type ? cell.type->getName().c_str() : "CType";
  default:
    return "";
  }
}

CCBaseType* getCellType(const SExpCell& cell)
{
  const std::uint8_t valueKind = cellValueKind(cell);
  // A reference has no type of its own, so callers must be ready for null.
  if (valueKind == CK_REF)
    return nullptr;
  if (valueKind >= CK_OBJECT)
    return cell.type;
  // For scalars the type comes from the kind and the unsigned flag alone, and cell.type is
  // ignored.
  const SScalarTypes& types = scalarTypes();
  const bool isUnsigned = (cell.kind & CK_UNSIGNED) != 0;
  switch (valueKind)
  {
  case CK_CHAR:
    return (isUnsigned ? types.byteType : types.charType).get();
  case CK_SHORT:
    return (isUnsigned ? types.wordType : types.shortType).get();
  case CK_INT:
    return (isUnsigned ? types.dwordType : types.intType).get();
  case CK_FLOAT:
    return types.floatType.get();
  case CK_DOUBLE:
    return types.doubleType.get();
  default:
    return types.null.get();
  }
}
