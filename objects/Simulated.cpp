/*
 * Runs a world object's optional script: init loads the module named in the configuration, makes
 * an instance of it and runs function 0, update calls the handler found at init, and deinit drops
 * the instance. A missing or failing script leaves the object without one, and init still
 * succeeds.
 */
#include "objects/Simulated.h"

#include "interfaces/common/CfgReader.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExpressionMan.h"
#include "script/runtime/GameObjectExeInst.h"

namespace SimulationSystem
{
CSimulated::CSimulated(std::int32_t gid, IObjectWorld* world, std::int32_t objectType)
  : CGameObject(gid, world, objectType)
{
}

CSimulated::~CSimulated()
{
  releaseScript();
}

IExpressionMan* CSimulated::scriptManager() const
{
  return m_pWorld ? m_pWorld->getScriptMan() : nullptr;
}

bool CSimulated::init(CFGREADER* config, const SObjectAttr* attr)
{
  CGameObject::init(config, attr);
  // Without a configuration there is no "script" to read: the object simply has none.
  if (!config)
    return true;
  const char* path = config->GetVarString("script", "");
  if (!path || !*path)
    return true;
  IExpressionMan* scripts = scriptManager();
  CCodeModule* module = scripts ? scripts->getModule(path, CMF_LOAD) : nullptr;
  if (!module)
    return true;
  // A repeated init would otherwise leak the earlier instance.
  releaseScript();
  m_pScript = new CGameObjectExeInst(module, this);
  if (!scripts->callFunction(m_pScript, 0, nullptr, nullptr, 0))
  {
    releaseScript();
    return true;
  }
  // Looked up only once function 0 has succeeded; a result of 0 or less leaves update idle.
  m_iUpdateHandler = module->findFunction("OnUpdate", 0);
  return true;
}

bool CSimulated::deinit()
{
  CGameObject::deinit();
  releaseScript();
  return true;
}

void CSimulated::update(double)
{
  // Index 0 is the script's initialisation, never an update handler.
  if (m_pScript && m_iUpdateHandler > 0)
    runScriptFunction(m_iUpdateHandler, nullptr, nullptr, 0);
}

bool CSimulated::runScriptFunction(std::int32_t index, SExpCell* result, SExpCell* args, std::int32_t count)
{
  if (!m_pScript)
    return false;
  IExpressionMan* scripts = scriptManager();
  return scripts && scripts->callFunction(m_pScript, index, result, args, count);
}

// The handler is reset with the pointer, and a second call finds null and does nothing, so deinit
// and the destructor can both run it.
void CSimulated::releaseScript()
{
  delete m_pScript;
  m_pScript = nullptr;
  m_iUpdateHandler = -1;
}
} // namespace SimulationSystem
