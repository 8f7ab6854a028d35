// Placeholder: the rule-event targets, the constant evaluation, the link step and the scope stack
// wait for the declarations, statements, expressions, array statements, link and scopes issues.
#include "script/compiler/ExpCompiler.h"

#include "script/runtime/Literal.h"

void CExpCompiler::declarationElement(std::int32_t, int, SRuleFrame*, int)
{
}

void CExpCompiler::statementElement(std::int32_t, int, SRuleFrame*, int)
{
}

void CExpCompiler::arrayElement(std::int32_t, int, SRuleFrame*, int)
{
}

void CExpCompiler::expressionComplete(std::int32_t, SRuleFrame*, int, int, int)
{
}

void CExpCompiler::declarationComplete(std::int32_t, SRuleFrame*, int, int, int)
{
}

void CExpCompiler::statementComplete(std::int32_t, SRuleFrame*, int, int, int)
{
}

void CExpCompiler::arrayComplete(std::int32_t, SRuleFrame*, int, int, int)
{
}

void CExpCompiler::link()
{
}

void CExpCompiler::pushScope(const std::string& name)
{
  m_Scopes.push_back({name});
}

// Reduces only a single numeric constant until expressions are compiled.
bool CExpCompiler::evaluateConstant(const SExpToken* tokens, std::int32_t count, SExpCell& value)
{
  if (count != 1 || tokens[0].text == nullptr || tokens[0].kind < ETN_CONST_CHAR ||
      tokens[0].kind > ETN_CONST_DOUBLE_E)
    return false;
  std::string decoded;
  parseLiteral(tokens[0].text, value, decoded);
  return true;
}
