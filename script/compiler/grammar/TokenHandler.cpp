/*
 * Default handler of a tokenizer: it prints tokens, failures and messages to standard output and
 * numbers the ids in sequence, whatever the name.
 */
#include "script/compiler/grammar/TokenHandler.h"

#include "script/compiler/grammar/TState.h"

#include <cstdio>

namespace
{
std::int32_t s_tokenIdCounter = 0;
} // namespace

std::int32_t drawTokenIdCounter()
{
  return s_tokenIdCounter++;
}

bool CTokenHandler::onToken(CTState& token, void*)
{
  std::printf("'%s': %s\n", token.name().c_str(), token.value().c_str());
  // Accepting the token lets feedChar carry on with the current character.
  return true;
}

void CTokenHandler::onTokenError(CTState& token, void*, unsigned char ch)
{
  std::printf("Err '%s': %s, '%c'\n", token.name().c_str(), token.value().c_str(), ch);
}

void CTokenHandler::message(const std::string& text, bool)
{
  std::fputs(text.c_str(), stdout);
}

std::int32_t CTokenHandler::tokenId(const std::string&)
{
  return drawTokenIdCounter();
}
