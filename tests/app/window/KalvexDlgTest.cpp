/*
 * Exercises the dedicated server's window from start to close: its settings rules, log, player
 * list, controls, menus and SDS handling. The plain rules are tested without a window, the rest on
 * a dialog inside a temporary folder tree. A controller without a thread stands behind many of the
 * tests: button handlers post to its inbox, and records sent the other way reach the window when
 * its messages are pumped or handed over directly. Tests that need the modal loop first set the
 * process arguments, then queue commands or install a driver that acts as the user.
 */
#include "TempRoot.h"
#include "app/controller/Dedicated.h"
#include "app/window/CommandLine.h"
#include "app/window/GraphWnd.h"
#include "app/window/SettingsDialog.h"
#include "platform/FileDialog.h"
#include "app/window/KalvexDlg.h"
#include "app/settings/NetworkDefaults.h"
#include "interfaces/registry/CommonSettings.h"
#include "interfaces/common/CfgReader.h"
#include "platform/MessageBox.h"
#include "platform/PowerScheme.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
// A controller that runs no thread: it counts uninit and lets the test read its inbox.
class CFakeController : public CDedicated
{
public:
  // The counter belongs to the fixture and must outlive the controller, since uninit is still
  // called when the dialog closes or is destroyed.
  explicit CFakeController(int* uninits) : m_pUninits(uninits) { m_sModeName = "Cooperative"; }
  bool init(const CFGREADER*) override { return true; }
  void uninit() override { ++*m_pUninits; }

  struct SPosted
  {
    std::int32_t m_iType;
    std::string m_Payload;
  };
  // Returns the posted records in order with their payloads copied, and leaves the inbox drained,
  // so a test that calls it sees only what came since the last call.
  std::vector<SPosted> takeInbox()
  {
    std::vector<SPosted> posted;
    getMessage(); // swaps the posted records in
    while (const SThreadBufferMessage* message = getMessage())
      posted.push_back({message->m_iType, std::string(message->m_pBegin, message->m_pEnd)});
    return posted;
  }

private:
  int* m_pUninits;
};

// Builds one player record: cid at byte 0, state at 8, ping at 10, ban at 12 and name at 63, zeros
// elsewhere. The name is copied without its terminator and relies on the zero fill, so it must be
// shorter than the space left after byte 63; nothing here checks that.
std::string player(std::int32_t cid, std::int8_t state, const char* name, std::int16_t ping = 0, std::int16_t ban = 0)
{
  std::string record(PLAYER_RECORD_SIZE, '\0');
  std::memcpy(&record[0], &cid, 4);
  record[8] = char(state);
  std::memcpy(&record[10], &ping, 2);
  std::memcpy(&record[12], &ban, 2);
  std::memcpy(&record[63], name, std::strlen(name));
  return record;
}

// Whether text begins with shape, where '0' in the shape stands for any digit.
bool hasShape(const std::string& text, const std::string& shape)
{
  // Only the beginning is compared, so a longer text passes. A test that wants the whole text to
  // fit must compare the length as well.
  if (text.size() < shape.size())
    return false;
  // The cast matters because isdigit is undefined for negative values, which a plain char above
  // 127 can be.
  for (std::size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
      return false;
  return true;
}

std::string readFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The size counts the terminator, so "GMS_STARTED" goes out as 12 bytes. The message points into
// the text, which must stay alive and unchanged until the message has been processed.
SStructMessage textMessage(std::int32_t type, const std::string& text, std::int32_t param1 = 0)
{
  SStructMessage message;
  message.m_iType = type;
  message.m_iSize = std::int32_t(text.size() + 1);
  message.m_pData = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.c_str()));
  message.m_iParam1 = param1;
  return message;
}

class KalvexDlgTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pDialog = std::make_unique<CKalvexDlg>();
    m_pDialog->m_Log.setEcho(nullptr);
  }
  void TearDown() override { m_pDialog.reset(); }
  // The window's log file, where message boxes are written too.
  std::string logFile() const { return readFile(m_Root.game() / m_pDialog->getLogFileName()); }
  CFakeController* attach()
  {
    auto* controller = new CFakeController(&m_iUninits);
    m_pDialog->attachController(controller, nullptr);
    return controller;
  }
  // Joins the records into one unbroken run, as updatePlayerList takes a start address and a
  // count. The run dies when this helper returns. An empty list passes a valid pointer with count
  // 0.
  void players(const std::vector<std::string>& records)
  {
    std::string run;
    for (const auto& record : records)
      run += record;
    m_pDialog->updatePlayerList(reinterpret_cast<const std::uint8_t*>(run.data()), std::uint16_t(records.size()));
  }
  // Joins the six columns with bars, so one comparison covers the row: "0|Anna|5|Ready|1|40" is
  // number, name, cid, state, ban and ping.
  std::string row(int index)
  {
    std::string text;
    for (int column = 0; column < 6; ++column)
      text += (column ? "|" : "") + m_pDialog->m_PlayerList.getItemText(index, column);
    return text;
  }

  // The order matters: members are destroyed in reverse, so the folder tree and the uninit counter
  // are still there whenever the dialog goes.
  CTempRoot m_Root;
  int m_iUninits = 0;
  std::unique_ptr<CKalvexDlg> m_pDialog;
};
} // namespace

