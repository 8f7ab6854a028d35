/*
 * Talks to a live console over real loopback sockets and checks its replies, the records it posts
 * for the server and the moments it closes a connection. Commands go in as frames: a two-byte
 * length, low byte first, then a text with its closing zero. The server's side is played by post,
 * which fills the inbox with log lines, player tables or speed values, and by take, which fetches
 * what the console posted by type. Since the console picks up its inbox on its own time, tests
 * poll with waitFor where a result may come late. Timeouts run on m_uNow, which the tests move by
 * hand.
 */
#include "tests/app/console/ConsoleFixture.h"

#include "interfaces/common/UVarValues.h"

#include <cstdio>
#include <fstream>
#include <set>

using namespace NetConsoleSpace;
using namespace ConsoleTest;

namespace
{
const std::string UUID = "0123abcd-0000-4000-8000-00000000beef";

class RemoteConsole : public ConsoleFixture
{
protected:
  void SetUp() override { startConsole(); }
};

// A set makes the comparison independent of the order of the pairs in the reply.
std::set<std::string> keysOf(const SUVarValues& values)
{
  std::set<std::string> keys;
  for (const auto& pair : values.pairs())
    keys.insert(pair.first);
  return keys;
}
} // namespace

TEST_F(RemoteConsole, MystatusIsAnsweredWithAFramedZeroTerminatedText)
{
  auto client = openClient();
  // The size 11 is two length bytes, eight letters and the zero. Without it the string would end
  // at the first zero byte.
  ASSERT_TRUE(client->sendRaw(std::string("\x09\x00mystatus\x00", 11)));
  const std::string text = "authed=0&STATUS=1";
  // 17 characters plus three bytes of framing are 20 to read; the length byte counts text and
  // zero, 18.
  EXPECT_EQ(client->readExactly(text.size() + 3), std::string(1, char(text.size() + 1)) + '\0' + text + '\0');
  // The system chose the client's port, so it is asked for here to compare it with the one in the
  // log.
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  getsockname(client->fd(), reinterpret_cast<sockaddr*>(&local), &length);
  auto logs = take(RCO_LOG);
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.back().m_sData,
            "\tRCON: New incoming connection [0]: 127.0.0.1: " + std::to_string(ntohs(local.sin_port)) + '\0');
}

TEST_F(RemoteConsole, AuthorisedSession)
{
  auto client = openAuthorised();
  EXPECT_EQ(client->command("mystatus"), "authed=1&STATUS=1");
  EXPECT_EQ(client->command("serverstatus"), "sdsOpen=0&nPlayers=0&curSps=0.00&STATUS=1");
  EXPECT_EQ(client->command("SpsReset"), "STATUS=1");
  EXPECT_EQ(client->command("spsget"), "curSps=0.00&minSps=0.00&maxSps=0.00&avgSps=0.00&STATUS=1");
  // Speed values travel as the four raw bytes of a float.
  for (float value : {50.0f, 40.0f, 60.0f})
    post(RCI_SPS, std::string(reinterpret_cast<const char*>(&value), 4));
  EXPECT_TRUE(waitFor([&] { return client->command("spsget")->rfind("curSps=60.00", 0) == 0; }));
  // The average is (50 + 40 + 60) / 3 = 50. The 0.00 shown before the first value does not count
  // as a minimum.
  EXPECT_EQ(client->command("spsget"), "curSps=60.00&minSps=40.00&maxSps=60.00&avgSps=50.00&STATUS=1");
  openServer({playerRecord(0, "Server"), playerRecord(4, "Ann")});
  EXPECT_TRUE(waitFor([&] { return client->command("serverstatus")->find("nPlayers=2") != std::string::npos; }));
  EXPECT_EQ(client->command("serverstatus"), "sdsOpen=1&nPlayers=2&curSps=60.00&STATUS=1");
  // Commands without arguments ignore what follows them.
  EXPECT_EQ(client->command("closesds now please"), "STATUS=1");
  EXPECT_EQ(client->command("opensds my server.sds"), "STATUS=1");
  EXPECT_EQ(client->command("shutdown"), "STATUS=1");
  EXPECT_TRUE(waitFor([&] { return m_pConsole->size() >= 3; }));
  EXPECT_EQ(take(RCO_CLOSE_SDS).size(), 1u);
  auto open = take(RCO_OPEN_SDS);
  ASSERT_EQ(open.size(), 1u);
  // Everything after the command word is the name, blank included: 13 characters and the zero.
  EXPECT_EQ(open[0].m_sData, std::string("my server.sds", 14));
  EXPECT_EQ(take(RCO_SHUTDOWN).size(), 1u);
}

