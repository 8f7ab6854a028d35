// Compiles the script sources named on the command line, relative to the working folder, and
// prints the compiler's messages to standard error; the exit status is 1 when there were any.
#include "script/compiler/ExpCompiler.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const s_usage = "usage: kalvex-scbc [-C folder] script...\n"
                            "  -C folder  folder the script paths are relative to (default: the current one)\n";

int usageError(const char* problem)
{
  std::fprintf(stderr, "kalvex-scbc: %s\n%s", problem, s_usage);
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  std::vector<const char*> scripts;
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
    if (argument.size() > 1 && argument[0] == '-')
      return usageError(("unknown option " + argument).c_str());
    scripts.push_back(argv[i]);
  }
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