TEST(KalvexDlgRules, SdsPathIsTheLastWordKeptWhole)
{
  const struct
  {
    std::vector<std::string> m_Args;
    const char* m_pPath;
  } cases[] = {
      {{"../../data/example.sds"}, "../../data/example.sds"},
      {{"extra", "../../data/a.sds"}, "../../data/a.sds"},
      {{"one", "two", "three"}, "three"},
      {{"../../data/my server.sds"}, "../../data/my server.sds"}, // one word with a blank stays whole
      {{"ends in a blank", ""}, ""},                              // an empty last word opens nothing
      {{}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseCommandLine(c.m_Args).m_sSDSPath, c.m_pPath) << c.m_Args.size();
}

TEST(KalvexDlgRules, PortsAndLimitsAreClamped)
{
  // The rows sit on the borders. Port 1024 is replaced and 1025 kept, 65535 is kept and 65536
  // replaced. A limit below 1 becomes 50000, while 70000 stays, so limits are not capped at their
  // default.
  const struct
  {
    int m_iPort;
    int m_iLimit;
    int m_iExpectedPort;
    int m_iExpectedLimit;
  } cases[] = {
      {1024, 0, 28000, 50000}, {1025, 1, 1025, 1}, {65535, -5, 65535, 50000}, {65536, 70000, 28000, 70000},
      {0, 50000, 28000, 50000}, {-1, -1, 28000, 50000},
  };
  for (const auto& c : cases)
  {
    SNetworkDefaults defaults;
    defaults.m_iTCPPort = c.m_iPort;
    defaults.m_iUDPPort = c.m_iPort;
    defaults.m_iDownloaderPort = c.m_iPort;
    defaults.m_iDownloadLimit = c.m_iLimit;
    defaults.m_iUploadLimit = c.m_iLimit;
    clampNetworkDefaults(defaults);
    EXPECT_EQ(defaults.m_iTCPPort, c.m_iExpectedPort) << c.m_iPort;
    EXPECT_EQ(defaults.m_iUDPPort, c.m_iExpectedPort) << c.m_iPort;
    // The downloader port falls back to its own default. No row enters 28000, so a port equal to
    // the expected one was kept, and any other row must give 28100.
    EXPECT_EQ(defaults.m_iDownloaderPort, c.m_iPort == c.m_iExpectedPort ? c.m_iPort : 28100) << c.m_iPort;
    EXPECT_EQ(defaults.m_iDownloadLimit, c.m_iExpectedLimit) << c.m_iLimit;
    EXPECT_EQ(defaults.m_iUploadLimit, c.m_iExpectedLimit) << c.m_iLimit;
  }
}

TEST(KalvexDlgRules, PowerSchemeWithTheSmallestKeyWinsAndTheFirstAmongEquals)
{
  SPowerSchemeChoice choice;
  SPowerPolicy policy;
  const struct
  {
    UINT m_uIndex;
    BYTE m_uAc;
    BYTE m_uDc;
  } schemes[] = {{0, 3, 0}, {1, 1, 2}, {2, 0, 6}, {3, 1, 3}};
  // The expected keys fit four times the AC value plus the DC value: 3 and 0 give 12, 1 and 2 give
  // 6, 0 and 6 give 6, 1 and 3 give 7. Index 2 ties with index 1 but comes later, so it must not
  // replace it. The callback returns true for losing schemes too, which keeps the enumeration
  // going.
  for (const auto& scheme : schemes)
  {
    policy.m_User.m_uThrottlePolicyAc = scheme.m_uAc;
    policy.m_User.m_uThrottlePolicyDc = scheme.m_uDc;
    EXPECT_TRUE(choosePowerSchemeCallback(scheme.m_uIndex, policy, &choice));
  }
  EXPECT_TRUE(choice.m_bFound);
  EXPECT_EQ(choice.m_uIndex, 1u); // keys 12, 6, 6, 7
  EXPECT_EQ(choice.m_iMinimum, 6);
}

TEST(KalvexDlgStart, PowerSchemeCallsKeepTheirOrder)
{
  CTempRoot root;
  // The trace is shared by the whole process, and other dialogs write to it, so it is emptied
  // before this one is built.
  clearPowerSchemeTrace();
  {
    CKalvexDlg dialog;
    dialog.m_Log.setEcho(nullptr);
    std::vector<std::string> built = {"GetActivePwrScheme", "EnumPwrSchemes", "SetActivePwrScheme 0",
                                      "PowerGetActiveScheme?", "PowerSetActiveScheme?"};
    EXPECT_EQ(powerSchemeTrace(), built);
    // Emptied again before the scope ends, so that what remains afterwards comes from the
    // destructor alone.
    clearPowerSchemeTrace();
  }
  std::vector<std::string> restored = {"SetActivePwrScheme 0", "PowerSetActiveScheme?"};
  EXPECT_EQ(powerSchemeTrace(), restored);
}

TEST(KalvexDlgStart, StockMissionsAreReadFromTheDataFolder)
{
  CTempRoot root;
  // Four blocks give two missions. The one without a file is skipped, and "Alpha" and "ALPHA" fall
  // on the same lower-case key. Backslashes in the file names come out as forward slashes. The
  // list has to be on disk before the dialog is constructed.
  root.write(root.data() / "Multiplayer" / "ds_stock_missions.ini",
             "// stock missions\r\n"
             "[Alpha]\r\nFile = \"Multiplayer\\Dogfight\\alpha.msnbin\"\r\nDescription = \"First\"\r\n[end]\r\n"
             "[NoFile]\r\nDescription = \"skipped\"\r\n[end]\r\n"
             "[ALPHA]\r\nFile = \"Multiplayer\\Dogfight\\alpha2.msnbin\"\r\nDescription = \"Second\"\r\n[end]\r\n"
             "[Beta]\r\nFile = \"Multiplayer/Cooperative/beta.msnbin\"\r\n[end]\r\n");
  CKalvexDlg dialog;
  const TStockMissionMap& missions = dialog.getStockMissions();
  ASSERT_EQ(missions.size(), 2u);
  const SStockMission& alpha = missions.at("alpha");
  EXPECT_EQ(alpha.m_sName, "ALPHA"); // the later block of the same name wins
  EXPECT_EQ(alpha.m_sFile, "Multiplayer/Dogfight/alpha2.msnbin");
  EXPECT_EQ(alpha.m_sDescription, "Second");
  EXPECT_EQ(missions.at("beta").m_sDescription, "");
}

TEST_F(KalvexDlgTest, LogLinesGoToTheFileWithTheUtcTimeAndTheViewKeepsTheLastSix)
{
  const std::string& name = m_pDialog->getLogFileName();
  // The length is checked beside the shape, because the shape test alone would accept extra
  // characters at the end.
  EXPECT_EQ(name.size(), std::strlen("Kalvex_00_00__00_00.log"));
  EXPECT_TRUE(hasShape(name, "Kalvex_00_00__00_00.log")) << name;
  ASSERT_TRUE(m_pDialog->hasLogFile());
  for (int i = 0; i < 8; ++i)
    m_pDialog->appendLog("line " + std::to_string(i));
  // The text's own break is kept and another is added, which leaves an empty line after it.
  m_pDialog->appendLog("ends in a break\n");
  std::istringstream file(readFile(m_Root.game() / name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  // The root has no startup.cfg: its warning, 8 lines, the last one and the empty line after it.
  ASSERT_EQ(lines.size(), 11u);
  // The first 9 characters are the time stamp, 8 for the clock and 1 for the tab.
  EXPECT_EQ(lines[0].substr(9), "WARNING: no startup.cfg in " + std::filesystem::canonical(m_Root.data()).string() +
                                  ", every setting takes its default");
  // The last line is left out: it is the empty one made by the trailing break and carries no time
  // stamp.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(hasShape(lines[i], "00:00:00\t")) << lines[i];
  EXPECT_EQ(lines[8].substr(9), "line 7");
  EXPECT_EQ(lines[9].substr(9), "ends in a break");
  EXPECT_EQ(lines[10], "");
  // The view counts one more than the 11 lines read from the file, because getline reports nothing
  // after the final break while the view counts the empty line there.
  EXPECT_EQ(m_pDialog->m_Log.getLineCount(), 12); // warning, 8 lines, 2 of the last, the empty last
  EXPECT_EQ(m_pDialog->m_Log.getFirstVisibleLine(), 12 - 6);
}

TEST_F(KalvexDlgTest, PlayerListFollowsTheRecords)
{
  attach();
  players({player(0, 0, "server"), player(5, 1, "Anna", 40, 1)});
  ASSERT_EQ(m_pDialog->m_PlayerList.getItemCount(), 2);
  EXPECT_EQ(row(0), "0|Anna|5|Ready|1|40"); // new players are inserted on top, in record order
  EXPECT_EQ(row(1), "1|server|0|Spectator|0|0");

  // A CID missing from the next set is removed, a new one goes on top, "#" is renumbered.
  players({player(5, 1, "Anna", 41), player(9, 2, "Odd")});
  ASSERT_EQ(m_pDialog->m_PlayerList.getItemCount(), 2);
  EXPECT_EQ(row(0), "0|Odd|9||0|0");
  // Anna's row is refreshed in place: her ban drops from 1 to 0 and her ping rises from 40 to 41,
  // while her number changes from 0 to 1 because the new player went above her.
  EXPECT_EQ(row(1), "1|Anna|5|Ready|0|41");

  players({});
  EXPECT_EQ(m_pDialog->m_PlayerList.getItemCount(), 0);
}

TEST_F(KalvexDlgTest, InGameOnlyWhileTheStateIsExactlyStarted)
{
  attach();
  const struct
  {
    const char* m_pState;
    int m_iCountdown;
    const char* m_pShown;
    const char* m_pPlayer;
  } cases[] = {
      {"GMS_STARTED", 0, "GMS_STARTED", "In game"},
      {"GMS_STARTED", 1, "GMS_STARTED (countdown)", "Ready"},
      {"GMS_STARTED_X", 0, "GMS_STARTED_X", "Ready"},
      {"GMS_LOADED", 0, "GMS_LOADED", "Ready"},
  };
  // "In game" needs both the exact name and a countdown of zero. The longer name guards against a
  // mere prefix match. The player is sent again after each state, so the text shown is the one
  // worked out under that state.
  for (const auto& c : cases)
  {
    std::string state = c.m_pState;
    m_pDialog->processServerMessage(textMessage(SRV_STATE, state, c.m_iCountdown));
    EXPECT_EQ(m_pDialog->m_State.getText(), c.m_pShown);
    players({player(3, 1, "Bo")});
    EXPECT_EQ(m_pDialog->m_PlayerList.getItemText(0, 3), c.m_pPlayer) << c.m_pShown;
  }
}

TEST_F(KalvexDlgTest, KickAndBanRefuseTheServerAndPostOtherCids)
{
  CFakeController* controller = attach();
  players({player(0, 0, "server"), player(7, 1, "Cy")}); // rows: Cy (7), server (0)
  EXPECT_FALSE(m_pDialog->m_Kick.isEnabled());

  // Row 1 is the server with cid 0. The buttons are enabled for it all the same, and the refusal
  // comes from the handlers, so neither call may leave anything in the inbox.
  m_pDialog->m_PlayerList.setItemSelected(1, true);
  m_pDialog->OnPlayerListItemChanged();
  EXPECT_TRUE(m_pDialog->m_Kick.isEnabled());
  m_pDialog->OnKick();
  m_pDialog->OnBan();
  // With a server open the boxes take their turn among its lines.
  m_pDialog->pumpServerMessages();
  std::string file = logFile();
  EXPECT_NE(file.find("\tCan not kick server\n"), std::string::npos) << file;
  EXPECT_LT(file.find("\tCan not kick server\n"), file.find("\tCan not ban server\n")) << file;
  EXPECT_TRUE(controller->takeInbox().empty());

  // The selection mark decides, not the selected count.
  m_pDialog->m_PlayerList.setItemSelected(1, false);
  m_pDialog->m_PlayerList.setItemSelected(0, true);
  // Selecting and then clearing row 0 leaves no row selected but the mark on Cy, so both commands
  // must still carry cid 7.
  m_pDialog->m_PlayerList.setItemSelected(0, false);
  m_pDialog->OnKick();
  m_pDialog->OnBan();
  auto posted = controller->takeInbox();
  ASSERT_EQ(posted.size(), 2u);
  std::int32_t seven = 7;
  std::string cid(reinterpret_cast<const char*>(&seven), 4);
  EXPECT_EQ(posted[0].m_iType, CTRL_KICK);
  EXPECT_EQ(posted[0].m_Payload, cid);
  EXPECT_EQ(posted[1].m_iType, CTRL_BAN);
  EXPECT_EQ(posted[1].m_Payload, cid);
}

// A box shown on another thread while a server is open (an object error of a load) takes its
// place among the controller's lines: the log has them in the order they happened.
TEST_F(KalvexDlgTest, BoxLinesKeepTheirPlaceAmongTheControllersLines)
{
  CFakeController* controller = attach();
  // Posts a log line as the controller would, with its terminator counted in the length.
  auto post = [&](const std::string& line) {
    controller->PostOutMessage(SRV_LOG, line.c_str(), std::int32_t(line.size() + 1));
  };
  post("\tServer is being created");
  // Joining at once makes the order certain: the box has been shown before the next line is
  // posted.
  std::thread([] { MessageBox("CNotBuilt (x.txt)", "Object class undefined", MB_ICONERROR); }).join();
  post("... Mission loaded successfully");
  m_pDialog->pumpServerMessages();
  const std::string file = logFile();
  // The first tab ends the time stamp and the second belongs to the line itself.
  const std::size_t created = file.find("\t\tServer is being created\n");
  const std::size_t box = file.find("\tObject class undefined: CNotBuilt (x.txt)\n");
  const std::size_t loaded = file.find("\t... Mission loaded successfully\n");
  ASSERT_NE(created, std::string::npos) << file;
  ASSERT_NE(box, std::string::npos) << file;
  ASSERT_NE(loaded, std::string::npos) << file;
  EXPECT_LT(created, box) << file;
  EXPECT_LT(box, loaded) << file;
  // The first and the last occurrence are the same position, so the text was written exactly once
  // and not both by the box and by the pump.
  EXPECT_EQ(file.find("Object class undefined"), file.rfind("Object class undefined")) << file;
}

TEST_F(KalvexDlgTest, SkipMissionAsksFirst)
{
  CFakeController* controller = attach();
  m_pDialog->OnSkipMission();
  auto posted = controller->takeInbox();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_iType, CTRL_SKIP_MISSION);
  EXPECT_EQ(posted[0].m_Payload, "");
  // The command was already in the inbox, but the question reaches the log file only when the
  // window's messages are pumped, because a server is open.
  m_pDialog->pumpServerMessages();
  EXPECT_NE(logFile().find("\tWarning: Are sure want to skip mission?\n"), std::string::npos) << logFile();
}

TEST_F(KalvexDlgTest, ControlsFollowTheController)
{
  m_pDialog->updateControls();
  EXPECT_FALSE(m_pDialog->m_SkipMission.isEnabled());
  EXPECT_EQ(m_pDialog->m_SkipMission.getText(), "Skip mission");
  EXPECT_EQ(m_pDialog->m_Kick.getText(), "Kick");
  EXPECT_EQ(m_pDialog->m_Ban.getText(), "Ban");

  attach();
  EXPECT_TRUE(m_pDialog->m_SkipMission.isEnabled());
  EXPECT_EQ(m_pDialog->m_Mode.getText(), "Cooperative");
  // The record holds seconds while the tick delay is shown in milliseconds: 0.0123 becomes "12.3".
  // The first value is rounded to one decimal, so 49.96 reads "50.0" and is not cut to 49.9.
  float timing[4] = {49.96f, 0.0123f, 0.01f, 0.02f};
  SStructMessage message;
  message.m_iType = SRV_TIMING;
  message.m_iSize = sizeof(timing);
  message.m_pData = reinterpret_cast<std::uint8_t*>(timing);
  m_pDialog->processServerMessage(message);
  EXPECT_EQ(m_pDialog->m_SPS.getText(), "50.0");
  EXPECT_EQ(m_pDialog->m_TickDelay.getText(), "12.3");
  m_pDialog->processServerMessage(textMessage(SRV_MISSION, "Multiplayer/Dogfight/alpha"));
  EXPECT_EQ(m_pDialog->m_Mission.getText(), "Multiplayer/Dogfight/alpha");

  m_pDialog->closeSDS();
  EXPECT_EQ(m_pDialog->getController(), nullptr);
  EXPECT_FALSE(m_pDialog->m_SkipMission.isEnabled());
  EXPECT_EQ(m_pDialog->m_Mode.getText(), "");
  EXPECT_EQ(m_pDialog->m_SPS.getText(), "");
}

TEST_F(KalvexDlgTest, CloseDrainsTheOutQueueIntoTheFileOnceAndEmptiesOnlyTheView)
{
  CFakeController* controller = attach();
  // The line ends in two breaks and logging adds one, hence the three in the expected file text.
  // It must reach the file although the view is emptied.
  std::string line = "=====\tServer uninit\t=====\n\n";
  controller->PostOutMessage(SRV_LOG, line.c_str(), std::int32_t(line.size() + 1));
  // Closing drains this record while a close is already under way. Acting on it again would call
  // uninit twice, so the count must stay at 1.
  controller->PostOutMessage(SRV_CLOSE, nullptr, 0); // a close among the drained records
  EXPECT_TRUE(m_pDialog->closeSDS());
  EXPECT_EQ(m_iUninits, 1); // and deleted once (the sanitizer sees a second delete)
  EXPECT_EQ(m_pDialog->getController(), nullptr);
  EXPECT_EQ(m_pDialog->m_Log.getText(), "");
  std::string file = readFile(m_Root.game() / m_pDialog->getLogFileName());
  EXPECT_NE(file.find("\t=====\tServer uninit\t=====\n\n\n"), std::string::npos) << file;
}

TEST_F(KalvexDlgTest, ShutdownCountLogsBeforeClosingAndEndsTheDialog)
{
  CFakeController* controller = attach();
  controller->PostOutMessage(SRV_SHUTDOWN, nullptr, 0);
  // The pump closes the server while it is still handling messages, so the controller pointer is
  // dead afterwards and only the window and the counter may be used.
  m_pDialog->pumpServerMessages();
  EXPECT_EQ(m_iUninits, 1);
  EXPECT_EQ(m_pDialog->getController(), nullptr);
  std::string file = readFile(m_Root.game() / m_pDialog->getLogFileName());
  EXPECT_NE(file.find("\tShutdown count reached. Server quits automaticly\n\n"), std::string::npos) << file;
}

TEST_F(KalvexDlgTest, AnSdsWithAnUnknownModeIsRefused)
{
  m_Root.write(m_Root.data() / "bad.sds", "ServerName = \"AB\"\nmode = 7\n");
  m_pDialog->openSDS("../../data/bad.sds");
  EXPECT_EQ(m_pDialog->getController(), nullptr);
  // The box text reaches the disk log, once.
  std::string file = logFile();
  EXPECT_NE(file.find("\tCan't start server: Dedicated server mode implementation not found\n"), std::string::npos);
  EXPECT_EQ(file.find("Can't start server"), file.rfind("Can't start server")) << file;
}

TEST(KalvexDlgStart, BundledStockMissionListLoads)
{
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  // The assertion has to stop the test here, as building a string from a null pointer is
  // undefined.
  ASSERT_NE(source, nullptr);
  TStockMissionMap missions;
  std::string path = std::string(source) + "/data/Multiplayer/ds_stock_missions.ini";
  ASSERT_TRUE(loadStockMissions(path.c_str(), missions));
  ASSERT_EQ(missions.size(), 4u);
  // The key is lower case, but the mission's name keeps the spelling of the file.
  EXPECT_EQ(missions.at("dawn_raid").m_sName, "Dawn_Raid");
  EXPECT_EQ(missions.at("dawn_raid").m_sFile, "Multiplayer/Cooperative/dawn_raid.msnbin");
}

TEST(KalvexDlgStart, NetworkDefaultsComeFromStartupCfgAndAreClamped)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "[network]\r\nclient_ip = \"10.0.0.1\"\r\ntcp_port = 1024\r\n"
                                          "udp_port = 29000\r\ndownloader_port = 70000\r\n");
  CCommonSettings store; // a fresh tree: the first reader of a path fixes its value
  CCommonSettings* saved = g_pCommonSettings;
  // The global now points at a local, so it must be put back after the dialog is gone and before
  // the test returns. The checks between are EXPECT and not ASSERT, because a failing ASSERT would
  // return early and leave the pointer dangling.
  g_pCommonSettings = &store;
  {
    CKalvexDlg dialog;
    const SNetworkDefaults& defaults = dialog.getNetworkDefaults();
    EXPECT_EQ(defaults.m_sClientIP, "10.0.0.1");
    // 1024 is too low and 70000 too high, so each takes its default, 28000 and 28100, while 29000
    // is kept. The limits are missing from the file and come out as 50000.
    EXPECT_EQ(defaults.m_iTCPPort, 28000);
    EXPECT_EQ(defaults.m_iUDPPort, 29000);
    EXPECT_EQ(defaults.m_iDownloaderPort, 28100);
    EXPECT_EQ(defaults.m_iDownloadLimit, 50000);
    EXPECT_EQ(defaults.m_iUploadLimit, 50000);
  }
  g_pCommonSettings = saved;
}

