/*
 * Stateless text helpers that work byte by byte and fold only the letters A to Z, whatever the
 * locale.
 */
#include "interfaces/common/TextHelpers.h"

std::string trimBlanks(const std::string& text)
{
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
    ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
    --end;
  return text.substr(begin, end - begin);
}

bool nextLine(const std::string& text, std::size_t& pos, std::string& line)
{
  // A pos equal to the size still yields a line; size + 1 means finished. "a\r\n" gives "a", then
  // an empty line, then false.
  if (pos > text.size())
    return false;
  std::size_t end = text.find_first_of("\r\n", pos);
  line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  if (end == std::string::npos)
    pos = text.size() + 1;
  else
  {
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
      ++pos;
  }
  return true;
}

std::string lowerAscii(std::string text)
{
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return text;
}

bool matchWildcard(const char* pattern, const char* text)
{
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
  const char* starPattern = nullptr;
  const char* starText = nullptr;
  while (*text)
  {
    if (*pattern == '*')
    {
      // The star first matches nothing, and this spot is remembered for a retry. Only the latest
      // star is needed, as it can take up whatever an earlier one could.
      starPattern = ++pattern;
      starText = text;
    }
    else if (*pattern == '?' || (*pattern && lower(*pattern) == lower(*text)))
    {
      ++pattern;
      ++text;
    }
    else if (starPattern)
    {
      // On a mismatch the star takes one more character: "*.cfg" against "a.b.cfg" fails at "b",
      // then matches from the second dot.
      pattern = starPattern;
      text = ++starText;
    }
    else
      return false;
  }
  // Stars left over match the empty rest.
  while (*pattern == '*')
    ++pattern;
  return *pattern == 0;
}

std::string correctFileName(std::string path)
{
  for (char& c : path)
    if (c == '\\')
      c = '/';
  return lowerAscii(std::move(path));
}
