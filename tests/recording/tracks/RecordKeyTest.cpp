// The "Record" key on the bundled cooperative mission: SIGUSR1 starts and stops recordings,
// which never overwrite earlier ones, also after the mission is loaded again.
#include "BundledMission.h"

#include "app/settings/DifficultySettings.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/registry/CommonSettings.h"
#include "recording/tracks/RecorderFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
using RecordKey = CBundledMission;
} // namespace

TEST_F(RecordKey, SigusrOneStartsAndStopsRecordingsUnderNewNames)
{
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  EXPECT_TRUE(exists("track00.trk"));
  EXPECT_TRUE(waitFor([&] { return exists("track00/camera.tc"); }));
  EXPECT_TRUE(exists("track00/example.mission"));
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->getTick() >= 3; }));
  ASSERT_TRUE(press(false));

  const std::vector<std::uint8_t> bytes = readAll(m_Dir.file("track00.trk"));
  ASSERT_GT(bytes.size(), 168u);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 4), 12u);
  EXPECT_GE(fieldAt<std::uint32_t>(bytes, 8), 3u);
  EXPECT_EQ(fieldAt<std::uint8_t>(bytes, 12), 3u);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 16), 168u);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 21), "example.mission");
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, 164), 1942u) << "the mission's year";
  const std::vector<std::uint8_t> camera = readAll(m_Dir.file("track00/camera.tc"));
  ASSERT_EQ(camera.size() >= 20, true);
  EXPECT_EQ(fieldAt<std::uint32_t>(camera, 8), fieldAt<std::uint32_t>(bytes, 8));

  ASSERT_TRUE(press(true));
  EXPECT_TRUE(exists("track01.trk"));
  EXPECT_TRUE(waitFor([&] { return exists("track01/camera.tc"); }));
  ASSERT_TRUE(press(false));

  m_World.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0);
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  EXPECT_TRUE(exists("track02.trk"));
  ASSERT_TRUE(press(false));
  EXPECT_EQ(readAll(m_Dir.file("track00.trk")), bytes) << "an earlier track is never overwritten";
}

TEST_F(RecordKey, ForbiddenRecordingIgnoresTheKeyAndStopsARunningOne)
{
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  ASSERT_TRUE(m_World.postMessage(12, 0, nullptr));
  ASSERT_TRUE(waitFor([&] { return !m_World.getTrackRecorder()->isOpen(); }));
  std::raise(SIGUSR1);
  // Time for several frames: the press is taken and refused.
  Sleep(200);
  EXPECT_FALSE(m_World.getTrackRecorder()->isOpen());
  EXPECT_FALSE(exists("track01.trk"));
}

TEST_F(RecordKey, TacviewSwitchAlsoWritesAnAcmiFileTheCheckerAccepts)
{
  // As the server starts: the bundled startup.cfg, then the SDS with its TacviewRecord switch.
  // The world, which outlives the test's body, keeps reading the records it bound (the camera
  // settings every frame): the store stays for the program's length.
  static CCommonSettings store;
  ASSERT_TRUE(store.Load("startup.cfg"));
  CCommonSettings* saved = g_pCommonSettings;
  g_pCommonSettings = &store;
  CFGREADER sds;
  sds.LoadFromText("TacviewRecord = true\n");
  SDifficultySettings difficulty;
  difficulty.applyPreset(1);
  difficulty.readFromSds(sds);
  m_World.setDifficulty(difficulty);
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->getTick() >= 25; }));
  ASSERT_TRUE(press(false));
  g_pCommonSettings = saved;

  const std::string acmi = m_Dir.file("track00.acmi");
  const std::vector<std::uint8_t> bytes = readAll(acmi);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("FileType=text/acmi/tacview\nFileVersion=2.1\n0,ReferenceTime=1942-", 0), 0u) << text;
  EXPECT_NE(text.find("Z\n0,RecordingTime="), std::string::npos);
  const std::string command = std::string("python3 ") + ACMI_CHECKER + " " + acmi;
  EXPECT_EQ(std::system(command.c_str()), 0) << text;
  // A server has no side of its own: each coalition is drawn in its own colour.
  std::map<std::string, std::set<std::string>> colours;
  const std::regex full(",Coalition=([^,]*),Color=([A-Za-z]+)\n");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), full); it != std::sregex_iterator(); ++it)
    colours[(*it)[1]].insert((*it)[2]);
  EXPECT_EQ(colours["Allies"], std::set<std::string>{"Red"}) << text;
  EXPECT_EQ(colours["Axis"], std::set<std::string>{"Blue"}) << text;
}