TEST_F(KalvexDlgTest, StartOpensTheCommandLineSdsAndBuildsTheListAndMenus)
{
  m_Root.write(m_Root.data() / "bad.sds", "ServerName = \"AB\"\nmode = 2\n");
  // Writable arrays are used because argv holds plain char pointers. They live until the arguments
  // are reset below. The path comes after "extra", so it is the word that counts.
  char program[] = "kalvex", extra[] = "extra", path[] = "../../data/bad.sds";
  char* argv[] = {program, extra, path};
  SetCommandLineArgs(3, argv);
  // The exit command is queued before the loop runs, yet the result must still be the failure
  // status and not that of an ordinary exit.
  m_pDialog->postCommand(ID_FILE_EXIT);
  // The server of the command line cannot start: the window ends at once with the failure status.
  EXPECT_EQ(m_pDialog->doModal(), EXIT_START_FAILED);
  SetCommandLineArgs(0, nullptr);

  // The SDS was read: its mode is refused, in one box.
  std::string file = logFile();
  EXPECT_NE(file.find("\tCan't start server: Dedicated server mode implementation not found\n"), std::string::npos);
  EXPECT_EQ(file.find("Can't start server"), file.rfind("Can't start server")) << file;
  EXPECT_NE(m_pDialog->m_Log.getText().find("!!! ERROR: could not open SDS '../../data/bad.sds': Dedicated server mode "
                                            "implementation not found"),
            std::string::npos);
  const CListCtrl& list = m_pDialog->m_PlayerList;
  ASSERT_EQ(list.getColumnCount(), 6);
  const char* headings[] = {"#", "Name", "CID", "State", "Ban", "Ping"};
  const int widths[] = {32, 160, 40, 80, 40, 40};
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(list.getColumn(i).m_sHeading, headings[i]);
    EXPECT_EQ(list.getColumn(i).m_iWidth, widths[i]);
  }
  EXPECT_TRUE(list.getExtendedStyle() & LVS_EX_FULLROWSELECT);
  ASSERT_NE(m_pDialog->getMenu().findCommand(ID_FILE_EXIT), nullptr);
  EXPECT_EQ(m_pDialog->getMenu().findCommand(ID_FILE_EXIT)->m_sText, "Exit");
  ASSERT_NE(m_pDialog->getSystemMenu().findCommand(IDM_ABOUTBOX), nullptr);
  EXPECT_EQ(m_pDialog->getSystemMenu().findCommand(IDM_ABOUTBOX)->m_sText, "&About Kalvex...");
  EXPECT_EQ(m_pDialog->getWindowText(), "Varnak Dedicated Server");
}

