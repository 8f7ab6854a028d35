// A second player in another player's gunner seat over loopback: client A flies the bomber of the
// dogfight example's red field, client B asks for its dorsal station; A's machine reserves it, B's
// creates its own station at the seat with B's gunner in it, a human one, who rises to the gun,
// cocks the guns and holds the trigger: rounds leave the station's guns in B's world, and A's world
// replays them from the trigger band as replica shots while the server's spawns none.
#include "DogfightClient.h"
#include "RedSpawn.h"
#include "peer/CrewStateImage.h"

#include "tests/effects/batch/ProjectileCount.h"
#include "turrets/Turret.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// A world's copy of the station ("image" of the test client).
struct SImage
{
  int m_iRifle = 0;
  long m_iHeat = 0;
  long m_iInterval = 0;
  long m_iShots = 0;
  long m_iReplayed = 0;
  long m_iReach = 0;
};

bool askImage(CPeerProcess& peer, long turret, SImage& out)
{
  peer.send("image " + std::to_string(turret));
  double sound = 0.0, level = 0.0;
  return std::sscanf(peer.expect("image ", 10000).c_str(), "image %d %lf %lf %ld %ld %ld %ld %ld", &out.m_iRifle,
                     &sound, &level, &out.m_iHeat, &out.m_iInterval, &out.m_iShots, &out.m_iReplayed,
                     &out.m_iReach) == 8;
}

// A machine's reading of a turret through its crew-state record.
struct SCrewState
{
  long m_iReplica = -1;
  long m_iRemaining = 0;
  long m_iBelt = 0;
  std::string m_Image;
  std::vector<long> m_Fills;
};

// The fills of the image's first gun.
std::vector<long> firstGunFills(const std::string& image)
{
  std::vector<long> fills;
  std::istringstream in(image);
  std::string health;
  std::string gun;
  if (!(in >> health >> gun) || gun.find('/') == std::string::npos)
    return fills;
  std::istringstream sets(gun.substr(gun.find('/') + 1));
  for (std::string fill; std::getline(sets, fill, ',');)
    fills.push_back(std::stol(fill));
  return fills;
}

