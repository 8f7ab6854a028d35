// The processor's messages to the world on a small running mission: the console's server input
// activates one script node per case, and the running step dispatches what the node answered.
// Last, the icon and objective states of the example mission reach a client over loopback.
#include "PeerProcess.h"
#include "SetupMission.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/CommandMonitor.h"
#include "platform/WinTime.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace SimulationSystem;
using MissionManagerSpace::SWorldMessage;

namespace
{
std::string node(int id, const std::string& type, const std::string& keys)
{
  return "[MCU " + std::to_string(id) + "]\n  Type = " + type + "\n" + keys + "[end]\n";
}

// Server input "<text>" activates node target.
std::string input(int id, const std::string& text, int target)
{
  return node(id, "ServerInput", "  Text = \"" + text + "\"\n  Targets = " + std::to_string(target) + "\n");
}

// A spawner's craft (1), a craft in the world (2) that leads another (4), a player's craft (3)
// unless its entity is left out, and the nodes.
std::string script(bool slot)
{
  return object(1, 3, "Spawnee", "  AILevel = 2\n  Orientation = 0 90 0\n") + object(2, 3, "Target", "  AILevel = 2\n") +
  object(3, 3, "Slot", "  AILevel = 0\n") + object(4, 3, "Wingman", "  AILevel = 2\n  NumberInFormation = 1\n") +
  entity(101, 1) + entity(102, 2) + (slot ? entity(103, 3) : "") + entity(104, 4, "  Targets = 102\n") +
  input(401, "spawn", 301) + node(301, "Spawner", "  Objects = 101\n  Value = 7\n") + input(402, "sub", 302) +
  node(302, "Subtitle", "  Text = \"Hold on\"\n  Coalitions = 1 2\n  Duration = 8\n") + input(403, "next", 303) +
  node(303, "NextMission", "  Mission = \"Multiplayer/next.mission\"\n") + input(404, "delete", 304) +
  node(304, "Delete", "  Objects = 102\n") + input(405, "cmd", 305) +
  node(305, "Command", "  Command = 14\n  Arg1 = 3\n  Objects = 102\n") + input(406, "end", 306) +
  node(306, "MissionEnd", "") + input(407, "media", 307) +
  node(307, "Media", "  File = \"intro.ogg\"\n  Targets = 308\n") + node(308, "Media", "  MediaKind = 2\n") +
  input(408, "stop", 309) + node(309, "Media", "  MediaKind = 4\n") + input(409, "objective", 310) +
  node(310, "Objective", "  Position = 10 20 30\n  Coalition = 2\n  ObjectiveType = 3\n  IconType = 5\n") +
  input(410, "enable", 311) + node(311, "Enable", "  Objects = 312\n") +
  node(312, "Icon", "  IconId = 4\n  Enabled = false\n");
}

// Keeps the mission commands that reach its body.
class CCommandLog : public CCommandMonitor
{
public:
  CCommandLog() : CCommandMonitor(99, nullptr, GOT_NONE) {}
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override
  {
    m_Commands.push_back({code, record->m_iTarget, record->m_iCommand});
  }
  struct SEntry
  {
    std::int32_t m_iCode, m_iTarget, m_iCommand;
  };
  std::vector<SEntry> m_Commands;
};

class ScriptRelayTest : public SetupMissionTest
{
protected:
  void SetUp() override
  {
    SetupMissionTest::SetUp();
    m_pMission = load(script(m_bSlot), SNM_SERVER);
    ASSERT_NE(m_pMission, nullptr);
    // Client 3 joins and holds the one craft slot.
    joinMission(*m_pMission, 3, "Pilot");
    ASSERT_EQ(m_pMission->getPlayers().size(), 2u);
    if (!m_bSlot)
    {
      // Without craft slots the lobby gives way on the first steps.
      for (int i = 0; i < 3; ++i)
        step();
      ASSERT_EQ(m_pMission->getState(), GMS_STARTED);
      step();
      drain();
      return;
    }
    ASSERT_EQ(m_pMission->getSlotCount(), 1);
    // It takes the slot and readies; the lobby's time runs out and its craft is made.
    reserveSlot(*m_pMission, 3, 0);
    reserveSlot(*m_pMission, 3, 0);
    ASSERT_TRUE(m_pMission->isReady());
    // The controller's lobby time, short, then waited out on the wall clock.
    m_pMission->setLobbyTime(0.05f);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    step();
    ASSERT_EQ(m_pMission->getState(), GMS_STARTED_ASSIGNS);
    CGameObject* craft = createCraft();
    ASSERT_NE(craft, nullptr);
    // Only the slot holder's peer reports its craft: another peer's report changes nothing.
    reportCraftMade(*m_pMission, 5, 0, *craft);
    step();
    ASSERT_EQ(m_pMission->getState(), GMS_STARTED_ASSIGNS);
    reportCraftMade(*m_pMission, 3, 0, *craft);
    for (int i = 0; i < 3 && m_pMission->getState() != GMS_STARTED; ++i)
      step();
    ASSERT_EQ(m_pMission->getState(), GMS_STARTED);
    ASSERT_EQ(m_pMission->getSlots()[0].m_iOccupant, 1);
    step();
    drain();
  }
  void step() { m_pMission->update(0.02); }
  // The server input's node runs in the next step.
  void say(const char* text)
  {
    m_pMission->m_Sent.clear();
    m_pMission->relayServerInput(text);
    step();
  }
  std::vector<SSentMessage> sent(std::int32_t type) const
  {
    std::vector<SSentMessage> out;
    for (const SSentMessage& m : m_pMission->m_Sent)
      if (m.m_iType == type)
        out.push_back(m);
    return out;
  }
  void drain()
  {
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
  }
  std::string posted(std::int32_t type, std::int32_t* param1 = nullptr)
  {
    std::vector<SStructMessage> messages = m_World.take(type);
    std::string data;
    if (!messages.empty())
    {
      data.assign(reinterpret_cast<const char*>(messages.back().m_pData), std::size_t(messages.back().m_iSize));
      if (param1)
        *param1 = messages.back().m_iParam1;
    }
    freeAll(messages);
    return data;
  }
  CGameObject* createCraft() { return m_World.createObject(CRAFT, 0, nullptr); }