TEST_F(KalvexDlgTest, EnterDoesNothingAndEscapeEnds)
{
  m_Root.write(m_Root.data() / "good.sds", "ServerName = \"Good Server\"\nmode = 1\n");
  char program[] = "kalvex", path[] = "../../data/good.sds";
  char* argv[] = {program, path};
  SetCommandLineArgs(2, argv);
  // Both commands wait in the queue in this order before the loop starts. The second is what ends
  // the window, with status 0.
  m_pDialog->postCommand(IDOK);
  m_pDialog->postCommand(IDCANCEL);
  EXPECT_EQ(m_pDialog->doModal(), 0);
  SetCommandLineArgs(0, nullptr);
}

// The window running modally on the command line's SDS; user plays once it is initialised.
void runWindow(CKalvexDlg& dialog, CTempRoot& root, const std::function<void(CKalvexDlg&)>& user)
{
  // Runs the whole modal life of the window: the arguments name a file that opens, the driver
  // calls user, and the posted cancel ends the loop. A failing ASSERT inside user returns from
  // user alone, so the cancel is still posted and doModal comes back.
  root.write(root.data() / "good.sds", "ServerName = \"Good Server\"\nmode = 1\n");
  char program[] = "kalvex", path[] = "../../data/good.sds";
  char* argv[] = {program, path};
  SetCommandLineArgs(2, argv);
  setDialogDriver(IDD_KALVEX_DIALOG, [&](CDialog& d) {
    user(static_cast<CKalvexDlg&>(d));
    d.postCommand(IDCANCEL);
  });
  EXPECT_EQ(dialog.doModal(), 0);
  // The driver captures this call's parameters by reference, so it must be gone before they are.
  setDialogDriver(IDD_KALVEX_DIALOG, nullptr);
  SetCommandLineArgs(0, nullptr);
}

