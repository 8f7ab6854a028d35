#pragma once

#include <cstdint>
#include <string>

class CTState;

// Next value of the process-wide counter of token ids handed out by name-less lookups; it starts at
// 0 and is shared with the compiler's auxiliary token kinds.
std::int32_t drawTokenIdCounter();

// Receives the tokens of a token grammar and names its states.
class CTokenHandler
{
public:
  virtual ~CTokenHandler() = default;

  // A finished token; false stops the current character and restarts the tokenizer.
  virtual bool onToken(CTState& token, void* context);
  // A token that failed at ch while no other token completed.
  virtual void onTokenError(CTState& token, void* context, unsigned char ch);
  // A message of the grammar compiler.
  virtual void message(const std::string& text, bool error);
  // Id of a state built under the given name.
  virtual std::int32_t tokenId(const std::string& name);
};
