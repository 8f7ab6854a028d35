#pragma once
// Extern functions and variables of object scripts: resolved at run time by name in the
// reflection context of the object that owns the running instance.
#include "script/runtime/ExpReference.h"

namespace SimulationSystem
{
class CGameObjExternFunc : public CExternFuncRef
{
public:
  using CExternFuncRef::CExternFuncRef;
  ~CGameObjExternFunc() override = default;
  bool call(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
};

class CGameObjExternVar : public CExternVarRef
{
public:
  using CExternVarRef::CExternVarRef;
  ~CGameObjExternVar() override = default;
  bool getValue(SExpCell* out, SVMContext* context) override;
  CExpReference* create(CReferenceCreator* creator, const SHashedName& name) override;
};
} // namespace SimulationSystem
