#include "FakeLogHost.h"
#include "LogFiles.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/registry/CommonSettings.h"
#include "recording/MissionLogs.h"

#include <gtest/gtest.h>

#include <memory>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
const char* kPartName = "missionReport(2026-12-13_11-40-05)[0]";

// A fresh settings store and a current folder of its own for each test.
class MissionLogParts : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pSaved = g_pCommonSettings;
    g_pCommonSettings = &m_Store;
  }
  void TearDown() override
  {
    m_pLogs.reset();
    g_pCommonSettings = m_pSaved;
  }
  // Loads the settings and makes the facade.
  CMissionLogs& make(const std::string& settings)
  {
    m_Store.LoadFromText("[system]\n" + settings);
    auto host = std::make_unique<CFakeLogHost>();
    m_pHost = host.get();
    m_pLogs = std::make_unique<CMissionLogs>(std::move(host));
    return *m_pLogs;
  }
  static SMissionEvent endEvent()
  {
    SMissionEvent event;
    event.m_iAType = MLE_MISSION_END;
    return event;
  }
  static SMissionEvent waypoint(const char* personage, double x, double y, double z)
  {
    SMissionEvent event;
    event.m_iAType = MLE_WAYPOINT;
    event.m_Waypoint.m_iObject = 3;
    event.m_Waypoint.m_Position[0] = x;
    event.m_Waypoint.m_Position[1] = y;
    event.m_Waypoint.m_Position[2] = z;
    setText(event.m_Waypoint.m_sPersonageId, personage);
    return event;
  }
  static void touch(const std::string& path) { std::ofstream(path) << "x"; }
  // Messages 13 of the binary parts 0, 1 and 2 (the last final) in order from the posted one.
  void expectThreePartsAnnounced(std::size_t first, const std::string& folder) const
  {
    ASSERT_GE(m_pHost->m_Posted.size(), first + 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
      const SStructMessage& part = m_pHost->m_Posted[first + std::size_t(i)];
      EXPECT_EQ(part.m_iType, CMissionLogs::OUT_LOG_PART);
      EXPECT_EQ(part.m_iParam1, i);
      EXPECT_EQ(part.m_iParam2 >> 24, i == 2 ? 1 : 0);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(part.m_pData)), folder + "part[" + std::to_string(i) + "].mlg");
    }
  }

  CLogFolder m_Folder;
  CCommonSettings m_Store;
  CCommonSettings* m_pSaved = nullptr;
  CFakeLogHost* m_pHost = nullptr;
  std::unique_ptr<CMissionLogs> m_pLogs;
};
} // namespace

TEST_F(MissionLogParts, LogModeOfMissionTypes)
{
  const std::pair<std::int32_t, std::int32_t> cases[] = {{903, 0}, {2, 2},   {5, 1}, {0, 0}, {3, 0},
                                                          {701, 0}, {703, 0}, {801, 0}, {803, 0}, {1, 2},
                                                          {4, 2},   {704, 1}, {-1, 1}};
  for (auto [type, mode] : cases)
    EXPECT_EQ(CMissionLogs::logModeOf(type), mode) << type;
  CMissionLogs& logs = make("mission_text_log = 1\n");
  logs.newMission(2);
  EXPECT_EQ(logs.getBinLogger()->getMode(), MLM_REDUCED);
  EXPECT_EQ(logs.getTextLogger()->getMode(), MLM_REDUCED);
}

