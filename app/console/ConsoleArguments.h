#pragma once
// Pieces of the remote-console protocol that need no connection: argument splitting, the
// player record as the console reads it, the chat record it posts, and the secret compare.
#include <cstdint>
#include <string>
#include <vector>

namespace NetConsoleSpace
{
// Cuts line at each blank into at most n tokens (the command word first); the n-th token takes
// the rest of the line, blanks included; two blanks in a row give an empty token.
std::vector<std::string> splitConsoleArguments(const std::string& line, int n);
// A token's integer value, read as key-value records read theirs (0 when it is no number).
int consoleTokenInt(const std::string& token);
// Equal texts; the time taken does not depend on where they differ.
bool equalsConstantTime(const std::string& a, const std::string& b);
// The path of an SDS file a console names, in the data folder two levels above the program's
// folder; empty when the name, or a link it reaches, leads out of that folder. A missing file is
// left to the reader, which says why.
std::string consoleSDSPath(const std::string& name);

// The fields of a 280-byte player record that the console reports and matches.
struct SConsolePlayer
{
  static constexpr std::size_t RECORD_SIZE = 280;
  static constexpr std::size_t CID_OFFSET = 0;
  static constexpr std::size_t STATUS_OFFSET = 8;
  static constexpr std::size_t PING_OFFSET = 10;
  static constexpr std::size_t PLAYER_ID_OFFSET = 26;
  static constexpr std::size_t NAME_OFFSET = 63;
  static constexpr std::size_t PROFILE_ID_OFFSET = 191;

  std::int32_t m_iCid = 0;
  std::int8_t m_iStatus = 0;
  std::int16_t m_iPing = 0;
  std::string m_sPlayerId;
  std::string m_sName;
  std::string m_sProfileId;

  // record holds RECORD_SIZE bytes; texts end at their zero or at the next field.
  static SConsolePlayer fromRecord(const std::uint8_t* record);
};

// Payload of the console's chat request ("chatmsg"), little-endian.
struct SConsoleChatRecord
{
  static constexpr std::int32_t USER_ROOM = 3;
  static constexpr std::size_t UUID_LENGTH = 36;

  // "iis\0", room, target, text size + 1, text and zero: text size + 17 bytes.
  static std::vector<std::uint8_t> byNumber(std::int32_t room, std::int32_t target, const std::string& text);
  // "iss\0", 3, 37, uuid and zero, text size + 1, text and zero: text size + 54 bytes.
  static std::vector<std::uint8_t> byUser(const std::string& uuid, const std::string& text);
};
} // namespace NetConsoleSpace
