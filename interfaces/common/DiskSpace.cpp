/*
 * Asks statvfs for the space unprivileged processes may use, in whole megabytes.
 */
#include "interfaces/common/DiskSpace.h"

#include <sys/statvfs.h>

std::int64_t GetFreeDiskSpace(int)
{
  struct statvfs info = {};
  if (statvfs(".", &info) != 0)
    return -1;
  return std::int64_t(info.f_bavail) * std::int64_t(info.f_frsize) / (1024 * 1024);
}
