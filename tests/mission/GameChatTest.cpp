// The chat object of a loaded example mission on a network server (net index 0): chat-log lines
// and parts, the packets of its channels and the radio it defers.
#include "MissionWorld.h"

#include "interfaces/common/UVarValues.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/registry/CommonSettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>

using namespace SimulationSystem;

namespace
{
// The size is passed explicitly, so the payload needs no terminator and zero bytes inside it would
// show up in a comparison.
std::string packetText(const CNetPacket* packet)
{
  return std::string(reinterpret_cast<const char*>(packet->data()), std::size_t(packet->size()));
}

// Reads through a separate handle, so it sees only what the chat object has already flushed or
// closed. A file that can't be opened gives an empty string.
std::string fileText(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GameChatTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The log folder has to be set before the load, because the tests expect a part to be open as
    // soon as SetUp ends.
    m_Settings.LoadFromText("[system]\nchatlog = 1\nchatlog_folder = \"" + m_LogFolder.string() + "/ChatLogs/\"\n");
    m_pSaved = g_pCommonSettings;
    g_pCommonSettings = &m_Settings;
    // A failed assertion here ends SetUp and skips the test body, but TearDown still runs and puts
    // the global settings pointer back.
    ASSERT_EQ(loadServerMission(m_World), 1);
    m_pChat = m_World.getChatObject();
    ASSERT_NE(m_pChat, nullptr);
    // Drops the chat messages the load itself posted, so that a test can count exactly the ones it
    // causes. Messages taken from the world belong to the caller and are released with freeAll.
    std::vector<SStructMessage> loaded = m_World.take(34);
    freeAll(loaded);
  }
  void TearDown() override
  {
    // The mission closes first, while the settings and the log folder it uses still exist. The
    // global pointer must be put back before m_Settings is destroyed with the fixture.
    closeServerMission(m_World);
    g_pCommonSettings = m_pSaved;
    std::filesystem::remove_all(m_LogFolder);
  }
  // A packet of channel as the hub delivers it from the peer of net index sender.
  bool receive(int channel, int sender, const std::string& payload)
  {
    // A copy, so writing the sender into the serial field leaves the channel's own header as it
    // was.
    SNetPacketHeader header = m_pChat->getChannel(channel).m_Header;
    header.setSerial(std::uint16_t(sender));
    CNetPacket packet(header, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    return m_pChat->receive(&packet);
  }
  // Joins through the mission's own handler, which starts every newcomer in coalition 0 whatever
  // the record says, so the coalition is set afterwards. The client id must be new: a second join
  // under the same id is ignored.
  void join(int clientId, const char* name, std::int8_t coalition)
  {
    SPlayerRecord record;
    std::strncpy(record.m_sName, name, sizeof(record.m_sName) - 1);
    SStructMessage m;
    m.m_iType = GMM_JOIN;
    m.m_pData = reinterpret_cast<std::uint8_t*>(&record);
    // The handler ignores a join record that is even one byte short.
    m.m_iSize = sizeof(record);
    m_World.getMission()->receiveMissionMessage(clientId, m);
    m_World.getMission()->findPlayer(clientId)->m_iCoalition = coalition;
  }

  CDataFolderScope m_Folder;
  // The process id keeps test runs that overlap from sharing, and then deleting, one folder.
  const std::filesystem::path m_LogFolder =
    std::filesystem::temp_directory_path() / ("kalvex_chat_" + std::to_string(::getpid()));
  // Declared before m_World so that it is destroyed after it.
  CCommonSettings m_Settings;
  CCommonSettings* m_pSaved = nullptr;
  CMissionWorld m_World;
  // Borrowed from the loaded mission and not to be used once TearDown has closed it.
  CGameChat* m_pChat = nullptr;
};
} // namespace

TEST(GameChatLog, LinesAndPartNames)
{
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 give 2026/12.
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  // Recipients 0 reads as ALL and any other value here as that coalition; the sender's side
  // appears only if the record has one. In the last case the escapes decode to line breaks and a
  // tab, which are dropped so that one message stays one line.
  struct
  {
    const char* record;
    const char* line;
  } const lines[] = {
    {"playerName=p1&recipients=0&chatString=hi", "2026/12/03 04:05:06 [\"p1\" TO ALL]: hi\n"},
    {"playerName=p1&playerSide=2&recipients=2&chatString=hi",
     "2026/12/03 04:05:06 [\"p1\" COALITION 2 TO COALITION 2]: hi\n"},
    {"playerName=p%0A1&recipients=0&chatString=a%0D%0Ab%09c", "2026/12/03 04:05:06 [\"p1\" TO ALL]: abc\n"},
  };
  for (const auto& c : lines)
    EXPECT_EQ(CGameChat::makeLogLine(SUVarValues(c.record), local), c.line) << c.record;

  EXPECT_EQ(CGameChat::makePartPath("x.chatlog", 0), "x.0.chatlog");
  EXPECT_EQ(CGameChat::makePartPath("x.chatlog", 1), "x.1.chatlog");
  // Without an extension the number is simply appended.
  EXPECT_EQ(CGameChat::makePartPath("x", 0), "x.0");
  EXPECT_EQ(CGameChat::makePartPath("x", 1), "x.1");
  // The number goes in at the last dot; splitting at the first would change the folder name.
  EXPECT_EQ(CGameChat::makePartPath("a.b/x.chatlog", 2), "a.b/x.2.chatlog");
}

