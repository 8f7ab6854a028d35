// A server runs the example cooperative mission as the controller starts it (8, 9, 14, 1, 3);
// a game client in a process of its own joins, takes a slot, readies and leaves.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "app/settings/ServerDesc.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/registry/CommonSettings.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "platform/WinTime.h"
#include "tests/mission/peer/ClientJoin.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{

class MissionNetworkTest : public ::testing::Test
{
protected:
  void TearDown() override { stopLoopbackServer(m_World); }

  // slots: the craft slots of a copy of the example that the server runs (negative: the example's own).
  void startServer(int slots = -1, const char* userId = "", const char* mission = COOP_MISSION, bool dogfight = false)
  {
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_World.setUserId(userId);
    m_iPort = startLoopbackServer(m_World, "Mission test server");
    ASSERT_NE(m_iPort, 0);
    m_sMission = slots >= 0 ? writeSlotMission(mission, slots) : mission;
    const SMissionRecord record = makeRecord(m_sMission.c_str(), SNM_SERVER, dogfight);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    ASSERT_EQ(m_World.getMission()->getSlotCount(), slots >= 0 ? slots : 6);
    m_World.setLobbyTime(m_iLobbyMs);
    m_World.requestStartMission();
  }

  // Starts a client that joins as user id u<n> named Pilot<n>; its net index, or -1.
  // The client loads the server's mission.
  int startClient(CPeerProcess& client, int n)
  {
    if (!client.start(MISSION_CLIENT))
      return -1;
    return joinLoopbackServer(client, "u" + std::to_string(n), "Pilot" + std::to_string(n), m_iPort, m_sMission);
  }

  std::vector<SPlayerRecord> players()
  {
    std::vector<SPlayerRecord> list;
    m_World.copyMissionState(nullptr, &list);
    return list;
  }
  // Runs the server's held frames (holdFrames) until its mission made steps more steps.
  bool runSteps(std::uint32_t steps)
  {
    const std::uint32_t target = m_World.getMission()->getStateTicks() + steps;
    for (std::uint32_t i = 0; i < steps; ++i)
      stepHeldFrame(m_World);
    return m_World.getMission()->getStateTicks() == target;
  }

  CDataFolderScope m_Folder;
  std::string m_sMission;
  // Mission logs go to a scratch folder, not into the data tree.
  CLogSettings m_Logs;
  TOnThreadWorld<CMissionWorld> m_World;
  int m_iPort = 0;
  int m_iLobbyMs = 300;
};
} // namespace

TEST_F(MissionNetworkTest, AClientJoinsTakesASlotReadiesAndLeaves)
{
  startServer();
  ASSERT_EQ(m_World.getMission()->getState(), GMS_LOBBY);
  CPeerProcess client;
  ASSERT_TRUE(client.start(MISSION_CLIENT));
  client.send("connect 127.0.0.1:" + std::to_string(m_iPort));
  const std::string connected = client.expect("connected ", 15000);
  ASSERT_FALSE(connected.empty());
  const int index = std::stoi(connected.substr(10));
  EXPECT_GT(index, 0);
  ASSERT_FALSE(client.expect("mission", 10000).empty());

  // The join reaches the host's list with the connection's id.
  ASSERT_TRUE(waitFor([&] { return players().size() == 2; }));
  EXPECT_EQ(players()[1].m_iClientId, index);
  EXPECT_EQ(players()[1].m_fRating, -1.0f);

  // The player-state packets carry the example's six player crafts as free slots.
  const std::string slots = "slots 6 -1:3:103 -1:4:104 -1:5:105 -1:6:106 -1:7:107 -1:8:108";
  EXPECT_TRUE(waitFor([&] {
    client.send("slots");
    return client.expect("slots ") == slots;
  }));

  // Slot 1, then ready: the lobby time runs out and the host asks the client for its craft.
  client.send("slot 1");
  ASSERT_FALSE(client.expect("sent").empty());
  client.send("slot 1");
  ASSERT_FALSE(client.expect("sent").empty());
  EXPECT_EQ(client.expect("message 2 4 0", 10000), "message 2 4 0");
  ASSERT_TRUE(waitFor([&] { return m_World.getMission()->getState() != GMS_LOBBY; }));

  // The client leaves: its record goes and its slot is free again.
  client.send("quit");
  ASSERT_TRUE(waitFor([&] {
    int saved = m_World.beginPause();
    const bool gone = m_World.getMission()->getPlayers().size() == 1 && m_World.getMission()->getSlots()[1].m_iOccupant == -1;
    m_World.endPause(saved);
    return gone;
  }));
}

