#pragma once
// Path helper of core.dll (CPather).
//
// correctSeparator makes every separator '/' (so "LuaScripts\\WorldObjects\\a.txt" becomes
// "LuaScripts/WorldObjects/a.txt"); every peer of ours normalises the same way, which matters
// because object type ids are hashes of corrected, lower-cased paths.
//
// The constructor (folder, mask) lists the regular files below the folder whose names match the
// mask ("*" and "?", without regard to ASCII case), descending into sub-folders. The listed
// paths begin with the folder as given (separators corrected, with one '/' before the rest), the
// rest keeps the spelling on disk; they are kept as an ordered set (byte order), so the listing
// is the same on every machine. A folder whose spelling differs from the disk only in case is
// found too. A missing folder lists nothing.
#include <set>
#include <string>

class CPather
{
public:
  CPather(const char* folder, const char* mask, bool recursive = true);
  CPather(const std::string& folder, const std::string& mask, bool recursive = true)
      : CPather(folder.c_str(), mask.c_str(), recursive)
  {
  }
  ~CPather();

  static std::string correctSeparator(const std::string& path);
  static std::string correctSeparator(const char* path) { return correctSeparator(std::string(path ? path : "")); }
  // In place, for a writable zero-terminated buffer.
  static char* correctSeparator(char* path);

  const std::set<std::string>& files() const { return m_Files; }
  std::set<std::string>::const_iterator begin() const { return m_Files.begin(); }
  std::set<std::string>::const_iterator end() const { return m_Files.end(); }
  std::size_t size() const { return m_Files.size(); }
  bool empty() const { return m_Files.empty(); }

  // Wildcard match of a file name ("*", "?"; ASCII case ignored).
  static bool matchMask(const char* mask, const char* name);

private:
  void scan(const std::string& diskFolder, const std::string& shownFolder, const std::string& mask, bool recursive,
            int depth);
  std::set<std::string> m_Files;
};
