#pragma once

#include "script/compiler/grammar/TState.h"
#include "script/compiler/grammar/TokenHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// A compiled token grammar, which is also the tokenizer: it is fed one character at a time and runs
// every token definition that can still match in parallel.
class CTokenGrammar
{
public:
  // Results of feedChar.
  enum EFeedResult
  {
    FEED_UNCONSUMED = 0,
    FEED_CONSUMED = 1,
    FEED_REFUSED_BEFORE = 2,
    FEED_REFUSED = 3,
  };
  static constexpr int FIRST_CHAR_TOKENS = 16;

  // A null handler makes the grammar use its own default handler.
  CTokenGrammar(CTokenHandler* handler, const std::string& text);
  CTokenGrammar(const CTokenGrammar&) = delete;
  CTokenGrammar& operator=(const CTokenGrammar&) = delete;

  void compileLine(const std::string& line);
  std::shared_ptr<CTState> findFragment(const std::string& name) const;

  // Starts a new token; the pending candidate is left as it is.
  void beginToken();
  // Clears the token kept while longer candidates run, for an owner restarting from outside.
  void clearPending();
  // One of EFeedResult; context is passed to the handler unchanged.
  int feedChar(unsigned char ch, void* context);

  // Whether exactly one token is still running, and it has the given id.
  bool onlyRunning(std::int32_t id) const { return m_Active.size() == m_iFed + 1 && m_Active.back()->id() == id; }

  CTokenHandler& handler() { return *m_pHandler; }
  const std::map<std::string, std::shared_ptr<CTState>>& tokens() const { return m_Tokens; }
  const std::map<std::string, std::shared_ptr<CTState>>& fragments() const { return m_Fragments; }

  // Ids never started; the owner edits the set directly.
  std::unordered_set<std::int32_t> m_disabledTokens;

private:
  struct SFirstCharEntry
  {
    CTState* tokens[FIRST_CHAR_TOKENS] = {};
    std::uint8_t count = 0;
  };

  void registerToken(const std::shared_ptr<CTState>& token);
  void startToken(CTState* token);
  void message(const std::string& format, const std::string& line);

  CTokenHandler m_DefaultHandler;
  CTokenHandler* m_pHandler;
  std::map<std::string, std::shared_ptr<CTState>> m_Fragments;
  std::map<std::string, std::shared_ptr<CTState>> m_Tokens;
  std::vector<CTState*> m_NoFirstChar;
  SFirstCharEntry m_FirstChars[256];
  std::vector<CTState*> m_Active;
  std::size_t m_iFed = 0;
  CTState* m_pPending = nullptr;
  bool m_bPendingStatus = false;
};
