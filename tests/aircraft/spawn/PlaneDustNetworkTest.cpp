// A dogfight server and two game clients: the first client's fighter slides on its belly over the
// ground where it spawned; its world raises dust emitters at most one per 0.2 s, and the server and
// the second player's client see the same emitters.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "effects/debris/StaticEmitter.h"
#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>

using namespace SimulationSystem;

namespace
{
// The emitters "emitters" lists, by gid, with whether each is a replica there.
std::set<std::pair<int, int>> askEmitters(CPeerProcess& client)
{
  client.send("emitters");
  std::istringstream in(client.expect("emitters ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::set<std::pair<int, int>> out;
  for (int i = 0; i < count; ++i)
  {
    int id = 0, replica = 0;
    char colon = 0;
    in >> id >> colon >> replica;
    out.insert({id, replica});
  }
  return out;
}

std::string text(const std::set<int>& ids)
{
  std::string out = std::to_string(ids.size());
  for (int id : ids)
    out += " " + std::to_string(id);
  return out;
}
} // namespace

class PlaneDustNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneDustNetwork() : TDogfightClientTest("Dust test server", 2) {}

  // The server's live emitters, by gid: the replicas, or its own (the mission's).
  std::set<int> serverEmitters(bool replicas)
  {
    std::set<int> out;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* emitter = dynamic_cast<CStaticEmitter*>(body);
            emitter && emitter->isNetworkReplica() == replicas && !emitter->getStateFlag())
          out.insert(emitter->getId());
    });
    return out;
  }

  CDataFolderScope m_Folder;
};

TEST_F(PlaneDustNetwork, ABellySlideRaisesDustAtMostEveryFifthOfASecondThatBothClientsAndTheServerSee)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Client) != -1; }, 10000));
  // Past the aircraft's first three seconds, which raise nothing.
  Sleep(3500);
  // The mission's own emitters come from the server; the client has made none yet.
  for (const auto& [id, replica] : askEmitters(m_Client))
    ASSERT_EQ(replica, 1) << id;
  // The second client may still be receiving the mission's emitters, which are the server's own.
  std::set<int> mission = serverEmitters(false);
  m_Client.send("bellyslide 40");
  ASSERT_EQ(m_Client.expect("bellyslide", 10000), "bellyslide");
  const auto start = std::chrono::steady_clock::now();

  std::set<int> own, server, other;
  for (int i = 0; i < 30; ++i)
  {
    for (const auto& [id, replica] : askEmitters(m_Client))
      if (!replica)
        own.insert(id);
    const std::set<int> missionNow = serverEmitters(false);
    mission.insert(missionNow.begin(), missionNow.end());
    // Only the owner's: the server makes short-lived emitters of its own, which its next look may
    // no longer find while the second client still shows them.
    for (const auto& [id, replica] : askEmitters(m_Second))
      if (replica && !mission.count(id) && (id & 0x3FF) == m_iIndex)
        other.insert(id);
    for (int id : serverEmitters(true))
      if ((id & 0x3FF) == m_iIndex)
        server.insert(id);
    Sleep(100);
  }
  // The others' last look may hold an emitter made after the owner's last look.
  for (const auto& [id, replica] : askEmitters(m_Client))
    if (!replica)
      own.insert(id);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every emitter made in the window was seen by its owner.
  EXPECT_GE(own.size(), 3u) << text(own);
  EXPECT_LE(double(own.size()), seconds / 0.2 + 1.0) << text(own) << " in " << seconds << " s";
  // The others see the owner's emitters as replicas.
  EXPECT_FALSE(server.empty());
  EXPECT_FALSE(other.empty());
  for (const auto* seen : {&server, &other})
    for (int id : *seen)
      EXPECT_TRUE(own.count(id)) << id << " not among " << text(own);
}
