// A server runs the dogfight example as the controller starts it (8, 9, 14, 1, 3) and goes
// straight to GMS_STARTED; a game client in a process of its own hears the quorum warning, asks
// for a spawn at its side's airfield through inbox 17, makes its craft of the 720-byte record and
// reports it, leaves the craft and is told the respawn time-out.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/DFMission.h"
#include "mission/SpawnRequestManager.h"
#include "platform/WinTime.h"
#include "tests/mission/peer/PeerCraft.h"
#include "tests/support/OnThreadWorld.h"
#include "tests/mission/peer/ClientJoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
void registerServerClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CPlane", new CNetCreator<CPeerCraft>);
}

// The client's own process answers later than the world's thread on a loaded machine.
bool waitLong(const std::function<bool()>& done)
{
  return waitFor(done, 15000);
}
} // namespace

TEST(DFNetwork, AClientSpawnsAtItsSidesAirfieldAndIsToldTheRespawnTimeOut)
{
  CDataFolderScope folder;
  CLogSettings logs;
  CGameObjectFactory::setClassTable(&registerServerClasses);
  TOnThreadWorld<CMissionWorld> world;
  SServerDesc rules;
  rules.m_iRespawnTimeout = 60;
  rules.m_iRoundTime = -1;
  // No quorum until the client is in: its first check then falls after the join.
  rules.m_iCtfQuorum = 0;
  const int port = startDogfightServer(world, rules, "Dogfight test server");
  ASSERT_NE(port, 0);
  auto* mission = dynamic_cast<CDFMission*>(world.getMission());
  ASSERT_NE(mission, nullptr);

  CPeerProcess client;
  ASSERT_TRUE(client.start(MISSION_CLIENT));
  const int index = joinLoopbackServer(client, "u1", "Pilot1", port, "dogfight");
  ASSERT_GE(index, 0);
  // The controller's rules with the quorum of two; it is checked every 500 frames (10 s).
  rules.m_iCtfQuorum = 2;
  world.setServerSettings(rules);
  EXPECT_EQ(client.expect("chat sysQuorumNotAchieved", 25000), "chat sysQuorumNotAchieved");

  // The red side, then its airfield's first entry.
  client.send("coalition 1");
  ASSERT_FALSE(client.expect("sent").empty());
  auto player = [&] {
    std::vector<SPlayerRecord> list;
    world.copyMissionState(nullptr, &list);
    for (const SPlayerRecord& p : list)
      if ((p.m_iClientId & 0x3FF) == index)
        return p;
    return SPlayerRecord{};
  };
  ASSERT_TRUE(waitLong([&] { return player().m_iCoalition == 1; }));
  std::int32_t fieldId = -1;
  std::int32_t revision = 0;
  world.onThread([&] {
    for (CPhysicsBody* body : world.getBodies())
      if (auto* field = dynamic_cast<CAirfield*>(body); field && field->getCoalition() == 1)
      {
        fieldId = field->getId();
        revision = field->getChangeCounter();
      }
  });
  ASSERT_NE(fieldId, -1);
  const std::string spawn = "spawn " + std::to_string(fieldId) + " " + std::to_string(revision) + " 0 0";
  client.send(spawn);
  ASSERT_FALSE(client.expect("sent").empty());
  EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
  // The whole record, nothing of the server's memory in the bytes the airfield leaves.
  EXPECT_EQ(client.expect("record "), "record 720 0");
  EXPECT_EQ(client.expect("craft"), "craft");

  // The spawn report puts the player in the game; the server mirrors the craft for the script.
  ASSERT_TRUE(waitLong([&] { return player().m_iState == 3; }));
  EXPECT_EQ(player().m_iCoalition, 1);
  EXPECT_EQ(mission->getSpawnTag(index), fieldId);
  bool mirrored = false;
  EXPECT_TRUE(waitLong([&] {
    world.onThread([&] {
      for (CPhysicsBody* body : world.getBodies())
        if (body && (body->getId() & 0x3FF) == index && body->getObjectType() == GOT_PLANE)
          if (const std::int32_t entity = mission->findObjectEntity(body))
            mirrored = dynamic_cast<MissionManagerSpace::MCU_TR_Entity*>(
                         mission->getMissionManager()->getObjectByID(entity)) != nullptr;
    });
    return mirrored;
  }));

  // Out of the craft, a new request within the respawn time-out: code 4 and the seconds left.
  client.send("leave");
  ASSERT_FALSE(client.expect("sent").empty());
  ASSERT_TRUE(waitLong([&] { return player().m_iState == 0; }));
  // A client in a craft sends no request, and its replica hears of the new state with a later
  // packet: the request goes again until it is answered.
  std::string reply;
  for (int attempt = 0; attempt < 30 && reply.empty(); ++attempt)
  {
    world.onThread([&] { revision = dynamic_cast<CAirfield*>(world.getObject(fieldId))->getChangeCounter(); });
    client.send("spawn " + std::to_string(fieldId) + " " + std::to_string(revision) + " 0 0");
    reply = client.expect("message 36 2 ", 1000);
  }
  EXPECT_EQ(reply, "message 36 2 4");
  const std::string value = client.expect("value ");
  ASSERT_FALSE(value.empty());
  const double left = std::stod(value.substr(6));
  EXPECT_GT(left, 0.0);
  EXPECT_LT(left, 60.0);
  client.send("quit");
  stopLoopbackServer(world);
}

