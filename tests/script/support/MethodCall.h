#pragma once
// Calls a method of a host struct type as a script would: the receiver found through the type,
// the arguments pushed last first.
#include "script/runtime/BaseType.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/VMContext.h"

#include <initializer_list>
#include <iterator>

inline bool callHostMethod(SVMContext& ctx, CCBaseType* type, void* address, const char* name, SExpCell* result,
                           std::initializer_list<SExpCell> args = {})
{
  SExpCell object{addressValue(address), CK_OBJECT | CK_BYREF, type};
  if (!type->findMember(&ctx, object, makeHashedName(name)))
    return false;
  for (auto it = std::rbegin(args); it != std::rend(args); ++it)
    ctx.pushArgument(*it);
  const bool called =
    cellAddress<CMethodRef>(object)->call(&ctx.m_Args[ctx.m_ArgTop + 1], std::int32_t(args.size()), result, &ctx);
  ctx.m_ArgTop += std::int32_t(args.size());
  return called;
}