// Status 3 answers an unknown word, 4 a missing argument and 6 a refused login or a command that
// needs one. Each reply here is followed by a close, so the loop opens a new client per case.
TEST_F(RemoteConsole, StatusesThatCloseTheConnection)
{
  struct SCase
  {
    bool m_bAuthorise;
    const char* m_szLine;
    const char* m_szReply;
  };
  // Must outlive the table, which keeps a pointer into it.
  const std::string longWord(64, 'a');
  const SCase cases[] = {
    {false, "getconsole", "STATUS=6"},
    {false, "shutdown", "STATUS=6"},
    {false, "auth", "STATUS=4"},
    {false, "auth admin", "STATUS=4"},
    // Login and password are compared each on its own, not joined.
    {false, "auth adminp w", "STATUS=6"},
    {false, "auth admin PW", "STATUS=6"},
    {false, "auth admin pw ", "STATUS=6"},
    {true, "nosuchcommand", "STATUS=3"},
    {true, longWord.c_str(), "STATUS=3"},
    {true, "opensds", "STATUS=4"},
  };
  for (const SCase& c : cases)
  {
    auto client = c.m_bAuthorise ? openAuthorised() : openClient();
    EXPECT_EQ(client->command(c.m_szLine), c.m_szReply) << c.m_szLine;
    EXPECT_TRUE(client->waitClosed()) << c.m_szLine;
  }
}

TEST_F(RemoteConsole, MalformedMessagesGetStatus10AndAreClosed)
{
  // With its zero this text is one byte longer than RECEIVE_SIZE, while "abc" fits but lacks the
  // zero.
  const std::string tooLong(CRemoteConsole::RECEIVE_SIZE, 'x');
  const std::string cases[] = {
    CClient::frame("abc"),
    CClient::frame(tooLong + std::string(1, '\0')),
  };
  for (const std::string& bytes : cases)
  {
    auto client = openClient();
    ASSERT_TRUE(client->sendRaw(bytes));
    // The leading 0x0a is the length, nine characters and the zero, and equals the status number
    // by chance. With the two length bytes that makes 12.
    EXPECT_EQ(client->readExactly(12), std::string("\x0a\x00STATUS=10\x00", 12));
    EXPECT_TRUE(client->waitClosed());
  }
  // The longest line that fits is still a command.
  auto client = openClient();
  // Eight letters and RECEIVE_SIZE - 10 blanks are RECEIVE_SIZE - 2 characters. The blanks do no
  // harm because mystatus takes no argument.
  EXPECT_EQ(client->command(std::string("mystatus") + std::string(CRemoteConsole::RECEIVE_SIZE - 10, ' ')),
            "authed=0&STATUS=1");
}

TEST_F(RemoteConsole, SecondConnectionWithinFiveSecondsIsClosedAtOnceAndSaysSoOnce)
{
  auto first = openClient();
  for (int i = 0; i < 3; ++i)
  {
    // Connects directly without moving the clock, so these attempts fall inside the five seconds
    // after the first.
    CClient refused;
    ASSERT_TRUE(refused.connectTo(m_iPort));
    EXPECT_TRUE(refused.waitClosed());
  }
  EXPECT_EQ(first->command("mystatus"), "authed=0&STATUS=1");
  const char* line = "\tRCON: Connection from 127.0.0.1 refused: one connection per address in 5 s";
  // Three refusals have to leave a single line, so that repeated attempts do not fill the log.
  EXPECT_TRUE(waitFor([&] { return countLogs(line) == 1; }));
  EXPECT_EQ(countLogs("refused: one connection"), 1u);
}

TEST_F(RemoteConsole, ListensOnLoopbackOnly)
{
  char local[32];
  // The kernel's table writes ports as four hex digits: 8991 would appear as ":231F ".
  std::snprintf(local, sizeof(local), ":%04X ", m_iPort);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  int loopback = 0;
  int any = 0;
  while (std::getline(table, line))
  {
    // State 0A is a listening socket. Filtering on it drops established connections that have the
    // same port in one of their columns.
    if (line.find(local) == std::string::npos || line.find(" 0A ") == std::string::npos)
      continue;
    loopback += line.find("0100007F" + std::string(local)) != std::string::npos;
    any += line.find("00000000" + std::string(local)) != std::string::npos;
  }
  EXPECT_EQ(loopback, 1);
  EXPECT_EQ(any, 0);
}