// A mission ended by force waits for its final report: a client that joins then and asks for a
// craft is refused at once, while the mission still ends, and takes its craft in the next mission,
// which the same world loads as the controller's rotation does.
TEST(DFNetwork, ASpawnAskedWhileTheMissionEndsIsRefusedAndTheNextMissionGrantsIt)
{
  CDataFolderScope folder;
  CLogSettings logs;
  CGameObjectFactory::setClassTable(&registerServerClasses);
  TOnThreadWorld<CMissionWorld> world;
  SServerDesc rules;
  rules.m_iRoundTime = -1;
  rules.m_iCtfQuorum = 0;
  const int port = startDogfightServer(world, rules, "Rotation test server");
  ASSERT_NE(port, 0);
  world.onThread([&] { world.getMission()->finishMission(); });
  auto ending = [&] {
    std::int32_t state = GMS_IDLE;
    world.onThread([&] { state = world.getMission()->getState(); });
    return state >= GMS_REPORT;
  };
  ASSERT_TRUE(ending());
  auto redField = [&](std::int32_t& id, std::int32_t& revision) {
    world.onThread([&] {
      for (CPhysicsBody* body : world.getBodies())
        if (auto* field = dynamic_cast<CAirfield*>(body); field && field->getCoalition() == 1)
        {
          id = field->getId();
          revision = field->getChangeCounter();
        }
    });
    return "spawn " + std::to_string(id) + " " + std::to_string(revision) + " 0 0";
  };
  std::int32_t fieldId = -1;
  std::int32_t revision = 0;

  {
    CPeerProcess late;
    ASSERT_TRUE(late.start(MISSION_CLIENT));
    const int lateIndex = joinLoopbackServer(late, "u1", "Pilot1", port, "dogfight");
    ASSERT_GE(lateIndex, 0);
    // The client's own mission is not in play: its first request is refused at once.
    late.send(redField(fieldId, revision));
    ASSERT_FALSE(late.expect("sent").empty());
    late.send("spawnstatus");
    EXPECT_EQ(late.expect("spawnstatus "), "spawnstatus 11 1");
    // One that reaches the server while it ends, for a place the airfield still has, is refused
    // there too: no craft is made for a mission that is over.
    world.onThread([&] {
      SSpawnRequest request{lateIndex, 0, fieldId, 7, 0, revision};
      SStructMessage message;
      message.m_iType = CDFMission::DFM_SPAWN_REQUEST;
      message.m_pData = reinterpret_cast<std::uint8_t*>(&request);
      message.m_iSize = sizeof(request);
      world.getMission()->receiveMissionMessage(lateIndex, message);
    });
    EXPECT_EQ(late.expect("message 36 7 ", 10000), "message 36 7 11");
    EXPECT_TRUE(ending());
    late.send("quit");
  }

  // The rotation's stop and the next load, on the same port.
  world.requestHalt();
  world.leaveMission();
  world.requestStopMission();
  world.requestDisconnect();
  world.requestClientUninit();
  world.requestServerStop();
  SServerBlock block{};
  block.m_iTcpPort = port;
  block.m_iMaxClients = 8;
  std::strcpy(block.m_sListenAddress, "127.0.0.1");
  std::strcpy(block.m_sServerName, "Rotation test server");
  ASSERT_TRUE(world.requestServerStart(&block));
  ASSERT_TRUE(world.requestClientInit());
  SConnectRecord connect{};
  std::snprintf(connect.m_sServerAddress, sizeof(connect.m_sServerAddress), "127.0.0.1:%i", port);
  ASSERT_TRUE(world.requestConnect(&connect));
  const SMissionRecord record = makeRecord(::DOGFIGHT_MISSION, SNM_SERVER, true);
  ASSERT_TRUE(world.requestLoadMission(&record));
  world.requestStartMission();
  ASSERT_TRUE(waitLong([&] { return world.getMission() && world.getMission()->getState() == GMS_STARTED; }));

  CPeerProcess client;
  ASSERT_TRUE(client.start(MISSION_CLIENT));
  const int index = joinLoopbackServer(client, "u1", "Pilot1", port, "dogfight");
  ASSERT_GE(index, 0);
  client.send("coalition 1");
  ASSERT_FALSE(client.expect("sent").empty());
  ASSERT_TRUE(waitLong([&] {
    std::vector<SPlayerRecord> list;
    world.copyMissionState(nullptr, &list);
    return std::any_of(list.begin(), list.end(),
                       [&](const SPlayerRecord& p) { return (p.m_iClientId & 0x3FF) == index && p.m_iCoalition == 1; });
  }));
  client.send(redField(fieldId, revision));
  ASSERT_FALSE(client.expect("sent").empty());
  EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(client.expect("craft"), "craft");
  client.send("quit");
  stopLoopbackServer(world);
}