TEST_F(MissionLogParts, PartWritesBothFilesAndPostsMessage13)
{
  CMissionLogs& logs = make("mission_text_log = 1\ntext_log_folder = \"Text/\"\nbin_log_folder = \"Bin/\"\n");
  m_pHost->m_iMissionType = 0x7123456;
  logs.newMission(5);
  logs.logEvent(endEvent());
  logs.newPart(0, kPartName, true);
  std::string binary = std::string("Bin/") + kPartName + ".mlg";
  EXPECT_EQ(readLines(std::string("Text/") + kPartName + ".txt"),
            (std::vector<std::string>{"T:0 AType:15 VER:17", "T:7 AType:7 "}));
  EXPECT_EQ(readFile(binary).size(), 12u + 8u);
  ASSERT_EQ(m_pHost->m_Posted.size(), 1u);
  const SStructMessage& message = m_pHost->m_Posted[0];
  EXPECT_EQ(message.m_iType, 13);
  ASSERT_EQ(message.m_iSize, std::int32_t(binary.size() + 1));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.m_pData), binary.size() + 1),
            binary + std::string(1, '\0'));
  EXPECT_EQ(message.m_iParam1, 0);
  EXPECT_EQ(std::uint32_t(message.m_iParam2), 0x01123456u);
  EXPECT_EQ(logs.getPartFileName(0), binary);
  EXPECT_EQ(logs.getPartFileName(1), "");

  // Nothing for a part without a name.
  logs.newPart(1, "", false);
  logs.newPart(1, nullptr, false);
  EXPECT_EQ(m_pHost->m_Posted.size(), 1u);
}

TEST_F(MissionLogParts, FolderWithoutSeparatorIsAPrefix)
{
  CMissionLogs& logs = make("bin_log_folder = \"x\"\n");
  logs.newPart(0, kPartName, false);
  EXPECT_TRUE(fs::is_regular_file(std::string("x") + kPartName + ".mlg"));
  EXPECT_FALSE(fs::exists(std::string(kPartName) + ".txt")) << "no text log by default";
  EXPECT_EQ(m_pHost->m_Posted.at(0).m_iParam2, 0);
}

TEST_F(MissionLogParts, RepeatedIndexContinuesTheTextPartOnly)
{
  CMissionLogs& logs = make("mission_text_log = 1\n");
  logs.logEvent(endEvent());
  logs.newPart(4, kPartName, false);
  std::string binary = readFile(std::string(kPartName) + ".mlg");
  SMissionEvent round;
  round.m_iAType = MLE_ROUND_END;
  logs.logEvent(round);
  logs.newPart(4, kPartName, true);
  EXPECT_EQ(readLines(std::string(kPartName) + ".txt"),
            (std::vector<std::string>{"T:0 AType:15 VER:17", "T:7 AType:7 ", "T:7 AType:19 "}));
  EXPECT_EQ(readFile(std::string(kPartName) + ".mlg"), binary);
  EXPECT_EQ(m_pHost->m_Posted.size(), 1u);
}

TEST_F(MissionLogParts, ReportsByPartAndForEveryEmptyPart)
{
  CMissionLogs& logs = make("");
  logs.newPart(0, "a", false);
  logs.newPart(1, "b", false);
  logs.newPart(2, "c", false);
  logs.storePartReport(1, "STATUS=1&part=1");
  logs.storePartReport(9, "STATUS=1&part=9");
  logs.storePartReport(-1, "STATUS=1&part=all");
  EXPECT_EQ(logs.getPartReport(0), "STATUS=1&part=all");
  EXPECT_EQ(logs.getPartReport(1), "STATUS=1&part=1");
  EXPECT_EQ(logs.getPartReport(2), "STATUS=1&part=all");
  EXPECT_EQ(logs.getPartReport(9), "");
}

TEST_F(MissionLogParts, WaypointTracksGoIntoTheReportRows)
{
  CMissionLogs& logs = make("");
  logs.newMission(5);
  m_pHost->m_Stamp.m_iTick = 100;
  logs.logEvent(waypoint("p-1", 1.4, 2.6, -3.0));
  m_pHost->m_Stamp.m_iTick = 175;
  logs.logEvent(waypoint("p-1", 10, 20, 30));
  logs.logEvent(waypoint("", 5, 5, 5));
  const std::map<std::string, std::string> tracks{{"p-1", "x,y,z,type,time|1,3,-3,0,2|10,20,30,0,3"}};
  EXPECT_EQ(logs.getWaypointTracks(), tracks);
  EXPECT_EQ(logs.getBinLogger()->getQueuedCount(), 0u) << "waypoints never reach the writers";

  SUVarValuesTable players;
  players.addRow().set("personageId", "p-1");
  players.addRow().set("personageId", "p-2");
  SUVarValues report;
  report.set("STATUS", 1);
  report.set("players", players.getString());
  logs.newPart(0, "part", false);
  logs.storePartReport(0, report.getString());
  SUVarValuesTable stored(SUVarValues(logs.getPartReport(0)).getText("players"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].getText("wayPoints"), tracks.at("p-1"));
  EXPECT_FALSE(stored[1].has("wayPoints"));

  std::string plain = "STATUS=1";
  logs.addWaypoints(plain);
  EXPECT_EQ(plain, "STATUS=1");

  // Reduced mode gathers no tracks.
  logs.newMission(2);
  logs.logEvent(waypoint("p-1", 1, 2, 3));
  EXPECT_TRUE(logs.getWaypointTracks().empty());
}

