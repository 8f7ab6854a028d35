/*
 * Turns configuration text into a tree of readers, each holding variables and nested blocks, and
 * answers lookups on it. Load fetches the bytes from a package or from disk, LoadFromText takes
 * them directly, and both clear the old content before parsing. Parsing cuts the text into lines
 * and the lines into names and values, and gives each value its text, integer, real and boolean
 * forms at once. Two indexes keyed by lower-case name list positions in file order, so lookups
 * ignore case and can tell repeated names apart. Variables and blocks handed out belong to the
 * reader and die with its next Clear.
 */
#include "interfaces/common/CfgReader.h"

#include "interfaces/common/PackageManager.h"
#include "interfaces/common/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Splits "name:N" into name and N (N = -1 when there is no count).
std::string splitCount(const std::string& text, int& count)
{
  count = -1;
  // Only the last colon counts: "a:b:3" gives "a:b" and 3. If the tail is not entirely a number,
  // as in "a:x", the whole text is the name.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size())
    return text;
  int value = 0;
  const char* begin = text.c_str() + colon + 1;
  const char* end = text.c_str() + text.size();
  auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr != end)
    return text;
  count = value;
  return text.substr(0, colon);
}

// atoi / atof semantics on a text, without the locale: leading blanks, optional sign, digits.
void numericPrefix(const std::string& text, int& i, double& d)
{
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t')
    ++s;
  const char* start = s;
  // from_chars refuses a leading plus sign, so it is skipped here.
  if (*s == '+')
    ++s;
  double value = 0;
  auto result = std::from_chars(s, s + std::strlen(s), value);
  if (result.ptr == s)
  {
    (void)start;
    i = 0;
    d = 0;
    return;
  }
  d = value;
  // atoi: the integer part only.
  long long whole = 0;
  bool negative = false;
  // Reads the digits again for the integer form, which stops at the point or exponent: "1.5e3x"
  // gives d = 1500 but i = 1.
  const char* p = s;
  if (*p == '-')
  {
    negative = true;
    ++p;
  }
  while (*p >= '0' && *p <= '9')
  {
    whole = whole * 10 + (*p - '0');
    // Pinned one above the largest int, so more digits cannot overflow it. A negative number then
    // ends at -2147483648, and the min below brings a positive one to 2147483647.
    if (whole > 0x7FFFFFFFLL)
      whole = 0x80000000LL;
    ++p;
  }
  i = int(negative ? -whole : std::min(whole, 0x7FFFFFFFLL));
}

