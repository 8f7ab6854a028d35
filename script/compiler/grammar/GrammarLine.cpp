/*
 * Reduces a grammar line to its meaningful characters and provides the searches that take it
 * apart. scanGrammarLine() builds two parallel strings, the characters and their classes, and the
 * searches consult the classes so that a quoted bracket or bar counts as plain text.
 * scanDefinitionLine() checks the brackets before a line is used further, so takeBracketed() can
 * expect to find the closing one.
 */
#include "script/compiler/grammar/GrammarLine.h"

#include <cstring>

namespace
{
int hexDigit(char ch)
{
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  if (ch >= 'a' && ch <= 'f')
    return ch - 'a' + 10;
  return -1;
}

// Replaces every from with to, searching again from start after each replacement.
void replaceFromStart(std::string& text, std::size_t start, const char* from, char to)
{
  for (std::size_t at = text.find(from, start); at != std::string::npos; at = text.find(from, start))
    text.replace(at, std::strlen(from), 1, to);
}

void unescapeHex(std::string& text, std::size_t start)
{
  for (std::size_t at = text.find("\\x", start); at != std::string::npos; at = text.find("\\x", start))
  {
    int value = 0;
    std::size_t digits = 0;
    // Takes at most two digits, with letters in lowercase: \x7e gives 7 * 16 + 14 = 126, while \x0
    // has one digit and gives a NUL character, which std::string can hold.
    while (digits < 2 && at + 2 + digits < text.size())
    {
      int digit = hexDigit(text[at + 2 + digits]);
      if (digit < 0)
        break;
      value = value * 16 + digit;
      ++digits;
    }
    text.replace(at, 2 + digits, 1, char(value));
  }
}

// A depth below zero fails at once, so ")(" is rejected although its counts match.
bool bracketsBalance(const SGrammarLine& line, char open, char close)
{
  int depth = 0;
  for (std::size_t i = 0; i < line.text.size(); ++i)
  {
    if (!line.isSyntax(i))
      continue;
    if (line.text[i] == open)
      ++depth;
    else if (line.text[i] == close && --depth < 0)
      return false;
  }
  return depth == 0;
}
} // namespace

void unescapeLiteral(std::string& text, std::size_t start)
{
  replaceFromStart(text, start, "\\r", '\r');
  replaceFromStart(text, start, "\\n", '\n');
  replaceFromStart(text, start, "\\t", '\t');
  replaceFromStart(text, start, "\\\\", '\\');
  unescapeHex(text, start);
}

bool scanGrammarLine(const std::string& line, SGrammarLine& out)
{
  out.text.clear();
  out.classes.clear();
  if (!line.empty() && line[0] == ';')
    return false;
  char quote = 0;
  std::size_t literalStart = 0;
  for (char ch : line)
  {
    auto byte = static_cast<unsigned char>(ch);
    if (quote == 0)
    {
      if (ch == '"' || ch == '\'')
      {
        quote = ch;
        literalStart = out.text.size();
      }
      else if (byte < 1 || byte > 32)
      {
        out.text += ch;
        out.classes += CLASS_SYNTAX;
      }
      continue;
    }
    // A backslash does not protect a quote, so a literal that contains one kind of quote has to be
    // enclosed in the other kind.
    if (ch == quote)
    {
      quote = 0;
      unescapeLiteral(out.text, literalStart);
      // Unescaping shortens the text, and the classes must keep the same length: '\n' is read as
      // two characters and leaves one.
      out.classes.resize(out.text.size());
      continue;
    }
    out.text += ch;
    out.classes += CLASS_LITERAL;
  }
  return true;
}

std::string unmatchedBracketMessage(const SGrammarLine& line)
{
  const char* format = nullptr;
  if (!bracketsBalance(line, '(', ')'))
    format = "Error: unmatched (): ";
  else if (!bracketsBalance(line, '[', ']'))
    format = "Error: unmatched []: ";
  else if (!bracketsBalance(line, '{', '}'))
    format = "Error: unmatched {}, ";
  if (format == nullptr)
    return {};
  return format + line.text + "\n";
}

std::string lineMessage(const std::string& format, const std::string& line)
{
  std::string text = format;
  // The format must contain "%s"; otherwise find gives npos and replace throws.
  text.replace(text.find("%s"), 2, line);
  return text;
}

std::size_t findSyntaxAtDepth0(const SGrammarLine& line, char ch, std::size_t from)
{
  int depth = 0;
  for (std::size_t i = from; i < line.text.size(); ++i)
  {
    if (!line.isSyntax(i))
      continue;
    char at = line.text[i];
    // Tested before the depth changes, so a parenthesis can itself be searched for. In "(a|b)|c"
    // the first bar is at depth 1, and the search from 0 returns 5.
    if (at == ch && depth == 0)
      return i;
    if (at == '(')
      ++depth;
    else if (at == ')')
      --depth;
  }
  return std::string::npos;
}

namespace
{
std::size_t findClosingBracket(const SGrammarLine& line, std::size_t open)
{
  char opening = line.text[open];
  char closing = opening == '(' ? ')' : opening == '[' ? ']' : '}';
  int depth = 0;
  for (std::size_t i = open; i < line.text.size(); ++i)
  {
    if (!line.isSyntax(i))
      continue;
    if (line.text[i] == opening)
      ++depth;
    else if (line.text[i] == closing && --depth == 0)
      return i;
  }
  return line.text.size();
}
} // namespace

char takeBracketed(const SGrammarLine& body, std::size_t& at, SGrammarLine& inner)
{
  char ch = body.text[at];
  if (!body.isSyntax(at) || (ch != '(' && ch != '[' && ch != '{'))
    return 0;
  std::size_t close = findClosingBracket(body, at);
  // For "({a}|b)+" with at 0, inner becomes "{a}|b" and at becomes 7, the place of the suffix.
  inner = subLine(body, at + 1, close);
  at = close + 1;
  return ch;
}

SGrammarLine subLine(const SGrammarLine& line, std::size_t from, std::size_t to)
{
  SGrammarLine part;
  part.text = line.text.substr(from, to - from);
  // Empty classes mean that every position is syntax, so they stay empty in the part.
  if (!line.classes.empty())
    part.classes = line.classes.substr(from, to - from);
  return part;
}

int repetitionOfSuffix(char ch, char terminator)
{
  switch (ch)
  {
  case '?':
    return REP_OPTIONAL;
  case '*':
    return REP_ANY;
  case '+':
    return REP_SOME;
  default:
    return ch == terminator ? REP_TERMINATOR : -1;
  }
}
