/*
 * Matches characters one at a time against a sequence or a choice of token states. Token notation
 * is compiled into a tree of elements, and feed() then drives it: a sequence offers the character
 * to its current element and moves on as elements finish, while a choice offers it to its live
 * alternatives in order. The return value says whether the character was consumed; isDone() and
 * isAccepted() give the outcome. Elements keep their progress between calls, so a group needs
 * reset() before it matches again.
 */
#include "script/compiler/grammar/GroupTState.h"

#include "script/compiler/grammar/TokenGrammar.h"

namespace
{
// An element of kind REP_OPTIONAL or REP_ANY may match nothing, so the text could begin with a
// character of whatever follows it. REP_SOME is not listed because it needs one match.
bool startsUnknown(std::int32_t kind)
{
  return kind == REP_OPTIONAL || kind == REP_ANY || kind == REP_TERMINATOR;
}
} // namespace

CGroupTState::CGroupTState(CTokenGrammar* owner, std::int32_t kind, const std::string& name, const SGrammarLine& body)
  : CTState(owner, kind, name)
{
  compileBody(body);
}

// m_LiveBits is sized from m_Elements, not from the moved-from parameter, which relies on
// m_Elements being declared first.
CGroupTState::CGroupTState(CTokenGrammar* owner, std::int32_t kind, std::vector<std::shared_ptr<CTState>> elements,
                           bool choice)
  : CTState(owner, kind)
  , m_Elements(std::move(elements))
  , m_LiveBits(m_Elements.size(), true)
  , m_bChoice(choice)
{
}

void CGroupTState::compileBody(const SGrammarLine& body)
{
  m_bChoice = compileGroupBody(*this, m_pOwner, body, '^', m_Elements);
  m_LiveBits.assign(m_Elements.size(), true);
}

std::shared_ptr<CTState> CGroupTState::makeElement(const SGrammarLine& body, std::size_t& at)
{
  SGrammarLine inner;
  char ch = takeBracketed(body, at, inner);
  if (ch == 0)
    return std::make_shared<CCharTState>(m_pOwner, REP_ONCE, static_cast<unsigned char>(body.text[at++]));
  if (ch == '(')
    return std::make_shared<CGroupTState>(m_pOwner, REP_ONCE, std::string(), inner);
  if (ch == '[')
    return std::make_shared<CCharRangeTState>(m_pOwner, REP_ONCE, inner.text, inner.classes);
  std::shared_ptr<CTState> fragment = m_pOwner->findFragment(inner.text);
  if (!fragment)
    return nullptr;
  // States hold matching progress, so each use of a fragment gets its own deep copy. The group
  // around it has kind REP_ONCE whatever the kind of the fragment.
  std::shared_ptr<CTState> copy = fragment->clone();
  copy->copyFrom(*fragment);
  return std::make_shared<CGroupTState>(m_pOwner, REP_ONCE, std::vector<std::shared_ptr<CTState>>{copy}, false);
}

void CGroupTState::wrapAlternatives()
{
  for (auto& alternative : m_Elements)
  {
    if (alternative->kind() == REP_ONCE)
      continue;
    // feedChoice() never repeats an alternative, so the wrapper's feedSequence() has to do the
    // counting. REP_TERMINATOR stays visible on the wrapper because the choice treats that kind
    // differently.
    std::int32_t wrapperKind = alternative->kind() == REP_TERMINATOR ? REP_TERMINATOR : REP_ONCE;
    alternative = std::make_shared<CGroupTState>(m_pOwner, wrapperKind,
                                                 std::vector<std::shared_ptr<CTState>>{alternative}, false);
  }
}

std::shared_ptr<CTState> CGroupTState::clone() const
{
  // The clone starts without elements and as a sequence; copyFrom() must follow to fill it in.
  return std::make_shared<CGroupTState>(m_pOwner, m_iKind, std::vector<std::shared_ptr<CTState>>{}, false);
}

void CGroupTState::copyFrom(const CTState& other)
{
  CTState::copyFrom(other);
  // The cast requires other to be a group too, which holds when copyFrom() is called on the result
  // of other's clone().
  const auto& group = static_cast<const CGroupTState&>(other);
  m_Elements = group.m_Elements;
  m_LiveBits = group.m_LiveBits;
  m_bChoice = group.m_bChoice;
  m_iCurrent = group.m_iCurrent;
  m_iRepetitions = group.m_iRepetitions;
  // The assignment above only shared the pointers; each element is replaced by its own copy, or
  // two groups would advance the same state.
  for (auto& element : m_Elements)
  {
    std::shared_ptr<CTState> copy = element->clone();
    copy->copyFrom(*element);
    element = std::move(copy);
  }
}

bool CGroupTState::feed(unsigned char ch)
{
  return m_bChoice ? feedChoice(ch) : feedSequence(ch);
}

