/*
 * Checks that a server description survives being written as SDS text and read back, and what the
 * loader puts in place of absent or out-of-range keys. The tests share a fixture that swaps the
 * global common settings for an empty store and provides a scratch folder, because loading also
 * takes remote console values from those settings. One fully filled record is compared byte for
 * byte with a committed golden file; the other tests use short texts or records and look at
 * individual keys. Files of the source tree are found through KALVEX_SOURCE_DIR.
 */
#include "interfaces/registry/CommonRecord.h"
#include "app/settings/SdsFile.h"
#include "interfaces/common/CfgReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace
{
std::string sourceFile(const std::string& relative)
{
  // Without the variable the path is relative to the working directory, so a run from the source
  // root still finds its files.
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  return std::string(source ? source : ".") + "/" + relative;
}

std::string readAll(const std::string& path)
{
  // Binary mode keeps line ends as they are on disk, which the byte comparisons need. A file that
  // cannot be opened yields an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A record that exercises every kind of line: long texts, quotes, the rotation, flags.
SSdsDescription knownRecord()
{
  SSdsDescription s;
  s.m_sLogin = "server@example.org";
  s.m_sPassword = "secret \"quoted\" pass";
  s.m_bRanked = true;
  s.m_iPreset = 2;
  s.m_bDogfight = true;
  s.m_iBanTimeout = 1200;
  s.m_iLobbyTimer = 90;
  s.m_iCoopQuorum = 2;
  s.m_bAllowMouseJoy = false;
  s.m_sServerName = "Kalvex Golden Server";
  s.m_bTacviewRecord = false;
  s.m_sServerDesc.clear();
  // 300 letters exceed two of the 125-character pieces that writeLongString makes. Cycling through
  // the alphabet makes the pieces start differently ('a', 'v', 'q'), so a lost or swapped piece
  // shows up in the comparison.
  for (int i = 0; i < 300; ++i)
    s.m_sServerDesc += char('a' + i % 26);
  s.m_sSrsCommServer = "192.0.2.10:5002";
  s.m_sProtection = "join";
  s.m_iMaxClients = 64;
  s.m_iMaxClientPing = 250;
  s.m_bExternalIP = false;
  s.m_sServerIP = "192.0.2.1";
  s.m_iDownloadLimit = 40000;
  s.m_iUploadLimit = 30000;
  s.m_iDownloaderPort = 28101;
  s.m_iTCPPort = 28001;
  s.m_iUDPPort = 28002;
  s.m_bRconStart = true;
  s.m_sRconIP = "127.0.0.1";
  s.m_iRconPort = 8992;
  s.m_sRconLogin = "rcon";
  s.m_sRconPassword = "rconpw";
  s.m_iShutdownLoads = 10;
  s.m_bRandomRotation = true;
  // One entry uses a slash and the other a backslash; both must come back unchanged.
  s.m_Rotation = {"Dogfight/first", "Dogfight\\second"};
  s.m_bKillNotification = true;
  s.m_bFriendlyFireReturn = false;
  s.m_bFinishMissionIfLanded = true;
  s.m_bLockPayloads = true;
  s.m_bLockSkins = false;
  s.m_bLockFuelLoads = true;
  s.m_bLockWeaponModes = false;
  s.m_bLockPlayerTankAIaimAtObj = true;
  s.m_bLockInjectors = false;
  s.m_iPenaltyTimeout = 30;
  s.m_iRespawnTimeout = 20;
  s.m_iCoalitionChangeTimeout = 30;
  s.m_iFinishMissionTimeout = 25;
  s.m_iMissionEndTimeout = 70;
  s.m_iIdleKickTimeout = -1;
  s.m_iTdmPointsPerRound = 400;
  s.m_iTdmRoundTime = 1800;
  s.m_bCoalitionsBalancer = false;
  s.m_bAllowMarshals = true;
  s.m_bUseMarshalsRestriction = false;
  s.m_sAllowedMarshals = "marshal1,marshal2";
  // The preset decides the switches from m_iPreset, so this has to run after the preset is chosen.
  applySavePreset(s); // expert
  return s;
}

// A failed load is recorded as a test failure but does not stop the caller, which then compares
// whatever the record holds.
SSdsDescription readBack(const std::string& path)
{
  SSdsDescription s;
  EXPECT_TRUE(loadSdsFile(path, s, SSdsNetworkDefaults{}));
  return s;
}

class SdsFiles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pSaved = g_pCommonSettings;
    m_Store = std::make_unique<CCommonSettings>();
    g_pCommonSettings = m_Store.get();
    // The process id keeps test processes running at the same time out of each other's folders.
    m_Folder = std::filesystem::temp_directory_path() / ("kalvex_sds_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_Folder);
  }
  void TearDown() override
  {
    // The global must be put back before m_Store is destroyed with the fixture, or it would point
    // at a freed object.
    g_pCommonSettings = m_pSaved;
    std::filesystem::remove_all(m_Folder);
  }
  std::string path(const char* name) const { return (m_Folder / name).string(); }

  // The settings that were active before the test; only remembered here, not owned.
  CCommonSettings* m_pSaved = nullptr;
  std::unique_ptr<CCommonSettings> m_Store;
  std::filesystem::path m_Folder;
};
} // namespace

