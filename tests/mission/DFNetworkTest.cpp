// A server runs the dogfight example as the controller starts it (8, 9, 14, 1, 3) and goes
// straight to GMS_STARTED; a game client in a process of its own hears the quorum warning, asks
// for a spawn at its side's airfield through inbox 17, makes its craft of the 720-byte record and
// reports it, leaves the craft and is told the respawn time-out.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/DFMission.h"
#include "platform/WinTime.h"
#include "tests/mission/peer/PeerCraft.h"
#include "tests/support/OnThreadWorld.h"
#include "tests/mission/peer/ClientJoin.h"

#include <gtest/gtest.h>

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
