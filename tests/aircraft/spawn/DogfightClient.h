#pragma once
// One client process joined to a dogfight server of this process as a player joins, for the
// tests that follow that client's aircraft through a whole test; with a second client, the tests
// that look at that aircraft's image in another player's world.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "RegisteredClasses.h"
#include "objects/GameObjectFactory.h"
#include "platform/WinTime.h"
#include "recording/MissionEvent.h"
#include "tests/mission/peer/ClientJoin.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// The client's own aircraft id from its "projectiles" report, -1 without one.
inline int ownPlane(CPeerProcess& peer)
{
  peer.send("projectiles");
  int plane = -1;
  std::sscanf(peer.expect("projectiles ", 10000).c_str(), "projectiles %d", &plane);
  return plane;
}

// The rounds left in the guns of the client's own aircraft, -1 without an answer.
inline long roundsLeft(CPeerProcess& peer)
{
  peer.send("projectiles");
  long plane = 0, live = 0, a = 0, b = 0, rounds = -1;
  std::sscanf(peer.expect("projectiles ", 10000).c_str(), "projectiles %ld %ld %ld %ld %ld", &plane, &live, &a, &b, &rounds);
  return rounds;
}

// The peer's mission time, ms, -1 without an answer: a loaded peer steps slower than the wall clock
// runs.
inline long missionMs(CPeerProcess& peer)
{
  peer.send("sky");
  std::istringstream in(peer.expect("sky ", 10000));
  std::string word;
  long ms = -1;
  in >> word >> ms;
  return ms;
}

// Where an aircraft is in a peer's world (mm), by net index and whether it is an image there.
struct SPlaced
{
  bool m_bFound = false;
  long m_lX = 0, m_lY = 0, m_lZ = 0;
};

inline SPlaced placedPlane(CPeerProcess& peer, int index, int image)
{
  peer.send("netplanes");
  std::istringstream in(peer.expect("netplanes", 10000));
  std::string item;
  in >> item;
  SPlaced placed;
  while (in >> item)
  {
    int n = -1, replica = -1, model = -1;
    long x = 0, y = 0, z = 0;
    if (std::sscanf(item.c_str(), "%d:%d:%d:%ld:%ld:%ld", &n, &replica, &model, &x, &y, &z) == 6 && n == index &&
        replica == image)
      placed = {true, x, y, z};
  }
  return placed;
}

// Whether the aircraft of that net index stands at the held height (m) in its owner's world and
// the viewer's image of it within 10 cm of it; both placings are kept for the test's message.
inline bool imageAtRest(CPeerProcess& owner, CPeerProcess& viewer, int index, double heldAt, SPlaced& held,
                        SPlaced& image)
{
  held = placedPlane(owner, index, 0);
  image = placedPlane(viewer, index, 1);
  return held.m_bFound && image.m_bFound && std::abs(held.m_lY / 1000.0 - heldAt) < 0.05 &&
         std::abs(image.m_lX - held.m_lX) + std::abs(image.m_lY - held.m_lY) + std::abs(image.m_lZ - held.m_lZ) < 100;
}

// Holds or lets go of one of the client's controls; false when the client did not take it.
inline bool holdButton(CPeerProcess& peer, const char* control, bool held)
{
  peer.send(std::string("input ") + control + (held ? " 1" : " 0"));
  return peer.expect("input", 10000) == "input";
}

// Reloads the client's guns: its reload button held for 0.3 s.
inline bool reloadGuns(CPeerProcess& peer)
{
  if (!holdButton(peer, "All_Guns_reLoad", true))
    return false;
  Sleep(300);
  return holdButton(peer, "All_Guns_reLoad", false);
}

// The client's pilot opens his cockpit canopy; false when it is not fully open within 20 s.
inline bool openCanopy(CPeerProcess& peer)
{
  int open = 0;
  return waitFor(
    [&] {
      peer.send("canopy");
      std::sscanf(peer.expect("canopy", 10000).c_str(), "canopy %d", &open);
      return open >= 100;
    },
    20000);
}

