/*
 * Resolves the extern functions and variables of object scripts at run time. The call context
 * leads to the running instance and from there to its owner, which is asked by name and index;
 * with no owner, the call or read returns false.
 */
#include "script/game/GameObjExtern.h"

#include "script/runtime/ExpDataContext.h"
#include "script/runtime/GameObjectExeInst.h"
#include "script/runtime/ReferenceCreator.h"
#include "script/runtime/VMContext.h"

namespace SimulationSystem
{
namespace
{
CExpDataContext* ownerOf(SVMContext* context)
{
  // An instance of another class ends up as null, just like a missing context.
  auto* instance = context ? dynamic_cast<CGameObjectExeInst*>(context->m_Instance) : nullptr;
  return instance ? instance->owner() : nullptr;
}
} // namespace

bool CGameObjExternFunc::call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* context)
{
  CExpDataContext* owner = ownerOf(context);
  return owner && owner->callExternFunction(name(), m_Index, args, count, result, context);
}

CExpReference* CGameObjExternFunc::create(CReferenceCreator* creator, const SHashedName& name)
{
  // An empty name gets index -1 and draws no number from the creator's sequence.
  return new CGameObjExternFunc(creator, name, name.text.empty() ? -1 : creator->nextExternFunctionIndex());
}

bool CGameObjExternVar::getValue(SExpCell* out, SVMContext* context)
{
  CExpDataContext* owner = ownerOf(context);
  return owner && owner->getExternVariable(name(), m_Index, out);
}

CExpReference* CGameObjExternVar::create(CReferenceCreator* creator, const SHashedName& name)
{
  return new CGameObjExternVar(creator, name, name.text.empty() ? -1 : creator->nextExternVariableIndex());
}
} // namespace SimulationSystem
