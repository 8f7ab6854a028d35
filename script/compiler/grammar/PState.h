#pragma once

#include "script/compiler/grammar/GrammarLine.h"
#include "script/compiler/grammar/ParseHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CParseGrammar;

using TRuleFrames = std::vector<SRuleFrame>;

// One element of a rule: matches token ids from cur on. The result is the count of tokens matched,
// -1 for no match, or -(k + 2) for an error already reported after k tokens.
class CPState
{
public:
  CPState(CParseGrammar* owner, std::int32_t kind, const std::string& name);
  virtual ~CPState() = default;
  CPState(const CPState&) = delete;
  CPState& operator=(const CPState&) = delete;

  virtual int match(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames) = 0;
  // The one token the state must start with, or 0.
  virtual std::int32_t leadingToken() { return 0; }

  std::int32_t kind() const { return m_iKind; }
  void setKind(std::int32_t kind) { m_iKind = kind; }
  std::int32_t id() const { return m_iId; }
  const std::string& name() const { return m_sName; }
  CParseGrammar* owner() const { return m_pOwner; }

protected:
  std::int32_t m_iKind;
  std::string m_sName;
  CParseGrammar* m_pOwner;
  std::int32_t m_iId;
};

// A reference to a rule by name, resolved at first use.
class CLinkPState : public CPState
{
public:
  CLinkPState(CParseGrammar* owner, std::int32_t kind, const std::string& name);

  int match(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames) override;
  std::int32_t leadingToken() override;
  bool resolve();

private:
  std::weak_ptr<CPState> m_Target;
};

// A list of inclusive token id ranges.
class CTokenRangePState : public CPState
{
public:
  // Builds the ranges from the inside of "[...]": names and name-name pairs separated by ",".
  CTokenRangePState(CParseGrammar* owner, std::int32_t kind, const std::string& list);

  int match(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames) override;
  std::int32_t leadingToken() override;
  const std::vector<std::pair<std::int16_t, std::int16_t>>& ranges() const { return m_Ranges; }

private:
  std::vector<std::pair<std::int16_t, std::int16_t>> m_Ranges;
};

// A sequence or an ordered choice of rule states; every registered rule is one.
class CGroupPState : public CPState
{
public:
  CGroupPState(CParseGrammar* owner, std::int32_t kind, const std::string& name, const SGrammarLine& body);
  CGroupPState(CParseGrammar* owner, std::int32_t kind, std::vector<std::shared_ptr<CPState>> elements, bool choice);

  int match(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames) override;
  std::int32_t leadingToken() override;

  bool isChoice() const { return m_bChoice; }
  const std::vector<std::shared_ptr<CPState>>& elements() const { return m_Elements; }

  // The element at at, moving at past it; null for a character that makes none.
  std::shared_ptr<CPState> makeElement(const SGrammarLine& body, std::size_t& at);
  // Puts every alternative that is not of kind REP_ONCE into a group of its own.
  void wrapAlternatives();

private:
  void compileBody(const SGrammarLine& body);
  int matchSequence(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames);
  int matchChoice(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames);
  std::size_t pushFrame(TRuleFrames& frames);

  std::vector<std::shared_ptr<CPState>> m_Elements;
  bool m_bChoice = false;
};
