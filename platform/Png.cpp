/*
 * Turns RGB pixels into a complete PNG in memory and writes it to disk through a temporary file.
 * encodePng first tries to index the colours with CPalette, then puts a filter byte before each
 * row, compresses the rows with the thread's CDeflater and joins the chunks into one string.
 * writePngFile encodes, writes, closes and renames in that order, and the step that fails decides
 * the error text.
 */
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

// The length field counts the data alone, while the checksum also covers the four type bytes;
// hence start is taken after the length and size + 4 bytes are summed.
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
    // A write may take only part of the data, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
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

namespace
{
// The colours of an image as palette indexes, when it has at most 256 of them: a third of the
// bytes to compress, which is most of a write's cost.
class CPalette
{
public:
  // False when the image holds more than 256 colours.
  bool index(const std::uint8_t* rgb, std::size_t pixels, std::vector<std::uint8_t>& indexes)
  {
    indexes.resize(pixels);
    // No 24-bit colour equals this start value, so the first pixel is always looked up; further
    // pixels of the same colour skip the table.
    std::uint32_t last = 0xFFFFFFFF;
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < pixels; ++i, rgb += 3)
    {
      std::uint32_t colour = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
      if (colour != last)
      {
        int found = find(colour);
        if (found < 0)
          return false;
        last = colour;
        lastIndex = std::uint8_t(found);
      }
      indexes[i] = lastIndex;
    }
    return true;
  }
  const std::vector<std::uint8_t>& entries() const { return m_Entries; }

private:
  static constexpr std::size_t SLOTS = 1024;
  int find(std::uint32_t colour)
  {
    std::size_t slot = (colour * 2654435761u) % SLOTS;
    // At most 256 of the 1024 slots are ever taken, so probing always meets a free one and ends.
    while (m_Slots[slot].m_bUsed && m_Slots[slot].m_uColour != colour)
      slot = (slot + 1) % SLOTS;
    if (m_Slots[slot].m_bUsed)
      return m_Slots[slot].m_uIndex;
    if (m_Entries.size() == 256 * 3)
      return -1;
    // The index is taken before the entry is added: with two colours stored m_Entries holds 6
    // bytes, and the third colour gets index 2.
    m_Slots[slot] = {colour, std::uint8_t(m_Entries.size() / 3), true};
    m_Entries.insert(m_Entries.end(), {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
    return m_Slots[slot].m_uIndex;
  }

  struct SSlot
  {
    std::uint32_t m_uColour = 0;
    std::uint8_t m_uIndex = 0;
    bool m_bUsed = false;
  };
  SSlot m_Slots[SLOTS];
  std::vector<std::uint8_t> m_Entries;
};

// One compressor per thread, reset for each picture: a fresh one allocates and frees some
// 256 KB each time, and the heap hands that back to the system at every repaint.
class CDeflater
{
public:
  CDeflater() { m_bReady = deflateInit(&m_Stream, Z_BEST_SPEED) == Z_OK; }
  ~CDeflater()
  {
    if (m_bReady)
      deflateEnd(&m_Stream);
  }
  // zlib's internal state points back to its z_stream, so the stream must stay at one address.
  CDeflater(const CDeflater&) = delete;
  CDeflater& operator=(const CDeflater&) = delete;

  bool deflate(const std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& packed, uLongf& packedSize)
  {
    if (!m_bReady || deflateReset(&m_Stream) != Z_OK)
      return false;
    m_Stream.next_in = const_cast<Bytef*>(raw.data());
    m_Stream.avail_in = uInt(raw.size());
    m_Stream.next_out = packed.data();
    m_Stream.avail_out = uInt(packed.size());
    // All input must be packed by this one call; any other result, such as a full output buffer,
    // is a failure and leaves packedSize unchanged.
    if (::deflate(&m_Stream, Z_FINISH) != Z_STREAM_END)
      return false;
    packedSize = uLongf(m_Stream.total_out);
    return true;
  }

private:
  z_stream m_Stream{};
  bool m_bReady = false;
};

bool deflateAll(const std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& packed, uLongf& packedSize)
{
  thread_local CDeflater deflater;
  return deflater.deflate(raw, packed, packedSize);
}
} // namespace

std::string encodePng(int width, int height, const std::uint8_t* rgb)
{
  std::size_t pixels = std::size_t(width) * std::size_t(height);
  CPalette palette;
  std::vector<std::uint8_t> indexes;
  bool indexed = palette.index(rgb, pixels, indexes);
  const std::uint8_t* samples = indexed ? indexes.data() : rgb;
  std::size_t row = std::size_t(width) * (indexed ? 1 : 3);
  // One extra byte per row: 100 x 50 pixels take 101 * 50 = 5050 bytes with a palette and 301 * 50
  // = 15050 as RGB.
  std::vector<std::uint8_t> raw((row + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y)
  {
    raw[std::size_t(y) * (row + 1)] = 0; // filter: none
    std::memcpy(&raw[std::size_t(y) * (row + 1) + 1], samples + std::size_t(y) * row, row);
  }
  // The fastest level: the picture is mostly flat colour, and a repaint must stay cheap.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  // After a failure packedSize still holds the buffer's capacity, which compress2 needs as its
  // input.
  if (!deflateAll(raw, packed, packedSize))
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_SPEED);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i)
  {
    // Highest byte first: a width of 640 gives 0, 0, 2, 128.
    header[i] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * i));
    header[4 + i] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
  }
  header[8] = 8;               // bits per sample
  header[9] = indexed ? 3 : 2; // palette or RGB
  putChunk(out, "IHDR", header, sizeof(header));
  if (indexed)
    putChunk(out, "PLTE", palette.entries().data(), palette.entries().size());
  putChunk(out, "IDAT", packed.data(), packedSize);
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

bool writePngFile(const std::string& path, int width, int height, const std::uint8_t* rgb, std::string* error)
{
  // The process id keeps two processes that write the same path from sharing a temporary file.
  std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && writeAll(fd, encodePng(width, height, rgb));
  // Saved at once, because the close and unlink below may change errno.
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
