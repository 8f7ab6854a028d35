/*
 * Joins the script compiler, the module store of the base class and one virtual machine for the
 * simulation. Modules are obtained through the base class, while calls and evaluations go to the
 * machine. preloadScripts sets the definitions and the memory limit before it loads anything, and
 * the flush methods gather the messages in the compiler's log file.
 */
#include "script/game/ExpressionMan.h"

#include "interfaces/common/CfgPool.h"
#include "script/game/ScriptCompiler.h"
#include "script/runtime/AllocationLimit.h"
#include "script/runtime/ExpVM.h"

namespace SimulationSystem
{
// The compiler created here is deleted by the destructor. The shift by 20 turns the default limit
// from bytes into megabytes.
CExpressionMan::CExpressionMan(bool precompiledOnly)
  : CECodeMan(new CScriptCompiler, precompiledOnly ? CMF_LOAD : CMF_COMPILE | CMF_LOAD | CMF_SAVE)
  , m_DebugSetting("system\\sdebug", 0)
  , m_MemorySetting("system\\script_memory_mb", int(EXP_DEFAULT_ALLOCATION_LIMIT >> 20))
{
  // Relative to the game root the server runs in, whatever folder the binary was built in.
  setScbFolder("LuaScripts\\scb\\");
  m_Compiler->preprocessor().setIncludeDirectory("LuaScripts\\scommon\\");
  m_VM = std::make_unique<CExpVM>();
  m_VM->setLogPath(m_Compiler->logFileName());
}

void CExpressionMan::setOutput(const std::string& folder)
{
  setScbFolder(folder + "/LuaScripts/scb");
  m_Compiler->setLogFileName(folder + "/exp.log");
  // The machine is given its log path separately, so it has to be told again whenever the
  // compiler's changes.
  m_VM->setLogPath(m_Compiler->logFileName());
}

CExpressionMan::~CExpressionMan()
{
  // Modules go first, while the machine and the compiler still exist.
  clearModules();
  m_VM.reset();
  delete compiler();
  m_Compiler = nullptr;
}

CScriptCompiler* CExpressionMan::compiler() const
{
  return static_cast<CScriptCompiler*>(m_Compiler);
}

void CExpressionMan::clearModules()
{
  CECodeMan::clearModules();
}

bool CExpressionMan::callFunction(CExeInst* instance, std::int32_t entry, SExpCell* result, SExpCell* args,
                                  std::int32_t count)
{
  return instance && m_VM->call(instance, entry, result, args, count);
}

bool CExpressionMan::evaluate(CExpDataContext* owner, CCodeModule* module, SExpCell* result)
{
  // One instance serves all evaluations, so the owner is set before each run.
  m_ExprInstance.setOwner(owner);
  return m_VM->evaluate(module, &m_ExprInstance, result);
}

void CExpressionMan::preloadScripts(const std::vector<std::string>& configPaths)
{
  std::map<std::string, std::string>& definitions = m_Compiler->preprocessor().m_definitions;
  // Drops a "_DEBUG" left from an earlier preload.
  definitions.clear();
  if (g_pCommonSettings && m_DebugSetting.get() != 0)
    definitions["_DEBUG"] = "";
  if (g_pCommonSettings)
  {
    const int megabytes = m_MemorySetting.get();
    // Widened before the shift so that large settings do not overflow an int: 4096 gives
    // 4294967296 bytes. Zero or less selects the default.
    g_expAllocationLimit = megabytes > 0 ? std::uint64_t(megabytes) << 20 : EXP_DEFAULT_ALLOCATION_LIMIT;
  }
  for (const std::string& path : configPaths)
  {
    CFGHandle config = CCFGPool::inst()->getConfig(path);
    if (config.get())
      preloadConfigScripts(config.get());
  }
}

void CExpressionMan::preloadConfigScripts(CFGREADER* block)
{
  const char* script = block->GetVarString("script", "");
  if (script && *script)
    CECodeMan::getModule(script, ~std::uint32_t(0));
  if (!block->GetBlock("device"))
    return;
  for (int i = 0; i < block->GetAllBlocks(); ++i)
    if (block->GetBlockID(i, "device") == 0)
      preloadConfigScripts(block->GetBlock(i));
}

bool CExpressionMan::flushBuildMessages(std::string* text)
{
  m_Compiler->clearLogFile();
  return m_Compiler->flushMessages(text) > 0;
}

bool CExpressionMan::flushErrors(bool truncate)
{
  if (truncate)
    m_Compiler->clearLogFile();
  const std::int32_t written = m_Compiler->flushMessages(nullptr);
  // The machine may truncate the log only if the compiler wrote nothing, or it would erase the
  // messages just written.
  const std::int32_t errors = m_VM->flushErrors(truncate && written == 0, nullptr);
  return written > 0 || errors > 0;
}
} // namespace SimulationSystem
