#pragma once

#include "script/compiler/grammar/GrammarLine.h"
#include "script/compiler/grammar/TState.h"

// A sequence or a choice of token states; every fragment and token definition is one.
class CGroupTState : public CTState
{
public:
  // Compiles a body of token notation.
  CGroupTState(CTokenGrammar* owner, std::int32_t kind, const std::string& name, const SGrammarLine& body);
  // An anonymous group of the given elements.
  CGroupTState(CTokenGrammar* owner, std::int32_t kind, std::vector<std::shared_ptr<CTState>> elements,
               bool choice);

  std::shared_ptr<CTState> clone() const override;
  void copyFrom(const CTState& other) override;
  bool feed(unsigned char ch) override;
  void reset() override;
  bool collectFirstChars(TCharSet& chars) const override;

  bool isChoice() const { return m_bChoice; }
  const std::vector<std::shared_ptr<CTState>>& elements() const { return m_Elements; }

  // Text collected by a choice that ended on a terminator: that of the alternative still running.
  const std::string& terminatorValue() const;

  // The element at at, moving at past it; null for a character that makes none.
  std::shared_ptr<CTState> makeElement(const SGrammarLine& body, std::size_t& at);
  // Puts every alternative that is not of kind REP_ONCE into a group of its own.
  void wrapAlternatives();

private:
  void compileBody(const SGrammarLine& body);
  bool feedSequence(unsigned char ch);
  bool feedChoice(unsigned char ch);
  bool feedAlternative(CTState& alternative, unsigned char ch);

  std::vector<std::shared_ptr<CTState>> m_Elements;
  std::vector<bool> m_LiveBits;
  bool m_bChoice = false;
  std::int32_t m_iCurrent = 0;
  std::int32_t m_iRepetitions = 0;
};
