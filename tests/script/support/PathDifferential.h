#pragma once
// Runs one compiled script twice on fresh instances of the same module: through the machine's
// threaded form and through the execution table one instruction at a time, and records what each
// run leaves (success, messages, every file-level variable), so that the two can be compared.
#include "script/runtime/CodeModule.h"
#include "tests/script/compiler/MemorySources.h"

#include <cstdint>
#include <string>
#include <vector>

class CExeInst;
struct SVMContext;

struct SPathOutcome
{
  std::vector<bool> results;         // the top-level run, then each call
  std::vector<std::string> messages; // runtime messages in the order reported
  std::vector<std::string> globals;  // one line per instance record

  bool operator==(const SPathOutcome&) const = default;
  std::string describe() const;
};

// Every instance record as "key type = value": scalars and objects by their bytes, pointers by
// where they point (a file-level variable, the local area, a heap block of the instance, or an
// address that both runs share, such as a literal's), so two runs on fresh instances compare.
std::vector<std::string> describeGlobals(CExeInst& instance, const SVMContext& ctx);

class CPathDifferential
{
public:
  // budget: instructions each run may spend; logFolder: where the compiler's log may go.
  CPathDifferential(std::int64_t budget, const std::string& logPath);

  // Compiles the source with the math library; false with the compiler's messages.
  bool compile(const std::string& source);
  const std::string& compileMessages() const { return m_sMessages; }
  CCodeModule& module() { return m_Module; }

  // The top-level code, then each exported function without parameters, called calls times.
  SPathOutcome runThreaded(int calls);
  SPathOutcome runTable(int calls);

private:
  SPathOutcome run(int calls);

  std::int64_t m_iBudget;
  CMemoryCompiler m_Compiler;
  CCodeModule m_Module{&m_Compiler};
  std::string m_sMessages;
};
