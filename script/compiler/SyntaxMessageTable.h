#pragma once

#include "script/compiler/TokenName.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// One argument of a compiler message; the placeholder of the message text picks the field:
// "%s" the text, "%c" and "%i" the number, "%t" the token.
struct SMessageArgument
{
  SMessageArgument() = default;
  SMessageArgument(const char* value)
    : text(value)
  {
  }
  SMessageArgument(const std::string& value)
    : text(value.c_str())
  {
  }
  SMessageArgument(char value)
    : number(static_cast<unsigned char>(value))
  {
  }
  SMessageArgument(int value)
    : number(value)
  {
  }
  SMessageArgument(const SExpToken* value)
    : token(value)
  {
  }

  const char* text = nullptr;
  std::int64_t number = 0;
  const SExpToken* token = nullptr;
};

// Texts of the compiler's and preprocessor's numbered messages, and the canonical text of each
// token kind for "%t".
class CSyntaxMessageTable
{
public:
  static constexpr int FIRST_CODE = 1;
  static constexpr int LAST_CODE = 57;
  static constexpr std::size_t MAX_LENGTH = 255;

  CSyntaxMessageTable();

  // Adds the text of a kind unless the kind has one already.
  void addKindText(std::int32_t kind, const std::string& text);
  // The message of a code with its placeholders filled; "" for an unknown code.
  std::string format(std::int32_t code, const SMessageArgument& first = {}, const SMessageArgument& second = {});

private:
  std::string argumentText(char placeholder, const SMessageArgument& argument);

  std::unordered_map<std::int32_t, std::string> m_KindTexts;
};