// One call may pass through several elements: the same character is offered on until one consumes
// it, the sequence fails or the elements run out. With a REP_ANY element for "a" followed by "b",
// the character "b" fails the first, which is skipped, and is consumed by the second.
bool CGroupTState::feedSequence(unsigned char ch)
{
  const auto count = std::int32_t(m_Elements.size());
  bool consumed = false;
  // Guards against elements that neither consume nor finish, or accept without consuming, forever.
  bool fedAgain = false;
  bool emptyRepetition = false;
  while (m_iCurrent < count)
  {
    CTState& element = *m_Elements[std::size_t(m_iCurrent)];
    consumed = element.feed(ch);
    if (!element.isDone())
    {
      if (consumed || fedAgain)
        break;
      fedAgain = true;
      continue;
    }
    fedAgain = false;
    std::int32_t kind = element.kind();
    if (element.isAccepted())
    {
      ++m_iRepetitions;
      m_sValue += element.value();
      // Two accepts in a row that consume nothing end a repetition; otherwise the same character
      // would be fed to it forever.
      bool repeats = (kind == REP_ANY || kind == REP_SOME) && !(emptyRepetition && !consumed);
      emptyRepetition = !consumed;
      if (repeats)
        element.reset();
      else
      {
        ++m_iCurrent;
        m_iRepetitions = 0;
        emptyRepetition = false;
      }
      if (consumed)
        break;
      continue;
    }
    emptyRepetition = false;
    // A required element has failed, and so has the sequence. REP_SOME counts as required only
    // until its first repetition is accepted.
    if (kind == REP_ONCE || kind == REP_TERMINATOR || (kind == REP_SOME && m_iRepetitions == 0))
    {
      finish(false);
      return m_iCurrent == 0 && consumed;
    }
    // The element may be absent or has repeated enough. Clearing consumed keeps its failed attempt
    // from counting as use of the character, which goes to the next element.
    ++m_iCurrent;
    m_iRepetitions = 0;
    consumed = false;
  }
  if (m_iCurrent >= count)
    finish(true);
  return consumed || m_Elements.empty();
}

bool CGroupTState::feedAlternative(CTState& alternative, unsigned char ch)
{
  bool consumed = alternative.feed(ch);
  if (alternative.isDone() && alternative.isAccepted())
  {
    // The value is taken before finish(), since terminatorValue() stops its walk at a group that
    // is already done.
    if (alternative.kind() == REP_TERMINATOR)
      m_sValue = terminatorValue();
    else
      m_sValue = alternative.value();
    finish(true);
  }
  return consumed;
}

// The live alternatives run in parallel on the same input, and the first in order to be accepted
// ends the choice. An accepted terminator does not end the loop, so later alternatives still see
// the character.
bool CGroupTState::feedChoice(unsigned char ch)
{
  bool result = false;
  std::size_t live = m_Elements.size();
  for (std::size_t i = 0; i < m_Elements.size(); ++i)
  {
    if (!m_LiveBits[i])
    {
      --live;
      continue;
    }
    CTState& alternative = *m_Elements[i];
    bool terminator = alternative.kind() == REP_TERMINATOR;
    // A terminator is fed the character again once after a failure that did not consume it.
    for (int pass = 0; pass < 2; ++pass)
    {
      bool consumed = feedAlternative(alternative, ch);
      result = result || consumed;
      if (alternative.isDone() && alternative.isAccepted())
      {
        if (!terminator)
          return result;
      }
      else if (alternative.isDone())
      {
        // A failed alternative stays out until reset(). A terminator starts afresh instead and is
        // never marked dead, so a choice containing one cannot run out of live alternatives.
        if (!terminator)
        {
          m_LiveBits[i] = false;
          --live;
        }
        else
          alternative.reset();
      }
      if (consumed || !terminator)
        break;
    }
  }
  if (live == 0)
    finish(false);
  return result;
}

const std::string& CGroupTState::terminatorValue() const
{
  static const std::string s_empty;
  const CTState* state = this;
  for (;;)
  {
    const auto* group = dynamic_cast<const CGroupTState*>(state);
    if (group == nullptr || group->isDone() || !group->value().empty())
      return state->value();
    // Descends through the first live element that is no terminator, and takes a terminator only
    // when there is nothing else.
    const CTState* next = nullptr;
    for (std::size_t i = 0; i < group->m_Elements.size() && next == nullptr; ++i)
      if (group->m_LiveBits[i] && group->m_Elements[i]->kind() != REP_TERMINATOR)
        next = group->m_Elements[i].get();
    for (std::size_t i = 0; i < group->m_Elements.size() && next == nullptr; ++i)
      if (group->m_LiveBits[i])
        next = group->m_Elements[i].get();
    if (next == nullptr)
      return s_empty;
    state = next;
  }
}

void CGroupTState::reset()
{
  CTState::reset();
  m_iCurrent = 0;
  m_iRepetitions = 0;
  for (auto& element : m_Elements)
    element->reset();
  m_LiveBits.assign(m_Elements.size(), true);
}

bool CGroupTState::collectFirstChars(TCharSet& chars) const
{
  if (m_Elements.empty())
    return false;
  if (!m_bChoice)
    return !startsUnknown(m_Elements.front()->kind()) && m_Elements.front()->collectFirstChars(chars);
  // Collects into a local set, so that chars is unchanged if a later alternative turns out to be
  // unknown.
  TCharSet all;
  for (const auto& alternative : m_Elements)
    if (startsUnknown(alternative->kind()) || !alternative->collectFirstChars(all))
      return false;
  chars |= all;
  return true;
}
