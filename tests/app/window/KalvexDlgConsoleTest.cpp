/*
 * Feeds remote-console requests and server records to the dialog and checks what comes out on the
 * other side. Requests go in as messages and are read back from a controller's inbox, from the log
 * text, or from the controller being kept or closed. The last tests start a real console service
 * from an SDS file, and one of them talks to it through a network client. The controller has no
 * thread, so nothing but the test empties its inbox.
 */
#include "TempRoot.h"
#include "app/controller/Dedicated.h"
#include "app/window/KalvexDlg.h"
#include "app/console/RemoteConsole.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgReader.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/WinTime.h"
#include "tests/app/console/ConsoleClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace NetConsoleSpace;

namespace
{
// A controller without a thread whose inbox the test reads.
class CInboxController : public CDedicated
{
public:
  CInboxController() { m_sModeName = "Cooperative"; }
  bool init(const CFGREADER*) override { return true; }
  void uninit() override {}

  // Drains the inbox and returns type and payload pairs in posting order. The result of the first
  // getMessage is dropped, since that call only brings the posted records in; the loop then copies
  // each payload until null comes back.
  std::vector<std::pair<std::int32_t, std::string>> takeInbox()
  {
    std::vector<std::pair<std::int32_t, std::string>> posted;
    getMessage();
    while (const SThreadBufferMessage* message = getMessage())
      posted.emplace_back(message->m_iType, std::string(message->m_pBegin, message->m_pEnd));
    return posted;
  }
};

// The message borrows the payload's bytes, so the string must outlive its use; a temporary in the
// same call expression does. The size is exact and adds no terminator, which is why callers that
// need one put it in the string.
SStructMessage consoleMessage(std::int32_t type, const std::string& payload)
{
  SStructMessage message;
  message.m_iType = type;
  message.m_iSize = std::int32_t(payload.size());
  message.m_pData = payload.empty() ? nullptr : reinterpret_cast<std::uint8_t*>(const_cast<char*>(payload.data()));
  return message;
}

// The four raw bytes in host order, the form in which a cid travels as a payload.
std::string cid(std::int32_t value)
{
  return std::string(reinterpret_cast<const char*>(&value), 4);
}

class KalvexDlgConsoleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pDialog = std::make_unique<CKalvexDlg>();
    m_pDialog->m_Log.setEcho(nullptr);
  }
  void TearDown() override
  {
    m_pDialog.reset();
  }
  CInboxController* attach()
  {
    // The dialog takes over the controller, so the returned pointer is borrowed and dangles once
    // the SDS is closed.
    auto* controller = new CInboxController();
    m_pDialog->attachController(controller, nullptr);
    return controller;
  }

  CTempRoot m_Root;
  std::unique_ptr<CKalvexDlg> m_pDialog;
};
} // namespace

TEST_F(KalvexDlgConsoleTest, RequestsBecomeControllerMessages)
{
  CInboxController* controller = attach();
  // The explicit length keeps the zero byte in the middle; without it the string would end after
  // two bytes.
  const std::string chat("\x01\x02\x00\x03", 4);
  const std::pair<std::int32_t, std::string> requests[] = {
    {RCO_KICK, cid(0)}, // the server's own client is never kicked
    {RCO_KICK, cid(7)},         {RCO_BAN, cid(8)},          {RCO_BAN_USER, cid(9)},
    {RCO_SERVER_INPUT, "hello"}, {RCO_SEND_STAT_NOW, ""},    {RCO_CUT_CHAT_LOG, ""},
    {RCO_CHAT, chat},           {RCO_UNBAN_ALL, ""},
  };
  for (const auto& [type, payload] : requests)
    m_pDialog->processConsoleMessage(consoleMessage(type, payload));

  // Nine requests give eight messages, as the kick of cid 0 is dropped. The server input grows
  // from 5 to 6 bytes because a terminator is added, while the chat bytes pass unchanged.
  const std::vector<std::pair<std::int32_t, std::string>> expected = {
    {CTRL_KICK, cid(7)},
    {CTRL_BAN, cid(8)},
    {CTRL_BAN_USER, cid(9)},
    {CTRL_SERVER_INPUT, std::string("hello", 6)},
    {CTRL_SEND_STAT_NOW, ""},
    {CTRL_CUT_CHAT_LOG, ""},
    {CTRL_CHAT, chat},
    {CTRL_UNBAN_ALL, ""},
  };
  EXPECT_EQ(controller->takeInbox(), expected);
}

