#pragma once
// The game's script compiler: reads sources through the package manager, knows the game types,
// and resolves extern names against world objects at run time.
#include "script/compiler/ExpCompiler.h"

namespace SimulationSystem
{
class CScriptCompiler : public CExpCompiler
{
public:
  static constexpr std::int32_t GAME_COMPILER_VERSION = COMPILER_VERSION + 20;

  CScriptCompiler();
  ~CScriptCompiler() override;

  std::istream* openSource(const std::string& path) override;
  // The stamp of the file the package manager finds, or of its package.
  std::uint32_t sourceStamp(const std::string& path) override;
  std::int32_t getCompilerVersion() override { return GAME_COMPILER_VERSION; }
  // Only flagged texts are echoed (to standard error, the server's debugger output).
  void message(const std::string& text, bool error) override;
};
} // namespace SimulationSystem
