// A dogfight server and a game client in a process of its own, flying the aircraft it spawned: the
// mission's take-off and landing checks log the client's aircraft as the server's image shows it,
// and an aircraft the server flies itself.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "mission/DFMission.h"
#include "recording/MissionEvent.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

using namespace SimulationSystem;

namespace
{
// The server's world, keeping the (type, object) of each take-off and landing it logs.
class CLoggingWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override
  {
    if (event.m_iAType == MLE_TAKEOFF || event.m_iAType == MLE_LANDING)
    {
      std::lock_guard<std::mutex> guard(m_Lock);
      m_Events.insert({event.m_iAType, event.m_Place.m_iObject});
    }
    CMissionWorld::logMissionEvent(event);
  }
  bool logged(std::int32_t type, std::int32_t object)
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Events.count({type, object}) != 0;
  }

private:
  std::mutex m_Lock;
  std::set<std::pair<std::int32_t, std::int32_t>> m_Events;
};

bool waitLong(const std::function<bool()>& done)
{
  return waitFor(done, 15000);
}

class PlaneFlight : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    SServerDesc rules;
    rules.m_iRoundTime = -1;
    const int port = startDogfightServer(m_World, rules, "Flight test server");
    ASSERT_NE(port, 0);
    ASSERT_TRUE(m_Client.start(MISSION_CLIENT));
    m_Client.send("user u1 Pilot1");
    m_Client.expect("user");
    m_Client.send("connect 127.0.0.1:" + std::to_string(port) + " dogfight");
    const std::string connected = m_Client.expect("connected ", 15000);
    ASSERT_FALSE(connected.empty());
    m_iIndex = std::stoi(connected.substr(10));
    ASSERT_FALSE(m_Client.expect("mission", 10000).empty());
  }

  void TearDown() override
  {
    m_Client.send("quit");
    stopLoopbackServer(m_World);
    CGameObjectFactory::setClassTable(nullptr);
  }

  // The client takes the red side and its airfield's first entry; the id of the server's image of
  // the aircraft, or -1.
  std::int32_t spawnOnRedAirfield()
  {
    EXPECT_TRUE(requestRedSpawn(m_World, m_Client));
    EXPECT_EQ(m_Client.expect("craft", 10000), "craft");
    std::int32_t image = -1;
    waitLong([&] {
      withImage([&](CPlane& plane) { image = plane.getId(); });
      return image != -1;
    });
    return image;
  }

  // Runs on the server's thread with its image of the client's aircraft, when there is one.
  void withImage(const std::function<void(CPlane&)>& work)
  {
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
          work(*plane);
    });
  }

  void place(const std::string& command)
  {
    m_Client.send(command);
    const std::string verb = command.substr(0, command.find(' '));
    EXPECT_EQ(m_Client.expect(verb, 10000), verb) << command;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  TOnThreadWorld<CLoggingWorld> m_World;
  CPeerProcess m_Client;
  int m_iIndex = -1;
};

TEST_F(PlaneFlight, TheMissionLogsTheTakeOffAndLandingOfAClientsAircraftAndOfTheServersOwn)
{
  const std::int32_t image = spawnOnRedAirfield();
  ASSERT_NE(image, -1);
  // Resting on the field it has not taken off.
  Sleep(1000);
  EXPECT_FALSE(m_World.logged(MLE_TAKEOFF, image));

  // An aircraft the server flies, far from the field.
  std::int32_t own = -1;
  m_World.onThread([&] {
    SObjectAttr attr;
    attr.m_CountryID = 201;
    auto* plane = dynamic_cast<CPlane*>(m_World.createObject("LuaScripts/WorldObjects/Planes/fighter_a.txt", 0, &attr));
    if (!plane || !plane->initTVK())
      return;
    plane->setStartMode(0);
    plane->setMissionAngles(0.0f, 0.0f, 0.0f);
    plane->setPosition(3000.0, 1000.0, 3000.0);
    own = plane->getId();
  });
  ASSERT_NE(own, -1);
  EXPECT_TRUE(waitLong([&] { return m_World.logged(MLE_TAKEOFF, own); }));

  // The client starts again at 600 m: the server's image takes off; parked below, it lands.
  place("airstart 600");
  EXPECT_TRUE(waitLong([&] { return m_World.logged(MLE_TAKEOFF, image); }));
  bool airborne = false;
  withImage([&](CPlane& plane) { airborne = plane.isAirborne(); });
  EXPECT_TRUE(airborne);
  EXPECT_FALSE(m_World.logged(MLE_LANDING, image));
  place("park");
  EXPECT_TRUE(waitLong([&] { return m_World.logged(MLE_LANDING, image); }));
  withImage([&](CPlane& plane) { airborne = plane.isAirborne(); });
  EXPECT_FALSE(airborne);
  EXPECT_FALSE(m_World.logged(MLE_LANDING, own));
}
} // namespace
