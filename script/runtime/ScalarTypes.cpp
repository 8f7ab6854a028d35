/*
 * Loads, stores and steps script scalars whose storage address is carried as a number in a cell.
 * resolveAccess turns a by-reference cell into a plain value, assignFromCell writes a source cell
 * to the address in dest.value, and incrementBy updates that storage in place. The numeric
 * assignments refuse sources whose value kind lies above CK_DOUBLE before they touch the storage.
 * The factories at the end build a new shared type object on each call.
 */
#include "script/runtime/ScalarTypes.h"

#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

namespace
{
// Copying bytes keeps the load valid for addresses that are not aligned for T.
template <class T>
T loadAt(std::uint64_t address)
{
  T v;
  std::memcpy(&v, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), sizeof(v));
  return v;
}

template <class T>
void storeAt(std::uint64_t address, T v)
{
  std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &v, sizeof(v));
}

// A typedef is a pointer when its count is -1, the value makePointerType passes; other counts
// answer false.
bool isPointerOrFuncptr(CCBaseType* type)
{
  if (!type)
    return false;
  if (type->kind() == TK_FUNCPTR)
    return true;
  return type->kind() == TK_TYPEDEF && static_cast<CCTypedef*>(type)->count() == -1;
}
} // namespace

bool CCbool::assignFromCell(SVMContext*, SExpCell& dest, const SExpCell& src)
{
  if (cellValueKind(src) > CK_DOUBLE)
    return false;
  storeAt(dest.value, std::uint8_t(std::uint32_t(cellToInt(src))));
  return true;
}

// A bool cannot be stepped: the storage stays as it is and false reports the refusal.
bool CCbool::incrementBy(SExpCell&, std::int32_t)
{
  return false;
}

bool CCfloat::resolveAccess(SVMContext*, SExpCell& cell)
{
  // The bits travel as an integer, with no numeric conversion: 1.0f leaves 0x3F800000 in the low
  // half of value and zeros in the upper half.
  const std::uint32_t bits = (cell.kind & CK_BYREF) ? loadAt<std::uint32_t>(cell.value) : std::uint32_t(cell.value);
  cell.value = bits;
  cell.kind = CK_FLOAT;
  return true;
}

bool CCfloat::assignFromCell(SVMContext*, SExpCell& dest, const SExpCell& src)
{
  if (cellValueKind(src) > CK_DOUBLE)
    return false;
  storeAt(dest.value, cellToFloat(src));
  return true;
}

bool CCfloat::incrementBy(SExpCell& dest, std::int32_t n)
{
  // n is rounded to float before the addition, so large steps lose low bits: 16777217 counts as
  // 16777216.
  storeAt(dest.value, float(n) + loadAt<float>(dest.value));
  return true;
}

std::shared_ptr<CCBaseType> CCfloat::clone() const
{
  return std::make_shared<CCfloat>();
}

bool CCdouble::resolveAccess(SVMContext*, SExpCell& cell)
{
  if (cell.kind & CK_BYREF)
    cell.value = loadAt<std::uint64_t>(cell.value);
  cell.kind = CK_DOUBLE;
  return true;
}

bool CCdouble::assignFromCell(SVMContext*, SExpCell& dest, const SExpCell& src)
{
  if (cellValueKind(src) > CK_DOUBLE)
    return false;
  storeAt(dest.value, cellToDouble(src));
  return true;
}

bool CCdouble::incrementBy(SExpCell& dest, std::int32_t n)
{
  // A 32-bit n fits a double exactly, so only the addition can round.
  storeAt(dest.value, double(n) + loadAt<double>(dest.value));
  return true;
}

std::shared_ptr<CCBaseType> CCdouble::clone() const
{
  return std::make_shared<CCdouble>();
}

// Reading gives null whatever the storage holds, so the variable's own cell address kept there
// does not show up as a value.
bool CCnullptr::resolveAccess(SVMContext*, SExpCell& cell)
{
  cell.kind = CK_NULL;
  cell.value = 0;
  return true;
}

// Assigning null changes nothing. Otherwise the source must be an object cell typed as a pointer
// or function pointer, and the variable takes over its type along with its value.
bool CCnullptr::assignFromCell(SVMContext* ctx, SExpCell& dest, const SExpCell& src)
{
  const std::uint8_t sourceKind = cellValueKind(src);
  if (sourceKind == CK_NULL)
    return true;
  if (sourceKind != CK_OBJECT || !isPointerOrFuncptr(src.type))
    return false;
  CCBaseType* typed = ctx ? ctx->getConstVariant(src.type, false) : src.type;
  // The storage still holds the address of the variable's own cell: that cell takes the type.
  if (auto* owner = loadAt<SExpCell*>(dest.value))
    owner->type = typed;
  dest.type = typed;
  // This must come last: it overwrites the owner's address that was read above.
  storeAt(dest.value, src.value);
  return true;
}

std::shared_ptr<CCBaseType> CCnullptr::clone() const
{
  return std::make_shared<CCnullptr>();
}

std::shared_ptr<CCBaseType> CCvoid::clone() const
{
  return std::make_shared<CCvoid>();
}

bool CCfuncptr::resolveAccess(SVMContext*, SExpCell& cell)
{
  if (cell.kind & CK_BYREF)
  {
    // The stored 4 bytes are sign-extended, so 0xFFFFFFFF loads as -1 in all 64 bits.
    cell.value = std::uint64_t(std::int64_t(loadAt<std::int32_t>(cell.value)));
    cell.kind = std::uint8_t(cell.kind & ~CK_BYREF);
  }
  return true;
}

bool CCfuncptr::assignFromCell(SVMContext*, SExpCell& dest, const SExpCell& src)
{
  // Writes the low 4 bytes, the ones resolveAccess reads back; the upper half of the storage keeps
  // its content.
  storeAt(dest.value, std::uint32_t(src.value));
  CCBaseType* sourceType = getCellType(src);
  // The null type also has the kind TK_VOID, so it passes here without a type comparison.
  if (sourceType && sourceType->kind() == TK_VOID)
    return true;
  return isSameType(sourceType);
}

std::shared_ptr<CCBaseType> CCfuncptr::clone() const
{
  return std::make_shared<CCfuncptr>();
}

PCBaseType makeByteType()
{
  return std::make_shared<CCbyte>();
}

PCBaseType makeCharType()
{
  return std::make_shared<CCchar>();
}

// The one factory here that can give a const type.
PCBaseType makeCharTypeConst(bool isConst)
{
  return std::make_shared<CCchar>(isConst);
}

PCBaseType makeWordType()
{
  return std::make_shared<CCword>();
}

PCBaseType makeIntType()
{
  return std::make_shared<CCint>();
}

PCBaseType makeFloatType()
{
  return std::make_shared<CCfloat>();
}

PCBaseType makeDoubleType()
{
  return std::make_shared<CCdouble>();
}

PCBaseType makePointerType(const PCBaseType& pointee)
{
  return std::make_shared<CCTypedef>(pointee, -1, false);
}
