/*
 * Default answers to parse events: elements and completed rules are ignored, and a failed rule is
 * not turned into an error.
 */
#include "script/compiler/grammar/ParseHandler.h"

#include <cstdio>

namespace
{
std::int32_t s_ruleIdCounter = 0;
} // namespace

void CParseHandler::onElement(CPState&, SRuleFrame*, int, int, int)
{
}

void CParseHandler::onRuleComplete(CPState&, SRuleFrame*, int, int, int)
{
}

bool CParseHandler::onRuleFailed(CPState&, SRuleFrame*, int, int, bool)
{
  return false;
}

void CParseHandler::message(const std::string& text, bool)
{
  std::fputs(text.c_str(), stdout);
}

std::int32_t CParseHandler::ruleId(const std::string&)
{
  return s_ruleIdCounter++;
}

// Shares the counter of ruleId, so rule and token ids never coincide.
std::int32_t CParseHandler::tokenId(const std::string&)
{
  return s_ruleIdCounter++;
}
