/*
 * Finds loose files on disk from loosely spelt names and reads them. A name gets `/` separators,
 * is matched folder by folder without regard to case, and ends in openPath, which builds a
 * CPackageFile that the caller owns. That object keeps its own position and size beside the stdio
 * stream, so reads, line reads and seeks must move both together. The manager is one shared
 * object; its mutex guards the settings, the search folders and the package list, and lookups walk
 * a copy of the folders, so no disk access happens under the lock.
 */
#include "interfaces/common/PackageManager.h"

#include "interfaces/common/TextHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isRegularFile(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool entryExists(const std::string& path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
  if (folder.empty())
    return name;
  if (folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

// The entry of folder whose name equals name without regard to ASCII case; the first in sorted
// order when several do; empty when none.
std::string findEntryNoCase(const std::string& folder, const std::string& name)
{
  // An empty folder means the current one, which opendir knows only as ".".
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return {};
  std::vector<std::string> found;
  while (dirent* entry = ::readdir(dir))
  {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0)
      found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (found.empty())
    return {};
  // readdir gives entries in no fixed order, so sorting makes the choice repeatable: with "DATA"
  // and "Data" on disk, "data" finds "DATA".
  std::sort(found.begin(), found.end());
  return found.front();
}

// The path of what a stream really has open, so that a link swapped in after the lookup cannot
// slip through; the looked-up path where /proc is not mounted.
std::string openedPath(std::FILE* file, const std::string& path)
{
  std::string link = "/proc/self/fd/" + std::to_string(fileno(file));
  char target[4096];
  ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
  if (length <= 0)
    return path;
  // readlink writes no terminating zero, so the string is built from the length it returned.
  return std::string(target, std::size_t(length));
}

std::string normaliseSeparators(std::string path)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}
} // namespace

CPackageFile::~CPackageFile()
{
  if (m_pFile)
    std::fclose(m_pFile);
}

std::string CPackageFile::openedPath() const
{
  // The leading `::` picks the free function above; without it the name would mean this member.
  return ::openedPath(m_pFile, m_sPath);
}

CPackageFile::SIdentity CPackageFile::identity() const
{
  struct stat info;
  if (::fstat(fileno(m_pFile), &info) != 0)
    return {};
  return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_nlink)};
}

std::int32_t CPackageFile::read(void* buffer, std::int32_t count)
{
  if (!buffer || count <= 0 || m_iPos >= m_iSize)
    return 0;
  // Reading stops at the size taken when the file was opened, even if the file has grown since.
  std::int32_t n = std::min(count, m_iSize - m_iPos);
  std::int32_t got = std::int32_t(std::fread(buffer, 1, std::size_t(n), m_pFile));
  m_iPos += got;
  return got;
}

std::string CPackageFile::readAll()
{
  std::string content;
  if (!seek(0))
    return content;
  content.resize(std::size_t(m_iSize));
  // The second resize cuts the string to the bytes that really arrived, should the read come up
  // short.
  content.resize(std::size_t(read(content.data(), m_iSize)));
  return content;
}

std::int32_t CPackageFile::getString(char* buffer, std::int32_t max)
{
  if (!buffer || max <= 0)
    return -1;
  // At the end the result is -1 with an empty buffer, while an empty line gives 0, so callers can
  // tell the two apart.
  if (m_iPos >= m_iSize)
  {
    buffer[0] = 0;
    return -1;
  }
  std::int32_t length = 0;
  while (m_iPos < m_iSize)
  {
    int c = std::getc(m_pFile);
    if (c == EOF)
    {
      // The stream ended before the recorded size; moving the position to the size makes the next
      // call report the end.
      m_iPos = m_iSize;
      break;
    }
    ++m_iPos;
    if (c == '\n' || c == '\r')
    {
      // One byte is looked at past a "\r". In "a\r\nb" the "\n" is counted too and the position
      // becomes 3; in "a\rb" the "b" is pushed back uncounted and the position stays 2.
      if (c == '\r' && m_iPos < m_iSize)
      {
        int next = std::getc(m_pFile);
        if (next == '\n')
          ++m_iPos;
        else if (next != EOF)
          std::ungetc(next, m_pFile);
      }
      break;
    }
    // This test comes after the line end test, so a line that exactly fills the buffer still has
    // its ending taken. With max 4, "abcdef" gives "abc", the "d" is pushed back, and the next
    // call gives "def".
    if (length >= max - 1)
    {
      std::ungetc(c, m_pFile);
      --m_iPos;
      break;
    }
    buffer[length++] = char(c);
  }
  buffer[length] = 0;
  return length;
}