TEST_F(MissionNetworkTest, IdlePlayersAreWarnedAndKickedAfterTheTimeout)
{
  startServer(0);
  holdFrames(m_World);
  SServerDesc rules;
  rules.m_iIdleKickTimeout = 40;
  m_World.setServerSettings(rules);
  CTestPlane idle((7 << 10) | 3, &m_World);
  CTestPlane moving((8 << 10) | 5, &m_World);
  moving.m_Velocity = Vec3f{2, 0, 0};
  CTestPlane host(9 << 10, &m_World);
  int saved = m_World.beginPause();
  for (auto [client, name] : {std::pair{3, "Idle"}, std::pair{5, "Moving"}})
  {
    SPlayerRecord record;
    std::strcpy(record.m_sName, name);
    SStructMessage join;
    join.m_iType = GMM_JOIN;
    join.m_pData = reinterpret_cast<std::uint8_t*>(&record);
    join.m_iSize = sizeof(record);
    m_World.getMission()->receiveMissionMessage(client, join);
  }
  m_World.join(&idle);
  m_World.join(&moving);
  m_World.join(&host);
  m_World.endPause(saved);
  systemNotices(m_World);
  // Simulated time runs with the frames the test steps, a second at a time.
  std::vector<std::string> texts;
  for (int second = 0; second < 60 && texts.size() < 4; ++second)
  {
    ASSERT_TRUE(runSteps(50));
    for (const std::string& text : systemNotices(m_World))
      if (text != "sysServerOverloaded")
        texts.push_back(text);
  }
  // The kick repeats until the player is gone; the first one counts.
  texts.resize(std::min<std::size_t>(texts.size(), 4));
  EXPECT_EQ(texts, (std::vector<std::string>{"sysIdlePlayerWarning;Idle;30", "sysIdlePlayerWarning;Idle;20",
                                             "sysIdlePlayerWarning;Idle;10", "sysPilotKicked;Idle"}));
  saved = m_World.beginPause();
  m_World.leave(&host);
  m_World.leave(&moving);
  m_World.leave(&idle);
  m_World.endPause(saved);
}

TEST_F(MissionNetworkTest, ANewAircraftStartsTheIdleTimeAgain)
{
  startServer(0);
  holdFrames(m_World);
  SServerDesc rules;
  rules.m_iIdleKickTimeout = 40;
  m_World.setServerSettings(rules);
  CTestPlane wreck((7 << 10) | 3, &m_World);
  CTestPlane respawned((8 << 10) | 3, &m_World);
  int saved = m_World.beginPause();
  joinMission(*m_World.getMission(), 3, "Idle");
  m_World.join(&wreck);
  m_World.endPause(saved);
  // 25 s in the wreck, then the player leaves it and spawns again.
  ASSERT_TRUE(runSteps(25 * 50));
  saved = m_World.beginPause();
  m_World.leave(&wreck);
  m_World.join(&respawned);
  m_World.endPause(saved);
  systemNotices(m_World);
  std::vector<std::pair<int, std::string>> texts;
  for (int second = 1; second <= 60 && texts.size() < 4; ++second)
  {
    ASSERT_TRUE(runSteps(50));
    for (const std::string& text : systemNotices(m_World))
      if (text != "sysServerOverloaded")
        texts.emplace_back(second, text);
  }
  // Warned 10 s after the spawn with 30 s left, kicked 40 s after the spawn.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0].second, "sysIdlePlayerWarning;Idle;30");
  EXPECT_NEAR(texts[0].first, 10, 2);
  EXPECT_EQ(texts[3].second, "sysPilotKicked;Idle");
  EXPECT_NEAR(texts[3].first, 40, 2);
  saved = m_World.beginPause();
  m_World.leave(&respawned);
  m_World.endPause(saved);
}

