#pragma once

#include <cstdint>
#include <string>

class CPState;

// One entry of the rule stack: the rule, the element being tried and four words for the handler.
struct SRuleFrame
{
  CPState* rule = nullptr;
  std::int32_t element = 0;
  std::uint64_t handlerWords[4] = {};
};

// Receives the events of a parse and names the rule states.
class CParseHandler
{
public:
  virtual ~CParseHandler() = default;

  virtual void onElement(CPState& rule, SRuleFrame* frames, int frameCount, int tokenIndex, int tokenCount);
  virtual void onRuleComplete(CPState& rule, SRuleFrame* frames, int frameCount, int tokenIndex, int tokenCount);
  // True makes the failure an error that the enclosing rules skip.
  virtual bool onRuleFailed(CPState& rule, SRuleFrame* frames, int frameCount, int tokenIndex, bool alreadyError);
  virtual void message(const std::string& text, bool error);
  virtual std::int32_t ruleId(const std::string& name);
  virtual std::int32_t tokenId(const std::string& name);
};
