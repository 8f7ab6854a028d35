/*
 * Checks a server name against a fixed order of rules and loads the stop words used by the last of
 * them. Names and stop words both pass through decodeUpperName, so the comparison is between
 * upper-cased 16-bit units and ignores case. checkServerNameText returns at the first failing
 * rule, and its later loops rely on the earlier checks having rejected empty text. Nothing is
 * shared between calls; the caller owns the word list.
 */
#include "app/settings/ServerName.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/common/PackageManager.h"

#include <memory>

char16_t upperUnit(char16_t u)
{
  if (u >= u'a' && u <= u'z')
    return char16_t(u - 0x20);
  if (u < 0x80)
    return u;
  // Latin-1 Supplement.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
    return char16_t(u - 0x20);
  // Subtracting 0x20 would give 0xDF, a different small letter; the capital lies outside Latin-1.
  if (u == 0xFF)
    return 0x178;
  if (u == 0xB5)
    return 0x39C;
  // Latin Extended-A: capital at the even (or odd) code, small right after it.
  if ((u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177))
    return (u & 1) ? char16_t(u - 1) : u;
  // The pairs are shifted by one here: the capital has the odd code, so 0x13A becomes 0x139.
  if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E))
    return (u & 1) ? u : char16_t(u - 1);
  if (u == 0x131)
    return u'I';
  // This unit turns into an ASCII letter, so isLetter accepts it in a name.
  if (u == 0x17F)
    return u'S';
  // Greek.
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2)
    return char16_t(u - 0x20);
  // The final sigma shares its capital with the ordinary one; 0x3C2 - 0x20 would hit the
  // unassigned 0x3A2.
  if (u == 0x3C2)
    return 0x3A3;
  if (u == 0x3AC)
    return 0x386;
  if (u >= 0x3AD && u <= 0x3AF)
    return char16_t(u - 0x25);
  if (u == 0x3CC)
    return 0x38C;
  if (u == 0x3CD || u == 0x3CE)
    return char16_t(u - 0x3F);
  // Cyrillic.
  if (u >= 0x430 && u <= 0x44F)
    return char16_t(u - 0x20);
  if (u >= 0x450 && u <= 0x45F)
    return char16_t(u - 0x50);
  if (u >= 0x460 && u <= 0x481)
    return (u & 1) ? char16_t(u - 1) : u;
  if (u >= 0x48A && u <= 0x4BF)
    return (u & 1) ? char16_t(u - 1) : u;
  return u;
}

// On failure out holds the units decoded so far, not yet upper-cased, so callers must use it only
// after true.
bool decodeUpperName(const std::string& text, std::u16string& out)
{
  out.clear();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i)
  {
    unsigned b = (unsigned char)text[i];
    if (b < 0x80)
      out.push_back(char16_t(b));
    else if (b >= 0xC0 && b <= 0xDF)
    {
      if (i + 1 >= n)
        return false;
      unsigned c = (unsigned char)text[++i];
      // 0x3080 removes the marker bits of both bytes at once: C3 A9 gives 0x30C0 + 0xA9 - 0x3080 =
      // 0xE9.
      out.push_back(char16_t(((b << 6) + c - 0x3080) & 0xFFFF));
    }
    else if (b >= 0xE0 && b <= 0xEF)
    {
      if (i + 2 >= n)
        return false;
      unsigned c = (unsigned char)text[++i];
      unsigned d = (unsigned char)text[++i];
      // Subtracting 0x2080 and masking to 16 bits drops the three markers: E2 82 AC gives 0xE412C
      // - 0x2080 = 0xE20AC, masked to 0x20AC.
      out.push_back(char16_t(((((b << 6) + c) << 6) + d - 0x2080) & 0xFFFF));
    }
    else
      return false;
  }
  for (char16_t& unit : out)
    unit = upperUnit(unit);
  return true;
}

namespace
{
bool isLetter(char16_t u)
{
  return u >= u'A' && u <= u'Z';
}

bool isDigit(char16_t u)
{
  return u >= u'0' && u <= u'9';
}

// Punctuation of rules 4 and 5: blank ( ) , - . / : =
bool isAllowedPunctuation(char16_t u)
{
  switch (u)
  {
  case u' ':
  case u'(':
  case u')':
  case u',':
  case u'-':
  case u'.':
  case u'/':
  case u':':
  case u'=':
    return true;
  default:
    return false;
  }
}
} // namespace

std::string checkServerNameText(const std::vector<std::u16string>& stopWords, const std::string& name)
{
  if (name.empty())
    return "Empty server name";
  std::u16string units;
  if (!decodeUpperName(name, units))
    return "Failed to decode ServerName string";
  // Counts decoded units, not bytes: 128 pass and 129 fail, and a three-byte character counts
  // once.
  if (units.size() > 128)
    return "Server name violates rule 6)";
  // An empty decoded name cannot happen (the text is not empty and every byte gives a unit or
  // fails), but stay safe.
  if (units.empty())
    return "Empty server name";

  // Rules 1 and 2.
  if (!isLetter(units[0]) || (units.size() > 1 && (!isLetter(units[1]) || units[1] == units[0])))
    return "Server name violates rule 1) or rule 2)";

  // Rules 4 and 5.
  char16_t previous = units[0];
  // The first two units differ by now, so the count is back at 0 before a run can build up. A new
  // unit starts at 0 and its fourth copy in a row reaches 3: ABCCC passes, ABCCCC fails.
  int repeat = 1;
  for (std::size_t i = 0; i < units.size(); ++i)
  {
    char16_t u = units[i];
    if (!isLetter(u) && !isDigit(u) && !isAllowedPunctuation(u))
      return "Server name violates rule 4) or rule 5)";
    if (i == 0)
      continue;
    if (u == previous)
    {
      if (++repeat >= 3)
        return "Server name violates rule 4) or rule 5)";
    }
    else
    {
      previous = u;
      repeat = 0;
    }
  }

  // Rule 7.
  char16_t punctuation = units[0];
  // Letters and digits reset the count but not the remembered mark. A mark's first use only stores
  // it, so AB-- passes and AB--- fails; in AB-C-- the mark is already known and the last dash
  // brings the count to 2.
  int count = 0;
  for (char16_t u : units)
  {
    if (isLetter(u) || isDigit(u))
      count = 0;
    else if (u == punctuation)
    {
      if (++count >= 2)
        return "Server name violates rule 7)";
    }
    else
    {
      punctuation = u;
      count = 0;
    }
  }

  // Rule 3.
  for (const std::u16string& word : stopWords)
    if (units.find(word) != std::u16string::npos)
      return "Server name violates rule 3)";
  return {};
}

std::string checkServerName(const std::vector<std::u16string>& stopWords, const CFGREADER& reader)
{
  return checkServerNameText(stopWords, reader.GetVarString("ServerName", ""));
}

std::size_t loadStopWordList(std::vector<std::u16string>& words, const char* name)
{
  std::unique_ptr<CPackageFile> file(PACKMAN->open(name));
  if (!file)
    file.reset(PACKMAN->open(std::string("data/") + name));
  if (!file)
    return 0;
  std::size_t added = 0;
  char line[1024];
  while (!file->eof())
  {
    std::int32_t length = file->getString(line, 1024);
    // An empty stop word must not enter the list, because find would report it in every name.
    if (length <= 0)
      continue;
    std::u16string word;
    if (decodeUpperName(std::string(line, std::size_t(length)), word))
    {
      words.push_back(std::move(word));
      ++added;
    }
  }
  return added;
}