TEST(GameChatRadio, PacketLayoutAndRange)
{
  const std::vector<std::uint8_t> bare = CGameChat::makeRadioPayload("Hello", 7, -1, nullptr, nullptr);
  // 41 fixed bytes, a 4-byte name length, then "Hello" with its terminator. Absent variables add
  // nothing, while an absent vector still takes up its 33 zero bytes, 8 to 40.
  ASSERT_EQ(bare.size(), 41u + 4 + 6);
  EXPECT_EQ(bare[0], 7);
  // The recipient -1 fills its field with 0xFF bytes.
  EXPECT_EQ(bare[4], 0xFF);
  EXPECT_EQ(std::vector<std::uint8_t>(bare.begin() + 8, bare.begin() + 41), std::vector<std::uint8_t>(33, 0));
  // The length counts the terminator: 5 + 1.
  EXPECT_EQ(bare[41], 6);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bare[45]), "Hello");

  SUVarValues variables;
  // Longer than the reader keeps: it cuts the text to 255 characters, "v=" and 253 of the 300
  // letters.
  variables.set("v", std::string(300, 'a'));
  const TRadioVector vector{1.0, 2.0, 3.0, 4.0};
  const std::vector<std::uint8_t> full = CGameChat::makeRadioPayload("T", 1, 2, &vector, &variables);
  CNetPacket packet(SNetPacketHeader{}, full.data(), full.size());
  SRadioPacket read;
  ASSERT_TRUE(CGameChat::readRadioPayload(packet, read));
  EXPECT_EQ(read.m_sVariables, ("v=" + std::string(253, 'a')));
  EXPECT_EQ(read.m_Vector, vector);
  EXPECT_EQ(read.m_iRecipient, 2);
  EXPECT_EQ(read.m_sTemplate, "T");

  // A name length of 128 leaves the name empty and the rest unread.
  std::vector<std::uint8_t> longName = CGameChat::makeRadioPayload(std::string(127, 'n').c_str(), 1, 2, nullptr, nullptr);
  CNetPacket longPacket(SNetPacketHeader{}, longName.data(), longName.size());
  ASSERT_TRUE(CGameChat::readRadioPayload(longPacket, read));
  // read still held "T" from the packet before, so the reader must clear the name itself.
  EXPECT_EQ(read.m_sTemplate, "");
  // 127 letters and the terminator; only the 41 fixed bytes and the 4-byte length were consumed.
  EXPECT_EQ(longPacket.remaining(), 128);

  // Each pair brackets the distance where the fraction reaches 1: about 150000 with a second
  // argument of 3000, about 75000 with 0.
  EXPECT_LT(CGameChat::radioRangeFraction(149000, 3000), 1.0f);
  EXPECT_GE(CGameChat::radioRangeFraction(151000, 3000), 1.0f);
  EXPECT_LT(CGameChat::radioRangeFraction(74900, 0), 1.0f);
  EXPECT_GE(CGameChat::radioRangeFraction(75100, 0), 1.0f);
}

TEST_F(GameChatTest, ChatLogPartsTakeSystemLinesAndCuts)
{
  const std::string base = m_pChat->getChatLogPath();
  ASSERT_NE(base.find("ChatLogs/example("), std::string::npos) << base;
  ASSERT_EQ(base.substr(base.size() - 8), ".chatlog");
  const std::string first = m_pChat->getOpenPartPath();
  // 8 is the length of ".chatlog"; the base path itself carries no part number.
  EXPECT_EQ(first, base.substr(0, base.size() - 8) + ".0.chatlog");

  m_World.postSystemChat("sysPilotConnected;p1", "system");
  std::vector<SStructMessage> posted = m_World.take(34);
  ASSERT_EQ(posted.size(), 1u);
  freeAll(posted);
  // An empty system text posts nothing.
  m_World.postSystemChat("", "system");
  EXPECT_TRUE(m_World.take(34).empty());

  // The message is only queued here; the cut to part 1 happens in the pass that follows.
  ASSERT_TRUE(m_World.postMessage(42, 0, nullptr));
  m_World.pass();
  EXPECT_EQ(m_pChat->getOpenPartPath(), base.substr(0, base.size() - 8) + ".1.chatlog");
  const std::string written = fileText(first);
  EXPECT_NE(written.find(" [\"#\" COALITION 0 TO ALL]: sysPilotConnected;p1\n"), std::string::npos) << written;
}