// The server's world, keeping the lines of the listed types its mission log takes; read from any
// thread.
template <std::int32_t... Types>
class TKeptEventsWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SimulationSystem::SMissionEvent& event) override
  {
    if (((event.m_iAType == Types) || ...))
    {
      std::lock_guard<std::mutex> guard(m_Lock);
      m_Events.push_back(event);
    }
    CMissionWorld::logMissionEvent(event);
  }
  std::vector<SimulationSystem::SMissionEvent> events()
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Events;
  }

private:
  std::mutex m_Lock;
  std::vector<SimulationSystem::SMissionEvent> m_Events;
};

// The server's world, keeping the damage and kill lines its mission log takes. Read on the world
// thread.
class CDamageLogWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SimulationSystem::SMissionEvent& event) override
  {
    if (event.m_iAType == SimulationSystem::MLE_DAMAGE || event.m_iAType == SimulationSystem::MLE_KILL)
      m_Events.push_back(event);
    CMissionWorld::logMissionEvent(event);
  }
  std::vector<SimulationSystem::SMissionEvent> m_Events;
};

// The server's world, keeping the hit lines its mission log takes (the text log holds its next
// part back far longer than a test runs). Read on the world thread.
class CHitLogWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SimulationSystem::SMissionEvent& event) override
  {
    if (event.m_iAType == SimulationSystem::MLE_HIT)
      m_Hits.push_back(event.m_Hit);
    CMissionWorld::logMissionEvent(event);
  }
  std::vector<SimulationSystem::SHitBody> m_Hits;
};

template <class TWorld>
class TDogfightClientTest : public ::testing::Test
{
protected:
  // The dogfight example unless a dogfight mission is named.
  explicit TDogfightClientTest(const char* serverName, int clients = 1, const char* mission = DOGFIGHT_MISSION)
    : m_sServerName(serverName), m_iClients(clients), m_sMission(mission)
  {
  }

  void SetUp() override
  {
    SimulationSystem::CGameObjectFactory::setClassTable(m_ClassTable);
    SServerDesc rules;
    rules.m_iRoundTime = -1;
    const int port = m_iPort = startDogfightServer(m_World, rules, m_sServerName, m_sMission, m_pDifficulty);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(m_Client.start(MISSION_CLIENT));
    const std::string joined = "dogfight " + std::string(m_sMission);
    m_iIndex = joinLoopbackServer(m_Client, "u1", "Pilot1", port, joined);
    ASSERT_GE(m_iIndex, 0);
    if (m_iClients < 2)
      return;
    ASSERT_TRUE(m_Second.start(MISSION_CLIENT));
    m_iSecondIndex = joinLoopbackServer(m_Second, "u2", "Pilot2", port, joined);
    ASSERT_GE(m_iSecondIndex, 0);
  }

  void TearDown() override
  {
    m_Client.send("quit");
    if (m_iClients > 1)
      m_Second.send("quit");
    stopServer();
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
  }

  // Stops the server once: a test that looks at what stopping leaves calls it, the tear-down
  // otherwise.
  void stopServer()
  {
    if (m_bServerStopped)
      return;
    m_bServerStopped = true;
    stopLoopbackServer(m_World);
  }

  // The server's classes; a test may put its own in its constructor.
  SimulationSystem::CGameObjectFactory::ClassTable m_ClassTable = &SimulationSystem::registerObjectClasses;
  // The server's difficulty switches, when a test sets them in its constructor.
  const SDifficultySettings* m_pDifficulty = nullptr;
  TOnThreadWorld<TWorld> m_World;
  // The server's port, for a player who joins later.
  int m_iPort = 0;
  CPeerProcess m_Client;
  int m_iIndex = -1;
  // Another player's machine, joined after the first when the test asks for two clients.
  CPeerProcess m_Second;
  int m_iSecondIndex = -1;

private:
  const char* m_sServerName;
  int m_iClients;
  const char* m_sMission;
  bool m_bServerStopped = false;
};
