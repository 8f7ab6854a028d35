/*
 * Keeps the stack of open scopes and finds what a name means. Scope 0 is the outermost, lookups go
 * from the innermost scope outwards, and slots are handed out downwards from m_LocalOffset, which
 * the scopes share. resolveIdentifier turns a name into a reference, while findVariableSlot gives
 * the slot from which instruction operands are made.
 */
#include "script/compiler/ExpCompiler.h"

namespace
{
constexpr std::int32_t COMPILER_SCOPES_NO_SLOT = -10001;
} // namespace

void CExpCompiler::pushScope(const std::string& name)
{
  SScopeRecord scope;
  scope.name = name;
  if (scope.name.empty())
    scope.name = "_" + std::to_string(m_AnonymousScopes++);
  scope.savedLocalOffset = m_LocalOffset;
  m_Scopes.push_back(std::move(scope));
}

void CExpCompiler::declareVariable(const std::string& name)
{
  // Slots fall: with m_LocalOffset at -3 this variable gets -3 and the next one -4.
  m_Scopes.back().variables[name] = m_LocalOffset--;
}

std::int32_t CExpCompiler::findVariableSlot(const std::string& name) const
{
  for (std::size_t i = m_Scopes.size(); i-- > 0;)
  {
    auto found = m_Scopes[i].variables.find(name);
    // Slots of the outermost scope are returned negated, so -3 there becomes 3; inner ones stay as
    // stored.
    if (found != m_Scopes[i].variables.end())
      return i == 0 ? -found->second : found->second;
  }
  return COMPILER_SCOPES_NO_SLOT;
}

std::int32_t* CExpCompiler::findEnumConstant(const std::string& name, bool innermostOnly)
{
  for (std::size_t i = m_Scopes.size(); i-- > 0;)
  {
    for (auto& tag : m_Scopes[i].tags)
      if (std::int32_t* value = tag.second->findConstant(name))
        return value;
    if (innermostOnly)
      break;
  }
  return nullptr;
}

// The order decides which meaning wins: native names hide script functions, which hide
// enumeration constants, which hide variables.
CExpReference* CExpCompiler::resolveIdentifier(const char* name, bool member)
{
  if (member)
    return getReference(RK_MEMBER, name);
  if (std::string_view(name) == "NULL")
    return getReference(RK_CONST, name);
  SFunctionRecord* function = nullptr;
  if (m_Module != nullptr)
    if (auto record = m_Module->functions.find(name); record != m_Module->functions.end())
      function = &record->second;
  if (CExpReference* global = getReference(RK_GLOBAL_FUNC, name))
  {
    if (auto* external = dynamic_cast<CExternFuncRef*>(global); external != nullptr && function != nullptr)
      external->m_Function = function;
    return global;
  }
  if (function != nullptr)
  {
    auto* local = dynamic_cast<CLocalFuncRef*>(getReference(RK_LOCAL_FUNC, name));
    if (local != nullptr)
      local->m_Function = function;
    return local;
  }
  if (const std::int32_t* value = findEnumConstant(name, false))
    return getReference(RK_CONST, std::to_string(*value).c_str());
  std::size_t scope = m_Scopes.size();
  while (scope-- > 0 && m_Scopes[scope].variables.count(name) == 0)
  {
  }
  // The loop leaves scope at the match, or wrapped to size_t(-1) when there is none; an undeclared
  // name is then static only if no inner scope is open.
  const bool outermost = scope == 0 || (scope == std::size_t(-1) && m_Scopes.size() <= 1);
  return getReference(outermost ? RK_STATIC : RK_LOCAL, name);
}
