#pragma once
// Standard base64 (RFC 4648, "=" padding, no line breaks) of the web-service client and the codec.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace InetService
{

std::string base64Encode(const std::uint8_t* bytes, std::size_t count);
std::string base64EncodeText(std::string_view text);
// Bytes written (at most capacity); 0 for a text whose length is not a multiple of 4.
// Characters outside the alphabet count as 0; a byte is written only when the character that
// completes it is not "=".
std::size_t base64Decode(std::string_view text, std::uint8_t* buffer, std::size_t capacity);

} // namespace InetService
