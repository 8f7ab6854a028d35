#pragma once

#include "script/runtime/HashedName.h"
#include "script/runtime/VMContext.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Natives, global variables and operator overloads of host types, found by name or operand key.
class CBuiltinRegistry
{
public:
  static constexpr int FIRST_OPERATOR = 36;
  static constexpr int LAST_OPERATOR = 80;
  static constexpr int OPERATOR_ROWS = SVMContext::OPERATOR_ROWS;
  static constexpr int OPERATOR_SLOTS = SVMContext::OPERATOR_SLOTS;
  // A row has room for 15, but 14 is the most that is accepted.
  static constexpr int MAX_OPERATORS = 14;

  CBuiltinRegistry();

  CBuiltinRegistry(const CBuiltinRegistry&) = delete;
  CBuiltinRegistry& operator=(const CBuiltinRegistry&) = delete;

  std::int32_t findFunction(const SHashedName& name) const;
  std::int32_t findVariable(const SHashedName& name) const;
  std::int32_t registerFunction(const char* name, ExpNativeFunction handler, const char* arguments);
  // The cell stays owned by the caller and must outlive the registry.
  std::int32_t registerVariable(const char* name, SExpCell* cell);
  std::int32_t registerOperator(std::int32_t opcode, std::uint64_t key, ExpOperatorHandler handler);
  // Slot of an operand key in an opcode's row, or -1.
  std::int32_t findOperator(std::int32_t opcode, std::uint64_t key) const;
  bool mergeFrom(const CBuiltinRegistry& other);

  const std::vector<ExpNativeFunction>& handlers() const { return m_Handlers; }
  const std::vector<std::string>& argumentTexts() const { return m_ArgumentTexts; }
  const std::vector<SExpCell*>& variables() const { return m_Variables; }
  const std::string& declarations() const { return m_sDeclarations; }
  std::int32_t operatorCount(std::int32_t opcode) const;
  ExpOperatorHandler* operatorHandlers() { return &m_OperatorHandlers[0][0]; }
  std::uint64_t* operatorKeys() { return &m_OperatorKeys[0][0]; }
  // Taken afresh, unique among all registries, at construction and by every registration that can
  // move the tables above: a machine keeps their addresses while the stamp stays the same.
  std::uint64_t stamp() const { return m_Stamp; }

  // Key of an operator overload: first operand's type hash low, second's high (0 when unary).
  static std::uint64_t operatorKey(std::uint32_t firstTypeHash, std::uint32_t secondTypeHash)
  {
    return std::uint64_t(firstTypeHash) | (std::uint64_t(secondTypeHash) << 32);
  }

private:
  struct SKeyHash
  {
    std::size_t operator()(std::uint64_t key) const;
  };
  using TNameIndex = std::unordered_map<SHashedName, std::int32_t, SHashedNameHash>;
  using TOperatorIndex = std::unordered_map<std::uint64_t, std::int32_t, SKeyHash>;

  static bool hasOperatorRow(std::int32_t opcode) { return opcode >= FIRST_OPERATOR && opcode <= LAST_OPERATOR; }
  static std::uint64_t nextStamp();

  TNameIndex m_FunctionIndex;
  TOperatorIndex m_OperatorIndex[LAST_OPERATOR - FIRST_OPERATOR + 1];
  std::vector<ExpNativeFunction> m_Handlers;
  std::vector<std::string> m_ArgumentTexts;
  ExpOperatorHandler m_OperatorHandlers[OPERATOR_ROWS][OPERATOR_SLOTS] = {};
  std::int32_t m_OperatorCounts[OPERATOR_ROWS] = {};
  std::uint64_t m_OperatorKeys[OPERATOR_ROWS][OPERATOR_SLOTS] = {};
  TNameIndex m_VariableIndex;
  std::vector<SExpCell*> m_Variables;
  std::string m_sDeclarations;
  std::uint64_t m_Stamp = nextStamp();
};

// One start-up registration of a native function, for tables filled by static initialisers.
struct SExpNativeStep
{
  SExpNativeStep(CBuiltinRegistry& registry, const char* name, ExpNativeFunction handler, const char* arguments)
  {
    registry.registerFunction(name, handler, arguments);
  }
};

// The core library registry (built-in functions and the type variables TBYTE .. TFUNCPTR).
CBuiltinRegistry& coreRegistry();
