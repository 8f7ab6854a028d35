// A dogfight server and a game client flying the fighter it spawned: damaged by a second player's
// burst, its pilot bails out at the player's eject button, the server's mission log has his bail-out
// with the aircraft and the place, and the server sees his canopy open over his replica and hang
// over it on channel 4. The second player's client sees his figure and his canopy come down together
// and the canopy collapse once he stands on the ground.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "crew/character/BotCharacter.h"
#include "effects/scenery/Parachute.h"
#include "recording/MissionEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The server's world, keeping the bail-outs its mission log takes.
using CBailOutLogWorld = TKeptEventsWorld<MLE_BOT_UNSEATED>;

class PlaneBailOut : public TDogfightClientTest<CBailOutLogWorld>
{
protected:
  PlaneBailOut() : TDogfightClientTest("Bail-out test server", 2) {}

  void place(const std::string& command)
  {
    m_Client.send(command);
    const std::string verb = command.substr(0, command.find(' '));
    EXPECT_EQ(m_Client.expect(verb, 10000), verb) << command;
  }

  // The second client's image of the figure: its state, -1 while it has none.
  int figureState(std::int32_t figure)
  {
    m_Second.send("fieldbots pilot");
    std::istringstream in(m_Second.expect("fieldbots", 10000));
    std::string word;
    in >> word;
    while (in >> word)
    {
      long gid = 0, x = 0, z = 0;
      int state = 0;
      if (std::sscanf(word.c_str(), "%ld:%ld:%ld:%d", &gid, &x, &z, &state) == 4 && gid == figure)
        return state;
    }
    return -1;
  }

  struct SCanopyImage
  {
    int m_iReplica = -1;
    int m_iState = -1;
    // The trailing point over the figure's image, cm; absent while the figure has no image.
    long m_iAbove = 0;
    bool m_bAbove = false;
  };
  // The second client's canopy of the figure; m_iReplica -1 while it has none.
  SCanopyImage canopyImage(std::int32_t figure)
  {
    m_Second.send("canopies");
    std::istringstream in(m_Second.expect("canopies", 10000));
    std::string word;
    in >> word >> word;
    SCanopyImage image;
    while (in >> word)
    {
      long gid = 0, owner = 0;
      SCanopyImage read;
      const int fields =
        std::sscanf(word.c_str(), "%ld:%ld:%d:%d:%ld", &gid, &owner, &read.m_iReplica, &read.m_iState, &read.m_iAbove);
      read.m_bAbove = fields == 5;
      if (fields >= 4 && owner == figure)
        image = read;
    }
    return image;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};
} // namespace

TEST_F(PlaneBailOut, ThePilotBailsOutAtTheEjectButtonHisCanopyOpensOverHimOnTheServerAndAnotherPlayerSeesThemLand)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(requestRedSpawn(m_World, m_Second));
  ASSERT_EQ(m_Second.expect("craft", 10000), "craft");
  m_Client.send("vulnerable");
  ASSERT_EQ(m_Client.expect("vulnerable", 60000), "vulnerable");
  int plane = -1;
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Second) != -1 && (plane = ownPlane(m_Client)) != -1; }, 10000));
  ASSERT_TRUE(reloadGuns(m_Second));
  // Low enough for him to be down within the test.
  place("airstart 300");
  Sleep(1000);
  // The other player's burst damages his aircraft first.
  m_Second.send("behind " + std::to_string(plane) + " 120");
  ASSERT_EQ(m_Second.expect("behind", 10000), "behind");
  ASSERT_TRUE(holdButton(m_Second, "All_Guns_Fire", true));
  int health = 1000;
  EXPECT_TRUE(waitFor(
    [&] {
      m_Client.send("health");
      std::sscanf(m_Client.expect("health ", 10000).c_str(), "health %d", &health);
      return health < 1000;
    },
    20000))
    << "his aircraft undamaged";
  ASSERT_TRUE(holdButton(m_Second, "All_Guns_Fire", false));
  // With the canopy open the eject button lets him out.
  ASSERT_TRUE(openCanopy(m_Client));
  ASSERT_TRUE(holdButton(m_Client, "BC_EJECT", true));
  Sleep(200);
  ASSERT_TRUE(holdButton(m_Client, "BC_EJECT", false));
  ASSERT_TRUE(waitFor([&] { return !m_World.events().empty(); }, 20000)) << "no bail-out logged";
  const SMissionEvent bailOut = m_World.events().front();
  EXPECT_EQ(bailOut.m_BotUnseated.m_iParent, plane);
  const std::int32_t pilot = bailOut.m_BotUnseated.m_iBot;
  EXPECT_EQ(pilot & 0x3FF, m_iIndex) << "the client's own figure";
  EXPECT_GT(bailOut.m_BotUnseated.m_Position[1], 150.0);

  // The canopy the client made for him reaches the server, owned by him, and stands up to its 6 m
  // over him as he falls.
  std::int32_t owner = -1;
  double above = 0.0;
  ASSERT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] {
        const auto* figure = dynamic_cast<CPhysicsBody*>(m_World.getObject(pilot));
        for (CPhysicsBody* body : m_World.getBodies())
          if (auto* canopy = dynamic_cast<CParachute*>(body); canopy && canopy->isNetworkReplica() && figure)
          {
            owner = canopy->getOwnerId();
            above = canopy->getTrailingPoint().y - figure->getWorldPosition().y;
          }
      });
      return owner != -1 && above > 4.0;
    },
    30000))
    << "no canopy over the figure";
  EXPECT_EQ(owner, pilot);
  EXPECT_LE(above, 6.5);

  // The other player sees him under his canopy: the figure's image hanging free, the canopy an
  // image too, open and standing over him.
  SCanopyImage seen;
  ASSERT_TRUE(waitFor(
    [&] {
      seen = canopyImage(pilot);
      return figureState(pilot) == CBot::BS_PARACHUTE && seen.m_bAbove && seen.m_iAbove > 400;
    },
    30000))
    << "the second client sees no canopy over the figure";
  EXPECT_EQ(seen.m_iReplica, 1);
  EXPECT_EQ(seen.m_iState, IParachuteCanopy::CS_OPEN);
  EXPECT_LE(seen.m_iAbove, 650);
  // Once he stands on the ground his canopy collapses there too.
  ASSERT_TRUE(waitFor([&] { return figureState(pilot) == CBot::BS_STANDING; }, 90000)) << "the figure never landed";
  ASSERT_TRUE(waitFor([&] { return canopyImage(pilot).m_iState == IParachuteCanopy::CS_CLOSING; }, 10000))
    << "the canopy image does not collapse";
}
