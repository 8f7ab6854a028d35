/*
 * Describes the native STStruct to scripts by registering its float fields and binding its methods
 * on one shared type object.
 */
#include "script/runtime/TStruct.h"

#include "script/runtime/ExpCell.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"

float STStruct::length()
{
  return x + y + z;
}

float STStruct::sum(float a, float b)
{
  return b * x + a;
}

CCtstruct::CCtstruct()
  : CCStruct("tstruct", false, 8)
{
  const PCBaseType scalar = makeFloatType();
  // addField is given no offset, so the names must follow STStruct's declaration order.
  for (const char* member : {"x", "y", "z"})
    addField(scalar, makeHashedName(member));
  addMember(nullptr, makeHashedName("length"),
            std::make_shared<CDirectStructMethod<STStruct, float>>("tstruct::length", &STStruct::length));
  SExpCell ten;
  setCellInt(ten, 10);
  addMember(nullptr, makeHashedName("sum"),
            std::make_shared<CDirectStructMethod<STStruct, float, float, float>>(
              "tstruct::sum", &STStruct::sum, std::vector<SExpCell>{ten}));
}

CCBaseType* tstructType()
{
  // Built on the first call; the static keeps ownership, so callers must not delete the returned
  // pointer.
  static const PCBaseType s_type = std::make_shared<CCtstruct>();
  return s_type.get();
}
