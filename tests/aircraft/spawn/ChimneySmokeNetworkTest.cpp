// The dogfight example's chimney smoke over loopback: the mission's begin starts it with command 48
// on the server, whose emitter loops round its eight seconds while both players' machines show it
// running; the console's "smokeoff" (command 48 with parameter 1) stops it on the server and on
// both clients, and a stopped loop stays where it is.
#include "DogfightClient.h"

#include "effects/debris/StaticEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

using namespace SimulationSystem;

namespace
{
constexpr long CHIMNEY_X = 1800;
constexpr long CHIMNEY_Z = 2300;

struct SSmoke
{
  int m_iReplica = -1;
  int m_iRunning = -1;
  // × 1000.
  long m_lPhase = -1;
};

// The looping emitter standing at the chimney, as a client's "loops" gives it.
SSmoke askSmoke(CPeerProcess& peer)
{
  peer.send("loops");
  std::istringstream in(peer.expect("loops ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  SSmoke smoke;
  for (std::string item; in >> item;)
  {
    int id = 0;
    SSmoke s;
    long x = 0, z = 0;
    if (std::sscanf(item.c_str(), "%d:%d:%d:%ld:%ld:%ld", &id, &s.m_iReplica, &s.m_iRunning, &s.m_lPhase, &x, &z) == 6 &&
        x == CHIMNEY_X && z == CHIMNEY_Z)
      smoke = s;
  }
  return smoke;
}
} // namespace

class ChimneySmokeNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  ChimneySmokeNetwork() : TDogfightClientTest("Chimney smoke test server", 2) {}

  SSmoke serverSmoke()
  {
    SSmoke smoke;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* emitter = dynamic_cast<CStaticEmitter*>(body);
            emitter && emitter->isLooping() && std::lround(emitter->getWorldPosition().x) == CHIMNEY_X &&
            std::lround(emitter->getWorldPosition().z) == CHIMNEY_Z)
          smoke = {emitter->isNetworkReplica() ? 1 : 0, emitter->isRunning() ? 1 : 0,
                   std::lround(emitter->getPhase() * 1000.0f)};
    });
    return smoke;
  }

  CDataFolderScope m_Folder;
};

TEST_F(ChimneySmokeNetwork, TheMissionStartsItEveryMachineShowsItLoopingAndTheConsolesCommand48StopsIt)
{
  SSmoke server;
  ASSERT_TRUE(waitFor([&] { return (server = serverSmoke()).m_iRunning == 1; }, 10000)) << server.m_iRunning;
  EXPECT_EQ(server.m_iReplica, 0) << "the server's own";
  for (CPeerProcess* peer : {&m_Client, &m_Second})
  {
    SSmoke seen;
    EXPECT_TRUE(waitFor([&] { return (seen = askSmoke(*peer)).m_iRunning == 1; }, 10000)) << seen.m_iRunning;
    EXPECT_EQ(seen.m_iReplica, 1);
  }
  // Round its eight seconds and on again: the phase drops back once it passes the range's end.
  long last = serverSmoke().m_lPhase;
  bool wrapped = false;
  EXPECT_TRUE(waitFor(
    [&] {
      const SSmoke now = serverSmoke();
      wrapped = now.m_iRunning == 1 && now.m_lPhase < last;
      last = now.m_lPhase;
      return wrapped;
    },
    15000));
  EXPECT_EQ(serverSmoke().m_iRunning, 1);

  // The console's "smokeoff".
  m_World.onThread([&] { m_World.getMission()->relayServerInput("smokeoff"); });
  EXPECT_TRUE(waitFor([&] { return serverSmoke().m_iRunning == 0; }, 10000));
  for (CPeerProcess* peer : {&m_Client, &m_Second})
    EXPECT_TRUE(waitFor([&] { return askSmoke(*peer).m_iRunning == 0; }, 10000));
  const long stopped = serverSmoke().m_lPhase;
  EXPECT_EQ(stopped, 0) << "back at the range's start";
  Sleep(500);
  server = serverSmoke();
  EXPECT_EQ(server.m_iRunning, 0);
  EXPECT_EQ(server.m_lPhase, stopped) << "a stopped loop stays where it is";
}
