#pragma once
// Hands out compiled script modules by path: from its cache, from the script's compiled file or
// from the compiler, and writes what it compiled when allowed. Each script is loaded or compiled
// once, however many objects use it.
#include "script/runtime/ExpressionMan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

class CCodeModule;
class CExpCompiler;

class CECodeMan
{
public:
  // The manager does not own the compiler; without one, clearModules does nothing.
  CECodeMan(CExpCompiler* compiler, std::uint32_t allowedFlags);
  virtual ~CECodeMan();
  CECodeMan(const CECodeMan&) = delete;
  CECodeMan& operator=(const CECodeMan&) = delete;

  virtual void clearModules();

  // Relative to the working folder, or from the root.
  void setScbFolder(const std::string& folder);
  // The compiled file of a normalised script path.
  std::string makeScbPath(const std::string& path) const;
  // The valid module of a script, or null; requested flags are cut down to the allowed ones.
  CCodeModule* getModule(const std::string& path, std::uint32_t flags);
  // Whether a module read from its compiled file still matches its sources and definitions.
  bool checkDependencies(const std::string& key, const CCodeModule& module);

  const std::string& scbFolder() const { return m_ScbFolder; }
  std::uint32_t allowedFlags() const { return m_Flags; }

protected:
  CExpCompiler* m_Compiler;

private:
  bool readCompiled(const std::string& scbPath, CCodeModule& module);
  void compileInto(const std::string& key, CCodeModule& module, std::uint32_t flags);

  std::unordered_set<std::string> m_ScbNames;
  std::unordered_map<std::string, std::unique_ptr<CCodeModule>> m_Modules;
  std::string m_ScbFolder;
  std::uint32_t m_Flags;
};