TEST_F(MissionNetworkTest, ThreeOfFiveClientsVoteTheFifthOut)
{
  m_iLobbyMs = 600000; // the votes happen in the lobby
  startServer(5, "host-account");
  CPeerProcess clients[5];
  for (int n = 0; n < 5; ++n)
  {
    ASSERT_GT(startClient(clients[n], n + 1), 0) << n;
    clients[n].send("slot " + std::to_string(n));
    ASSERT_FALSE(clients[n].expect("sent").empty());
    clients[n].send("slot " + std::to_string(n));
    ASSERT_FALSE(clients[n].expect("sent").empty());
  }
  // The host's "ready" only says every held slot is ready: a client whose slot requests are still
  // on their way holds none. The next eligibility refresh clears the tallies of a record outside
  // the play states while its voters stay recorded, so everyone plays before anyone votes.
  ASSERT_TRUE(waitFor([&] {
    std::vector<SPlayerRecord> list = players();
    return list.size() == 6 && m_World.getMission()->isReady() &&
           std::all_of(list.begin() + 1, list.end(), [](const SPlayerRecord& player) { return player.m_iState == 1; });
  }));
  systemNotices(m_World);

  // Votes against the server's own record change nothing.
  for (int n = 0; n < 4; ++n)
  {
    clients[n].send("kickvote host-account");
    ASSERT_FALSE(clients[n].expect("sent").empty());
  }
  // Three of the five ready players (e = 5) vote the fifth out.
  for (int n = 0; n < 3; ++n)
  {
    clients[n].send("kickvote u5");
    ASSERT_FALSE(clients[n].expect("sent").empty());
  }
  std::vector<std::string> texts;
  ASSERT_TRUE(waitFor([&] {
    for (const std::string& text : systemNotices(m_World))
      texts.push_back(text);
    return std::count(texts.begin(), texts.end(), "sysPilotKicked;Pilot5") > 0;
  })) << ::testing::PrintToString(texts);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "sysKickVote;Pilot" + std::to_string(n) + ";Pilot5"), 1) << n;
  // Until the hub has dropped it, every evaluation kicks the target again.
  EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& text) {
    return text.rfind("sysPilotKicked;", 0) == 0 && text != "sysPilotKicked;Pilot5";
  }));
  ASSERT_TRUE(waitFor([&] { return players().size() == 5; }));
  const std::vector<SPlayerRecord> left = players();
  EXPECT_EQ(left[0].m_iClientId, 0);
  for (const SPlayerRecord& player : left)
    EXPECT_STRNE(player.m_sName, "Pilot5");
  for (CPeerProcess& client : clients)
    client.send("quit");
}

TEST_F(MissionNetworkTest, ChatLinesAreFiledUnderTheSendersPlayerName)
{
  const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("kalvex_chatnet_" + std::to_string(::getpid()));
  CCommonSettings settings;
  settings.LoadFromText("[system]\nchatlog = 1\nchatlog_folder = \"" + folder.string() + "/\"\n");
  CCommonSettings* saved = g_pCommonSettings;
  g_pCommonSettings = &settings;
  startServer();
  CPeerProcess client;
  ASSERT_GT(startClient(client, 1), 0);
  EXPECT_EQ(client.expect("chat sysPilotConnected;Pilot1", 10000), "chat sysPilotConnected;Pilot1");
  client.send("chat admin hello there");
  ASSERT_FALSE(client.expect("sent").empty());

  // Each cut closes a part, which brings its lines to the disk.
  std::string filed;
  const bool found = waitFor([&] {
    m_World.postMessage(42, 0, nullptr);
    Sleep(50);
    filed.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
      std::ifstream in(entry.path());
      filed += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return filed.find("]: hello there") != std::string::npos;
  });
  g_pCommonSettings = saved;
  EXPECT_TRUE(found) << filed;
  EXPECT_NE(filed.find("[\"Pilot1\" COALITION 0 TO ALL]: hello there\n"), std::string::npos) << filed;
  EXPECT_EQ(filed.find("admin"), std::string::npos) << filed;
  client.send("quit");
  std::filesystem::remove_all(folder);
}

namespace
{
// A vehicle of the server with a damage component, resting until a hit wakes it.
class CRestingTarget : public CPhysicsBody, public CDamage
{
public:
  explicit CRestingTarget(IObjectWorld* world) : CPhysicsBody(0x7C00, 0, world, GOT_VEHICLE)
  {
    m_Frozen = 1;
    initFromConfig(nullptr, this);
  }
  CDamage* getDamage() override { return this; }
  void unfreeze() override
  {
    ++m_iWakes;
    CPhysicsBody::unfreeze();
  }
  std::atomic<int> m_iWakes{0};
};
} // namespace

TEST_F(MissionNetworkTest, AClientsHitReachesTheServerAsMessage12AndAForgedShooterChangesNothing)
{
  startServer();
  CPeerProcess client;
  const int index = startClient(client, 1);
  ASSERT_GT(index, 0);
  CRestingTarget target(&m_World);
  int saved = m_World.beginPause();
  const std::uint32_t type = m_World.getFactory()->getTypePaths().begin()->first;
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    m_World.addObject(&target, true);
  }
  m_World.endPause(saved);

  // Shooter object ids carry their owner's net index in the low 10 bits.
  const std::string where = " " + std::to_string(type) + " 1200.25 1.5 999.75 ";
  client.send("hit " + std::to_string(target.getId()) + where + std::to_string((0x40 << 10) | (index + 1)));
  ASSERT_FALSE(client.expect("sent").empty());
  client.send("hit " + std::to_string(target.getId()) + where + std::to_string((0x40 << 10) | index));
  ASSERT_FALSE(client.expect("sent").empty());
  EXPECT_TRUE(waitFor([&] { return target.m_iWakes.load() > 0; }));
  Sleep(100);
  EXPECT_EQ(target.m_iWakes.load(), 1);

  saved = m_World.beginPause();
  EXPECT_EQ(target.getLastHitter(), (0x40 << 10) | index);
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    m_World.unregisterObject(&target);
  }
  m_World.endPause(saved);
  client.send("quit");
}

