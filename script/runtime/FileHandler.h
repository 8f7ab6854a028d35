#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>

// Source access of the compiler: every source file is opened, closed and stamped through it.
class CFileHandler
{
public:
  // A heap stream to give back through closeSource, or null.
  virtual std::istream* openSource(const std::string& path) = 0;
  virtual void closeSource(std::istream* stream) = 0;
  // The file's modification stamp, 0 when there is none.
  virtual std::uint32_t sourceStamp(const std::string& path) = 0;
  virtual ~CFileHandler() = default;
};

// Stamp of a modification time: day of month, hour, minute and second of the UTC time, one byte each.
std::uint32_t makeFileStamp(std::time_t modified);

// The plain-disk implementation of the three operations.
std::istream* openDiskSource(const std::string& path);
void closeDiskSource(std::istream* stream);
std::uint32_t diskSourceStamp(const std::string& path);
