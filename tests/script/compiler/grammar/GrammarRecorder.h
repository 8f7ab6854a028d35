#pragma once

#include "script/compiler/TokenName.h"
#include "script/compiler/grammar/GrammarTexts.h"
#include "script/compiler/grammar/ParseGrammar.h"
#include "script/compiler/grammar/TokenGrammar.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Token handler that names states by token kind and records what the tokenizer hands out.
class CTokenRecorder : public CTokenHandler
{
public:
  struct SToken
  {
    std::int32_t id;
    std::string value;
  };

  bool onToken(CTState& token, void*) override
  {
    tokens.push_back({token.id(), token.value()});
    names.push_back(token.name());
    return refuse.count(token.id()) == 0;
  }
  void onTokenError(CTState& token, void*, unsigned char ch) override
  {
    errors.push_back(token.name() + ":" + token.value() + ":" + char(ch));
  }
  void message(const std::string& text, bool) override { messages.push_back(text); }
  std::int32_t tokenId(const std::string& name) override { return tokenKindOfName(name); }

  // Kinds of the recorded tokens, without the auxiliary ones (blanks, line ends, comments).
  std::vector<std::int32_t> kinds() const
  {
    std::vector<std::int32_t> result;
    for (const auto& token : tokens)
      if (token.id < TOKEN_KIND_COUNT)
        result.push_back(token.id);
    return result;
  }

  std::vector<SToken> tokens;
  std::vector<std::string> names;
  std::vector<std::string> errors;
  std::vector<std::string> messages;
  std::set<std::int32_t> refuse;
};

// Feeds every character of text; returns the feedChar results.
inline std::vector<int> feedText(CTokenGrammar& grammar, const std::string& text)
{
  std::vector<int> results;
  for (char ch : text)
    results.push_back(grammar.feedChar(static_cast<unsigned char>(ch), nullptr));
  return results;
}

// Parse handler that names rules by a table of its own and records the events by rule name.
class CParseRecorder : public CParseHandler
{
public:
  struct SEvent
  {
    std::string rule;
    int start;
    int count;
    int depth;
  };

  void onElement(CPState& rule, SRuleFrame*, int frameCount, int index, int count) override
  {
    elements.push_back({rule.name(), index, count, frameCount});
  }
  void onRuleComplete(CPState& rule, SRuleFrame* frames, int frameCount, int index, int count) override
  {
    completed.push_back({rule.name(), index, count, sentenceDepth(frames, frameCount)});
  }
  bool onRuleFailed(CPState& rule, SRuleFrame*, int frameCount, int index, bool alreadyError) override
  {
    failed.push_back({rule.name(), index, alreadyError ? 1 : 0, frameCount});
    return errorRules.count(rule.name()) > 0;
  }
  void message(const std::string& text, bool) override { messages.push_back(text); }
  std::int32_t ruleId(const std::string& name) override
  {
    auto [found, added] = ruleIds.emplace(name, std::int32_t(ruleIds.size()));
    return found->second;
  }
  std::int32_t tokenId(const std::string& name) override
  {
    auto found = tokenIds.find(name);
    return found != tokenIds.end() ? found->second : tokenKindOfName(name);
  }

  // Statement-level completions: rules whose innermost enclosing rule is the only "sentence" frame.
  std::vector<std::string> statements() const
  {
    std::vector<std::string> result;
    for (const auto& event : completed)
      if (event.depth == 1)
        result.push_back(event.rule + "@" + std::to_string(event.start) + "+" + std::to_string(event.count));
    return result;
  }

  std::vector<SEvent> elements;
  std::vector<SEvent> completed;
  std::vector<SEvent> failed;
  std::vector<std::string> messages;
  std::map<std::string, std::int32_t> ruleIds;
  std::map<std::string, std::int32_t> tokenIds;
  std::set<std::string> errorRules;

private:
  // Number of "sentence" frames below the completing rule when its parent is a statement choice.
  static int sentenceDepth(SRuleFrame* frames, int count)
  {
    if (count < 2)
      return 0;
    const std::string& parent = frames[count - 2].rule->name();
    if (parent != "sentence" && parent != "single_expression" && parent != "func")
      return 0;
    int sentences = 0;
    for (int i = 0; i < count; ++i)
      sentences += frames[i].rule->name() == "sentence" ? 1 : 0;
    return sentences;
  }
};

// Token kinds of a script source read with the source token grammar, closed by ETN_NONE.
inline std::vector<std::int32_t> scriptTokenKinds(const std::string& source)
{
  CTokenRecorder recorder;
  CTokenGrammar grammar(&recorder, builtinGrammarText(GRAMMAR_SOURCE_TOKENS));
  feedText(grammar, source + " ");
  std::vector<std::int32_t> kinds;
  for (std::int32_t kind : recorder.kinds())
    if (kind != ETN_COMMENT_BLOCK)
      kinds.push_back(kind);
  kinds.push_back(ETN_NONE);
  return kinds;
}

// Matches the root rule of a grammar over token kinds.
inline int parseKinds(CParseGrammar& grammar, const std::vector<std::int32_t>& kinds)
{
  TRuleFrames frames;
  return grammar.root()->match(kinds.data(), kinds.data(), int(kinds.size()), frames);
}