TEST_F(MissionLogParts, OldBinaryLogsGoUnlessKept)
{
  fs::create_directories("Logs/sub.mlg");
  touch("Logs/old.mlg");
  touch("Logs/OLD2.MLG");
  touch("Logs/keep.txt");
  make("bin_log_folder = \"Logs/\"\nkeep_binary_log = 1\n");
  EXPECT_TRUE(fs::exists("Logs/old.mlg"));
  m_pLogs.reset();
  EXPECT_TRUE(fs::exists("Logs/old.mlg"));

  CCommonSettings fresh;
  g_pCommonSettings = &fresh;
  fresh.LoadFromText("[system]\nbin_log_folder = \"Logs/\"\nkeep_binary_log = 0\n");
  {
    CMissionLogs logs(std::make_unique<CFakeLogHost>());
    EXPECT_FALSE(fs::exists("Logs/old.mlg"));
    EXPECT_FALSE(fs::exists("Logs/OLD2.MLG"));
    EXPECT_TRUE(fs::exists("Logs/keep.txt"));
    EXPECT_TRUE(fs::is_directory("Logs/sub.mlg"));
  }
  g_pCommonSettings = &m_Store;
}

TEST_F(MissionLogParts, PartsAwaitingTheirReportOutliveTheNextMissionStart)
{
  CMissionLogs& logs = make("bin_log_folder = \"Logs/\"\n");
  logs.newMission(0);
  logs.newPart(0, "reported", false);
  logs.newPart(1, "waiting", true);
  logs.storePartReport(0, "STATUS=1");
  logs.newMission(0);
  EXPECT_FALSE(fs::exists("Logs/reported.mlg"));
  EXPECT_TRUE(fs::exists("Logs/waiting.mlg"));
  EXPECT_EQ(logs.getPartFileName(1), "");
  logs.newMission(0);
  EXPECT_FALSE(fs::exists("Logs/waiting.mlg"));
}

TEST_F(MissionLogParts, BundledSettingsWriteBothLogsIntoTheirFolders)
{
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(m_Store.Load((std::string(source) + "/data/startup.cfg").c_str()));
  CMissionLogs& logs = make("");
  ASSERT_NE(logs.getTextLogger(), nullptr);
  logs.newPart(0, kPartName, false);
  EXPECT_TRUE(fs::is_regular_file(std::string("Logs/") + kPartName + ".txt"));
  EXPECT_TRUE(fs::is_regular_file(std::string("Logs/") + kPartName + ".mlg"));
}

TEST_F(MissionLogParts, AnUnwritableFolderIsReportedOnceAndItsPartsWaitUntilItCanBeWritten)
{
  // A file where the folder should be: no part can be opened there.
  touch("Bin");
  CMissionLogs& logs = make("bin_log_folder = \"Bin/\"\n");
  logs.logEvent(endEvent());
  logs.newPart(0, "part[0]", false);
  logs.newPart(1, "part[1]", false);
  ASSERT_EQ(m_pHost->m_Posted.size(), 1u);
  const SStructMessage& error = m_pHost->m_Posted[0];
  EXPECT_EQ(error.m_iType, CMissionLogs::OUT_ERROR);
  EXPECT_STREQ(reinterpret_cast<const char*>(error.m_pData),
               "Mission log part Bin/part[0].mlg cannot be written (Not a directory): the parts wait in memory "
               "until it can");

  // Once the folder can be made, the waiting parts are written and announced in order.
  fs::remove("Bin");
  logs.newPart(2, "part[2]", true);
  ASSERT_EQ(m_pHost->m_Posted.size(), 4u);
  expectThreePartsAnnounced(1, "Bin/");
  EXPECT_EQ(m_pHost->m_Posted[3].m_iParam2 >> 24, 1);
  // The first holds the events of the waiting time, the others their version line.
  EXPECT_EQ(readFile("Bin/part[0].mlg").size(), 12u + 8u);
  EXPECT_EQ(readFile("Bin/part[1].mlg").size(), 12u);
  EXPECT_EQ(readFile("Bin/part[2].mlg").size(), 12u);
}

