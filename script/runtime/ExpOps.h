#pragma once

#include "script/runtime/BaseType.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/ExpHandlers.h"

#include <cstdint>

class CExpReference;

// Helpers shared by the machine operations and the operator handlers.

// A CK_OBJECT cell through its type's resolveAccess; a CK_REF cell cannot be fetched.
inline bool fetchCell(SVMContext* context, SExpCell& cell)
{
  switch (cellValueKind(cell))
  {
  case CK_OBJECT:
    return cell.type && cell.type->resolveAccess(context, cell);
  case CK_REF:
    return false;
  default:
    return true;
  }
}

inline CExpReference* referenceOf(const SExpCell& cell)
{
  return reinterpret_cast<CExpReference*>(static_cast<std::uintptr_t>(cell.value));
}

// The common kind byte of two operands (the usual arithmetic conversions); both are converted
// when it is a scalar kind.
std::uint8_t convertToCommonKind(SExpCell& second, SExpCell& top);

// The shared function-pointer type ("FUNCPTR").
CCBaseType* functionPointerType();