  CTestMission* m_pMission = nullptr;
  bool m_bSlot = true;
};

class ScriptRelayWithoutSlotsTest : public ScriptRelayTest
{
protected:
  ScriptRelayWithoutSlotsTest() { m_bSlot = false; }
};
} // namespace

TEST_F(ScriptRelayTest, SpawnerMakesTheCraftAndReportsItWithTheValue)
{
  EXPECT_EQ(m_pMission->findEntityObject(101), nullptr) << "held back for its spawner";
  say("spawn");
  auto* body = dynamic_cast<CPhysicsBody*>(m_pMission->findEntityObject(101));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(m_pMission->findObjectEntity(body), 101);
  EXPECT_EQ(body->getMissionObjectName(), "Spawnee");
  EXPECT_DOUBLE_EQ(body->getWorldPosition()[0], 100.0);
  ASSERT_EQ(m_pMission->getScriptMessageCount(), 1);
  const SWorldMessage& spawned = m_pMission->getScriptMessages()[0];
  EXPECT_EQ(spawned.m_iMessageId, MissionManagerSpace::MSPM_EVENT_SPAWNED);
  EXPECT_EQ(spawned.m_iEntityId, 101);
  EXPECT_EQ(spawned.m_iArg1, 7);

  EXPECT_FALSE(m_pMission->spawnMissionObject(999, 150, 1)) << "no such mission object";
  // Outside the start-up and running states nothing is spawned.
  m_pMission->finishMission();
  ASSERT_EQ(m_pMission->getState(), GMS_REPORT);
  EXPECT_FALSE(m_pMission->spawnMissionObject(2, 150, 1));
}

TEST_F(ScriptRelayTest, SubtitleGoesToEveryPlayerAndIsPostedWithItsText)
{
  say("sub");
  const std::vector<SSentMessage> subtitles = sent(21);
  ASSERT_EQ(subtitles.size(), 2u);
  EXPECT_EQ(subtitles[0].m_iTarget, 0);
  EXPECT_EQ(subtitles[1].m_iTarget, 3);
  EXPECT_EQ(subtitles[1].m_iParam1, 302);
  // The host's own copy: 28 bytes of how it shows, the coalitions 0..4, the text.
  std::int32_t id = 0;
  const std::string data = posted(0, &id);
  EXPECT_EQ(id, 302);
  ASSERT_EQ(data.size(), 28u + 5u + 8u);
  float duration = 0;
  std::memcpy(&duration, data.data(), 4);
  EXPECT_EQ(duration, 8.0f);
  EXPECT_EQ(data.substr(28, 5), std::string("\0\1\1\0\0", 5));
  EXPECT_EQ(data.substr(33), std::string("Hold on\0", 8));
}

