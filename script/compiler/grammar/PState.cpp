/*
 * Matches token ids against compiled rules by recursive descent. Groups try their elements in
 * sequence or as ordered alternatives, links pass the call on to a named rule, and token ranges
 * test a single token. Positions are passed by value, so a plain mismatch gives back the tokens
 * tried, while an error result carries the count of tokens to skip. Named groups push a frame
 * while they match and report their progress to the grammar's handler; anonymous groups report
 * nothing themselves.
 */
#include "script/compiler/grammar/PState.h"

#include "script/compiler/grammar/ParseGrammar.h"

#include <algorithm>

// The handler is asked for an id here, so the owner's handler has to be set before the first state
// is built. Anonymous states ask with an empty name.
CPState::CPState(CParseGrammar* owner, std::int32_t kind, const std::string& name)
  : m_iKind(kind)
  , m_sName(name)
  , m_pOwner(owner)
  , m_iId(owner->handler().ruleId(name))
{
}

CLinkPState::CLinkPState(CParseGrammar* owner, std::int32_t kind, const std::string& name)
  : CPState(owner, kind, name)
{
}

// Lookup waits until first use because a rule may refer to itself or to one defined further down.
// The link holds a weak pointer, since rules that refer to each other would otherwise keep each
// other alive; the grammar's map owns them.
bool CLinkPState::resolve()
{
  if (!m_Target.expired())
    return true;
  std::shared_ptr<CPState> target = m_pOwner->findRule(m_sName);
  if (!target)
  {
    m_pOwner->handler().message("Referenced rule '" + m_sName + "' not found", true);
    return false;
  }
  m_Target = target;
  return true;
}

int CLinkPState::match(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames)
{
  if (!resolve())
    return -1;
  return m_Target.lock()->match(first, cur, remaining, frames);
}

std::int32_t CLinkPState::leadingToken()
{
  return resolve() ? m_Target.lock()->leadingToken() : 0;
}

CTokenRangePState::CTokenRangePState(CParseGrammar* owner, std::int32_t kind, const std::string& list)
  : CPState(owner, kind, std::string())
{
  CParseHandler& handler = owner->handler();
  std::size_t start = 0;
  // For "A,B-D" the first item ends at 1 and gives the range A to A; the second ends at the list
  // size, 5, and gives B to D. start then becomes 6, which ends the loop.
  while (start <= list.size())
  {
    std::size_t end = std::min(list.find(',', start), list.size());
    std::string item = list.substr(start, end - start);
    start = end + 1;
    if (item.empty())
      continue;
    std::size_t dash = item.find('-');
    std::int32_t low = handler.tokenId(item.substr(0, dash));
    std::int32_t high = dash == std::string::npos ? low : handler.tokenId(item.substr(dash + 1));
    m_Ranges.emplace_back(std::int16_t(low), std::int16_t(high));
  }
}

int CTokenRangePState::match(const std::int32_t*, const std::int32_t* cur, int remaining, TRuleFrames&)
{
  if (remaining <= 0)
    return -1;
  for (const auto& [low, high] : m_Ranges)
    if (*cur >= low && *cur <= high)
      return 1;
  return -1;
}

std::int32_t CTokenRangePState::leadingToken()
{
  // Other kinds can match nothing, so they force no token. A single range of one id is needed as
  // well, or the first token would not be certain.
  bool leads = m_iKind == REP_ONCE || m_iKind == REP_SOME;
  if (leads && m_Ranges.size() == 1 && m_Ranges[0].first == m_Ranges[0].second)
    return m_Ranges[0].first;
  return 0;
}

CGroupPState::CGroupPState(CParseGrammar* owner, std::int32_t kind, const std::string& name, const SGrammarLine& body)
  : CPState(owner, kind, name)
{
  compileBody(body);
}

CGroupPState::CGroupPState(CParseGrammar* owner, std::int32_t kind, std::vector<std::shared_ptr<CPState>> elements,
                           bool choice)
  : CPState(owner, kind, std::string())
  , m_Elements(std::move(elements))
  , m_bChoice(choice)
{
}

void CGroupPState::compileBody(const SGrammarLine& body)
{
  m_bChoice = compileGroupBody(*this, m_pOwner, body, '<', m_Elements);
}

std::shared_ptr<CPState> CGroupPState::makeElement(const SGrammarLine& body, std::size_t& at)
{
  SGrammarLine inner;
  char ch = takeBracketed(body, at, inner);
  if (ch == 0)
  {
    // The character is stepped over even though it makes no element, so that at still advances.
    ++at;
    return nullptr;
  }
  if (ch == '(')
    return std::make_shared<CGroupPState>(m_pOwner, REP_ONCE, std::string(), inner);
  if (ch == '{')
    return std::make_shared<CLinkPState>(m_pOwner, REP_ONCE, inner.text);
  return std::make_shared<CTokenRangePState>(m_pOwner, REP_ONCE, inner.text);
}