bool CPackageFile::seek(std::int32_t offset, int origin)
{
  // The sum is made in 64 bits so that it cannot wrap. With a size of 100, SEEK_END and -10 give
  // 90; a target of 100 is still allowed, 101 is refused and the position stays as it was.
  std::int64_t base = origin == SEEK_CUR ? m_iPos : origin == SEEK_END ? m_iSize : 0;
  std::int64_t target = base + offset;
  if (target < 0 || target > m_iSize || std::fseek(m_pFile, long(target), SEEK_SET) != 0)
    return false;
  m_iPos = std::int32_t(target);
  return true;
}

CPackageManager* CPackageManager::inst()
{
  static CPackageManager manager;
  return &manager;
}

void CPackageManager::setAloneFirst(bool aloneFirst)
{
  std::lock_guard lock(m_Lock);
  m_bAloneFirst = aloneFirst;
}

bool CPackageManager::getAloneFirst() const
{
  std::lock_guard lock(m_Lock);
  return m_bAloneFirst;
}

std::string CPackageManager::resolvePath(const std::string& name)
{
  if (name.empty())
    return {};
  std::string path = normaliseSeparators(name);
  // An exact spelling wins at once, so the folder scans below run only for names that do not exist
  // as written.
  if (entryExists(path))
    return path;
  // Walk the components, matching each without regard to case.
  std::string resolved;
  std::size_t start = 0;
  if (path[0] == '/')
  {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size())
  {
    std::size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // After the last component start becomes size + 1, which ends the loop. Doubled or trailing
    // slashes give empty parts, which are skipped.
    start = slash == std::string::npos ? path.size() + 1 : slash + 1;
    if (part.empty())
      continue;
    std::string candidate = resolved.empty() ? part : joinPath(resolved, part);
    // Each component is tried as spelt before its folder is scanned. With "data/a.cfg" on disk,
    // "Data/A.CFG" first becomes "data", then "data/a.cfg".
    if (part == "." || part == ".." || entryExists(candidate))
    {
      resolved = candidate;
      continue;
    }
    std::string entry = findEntryNoCase(resolved, part);
    if (entry.empty())
      return {};
    resolved = resolved.empty() ? entry : joinPath(resolved, entry);
  }
  // "." and ".." were accepted without a look at the disk, so the finished path is checked once
  // more.
  return entryExists(resolved) ? resolved : std::string();
}

std::string CPackageManager::resolveName(const std::string& name) const
{
  if (name.empty())
    return {};
  std::string text = normaliseSeparators(name);
  if (text[0] == '/')
    return resolvePath(text);
  // The order of the folders decides: the first one in which the name exists gives the result.
  for (const std::string& folder : getSearchFolders())
  {
    std::string path = resolvePath(folder.empty() ? text : joinPath(normaliseSeparators(folder), text));
    if (!path.empty())
      return path;
  }
  return {};
}

void CPackageManager::setSearchFolders(const std::vector<std::string>& folders)
{
  std::lock_guard lock(m_Lock);
  m_SearchFolders = folders;
}

std::vector<std::string> CPackageManager::getSearchFolders() const
{
  std::lock_guard lock(m_Lock);
  return m_SearchFolders;
}

CPackageFile* CPackageManager::openPath(const std::string& path)
{
  // Checking the type before opening matters because fopen on a named pipe would wait for a
  // writer.
  if (path.empty() || !isRegularFile(path))
    return nullptr;
  // The "e" sets close-on-exec, so programs started by this process do not inherit the file.
  std::FILE* handle = std::fopen(path.c_str(), "rbe");
  if (!handle)
    return nullptr;
  struct stat info;
  // What was opened may differ from what was looked at.
  if (::fstat(fileno(handle), &info) != 0 || !S_ISREG(info.st_mode))
  {
    std::fclose(handle);
    return nullptr;
  }
  auto* file = new CPackageFile();
  file->m_pFile = handle;
  file->m_sPath = path;
  // Positions are 32-bit, so the size is capped at INT32_MAX and bytes beyond that are out of
  // reach.
  file->m_iSize = std::int32_t(std::min<std::int64_t>(info.st_size, INT32_MAX));
  return file;
}

