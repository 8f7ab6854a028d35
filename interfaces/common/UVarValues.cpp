/*
 * Stores records as an ordered list of key-value pairs and converts them to and from one escaped
 * line of text. Parsing cuts the raw text at '&' and '=' first and unescapes the pieces
 * afterwards; writing escapes each piece before joining, so separators inside data survive the
 * trip. Typed setters turn numbers into text, and typed getters parse that text again on each
 * call. Lookups scan from the front, so the first of several equal keys wins. A table nests whole
 * records as escaped values of an outer record.
 */
#include "interfaces/common/UVarValues.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
int hexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

bool mustEscape(unsigned char c)
{
  // The parameter is unsigned so that bytes from 0x80 up, such as UTF-8 sequences, compare above
  // 0x20 and pass through unescaped.
  return c == '&' || c == '=' || c == '%' || c < 0x20 || c == 0x7F;
}

std::string formatDouble(double value)
{
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here.
  char buffer[64];
  // Shortest text that reads back to the same double, independent of the locale.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

// Reads a leading integer and ignores what follows it, so "12abc" gives 12 and "-0x10" gives -16.
// ok stays false when no digit is found.
std::int64_t parseInt(const std::string& text, bool& ok)
{
  ok = false;
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t')
    ++s;
  if (::strcasecmp(s, "true") == 0)
  {
    ok = true;
    return 1;
  }
  if (::strcasecmp(s, "false") == 0)
  {
    ok = true;
    return 0;
  }
  bool negative = false;
  if (*s == '-' || *s == '+')
  {
    negative = *s == '-';
    ++s;
  }
  int base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
  {
    base = 16;
    s += 2;
  }
  std::uint64_t value = 0;
  // from_chars accepts neither a sign for an unsigned type nor a "0x" prefix, which is why both
  // are consumed above. A number too large for 64 bits still advances ptr but leaves value at 0.
  auto result = std::from_chars(s, s + std::strlen(s), value, base);
  if (result.ptr == s)
    return 0;
  ok = true;
  return negative ? -std::int64_t(value) : std::int64_t(value);
}
} // namespace

SUVarValues::SUVarValues(const char* text, int mode)
{
  parse(text, mode);
}

std::string SUVarValues::escape(const std::string& text)
{
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text)
  {
    if (mustEscape(c))
    {
      // The high four bits come first: '&' is 0x26, so it becomes "%26".
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    else
      out += char(c);
  }
  return out;
}

std::string SUVarValues::unescape(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    // The bounds test comes before the digit tests, so a '%' among the last two characters is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0)
    {
      out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      // Skipping both digits keeps this a single pass: "%2541" becomes "%41" and is not decoded a
      // second time.
      i += 2;
    }
    else
      out += text[i];
  }
  return out;
}

bool SUVarValues::parse(const char* text, int)
{
  // The old pairs go even when the text is null and the call returns false.
  m_Pairs.clear();
  if (!text)
    return false;
  const char* p = text;
  while (*p)
  {
    const char* end = std::strchr(p, '&');
    std::size_t length = end ? std::size_t(end - p) : std::strlen(p);
    std::string pair(p, length);
    if (!pair.empty())
    {
      // Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c".
      std::size_t eq = pair.find('=');
      if (eq == std::string::npos)
        m_Pairs.emplace_back(unescape(pair), std::string());
      else
        m_Pairs.emplace_back(unescape(pair.substr(0, eq)), unescape(pair.substr(eq + 1)));
    }
    if (!end)
      break;
    p = end + 1;
  }
  return true;
}

std::string SUVarValues::getString(int) const
{
  std::string out;
  for (const auto& [k, v] : m_Pairs)
  {
    // Once a pair is written, out holds at least its '=', so this test finds the first pair
    // correctly even when its key and value are both empty.
    if (!out.empty())
      out += '&';
    out += escape(k);
    out += '=';
    out += escape(v);
  }
  return out;
}

