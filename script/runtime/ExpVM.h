#pragma once

#include "script/runtime/ExpCell.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBuiltinRegistry;
class CCodeModule;
class CExeInst;
struct SExpInstruction;
struct SExpOpcodeDesc;
struct SVMContext;

// The script virtual machine: runs compiled code for an execution instance on its one context,
// and keeps the runtime error messages until they are flushed to the log.
class CExpVM
{
public:
  CExpVM();
  virtual ~CExpVM();

  CExpVM(const CExpVM&) = delete;
  CExpVM& operator=(const CExpVM&) = delete;

  // Runs from start; true when the run passed the end of the code.
  bool execute(CCodeModule* module, CExeInst* instance, std::int32_t start, const SExpCell* args, std::int32_t count);
  // Runs the top-level code; with result, the one value it leaves.
  bool evaluate(CCodeModule* module, CExeInst* instance, SExpCell* result);
  // Runs the instance's own module from start (0: top-level code, else a function entry).
  bool call(CExeInst* instance, std::int32_t start, SExpCell* result, const SExpCell* args, std::int32_t count);

  void reportError(SVMContext* ctx, std::uint8_t code, const char* first, const char* second);
  // For the codes whose arguments are numbers (28).
  void reportErrorNumbers(SVMContext* ctx, std::uint8_t code, int first, int second);
  void reportOperatorError(SVMContext* ctx, const SExpCell* top, const SExpCell* second, const SExpOpcodeDesc* desc);
  // Writes the recorded messages to the log (emptied first when truncate), appends them to out
  // when given, and forgets them; returns how many there were.
  std::int32_t flushErrors(bool truncate, std::string* out);

  SVMContext* context() { return m_Context.get(); }
  const std::vector<std::string>& messages() const { return m_Messages; }
  // "exp.log" in the working folder unless changed.
  void setLogPath(const std::string& path) { m_sLogPath = path; }

  static const char* errorText(std::uint8_t code);

private:
  void begin(CCodeModule& module, CExeInst* instance);
  // Readies the context, puts the arguments, then runs the module's threaded form from start
  // (ThreadedRun.cpp): a run is one call into the machine.
  bool runThreaded(CCodeModule& module, CExeInst* instance, std::int32_t start, const SExpCell* args,
                   std::int32_t count);
  bool step(SVMContext* ctx, const SExpOpcodeDesc* desc);
  static void bindRegistry(SVMContext& ctx, CBuiltinRegistry* registry);
  void record(SVMContext* ctx, const std::string& message);

  std::set<std::uint32_t> m_Reported;
  std::vector<std::string> m_Messages;
  std::unique_ptr<SVMContext> m_Context;
  std::string m_sLogPath = "exp.log";
};
