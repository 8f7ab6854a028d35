/*
 * Converts bytes to base64 text and back, three bytes against four characters at a time. The
 * decoding table is derived from the alphabet at compile time, so the two directions cannot drift
 * apart. No state is kept between calls.
 */
#include "online/Base64.h"

#include <array>

namespace InetService
{
namespace
{

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 64; ++i)
    table[std::uint8_t(ALPHABET[i])] = std::uint8_t(i);
  return table;
}

constexpr std::array<std::uint8_t, 256> DECODE = makeDecodeTable();

} // namespace

std::string base64Encode(const std::uint8_t* bytes, std::size_t count)
{
  std::string text;
  // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((count + 2) / 3 * 4);
  for (std::size_t i = 0; i < count; i += 3)
  {
    std::uint32_t group = std::uint32_t(bytes[i]) << 16;
    if (i + 1 < count)
      group |= std::uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < count)
      group |= bytes[i + 2];
    text += ALPHABET[(group >> 18) & 63];
    text += ALPHABET[(group >> 12) & 63];
    text += i + 1 < count ? ALPHABET[(group >> 6) & 63] : '=';
    text += i + 2 < count ? ALPHABET[group & 63] : '=';
  }
  return text;
}

std::string base64EncodeText(std::string_view text)
{
  return base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::size_t base64Decode(std::string_view text, std::uint8_t* buffer, std::size_t capacity)
{
  if (text.size() % 4 != 0)
    return 0;
  std::size_t written = 0;
  for (std::size_t i = 0; i < text.size(); i += 4)
  {
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j)
      group = (group << 6) | DECODE[std::uint8_t(text[i + j])];
    for (std::size_t j = 0; j < 3; ++j)
    {
      // Byte j is completed by character j + 1, so "QQ==" writes the single byte 0x41 and skips
      // the other two.
      if (text[i + j + 1] == '=')
        continue;
      // A full buffer ends the decoding early; the result is then the capacity, just as for a text
      // that fits exactly.
      if (written == capacity)
        return written;
      buffer[written++] = std::uint8_t(group >> (16 - 8 * j));
    }
  }
  return written;
}

} // namespace InetService