// Accepts a token only if all of it is a decimal or 0x number: "-0x10" gives -16, while "12km" and
// "1.5" fail. Magnitudes beyond 64 bits fail too, which leaves them to the float test in
// makeValue.
bool parseIntToken(const std::string& token, long long& value)
{
  const char* s = token.c_str();
  const char* end = s + token.size();
  bool negative = false;
  if (s < end && (*s == '-' || *s == '+'))
  {
    negative = *s == '-';
    ++s;
  }
  int base = 10;
  if (end - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
  {
    base = 16;
    s += 2;
  }
  if (s == end)
    return false;
  unsigned long long magnitude = 0;
  auto result = std::from_chars(s, end, magnitude, base);
  if (result.ec != std::errc() || result.ptr != end)
    return false;
  value = negative ? -(long long)magnitude : (long long)magnitude;
  return true;
}

// The whole token must be consumed, so "1.5m" is no number and becomes text.
bool parseFloatToken(const std::string& token, double& value)
{
  const char* s = token.c_str();
  const char* end = s + token.size();
  if (s < end && *s == '+')
    ++s;
  if (s == end)
    return false;
  auto result = std::from_chars(s, end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// Tests the kinds from narrow to wide: boolean, integer, float, then text. Integer has to come
// before float, because the float test would accept "5" as well. Quotes force text, yet a quoted
// "12 km" still carries 12 as its numeric forms.
std::unique_ptr<SCFGValue> makeValue(const std::string& text, const std::string& source, bool quoted)
{
  auto value = std::make_unique<SCFGValue>();
  value->m_sText = text;
  value->m_sSource = source;
  long long integer = 0;
  double real = 0;
  if (!quoted && (::strcasecmp(text.c_str(), "true") == 0 || ::strcasecmp(text.c_str(), "false") == 0))
  {
    bool b = ::strcasecmp(text.c_str(), "true") == 0;
    value->Type = CFGVAL_BOOL;
    value->B = b;
    value->I = b ? 1 : 0;
    value->D = value->I;
  }
  else if (!quoted && parseIntToken(text, integer))
  {
    value->Type = CFGVAL_INT;
    // Keeps the low 32 bits, so 0xFFFFFFFF reads as -1 here while D holds 4294967295.
    value->I = int(std::uint32_t(std::uint64_t(integer)));
    value->D = double(integer);
    value->B = integer != 0;
  }
  else if (!quoted && parseFloatToken(text, real))
  {
    value->Type = CFGVAL_FLOAT;
    value->D = real;
    // "nan" reads as a float too; it has no integer form, like a value out of range.
    value->I = (std::isnan(real) || real >= 2147483647.0 || real <= -2147483648.0) ? int(0x80000000u) : int(real);
    value->B = real != 0;
  }
  else
  {
    value->Type = CFGVAL_TEXT;
    int i = 0;
    double d = 0;
    numericPrefix(text, i, d);
    value->I = i;
    value->D = d;
    const char* t = text.c_str();
    value->B = ::strcasecmp(t, "true") == 0 || ::strcasecmp(t, "yes") == 0 || ::strcasecmp(t, "on") == 0 || d != 0;
  }
  value->F = float(value->D);
  // Text and Source point into this object's own strings. They hold because the value stays at one
  // heap address; a copy of it would still point at the original.
  value->Text = value->m_sText.c_str();
  value->Source = value->m_sSource.c_str();
  return value;
}

// Splits the text after '=' into values (see the format in the header).
void splitValues(const std::string& text, CFGVARIABLE& variable)
{
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n)
  {
    char c = text[i];
    // Separators only divide and never make empty values: "1,,2" gives two values. An empty value
    // has to be written as a pair of quotes.
    if (c == ' ' || c == '\t' || c == ',')
    {
      ++i;
      continue;
    }
    std::size_t start = i;
    std::string value;
    bool quoted = false;
    if (c == '"')
    {
      quoted = true;
      ++i;
      while (i < n)
      {
        if (text[i] == '"')
        {
          // A doubled quote inside quotes stands for one quote character and does not end the
          // value. A missing closing quote lets the value run to the end of the text.
          if (i + 1 < n && text[i + 1] == '"')
          {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
    }
    else
    {
      while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != ',')
        value += text[i++];
    }
    // The source slice keeps the quotes and doubled quotes that the value itself has lost.
    variable.m_Values.push_back(makeValue(value, text.substr(start, i - start), quoted));
  }
}

std::unique_ptr<CFGVARIABLE> makeVariable(const std::string& name, const std::string& values, unsigned line)
{
  auto variable = std::make_unique<CFGVARIABLE>();
  variable->m_sName = name;
  strcpy_t(variable->Name, name.c_str(), sizeof(variable->Name));
  splitValues(values, *variable);
  // Must follow splitValues, since these are plain pointers to values owned by m_Values. Only the
  // first 16 are mirrored; the rest are reachable through m_Values alone.
  for (std::size_t i = 0; i < variable->m_Values.size() && i < 16; ++i)
    variable->apVal[i] = variable->m_Values[i].get();
  variable->AllVals = char(std::min<std::size_t>(variable->m_Values.size(), 127));
  variable->uSrcLine = (unsigned short)std::min(line, 0xFFFFu);
  return variable;
}

// The whole file; 0, or the errno of the failing call (a folder gives EISDIR).
int readFile(const std::string& path, std::string& content)
{
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno;
  struct stat info = {};
  // Opening a folder read-only succeeds, so it is caught here, before the loop. A failing fstat
  // also skips the loop, and a read interrupted by a signal is simply repeated.
  int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  char buffer[65536];
  while (error == 0)
  {
    ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got > 0)
      content.append(buffer, std::size_t(got));
    else if (got == 0)
      break;
    else if (errno != EINTR)
      error = errno;
  }
  ::close(fd);
  return error;
}
} // namespace

// Copies what fits and always ends the text: "abcdef" into 4 bytes gives "abc". A null source
// counts as empty, the two ranges may overlap, and a size of 0 writes nothing.
char* strcpy_t(char* destination, const char* source, std::size_t size)
{
  if (!destination || size == 0)
    return destination;
  if (!source)
    source = "";
  std::size_t length = std::min(std::strlen(source), size - 1);
  std::memmove(destination, source, length);
  destination[length] = 0;
  return destination;
}

SCFGList::SCFGList(const char* text)
{
  if (!text)
    return;
  std::string all = text;
  std::size_t start = 0;
  // Start may equal the size after a trailing semicolon; substr then gives an empty entry, which
  // is skipped.
  while (start <= all.size())
  {
    std::size_t semicolon = all.find(';', start);
    std::string entry =
        trimBlanks(all.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    int count = 0;
    std::string name = splitCount(entry, count);
    if (!name.empty())
    {
      // Names and counts grow together and share one index. Empty entries take no position, so in
      // "a;;b:2" the name b has position 1 and count 2; a without a count is stored as 0.
      m_Names.push_back(lowerAscii(name));
      m_Counts.push_back(count < 0 ? 0 : count);
    }
    if (semicolon == std::string::npos)
      break;
    start = semicolon + 1;
  }
}

int SCFGList::find(const char* name) const
{
  if (!name)
    return -1;
  for (std::size_t i = 0; i < m_Names.size(); ++i)
    if (::strcasecmp(m_Names[i].c_str(), name) == 0)
      return int(i);
  return -1;
}

// The key must not be null; unlike the reader's lookups, this does not check it.
bool CFGVARIABLE::isNamed(const char* key) const
{
  return ::strcasecmp(m_sName.c_str(), key) == 0;
}

CFGREADER::CFGREADER() = default;

// A constructor returns no result, so callers have to ask IsLoaded whether the file was read.
CFGREADER::CFGREADER(const char* path, bool bPackage, bool bReportMissing)
{
  Load(path, bPackage, bReportMissing);
}

CFGREADER::~CFGREADER() = default;

void CFGREADER::Clear()
{
  m_Vars.clear();
  m_Blocks.clear();
  m_VarIndex.clear();
  m_BlockIndex.clear();
  m_bLoaded = false;
  m_sLoadError.clear();
}

// Clears first, so a failed load leaves an empty reader holding the reason, not the previous
// content. The error text doubles as the failure flag: as long as it is empty, the content is
// parsed.
bool CFGREADER::Load(const char* path, bool bPackage, bool bReportMissing)
{
  Clear();
  m_sFileName = path ? path : "";
  if (m_sFileName.empty())
  {
    m_sLoadError = std::strerror(ENOENT);
    return false;
  }
  std::string content;
  if (bPackage)
  {
    std::unique_ptr<CPackageFile> file(PACKMAN->open(m_sFileName.c_str()));
    if (file)
      content = file->readAll();
    else
      m_sLoadError = "not found in the packages";
  }
  else
  {
    std::string diskPath = m_sFileName;
    // Only the path given to the system is changed; m_sFileName keeps the spelling it was passed.
    std::replace(diskPath.begin(), diskPath.end(), '\\', '/');
    if (int error = readFile(diskPath, content))
      m_sLoadError = std::strerror(error);
  }
  if (!m_sLoadError.empty())
  {
    if (bReportMissing)
      std::fprintf(stderr, "CFGREADER: cannot read '%s': %s\n", m_sFileName.c_str(), m_sLoadError.c_str());
    return false;
  }
  parse(content);
  m_bLoaded = true;
  return true;
}

bool CFGREADER::LoadFromText(const std::string& text, const char* fileName)
{
  Clear();
  m_sFileName = fileName ? fileName : "";
  parse(text);
  m_bLoaded = true;
  return true;
}

void CFGREADER::addVariable(std::unique_ptr<CFGVARIABLE> variable)
{
  // The index entry comes first, because the current size is the position the variable is about to
  // take and the move below empties the pointer.
  m_VarIndex[lowerAscii(variable->m_sName)].push_back(int(m_Vars.size()));
  m_Vars.push_back(std::move(variable));
}

// The name must be set before the call, since the index is not updated if it changes later.
void CFGREADER::addBlock(std::unique_ptr<CFGREADER> block)
{
  m_BlockIndex[lowerAscii(block->m_sName)].push_back(int(m_Blocks.size()));
  m_Blocks.push_back(std::move(block));
}

void CFGREADER::parse(const std::string& text)
{
  std::size_t pos = 0;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first name.
  if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
      (unsigned char)text[2] == 0xBF)
    pos = 3;
  // Open blocks: the innermost is the one variables go to.
  std::vector<CFGREADER*> open{this};
  unsigned lineNumber = 0;
  std::string line;
  while (nextLine(text, pos, line))
  {
    ++lineNumber;
    line = trimBlanks(line);
    // Comments are recognised only at the start of a line. In "x = 1 // note" the slashes and the
    // word become further values of x.
    if (line.empty() || line.compare(0, 2, "//") == 0)
      continue;
    CFGREADER* current = open.back();
    if (line.front() == '[')
    {
      std::size_t close = line.find(']');
      // Without a closing bracket the rest of the line is taken; text after the bracket is
      // dropped.
      std::string inside = trimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (::strcasecmp(inside.c_str(), "end") == 0)
      {
        // The reader itself is never popped, so a surplus [end] has no effect. Blocks still open
        // at the end of the text need no closing, as they are already attached to their parents.
        if (open.size() > 1)
          open.pop_back();
        continue;
      }
      // The first blank parts name from parameter: "[wing left 2]" gives the name "wing" and the
      // parameter "left 2".
      std::size_t blank = inside.find_first_of(" \t");
      auto block = std::make_unique<CFGREADER>();
      block->m_sName = inside.substr(0, blank);
      block->m_sParam = blank == std::string::npos ? std::string() : trimBlanks(inside.substr(blank));
      block->m_pParent = current;
      block->m_uLine = lineNumber;
      block->m_bLoaded = true;
      // Taken before the move, after which block is null; the parent owns the new reader and the
      // stack only borrows it.
      CFGREADER* raw = block.get();
      current->addBlock(std::move(block));
      open.push_back(raw);
      continue;
    }
    // Only the first equals sign divides, so "a = b=c" gives a the value "b=c". A line without one
    // makes a variable with no values, which GetVarCount counts but GetVar refuses when a value is
    // required.
    std::size_t eq = line.find('=');
    std::string name = trimBlanks(line.substr(0, eq));
    std::string values = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (name.empty())
      continue;
    current->addVariable(makeVariable(name, values, lineNumber));
  }
}

CFGVARIABLE* CFGREADER::GetVar(int index) const
{
  if (index < 0 || index >= int(m_Vars.size()))
    return nullptr;
  return m_Vars[std::size_t(index)].get();
}

// A count in the name raises the required number of values: "pos:3" finds pos only if it has at
// least three. Only the first occurrence is tested, even if a later one has enough.
CFGVARIABLE* CFGREADER::GetVar(const char* name, int minValues) const
{
  if (!name)
    return nullptr;
  int count = -1;
  std::string key = splitCount(name, count);
  if (count >= 0)
    minValues = std::max(minValues, count);
  auto it = m_VarIndex.find(lowerAscii(key));
  if (it == m_VarIndex.end() || it->second.empty())
    return nullptr;
  CFGVARIABLE* variable = m_Vars[std::size_t(it->second.front())].get();
  return variable->valueCount() >= minValues ? variable : nullptr;
}

// Occurrences count from 1 in file order. The name is looked up as it stands, without splitting
// off a ":N" count.
CFGVARIABLE* CFGREADER::GetVarN(const char* name, int occurrence) const
{
  if (!name || occurrence < 1)
    return nullptr;
  auto it = m_VarIndex.find(lowerAscii(name));
  if (it == m_VarIndex.end() || int(it->second.size()) < occurrence)
    return nullptr;
  return m_Vars[std::size_t(it->second[std::size_t(occurrence - 1)])].get();
}

int CFGREADER::GetVarCount(const char* name) const
{
  if (!name)
    return 0;
  auto it = m_VarIndex.find(lowerAscii(name));
  return it == m_VarIndex.end() ? 0 : int(it->second.size());
}

std::string CFGREADER::GetVarStringJoined(const char* name) const
{
  std::string joined;
  if (!name)
    return joined;
  auto it = m_VarIndex.find(lowerAscii(name));
  if (it == m_VarIndex.end())
    return joined;
  // Joins the first value of each occurrence in file order with nothing in between, so lines
  // holding "ab" and "cd" give "abcd".
  for (int index : it->second)
    joined += m_Vars[std::size_t(index)]->text(0);
  return joined;
}

const char* CFGREADER::GetVarString(const char* name, const char* def) const
{
  CFGVARIABLE* variable = GetVar(name, 1);
  return variable ? variable->text(0) : def;
}

int CFGREADER::GetVarInt(const char* name, int def) const
{
  CFGVARIABLE* variable = GetVar(name, 1);
  return variable ? variable->getInt(0) : def;
}

float CFGREADER::GetVarFloat(const char* name, float def) const
{
  CFGVARIABLE* variable = GetVar(name, 1);
  return variable ? variable->getFloat(0) : def;
}

double CFGREADER::GetVarDouble(const char* name, double def) const
{
  CFGVARIABLE* variable = GetVar(name, 1);
  return variable ? variable->getDouble(0) : def;
}

bool CFGREADER::GetVarBoolean(const char* name, bool def) const
{
  CFGVARIABLE* variable = GetVar(name, 1);
  return variable ? variable->getBool(0) : def;
}

bool CFGREADER::GetVarFloatVector(const char* name, float* out, int count) const
{
  // All or nothing: with fewer values than asked for, the result is false and out keeps its
  // content. At least one value is required even for a count of 0.
  CFGVARIABLE* variable = GetVar(name, std::max(count, 1));
  if (!variable || !out)
    return false;
  for (int i = 0; i < count; ++i)
    out[i] = variable->getFloat(i);
  return true;
}

bool CFGREADER::GetVarIntVector(const char* name, int* out, int count) const
{
  CFGVARIABLE* variable = GetVar(name, std::max(count, 1));
  if (!variable || !out)
    return false;
  for (int i = 0; i < count; ++i)
    out[i] = variable->getInt(i);
  return true;
}

// Gives the variable's position in the list, for use as a case number; -1 means either a bad index
// or a name that is not listed.
char CFGREADER::GetVarID(int index, const SCFGList& list) const
{
  CFGVARIABLE* variable = GetVar(index);
  return variable ? char(list.find(variable->name())) : char(-1);
}

char CFGREADER::GetVarID(int index, const char* names) const
{
  // Parses the names again on each call, so a loop over many variables does better with a ready
  // SCFGList.
  return GetVarID(index, SCFGList(names));
}

CFGREADER* CFGREADER::GetBlock(int index) const
{
  if (index < 0 || index >= int(m_Blocks.size()))
    return nullptr;
  return m_Blocks[std::size_t(index)].get();
}

// Repeated blocks are told apart by occurrence, counted from 1, while the overload above takes a
// position from 0 among all blocks.
CFGREADER* CFGREADER::GetBlock(const char* name, int occurrence) const
{
  if (!name || occurrence < 1)
    return nullptr;
  auto it = m_BlockIndex.find(lowerAscii(name));
  if (it == m_BlockIndex.end() || int(it->second.size()) < occurrence)
    return nullptr;
  return m_Blocks[std::size_t(it->second[std::size_t(occurrence - 1)])].get();
}

int CFGREADER::GetBlockCount(const char* name) const
{
  if (!name)
    return 0;
  auto it = m_BlockIndex.find(lowerAscii(name));
  return it == m_BlockIndex.end() ? 0 : int(it->second.size());
}

char CFGREADER::GetBlockID(int index, const SCFGList& list) const
{
  CFGREADER* block = GetBlock(index);
  return block ? char(list.find(block->GetName())) : char(-1);
}

char CFGREADER::GetBlockID(int index, const char* names) const
{
  return GetBlockID(index, SCFGList(names));
}

const char* CFGREADER::GetFileName() const
{
  // Nested blocks are not given a file name when parsed, so the search climbs to the outermost
  // reader. The returned text belongs to that reader.
  const CFGREADER* root = this;
  while (root->m_pParent)
    root = root->m_pParent;
  return root->m_sFileName.c_str();
}