// A crash loses at most the last two seconds of chat: the line is in the file while its part is
// still open. The part is not handed to the server's child processes.
TEST_F(GameChatTest, ALoggedLineReachesTheFileWithinTwoSecondsOfItsPart)
{
  const std::string path = m_pChat->getOpenPartPath();
  ASSERT_FALSE(path.empty());
  ASSERT_NE(m_pChat->getChatLogFile(), nullptr);
  EXPECT_NE(::fcntl(::fileno(m_pChat->getChatLogFile()), F_GETFD) & FD_CLOEXEC, 0);
  m_World.postSystemChat("sysPilotConnected;p1", "system");
  std::vector<SStructMessage> posted = m_World.take(34);
  freeAll(posted);
  // 110 steps of 0.02 s make 2.2 s, a little past the two-second limit.
  for (int step = 0; step < 110; ++step)
    m_pChat->update(0.02);
  // The same part is still open, so the line got there by a flush and not by closing the file.
  EXPECT_EQ(m_pChat->getOpenPartPath(), path);
  EXPECT_NE(fileText(path).find("]: sysPilotConnected;p1\n"), std::string::npos) << fileText(path);
}

TEST_F(GameChatTest, ClientLinesTakeTheSendersNameAndSide)
{
  join(3, "pilot", 2);
  std::vector<SStructMessage> joined = m_World.take(34);
  freeAll(joined);
  SUVarValues line;
  // A false name; the expected lines show it replaced by the one from the sender's player record.
  line.set("playerName", "admin");
  line.set("recipients", 0);
  line.set("chatString", "hi");
  EXPECT_TRUE(receive(CGameChat::CH_LOG, 3, line.getString()));
  EXPECT_TRUE(receive(CGameChat::CH_TEXT, 3, line.getString()));
  EXPECT_FALSE(receive(CGameChat::CH_TEXT, 3, ""));
  std::vector<SStructMessage> posted = m_World.take(34);
  // The three packets together post one message: the log channel's line and the refused empty text
  // add none.
  ASSERT_EQ(posted.size(), 1u);
  const SUVarValues shown(std::string(reinterpret_cast<const char*>(posted[0].m_pData), std::size_t(posted[0].m_iSize)));
  freeAll(posted);
  EXPECT_EQ(shown.getText("playerName"), "pilot");
  EXPECT_EQ(shown.getInt("playerSide"), 2);
  // An unknown sender's line is not filed.
  EXPECT_TRUE(receive(CGameChat::CH_TEXT, 9, line.getString()));
  EXPECT_TRUE(m_World.take(34).empty());

  // Taken before openChatLog(nullptr) ends the part, which brings the buffered lines into the
  // file.
  const std::string path = m_pChat->getOpenPartPath();
  m_pChat->openChatLog(nullptr);
  const std::string written = fileText(path);
  EXPECT_NE(written.find("[\"pilot\" COALITION 2 TO ALL]: hi\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("admin"), std::string::npos);
}

TEST_F(GameChatTest, PacketsOfTheChannels)
{
  m_pChat->update(0.02);
  EXPECT_TRUE(m_pChat->isCreateSent());
  EXPECT_EQ(packetText(m_pChat->getChannel(CGameChat::CH_CREATE).m_pPacket), "GccPack");

  // Without a hub the sends report failure; the packets hold what was written.
  m_pChat->sendText("a=1", -1);
  EXPECT_EQ(packetText(m_pChat->getChannel(CGameChat::CH_TEXT).m_pPacket), "a=1");

  // On another peer a chat-log line goes to net index 0.
  CGNetIndex::sm_p->set(5);
  m_pChat->logLine("b=2");
  // Put back at once, since the index is global and the teardown expects a server at 0.
  CGNetIndex::sm_p->set(0);
  EXPECT_EQ(packetText(m_pChat->getChannel(CGameChat::CH_LOG).m_pPacket), "b=2");
}

TEST_F(GameChatTest, DeferredRadioLeavesAfterItsDelayInListOrder)
{
  m_World.sendRadioMessage("First", 1, -1, nullptr, 0, 0, nullptr, true);
  m_World.sendRadioMessage("Second", 1, -1, nullptr, 0, 0, nullptr, true);
  ASSERT_EQ(m_pChat->getDeferredRadio().size(), 2u);
  // Ten steps of 0.02 s sum to a hair under 0.2 s in single precision: due on the twelfth.
  for (int i = 0; i < 11; ++i)
    m_pChat->update(0.02);
  EXPECT_EQ(m_pChat->getDeferredRadio().size(), 2u);
  m_pChat->update(0.02);
  EXPECT_TRUE(m_pChat->getDeferredRadio().empty());
  CNetPacket* packet = m_pChat->getChannel(CGameChat::CH_RADIO).m_pPacket;
  // Reading starts at the packet's current position, so it has to go back to the start first.
  packet->rewind();
  SRadioPacket read;
  ASSERT_TRUE(CGameChat::readRadioPayload(*packet, read));
  // The channel holds the packet written last, so finding "Second" shows that "First" left before
  // it.
  EXPECT_EQ(read.m_sTemplate, "Second");
}
