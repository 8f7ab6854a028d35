/*
 * Compiles a token grammar text line by line and then splits a character stream with it.
 * Definitions in braces become fragments and those in square brackets become tokens, which
 * registerToken indexes by the characters that can start them. feedChar runs the candidates side
 * by side, reports a finished token to the handler once nothing is left running, and offers a
 * character that was not consumed to the next token. Progress between calls is held in m_Active,
 * m_iFed and the pending candidate.
 */
#include "script/compiler/grammar/TokenGrammar.h"

#include "script/compiler/grammar/GrammarLine.h"
#include "script/compiler/grammar/GroupTState.h"

CTokenGrammar::CTokenGrammar(CTokenHandler* handler, const std::string& text)
  : m_pHandler(handler != nullptr ? handler : &m_DefaultHandler)
{
  forEachGrammarLine(text, [this](const std::string& line) { compileLine(line); });
  // Has to follow the compilation, because it starts the tokens that registerToken put in
  // m_NoFirstChar.
  beginToken();
}

void CTokenGrammar::message(const std::string& format, const std::string& line)
{
  m_pHandler->message(lineMessage(format, line), true);
}

void CTokenGrammar::compileLine(const std::string& raw)
{
  SGrammarLine line;
  if (!scanDefinitionLine(raw, line, [this](const std::string& text) { m_pHandler->message(text, true); }))
    return;
  const std::string& text = line.text;
  if (text[0] != '{' && text[0] != '[')
    return;
  bool fragment = text[0] == '{';
  std::size_t close = findSyntaxAtDepth0(line, fragment ? '}' : ']', 1);
  // An unclosed bracket is reported further down: "{abc" gives close 4, name "abc" and p 5, which
  // is past the end, so the message is that there is nothing to define.
  if (close == std::string::npos)
    close = text.size();
  std::string name = text.substr(1, close - 1);
  std::string annotation;
  if (std::size_t comma = name.find(','); comma != std::string::npos)
  {
    annotation = name.substr(comma + 1);
    name.resize(comma);
  }
  // A "=" is expected at p. The message for its absence derives the closing bracket from the
  // opening one, two codes higher in ASCII: 123 to 125 for braces, 91 to 93 for square brackets.
  std::size_t p = close + 1;
  if (name.empty())
    return message("Error: undefined rule/token name, %s\n", text);
  // A character other than "=" after the bracket is named as such even when nothing follows it.
  if (p < text.size() && text[p] != '=')
    return message(std::string("Error: = expected after '") + char(text[0] + 2) + "', %s\n", text);
  if (p + 1 >= text.size())
    return message("Error: nothing to define, %s\n", text);
  auto& map = fragment ? m_Fragments : m_Tokens;
  if (map.count(name) > 0)
    return message(fragment ? "Error: duplicate rule name, %s\n" : "Error: duplicate token name, %s\n", text);
  auto state = std::make_shared<CGroupTState>(this, REP_ONCE, name, subLine(line, p + 1, text.size()));
  if (!annotation.empty())
    state->setAnnotation(annotation);
  map.emplace(name, state);
  if (!fragment)
    registerToken(state);
}

void CTokenGrammar::registerToken(const std::shared_ptr<CTState>& token)
{
  TCharSet chars;
  if (!token->collectFirstChars(chars))
  {
    // Raw pointers are enough here, since m_Tokens already shares ownership of the token.
    m_NoFirstChar.push_back(token.get());
    return;
  }
  for (std::size_t ch = 0; ch < chars.size(); ++ch)
  {
    SFirstCharEntry& entry = m_FirstChars[ch];
    if (chars[ch] && entry.count < FIRST_CHAR_TOKENS)
      entry.tokens[entry.count++] = token.get();
  }
}

std::shared_ptr<CTState> CTokenGrammar::findFragment(const std::string& name) const
{
  auto found = m_Fragments.find(name);
  return found == m_Fragments.end() ? nullptr : found->second;
}

void CTokenGrammar::startToken(CTState* token)
{
  // Checked only at the start, so disabling a token does not stop one that is already running.
  if (m_disabledTokens.count(token->id()) > 0)
    return;
  token->reset();
  m_Active.push_back(token);
}

void CTokenGrammar::beginToken()
{
  m_iFed = 0;
  m_Active.clear();
  for (CTState* token : m_NoFirstChar)
    startToken(token);
}

void CTokenGrammar::clearPending()
{
  m_pPending = nullptr;
  m_bPendingStatus = false;
}

int CTokenGrammar::feedChar(unsigned char ch, void* context)
{
  if (m_Tokens.empty())
    return FEED_CONSUMED;
  bool consumed = false;
  int restarts = 0;
  while (restarts < 2)
  {
    CTState* best = m_pPending;
    bool bestStatus = m_bPendingStatus;
    // A kept candidate ended before this character, even though it consumed its own last one.
    bool bestTookThisChar = false;
    clearPending();
    int newlyAccepted = 0;
    CTState* lastFailed = nullptr;
    if (m_iFed == 0)
    {
      const SFirstCharEntry& entry = m_FirstChars[ch];
      for (int i = 0; i < entry.count; ++i)
        startToken(entry.tokens[i]);
    }
    std::size_t start = m_iFed;
    // Entries from start up to m_iFed are fed now, and survivors are appended behind them. With
    // three running tokens of which one survives, the list grows by one, and that entry is the
    // whole range for the next character. The loop uses indexes because appending can move the
    // storage.
    m_iFed = m_Active.size();
    for (std::size_t i = start; i < m_iFed; ++i)
    {
      CTState* state = m_Active[i];
      bool fed = state->feed(ch);
      consumed = consumed || fed;
      if (!state->isDone())
        m_Active.push_back(state);
      else if (!state->isAccepted())
        lastFailed = state;
      else if (best == nullptr || fed >= bestStatus)
      {
        // Of two tokens finishing on this character, one that consumed it beats one that did not;
        // on a tie the later one wins.
        best = state;
        bestStatus = fed;
        bestTookThisChar = fed;
        ++newlyAccepted;
      }
    }
    if (m_Active.size() == m_iFed)
    {
      if (best != nullptr)
      {
        if (!m_pHandler->onToken(*best, context))
        {
          clearPending();
          m_Active.clear();
          beginToken();
          // Tells the caller whether the refused token includes ch or had ended before it.
          return bestTookThisChar ? FEED_REFUSED : FEED_REFUSED_BEFORE;
        }
      }
      else if (lastFailed != nullptr)
        m_pHandler->onTokenError(*lastFailed, context, ch);
      beginToken();
      // A token may end at a character it does not consume, so the same character gets a second
      // pass as the start of a new token. The limit of two ends the loop when nothing accepts it
      // there either.
      ++restarts;
    }
    else
    {
      if (newlyAccepted > 0 && bestStatus)
      {
        m_pPending = best;
        m_bPendingStatus = bestStatus;
      }
      restarts = 0;
    }
    if (consumed)
      return FEED_CONSUMED;
  }
  return FEED_UNCONSUMED;
}