TEST_F(KalvexDlgTest, ATimingRecordShowsItsTextsAndFeedsTheGraphInWholeMilliseconds)
{
  runWindow(*m_pDialog, m_Root, [](CKalvexDlg& window) {
    CGraphWnd* graph = window.getGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->size(), std::size_t(GRAPH_WIDTH - 10));
    // These fractions are exact in binary, so the results do not depend on float error. In
    // milliseconds they are 23.4375, 3.90625 and 31.25. The samples become 23, 4 and 31, which
    // shows rounding, since cutting would give 3 for the second.
    const float record[4] = {50.0f, 0.0234375f, 0.00390625f, 0.03125f};
    SStructMessage message;
    message.m_iType = SRV_TIMING;
    message.m_iSize = sizeof(record);
    message.m_pData = reinterpret_cast<std::uint8_t*>(const_cast<float*>(record));
    window.processServerMessage(message);
    EXPECT_EQ(window.m_SPS.getText(), "50.0");
    EXPECT_EQ(window.m_TickDelay.getText(), "23.4");
    EXPECT_EQ(graph->tickDelayAt(0), 23);
    EXPECT_EQ(graph->shortestAt(0), 4);
    EXPECT_EQ(graph->longestAt(0), 31);
    // Values no 16-bit sample holds are held at its ends; a short record feeds nothing.
    const float wild[4] = {1.0f, 1e30f, -1e30f, std::nanf("")};
    // A huge delay is held at 32767 and a huge negative one at -32768. The value that is not a
    // number becomes 0, as comparisons with it cannot hold it at either end.
    message.m_pData = reinterpret_cast<std::uint8_t*>(const_cast<float*>(wild));
    window.processServerMessage(message);
    EXPECT_EQ(graph->tickDelayAt(0), 32767);
    EXPECT_EQ(graph->shortestAt(0), -32768);
    EXPECT_EQ(graph->longestAt(0), 0);
    // Twelve bytes hold three of the four floats. Had the record been fed, the earlier 23 would
    // have moved on from index 1 to index 2.
    message.m_iSize = 12;
    window.processServerMessage(message);
    EXPECT_EQ(graph->tickDelayAt(1), 23);
  });
  EXPECT_EQ(m_pDialog->getGraph(), nullptr); // destroyed with the window
  // Painted at start, beside the per-start log.
  EXPECT_TRUE(std::filesystem::exists(m_Root.game() / GRAPH_FILE));
  EXPECT_TRUE(std::filesystem::exists(m_Root.game() / m_pDialog->getLogFileName()));
}