void CGroupPState::wrapAlternatives()
{
  // matchChoice() ignores the kind of its alternatives, so the wrapper leaves it to
  // matchSequence(). A wrapped REP_OPTIONAL alternative always matches, if need be with 0 tokens,
  // and no alternative after it is tried.
  for (auto& alternative : m_Elements)
    if (alternative->kind() != REP_ONCE)
      alternative = std::make_shared<CGroupPState>(m_pOwner, REP_ONCE,
                                                   std::vector<std::shared_ptr<CPState>>{alternative}, false);
}

std::int32_t CGroupPState::leadingToken()
{
  if (m_Elements.empty() || m_bChoice || (m_iKind != REP_ONCE && m_iKind != REP_SOME))
    return 0;
  return m_Elements.front()->leadingToken();
}

// Returns an index rather than a reference, because nested rules push frames too and may
// reallocate the vector.
std::size_t CGroupPState::pushFrame(TRuleFrames& frames)
{
  SRuleFrame frame;
  frame.rule = this;
  frames.push_back(frame);
  return frames.size() - 1;
}

int CGroupPState::match(const std::int32_t* first, const std::int32_t* cur, int remaining, TRuleFrames& frames)
{
  return m_bChoice ? matchChoice(first, cur, remaining, frames) : matchSequence(first, cur, remaining, frames);
}

// Applies the kind of each element: required ones fail the sequence, others may be passed over.
// Each exit pops the frame pushed here, so the handler finds the current rule on top.
int CGroupPState::matchSequence(const std::int32_t* first, const std::int32_t* cur, int remaining,
                                TRuleFrames& frames)
{
  const bool named = !m_sName.empty();
  const std::size_t frame = named ? pushFrame(frames) : 0;
  CParseHandler& handler = m_pOwner->handler();
  const std::int32_t* start = cur;
  const int startRemaining = remaining;
  int previous = 0;
  int result = 0;
  for (std::size_t i = 0; i < m_Elements.size();)
  {
    const std::int32_t* elementStart = cur;
    const int elementRemaining = remaining;
    int matches = 0;
    bool stepBack = false;
    if (named)
      frames[frame].element = std::int32_t(i);
    CPState& element = *m_Elements[i];
    const std::int32_t kind = element.kind();
    for (;;)
    {
      result = element.match(first, cur, remaining, frames);
      if (result >= 0)
      {
        cur += result;
        remaining -= result;
        ++matches;
        // A repetition also ends after a match of no tokens, which would repeat forever.
        bool repeats = (kind == REP_ANY || kind == REP_SOME) && remaining > 0 && result > 0;
        if (repeats)
          continue;
        break;
      }
      if (result < -1)
      {
        // Decodes the count of tokens before the error: a result of -5 gives 3, so matching
        // resumes 3 tokens further on.
        cur += -(result + 2);
        remaining -= -(result + 2);
      }
      if (kind == REP_ONCE || (kind == REP_SOME && matches == 0))
      {
        const int consumed = startRemaining - remaining;
        // An error inside an element is passed up with the tokens of this sequence added: 2
        // matched tokens and a result of -5 make 5 consumed and a failure of -7.
        int failure = result == -1 ? -1 : -(consumed + 2);
        // A mismatch before any progress stays silent, so that a choice can try its next
        // alternative. After progress the handler decides: if it returns true, a plain -1 becomes
        // an error, for example -4 after 2 tokens.
        if (named && cur != start &&
            handler.onRuleFailed(*this, frames.data(), int(frames.size()), int(cur - first), failure < -1))
          failure = -(consumed + 2);
        if (named)
          frames.pop_back();
        return failure;
      }
      // When the element before ended in an error and this one does not match either, the sequence
      // goes back and tries the earlier element again from the position now reached.
      stepBack = kind == REP_RESYNC && previous < -1 && i >= 1;
      break;
    }
    // Reported once per element, with the span of all its repetitions together.
    if (named && matches > 0)
      handler.onElement(*this, frames.data(), int(frames.size()), int(elementStart - first),
                        elementRemaining - remaining);
    previous = result;
    i = stepBack ? i - 1 : i + 1;
  }
  const int consumed = startRemaining - remaining;
  if (named)
  {
    handler.onRuleComplete(*this, frames.data(), int(frames.size()), int(start - first), consumed);
    frames.pop_back();
  }
  return consumed;
}

// The first alternative that matches wins, even if a later one would match more tokens. A result
// below -1 ends the loop, as an error already reported must not be hidden by trying others.
int CGroupPState::matchChoice(const std::int32_t* first, const std::int32_t* cur, int remaining,
                              TRuleFrames& frames)
{
  const bool named = !m_sName.empty();
  const std::size_t frame = named ? pushFrame(frames) : 0;
  int result = -1;
  for (std::size_t i = 0; i < m_Elements.size() && result >= -1; ++i)
  {
    if (named)
      frames[frame].element = std::int32_t(i);
    int matched = m_Elements[i]->match(first, cur, remaining, frames);
    if (matched >= 0)
    {
      if (named)
      {
        m_pOwner->handler().onElement(*this, frames.data(), int(frames.size()), int(cur - first), matched);
        frames.pop_back();
      }
      return matched;
    }
    result = std::min(result, matched);
  }
  if (named)
    frames.pop_back();
  return result;
}
