/*
 * Compiles one source and, unless it makes raw pointers, runs it through the threaded form and
 * then the execution table with equal settings. Differing outcomes are described in divergence.
 * The return value is 2 either way, so a caller has to check the string.
 */
#include "fuzz/PathRun.h"

#include "fuzz/ScbRun.h"
#include "tests/script/support/PathDifferential.h"

#include <filesystem>

int pathRunAlike(const std::uint8_t* data, std::size_t size, std::string& divergence)
{
  divergence.clear();
  // Sources beyond a few kilobytes add nothing the fuzzer cannot reach with short ones.
  if (size > 4096)
    return 0;
  static const std::string s_log = (std::filesystem::temp_directory_path() / "kalvex_path_fuzz.log").string();
  CPathDifferential differential(20000, s_log);
  if (!differential.compile(std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  if (makesRawPointers(differential.module()))
    return 1;
  const SPathOutcome threaded = differential.runThreaded(2);
  const SPathOutcome table = differential.runTable(2);
  if (!(threaded == table))
    divergence = "threaded:\n" + threaded.describe() + "table:\n" + table.describe();
  return 2;
}