TEST_F(RemoteConsole, FailedAuthSlowsTheNextTryFromTheAddress)
{
  // Both clients connect before the failure, so just the 999 ms added below lie between it and the
  // second try.
  auto first = openClient();
  auto second = openClient();
  EXPECT_EQ(first->command("auth admin wrong"), "STATUS=6");
  // Right credentials within the second after a failure are refused unchecked.
  m_uNow += 999;
  EXPECT_EQ(second->command("auth admin pw"), "STATUS=6");
  auto third = openClient();
  EXPECT_EQ(third->command("auth admin pw"), "STATUS=1");
}

// Refused are absolute paths, drive letters and a ".." part, with either kind of slash, and an
// empty name. A blank after the word counts as an empty name with status 12, whereas the bare word
// lacks its argument and gets 4.
TEST_F(RemoteConsole, OpenRequestsOfANameOutsideTheDataFolderAreRefusedAndNotPassedOn)
{
  auto client = openAuthorised();
  for (const char* line : {"opensds ../secret.sds", "opensds /etc/kalvex.sds", "opensds \\server.sds",
                           "opensds c:server.sds", "opensds sub/../../secret.sds", "opensds sub\\..\\x.sds",
                           "opensds "})
    EXPECT_EQ(client->command(line), "STATUS=12") << line;
  // The connection stays; a name inside is still passed on.
  EXPECT_EQ(client->command("opensds sub/..x/my.sds"), "STATUS=1");
  auto open = take(RCO_OPEN_SDS);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].m_sData, std::string("sub/..x/my.sds", 15));
}

TEST_F(RemoteConsole, CommandsThatNeedARunningServer)
{
  auto client = openAuthorised();
  // The bare "kick" shows the order of the checks: a missing server is reported before a missing
  // argument, which would be status 4 and a close.
  const char* lines[] = {"kick cid 5", "ban name x", "banuser cid 5", "unbanall", "serverinput x",
                         "sendstatnow", "cutchatlog", "chatmsg 1 5 hi", "kick"};
  for (const char* line : lines)
    EXPECT_EQ(client->command(line), "STATUS=7") << line;
  // An open SDS without players is no server either.
  std::int16_t open = 1;
  // The state is a 16-bit number sent as its two raw bytes.
  post(RCI_SDS_STATE, std::string(reinterpret_cast<const char*>(&open), 2));
  for (const char* line : lines)
    EXPECT_EQ(client->command(line), "STATUS=7") << line;
  collect();
  EXPECT_TRUE(take(RCO_KICK).empty());
}

// Whichever field finds the player, the record carries the client number. Field names and values
// are compared with regard to case, so "CID" and "bob" find nobody. The server's own entry 0 gets
// status 8, and an entry with a negative number is not found.
TEST_F(RemoteConsole, KickAndBanMatchPlayers)
{
  openServer({playerRecord(0, "Server"), playerRecord(5, "Bob", UUID, "prof5"), playerRecord(-2, "Ghost")});
  auto client = openAuthorised();
  struct SCase
  {
    const char* m_szLine;
    const char* m_szReply;
    int m_iType; // out-queue record expected, 0 none
  };
  // Named so that the pointer taken from it in the table stays valid.
  const std::string byPlayerId = "banuser playerid " + UUID;
  const SCase cases[] = {
    {"kick cid 0", "STATUS=8", 0},
    {"kick cid 5", "STATUS=1", RCO_KICK},
    {"ban name Bob", "STATUS=1", RCO_BAN},
    {byPlayerId.c_str(), "STATUS=1", RCO_BAN_USER},
    {"kick profileid prof5", "STATUS=1", RCO_KICK},
    {"kick name nobody", "STATUS=9", 0},
    {"kick CID 5", "STATUS=9", 0},
    {"kick name Ghost", "STATUS=9", 0},
    {"kick name bob", "STATUS=9", 0},
  };
  for (const SCase& c : cases)
  {
    EXPECT_EQ(client->command(c.m_szLine), c.m_szReply) << c.m_szLine;
    collect();
    std::vector<SRecord> posted;
    // Looks through all three types, so a record posted under the wrong one is noticed too.
    for (int type : {RCO_KICK, RCO_BAN, RCO_BAN_USER})
      for (SRecord& record : take(type))
        posted.push_back(record);
    if (!c.m_iType)
    {
      EXPECT_TRUE(posted.empty()) << c.m_szLine;
      continue;
    }
    ASSERT_EQ(posted.size(), 1u) << c.m_szLine;
    EXPECT_EQ(posted[0].m_iType, c.m_iType);
    // Client number 5 as a 32-bit value, low byte first.
    EXPECT_EQ(posted[0].m_sData, std::string("\x05\x00\x00\x00", 4));
  }
  EXPECT_EQ(client->command("kick name"), "STATUS=4");
  EXPECT_TRUE(client->waitClosed());
}