TEST_F(ScriptRelayTest, NextMissionDeleteAndMissionEnd)
{
  say("next");
  EXPECT_EQ(posted(55), std::string("Multiplayer/next.mission\0", 25));

  CGameObject* target = m_pMission->findEntityObject(102);
  ASSERT_NE(target, nullptr);
  say("delete");
  const std::vector<SSentMessage> removals = sent(50);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].m_iTarget, target->getId() & 0x3FF);
  EXPECT_EQ(removals[0].m_iParam1, target->getId());
  EXPECT_EQ(target->getStateFlag(), 1) << "the owner marks it for removal";

  say("end");
  EXPECT_EQ(m_pMission->getState(), GMS_REPORT);
  // The same batch again while the mission is in GMS_END ends nothing: the end comes once the
  // slot's player went back to the spectators.
  m_pMission->onSetSpectator(3);
  step();
  ASSERT_EQ(m_pMission->getState(), GMS_END);
  m_pMission->pumpScriptMessages();
  EXPECT_EQ(m_pMission->getState(), GMS_END);
}

TEST_F(ScriptRelayTest, CommandsReachTheBodyAndEveryMemberOfItsGroup)
{
  auto* body = dynamic_cast<CPhysicsBody*>(m_pMission->findEntityObject(102));
  ASSERT_NE(body, nullptr);
  CCommandLog monitor;
  monitor.setMonitoredBody(body);
  body->setCommandMonitor(&monitor);

  say("cmd");
  std::vector<SSentMessage> commands = sent(6);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].m_iTarget, 0);
  EXPECT_EQ(commands[0].m_iParam1, body->getId());
  EXPECT_EQ(commands[0].m_iParam2, std::int32_t(m_pMission->getDeliverySerial()));
  ASSERT_EQ(commands[0].m_Data.size(), sizeof(SWorldMessage));
  SWorldMessage carried;
  std::memcpy(&carried, commands[0].m_Data.data(), sizeof(carried));
  EXPECT_EQ(carried.m_iMessageId, MissionManagerSpace::MSPM_CMD_ATTACK);
  EXPECT_EQ(carried.m_iArg1, 3);
  ASSERT_EQ(monitor.m_Commands.size(), 1u);
  EXPECT_EQ(monitor.m_Commands[0].m_iCode, commands[0].m_iParam2);
  EXPECT_EQ(monitor.m_Commands[0].m_iCommand, MissionManagerSpace::MSPM_CMD_ATTACK);

  // In a shared group every member hears it under its own id, at its own owner.
  auto* group = dynamic_cast<CSharedGroup*>(m_World.createObject(CGameMission::SHARED_GROUP_PATH, 0, nullptr));
  CGameObject* wingman = createCraft();
  ASSERT_NE(group, nullptr);
  ASSERT_NE(wingman, nullptr);
  const std::int32_t remote = (77 << 10) | 5;
  SGroupTable table;
  table.m_iCount = 3;
  table.m_Members[0] = {body->getId(), 0, {}};
  table.m_Members[1] = {wingman->getId(), 1, {}};
  table.m_Members[2] = {remote, 2, {}};
  group->setMembers(table);
  body->setCommandI(10000, std::uint32_t(group->getId()), 0);
  say("cmd");
  commands = sent(6);
  ASSERT_EQ(commands.size(), 3u);
  const std::int32_t serial = std::int32_t(m_pMission->getDeliverySerial());
  const std::int32_t expected[3][2] = {{0, body->getId()}, {0, wingman->getId()}, {5, remote}};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(commands[std::size_t(i)].m_iTarget, expected[i][0]);
    EXPECT_EQ(commands[std::size_t(i)].m_iParam1, expected[i][1]);
    EXPECT_EQ(commands[std::size_t(i)].m_iParam2, serial);
  }
  EXPECT_EQ(monitor.m_Commands.size(), 2u);
  body->setCommandMonitor(nullptr);
}

