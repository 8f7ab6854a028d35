/*
 * Lists files below a folder into a sorted set. The constructor first finds the folder on disk,
 * tolerating differences in case, and then scans it recursively. Two paths travel side by side
 * through the scan: the disk path opens folders, while the shown path, which keeps the caller's
 * spelling, is what gets stored.
 */
#include "interfaces/core/Pather.h"

#include "interfaces/common/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace
{
bool statPath(const std::string& path, struct stat& info)
{
  return ::stat(path.c_str(), &info) == 0;
}

std::string join(const std::string& folder, const std::string& name)
{
  if (folder.empty())
    return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder on disk for a folder name whose components may differ in case; empty when none.
std::string resolveFolder(const std::string& folder)
{
  struct stat info;
  // An empty name means the current folder; returning "." keeps the empty result free to mean not
  // found.
  if (folder.empty())
    return ".";
  if (statPath(folder, info))
    return S_ISDIR(info.st_mode) ? folder : std::string();
  std::string resolved = folder[0] == '/' ? "/" : "";
  std::size_t start = folder[0] == '/' ? 1 : 0;
  while (start < folder.size())
  {
    std::size_t slash = folder.find('/', start);
    std::string part = folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? folder.size() : slash + 1;
    if (part.empty())
      continue;
    std::string candidate = resolved.empty() ? part : join(resolved, part);
    // An exact spelling wins, and the folder is searched only when there is none.
    if (part == "." || part == ".." || statPath(candidate, info))
    {
      resolved = candidate;
      continue;
    }
    DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
    if (!dir)
      return {};
    std::vector<std::string> found;
    while (dirent* entry = ::readdir(dir))
      if (::strcasecmp(entry->d_name, part.c_str()) == 0)
        found.emplace_back(entry->d_name);
    ::closedir(dir);
    if (found.empty())
      return {};
    // readdir gives no fixed order, so sorting makes the choice repeatable when several names
    // differ only in case: "Data" is taken before "data". The choice is final, even if a later
    // component is missing below it.
    std::sort(found.begin(), found.end());
    resolved = resolved.empty() ? found.front() : join(resolved, found.front());
  }
  return statPath(resolved, info) && S_ISDIR(info.st_mode) ? resolved : std::string();
}
} // namespace

CPather::CPather(const char* folder, const char* mask, bool recursive)
{
  std::string shown = correctSeparator(std::string(folder ? folder : ""));
  std::string diskFolder = resolveFolder(shown);
  if (diskFolder.empty())
    return;
  scan(diskFolder, shown, mask && *mask ? mask : "*", recursive, 0);
}

CPather::~CPather() = default;

std::string CPather::correctSeparator(const std::string& path)
{
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

char* CPather::correctSeparator(char* path)
{
  if (path)
    for (char* p = path; *p; ++p)
      if (*p == '\\')
        *p = '/';
  return path;
}

bool CPather::matchMask(const char* mask, const char* name)
{
  return matchWildcard(mask, name);
}

void CPather::scan(const std::string& diskFolder, const std::string& shownFolder, const std::string& mask,
                   bool recursive, int depth)
{
  // stat follows symbolic links, so a link back to a parent folder would otherwise recurse without
  // end.
  if (depth > 64)
    return;
  DIR* dir = ::opendir(diskFolder.c_str());
  if (!dir)
    return;
  // Names are collected and the folder closed before descending, so deep trees do not hold one
  // open handle per level.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir))
  {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
      continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
  {
    std::string diskPath = join(diskFolder, name);
    struct stat info;
    // Skips entries that cannot be examined, such as dangling links.
    if (!statPath(diskPath, info))
      continue;
    std::string shownPath = shownFolder.empty() ? name : join(shownFolder, name);
    if (S_ISDIR(info.st_mode))
    {
      // The mask is not applied to folder names, so "*.txt" still descends into every sub-folder
      // when recursive.
      if (recursive)
        scan(diskPath, shownPath, mask, recursive, depth + 1);
    }
    else if (S_ISREG(info.st_mode) && matchMask(mask.c_str(), name.c_str()))
      m_Files.insert(shownPath);
  }
}
