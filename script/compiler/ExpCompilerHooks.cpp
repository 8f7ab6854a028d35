// Placeholder: the rule-event targets other than the expression statement, and the link step,
// wait for the declarations, statements, array statements and link issues.
#include "script/compiler/ExpCompiler.h"

#include "script/compiler/RuleIds.h"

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

void CExpCompiler::statementComplete(std::int32_t rule, SRuleFrame* frames, int depth, int firstToken,
                                     int tokenCount)
{
  // An expression statement without its ";"; a statement of a block or of the file may declare.
  if (rule == RULE_SINGLE_EXPRESSION_NO_ARRAY && tokenCount > 1)
    compileExpression(&m_Tokens.tokens[std::size_t(firstToken)], tokenCount - 1, true,
                      isDeclarationContext(frames, depth));
}

void CExpCompiler::arrayComplete(std::int32_t, SRuleFrame*, int, int, int)
{
}

void CExpCompiler::link()
{
}