TEST_F(RemoteConsole, ChatAndServerRequests)
{
  openServer({playerRecord(3, "Ann")});
  auto client = openAuthorised();
  EXPECT_EQ(client->command("chatmsg 3 " + UUID + " hi there"), "STATUS=1");
  EXPECT_EQ(client->command("chatmsg 2 a-b hi"), "STATUS=9");
  // Without its first digit the id has 35 of 36 characters and no longer names a receiver.
  EXPECT_EQ(client->command("chatmsg 3 " + UUID.substr(1) + " hi"), "STATUS=9");
  // Both blanks inside the text must arrive; splitting the line into words would lose one.
  EXPECT_EQ(client->command("chatmsg 1 5 hello  world"), "STATUS=1");
  EXPECT_EQ(client->command("serverinput kick all now"), "STATUS=1");
  EXPECT_EQ(client->command("unbanall"), "STATUS=1");
  EXPECT_EQ(client->command("sendstatnow"), "STATUS=1");
  EXPECT_EQ(client->command("cutchatlog"), "STATUS=1");
  auto chats = take(RCO_CHAT);
  ASSERT_EQ(chats.size(), 2u);
  auto user = SConsoleChatRecord::byUser(UUID, "hi there");
  auto number = SConsoleChatRecord::byNumber(1, 5, "hello  world");
  EXPECT_EQ(chats[0].m_sData, std::string(user.begin(), user.end()));
  EXPECT_EQ(chats[1].m_sData, std::string(number.begin(), number.end()));
  auto input = take(RCO_SERVER_INPUT);
  ASSERT_EQ(input.size(), 1u);
  EXPECT_EQ(input[0].m_sData, std::string("kick all now", 13));
  EXPECT_EQ(take(RCO_UNBAN_ALL).size(), 1u);
  EXPECT_EQ(take(RCO_SEND_STAT_NOW).size(), 1u);
  EXPECT_EQ(take(RCO_CUT_CHAT_LOG).size(), 1u);
  EXPECT_EQ(client->command("chatmsg 1 5"), "STATUS=4");
}

// The same connection asks twice. Before the login a row has the name, state and ping, afterwards
// the three ids as well.
TEST_F(RemoteConsole, PlayerListShowsMoreAfterAuth)
{
  // The name contains the characters that separate pairs and values, so it comes back whole only
  // if the reply escapes them.
  openServer({playerRecord(7, "A&B=C", UUID, "prof7", 1, 42)});
  auto client = openClient();
  for (bool authorised : {false, true})
  {
    if (authorised)
    {
      ASSERT_EQ(client->command("auth admin pw"), "STATUS=1");
    }
    auto reply = client->command("getplayerlist");
    ASSERT_TRUE(reply.has_value());
    SUVarValues values(*reply);
    EXPECT_EQ(values.getInt("STATUS"), 1);
    // The table is a text inside the reply and is parsed a second time.
    SUVarValuesTable table(values.getText("playerList"));
    ASSERT_EQ(table.size(), 1u);
    const SUVarValues& row = table[0];
    std::set<std::string> expected = {"name", "ingameStatus", "nServerPing"};
    if (authorised)
      expected.insert({"cId", "profileId", "playerId"});
    EXPECT_EQ(keysOf(row), expected);
    EXPECT_EQ(row.getText("name"), "A&B=C");
    EXPECT_EQ(row.getInt("ingameStatus"), 1);
    EXPECT_EQ(row.getInt("nServerPing"), 42);
    if (authorised)
    {
      EXPECT_EQ(row.getInt("cId"), 7);
      EXPECT_EQ(row.getText("playerId"), UUID);
      EXPECT_EQ(row.getText("profileId"), "prof7");
    }
  }
}