TEST_F(ScriptRelayTest, MediaWaitForEverySlotHolder)
{
  say("media");
  const std::vector<SSentMessage> starts = sent(17);
  ASSERT_EQ(starts.size(), 2u) << "every player";
  EXPECT_EQ(starts[1].m_iTarget, 3);
  EXPECT_EQ(starts[1].m_iParam1, 308);
  EXPECT_EQ(starts[1].m_iParam2, 2);
  // 160 bytes: the 32 bytes from offset 21 of the script message (the kind first), the file.
  ASSERT_EQ(starts[1].m_Data.size(), 160u);
  std::uint8_t expected[160] = {2};
  std::memcpy(expected + 32, "intro.ogg", 9);
  EXPECT_EQ(std::memcmp(starts[1].m_Data.data(), expected, 160), 0);
  // The host's own copy: the fields, the text and its zero.
  EXPECT_EQ(posted(1), std::string(reinterpret_cast<const char*>(expected), 32) + std::string("intro.ogg\0", 10));
  ASSERT_EQ(m_pMission->getMediaWaits().count(308), 1u);
  EXPECT_EQ(m_pMission->getMediaWaits().at(308).m_Waiting[0], 1);

  // The holder's answer ends the wait: 18 to the slot holders, the media stop to the script.
  SStructMessage done;
  done.m_iType = 20;
  done.m_iParam1 = 308;
  m_pMission->receiveMissionMessage(3, done);
  m_pMission->m_Sent.clear();
  step();
  const std::vector<SSentMessage> ends = sent(18);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].m_iTarget, 3);
  EXPECT_EQ(ends[0].m_iParam1, 308);
  EXPECT_EQ(ends[0].m_iParam2, 2);
  EXPECT_TRUE(m_pMission->getMediaWaits().empty());
  ASSERT_EQ(m_pMission->getScriptMessageCount(), 1);
  const SWorldMessage& stop = m_pMission->getScriptMessages()[0];
  EXPECT_EQ(stop.m_iMessageId, MissionManagerSpace::MSPM_EVENT_MEDIA_STOP);
  EXPECT_EQ(stop.m_iArg1, 308);
  EXPECT_EQ(stop.m_iArg2, 2);

  // Kind 4 stops every media: message 19 per wait to every player, the waits go.
  say("media");
  say("stop");
  EXPECT_EQ(sent(19).size(), 2u);
  EXPECT_TRUE(m_pMission->getMediaWaits().empty());
}

TEST_F(ScriptRelayWithoutSlotsTest, TheHostsOwnMediaEndEndsTheWait)
{
  ASSERT_EQ(m_pMission->getSlotCount(), 0);
  say("media");
  m_pMission->m_Sent.clear();
  // The simulation's command 7: the host's media ended.
  m_pMission->sendMediaDone(308);
  const std::vector<SSentMessage> ends = sent(18);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].m_iTarget, 0) << "the host itself";
  EXPECT_EQ(ends[0].m_iParam1, 308);
  std::int32_t ended = 0;
  posted(2, &ended);
  EXPECT_EQ(ended, 308) << "the host's media end for the host application";
  ASSERT_EQ(m_pMission->getScriptMessageCount(), 1);
  EXPECT_EQ(m_pMission->getScriptMessages()[0].m_iMessageId, MissionManagerSpace::MSPM_EVENT_MEDIA_STOP);
  // A media id nobody waits for ends nothing.
  m_pMission->sendMediaDone(999);
  EXPECT_EQ(m_pMission->getScriptMessageCount(), 1);
}

TEST_F(ScriptRelayTest, ObjectiveIsLoggedAndIconStatesGoOut)
{
  say("objective");
  const std::vector<SSentMessage> reached = sent(22);
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_EQ(reached[0].m_iTarget, 3) << "the slot holder";
  ASSERT_FALSE(m_World.m_Events.empty());
  const SMissionEvent& event = m_World.m_Events.back();
  EXPECT_EQ(event.m_iAType, MLE_OBJECTIVE);
  EXPECT_EQ(event.m_Objective.m_iObjective, 310);
  EXPECT_EQ(event.m_Objective.m_Position[2], 30.0);
  EXPECT_EQ(event.m_Objective.m_iCoalition, 2);
  EXPECT_EQ(event.m_Objective.m_iType, 3);
  EXPECT_EQ(event.m_Objective.m_iResult, 1);
  EXPECT_EQ(event.m_Objective.m_iIconType, 5);

  // Enabling a script node, not a world object, sends the icon and objective states.
  drain();
  say("enable");
  std::int32_t count = 0;
  posted(64, &count);
  EXPECT_EQ(count, 2);
  const std::vector<SObjectState>& states = m_pMission->getObjectStates();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].m_iObjectId, 312);
  EXPECT_EQ(states[0].m_bEnabled, 1);
  EXPECT_EQ(states[1].m_iObjectId, 310);
}

TEST_F(ScriptRelayTest, DialogAnswersReachTheScript)
{
  SStructMessage answer;
  answer.m_iType = 49;
  answer.m_iParam1 = 4;
  answer.m_iParam2 = 9;
  m_pMission->receiveMissionMessage(3, answer);
  ASSERT_EQ(m_pMission->getScriptMessageCount(), 1);
  EXPECT_EQ(m_pMission->getScriptMessages()[0].m_iMessageId, MissionManagerSpace::MSPM_EVENT_FLASH_DIALOG_ACTION);
  EXPECT_EQ(m_pMission->getScriptMessages()[0].m_iArg1, 4);
  EXPECT_EQ(m_pMission->getScriptMessages()[0].m_iArg2, 9);
  m_pMission->receiveMissionMessage(8, answer);
  EXPECT_EQ(m_pMission->getScriptMessageCount(), 1) << "not a player";
}

