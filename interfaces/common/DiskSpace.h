#pragma once
// Free space of a drive in megabytes (stand-in of common.dll's GetFreeDiskSpace).
#include <cstdint>

// Drive -1 is the one of the current folder; -1 when it cannot be read.
std::int64_t GetFreeDiskSpace(int drive);
