/*
 * Turns console lines and player records into values, and chat messages into byte payloads. No
 * function here keeps state between calls, so their order is free. Text is bounded both ways: a
 * field read from a record ends at its zero or its limit, and a text written carries a size that
 * counts its zero. File names are checked by their spelling first and then by where they resolve.
 */
#include "app/console/ConsoleArguments.h"

#include "interfaces/common/PackageManager.h"
#include "interfaces/common/UVarValues.h"
#include "platform/Process.h"

#include <cstring>

namespace NetConsoleSpace
{
namespace
{
void appendI32(std::vector<std::uint8_t>& out, std::int32_t value)
{
  auto bits = std::uint32_t(value);
  for (int i = 0; i < 4; ++i)
    out.push_back(std::uint8_t(bits >> (8 * i)));
}

void appendText(std::vector<std::uint8_t>& out, const std::string& text)
{
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// Relative and without a ".." part.
bool isDataFolderName(const std::string& name)
{
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
    return false;
  std::size_t start = 0;
  // Whole parts are compared, so "a/../b" is refused while "a..b" passes. The <= lets an empty
  // last part through; start then becomes size + 1 and ends the loop.
  while (start <= name.size())
  {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = name.size();
    if (name.compare(start, end - start, "..") == 0)
      return false;
    start = end + 1;
  }
  return true;
}

std::string fieldText(const std::uint8_t* record, std::size_t offset, std::size_t end)
{
  const char* at = reinterpret_cast<const char*>(record + offset);
  // The limit keeps a name that fills all its 128 bytes (63 to 190) from running on into the
  // profile id.
  return std::string(at, strnlen(at, end - offset));
}
} // namespace

std::vector<std::string> splitConsoleArguments(const std::string& line, int n)
{
  std::vector<std::string> tokens;
  if (n <= 0)
    return tokens;
  std::size_t start = 0;
  // With n = 3, "kick name Big Joe" gives "kick", "name" and "Big Joe". A line with too few blanks
  // gives fewer tokens, which callers detect by the count.
  while (int(tokens.size()) < n - 1)
  {
    std::size_t blank = line.find(' ', start);
    if (blank == std::string::npos)
      break;
    tokens.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  tokens.push_back(line.substr(start));
  return tokens;
}

int consoleTokenInt(const std::string& token)
{
  SUVarValues value;
  value.set("v", token);
  return value.getInt("v");
}

bool equalsConstantTime(const std::string& a, const std::string& b)
{
  std::size_t length = a.size() > b.size() ? a.size() : b.size();
  // The size difference is recorded first, because the loop reads zeros past the shorter text and
  // would otherwise take "a" and "a" plus a zero byte as equal.
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < length; ++i)
  {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= unsigned(x ^ y);
  }
  return difference == 0;
}

SConsolePlayer SConsolePlayer::fromRecord(const std::uint8_t* record)
{
  SConsolePlayer player;
  std::memcpy(&player.m_iCid, record + CID_OFFSET, sizeof(player.m_iCid));
  std::memcpy(&player.m_iStatus, record + STATUS_OFFSET, sizeof(player.m_iStatus));
  std::memcpy(&player.m_iPing, record + PING_OFFSET, sizeof(player.m_iPing));
  player.m_sPlayerId = fieldText(record, PLAYER_ID_OFFSET, NAME_OFFSET);
  player.m_sName = fieldText(record, NAME_OFFSET, PROFILE_ID_OFFSET);
  player.m_sProfileId = fieldText(record, PROFILE_ID_OFFSET, RECORD_SIZE);
  return player;
}

std::vector<std::uint8_t> SConsoleChatRecord::byNumber(std::int32_t room, std::int32_t target,
                                                       const std::string& text)
{
  std::vector<std::uint8_t> out = {'i', 'i', 's', 0};
  appendI32(out, room);
  appendI32(out, target);
  appendI32(out, std::int32_t(text.size() + 1));
  appendText(out, text);
  return out;
}

std::vector<std::uint8_t> SConsoleChatRecord::byUser(const std::string& uuid, const std::string& text)
{
  std::vector<std::uint8_t> out = {'i', 's', 's', 0};
  appendI32(out, USER_ROOM);
  appendI32(out, std::int32_t(UUID_LENGTH + 1));
  std::string id = uuid.substr(0, UUID_LENGTH);
  // Padded to exactly 36 characters, so that the fixed size 37 written above holds for a shorter
  // id too.
  id.resize(UUID_LENGTH, '\0');
  appendText(out, id);
  appendI32(out, std::int32_t(text.size() + 1));
  appendText(out, text);
  return out;
}
std::string consoleSDSPath(const std::string& name)
{
  if (!isDataFolderName(name))
    return {};
  std::string program = GetExecutablePath();
  // "/srv/bin/x/server" gives "/srv/bin/x/../../data". Without a slash, npos + 1 wraps to 0 and
  // the path becomes relative.
  std::string data = program.substr(0, program.find_last_of('/') + 1) + "../../data";
  std::string path = ToNativePath(data + "/" + name);
  std::string found = CPackageManager::resolvePath(path);
  if (!found.empty() && !CPackageManager::liesBeneath(data, found))
    return {};
  return path;
}
} // namespace NetConsoleSpace
