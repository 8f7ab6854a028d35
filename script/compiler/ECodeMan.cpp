/*
 * Hands out script modules by path, loading a compiled file or compiling the source, and keeps
 * them for later calls. getModule first tries readCompiled, has checkDependencies judge whether
 * the result is out of date, and falls back to compileInto, which can also save the new code. A
 * call's flags are limited to those given to the constructor. Streams, stamps and error reports
 * come from the compiler, which must outlive the manager because the destructor still calls it.
 */
#include "script/compiler/ECodeMan.h"

#include "script/compiler/ExpCompiler.h"
#include "script/compiler/ScriptPath.h"
#include "script/runtime/CodeModule.h"

#include <istream>

namespace
{
constexpr std::int32_t MSG_FILE_NOT_FOUND = 54;
constexpr std::int32_t MSG_CANNOT_SAVE = 55;
constexpr std::int32_t MSG_DUPLICATE_NAME = 56;

// The text after the last backslash; the whole text when there is none.
std::string fileNameOf(const std::string& path)
{
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& path)
{
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}
} // namespace

CECodeMan::CECodeMan(CExpCompiler* compiler, std::uint32_t allowedFlags) : m_Compiler(compiler), m_Flags(allowedFlags)
{
}

CECodeMan::~CECodeMan()
{
  if (m_Compiler)
    CECodeMan::clearModules();
}

void CECodeMan::clearModules()
{
  if (!m_Compiler)
    return;
  // Module code holds addresses of the compiler's references, so the modules go before the
  // references are cleared.
  m_Modules.clear();
  m_ScbNames.clear();
  m_Compiler->clearReferences();
}

void CECodeMan::setScbFolder(const std::string& folder)
{
  m_ScbFolder = folder + "\\";
  normalizeScriptPath(m_ScbFolder, false);
  // A folder from the root (a build's own output) stays one.
  if (!folder.empty() && (folder[0] == '/' || folder[0] == '\\'))
    m_ScbFolder.insert(0, "\\");
}

std::string CECodeMan::makeScbPath(const std::string& path) const
{
  if (m_ScbFolder.empty())
    return withoutExtension(path) + ".scb";
  return m_ScbFolder + withoutExtension(fileNameOf(path)) + ".scb";
}

CCodeModule* CECodeMan::getModule(const std::string& path, std::uint32_t flags)
{
  flags &= m_Flags;
  std::string key = path;
  normalizeScriptPath(key, true);
  std::string duplicate;
  std::string missing;
  auto found = m_Modules.find(key);
  CCodeModule* module = found != m_Modules.end() ? found->second.get() : nullptr;
  if (!module)
  {
    // Entered before loading, so a module whose load fails stays known and a later call goes
    // straight to the compile step.
    module = m_Modules.emplace(key, std::make_unique<CCodeModule>(m_Compiler)).first->second.get();
    // Two scripts of one file name would share one compiled file: the second is refused in every
    // mode, not only when saving, so that the server never runs the other script.
    if (!m_ScbFolder.empty() && !m_ScbNames.insert(fileNameOf(key)).second)
    {
      duplicate = fileNameOf(key);
      flags &= ~std::uint32_t(CMF_LOAD | CMF_COMPILE | CMF_SAVE);
    }
    if (flags & CMF_LOAD)
    {
      const std::string scbPath = makeScbPath(key);
      const bool read = readCompiled(scbPath, *module);
      // Being out of date matters only where the script can be compiled anew; without CMF_COMPILE
      // the compiled file is taken as it is.
      if (read && module->compiledOk && (flags & CMF_COMPILE))
        module->compiledOk = checkDependencies(key, *module);
      if ((!read || !module->compiledOk) && !(flags & CMF_COMPILE))
        missing = scbPath;
    }
  }
  if (!module->compiledOk && (flags & CMF_COMPILE))
    compileInto(key, *module, flags);
  if (!duplicate.empty())
    m_Compiler->report(-1, MSG_DUPLICATE_NAME, duplicate);
  if (!missing.empty())
    m_Compiler->report(-1, MSG_FILE_NOT_FOUND, missing);
  return module->compiledOk ? module : nullptr;
}

bool CECodeMan::readCompiled(const std::string& scbPath, CCodeModule& module)
{
  std::istream* stream = m_Compiler->openSource(scbPath);
  if (!stream)
    return false;
  bool read = !stream->fail() && !stream->bad();
  if (read)
  {
    // Derived from the path with backslashes, as in compileInto, because reading and saving need
    // the same start value.
    std::int32_t scramble = scbScrambleStart(scbPath);
    read = module.load(*stream, &scramble);
  }
  m_Compiler->closeSource(stream);
  module.compiledOk = module.compiledOk && read;
  return read;
}

void CECodeMan::compileInto(const std::string& key, CCodeModule& module, std::uint32_t flags)
{
  // The module may already have been filled from a compiled file that turned out to be out of
  // date.
  module.clearReferences();
  if (!m_Compiler->compile(key.c_str(), module) || !(flags & CMF_SAVE))
    return;
  const std::string scbPath = makeScbPath(key);
  std::string diskPath = scbPath;
  for (char& c : diskPath)
    c = c == '\\' ? '/' : c;
  // A failed write is not a saved file: the partial file goes and the failure is reported.
  if (!module.saveFile(diskPath, scbScrambleStart(scbPath)))
    m_Compiler->report(-1, MSG_CANNOT_SAVE, scbPath);
}

bool CECodeMan::checkDependencies(const std::string& key, const CCodeModule& module)
{
  if (std::int32_t(m_Compiler->preprocessor().definitionsStamp()) != module.definitionsStamp)
    return false;
  const std::size_t slash = key.rfind('\\');
  // Keeps the trailing backslash, so that relative source paths can be appended directly.
  const std::string directory = slash == std::string::npos ? std::string() : key.substr(0, slash + 1);
  for (const SSourceFile& source : module.sources)
  {
    const std::uint32_t stamp = m_Compiler->sourceStamp(source.relative ? directory + source.path : source.path);
    // A stamp of 0 does not count as a change, so a source without a stamp leaves the compiled
    // file valid.
    if (stamp != 0 && stamp != std::uint32_t(source.stamp))
      return false;
  }
  return true;
}
