/*
 * Parses settings text into a tree of named blocks that hold records, and looks records up by
 * path. Load hands a file's text to LoadFromText, which joins the current section with each key
 * and stores the value as a record flagged loaded. Binding later swaps such a record for a typed
 * one, which further loads leave alone. LoadFromText and findRecord take the store's lock
 * themselves; the CConfigBlock methods don't, so their callers must hold it.
 */
#include "interfaces/registry/CommonSettings.h"

#include "interfaces/common/TextHelpers.h"

#include <fstream>
#include <sstream>

namespace
{
std::vector<std::string> splitPath(const std::string& path)
{
  std::vector<std::string> parts;
  std::string part;
  for (char c : path)
  {
    if (c == '\\' || c == '/')
    {
      part = trimBlanks(part);
      if (!part.empty())
        parts.push_back(settingsLower(part));
      part.clear();
    }
    else
      part += c;
  }
  part = trimBlanks(part);
  if (!part.empty())
    parts.push_back(settingsLower(part));
  return parts;
}

CCommonSettings* makeGlobalSettings()
{
  static CCommonSettings* settings = new CCommonSettings();
  return settings;
}
} // namespace

// Null until this initializer runs, so a get() from another file's static initializer may find no
// store and return 0 or empty text.
CCommonSettings* g_pCommonSettings = makeGlobalSettings();

std::string settingsLower(std::string text)
{
  return lowerAscii(std::move(text));
}

CBaseRecord::~CBaseRecord() = default;

CConfigBlock::CConfigBlock(const std::string& name) : m_sName(name) {}

CConfigBlock::~CConfigBlock() = default;

CBaseRecord* CConfigBlock::findRecord(const std::string& name) const
{
  auto it = m_Records.find(name);
  return it == m_Records.end() ? nullptr : it->second.get();
}

CConfigBlock* CConfigBlock::findBlock(const std::string& name) const
{
  auto it = m_Blocks.find(name);
  return it == m_Blocks.end() ? nullptr : it->second.get();
}

CConfigBlock* CConfigBlock::getOrAddBlock(const std::string& name)
{
  auto& slot = m_Blocks[name];
  if (!slot)
    slot = std::make_unique<CConfigBlock>(name);
  return slot.get();
}

CBaseRecord* CConfigBlock::setRecord(const std::string& name, std::unique_ptr<CBaseRecord> record)
{
  auto& slot = m_Records[name];
  // Replacing a record deletes the former one, so pointers to it must not be used afterwards.
  slot = std::move(record);
  return slot.get();
}

void CConfigBlock::GetVector(const std::string& text, std::vector<std::string>& values)
{
  values.clear();
  if (trimBlanks(text).empty())
    return;
  std::string piece;
  bool quoted = false;
  // Commas inside quotes don't split, and the quotes stay in the piece: "a,b", c gives "a,b" and
  // c. An empty piece counts, so 1,,2 gives three values.
  for (char c : text)
  {
    if (c == '"')
      quoted = !quoted;
    if (c == ',' && !quoted)
    {
      values.push_back(trimBlanks(piece));
      piece.clear();
    }
    else
      piece += c;
  }
  values.push_back(trimBlanks(piece));
}

std::vector<std::string> CConfigBlock::GetVector(const std::string& text)
{
  std::vector<std::string> values;
  GetVector(text, values);
  return values;
}

CCommonSettings::CCommonSettings() : m_Root("") {}

CCommonSettings::~CCommonSettings() = default;

bool CCommonSettings::Load(const char* path)
{
  if (!path || !*path)
    return false;
  std::string diskPath = path;
  for (char& c : diskPath)
    if (c == '\\')
      c = '/';
  std::ifstream in(diskPath, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream content;
  content << in.rdbuf();
  LoadFromText(content.str());
  return true;
}

void CCommonSettings::LoadFromText(const std::string& text)
{
  std::lock_guard lock(*getLock());
  // Stays in force until the next header; keys before the first header go to the root.
  std::vector<std::string> section;
  std::size_t pos = 0;
  std::string line;
  while (nextLine(text, pos, line))
  {
    line = trimBlanks(line);
    if (line.empty() || line.compare(0, 2, "//") == 0 || line[0] == '#' || line[0] == ';')
      continue;
    if (line[0] == '[')
    {
      std::size_t close = line.find(']');
      section = splitPath(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    // A key may carry a path of its own: udp\port under [network] becomes network, udp, port.
    std::vector<std::string> parts = section;
    for (std::string& part : splitPath(line.substr(0, eq)))
      parts.push_back(std::move(part));
    if (parts.empty())
      continue;
    std::string value = trimBlanks(line.substr(eq + 1));
    CConfigBlock* block = &m_Root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
      block = block->getOrAddBlock(parts[i]);
    const std::string& leaf = parts.back();
    CBaseRecord* existing = block->findRecord(leaf);
    if (existing && !existing->isLoaded())
      continue; // a typed record is bound: its value no longer changes
    // A repeated key replaces the earlier loaded record, so the last line wins. The flag 1 marks
    // it as text that binding may still convert.
    block->setRecord(leaf, std::make_unique<CBaseRecord>(leaf, value, 1));
  }
}

CBaseRecord* CCommonSettings::findRecord(const std::string& path)
{
  std::lock_guard lock(*getLock());
  std::vector<std::string> parts = splitPath(path);
  if (parts.empty())
    return nullptr;
  CConfigBlock* block = &m_Root;
  // Unlike loading, a lookup adds no blocks; a missing one ends the walk with null.
  for (std::size_t i = 0; i + 1 < parts.size() && block; ++i)
    block = block->findBlock(parts[i]);
  return block ? block->findRecord(parts.back()) : nullptr;
}
