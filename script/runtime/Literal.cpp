/*
 * Turns the source text of a literal into a cell with a value and a kind. After the test for NULL,
 * parseLiteral chooses by the first character: quoted text loses its quotes and then has its
 * escapes decoded, other text goes to parseInteger or parseFloating. Malformed text is not
 * reported; the C library's parsers use as much as they can read.
 */
#include "script/runtime/Literal.h"

#include "script/runtime/ExpCell.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool isEscapeDigit(char c, bool first)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (first && c == 'x');
}

const char s_simpleEscapes[][2] = {{'n', '\n'}, {'t', '\t'}, {'"', '"'},  {'r', '\r'},
                                   {'\\', '\\'}, {'\'', '\''}, {'a', 'a'}, {'b', 'b'},
                                   {'f', 'f'},   {'?', '?'},   {'v', 'v'}};

// Up to four characters after the backslash; a leading x reads as 0 of a hexadecimal number.
char numericEscape(const std::string& text, std::size_t start, std::size_t& taken)
{
  std::string digits;
  taken = 0;
  while (taken < 4 && start + taken < text.size() && isEscapeDigit(text[start + taken], taken == 0))
  {
    digits.push_back(text[start + taken]);
    ++taken;
  }
  // \x41 takes three characters, is read as 041 in base 16 and gives 'A'; \65 gives it too, as a
  // decimal number. The caller has tested the first character, so digits is not empty.
  const bool hex = digits[0] == 'x';
  if (hex)
    digits[0] = '0';
  return char(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 0) & 0xFF);
}

// The C library's parse of a long that is 32 bits wide: out-of-range values saturate.
std::int32_t parseInt32(const char* text)
{
  const long long value = std::strtoll(text, nullptr, 0);
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return std::int32_t(value);
}

void parseInteger(const std::string& text, SExpCell& value)
{
  // 0x1F gives an unsigned int 31 and 0b101 an unsigned char 5. The rest is signed, and a leading
  // 0 means octal, so 010 is 8.
  if (text.size() >= 2 && text.compare(0, 2, "0x") == 0)
  {
    value.value = std::strtoull(text.c_str(), nullptr, 16) & 0xFFFFFFFFull;
    value.kind = CK_INT | CK_UNSIGNED;
  }
  else if (text.size() >= 2 && text.compare(0, 2, "0b") == 0)
  {
    value.value = std::strtoull(text.c_str() + 2, nullptr, 2) & 0xFF;
    value.kind = CK_CHAR | CK_UNSIGNED;
  }
  else
  {
    value.value = std::uint64_t(std::int64_t(parseInt32(text.c_str())));
    value.kind = CK_INT;
  }
}

void parseFloating(const std::string& text, SExpCell& value)
{
  const double parsed = std::strtod(text.c_str(), nullptr);
  if (text.find('f') != std::string::npos)
    setCellFloat(value, float(parsed));
  else
    setCellDouble(value, parsed);
}

std::string innerText(const std::string& text)
{
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
}
} // namespace

std::string decodeLiteralEscapes(const std::string& text)
{
  std::string result = text;
  std::size_t i = 0;
  while (i < result.size())
  {
    if (result[i] != '\\' || i + 1 >= result.size())
    {
      ++i;
      continue;
    }
    const char next = result[i + 1];
    if ((next >= '0' && next <= '9') || next == 'x')
    {
      std::size_t taken = 0;
      const char decoded = numericEscape(result, i + 1, taken);
      // The decoded character replaces the whole escape and is then stepped over, so a backslash
      // that came out of an escape does not start another one.
      result.replace(i, taken + 1, 1, decoded);
      ++i;
      continue;
    }
    bool replaced = false;
    for (const auto& pair : s_simpleEscapes)
      if (pair[0] == next)
      {
        result.replace(i, 2, 1, pair[1]);
        replaced = true;
        break;
      }
    i += replaced ? 1 : 2;
  }
  return result;
}

void parseLiteral(const std::string& text, SExpCell& value, std::string& decoded)
{
  value = SExpCell();
  if (text == "NULL")
  {
    value.kind = CK_NULL;
    return;
  }
  if (!text.empty() && text[0] == '"')
  {
    decoded = decodeLiteralEscapes(innerText(text));
    // The cell points into decoded, so the caller must keep that string alive and unchanged while
    // the cell is in use.
    makeConstCharPtrCell(decoded.c_str(), &value);
    return;
  }
  if (!text.empty() && text[0] == '\'')
  {
    std::string character = decodeLiteralEscapes(innerText(text));
    // Extra characters are cut off and an empty literal becomes the zero character. '\xff' gives
    // -1, as the value is sign-extended.
    character.resize(1, '\0');
    value.value = std::uint64_t(std::int64_t(static_cast<signed char>(character[0])));
    value.kind = CK_CHAR;
    return;
  }
  // 0x1e contains an e but is an integer; 1e3 is floating.
  const bool integer = (text.find('.') == std::string::npos && text.find('e') == std::string::npos) ||
                       text.compare(0, 2, "0x") == 0;
  if (integer)
    parseInteger(text, value);
  else
    parseFloating(text, value);
}
