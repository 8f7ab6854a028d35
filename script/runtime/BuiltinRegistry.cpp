/*
 * Keeps functions, variables and operator overloads in tables whose positions are the indices
 * handed out, with hash maps leading from a name or operand key to its position. Functions and
 * variables share one set of names, and a name already taken by either is refused with -1. Merging
 * replays another registry's entries through the same registration calls, so these rules hold
 * there too. Adding a function or variable renews the stamp, as a growing vector may move.
 */
#include "script/runtime/BuiltinRegistry.h"

#include "script/runtime/ExpRegistration.h"

#include <atomic>
#include <map>

std::size_t CBuiltinRegistry::SKeyHash::operator()(std::uint64_t key) const
{
  std::uint8_t bytes[8];
  // Bytes are taken lowest first by shifting, so the hash does not depend on the host's byte
  // order.
  for (int i = 0; i < 8; ++i)
    bytes[i] = std::uint8_t(key >> (8 * i));
  return std::size_t(fnv1a64(bytes, sizeof(bytes)));
}

std::uint64_t CBuiltinRegistry::nextStamp()
{
  static std::atomic<std::uint64_t> s_stamps{0};
  // Relaxed order is enough because only uniqueness matters. The first stamp is 1.
  return s_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

CBuiltinRegistry::CBuiltinRegistry()
  : m_FunctionIndex(8)
  , m_VariableIndex(8)
{
  m_FunctionIndex.max_load_factor(1.0f);
  m_VariableIndex.max_load_factor(1.0f);
  (void)g_expRegistrationFiles[0]; // a registry's user links every registration file
}

std::int32_t CBuiltinRegistry::findFunction(const SHashedName& name) const
{
  auto found = m_FunctionIndex.find(name);
  return found == m_FunctionIndex.end() ? -1 : found->second;
}

std::int32_t CBuiltinRegistry::findVariable(const SHashedName& name) const
{
  auto found = m_VariableIndex.find(name);
  return found == m_VariableIndex.end() ? -1 : found->second;
}

std::int32_t CBuiltinRegistry::registerFunction(const char* name, ExpNativeFunction handler, const char* arguments)
{
  const SHashedName hashed = makeHashedName(name);
  if (findVariable(hashed) >= 0 || findFunction(hashed) >= 0)
    return -1;
  const auto index = std::int32_t(m_Handlers.size());
  const std::string argumentText = arguments ? arguments : "";
  m_FunctionIndex.emplace(hashed, index);
  m_Handlers.push_back(handler);
  m_Stamp = nextStamp();
  m_ArgumentTexts.push_back(argumentText);
  m_sDeclarations += hashed.text + "(" + argumentText + ")\n";
  return index;
}

std::int32_t CBuiltinRegistry::registerVariable(const char* name, SExpCell* cell)
{
  const SHashedName hashed = makeHashedName(name);
  if (findFunction(hashed) >= 0 || findVariable(hashed) >= 0)
    return -1;
  const auto index = std::int32_t(m_Variables.size());
  m_VariableIndex.emplace(hashed, index);
  m_Variables.push_back(cell);
  m_Stamp = nextStamp();
  return index;
}

std::int32_t CBuiltinRegistry::registerOperator(std::int32_t opcode, std::uint64_t key, ExpOperatorHandler handler)
{
  if (!hasOperatorRow(opcode))
    return -1;
  // The key maps start at FIRST_OPERATOR while the other tables use the opcode itself: opcode 36
  // has map 0 but count row 36.
  TOperatorIndex& index = m_OperatorIndex[opcode - FIRST_OPERATOR];
  if (index.count(key) || index.size() >= std::size_t(MAX_OPERATORS))
    return -1;
  const std::int32_t slot = m_OperatorCounts[opcode];
  index.emplace(key, slot);
  // These tables are fixed arrays inside the object and never move, so the stamp is not renewed.
  m_OperatorKeys[opcode][slot] = key;
  m_OperatorHandlers[opcode][slot] = handler;
  ++m_OperatorCounts[opcode];
  return slot;
}

std::int32_t CBuiltinRegistry::findOperator(std::int32_t opcode, std::uint64_t key) const
{
  if (!hasOperatorRow(opcode))
    return -1;
  const TOperatorIndex& index = m_OperatorIndex[opcode - FIRST_OPERATOR];
  auto found = index.find(key);
  return found == index.end() ? -1 : found->second;
}

std::int32_t CBuiltinRegistry::operatorCount(std::int32_t opcode) const
{
  return opcode >= 0 && opcode < OPERATOR_ROWS ? m_OperatorCounts[opcode] : 0;
}

bool CBuiltinRegistry::mergeFrom(const CBuiltinRegistry& other)
{
  bool complete = true;
  std::map<std::string, std::int32_t> byName;
  for (const auto& [name, index] : other.m_FunctionIndex)
    byName.emplace(name.text, index);
  // Going through the sorted map makes the new function indices follow name order instead of the
  // hash map's unspecified order.
  for (const auto& [name, index] : byName)
  {
    const auto at = std::size_t(index);
    // The registration runs even after an earlier refusal: a duplicate only clears the flag, and
    // the remaining entries are still merged.
    complete &= registerFunction(name.c_str(), other.m_Handlers[at], other.m_ArgumentTexts[at].c_str()) >= 0;
  }
  // Variables keep the other registry's registration order.
  std::vector<const std::string*> variableNames(other.m_Variables.size());
  // Inverts the name index, so that position i yields the name belonging to cell i.
  for (const auto& [name, index] : other.m_VariableIndex)
    variableNames[std::size_t(index)] = &name.text;
  // Only the cell pointer is taken over, so both registries then refer to the same variable.
  for (std::size_t i = 0; i < variableNames.size(); ++i)
    complete &= registerVariable(variableNames[i]->c_str(), other.m_Variables[i]) >= 0;
  for (int opcode = 0; opcode < OPERATOR_ROWS; ++opcode)
  {
    // Rows outside the accepted opcodes have a count of 0 and add nothing.
    for (int slot = 0; slot < other.m_OperatorCounts[opcode]; ++slot)
      complete &=
        registerOperator(opcode, other.m_OperatorKeys[opcode][slot], other.m_OperatorHandlers[opcode][slot]) >= 0;
  }
  return complete;
}
