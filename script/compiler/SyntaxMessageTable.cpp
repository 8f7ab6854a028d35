/*
 * Turns numbered compiler and preprocessor messages into readable text by filling at most two
 * placeholders from typed arguments. format() picks the template for the code and hands each
 * placeholder letter with its argument to argumentText(), which also reads the kind texts that
 * addKindText() stores. Those texts belong in the table before messages are formatted, because
 * looking up a kind without a text leaves an empty entry that a later add does not replace.
 */
#include "script/compiler/SyntaxMessageTable.h"

namespace
{
// Entry i holds the message of code i + 1, so the codes fix the order; inserting a line shifts all
// later messages and needs LAST_CODE raised.
const char* const s_messages[CSyntaxMessageTable::LAST_CODE] = {
  "'%c' is expected",
  "'%c' is expected, found '%t'",
  "'%c' expected before '%c'",
  "unmatched () braces",
  "unmatched [] braces",
  "member not found '%s'",
  "identifier not found '%s'",
  "undefined identifier '%s'",
  "missing '%c'",
  "unexpected '%c'",
  "unexpected '%t'",
  "unexpected '%s'",
  "syntax error '%t'",
  "syntax error '%s'",
  "incorrect operator usage '%s'",
  "unexpected end of file",
  "unexpected end of file found in comment",
  "else without if",
  "invalid array definition",
  "nested functions are not alloweded",
  "nested structures are not alloweded",
  "nested extern identifiers are not alloweded '%s'",
  "duplicate argument '%s'",
  "redefinition of '%s'",
  "function id is expected, '%t' found",
  "internal string buffer limit reached while storing '%s'",
  "invalid characters found",
  "bad suffix on number '%c'",
  "'void' function returning a value",
  "function must return a value",
  "'%s': not all control paths return a value",
  "illegal break",
  "illegal continue",
  "'%s': illegal operator usage: %s",
  "%s is not lvalue",
  "'%s': function does not take %i arguments",
  "conditional expression of type 'void' is illegal",
  "newline in constant",
  "empty character constant",
  "can not create an array '%s'",
  "const value is expected",
  "expression is not integral",
  "invalid array subscript",
  "illegal case",
  "case value '%i' already used",
  "illegal default",
  "more than one default",
  "preprocessor command must start as first nonwhite space",
  "invalid preprocessor command '%s'",
  "expected a filename",
  "macro identifier expected",
  "macro '%s' does not take %i arguments",
  "preprocessor directive in macro",
  "file not found: '%s'",
  "can not save: '%s'",
  "duplicate file name: '%s'",
  "'%s': missing default parameter for argument %i",
};
} // namespace

CSyntaxMessageTable::CSyntaxMessageTable() = default;

void CSyntaxMessageTable::addKindText(std::int32_t kind, const std::string& text)
{
  m_KindTexts.emplace(kind, text);
}

std::string CSyntaxMessageTable::argumentText(char placeholder, const SMessageArgument& argument)
{
  switch (placeholder)
  {
  case 't':
  {
    if (argument.token == nullptr)
      return m_KindTexts[ETN_NONE];
    const SExpToken& token = *argument.token;
    // Constants show the text of their kind instead of their literal; other tokens show their own
    // text when they have one.
    bool constant = token.kind >= ETN_CONST_FIRST && token.kind <= ETN_CONST_LAST;
    if (token.text != nullptr && !constant)
      return token.text;
    return m_KindTexts[token.kind];
  }
  case 's':
  {
    std::string text = argument.text != nullptr ? argument.text : "";
    // Cuts at the first '@', so "run@2" prints as "run"; without one, find gives npos and the
    // whole text stays.
    return text.substr(0, text.find('@'));
  }
  case 'c':
    return std::string(1, char(argument.number));
  case 'i':
    return std::to_string(argument.number);
  default:
    return {};
  }
}

std::string CSyntaxMessageTable::format(std::int32_t code, const SMessageArgument& first,
                                        const SMessageArgument& second)
{
  if (code < FIRST_CODE || code > LAST_CODE)
    return {};
  std::string text = s_messages[code - FIRST_CODE];
  const SMessageArgument* arguments[] = {&first, &second};
  std::size_t at = 0;
  for (const SMessageArgument* argument : arguments)
  {
    at = text.find('%', at);
    if (at == std::string::npos || at + 1 >= text.size())
      break;
    std::string value = argumentText(text[at + 1], *argument);
    text.replace(at, 2, value);
    // Stepping over the inserted value keeps a '%' inside it from being taken for the next
    // placeholder.
    at += value.size();
  }
  if (text.size() > MAX_LENGTH)
    text.resize(MAX_LENGTH);
  return text;
}