TEST_F(SdsFiles, GoldenFileByteForByte)
{
  SSdsDescription known = knownRecord();
  std::string written = path("golden.sds");
  ASSERT_TRUE(writeSdsFile(written, known));
  // KALVEX_UPDATE_GOLDEN=1 rewrites the committed file (then review its diff).
  if (std::getenv("KALVEX_UPDATE_GOLDEN"))
    std::filesystem::copy_file(written, sourceFile("tests/app/settings/golden.sds"),
                               std::filesystem::copy_options::overwrite_existing);
  std::string golden = readAll(sourceFile("tests/app/settings/golden.sds"));
  // An empty text here means the golden file is missing or empty, so the test stops before a
  // pointless comparison.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(readAll(written), golden);
  // The golden comparison fixes the format; this one shows that no field is lost on the way
  // through it.
  EXPECT_EQ(readBack(written), known);
}

TEST_F(SdsFiles, WrittenWithOwnerOnlyPermission)
{
  std::string file = path("perm.sds");
  // The temporary stream is closed at the end of this statement. Starting from an existing file
  // with mode 0644 shows that rewriting narrows the permissions, not just that new files get 0600.
  std::ofstream(file) << "old";
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(writeSdsFile(file, SSdsDescription()));
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The parent folder does not exist, and the failure is reported through the result.
  EXPECT_FALSE(writeSdsFile(path("missing/folder/x.sds"), SSdsDescription()));
}

TEST_F(SdsFiles, LongStrings)
{
  std::string text(300, 'x');
  std::FILE* file = std::fopen(path("long.txt").c_str(), "w");
  writeLongString(file, "serverDesc", text);
  // An empty text writes no line at all, which is why the expected text has no "empty" key.
  writeLongString(file, "empty", "");
  writeLongString(file, "short", "abc");
  // Closing flushes the buffered output; the file is read back through a separate stream.
  std::fclose(file);
  std::string expected = "serverDesc = \"" + std::string(125, 'x') + "\"\n" + "serverDesc = \"" +
                         std::string(125, 'x') + "\"\n" + "serverDesc = \"" + std::string(50, 'x') + "\"\n" +
                         "short = \"abc\"\n";
  EXPECT_EQ(readAll(path("long.txt")), expected);
  // 250 is exactly two pieces of 125, so no third, empty line may follow.
  std::string exact(250, 'y');
  file = std::fopen(path("exact.txt").c_str(), "w");
  writeLongString(file, "k", exact);
  std::fclose(file);
  EXPECT_EQ(readAll(path("exact.txt")), "k = \"" + std::string(125, 'y') + "\"\nk = \"" + std::string(125, 'y') + "\"\n");
}

TEST_F(SdsFiles, SavePresets)
{
  SSdsDescription s;
  s.m_iPreset = 0;
  s.m_bRanked = true;
  // Preset 0 writes ranked as 0 even though the record says true. The leading newline in the
  // pattern ties the key to the start of a line, so a longer key ending in the same letters cannot
  // match.
  EXPECT_NE(formatSdsText(s).find("\nranked = 0\n"), std::string::npos);
  s.m_iPreset = 2;
  applySavePreset(s);
  std::string text = formatSdsText(s);
  EXPECT_NE(text.find("\nranked = 1\n"), std::string::npos);
  // Switches are written as true or false, while flags such as ranked use 1 or 0.
  EXPECT_NE(text.find("\ntechChatAdvices = true\n"), std::string::npos);
  EXPECT_NE(text.find("\nalterVisibility = true\n"), std::string::npos);
  EXPECT_NE(text.find("\nobjectIcons = false\n"), std::string::npos);
  EXPECT_NE(text.find("\npenaltyTimeout = 30\n"), std::string::npos);
  EXPECT_NE(text.find("\nfinishMissionIfLanded = 1\n"), std::string::npos);
  // The same record moves from preset 2 to 1, so applying a preset must also clear switches that
  // the previous one had set.
  s.m_iPreset = 1;
  applySavePreset(s);
  EXPECT_FALSE(s.m_Switches[SDS_ALTER_VISIBILITY]);
  EXPECT_FALSE(s.m_Switches[SDS_TECH_CHAT_ADVICES]);
  EXPECT_TRUE(s.m_Switches[SDS_PADLOCK]);
  EXPECT_EQ(s.m_iCoalitionChangeTimeout, 10);
  EXPECT_STREQ(sdsPresetName(2), "expert");
  EXPECT_EQ(sdsPresetName(3), nullptr);
}