TEST_F(KalvexDlgConsoleTest, OpenRequestsStayInsideTheDataFolder)
{
  CInboxController* controller = attach();
  m_pDialog->processConsoleMessage(consoleMessage(RCO_OPEN_SDS, std::string("../secret.sds\0", 14)));
  EXPECT_EQ(m_pDialog->getController(), controller); // a refused name leaves the server running
  EXPECT_NE(m_pDialog->m_Log.getText().find("outside the data folder"), std::string::npos);

  // A link in the data folder that leads out of it is refused as well; one that stays is opened.
  std::string program = GetExecutablePath();
  // This data folder is found from the running program and not from the temporary root, so the
  // links outlive the test unless they are removed by hand.
  std::filesystem::path data = program.substr(0, program.find_last_of('/') + 1) + "../../data";
  std::filesystem::create_directories(data);
  m_Root.write(m_Root.root() / "outside.sds", "mode = 0\n");
  std::filesystem::path out = data / "kalvex_link_out.sds";
  std::filesystem::path in = data / "kalvex_link_in.sds";
  // Links left by an interrupted run must go first, because create_symlink throws when the name
  // exists; removing a missing file is harmless.
  std::filesystem::remove(out);
  std::filesystem::remove(in);
  std::filesystem::create_symlink(m_Root.root() / "outside.sds", out);
  // Two hops lead out: following just one would end at a name still inside the folder, so the path
  // has to be resolved completely.
  std::filesystem::create_symlink(out, in); // inside the folder, but on to the outside file
  for (const char* name : {"kalvex_link_out.sds", "kalvex_link_in.sds"})
  {
    m_pDialog->processConsoleMessage(consoleMessage(RCO_OPEN_SDS, std::string(name) + '\0'));
    EXPECT_EQ(m_pDialog->getController(), controller) << name;
  }
  EXPECT_NE(m_pDialog->m_Log.getText().find("'kalvex_link_in.sds': outside the data folder"), std::string::npos);
  std::filesystem::remove(out);
  std::filesystem::remove(in);
}

TEST_F(KalvexDlgConsoleTest, AFileTheConsoleCannotOpenIsLoggedWithItsReason)
{
  attach();
  m_pDialog->processConsoleMessage(consoleMessage(RCO_OPEN_SDS, std::string("nosuch.sds\0", 11)));
  EXPECT_EQ(m_pDialog->getController(), nullptr); // the open server was closed first
  std::string log = m_pDialog->m_Log.getText();
  std::size_t line = log.find("!!! ERROR: could not open SDS '");
  // The reason is searched from this position on, so it has to stand after the error's opening
  // words.
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find("/data/nosuch.sds': No such file or directory", line), std::string::npos) << log;
}

TEST_F(KalvexDlgConsoleTest, ConsoleStartsFromTheSdsKeysOnceForTheSameSettings)
{
  m_Root.write(m_Root.game() / "rcon.sds",
               "RconStart = 1\nRconIP = \"127.0.0.1\"\nRconPort = 0\nRconLogin = \"admin\"\nRconPassword = \"pw\"\n");
  CFGREADER reader((m_Root.game() / "rcon.sds").c_str());
  // Port 0 lets the system pick a free port, so the log line is compared with the port the console
  // really listens on. The second call, with the same settings, must leave only a notice.
  m_pDialog->startRemoteConsoleFromSDS(&reader);
  ASSERT_NE(m_pDialog->getConsole(), nullptr);
  m_pDialog->startRemoteConsoleFromSDS(&reader);
  std::string log = m_pDialog->m_Log.getText();
  EXPECT_NE(log.find("Remote Console service started on 127.0.0.1 port " +
                     std::to_string(m_pDialog->getConsole()->getListenPort()) + "\n"),
            std::string::npos);
  EXPECT_NE(log.find("NOTICE: Ignoring Remote Console start request, because already started."), std::string::npos);
}

// The console forgets players once the window's list is empty, so a kick then has no server.
TEST_F(KalvexDlgConsoleTest, AnEmptyPlayerListReachesTheConsole)
{
  m_Root.write(m_Root.game() / "rcon.sds",
               "RconStart = 1\nRconIP = \"127.0.0.1\"\nRconPort = 0\nRconLogin = \"admin\"\nRconPassword = \"pw\"\n");
  CFGREADER reader((m_Root.game() / "rcon.sds").c_str());
  m_pDialog->attachController(new CInboxController(), &reader);
  ASSERT_NE(m_pDialog->getConsole(), nullptr);
  // The record starts zero-filled, with the cid at byte 0 and the name at byte 63. Copying 5 bytes
  // of "pilot" therefore still leaves a terminated name.
  std::string record(PLAYER_RECORD_SIZE, '\0');
  const std::int32_t seven = 7;
  std::memcpy(&record[0], &seven, 4);
  std::memcpy(&record[63], "pilot", 5);
  SStructMessage players = consoleMessage(SRV_PLAYERS, record);
  players.m_iParam1 = 1;
  m_pDialog->processServerMessage(players);

  ConsoleTest::CClient client;
  ASSERT_TRUE(client.connectTo(m_pDialog->getConsole()->getListenPort()));
  EXPECT_EQ(client.command("auth admin pw"), "STATUS=1");
  // Repeats the kick for up to 300 rounds with 10 ms pauses, because the console may answer from
  // the old list for a moment after the window's update. A status that never comes makes it return
  // false after about three seconds.
  auto kickAnswers = [&](const std::string& status) {
    for (int round = 0; round < 300; ++round)
    {
      if (client.command("kick cid 7") == status)
        return true;
      Sleep(10);
    }
    return false;
  };
  EXPECT_TRUE(kickAnswers("STATUS=1"));
  m_pDialog->processServerMessage(consoleMessage(SRV_PLAYERS, ""));
  EXPECT_TRUE(kickAnswers("STATUS=7"));
}
