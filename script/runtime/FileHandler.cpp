#include "script/runtime/FileHandler.h"

#include "interfaces/common/PackageManager.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

std::uint32_t makeFileStamp(std::time_t modified)
{
  std::tm utc{};
  if (!gmtime_r(&modified, &utc))
    return 0;
  return (std::uint32_t(utc.tm_mday) << 24) | (std::uint32_t(utc.tm_hour) << 16) |
         (std::uint32_t(utc.tm_min) << 8) | std::uint32_t(utc.tm_sec);
}

namespace
{
// Script paths are backslash-separated and often lower-cased: the file on disk is found as the
// package manager finds one, separator by separator and without regard to case.
std::string diskPath(const std::string& path)
{
  return CPackageManager::resolvePath(path);
}
} // namespace

std::istream* openDiskSource(const std::string& path)
{
  const std::string found = diskPath(path);
  if (found.empty())
    return nullptr;
  auto* stream = new std::ifstream(found, std::ios::in | std::ios::binary);
  if (!stream->is_open() || stream->fail())
  {
    delete stream;
    return nullptr;
  }
  return stream;
}

void closeDiskSource(std::istream* stream)
{
  delete stream;
}

std::uint32_t diskSourceStamp(const std::string& path)
{
  const std::string found = diskPath(path);
  std::FILE* file = found.empty() ? nullptr : std::fopen(found.c_str(), "rbe");
  if (!file)
    return 0;
  struct stat status{};
  const bool known = fstat(fileno(file), &status) == 0;
  std::fclose(file);
  return known ? makeFileStamp(status.st_mtime) : 0;
}
