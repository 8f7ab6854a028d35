/*
 * Resolves built-in modules and their exports from the fixed table kExports. loadLibrary records a
 * known module in m_Loaded, getModule finds it there, and getExport turns that module and an
 * export name into a function pointer. m_Lock guards m_Loaded.
 */
#include "interfaces/registry/ModuleLoader.h"

#include "interfaces/input/InputInterface.h"
#include "interfaces/sound/SoundManager.h"

#include <strings.h>

namespace REGISTRY
{
namespace
{
struct SExport
{
  const char* module;
  const char* name;
  void* function;
};

const SExport kExports[] = {
    {"inputinterface.dll", "create", reinterpret_cast<void*>(&inputinterface::createInputInterface)},
    {"inputinterface.dll", "destroy", reinterpret_cast<void*>(&inputinterface::destroyInputInterface)},
    {"SoundEngine.dll", "createFake", reinterpret_cast<void*>(&SoundEngine::createFakeSoundManager)},
    {"SoundEngine.dll", "destroy", reinterpret_cast<void*>(&SoundEngine::destroySoundManager)},
};

bool knownModule(const char* name)
{
  for (const SExport& e : kExports)
    if (::strcasecmp(e.module, name) == 0)
      return true;
  return false;
}
} // namespace

void CModuleLoader::init(const char* workingFolder)
{
  std::lock_guard lock(m_Lock);
  m_sFolder = workingFolder ? workingFolder : "";
}

bool CModuleLoader::loadLibrary(const char* name)
{
  if (!name || !knownModule(name))
    return false;
  std::lock_guard lock(m_Lock);
  // Loading "SOUNDENGINE.DLL" after "SoundEngine.dll" finds the first entry and adds no second
  // one.
  for (const SModule& module : m_Loaded)
    if (::strcasecmp(module.name.c_str(), name) == 0)
      return true;
  m_Loaded.push_back(SModule{name});
  return true;
}

// The pointer is used after the lock is released: list nodes stay in place while others are added,
// so it holds until close clears the list.
const CModuleLoader::SModule* CModuleLoader::getModule(const char* name) const
{
  if (!name)
    return nullptr;
  std::lock_guard lock(m_Lock);
  for (const SModule& module : m_Loaded)
    if (::strcasecmp(module.name.c_str(), name) == 0)
      return &module;
  return nullptr;
}

void* CModuleLoader::getExport(const SModule* module, const char* exportName) const
{
  if (!module || !exportName)
    return nullptr;
  // Module names match without regard to case but export names exactly, so "Create" finds nothing.
  for (const SExport& e : kExports)
    if (::strcasecmp(e.module, module->name.c_str()) == 0 && std::string(e.name) == exportName)
      return e.function;
  return nullptr;
}

void CModuleLoader::close()
{
  std::lock_guard lock(m_Lock);
  m_Loaded.clear();
}

// Can be called from another file's static initialisers, where LOADER may still be null.
CModuleLoader* loader()
{
  static CModuleLoader* instance = new CModuleLoader();
  return instance;
}

CModuleLoader* const LOADER = loader();
} // namespace REGISTRY