TEST_F(RemoteConsole, GetConsoleShortensALongText)
{
  auto client = openAuthorised();
  const std::string line(99, 'L');
  // 400 lines of 100 characters, 40000 in all, are more than the console keeps.
  for (int i = 0; i < 400; ++i)
    post(RCI_LOG, line + std::to_string(i % 10) + std::string(1, '\0'));
  post(RCI_LOG, std::string("last line", 10));
  std::string console;
  // An early reply may lack the newest lines, so the question is repeated until the last one
  // appears; console then holds that reply's text.
  ASSERT_TRUE(waitFor([&] {
    auto reply = client->command("getconsole");
    console = SUVarValues(*reply).getText("console");
    return console.find("last line") != std::string::npos;
  }));
  ASSERT_EQ(console.rfind("[...]", 0), 0u);
  auto again = client->command("getconsole");
  ASSERT_TRUE(again.has_value());
  // The added one is the closing zero, which also has to fit the reply area.
  EXPECT_LT(again->size() + 1, CRemoteConsole::REPLY_SIZE);
  EXPECT_EQ(SUVarValues(*again).getText("console"), console); // stays shortened, no new cut
  EXPECT_EQ(SUVarValues(*again).getInt("STATUS"), 1);
}

TEST_F(RemoteConsole, ReplyOverTheAreaIsStatus11AndKeepsTheConnection)
{
  std::vector<std::string> players;
  // Names of '&' must be escaped and so grow beyond their 127 characters, which pushes 100 rows
  // over the reply area.
  for (int i = 0; i < 100; ++i)
    players.push_back(playerRecord(i + 1, std::string(127, '&'), UUID, std::string(88, '%')));
  openServer(players);
  auto client = openAuthorised();
  // The whole reply is the status, with no part of the table in front of it.
  EXPECT_TRUE(waitFor([&] { return client->command("getplayerlist") == "STATUS=11"; }));
  EXPECT_EQ(client->command("mystatus"), "authed=1&STATUS=1");
}

TEST_F(RemoteConsole, EmptyCredentialsRefuseEveryAuth)
{
  // The first console goes before the second starts, and its records are cleared so that the
  // warning counted below is the new one's.
  m_pConsole.reset();
  m_Records.clear();
  startConsole("", "");
  EXPECT_EQ(countLogs("\tRCON: WARNING: login or password is empty"), 1u);
  auto client = openClient();
  // Two blanks give an empty login and an empty password. They equal the stored ones and are
  // refused all the same.
  EXPECT_EQ(client->command("auth  "), "STATUS=6");
  EXPECT_TRUE(client->waitClosed());
}

TEST_F(RemoteConsole, AuthWordInCapitalsAndPasswordWithBlanks)
{
  m_pConsole.reset();
  startConsole("Admin", "two words");
  auto client = openClient();
  EXPECT_EQ(client->command("AUTH Admin two words"), "STATUS=1");
  EXPECT_EQ(client->command("mystatus"), "authed=1&STATUS=1");
  // New credentials arrive through the inbox as two zero-terminated texts.
  post(RCI_CREDENTIALS, std::string("root\0secret\0", 12));
  auto other = openClient();
  EXPECT_EQ(other->command("auth root secret"), "STATUS=1");
}

// Clients that misbehave must neither crash nor stall the console.
TEST_F(RemoteConsole, ClientDroppingMidReply)
{
  auto client = openAuthorised();
  for (int i = 0; i < 150; ++i)
    post(RCI_LOG, std::string(100, 'x') + std::string(1, '\0'));
  // Sends without reading, so the client is gone while some 15000 characters are due to it.
  ASSERT_TRUE(client->sendCommand("getconsole"));
  client->reset();
  EXPECT_TRUE(waitFor([&] { return countLogs("Disconnected [0]") == 1; }));
  auto next = openClient();
  EXPECT_EQ(next->command("mystatus"), "authed=0&STATUS=1");
}

TEST_F(RemoteConsole, ClientThatNeverReadsIsClosedAfterTheWait)
{
  auto client = openAuthorised();
  for (int i = 0; i < 150; ++i)
    post(RCI_LOG, std::string(100, 'x') + std::string(1, '\0'));
  std::string burst;
  // 400 replies of about 15000 characters are some 6 MB, meant to outgrow the socket buffers so
  // that the console has to wait for the reader.
  for (int i = 0; i < 400; ++i)
    burst += CClient::frame(std::string("getconsole", 11));
  ASSERT_TRUE(client->sendRaw(burst));
  // The waiting time runs on the test clock: move it until the console gives up.
  EXPECT_TRUE(waitFor(
    [&] {
      m_uNow += 500;
      return countLogs("Disconnected [0]") == 1;
    },
    4000));
}

