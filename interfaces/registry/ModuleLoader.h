#pragma once
// The module loader of Registry.dll (REGISTRY::LOADER). There is no dlopen: it knows the
// built-in modules by name, matched without regard to case:
//   "inputinterface.dll": exports "create" (inputinterface::CreateFunction) and "destroy";
//   "SoundEngine.dll":    exports "createFake" (SoundEngine::CreateFunction) and "destroy".
// Any other name cannot be loaded. Exports are returned as void pointers to cast to the
// module's function types.
#include <mutex>
#include <string>
#include <list>

namespace REGISTRY
{
class CModuleLoader
{
public:
  struct SModule
  {
    std::string name;
  };

  // The first operation: the working folder (kept; modules are built in).
  void init(const char* workingFolder);
  // True when a module of that name exists; it is then loaded (kept until close).
  bool loadLibrary(const char* name);
  // The loaded module of that name, or null.
  const SModule* getModule(const char* name) const;
  // An export of a loaded module by name, or null.
  void* getExport(const SModule* module, const char* exportName) const;
  // Forgets the loaded modules.
  void close();

  const std::string& getWorkingFolder() const { return m_sFolder; }
  bool isLoaded(const char* name) const { return getModule(name) != nullptr; }

private:
  mutable std::mutex m_Lock;
  std::string m_sFolder;
  std::list<SModule> m_Loaded; // stable addresses
};

// The process-wide loader, also reachable as REGISTRY::LOADER.
CModuleLoader* loader();
extern CModuleLoader* const LOADER;
} // namespace REGISTRY
