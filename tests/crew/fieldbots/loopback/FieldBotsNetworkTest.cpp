// A dogfight server with its view by the farm house and a game client in a process of its own: the
// farm's ground crew appears, two for its 100 m square of navigation points, walks and shows in the
// client's world as the character channel publishes it; a bomb by the house sends it running.
#include "DogfightClient.h"

#include "cameras/CameraSystem.h"
#include "crew/bot/Bot.h"
#include "crew/fieldbots/BFManager.h"
#include "crew/fieldbots/BFSite.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/BatchObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

using namespace SimulationSystem;

namespace
{
struct SFieldBot
{
  double m_X = 0.0, m_Z = 0.0;
  int m_iState = -1;
};

// The client's "fieldbots" answer by gid.
std::map<long, SFieldBot> askFieldBots(CPeerProcess& peer)
{
  // The shipped ground crew only: the seated crews' images stand free on a client too.
  peer.send("fieldbots fieldcrew");
  std::istringstream in(peer.expect("fieldbots", 5000));
  std::string item;
  in >> item;
  std::map<long, SFieldBot> bots;
  while (in >> item)
  {
    long gid = 0, x = 0, z = 0;
    int state = 0;
    if (std::sscanf(item.c_str(), "%ld:%ld:%ld:%d", &gid, &x, &z, &state) == 4)
      bots[gid] = {x / 1000.0, z / 1000.0, state};
  }
  return bots;
}

class FieldBotsNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  FieldBotsNetwork() : TDogfightClientTest("Field bots test server") {}

  // The server's manager and the site of the farm house, on the world thread.
  const CBFSite* farmSite()
  {
    for (CPhysicsBody* body : m_World.getBodies())
      if (auto* manager = dynamic_cast<CBFManager*>(body))
        if (const auto found = manager->getSites().find(m_iFarm); found != manager->getSites().end())
          return found->second.get();
    return nullptr;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  std::int32_t m_iFarm = -1;
  double m_Farm[3] = {};
};

TEST_F(FieldBotsNetwork, TheFarmsCrewWalksInTheClientsWorldAndRunsFromABomb)
{
  m_World.onThread([&] {
    MissionManagerSpace::MissionManager* missions = m_World.getMissionManager();
    for (int id = 0; id < 1000 && missions && m_iFarm < 0; ++id)
      if (const auto* object = missions->getObjectByID(id); object && object->getName() == "Farm house")
      {
        m_iFarm = id;
        std::copy(object->getPosition(), object->getPosition() + 3, m_Farm);
      }
    // The view is the current camera's, which the camera system publishes every frame.
    SViewState view = m_World.getViewState();
    view.m_Position[0] = m_Farm[0] + 150.0;
    view.m_Position[1] = m_Farm[1] + 2.0;
    view.m_Position[2] = m_Farm[2];
    std::copy(view.m_Position, view.m_Position + 3, m_World.getViewState().m_Position);
    if (CCameraSystem* cameras = m_World.getCameraSystem())
      cameras->getCurrentCamera()->setViewState(view);
  });
  ASSERT_GE(m_iFarm, 0);

  // A new image glides from the origin to its place: both are there once near the farm.
  std::map<long, SFieldBot> bots;
  auto nearFarm = [&](const SFieldBot& bot) { return std::hypot(bot.m_X - m_Farm[0], bot.m_Z - m_Farm[2]) < 80.0; };
  ASSERT_TRUE(waitFor(
    [&] {
      bots = askFieldBots(m_Client);
      return bots.size() >= 2 && std::all_of(bots.begin(), bots.end(), [&](const auto& entry) { return nearFarm(entry.second); });
    },
    40000));
  EXPECT_EQ(bots.size(), 2u);
  int sites = 0, spawned = 0, allowed = 0;
  m_World.onThread([&] {
    if (const CBFSite* site = farmSite())
    {
      ++sites;
      spawned = int(site->getBots().size());
      allowed = site->getMaxBots();
    }
  });
  EXPECT_EQ(sites, 1);
  EXPECT_EQ(spawned, 2);
  EXPECT_EQ(allowed, 2);

  // They walk: the client sees them move and in the walking state.
  const std::map<long, SFieldBot> start = bots;
  std::map<long, bool> walked;
  EXPECT_TRUE(waitFor(
    [&] {
      for (const auto& [gid, bot] : askFieldBots(m_Client))
        if (start.count(gid) && bot.m_iState == CBot::BS_WALK_FORWARD &&
            std::hypot(bot.m_X - start.at(gid).m_X, bot.m_Z - start.at(gid).m_Z) > 1.0)
          walked[gid] = true;
      return walked.size() == start.size();
    },
    20000));

  // A bomb 20 m from the house.
  const double bomb[3] = {m_Farm[0] + 20.0, m_Farm[1], m_Farm[2]};
  bool placed = false;
  m_World.onThread([&] {
    if (SBatchObject* record = m_World.spawnBatchObject("LuaScripts/WorldObjects/Explosions/Bomb/Ground.txt", 0))
    {
      std::copy(bomb, bomb + 3, record->m_Position);
      placed = true;
    }
  });
  ASSERT_TRUE(placed);
  // The site takes the alarm at its next scan and holds its spawns.
  float alarm = 0.0f;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] {
        if (const CBFSite* site = farmSite())
        {
          alarm = site->getAlarm();
          spawned = int(site->getBots().size());
        }
      });
      return alarm > 0.0f;
    },
    5000));
  EXPECT_GT(alarm, 25.0f);
  EXPECT_LE(spawned, 2);
  // Each one the blast left standing gets 80 m from it and lies down there.
  std::map<long, SFieldBot> after;
  EXPECT_TRUE(waitFor(
    [&] {
      after = askFieldBots(m_Client);
      return !after.empty() && std::all_of(after.begin(), after.end(), [&](const auto& entry) {
        return entry.second.m_iState == CBot::BS_LYING &&
               std::hypot(entry.second.m_X - bomb[0], entry.second.m_Z - bomb[2]) > 78.0;
      });
    },
    60000));
  for (const auto& [gid, bot] : after)
    EXPECT_TRUE(start.count(gid)) << gid;
}
} // namespace
