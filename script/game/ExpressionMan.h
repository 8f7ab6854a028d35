#pragma once
// The simulation's script manager: the code manager of the game, with its compiler, the one
// virtual machine every script call runs on, and the build and run-time messages of a mission.
#include "interfaces/registry/CommonRecord.h"
#include "script/compiler/ECodeMan.h"
#include "script/runtime/ExpressionMan.h"
#include "script/runtime/GameObjectExeInst.h"

#include <memory>
#include <string>
#include <vector>

class CExpVM;
class CFGREADER;

namespace SimulationSystem
{
class CExpDataContext;
class CScriptCompiler;

class CExpressionMan : public CECodeMan, public IExpressionMan
{
public:
  // precompiledOnly: only compiled files are read, from LuaScripts/scb/ of the game root (the
  // current folder); nothing is compiled or written.
  explicit CExpressionMan(bool precompiledOnly);
  ~CExpressionMan() override;

  void clearModules() override;
  CCodeModule* getModule(const std::string& path, std::uint32_t flags) override
  {
    return CECodeMan::getModule(path, flags);
  }
  bool callFunction(CExeInst* instance, std::int32_t entry, SExpCell* result, SExpCell* args,
                    std::int32_t count) override;
  // Runs a module's top-level code for owner; with a result cell exactly one value must be left.
  bool evaluate(CExpDataContext* owner, CCodeModule* module, SExpCell* result);

  // Loads the scripts that the configurations name ("script", also in nested "device" blocks);
  // "_DEBUG" is defined while system\sdebug is not 0; the scripts' memory limit is taken from
  // system\script_memory_mb.
  void preloadScripts(const std::vector<std::string>& configPaths);
  void preloadConfigScripts(CFGREADER* block);
  // Writes the queued compiler messages to a fresh log (and to text); true when there were any.
  bool flushBuildMessages(std::string* text);
  // Writes queued compiler messages and run-time errors to the log; true when there were any.
  bool flushErrors(bool truncate);

  // Compiled files go to folder/LuaScripts/scb/ and the log to folder/exp.log.
  void setOutput(const std::string& folder);

  CScriptCompiler* compiler() const;
  CExpVM* vm() const { return m_VM.get(); }

private:
  CGameObjectExeInst m_ExprInstance;
  std::unique_ptr<CExpVM> m_VM;
  CCommonRecord<int> m_DebugSetting;
  // system\\script_memory_mb: megabytes of malloc blocks each script instance may hold.
  CCommonRecord<int> m_MemorySetting;
};
} // namespace SimulationSystem
