// A second player in another player's gunner seat over loopback: client A flies the bomber of the
// dogfight example's red field, client B asks for its dorsal station; A's machine reserves it, B's
// creates its own station at the seat with B's gunner in it, a human one, who rises to the gun,
// cocks the guns and holds the trigger: rounds leave the station's guns in B's world.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The bomber's dorsal station hangs at attach site 1.
constexpr int DORSAL_SEAT = 1;

struct SGunner
{
  long m_iTurret = -1;
  long m_iShots = 0;
  long m_iTracers = 0;
  long m_iRounds = 0;
  long m_iHeat = 0;
  long m_iCraft = -1;
  long m_iReady = 0;
  long m_iHuman = 0;
  long m_iSit = 100;
};

bool askGunner(CPeerProcess& peer, SGunner& gunner)
{
  peer.send("gunner");
  std::istringstream in(peer.expect("gunner", 10000));
  std::string word;
  in >> word;
  return bool(in >> gunner.m_iTurret >> gunner.m_iShots >> gunner.m_iTracers >> gunner.m_iRounds >> gunner.m_iHeat >>
              gunner.m_iCraft >> gunner.m_iReady >> gunner.m_iHuman >> gunner.m_iSit);
}

bool press(CPeerProcess& peer, const char* control, double value)
{
  peer.send(std::string("input ") + control + " " + std::to_string(value));
  return peer.expect("input", 10000) == "input";
}
} // namespace

class CraftSeatNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  CraftSeatNetwork() : TDogfightClientTest("Craft seat test server", 2) { offerOnRedField("bomber_a.txt"); }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(CraftSeatNetwork, ASecondPlayerMansTheBombersStationAndFires)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  const int bomber = ownPlane(m_Client);
  ASSERT_GE(bomber, 0);
  EXPECT_EQ(bomber & 0x3FF, m_iIndex);

  // B's image of A's bomber offers the station's seat, as the seat search reads it there.
  CPeerProcess& b = m_Second;
  const std::string offered = "freeseats " + std::to_string(bomber) + " " + std::to_string(DORSAL_SEAT);
  std::string seats;
  for (int attempt = 0; attempt < 20 && seats != offered; ++attempt)
  {
    if (attempt)
      Sleep(500);
    b.send("freeseats " + std::to_string(bomber));
    seats = b.expect("freeseats", 10000);
  }
  EXPECT_EQ(seats, offered);

  // B asks until the grant arrives.
  SGunner gunner;
  bool seated = false;
  for (int attempt = 0; attempt < 20 && !seated; ++attempt)
  {
    b.send("craftseat " + std::to_string(bomber) + " " + std::to_string(DORSAL_SEAT));
    ASSERT_EQ(b.expect("sent", 5000), "sent") << attempt;
    Sleep(1000);
    seated = askGunner(b, gunner);
  }
  ASSERT_TRUE(seated);
  // B's own station on the bomber, B's gunner a human one.
  EXPECT_EQ(gunner.m_iCraft, bomber);
  EXPECT_EQ(gunner.m_iTurret & 0x3FF, m_iSecondIndex);
  EXPECT_EQ(gunner.m_iHuman, 1);
  EXPECT_EQ(gunner.m_iShots, 0);
  EXPECT_EQ(gunner.m_iRounds, 2000);

  // He rises to the gun.
  ASSERT_TRUE(press(b, "TC_AIMING", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(b, "TC_AIMING", 0.0));
  EXPECT_TRUE(waitFor([&] { return askGunner(b, gunner) && gunner.m_iReady == 1 && gunner.m_iSit == 0; }, 10000))
    << gunner.m_iReady << " " << gunner.m_iSit;

  // He cocks the guns and holds the trigger: rounds leave the station's guns in B's world.
  ASSERT_TRUE(press(b, "TC_RELOAD", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(b, "TC_RELOAD", 0.0));
  Sleep(500);
  ASSERT_TRUE(press(b, "TC_FIRE", 1.0));
  EXPECT_TRUE(waitFor([&] { return askGunner(b, gunner) && gunner.m_iShots >= 6; }, 15000)) << gunner.m_iShots;
  ASSERT_TRUE(press(b, "TC_FIRE", 0.0));
  // Every shot a round less; two of three are tracers.
  EXPECT_GE(2000 - gunner.m_iRounds, gunner.m_iShots);
  EXPECT_GT(gunner.m_iTracers, 0);
  EXPECT_LT(gunner.m_iTracers, gunner.m_iShots);
  EXPECT_GT(gunner.m_iHeat, 0);
}
