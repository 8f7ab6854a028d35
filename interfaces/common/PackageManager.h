#pragma once
// Package files over the data folder (stand-in of common.dll's CPackageManager, PACKMAN).
//
// Names are absolute, or relative to the search folders: the current folder first (the
// controller runs in the data folder), then "../.." (the game root while the process runs in its
// folder two levels below it, so "data/LuaScripts/stopwords.cfg" is found from there).
// `/` and `\` both separate folders, and each folder or file name is matched without regard to
// case when the exact spelling does not exist, as on the original platform. There are no package
// archives: every file is a loose file (CPackageFile::inPack is false) and the package list is
// empty unless a test adds one.
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// One open file. Deleting it closes it.
class CPackageFile
{
public:
  ~CPackageFile();
  CPackageFile(const CPackageFile&) = delete;
  CPackageFile& operator=(const CPackageFile&) = delete;

  // Size in bytes.
  std::int32_t size() const { return m_iSize; }
  // Reads up to count bytes at the current position; the number read (0 at the end).
  std::int32_t read(void* buffer, std::int32_t count);
  // Reads one line of at most max - 1 bytes into buffer (zero-terminated), without its line end
  // ("\n", "\r\n" or "\r"). A longer line is cut and its rest read as the next line.
  // Returns the length stored, or -1 at the end of the file (nothing left to read).
  std::int32_t getString(char* buffer, std::int32_t max);
  // Positions: origin SEEK_SET, SEEK_CUR or SEEK_END; false outside the file.
  bool seek(std::int32_t offset, int origin = SEEK_SET);
  std::int32_t tell() const { return m_iPos; }
  bool eof() const { return m_iPos >= m_iSize; }
  // Whether the file lies inside a package archive (never, here).
  bool inPack() const { return false; }
  // The path on disk the name resolved to.
  const std::string& getPath() const { return m_sPath; }
  // The whole content, read from the start; the position is left at the end.
  std::string readAll();
  // The path of what is really open, links resolved (getPath() where /proc is not mounted).
  std::string openedPath() const;
  // What is open: device and inode, and how many names the file has (0s when unknown).
  struct SIdentity
  {
    std::uint64_t m_uDevice = 0;
    std::uint64_t m_uInode = 0;
    std::uint64_t m_uLinks = 0;
  };
  SIdentity identity() const;

private:
  friend class CPackageManager;
  CPackageFile() = default;

  // Read on demand: large files are streamed, not held in memory.
  std::FILE* m_pFile = nullptr;
  std::string m_sPath;
  std::int32_t m_iSize = 0;
  std::int32_t m_iPos = 0;
};

// A package archive (alias, file name, size). None exist on disk here.
class CPackage
{
public:
  CPackage(std::string alias, std::string fileName, std::int32_t size)
      : m_sAlias(std::move(alias)), m_sFileName(std::move(fileName)), m_iSize(size)
  {
  }
  const char* getAlias() const { return m_sAlias.c_str(); }
  const char* getFileName() const { return m_sFileName.c_str(); }
  std::int32_t getSize() const { return m_iSize; }

private:
  std::string m_sAlias;
  std::string m_sFileName;
  std::int32_t m_iSize;
};

class CPackageManager
{
public:
  static CPackageManager* inst();

  // Whether loose files are looked at before packages (kept; there are no packages).
  void setAloneFirst(bool aloneFirst);
  bool getAloneFirst() const;

  // Opens a file by name; null when it does not exist or is not a regular file.
  // The caller deletes the result.
  CPackageFile* open(const char* name);
  CPackageFile* open(const std::string& name) { return open(name.c_str()); }
  // A relative name looked up only below folder ("" the current one), for names that come from
  // outside: null when the file opened, symbolic links followed, lies outside the folder.
  CPackageFile* openBeneath(const std::string& folder, const char* name);
  bool exists(const char* name);

  // The disk path a name resolves to (case-insensitive per component); empty when none exists.
  static std::string resolvePath(const std::string& name);
  // The same, trying a relative name in each search folder in turn.
  std::string resolveName(const std::string& name) const;
  // Whether the file behind path (links followed) lies inside folder; false when either is missing.
  static bool liesBeneath(const std::string& folder, const std::string& path);
  // Replaces the search folders of relative names ("" is the current folder).
  void setSearchFolders(const std::vector<std::string>& folders);
  std::vector<std::string> getSearchFolders() const;

  // Paths (as "folder/name", folder as given with `/` separators) of the files of the pattern's
  // folder whose names match its last component ("*" and "?" wildcards, case-insensitive),
  // sorted by name.
  std::vector<std::string> find(const char* pattern);

  // Packages, in their order (empty here; tests may add some).
  std::size_t getPackageCount() const;
  const CPackage* getPackage(std::size_t index) const;
  void addPackage(const CPackage& package);
  void clearPackages();

private:
  CPackageManager() = default;
  static CPackageFile* openPath(const std::string& path);

  mutable std::mutex m_Lock;
  bool m_bAloneFirst = true;
  std::vector<std::string> m_SearchFolders{"", "../.."};
  std::vector<std::unique_ptr<CPackage>> m_Packages;
};

#define PACKMAN (CPackageManager::inst())

// Input stream over a package file (stand-in of common.dll's istream_pack).
class istream_pack : public std::istream
{
public:
  istream_pack();
  explicit istream_pack(const char* name);
  // Opens name through PACKMAN; sets the fail state when it cannot be opened.
  void open(const char* name);
  bool is_open() const { return m_bOpen; }

private:
  std::stringbuf m_Buffer;
  bool m_bOpen = false;
};
