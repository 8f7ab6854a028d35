// A second player in another player's gunner seat over loopback: client A flies the bomber of the
// dogfight example's red field, client B asks for its dorsal station; A's machine reserves it, B's
// creates its own station at the seat with B's gunner in it, a human one, who rises to the gun,
// cocks the guns and holds the trigger: rounds leave the station's guns in B's world, and A's world
// replays them from the trigger band as replica shots while the server's spawns none.
#include "CraftSeat.h"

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
  // The cradle sits on the gun frame: the ring stands on the station's origin, the cradle's pivot
  // 0.2 m above it.
  EXPECT_NEAR(own.m_iReach, 200, 20) << "mm";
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
