// A player on the dogfight example leaves his aircraft as the game's client does while it stays
// connected: the aircraft he left goes from the server's world, and the server's mission log has its
// flight report naming his pilot and his pilot's leave line then, not when he disconnects. Back in a
// new aircraft, its flight report names the new pilot. A server stopped while he flies closes its
// log with the mission's end and his flight report.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SimulationSystem;

namespace
{
// The server's world, keeping the flight reports, bot leave lines and mission ends of its log.
using CLeaveLogWorld = TKeptEventsWorld<MLE_FLIGHT_REPORT, MLE_BOT_LEAVES, MLE_MISSION_END>;

// Whether a line of the type names the object (a flight report by its aircraft; any mission end).
bool leaveLogged(CLeaveLogWorld& world, std::int32_t type, std::int32_t object, std::int32_t* pilot = nullptr)
{
  for (const SMissionEvent& event : world.events())
  {
    const std::int32_t named = type == MLE_FLIGHT_REPORT ? event.m_Flight.m_iPlane : event.m_Place.m_iObject;
    if (event.m_iAType == type && (type == MLE_MISSION_END || named == object))
    {
      if (pilot)
        *pilot = event.m_Flight.m_iPilot;
      return true;
    }
  }
  return false;
}

class LeftCraftNetwork : public TDogfightClientTest<CLeaveLogWorld>
{
protected:
  LeftCraftNetwork() : TDogfightClientTest("Left craft test server") {}

  // The client's aircraft as the server holds it and the pilot seated in it; false until both show.
  bool seated(std::int32_t& plane, std::int32_t& pilot)
  {
    plane = pilot = -1;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* craft = dynamic_cast<CPlane*>(body); craft && (craft->getId() & 0x3FF) == m_iIndex)
          for (const auto& child : craft->getChildren())
            if (dynamic_cast<CBot*>(child.first))
            {
              plane = craft->getId();
              pilot = child.first->getId();
            }
    });
    return plane != -1 && pilot != -1;
  }

  bool exists(std::int32_t id)
  {
    bool found = false;
    m_World.onThread([&] { found = m_World.getObject(id) != nullptr; });
    return found;
  }

  // Spawns at the red field; the aircraft and its pilot as the server sees them.
  void spawn(std::int32_t& plane, std::int32_t& pilot)
  {
    ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
    ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
    ASSERT_TRUE(waitFor([&] { return seated(plane, pilot); }, 20000)) << "no seated pilot on the server";
  }

  // Leaves the aircraft; it and its pilot go from the server, the log has both lines.
  void leave(std::int32_t plane, std::int32_t pilot)
  {
    m_Client.send("leave");
    ASSERT_EQ(m_Client.expect("sent", 10000), "sent");
    EXPECT_TRUE(waitFor([&] { return !exists(plane) && !exists(pilot); }, 20000)) << "the left aircraft stays";
    std::int32_t named = -1;
    EXPECT_TRUE(waitFor([&] { return leaveLogged(m_World, MLE_FLIGHT_REPORT, plane, &named); }, 10000))
      << "no flight report";
    EXPECT_EQ(named, pilot);
    EXPECT_TRUE(waitFor([&] { return leaveLogged(m_World, MLE_BOT_LEAVES, pilot); }, 10000)) << "no leave line";
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};
} // namespace

TEST_F(LeftCraftNetwork, TheLeftAircraftGoesWithItsFlightReportAndANewOneNamesItsNewPilot)
{
  SServerDesc rules;
  rules.m_iRoundTime = -1;
  rules.m_iRespawnTimeout = 0;
  m_World.setServerSettings(rules);
  std::int32_t plane = -1, pilot = -1;
  ASSERT_NO_FATAL_FAILURE(spawn(plane, pilot));
  ASSERT_NO_FATAL_FAILURE(leave(plane, pilot));

  // The spectator's state reaches his client before it asks again.
  std::int32_t again = -1, next = -1;
  ASSERT_TRUE(waitFor(
    [&] {
      if (!requestRedSpawn(m_World, m_Client))
        return false;
      return m_Client.expect("craft", 2000) == "craft";
    },
    30000));
  ASSERT_TRUE(waitFor([&] { return seated(again, next); }, 20000));
  EXPECT_NE(again, plane);
  EXPECT_NE(next, pilot);
  ASSERT_NO_FATAL_FAILURE(leave(again, next));
}

TEST_F(LeftCraftNetwork, AServerStoppedInFlightLogsTheEndAndTheFlightReport)
{
  std::int32_t plane = -1, pilot = -1;
  ASSERT_NO_FATAL_FAILURE(spawn(plane, pilot));
  m_Client.send("airstart 500");
  ASSERT_EQ(m_Client.expect("airstart", 10000), "airstart");
  // The controller's stop, as a SIGTERM or the console's shutdown makes it.
  stopServer();
  EXPECT_TRUE(leaveLogged(m_World, MLE_MISSION_END, -1)) << "no mission end";
  std::int32_t named = -1;
  EXPECT_TRUE(leaveLogged(m_World, MLE_FLIGHT_REPORT, plane, &named)) << "no flight report";
  EXPECT_EQ(named, pilot);
}