// The folder comes back after two parts: each part is written under its own number with its own
// events, text and binary, in order; a retry writes the waiting parts without a new cut.
TEST_F(MissionLogParts, PartsWaitingForTheirFolderKeepTheirNumbersAndEvents)
{
  touch("Logs");
  CMissionLogs& logs = make("mission_text_log = 1\ntext_log_folder = \"Logs/\"\nbin_log_folder = \"Logs/\"\n");
  SMissionEvent round;
  round.m_iAType = MLE_ROUND_END;
  logs.logEvent(endEvent());
  logs.newPart(0, "part[0]", false);
  logs.logEvent(round);
  logs.logEvent(round);
  logs.newPart(1, "part[1]", false);
  // One line for each writer, none for the second part.
  EXPECT_EQ(m_pHost->m_Posted.size(), 2u);
  logs.retryHeldParts();
  EXPECT_EQ(m_pHost->m_Posted.size(), 2u);

  fs::remove("Logs");
  logs.retryHeldParts();
  ASSERT_EQ(m_pHost->m_Posted.size(), 4u);
  logs.logEvent(endEvent());
  logs.newPart(2, "part[2]", true);
  ASSERT_EQ(m_pHost->m_Posted.size(), 5u);
  expectThreePartsAnnounced(2, "Logs/");
  const std::vector<std::string> lines[] = {
    {"T:0 AType:15 VER:17", "T:7 AType:7 "},
    {"T:0 AType:15 VER:17", "T:7 AType:19 ", "T:7 AType:19 "},
    {"T:0 AType:15 VER:17", "T:7 AType:7 "},
  };
  for (std::size_t i = 0; i < 3; ++i)
  {
    const std::string name = "Logs/part[" + std::to_string(i) + "]";
    EXPECT_EQ(readLines(name + ".txt"), lines[i]) << name;
    EXPECT_EQ(readFile(name + ".mlg").size(), 12u + 8u * (lines[i].size() - 1)) << name;
  }
}

// Past the budget the oldest waiting part is given up with a line that says so; the later one
// is written when it can be.
TEST_F(MissionLogParts, WaitingPartsPastTheBudgetGiveUpTheOldest)
{
  touch("Bin");
  CMissionLogs& logs = make("bin_log_folder = \"Bin/\"\n");
  const std::size_t first = CMLogger::HELD_EVENT_BUDGET - 10;
  for (std::size_t i = 0; i < first; ++i)
    logs.logEvent(endEvent());
  logs.newPart(0, "part[0]", false);
  for (int i = 0; i < 20; ++i)
    logs.logEvent(endEvent());
  logs.newPart(1, "part[1]", false);
  ASSERT_EQ(m_pHost->m_Posted.size(), 2u);
  EXPECT_EQ(m_pHost->m_Posted[1].m_iType, CMissionLogs::OUT_ERROR);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_pHost->m_Posted[1].m_pData)),
            "Mission log part Bin/part[0].mlg is dropped with its " + std::to_string(first) +
              " events: its folder could not be written and the parts waiting for it hold 8192 events at most");

  fs::remove("Bin");
  logs.retryHeldParts();
  ASSERT_EQ(m_pHost->m_Posted.size(), 3u);
  EXPECT_EQ(m_pHost->m_Posted[2].m_iParam1, 1);
  EXPECT_FALSE(fs::exists("Bin/part[0].mlg"));
  EXPECT_EQ(readFile("Bin/part[1].mlg").size(), 12u + 8u * 20u);
}