bool askCrewState(CPeerProcess& peer, int turret, SCrewState& state)
{
  peer.send("crewstate " + std::to_string(turret));
  std::istringstream in(peer.expect("crewstate", 10000));
  std::string word;
  if (!(in >> word >> state.m_iReplica >> state.m_iRemaining >> state.m_iBelt))
    return false;
  std::getline(in >> std::ws, state.m_Image);
  state.m_Fills = firstGunFills(state.m_Image);
  return !state.m_Fills.empty();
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

  // A's bomber, spawned on the red field.
  void spawnBomber()
  {
    ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
    ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
    m_iBomber = ownPlane(m_Client);
    ASSERT_GE(m_iBomber, 0);
  }

  // B's image of A's bomber, once it offers the station's seat as the seat search reads it there:
  // the last "freeseats" answer.
  std::string awaitOfferedSeat()
  {
    const std::string offered = "freeseats " + std::to_string(m_iBomber) + " " + std::to_string(DORSAL_SEAT);
    std::string seats;
    for (int attempt = 0; attempt < 20 && seats != offered; ++attempt)
    {
      if (attempt)
        Sleep(500);
      m_Second.send("freeseats " + std::to_string(m_iBomber));
      seats = m_Second.expect("freeseats", 10000);
    }
    return seats;
  }

  // B asks for the bomber's dorsal station until the grant arrives.
  void takeStation()
  {
    bool seated = false;
    for (int attempt = 0; attempt < 20 && !seated; ++attempt)
    {
      m_Second.send("craftseat " + std::to_string(m_iBomber) + " " + std::to_string(DORSAL_SEAT));
      ASSERT_EQ(m_Second.expect("sent", 5000), "sent") << attempt;
      Sleep(1000);
      seated = askGunner(m_Second, m_Gunner);
    }
    ASSERT_TRUE(seated);
  }

  // B's gunner rises to the gun and cocks its guns.
  void standAndCock()
  {
    ASSERT_TRUE(press(m_Second, "TC_AIMING", 1.0));
    Sleep(200);
    ASSERT_TRUE(press(m_Second, "TC_AIMING", 0.0));
    EXPECT_TRUE(
      waitFor([&] { return askGunner(m_Second, m_Gunner) && m_Gunner.m_iReady == 1 && m_Gunner.m_iSit == 0; }, 10000))
      << m_Gunner.m_iReady << " " << m_Gunner.m_iSit;
    ASSERT_TRUE(press(m_Second, "TC_RELOAD", 1.0));
    Sleep(200);
    ASSERT_TRUE(press(m_Second, "TC_RELOAD", 0.0));
    Sleep(500);
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  int m_iBomber = -1;
  SGunner m_Gunner;
};

TEST_F(CraftSeatNetwork, ASecondPlayerMansTheBombersStationAndFires)
{
  spawnBomber();
  ASSERT_FALSE(HasFatalFailure());
  const int bomber = m_iBomber;
  EXPECT_EQ(bomber & 0x3FF, m_iIndex);

  // B's image of A's bomber offers the station's seat, as the seat search reads it there.
  CPeerProcess& b = m_Second;
  EXPECT_EQ(awaitOfferedSeat(), "freeseats " + std::to_string(bomber) + " " + std::to_string(DORSAL_SEAT));

  takeStation();
  ASSERT_FALSE(HasFatalFailure());
  SGunner& gunner = m_Gunner;
  // B's own station on the bomber, B's gunner a human one.
  EXPECT_EQ(gunner.m_iCraft, bomber);
  EXPECT_EQ(gunner.m_iTurret & 0x3FF, m_iSecondIndex);
  EXPECT_EQ(gunner.m_iHuman, 1);
  EXPECT_EQ(gunner.m_iShots, 0);
  EXPECT_EQ(gunner.m_iRounds, 2000);

  // He rises to the gun and cocks the guns, then holds the trigger: rounds leave the station's guns
  // in B's world.
  standAndCock();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(press(b, "TC_FIRE", 1.0));
  EXPECT_TRUE(waitFor([&] { return askGunner(b, gunner) && gunner.m_iShots >= 6; }, 15000)) << gunner.m_iShots;
  // A's world and the server's replay B's shots from the trigger band: the copies warm and fire at
  // the owner's interval, A's as replica shots from the cradle where B's sits, the server's none.
  SImage own, image;
  ASSERT_TRUE(askImage(b, gunner.m_iTurret, own));
  EXPECT_EQ(own.m_iReplayed, 0);
  EXPECT_EQ(own.m_iInterval, 60) << "1000 rounds a minute";
  // B's world holds only his own shots; a human gunner's carry no owner id (an AI one's would carry
  // the bomber's owner's).
  b.send("shots");
  std::istringstream shots(b.expect("shots", 5000));
  std::string word;
  int count = 0;
  shots >> word >> count;
  EXPECT_GT(count, 0);
  while (shots >> word)
    EXPECT_EQ(word.substr(0, 5), "-1:0:") << word;
  // The cradle sits on the gun frame: the ring's pivot and the cradle's, under 3 m from the station.
  EXPECT_GT(own.m_iReach, 2000) << "mm";
  EXPECT_LT(own.m_iReach, 3000) << "mm";
  EXPECT_TRUE(waitFor([&] { return askImage(m_Client, gunner.m_iTurret, image) && image.m_iShots >= 6; }, 10000))
    << image.m_iShots;
  EXPECT_EQ(image.m_iReplayed, image.m_iShots);
  EXPECT_GT(image.m_iHeat, 0);
  EXPECT_EQ(image.m_iInterval, own.m_iInterval);
  EXPECT_EQ(image.m_iRifle, 1);
  EXPECT_NEAR(image.m_iReach, own.m_iReach, 50) << "mm";
  // The server's copy shoots nothing, so it does not warm either.
  bool serverCopy = false;
  float serverHeat = -1.0f;
  int serverShots = -1;
  m_World.onThread([&] {
    serverShots = 0;
    for (const SBatchProjectileRecord* record : liveProjectiles(m_World.getBatchFactory()))
      serverShots += record->m_iShooterRoot == gunner.m_iTurret;
    if (auto* turret = dynamic_cast<CTurret*>(m_World.getObject(std::int32_t(gunner.m_iTurret))))
    {
      serverCopy = turret->isNetworkReplica();
      serverHeat = turret->getPosMaxHeat();
    }
  });
  EXPECT_TRUE(serverCopy);
  EXPECT_EQ(serverShots, 0);
  EXPECT_EQ(serverHeat, 0.0f);
  ASSERT_TRUE(press(b, "TC_FIRE", 0.0));
  // Every shot a round less; two of three are tracers.
  EXPECT_GE(2000 - gunner.m_iRounds, gunner.m_iShots);
  EXPECT_GT(gunner.m_iTracers, 0);
  EXPECT_LT(gunner.m_iTracers, gunner.m_iShots);
  EXPECT_GT(gunner.m_iHeat, 0);
}

// B mans the station, with the mission's limited ammunition, and fires a burst; the server and A
// read B's crew-state record: the records they hold show B's fills and health, and A counts B's
// rounds from it.
TEST_F(CraftSeatNetwork, TheOtherMachinesReadTheGunnersCrewState)
{
  spawnBomber();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(awaitOfferedSeat(), "freeseats " + std::to_string(m_iBomber) + " " + std::to_string(DORSAL_SEAT));
  takeStation();
  ASSERT_FALSE(HasFatalFailure());
  // A station made at a granted seat keeps its guns' unlimited default, and with unlimited rounds
  // the limited belts, whose fills the record tells, stand still; the mission's limited-ammunition
  // option switches them on.
  m_Second.send("limitammo 1");
  ASSERT_EQ(m_Second.expect("limitammo", 10000), "limitammo 1");
  standAndCock();
  ASSERT_FALSE(HasFatalFailure());
  const int turret = int(m_Gunner.m_iTurret);

  SCrewState own;
  ASSERT_TRUE(askCrewState(m_Second, turret, own));
  EXPECT_EQ(own.m_iReplica, 0);
  EXPECT_EQ(own.m_Image, "250 0/254 0/254");
  ASSERT_TRUE(press(m_Second, "TC_FIRE", 1.0));
  EXPECT_TRUE(waitFor([&] { return askGunner(m_Second, m_Gunner) && m_Gunner.m_iShots >= 30; }, 30000))
    << m_Gunner.m_iShots;
  ASSERT_TRUE(press(m_Second, "TC_FIRE", 0.0));
  Sleep(500);
  ASSERT_TRUE(askCrewState(m_Second, turret, own));
  ASSERT_TRUE(askGunner(m_Second, m_Gunner));
  EXPECT_LT(m_Gunner.m_iRounds, 2000);

  // A's image of B's station.
  SCrewState image;
  EXPECT_TRUE(waitFor([&] { return askCrewState(m_Client, turret, image) && image.m_Image == own.m_Image; }, 10000))
    << image.m_Image << " / " << own.m_Image;
  EXPECT_EQ(image.m_iReplica, 1);

  // The server's image of it.
  std::string server;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] {
        auto* station = dynamic_cast<CTurret*>(m_World.getObject(turret));
        server = station && station->isNetworkReplica() ? crewStateImage(*station) : "none";
      });
      return server == own.m_Image;
    },
    10000))
    << server << " / " << own.m_Image;
  // Rounds leave the limited belts, and the rounds A counts for the station from the record are
  // B's within each set's fill rounding.
  EXPECT_LT(own.m_Fills[0], 254);
  const long rounding = long(own.m_Fills.size()) * 2 * (own.m_iBelt / 254 + 1);
  EXPECT_LE(std::abs(image.m_iRemaining - m_Gunner.m_iRounds), rounding)
    << image.m_iRemaining << " " << m_Gunner.m_iRounds << " " << own.m_Image;
}
