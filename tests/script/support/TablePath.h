#pragma once

#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ThreadedCode.h"

#include <array>
#include <cstddef>
#include <utility>

namespace TablePathDetail
{
constexpr std::size_t MAX_ENTRIES = 96;
inline ExpHandler g_builtin[MAX_ENTRIES] = {};
inline int g_forwarded = 0;

template <std::size_t I>
bool forward(SExpCell* top, SExpCell* second, SVMContext* context)
{
  ++g_forwarded;
  return g_builtin[I](top, second, context);
}

template <std::size_t... I>
constexpr std::array<ExpHandler, MAX_ENTRIES> makeForwarders(std::index_sequence<I...>)
{
  return {forward<I>...};
}

inline constexpr std::array<ExpHandler, MAX_ENTRIES> g_forwarders = makeForwarders(std::make_index_sequence<MAX_ENTRIES>());
} // namespace TablePathDetail

// Puts forwarders into execution-table entries for its lifetime: each calls the built-in handler
// from another address, so the machine no longer runs those entries inline but through the table.
class CTablePath
{
public:
  CTablePath(const SInlinedEntry* entries, std::size_t count)
    : m_pEntries(entries)
    , m_Count(count < TablePathDetail::MAX_ENTRIES ? count : TablePathDetail::MAX_ENTRIES)
  {
    for (std::size_t i = 0; i < m_Count; ++i)
    {
      TablePathDetail::g_builtin[i] = g_expExecHandlers[entries[i].opcode][entries[i].column];
      setExpExecHandler(entries[i].opcode, entries[i].column, TablePathDetail::g_forwarders[i]);
    }
  }
  ~CTablePath()
  {
    for (std::size_t i = 0; i < m_Count; ++i)
      setExpExecHandler(m_pEntries[i].opcode, m_pEntries[i].column, TablePathDetail::g_builtin[i]);
  }
  CTablePath(const CTablePath&) = delete;
  CTablePath& operator=(const CTablePath&) = delete;

  // Calls that went through a forwarder; the caller resets it.
  static int& forwarded() { return TablePathDetail::g_forwarded; }

private:
  const SInlinedEntry* m_pEntries;
  std::size_t m_Count;
};