CPackageFile* CPackageManager::open(const char* name)
{
  if (!name || !*name)
    return nullptr;
  return openPath(resolveName(name));
}

CPackageFile* CPackageManager::openBeneath(const std::string& folder, const char* name)
{
  if (!name || !*name)
    return nullptr;
  std::string text = normaliseSeparators(name);
  if (text[0] == '/')
    return nullptr;
  // The search folders play no part here. A name with ".." is resolved like any other and judged
  // by where the opened file lies: "../x.cfg" below "data" is opened, then closed again and
  // refused.
  CPackageFile* file = openPath(resolvePath(joinPath(normaliseSeparators(folder), text)));
  if (file && !liesBeneath(folder, file->openedPath()))
  {
    delete file;
    return nullptr;
  }
  return file;
}

bool CPackageManager::liesBeneath(const std::string& folder, const std::string& path)
{
  char* realFolder = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  char* realFile = ::realpath(path.c_str(), nullptr);
  bool inside = false;
  if (realFolder && realFile)
  {
    std::string root = realFolder;
    // The closing slash keeps a sibling out: "/game/data" would otherwise also match
    // "/game/data2/a.cfg".
    if (root.back() != '/')
      root += '/';
    inside = std::strncmp(realFile, root.c_str(), root.size()) == 0;
  }
  // realpath allocated both strings with malloc; free accepts the null of a failed call.
  std::free(realFolder);
  std::free(realFile);
  return inside;
}

bool CPackageManager::exists(const char* name)
{
  if (!name || !*name)
    return false;
  std::string path = resolveName(name);
  return !path.empty() && isRegularFile(path);
}

std::vector<std::string> CPackageManager::find(const char* pattern)
{
  std::vector<std::string> result;
  if (!pattern || !*pattern)
    return result;
  std::string text = normaliseSeparators(pattern);
  // Only the last component is a mask. "Data\*.cfg" splits into "Data" and "*.cfg"; the folder is
  // resolved on disk, but results keep its given spelling, as in "Data/a.cfg", and can be passed
  // to open again. Only the first search folder that has the folder is listed, and a pattern
  // without a slash lists the current folder.
  std::size_t slash = text.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : text.substr(0, slash);
  std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
  std::string diskFolder = folder.empty() ? std::string(".") : resolveName(folder);
  if (diskFolder.empty() || !isDirectory(diskFolder))
    return result;
  DIR* dir = ::opendir(diskFolder.c_str());
  if (!dir)
    return result;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir))
  {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
      continue;
    // The name is matched first, which saves a stat call for entries that do not fit.
    if (matchWildcard(mask.c_str(), entry->d_name) && isRegularFile(joinPath(diskFolder, entry->d_name)))
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names)
    result.push_back(folder.empty() ? n : joinPath(folder, n));
  return result;
}

std::size_t CPackageManager::getPackageCount() const
{
  std::lock_guard lock(m_Lock);
  return m_Packages.size();
}

const CPackage* CPackageManager::getPackage(std::size_t index) const
{
  std::lock_guard lock(m_Lock);
  return index < m_Packages.size() ? m_Packages[index].get() : nullptr;
}

void CPackageManager::addPackage(const CPackage& package)
{
  std::lock_guard lock(m_Lock);
  // Each package has its own allocation, so pointers from getPackage survive later additions and
  // end only with clearPackages.
  m_Packages.push_back(std::make_unique<CPackage>(package));
}

void CPackageManager::clearPackages()
{
  std::lock_guard lock(m_Lock);
  m_Packages.clear();
}

istream_pack::istream_pack() : std::istream(nullptr)
{
  // The base class is constructed before m_Buffer, so it starts with a null buffer and gets the
  // real one here; rdbuf also clears the bad state the null one set.
  rdbuf(&m_Buffer);
}

istream_pack::istream_pack(const char* name) : istream_pack()
{
  open(name);
}

void istream_pack::open(const char* name)
{
  std::unique_ptr<CPackageFile> file(PACKMAN->open(name));
  if (!file)
  {
    m_bOpen = false;
    setstate(std::ios::failbit);
    return;
  }
  // The content is copied into the buffer, so the file can close on return. The clear below
  // removes the fail state of an earlier open.
  m_Buffer.str(file->readAll());
  m_bOpen = true;
  clear();
}