TEST_F(SdsFiles, DialogDefaultsForMissingKeys)
{
  m_Store->LoadFromText("[system]\nrcon_start = 1\nrcon_ip = \"10.0.0.5\"\nrcon_port = 9000\n"
                        "[account]\nlogin = \"acc\"\n");
  CFGREADER reader;
  reader.LoadFromText("preset = 7\nmaxClients = -4\nranked = 2\n");
  // These values stand in for the address and TCP port that the text above leaves out.
  SSdsNetworkDefaults defaults;
  defaults.m_sClientIP = "192.0.2.99";
  defaults.m_iTCPPort = 29000;
  SSdsDescription s;
  loadSdsDescription(reader, s, defaults);
  // The out-of-range 7 falls back to 0 rather than to the nearest valid preset, and the negative
  // client count becomes 0.
  EXPECT_EQ(s.m_iPreset, 0);
  EXPECT_EQ(s.m_iMaxClients, 0);
  EXPECT_FALSE(s.m_bRanked); // only 1 counts
  EXPECT_TRUE(s.m_bDogfight); // "mode" absent: the dialog shows dogfight
  EXPECT_EQ(s.m_iBanTimeout, 900);
  EXPECT_EQ(s.m_iLobbyTimer, 60);
  EXPECT_TRUE(s.m_bKillNotification);
  EXPECT_TRUE(s.m_bFriendlyFireReturn);
  EXPECT_TRUE(s.m_bCoalitionsBalancer);
  EXPECT_TRUE(s.m_bExternalIP);
  EXPECT_TRUE(s.m_bTacviewRecord);
  EXPECT_EQ(s.m_iIdleKickTimeout, 300);
  EXPECT_EQ(s.m_iTdmRoundTime, -1);
  EXPECT_EQ(s.m_iShutdownLoads, -1);
  EXPECT_EQ(s.m_iMaxClientPing, -1);
  EXPECT_EQ(s.m_sServerIP, "192.0.2.99");
  EXPECT_EQ(s.m_iTCPPort, 29000);
  EXPECT_FALSE(s.m_bRandomRotation); // no rotation block
  EXPECT_TRUE(s.m_Rotation.empty());
  // The eleven switches of the default-true list.
  int set = 0;
  for (bool b : s.m_Switches)
    set += b ? 1 : 0;
  EXPECT_EQ(set, 11);
  // Remote console from startup.cfg.
  EXPECT_TRUE(s.m_bRconStart);
  EXPECT_EQ(s.m_sRconIP, "10.0.0.5");
  EXPECT_EQ(s.m_iRconPort, 9000);
  // The store has no remote console login, so the account login is used; the password has no such
  // substitute and stays empty.
  EXPECT_EQ(s.m_sRconLogin, "acc");
  EXPECT_EQ(s.m_sRconPassword, "");
}

TEST_F(SdsFiles, RotationFilteredByStockWhileRanked)
{
  CFGREADER reader;
  reader.LoadFromText("ranked = 1\n[rotation]\n   file = \"Dogfight/Stock1\"\n   file = \"Dogfight/mine\"\n[end]\n");
  TStockMissionMap stock;
  // The map key is lower case while the rotation entry is mixed case, yet the entry is kept, in
  // its original spelling.
  stock["dogfight/stock1"] = SStockMission{"", "Multiplayer/Dogfight/Stock1", "Dogfight/Stock1"};
  SSdsDescription s;
  loadSdsDescription(reader, s, SSdsNetworkDefaults{}, &stock);
  EXPECT_TRUE(s.m_bRandomRotation);
  EXPECT_EQ(s.m_Rotation, (std::vector<std::string>{"Dogfight/Stock1"}));
  // Without a stock map nothing is filtered, even though the text says ranked.
  SSdsDescription unfiltered;
  loadSdsDescription(reader, unfiltered, SSdsNetworkDefaults{});
  EXPECT_EQ(unfiltered.m_Rotation.size(), 2u);
}

TEST_F(SdsFiles, BundledExampleIsInWrittenForm)
{
  std::string example = sourceFile("data/example.sds");
  SSdsDescription s;
  ASSERT_TRUE(loadSdsFile(example, s, SSdsNetworkDefaults{}));
  EXPECT_TRUE(s.m_bDogfight);
  EXPECT_EQ(s.m_sServerName, "Kalvex Example Dogfight");
  // Formatting the loaded example must reproduce the file exactly, so an edit to it that changes
  // spacing or key order fails here.
  EXPECT_EQ(formatSdsText(s), readAll(example));
}
