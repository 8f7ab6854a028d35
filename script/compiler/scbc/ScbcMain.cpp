// Compiles the script sources named on the command line, relative to the working folder, and
// prints the compiler's messages to standard error; the exit status is 1 when there were any.
// With --build it compiles, in a data folder, every script of LuaScripts into LuaScripts/scb/
// with the game's compiler, as the server will load them; with --out the compiled files and
// exp.log go below another folder instead, so a build leaves the data folder as it was.
#include "interfaces/common/CfgPool.h"
#include "script/compiler/ExpCompiler.h"
#include "script/game/ExpressionMan.h"
#include "script/game/ScriptCompiler.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char* const s_usage = "usage: kalvex-scbc [-C folder] script...\n"
                            "       kalvex-scbc [-C folder] --build [--out folder]\n"
                            "  -C folder  folder the script paths are relative to (default: the current one)\n"
                            "  --build    compile every script under LuaScripts into LuaScripts/scb/\n"
                            "  --out dir  with --build: write dir/LuaScripts/scb/ and dir/exp.log instead\n";

constexpr const char* SCRIPT_ROOT = "LuaScripts";

// Every file below the script root with one of the extensions, outside the compiled files, in
// name order so that two builds of one tree do the same.
std::vector<std::string> filesOf(std::initializer_list<const char*> extensions)
{
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(SCRIPT_ROOT, error), end; !error && it != end; it.increment(error))
  {
    if (it->is_directory() && it->path().filename() == "scb")
    {
      it.disable_recursion_pending();
      continue;
    }
    const std::string extension = it->path().extension().string();
    if (it->is_regular_file() && std::find_if(extensions.begin(), extensions.end(), [&](const char* e) {
                                   return extension == e;
                                 }) != extensions.end())
      files.push_back(it->path().generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void buildConfigScripts(SimulationSystem::CExpressionMan& manager, CFGREADER* block)
{
  const char* script = block->GetVarString("script", "");
  if (script && *script)
    manager.getModule(script, CMF_COMPILE | CMF_SAVE);
  for (int i = 0; i < block->GetAllBlocks(); ++i)
    if (block->GetBlockID(i, "device") == 0)
      buildConfigScripts(manager, block->GetBlock(i));
}

// Always from source, so that a compiled file never outlives a change of the compiler.
int buildDataFolder(const std::string& output)
{
  std::error_code error;
  SimulationSystem::CExpressionMan manager(false);
  if (output.empty())
    fs::create_directories(fs::path(SCRIPT_ROOT) / "scb", error);
  else
  {
    fs::create_directories(fs::path(output) / SCRIPT_ROOT / "scb", error);
    manager.setOutput(output);
  }
  for (const std::string& path : filesOf({".txt", ".cfg"}))
  {
    CFGHandle config = CCFGPool::inst()->getConfig(path);
    if (config.get())
      buildConfigScripts(manager, config.get());
  }
  for (const std::string& path : filesOf({".c"}))
    manager.getModule(path, CMF_COMPILE | CMF_SAVE);
  std::string text;
  if (!manager.flushBuildMessages(&text))
    return 0;
  std::fputs(text.c_str(), stderr);
  return 1;
}

int usageError(const char* problem)
{
  std::fprintf(stderr, "kalvex-scbc: %s\n%s", problem, s_usage);
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  std::vector<const char*> scripts;
  bool build = false;
  std::string output;
  for (int i = 1; i < argc; ++i)
  {
    const std::string argument = argv[i];
    if (argument == "-h" || argument == "--help")
    {
      std::fputs(s_usage, stdout);
      return 0;
    }
    if (argument == "-C")
    {
      if (++i == argc)
        return usageError("-C needs a folder");
      if (chdir(argv[i]) != 0)
      {
        std::fprintf(stderr, "kalvex-scbc: cannot change to '%s': %s\n", argv[i], std::strerror(errno));
        return 2;
      }
      continue;
    }
    if (argument == "--build")
    {
      build = true;
      continue;
    }
    if (argument == "--out")
    {
      if (++i == argc)
        return usageError("--out needs a folder");
      // A relative folder is taken from the folder current at its place on the command line.
      output = fs::absolute(argv[i]).string();
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-')
      return usageError(("unknown option " + argument).c_str());
    scripts.push_back(argv[i]);
  }
  if (!output.empty() && !build)
    return usageError("--out needs --build");
  if (build)
    return scripts.empty() ? buildDataFolder(output) : usageError("--build takes no script");
  if (scripts.empty())
    return usageError("no script named");

  CExpCompiler compiler;
  bool messages = false;
  for (const char* script : scripts)
  {
    CCodeModule module(&compiler);
    compiler.compile(script, module);
    std::string text;
    if (compiler.flushMessages(&text) > 0)
    {
      std::fputs(text.c_str(), stderr);
      messages = true;
    }
  }
  return messages ? 1 : 0;
}