// Changes only the first pair with this key; later duplicates made by add or parse stay in the
// list.
void SUVarValues::set(const std::string& key, const std::string& value)
{
  for (auto& pair : m_Pairs)
  {
    if (pair.first == key)
    {
      pair.second = value;
      return;
    }
  }
  m_Pairs.emplace_back(key, value);
}

void SUVarValues::set(const std::string& key, int value)
{
  set(key, std::to_string(value));
}

void SUVarValues::set(const std::string& key, unsigned value)
{
  set(key, std::to_string(value));
}

void SUVarValues::set(const std::string& key, std::int64_t value)
{
  set(key, std::to_string(value));
}

void SUVarValues::set(const std::string& key, double value)
{
  set(key, formatDouble(value));
}

void SUVarValues::add(const std::string& key, const std::string& value)
{
  m_Pairs.emplace_back(key, value);
}

bool SUVarValues::has(const std::string& key) const
{
  for (const auto& pair : m_Pairs)
    if (pair.first == key)
      return true;
  return false;
}

std::string SUVarValues::getText(const std::string& key, const std::string& def) const
{
  for (const auto& pair : m_Pairs)
    if (pair.first == key)
      return pair.second;
  return def;
}

int SUVarValues::getInt(const std::string& key, int def) const
{
  // The 64-bit result is narrowed without a range check, so a stored 4294967295 comes back as -1.
  return int(getInt64(key, def));
}

std::int64_t SUVarValues::getInt64(const std::string& key, std::int64_t def) const
{
  for (const auto& pair : m_Pairs)
  {
    if (pair.first == key)
    {
      bool ok = false;
      std::int64_t value = parseInt(pair.second, ok);
      // A key that is present but holds no number gives 0; def is only for an absent key.
      return ok ? value : 0;
    }
  }
  return def;
}

double SUVarValues::getDouble(const std::string& key, double def) const
{
  for (const auto& pair : m_Pairs)
  {
    if (pair.first == key)
    {
      const char* s = pair.second.c_str();
      while (*s == ' ' || *s == '\t')
        ++s;
      // from_chars rejects a leading '+', so it is skipped by hand.
      if (*s == '+')
        ++s;
      double value = 0;
      auto result = std::from_chars(s, s + std::strlen(s), value);
      if (result.ptr == s)
      {
        // Text that does not start as a floating-point number gets a second try as an integer,
        // which lets "true" read as 1.0.
        bool ok = false;
        return double(parseInt(pair.second, ok));
      }
      return value;
    }
  }
  return def;
}

bool SUVarValues::getBool(const std::string& key, bool def) const
{
  if (!has(key))
    return def;
  return getInt64(key, 0) != 0;
}

// Erases the first match only, so a later duplicate becomes the value that is read back.
bool SUVarValues::remove(const std::string& key)
{
  for (auto it = m_Pairs.begin(); it != m_Pairs.end(); ++it)
  {
    if (it->first == key)
    {
      m_Pairs.erase(it);
      return true;
    }
  }
  return false;
}

SUVarValuesTable::SUVarValuesTable(const char* text, int mode)
{
  parse(text, mode);
}

bool SUVarValuesTable::parse(const char* text, int mode)
{
  m_Rows.clear();
  if (!text)
    return false;
  // Unescapes one level, after which each value is again a row's text form. Row order follows the
  // text; the outer keys are not looked at.
  SUVarValues outer(text, mode);
  for (std::size_t i = 0; i < outer.size(); ++i)
    m_Rows.emplace_back(outer.value(i), mode);
  return true;
}

std::string SUVarValuesTable::getString(int mode) const
{
  SUVarValues outer;
  // Rows are escaped twice in effect: a '&' inside a row's value is "%26" in the row and "%2526"
  // in the table.
  for (std::size_t i = 0; i < m_Rows.size(); ++i)
    outer.add(std::to_string(i), m_Rows[i].getString(mode));
  return outer.getString(mode);
}

// The reference points into the row vector, so adding another row may invalidate it.
SUVarValues& SUVarValuesTable::addRow()
{
  m_Rows.emplace_back();
  return m_Rows.back();
}