TEST_F(ScriptRelayTest, AGroupThatExcludesItsLeaderSwapsTheScriptIds)
{
  // The assignment step built the groups.
  ASSERT_EQ(m_pMission->getGroups().size(), 1u);
  auto* group = dynamic_cast<CSharedGroup*>(m_pMission->getGroups()[0]);
  ASSERT_NE(group, nullptr);
  // Whichever of 102 and 104 leads, a swap sends the command for 102 to 104.
  CGameObject* leader = m_pMission->findObject(group->getLeader());
  ASSERT_NE(leader, nullptr);
  CGameObject* wingman = m_pMission->findEntityObject(m_pMission->findObjectEntity(leader) == 102 ? 104 : 102);
  MissionManagerSpace::MissionScenarioProcessor* processor = m_pMission->getMissionManager()->getMSP();
  int addressed = 0;
  // A forged report of another peer swaps nothing.
  SStructMessage forged;
  forged.m_iType = CSharedGroup::GMM_MEMBER_EXCLUDED;
  forged.m_iParam1 = wingman->getId();
  forged.m_iParam2 = leader->getId();
  m_pMission->receiveMissionMessage(3, forged);
  ASSERT_EQ(processor->getObjectsByTargetId(305, &addressed, 1), 1);
  EXPECT_EQ(addressed, 102);
  // The group's own report (message 11): the command for the old leader goes to the new one.
  group->excludeMember(leader->getId());
  ASSERT_EQ(processor->getObjectsByTargetId(305, &addressed, 1), 1);
  EXPECT_EQ(addressed, 104);
}

namespace
{
class ObjectStatesNetworkTest : public ::testing::Test
{
protected:
  void TearDown() override { stopLoopbackServer(m_World); }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
};
} // namespace

TEST_F(ObjectStatesNetworkTest, IconAndObjectiveStatesReachTheClientOverLoopback)
{
  ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
  const int port = startLoopbackServer(m_World, "States test server");
  ASSERT_NE(port, 0);
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
  ASSERT_TRUE(m_World.requestLoadMission(&record));
  m_World.requestStartMission();
  CPeerProcess client;
  ASSERT_TRUE(client.start(MISSION_CLIENT));
  client.send("connect 127.0.0.1:" + std::to_string(port));
  ASSERT_FALSE(client.expect("connected ", 15000).empty());
  ASSERT_FALSE(client.expect("mission", 10000).empty());

  // The example's icon 216 starts disabled; the host enables it and sends the states.
  const std::string expected = "states 2 216:1 213:1 node 216:1 node 213:1";
  std::string seen;
  for (int attempt = 0; attempt < 100 && seen != expected; ++attempt)
  {
    const int saved = m_World.beginPause();
    CGameMission* mission = m_World.getMission();
    if (auto* icon = dynamic_cast<MissionManagerSpace::MCUObject*>(mission->getMissionManager()->getObjectByID(216)))
      icon->setEnabled(true);
    mission->broadcastObjectStates();
    m_World.endPause(saved);
    Sleep(50);
    client.send("states");
    seen = client.expect("states ");
  }
  EXPECT_EQ(seen, expected);
  std::vector<SStructMessage> posted = m_World.take(64);
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted[0].m_iParam1, 2);
  freeAll(posted);
  client.send("quit");
}

TEST(ScriptRelayConsole, TheExamplesBeginShowsItsSubtitleAndTheConsolesEndEndsIt)
{
  CDataFolderScope folder;
  CMissionWorld world;
  ASSERT_TRUE(startServerMission(world, writeSlotMission(COOP_MISSION, 0)));
  CGameMission* mission = world.getMission();
  // The mission begin reaches the script in the first running step; its subtitle comes back.
  world.passFrame();
  std::vector<SStructMessage> subtitles = world.take(0);
  ASSERT_EQ(subtitles.size(), 1u);
  const std::string text(reinterpret_cast<const char*>(subtitles[0].m_pData) + 33);
  EXPECT_EQ(text, "Hold the bridge and bring the train home.");
  freeAll(subtitles);

  // The remote console's "serverinput end" (inbox 40) runs the mission end node.
  const char end[] = "end";
  ASSERT_TRUE(world.postMessage(40, sizeof(end), end));
  for (int i = 0; i < 3 && mission->getState() == GMS_STARTED; ++i)
    world.passFrame();
  EXPECT_GE(mission->getState(), GMS_REPORT);
  closeServerMission(world);
}