TEST_F(KalvexDlgTest, ManageSdsReopensTheServerOnlyFromAFileItWrote)
{
  std::string saved = (m_Root.data() / "managed.sds").string();
  const struct
  {
    std::string m_sAnswer; // empty: the save chooser is cancelled
    bool m_bReload;
    bool m_bReopened;
  } cases[] = {
      {"", true, false},
      {(m_Root.data() / "missing" / "x.sds").string(), true, false}, // the write fails
      {saved, false, false},
      {saved, true, true},
  };
  // A new dialog serves each row, so no open server or path carries over from the one before. The
  // file saved by the third row stays on disk, but only the fourth may reopen from it.
  for (const auto& c : cases)
  {
    auto dialog = std::make_unique<CKalvexDlg>();
    dialog->m_Log.setEcho(nullptr);
    setDialogDriver(IDD_SETTINGS, [&](CDialog& d) {
      d.getDlgItem(IDC_SERVER_NAME)->setText("Managed Server");
      if (c.m_bReload)
        d.clickButton(IDC_RELOAD_NOW);
      // The answer has to be queued before OK is clicked, because that click opens the save
      // chooser and takes the answer.
      if (!c.m_sAnswer.empty())
        queueFileDialogAnswer(c.m_sAnswer);
      d.clickButton(IDOK);
    });
    runWindow(*dialog, m_Root, [&](CKalvexDlg& window) {
      CDedicated* before = window.getController();
      ASSERT_NE(before, nullptr);
      // The command is sent and not posted, so the settings dialog has come and gone by the next
      // line. A server must be open afterwards in every row, either the old one or the one
      // reopened.
      window.sendCommand(ID_MANAGE_SDS);
      ASSERT_NE(window.getController(), nullptr) << c.m_sAnswer;
      const CFGREADER* reader = window.getController()->getSDSReader();
      ASSERT_NE(reader, nullptr);
      // Comparing two truth values checks both directions: the reader's file is the saved one
      // exactly when a reopening was expected.
      EXPECT_EQ(std::string(reader->GetFileName()) == saved, c.m_bReopened) << c.m_sAnswer;
      EXPECT_EQ(window.getSDSPath() == saved, c.m_bReopened) << c.m_sAnswer;
    });
    // The driver refers to this row's data and must not outlive it. Clearing the answers keeps one
    // that was never taken from reaching the next row.
    setDialogDriver(IDD_SETTINGS, nullptr);
    clearFileDialogAnswers();
  }
  EXPECT_NE(readFile(saved).find("ServerName = \"Managed Server\"\n"), std::string::npos);
}

TEST_F(KalvexDlgTest, SystemCommandsSixteenToThirtyOneShowTheAboutBox)
{
  // The about text is expected on standard output, which is captured from here until it is
  // collected after the three calls. Windows reserves the low four bits of a system command, so 31
  // masks down to 16 while 32 stays 32; the text must therefore appear exactly twice.
  testing::internal::CaptureStdout();
  m_pDialog->OnSysCommand(IDM_ABOUTBOX);
  m_pDialog->OnSysCommand(31);
  m_pDialog->OnSysCommand(32);
  std::string shown = testing::internal::GetCapturedStdout();
  std::string about = versionText() + "\n";
  EXPECT_EQ(shown, about + about);
}
