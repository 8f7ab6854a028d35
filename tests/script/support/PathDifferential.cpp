/*
 * Runs a compiled module on a fresh machine and instance under a fixed instruction budget and
 * turns what is left into text that can be compared between runs. Both public run methods end in
 * the same private run(); the table variant merely keeps a CTablePath alive around it. The budget
 * and the handler table are process-wide state, changed for one run and put back afterwards.
 * Pointers are rewritten as places, since their raw addresses differ from instance to instance.
 */
#include "tests/script/support/PathDifferential.h"

#include "script/runtime/BaseType.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/MathRegistry.h"
#include "script/runtime/ThreadedCode.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"
#include "tests/script/support/ArrayPointerGuard.h"
#include "tests/script/support/TablePath.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
std::string hexBytes(const std::uint8_t* bytes, std::uint64_t size)
{
  std::string text;
  char two[3];
  for (std::uint64_t i = 0; i < size; ++i)
  {
    std::snprintf(two, sizeof(two), "%02x", bytes[i]);
    text += two;
  }
  return text;
}

// Where a pointer value points, in terms that do not depend on the instance's addresses.
std::string placeOf(std::uint64_t value, CExeInst& instance, const SVMContext& ctx)
{
  if (value == 0)
    return "null";
  const auto local = addressValue(ctx.m_Local);
  if (value >= local && value < local + SVMContext::LOCAL_BYTES)
    return "local+" + std::to_string(value - local);
  const auto& records = instance.instances();
  for (std::size_t i = 0; i < records.size(); ++i)
  {
    const SExpCell* cell = records[i].cell;
    if (!cell || !cell->type)
      continue;
    const std::uint64_t size = cell->type->getSize();
    // A type of size zero counts as one byte, so a pointer to its start still finds its record.
    if (value >= cell->value && value < cell->value + (size ? size : 1))
      return "global" + std::to_string(i) + "+" + std::to_string(value - cell->value);
  }
  std::size_t block = 0;
  for (const auto& [start, size] : instance.allocations())
  {
    const auto first = addressValue(start);
    // The end is included, so a pointer just past a block still belongs to it: with 16 bytes at
    // the start of the first block, start + 16 gives "heap0+16".
    if (value >= first && value <= first + size)
      return "heap" + std::to_string(block) + "+" + std::to_string(value - first);
    ++block;
  }
  return "shared@" + std::to_string(value);
}
} // namespace

std::vector<std::string> describeGlobals(CExeInst& instance, const SVMContext& ctx)
{
  std::vector<std::string> lines;
  for (const CExeInst::SInstanceRecord& record : instance.instances())
  {
    std::ostringstream line;
    line << std::hex << record.key << std::dec << " ";
    const SExpCell* cell = record.cell;
    // A record without storage still gets a line, which keeps one line per record.
    if (!cell || !cell->type || cell->value == 0)
    {
      line << "none";
      lines.push_back(line.str());
      continue;
    }
    CCBaseType* type = cell->type;
    line << type->getName() << " kind " << int(cell->kind) << " = ";
    const auto* bytes = cellAddress<const std::uint8_t>(*cell);
    CCTypedef* derived = asTypedef(type);
    if (derived && derived->isPointer())
    {
      std::uint64_t pointer;
      std::memcpy(&pointer, bytes, sizeof(pointer));
      line << placeOf(pointer, instance, ctx);
    }
    else
    {
      line << hexBytes(bytes, type->getSize());
    }
    lines.push_back(line.str());
  }
  return lines;
}

std::string SPathOutcome::describe() const
{
  std::ostringstream text;
  text << "results";
  for (bool ok : results)
    text << " " << ok;
  text << "\n";
  for (const std::string& message : messages)
    text << "message: " << message << "\n";
  for (const std::string& global : globals)
    text << "global: " << global << "\n";
  return text.str();
}

CPathDifferential::CPathDifferential(std::int64_t budget, const std::string& logPath)
  : m_iBudget(budget)
  , m_Compiler(logPath.c_str())
{
  m_Compiler.registry()->mergeFrom(mathRegistry());
}

bool CPathDifferential::compile(const std::string& source)
{
  m_Compiler.sources.files["main.c"] = source;
  const bool ok = m_Compiler.compile("main.c", m_Module);
  m_sMessages.clear();
  m_Compiler.flushMessages(&m_sMessages);
  return ok;
}

SPathOutcome CPathDifferential::runThreaded(int calls)
{
  return run(calls);
}

SPathOutcome CPathDifferential::runTable(int calls)
{
  // Must stay in scope until run() has returned.
  const CTablePath path(g_expInlinedEntries, std::size_t(g_expInlinedEntryCount));
  return run(calls);
}

SPathOutcome CPathDifferential::run(int calls)
{
  const std::int64_t saved = g_expInstructionBudget;
  g_expInstructionBudget = m_iBudget;
  SPathOutcome outcome;
  {
    // Declared first and so destroyed last: the array-refusing handlers stay in place until the
    // instance and the machine are gone.
    const CArrayPointerGuard guard;
    CExpVM vm;
    vm.setLogPath("/dev/null");
    CExeInst instance(&m_Module);
    outcome.results.push_back(vm.execute(&m_Module, &instance, 0, nullptr, 0));
    for (int turn = 0; turn < calls; ++turn)
    {
      for (const auto& [name, function] : m_Module.functions)
      {
        // No arguments are passed, so functions with parameters are left out. With two turns and
        // three matching functions, results holds 1 + 2 * 3 = 7 entries.
        if (function.exported && function.entry > 0 && function.parameterNames.empty())
          outcome.results.push_back(vm.call(&instance, function.entry, nullptr, nullptr, 0));
      }
    }
    outcome.messages = vm.messages();
    // Has to happen inside this block, because placeOf() compares against addresses of the live
    // instance and context.
    outcome.globals = describeGlobals(instance, *vm.context());
  }
  g_expInstructionBudget = saved;
  return outcome;
}
