/*
 * Drops unused functions from a compiled module and closes the gaps they leave. linkFunctions
 * assigns each call site to the function around it, marks what can be reached from outside calls
 * and exports, and copies the code without the rest. Entries and call sites are then shifted to
 * the new positions before the dead records are erased through eraseFunction.
 */
#include "script/compiler/ExpCompiler.h"

#include <algorithm>
#include <set>

namespace
{
using TFunctionList = std::vector<std::pair<std::int32_t, SFunctionRecord*>>;

void markReachable(std::size_t index, const TFunctionList& functions, const std::vector<std::set<std::uint32_t>>& callees)
{
  SFunctionRecord* function = functions[index].second;
  // The mark is set before the callees are visited, so recursive functions end the walk here.
  if (function->linkMark != 0)
    return;
  function->linkMark = 1;
  for (std::uint32_t callee : callees[index])
    markReachable(callee, functions, callees);
}

bool inside(std::int32_t site, const SFunctionRecord& function)
{
  return site >= function.entry && site < function.entry + function.codeLength;
}
} // namespace

// Removes the script functions that nothing reaches and the extern records that nothing calls.
void CExpCompiler::linkFunctions()
{
  auto& records = m_Module->functions;
  auto& code = m_Module->editCode();
  for (auto it = records.begin(); it != records.end();)
    it = it->second.external != 0 && it->second.callSites.empty() ? eraseFunction(it) : std::next(it);
  TFunctionList functions;
  int unreached = 0;
  for (auto& [name, record] : records)
  {
    record.linkMark = 0;
    // Records without a positive entry have no code to move; they keep mark 0 and survive the last
    // loop by its entry test.
    if (record.entry <= 0)
      continue;
    functions.emplace_back(record.entry, &record);
    unreached += record.callSites.empty() && record.exported == 0 ? 1 : 0;
  }
  // Callee sets hold 32-bit indices, so no module is too large to link.
  if (unreached == 0)
    return;
  std::sort(functions.begin(), functions.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t count = functions.size();
  // The extra slot at index count stands for callers outside any function and for exports, the
  // roots of the walk.
  std::vector<std::set<std::uint32_t>> callees(count + 1);
  for (std::size_t j = 0; j < count; ++j)
  {
    for (std::int32_t site : functions[j].second->callSites)
    {
      // Finds the first entry at or after the site; the function before it starts below the site,
      // and inside() checks that it also reaches that far. With entries 5 and 20, site 12 leads to
      // the function at 5.
      auto after = std::upper_bound(functions.begin(), functions.end(), site,
                                    [](std::int32_t value, const auto& entry) { return value <= entry.first; });
      std::size_t caller = count;
      if (after != functions.begin())
      {
        const std::size_t k = std::size_t(after - functions.begin()) - 1;
        if (inside(site, *functions[k].second))
          caller = k;
      }
      callees[caller].insert(std::uint32_t(j));
    }
    if (functions[j].second->exported != 0)
      callees[count].insert(std::uint32_t(j));
  }
  for (std::uint32_t root : callees[count])
    markReachable(root, functions, callees);
  for (std::size_t d = 0; d < count; ++d)
  {
    const SFunctionRecord& dead = *functions[d].second;
    if (dead.linkMark != 0)
      continue;
    for (std::uint32_t c : callees[d])
    {
      // Calls made by a removed function must leave the lists of those that stay, as their
      // positions vanish with the code.
      auto& sites = functions[c].second->callSites;
      if (functions[c].second->linkMark != 0)
        sites.erase(std::remove_if(sites.begin(), sites.end(), [&](std::int32_t s) { return inside(s, dead); }),
                    sites.end());
    }
  }
  std::vector<SExpInstruction> rebuilt;
  rebuilt.reserve(code.size());
  std::size_t from = 0;
  for (const auto& [entry, function] : functions)
  {
    // The instruction before the entry belongs to the function: entry 5 with length 10 covers 4 to
    // 14.
    const auto jump = std::size_t(entry - 1);
    rebuilt.insert(rebuilt.end(), code.begin() + std::ptrdiff_t(from), code.begin() + std::ptrdiff_t(jump));
    const std::size_t end = jump + std::size_t(function->codeLength) + 1;
    if (function->linkMark != 0)
      rebuilt.insert(rebuilt.end(), code.begin() + std::ptrdiff_t(jump), code.begin() + std::ptrdiff_t(end));
    from = end;
  }
  rebuilt.insert(rebuilt.end(), code.begin() + std::ptrdiff_t(from), code.end());
  code = std::move(rebuilt);
  std::int32_t removed = 0;
  for (const auto& [entry, function] : functions)
  {
    // Entry and sites have both been shifted by the earlier removals, so they can be compared.
    // Removing entry 5 with length 10 moves a site at 20 to 9.
    function->entry -= removed;
    if (function->linkMark != 0)
      continue;
    const std::int32_t length = function->codeLength + 1;
    removed += length;
    for (auto& [name, record] : records)
      for (std::int32_t& site : record.callSites)
        if (site > function->entry)
          site -= length;
  }
  for (auto it = records.begin(); it != records.end();)
    it = it->second.linkMark == 0 && it->second.entry > 0 ? eraseFunction(it) : std::next(it);
}

// References of the module keep no pointer to a record that goes.
CExpCompiler::TFunctionIterator CExpCompiler::eraseFunction(TFunctionIterator record)
{
  for (std::int32_t kind : {RK_LOCAL_FUNC, RK_EXTERN_FUNC})
  {
    CExpReference* reference = findReference(kind, record->first.c_str());
    if (auto* local = dynamic_cast<CLocalFuncRef*>(reference))
      local->m_Function = nullptr;
    else if (auto* external = dynamic_cast<CExternFuncRef*>(reference))
      external->m_Function = nullptr;
  }
  return m_Module->functions.erase(record);
}
