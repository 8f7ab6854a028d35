#include "platform/Png.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
void putU32(std::string& out, std::uint32_t value)
{
  char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  out.append(bytes, 4);
}

void putChunk(std::string& out, const char type[4], const std::uint8_t* data, std::size_t size)
{
  putU32(out, std::uint32_t(size));
  std::size_t start = out.size();
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), size);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(size + 4));
  putU32(out, std::uint32_t(crc));
}

bool writeAll(int fd, const std::string& data)
{
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0)
  {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    left -= std::size_t(n);
  }
  return true;
}
} // namespace

std::string encodePng(int width, int height, const std::uint8_t* rgb)
{
  std::size_t row = std::size_t(width) * 3;
  std::vector<std::uint8_t> raw((row + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y)
  {
    raw[std::size_t(y) * (row + 1)] = 0; // filter: none
    std::memcpy(&raw[std::size_t(y) * (row + 1) + 1], rgb + std::size_t(y) * row, row);
  }
  // The fastest level: the picture is mostly flat colour, and a repaint must stay cheap.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_SPEED);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i)
  {
    header[i] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * i));
    header[4 + i] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
  }
  header[8] = 8; // bits per sample
  header[9] = 2; // RGB
  putChunk(out, "IHDR", header, sizeof(header));
  putChunk(out, "IDAT", packed.data(), packedSize);
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

bool writePngFile(const std::string& path, int width, int height, const std::uint8_t* rgb, std::string* error)
{
  std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && writeAll(fd, encodePng(width, height, rgb));
  int saved = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok)
  {
    ok = false;
    saved = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
  {
    ok = false;
    saved = errno;
  }
  if (!ok)
  {
    if (fd >= 0)
      ::unlink(temporary.c_str());
    if (error)
      *error = "cannot write " + path + ": " + std::strerror(saved);
  }
  return ok;
}
