/*
 * Matches single characters for token definitions, against either one fixed character or a set
 * written as the inside of brackets. Both kinds of state are done after the first character they
 * are fed; whether it matched shows in the accepted flag and the collected value, so reset has to
 * run before a state is used again. Duplicating a state takes two steps: clone makes a new one,
 * and copyFrom then fills it in.
 */
#include "script/compiler/grammar/TState.h"

#include "script/compiler/grammar/TokenGrammar.h"

#include <algorithm>

CTState::CTState(CTokenGrammar* owner, std::int32_t kind, const std::string& name)
  : m_iKind(kind)
  , m_sName(name)
  , m_pOwner(owner)
  , m_iId(owner->handler().tokenId(name))
{
}

void CTState::copyFrom(const CTState& other)
{
  m_iKind = other.m_iKind;
  m_bDone = other.m_bDone;
  m_bAccepted = other.m_bAccepted;
  m_sValue = other.m_sValue;
  m_sName = other.m_sName;
  m_sAnnotation = other.m_sAnnotation;
  m_pOwner = other.m_pOwner;
  // The source's id replaces the one drawn by the constructor, so the copy answers to the same id.
  m_iId = other.m_iId;
}

void CTState::reset()
{
  m_bDone = false;
  m_bAccepted = false;
  m_sValue.clear();
}

CCharTState::CCharTState(CTokenGrammar* owner, std::int32_t kind, unsigned char ch)
  : CTState(owner, kind)
  , m_cChar(ch)
{
}

std::shared_ptr<CTState> CCharTState::clone() const
{
  return std::make_shared<CCharTState>(m_pOwner, m_iKind, m_cChar);
}

void CCharTState::copyFrom(const CTState& other)
{
  CTState::copyFrom(other);
  m_cChar = static_cast<const CCharTState&>(other).m_cChar;
}

bool CCharTState::feed(unsigned char ch)
{
  m_bDone = true;
  if (ch == m_cChar)
  {
    m_sValue += char(ch);
    m_bAccepted = true;
  }
  // A mismatch also counts as consumed; callers learn of it from isAccepted.
  return true;
}

bool CCharTState::collectFirstChars(TCharSet& chars) const
{
  chars.set(m_cChar);
  return true;
}

bool CCharRangeTState::SPart::holds(unsigned char ch) const
{
  for (const auto& [low, high] : ranges)
    if (ch >= low && ch <= high)
      return true;
  return chars.find(char(ch)) != std::string::npos;
}

CCharRangeTState::CCharRangeTState(CTokenGrammar* owner, std::int32_t kind)
  : CTState(owner, kind)
{
}

CCharRangeTState::CCharRangeTState(CTokenGrammar* owner, std::int32_t kind, const std::string& text,
                                   const std::string& classes)
  : CTState(owner, kind)
{
  // Without classes, each "^" and "-" is syntax; otherwise only those whose class is a space, so
  // classes needs an entry for each character of text.
  auto isSyntax = [&](std::size_t at) { return classes.empty() || classes[at] == ' '; };
  SPart* part = &m_Included;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    auto ch = static_cast<unsigned char>(text[i]);
    if (ch == '^' && isSyntax(i))
    {
      part = &m_Excluded;
      continue;
    }
    if (ch != '-' || !isSyntax(i))
    {
      part->chars += char(ch);
      continue;
    }
    // The character before the dash was already stored as a literal, so it is taken back as the
    // lower end. For "a-z" that gives 97 to 122; "-z" starts at 0 and "a-" runs to 255.
    unsigned char low = 0;
    if (!part->chars.empty())
    {
      low = static_cast<unsigned char>(part->chars.back());
      part->chars.pop_back();
    }
    unsigned char high = 255;
    bool endFollows = i + 1 < text.size() && !((text[i + 1] == '-' || text[i + 1] == '^') && isSyntax(i + 1));
    if (endFollows)
      high = static_cast<unsigned char>(text[++i]);
    if (low != 0 || high != 0)
      part->ranges.emplace_back(std::min(low, high), std::max(low, high));
  }
  buildSet();
}

void CCharRangeTState::buildSet()
{
  m_Set.reset();
  for (int ch = 0; ch < 256; ++ch)
    if (m_Included.holds(static_cast<unsigned char>(ch)) && !m_Excluded.holds(static_cast<unsigned char>(ch)))
      m_Set.set(std::size_t(ch));
}

std::shared_ptr<CTState> CCharRangeTState::clone() const
{
  // The private constructor leaves the set empty, so the clone matches nothing until copyFrom has
  // run.
  return std::shared_ptr<CCharRangeTState>(new CCharRangeTState(m_pOwner, m_iKind));
}

void CCharRangeTState::copyFrom(const CTState& other)
{
  CTState::copyFrom(other);
  const auto& range = static_cast<const CCharRangeTState&>(other);
  m_Included = range.m_Included;
  m_Excluded = range.m_Excluded;
  m_Set = range.m_Set;
}

bool CCharRangeTState::feed(unsigned char ch)
{
  m_bDone = true;
  if (m_Set[ch])
  {
    m_sValue += char(ch);
    m_bAccepted = true;
  }
  return true;
}

bool CCharRangeTState::collectFirstChars(TCharSet& chars) const
{
  chars |= m_Set;
  return true;
}
