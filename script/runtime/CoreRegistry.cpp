/*
 * Fills the core registry with named type variables while the program's globals are being
 * constructed. Each global object owns a type and eight bytes of storage, and registers a
 * by-reference cell that points at both.
 */
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExpRegistration.h"
#include "script/runtime/ScalarTypes.h"

#include <cstring>

KALVEX_EXP_REGISTRATION_FILE(CoreRegistry);

CBuiltinRegistry& coreRegistry()
{
  // Constructed at the first call, so global constructors can register here whatever order their
  // files are initialised in.
  static CBuiltinRegistry registry;
  return registry;
}

namespace
{
// One type variable: a by-reference cell over its own static storage and a type made for it.
struct SCoreTypeVariable
{
  SCoreTypeVariable(const char* name, PCBaseType madeType, std::int32_t initial)
    : type(std::move(madeType))
  {
    // Four bytes are enough for each variable below: only STR_SZ, an int, starts at a value other
    // than 0, and the storage is already zeroed.
    std::memcpy(storage, &initial, sizeof(initial));
    cell.value = addressValue(storage);
    cell.kind = CK_OBJECT | CK_BYREF;
    cell.type = type.get();
    coreRegistry().registerVariable(name, &cell);
  }

  alignas(8) std::uint8_t storage[8] = {};
  PCBaseType type;
  SExpCell cell;
};

SCoreTypeVariable g_TByte("TBYTE", std::make_shared<CCbyte>(), 0);
SCoreTypeVariable g_TChar("TCHAR", std::make_shared<CCchar>(), 0);
SCoreTypeVariable g_TWord("TWORD", std::make_shared<CCword>(), 0);
SCoreTypeVariable g_TShort("TSHORT", std::make_shared<CCshort>(), 0);
SCoreTypeVariable g_TDword("TDWORD", std::make_shared<CCdword>(), 0);
SCoreTypeVariable g_TInt("TINT", std::make_shared<CCint>(), 0);
SCoreTypeVariable g_TFloat("TFLOAT", std::make_shared<CCfloat>(), 0);
SCoreTypeVariable g_TDouble("TDOUBLE", std::make_shared<CCdouble>(), 0);
SCoreTypeVariable g_StrSz("STR_SZ", std::make_shared<CCint>(), 256);
SCoreTypeVariable g_TFuncptr("TFUNCPTR", std::make_shared<CCfuncptr>(true), 0);
} // namespace