TEST_F(MissionNetworkTest, OnTheDogfightMissionAClientReceivesTheRadarPictureEvery50StepsOnceCraftsFly)
{
  startServer(0, "", DOGFIGHT_MISSION, true);
  CPeerProcess client;
  ASSERT_GT(startClient(client, 1), 0);
  auto radar = [&] {
    client.send("radar");
    return client.expect("radar");
  };
  auto steps = [&] { return m_World.getMission()->getStateTicks(); };
  // The world runs on the wall clock: 50 steps a second.
  auto run = [&](std::uint32_t count) {
    const std::uint32_t until = steps() + count;
    return waitFor([&] { return steps() >= until; });
  };
  ASSERT_TRUE(run(120));
  ASSERT_EQ(m_World.getMission()->getState(), GMS_STARTED);
  // Without crafts no picture goes out.
  EXPECT_EQ(radar(), "radar 0 0");

  CTestCraft craft((3 << 10) | 0, &m_World);
  craft.m_Velocity = SimulationSystem::Vec3f{80, 0, 0};
  int saved = m_World.beginPause();
  m_World.join(&craft);
  m_World.endPause(saved);
  const std::string id = std::to_string(craft.getId());
  std::vector<std::string> seen;
  for (int picture = 0; picture < 3; ++picture)
  {
    std::string line;
    ASSERT_TRUE(waitFor([&] {
      line = radar();
      return line != (seen.empty() ? "radar 0 0" : seen.back());
    }));
    seen.push_back(line);
  }
  // One packet a picture, each with the next counter; the craft's samples are 50 steps apart.
  ASSERT_EQ(seen.size(), 3u);
  std::vector<int> counters, senderSteps;
  for (const std::string& line : seen)
  {
    std::istringstream in(line);
    std::string word, track;
    int counter = 0, tracks = 0;
    in >> word >> counter >> tracks >> track;
    EXPECT_EQ(tracks, 1) << line;
    EXPECT_EQ(track.substr(0, id.size() + 1), id + ":") << line;
    counters.push_back(counter);
    senderSteps.push_back(std::stoi(track.substr(id.size() + 1)));
  }
  EXPECT_EQ(counters[1], counters[0] + 1);
  EXPECT_EQ(counters[2], counters[1] + 1);
  EXPECT_EQ(senderSteps[1] - senderSteps[0], 50);
  EXPECT_EQ(senderSteps[2] - senderSteps[1], 50);
  EXPECT_EQ((senderSteps[0] - 1) % 50, 0);

  saved = m_World.beginPause();
  m_World.leave(&craft);
  m_World.endPause(saved);
}

TEST_F(MissionNetworkTest, AClientReceivesTheMapIconsEvery250Steps)
{
  // Without craft slots the lobby gives way at once (the dogfight rules' own start comes with them).
  startServer(0, "", DOGFIGHT_MISSION);
  CPeerProcess client;
  // The server's frames run at real pace while the client joins; then its pause holds them, and
  // the test counts the steps it runs.
  ASSERT_GE(startClient(client, 1), 0);
  holdFrames(m_World);
  auto icons = [&] {
    client.send("icons");
    return client.expect("icons ");
  };
  auto lists = [&] { return std::stoi(icons().substr(6)); };
  // The first list comes with the first running steps.
  std::string first;
  for (int second = 0; second < 30 && first.empty(); ++second)
  {
    ASSERT_TRUE(runSteps(50));
    Sleep(50);
    if (const std::string text = icons(); text.rfind("icons 0 ", 0) != 0)
      first = text;
  }
  ASSERT_FALSE(first.empty());
  // The red and the blue field with their call signs, three flags with their radius.
  EXPECT_NE(first.find(" 16:769:0"), std::string::npos) << first;
  EXPECT_NE(first.find(" 16:1794:0"), std::string::npos) << first;
  EXPECT_NE(first.find(" 17:0:600"), std::string::npos) << first;

  // Ten steps after a list (the frames after a send carry it out), 239 steps bring none; the
  // step after them brings the next.
  while ((m_World.getMission()->getStateTicks() - 1) % CGameMission::MAP_ICON_STEPS != 10)
    ASSERT_TRUE(runSteps(1));
  Sleep(300);
  const int before = lists();
  ASSERT_TRUE(runSteps(CGameMission::MAP_ICON_STEPS - 11));
  Sleep(300);
  EXPECT_EQ(lists(), before);
  ASSERT_TRUE(runSteps(10));
  EXPECT_TRUE(waitFor([&] { return lists() == before + 1; }, 5000));
  client.send("quit");
}