TEST_F(RemoteConsole, FloodOfSmallFramesIsCutOff)
{
  auto client = openAuthorised();
  std::string burst;
  // Each frame has 11 bytes, 176000 in total, and the replies are never read.
  for (int i = 0; i < 16000; ++i)
    burst += CClient::frame(std::string("mystatus", 9));
  std::size_t sent = 0;
  EXPECT_TRUE(waitFor([&] {
    while (sent < burst.size())
    {
      // Non-blocking, as the console may stop reading; sent keeps the position, so the next poll
      // goes on in mid-frame. MSG_NOSIGNAL turns a write to a closed connection into an error
      // instead of a signal that ends the test.
      ssize_t n = ::send(client->fd(), burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0)
        break;
      sent += std::size_t(n);
    }
    return countLogs("Disconnected [0]") == 1;
  }));
  auto next = openClient();
  EXPECT_EQ(next->command("mystatus"), "authed=0&STATUS=1");
}

// Closing one direction means no more commands, not a lost peer: the pending reply goes out first,
// then the console closes.
TEST_F(RemoteConsole, PeerThatStopsSendingStillGetsItsReply)
{
  auto client = openClient();
  ASSERT_TRUE(client->sendCommand("mystatus"));
  client->shutdownSending();
  EXPECT_EQ(client->readReply(), "authed=0&STATUS=1");
  EXPECT_TRUE(client->waitClosed());
}

TEST_F(RemoteConsole, ConnectionsWithoutCommandsAreClosedAfterTenMinutes)
{
  auto idle = openClient();
  auto busy = openClient();
  // One minute before the limit busy sends a command, which restarts its time. The next minute
  // takes idle over the limit while busy has used about one.
  m_uNow += CRemoteConsole::IDLE_TIMEOUT_MS - 60000;
  EXPECT_EQ(busy->command("mystatus"), "authed=0&STATUS=1");
  EXPECT_EQ(countLogs("Disconnected"), 0u);
  m_uNow += 60000;
  EXPECT_TRUE(waitFor([&] { return countLogs("Disconnected [0]") == 1; }));
  EXPECT_TRUE(idle->waitClosed());
  EXPECT_EQ(busy->command("mystatus"), "authed=0&STATUS=1");
}

TEST_F(RemoteConsole, APartialFrameIsClosedAfterTenSeconds)
{
  auto stalled = openClient();
  auto slow = openClient();
  std::string whole = CClient::frame(std::string("mystatus", 9));
  // Three bytes are the length and the first letter, so the console knows that six more letters...
  // eight bytes are due.
  ASSERT_TRUE(stalled->sendRaw(whole.substr(0, 3)));
  ASSERT_TRUE(slow->sendRaw(whole.substr(0, 3)));
  // The clock must not move before the console has seen both parts, or their waiting time would
  // start too late.
  Sleep(50); // both parts are in
  m_uNow += CRemoteConsole::PARTIAL_FRAME_MS - 1000;
  Sleep(50);
  // Completed a second before the limit, the frame is answered and its timer ends, so the last
  // second closes just the stalled client.
  ASSERT_TRUE(slow->sendRaw(whole.substr(3)));
  EXPECT_EQ(slow->readReply(), "authed=0&STATUS=1");
  EXPECT_EQ(countLogs("Disconnected"), 0u);
  m_uNow += 1000;
  EXPECT_TRUE(waitFor([&] { return countLogs("Disconnected [0]") == 1; }));
  EXPECT_TRUE(stalled->waitClosed());
  EXPECT_EQ(slow->command("mystatus"), "authed=0&STATUS=1");
}

// Destroying the console with a request still unanswered must return and close both connections.
TEST_F(RemoteConsole, StopsWithLiveConnections)
{
  auto a = openAuthorised();
  auto b = openClient();
  ASSERT_TRUE(a->sendCommand("getconsole"));
  m_pConsole.reset();
  EXPECT_TRUE(a->waitClosed());
  EXPECT_TRUE(b->waitClosed());
}
