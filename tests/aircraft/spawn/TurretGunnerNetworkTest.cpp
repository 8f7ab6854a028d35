// A second player's gunner station on another player's bomber as the other machines see it: client
// B mans the dorsal station of client A's bomber; A's mission reports B's gunner as a human one,
// A's image holds the guns where B's stand, shows the hatch B slides, sits and rises with B's gunner
// and ceases fire when he dies; B's station obeys a destroy order only from the bomber it rides on
// and goes 100 steps after B's gunner has bailed out of it; B's station finds its line of fire
// blocked with the guns turned onto the bomber's own tail.
#include "CraftSeat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// A world's turret ("turret" of the test client).
struct STurret
{
  int m_iReplica = -1;
  int m_iEnabled = -1;
  int m_iStateFlag = -1;
  int m_iCountdown = 0;
  int m_iUpdates = 0;
  int m_iLineOfFire = -1;
  long m_iHealth = 0;
  long m_iHatch = 0;
  long m_iCanopy = 0;
  long m_iSeat = 0;
  long m_iSit = 0;
  int m_iFlares = 0;
  int m_iReceivedFlares = 0;
  int m_iFiring = 0;
  long m_iGunnerHealth = 0;
  long m_iYaw = 0;
  long m_iPitch = 0;
  long m_iSound = 0;
};

std::string turretLine(CPeerProcess& peer, long id)
{
  peer.send("turret " + std::to_string(id));
  return peer.expect("turret ", 10000);
}

bool readTurret(const std::string& line, STurret& t)
{
  return std::sscanf(line.c_str(), "turret %d %d %d %d %d %d %ld %ld %ld %ld %ld %d %d %d %ld %ld %ld %ld", &t.m_iReplica,
                     &t.m_iEnabled, &t.m_iStateFlag, &t.m_iCountdown, &t.m_iUpdates, &t.m_iLineOfFire, &t.m_iHealth,
                     &t.m_iHatch, &t.m_iCanopy, &t.m_iSeat, &t.m_iSit, &t.m_iFlares, &t.m_iReceivedFlares,
                     &t.m_iFiring, &t.m_iGunnerHealth, &t.m_iYaw, &t.m_iPitch, &t.m_iSound) == 18;
}

bool askTurret(CPeerProcess& peer, long id, STurret& t)
{
  return readTurret(turretLine(peer, id), t);
}

std::string describe(const STurret& t)
{
  char text[300];
  std::snprintf(text, sizeof(text),
                "replica %d enabled %d flag %d countdown %d updates %d clear %d health %ld hatch %ld canopy %ld seat "
                "%ld sit %ld flares %d/%d firing %d gunner %ld yaw %ld pitch %ld 5149 %ld",
                t.m_iReplica, t.m_iEnabled, t.m_iStateFlag, t.m_iCountdown, t.m_iUpdates, t.m_iLineOfFire, t.m_iHealth,
                t.m_iHatch, t.m_iCanopy, t.m_iSeat, t.m_iSit, t.m_iFlares, t.m_iReceivedFlares, t.m_iFiring,
                t.m_iGunnerHealth, t.m_iYaw, t.m_iPitch, t.m_iSound);
  return text;
}
} // namespace

class TurretGunnerNetwork : public CraftSeatNetwork
{
protected:
  // A's bomber with B at its dorsal station, up at the gun with the guns cocked.
  void manStation()
  {
    spawnBomber();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(awaitOfferedSeat(), "freeseats " + std::to_string(m_iBomber) + " " + std::to_string(DORSAL_SEAT));
    takeStation();
    ASSERT_FALSE(HasFatalFailure());
    standAndCock();
    ASSERT_FALSE(HasFatalFailure());
    m_iTurret = m_Gunner.m_iTurret;
  }

  long m_iTurret = -1;
};

// A's mission reports B's gunner as a human one; a destroy order reaches B's station only from the
// bomber it rides on, and once it has killed B's gunner A's image of the station ceases fire.
TEST_F(TurretGunnerNetwork, TheBomberAloneOrdersTheStationDestroyedAndTheImageCeasesFireWithItsGunner)
{
  manStation();
  ASSERT_FALSE(HasFatalFailure());
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  const long turret = m_iTurret;

  // The report A's mission sends on each crew-state record of the station names B's figure, human.
  long reported[5] = {};
  EXPECT_TRUE(waitFor(
    [&] {
      a.send("turretreport " + std::to_string(turret));
      return std::sscanf(a.expect("turretreport", 10000).c_str(), "turretreport %ld %ld %ld %ld %ld", &reported[0],
                         &reported[1], &reported[2], &reported[3], &reported[4]) == 5 &&
             reported[4] == 1;
    },
    15000))
    << reported[3] << " " << reported[4];
  EXPECT_EQ(reported[0], turret);
  EXPECT_EQ(reported[1], m_iBomber);
  EXPECT_EQ(reported[3] & 0x3FF, m_iSecondIndex) << "B's own figure";
  EXPECT_EQ(reported[4], 1);

  // B holds the trigger: A's image fires with him.
  ASSERT_TRUE(press(b, "TC_FIRE", 1.0));
  STurret own, image;
  EXPECT_TRUE(waitFor([&] { return askTurret(a, turret, image) && image.m_iFiring > 0; }, 15000)) << describe(image);

  // A's pilot figure is not the station's carrier: its order changes nothing while B's station runs
  // on for 150 steps.
  a.send("destroyorder " + std::to_string(turret) + " pilot");
  ASSERT_EQ(a.expect("sent", 10000), "sent");
  ASSERT_TRUE(askTurret(b, turret, own));
  const int sent = own.m_iUpdates;
  EXPECT_TRUE(waitFor([&] { return askTurret(b, turret, own) && own.m_iUpdates > sent + 150; }, 15000));
  EXPECT_EQ(own.m_iHealth, 1000) << describe(own);
  EXPECT_EQ(own.m_iGunnerHealth, 1000);
  EXPECT_GT(own.m_iFiring, 0);

  // The bomber's order destroys the station's groups and its gunner in B's world.
  a.send("destroyorder " + std::to_string(turret) + " craft");
  ASSERT_EQ(a.expect("sent", 10000), "sent");
  EXPECT_TRUE(waitFor([&] { return askTurret(b, turret, own) && own.m_iHealth == 0 && own.m_iGunnerHealth == 0; },
                      15000))
    << describe(own);
  EXPECT_EQ(own.m_iFiring, 0);
  // A's image ceases fire in its step after the gunner's death reaches it.
  EXPECT_TRUE(waitFor([&] { return askTurret(a, turret, image) && image.m_iGunnerHealth == 0; }, 15000))
    << describe(image);
  EXPECT_TRUE(waitFor([&] { return askTurret(a, turret, image) && image.m_iFiring == 0; }, 15000)) << describe(image);
  ASSERT_TRUE(press(b, "TC_FIRE", 0.0));
}

// A's image turns its cradle, and with it the guns, as B's gun frame stands: within half a degree
// in the bomber's axes, where the image started at the cradle's rest elevation.
TEST_F(TurretGunnerNetwork, TheImagesGunsFollowTheStationsWithinHalfADegree)
{
  manStation();
  ASSERT_FALSE(HasFatalFailure());
  STurret own, image;
  // B's gun frame at rest after his gunner rose: the same in two reads 20 steps apart.
  STurret before;
  ASSERT_TRUE(waitFor(
    [&] {
      if (!askTurret(m_Second, m_iTurret, before))
        return false;
      const int from = before.m_iUpdates;
      while (askTurret(m_Second, m_iTurret, own) && own.m_iUpdates < from + 20)
        ;
      return std::abs(own.m_iYaw - before.m_iYaw) < 50 && std::abs(own.m_iPitch - before.m_iPitch) < 50;
    },
    15000));
  EXPECT_TRUE(waitFor(
    [&] {
      return askTurret(m_Client, m_iTurret, image) && std::abs(image.m_iYaw - own.m_iYaw) <= 500 &&
             std::abs(image.m_iPitch - own.m_iPitch) <= 500;
    },
    15000))
    << "B " << describe(own) << "\nA " << describe(image);
  EXPECT_EQ(image.m_iReplica, 1);
  EXPECT_EQ(own.m_iReplica, 0);
}

// B slides the station's hatch shut and open again: A's image publishes the canopy opening B's hatch
// gives, closed (0) and open (100).
TEST_F(TurretGunnerNetwork, TheImageShowsTheHatchTheGunnerSlides)
{
  manStation();
  ASSERT_FALSE(HasFatalFailure());
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  STurret own, image;
  // The granted seat opened the hatch.
  ASSERT_TRUE(askTurret(b, m_iTurret, own));
  ASSERT_EQ(own.m_iHatch, 100) << describe(own);
  EXPECT_TRUE(waitFor([&] { return askTurret(a, m_iTurret, image) && image.m_iCanopy == 100; }, 15000))
    << describe(image);
  // The hatch button toggles the open request the gunner's controls took at his start, before the
  // grant opened it: the first press may only ask for what is there already.
  const auto pressUntil = [&](auto done) {
    for (int attempt = 0; attempt < 3; ++attempt)
    {
      EXPECT_TRUE(press(b, "Canopy_Open_Close", 1.0));
      Sleep(200);
      EXPECT_TRUE(press(b, "Canopy_Open_Close", 0.0));
      if (waitFor([&] { return askTurret(b, m_iTurret, own) && done(own); }, 3000))
        return true;
    }
    return false;
  };
  ASSERT_TRUE(pressUntil([](const STurret& t) { return t.m_iHatch < 90; })) << describe(own);
  // canopytime 1.5: shut within 75 steps; A's image follows.
  EXPECT_TRUE(waitFor([&] { return askTurret(b, m_iTurret, own) && own.m_iHatch == 0; }, 15000)) << describe(own);
  EXPECT_EQ(own.m_iCanopy, 0);
  EXPECT_TRUE(waitFor([&] { return askTurret(a, m_iTurret, image) && image.m_iCanopy == 0; }, 15000))
    << describe(image);
  ASSERT_TRUE(pressUntil([](const STurret& t) { return t.m_iHatch > 10; })) << describe(own);
  EXPECT_TRUE(waitFor([&] { return askTurret(b, m_iTurret, own) && own.m_iHatch == 100; }, 15000)) << describe(own);
  EXPECT_TRUE(waitFor([&] { return askTurret(a, m_iTurret, image) && image.m_iCanopy == 100; }, 15000))
    << describe(image);
}

// B's gunner stops aiming and sits down once the guns have come back to rest, then rises again: A's
// image takes the sit amount the station publishes.
TEST_F(TurretGunnerNetwork, TheImageSitsAndRisesWithTheGunner)
{
  manStation();
  ASSERT_FALSE(HasFatalFailure());
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  STurret own, image;
  ASSERT_TRUE(askTurret(b, m_iTurret, own));
  ASSERT_EQ(own.m_iSit, 0) << describe(own);
  EXPECT_TRUE(waitFor([&] { return askTurret(a, m_iTurret, image) && image.m_iSit == 0; }, 15000)) << describe(image);
  ASSERT_TRUE(press(b, "TC_AIMING", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(b, "TC_AIMING", 0.0));
  EXPECT_TRUE(waitFor([&] { return askTurret(b, m_iTurret, own) && own.m_iSit == 100; }, 15000)) << describe(own);
  EXPECT_TRUE(waitFor([&] { return askTurret(a, m_iTurret, image) && image.m_iSit == 100; }, 15000))
    << describe(image);
  ASSERT_TRUE(press(b, "TC_AIMING", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(b, "TC_AIMING", 0.0));
  EXPECT_TRUE(waitFor([&] { return askTurret(b, m_iTurret, own) && own.m_iSit == 0; }, 15000)) << describe(own);
  EXPECT_TRUE(waitFor([&] { return askTurret(a, m_iTurret, image) && image.m_iSit == 0; }, 15000)) << describe(image);
}

// B turns his view, and the guns with it, onto the bomber's own fin: his station's line of fire,
// clear with the guns at rest ahead, is blocked at the latest 11 of its steps after a read that
// shows the guns bearing on the fin, and clear again once he has turned them off it.
TEST_F(TurretGunnerNetwork, TheLineOfFireIsBlockedWithin11StepsOfTheGunsBearingOnTheOwnTail)
{
  manStation();
  ASSERT_FALSE(HasFatalFailure());
  CPeerProcess& b = m_Second;
  const long turret = m_iTurret;
  STurret own;
  EXPECT_TRUE(waitFor([&] { return askTurret(b, turret, own) && own.m_iLineOfFire == 1; }, 15000)) << describe(own);

  // The fin stands 0.3 m either side of the middle, up to 2.1 m; the ring's cradle pivots 2.0 m up
  // and its guns depress no lower than level. Looking just off the middle, for a view straight
  // back turns the guns nowhere.
  const auto lookAt = [&](const char* point) {
    b.send(std::string("look ") + point);
    return b.expect("look", 10000) == "look 1";
  };
  ASSERT_TRUE(lookAt("-9800 1800 100"));
  // Bearing on the fin: within 2 degrees of straight back, level within 0.05 degree.
  const auto onFin = [](const STurret& t) {
    return std::abs(std::abs(t.m_iYaw) - 180000) < 2000 && std::abs(t.m_iPitch) < 50;
  };
  // Half a turn of the ring at 40 degrees a second: 225 steps.
  ASSERT_TRUE(waitFor([&] { return askTurret(b, turret, own) && onFin(own); }, 40000)) << describe(own);
  const int bearing = own.m_iUpdates;
  ASSERT_TRUE(waitFor([&] { return askTurret(b, turret, own) && own.m_iUpdates >= bearing + 11; }, 15000));
  EXPECT_TRUE(onFin(own)) << describe(own);
  EXPECT_EQ(own.m_iLineOfFire, 0) << bearing << ": " << describe(own);

  // Turned 30 degrees off the tail, the guns clear it again.
  ASSERT_TRUE(lookAt("-9800 1800 4500"));
  ASSERT_TRUE(waitFor(
    [&] { return askTurret(b, turret, own) && std::abs(std::abs(own.m_iYaw) - 180000) > 20000; }, 30000))
    << describe(own);
  const int away = own.m_iUpdates;
  ASSERT_TRUE(waitFor([&] { return askTurret(b, turret, own) && own.m_iUpdates >= away + 11; }, 15000));
  EXPECT_EQ(own.m_iLineOfFire, 1) << describe(own);
}

// A's pilot bails out of the bomber in the air and B's gunner, a human one, follows him out of the
// station: from the step B's gunner leaves the seat the station counts 100 of its steps, then sets
// its state flag and leaves B's world, and A's image goes with it.
TEST_F(TurretGunnerNetwork, TheStationGoes100StepsAfterItsHumanGunnerBailsOut)
{
  spawnBomber();
  ASSERT_FALSE(HasFatalFailure());
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  // High enough for the gunner to be let out.
  a.send("airstart 800");
  ASSERT_EQ(a.expect("airstart", 10000), "airstart");
  ASSERT_EQ(awaitOfferedSeat(), "freeseats " + std::to_string(m_iBomber) + " " + std::to_string(DORSAL_SEAT));
  takeStation();
  ASSERT_FALSE(HasFatalFailure());
  const long turret = m_Gunner.m_iTurret;
  STurret own, image;
  ASSERT_TRUE(askTurret(b, turret, own));
  EXPECT_EQ(own.m_iReplica, 0);
  EXPECT_EQ(own.m_iStateFlag, 0);
  EXPECT_EQ(own.m_iCountdown, -1) << describe(own);
  ASSERT_TRUE(waitFor([&] { return askTurret(a, turret, image); }, 15000));

  // A's pilot opens his canopy and bails out.
  int open = 0;
  ASSERT_TRUE(waitFor(
    [&] {
      a.send("canopy");
      std::sscanf(a.expect("canopy", 10000).c_str(), "canopy %d", &open);
      return open >= 100;
    },
    20000));
  ASSERT_TRUE(press(a, "BC_EJECT", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(a, "BC_EJECT", 0.0));

  // B's gunner follows him out: from the step the seat is empty every read of B's station shows
  // the countdown ending at one step, 100 after that one; the station's airflow sound (5149),
  // played only for a gunner at it on this machine, stops meanwhile. Then the state flag takes the
  // station out of B's world.
  long due = -1;
  bool silenced = false;
  std::string line;
  STurret last;
  EXPECT_TRUE(waitFor(
    [&] {
      line = turretLine(b, turret);
      STurret now;
      if (line == "turret none" || !readTurret(line, now) || now.m_iCountdown < 0)
        return line == "turret none";
      EXPECT_LE(now.m_iCountdown, 100) << describe(now);
      EXPECT_EQ(now.m_iGunnerHealth, -1) << "no gunner: " << describe(now);
      EXPECT_EQ(now.m_iStateFlag, 0) << describe(now);
      if (due < 0)
        due = now.m_iUpdates + now.m_iCountdown;
      EXPECT_EQ(now.m_iUpdates + now.m_iCountdown, due) << describe(now);
      silenced = silenced || (now.m_iCountdown < 100 && now.m_iSound == 500);
      last = now;
      return false;
    },
    40000))
    << line;
  EXPECT_GE(due, 0) << "no countdown seen: " << line;
  EXPECT_TRUE(silenced) << describe(last);
  // A's image goes with B's station.
  EXPECT_TRUE(waitFor([&] { return turretLine(a, turret) == "turret none"; }, 15000));
}

namespace
{
// Puts lines into a scratch data file right after the anchor line.
void insertAfterLine(const char* path, const std::string& anchor, const std::string& lines)
{
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::string data = text.str();
  const std::size_t at = data.find(anchor + "\n");
  ASSERT_NE(at, std::string::npos) << path << ": " << anchor;
  data.insert(at + anchor.size() + 1, lines);
  std::ofstream(path) << data;
}

constexpr const char* GREEN_FLARE_SCRIPT = "LuaScripts/WorldObjects/Ballistics/Flare_green.txt";

// The green flares flying in that peer's world, -1 without an answer.
int countGreenFlares(CPeerProcess& peer)
{
  peer.send(std::string("script ") + GREEN_FLARE_SCRIPT);
  int count = -1;
  std::sscanf(peer.expect("script ", 10000).c_str(), "script %d", &count);
  return count;
}
} // namespace

// The station with a flare store whose gunner carries the signal pistol as his second weapon and
// always fires it through the station's port, 0.6 m above the ring in the station's frame (scratch
// data: the bundled station and gunner have neither).
class TurretGunnerFlareNetwork : public TurretGunnerNetwork
{
protected:
  TurretGunnerFlareNetwork()
  {
    insertAfterLine("LuaScripts/WorldObjects/Bots/gunner.txt",
                    "gun = \"LuaScripts/WorldObjects/HandGuns/Pistol.txt\", 0",
                    "gun = \"LuaScripts/WorldObjects/HandGuns/FlarePistol.txt\", 1\nGunInClosedCockpit = true\n"
                    "GunAlwaysDelegated = true\n");
    insertAfterLine("LuaScripts/WorldObjects/Turrets/bomber_a_dorsal.txt", "PreEjectDuration = 1",
                    "FlarePath = \"LuaScripts/WorldObjects/Ballistics/Flare.txt\"\nFlarePos = 0.1, 0.6, 0.0\n"
                    "FlareDir = 0, 1, 0\n");
  }
};

// B draws the signal pistol at the station and fires: the round he spends leaves the station's
// port as a green flare (store 1) in B's world, and A's image of the station launches it once from
// its own port.
TEST_F(TurretGunnerFlareNetwork, TheGunnersFlareLeavesThePortAndTheImageLaunchesItOnce)
{
  spawnBomber();
  ASSERT_FALSE(HasFatalFailure());
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  ASSERT_EQ(awaitOfferedSeat(), "freeseats " + std::to_string(m_iBomber) + " " + std::to_string(DORSAL_SEAT));
  takeStation();
  ASSERT_FALSE(HasFatalFailure());
  const long turret = m_Gunner.m_iTurret;
  STurret own, image;
  ASSERT_TRUE(waitFor([&] { return askTurret(a, turret, image); }, 15000));
  EXPECT_EQ(image.m_iReceivedFlares, 0);
  EXPECT_EQ(countGreenFlares(a), 0);

  // A control pressed while the seat's controls are still being bound is lost: it is clicked
  // again until its effect shows.
  const auto clickUntil = [&](const char* control, auto done) {
    for (int attempt = 0; attempt < 5; ++attempt)
    {
      EXPECT_TRUE(press(b, control, 1.0));
      const bool seen = waitFor(done, 3000);
      EXPECT_TRUE(press(b, control, 0.0));
      if (seen)
        return true;
    }
    return false;
  };
  // The signal pistol is drawn with the control of its slot, 1.
  int drawn = -2;
  ASSERT_TRUE(clickUntil("BC_GUN2", [&] {
    b.send("handgun");
    std::sscanf(b.expect("handgun ", 10000).c_str(), "handgun %*d %d", &drawn);
    return drawn == 1;
  })) << drawn;
  // The trigger counts only once the pistol's lock of a second (50 steps) after the draw is over.
  ASSERT_TRUE(askTurret(b, turret, own));
  const int drawnAt = own.m_iUpdates;
  ASSERT_TRUE(waitFor([&] { return askTurret(b, turret, own) && own.m_iUpdates > drawnAt + 75; }, 15000));
  EXPECT_TRUE(clickUntil("BC_GUNFIRE", [&] { return askTurret(b, turret, own) && own.m_iFlares > 0; }))
    << describe(own);
  EXPECT_EQ(own.m_iFlares, 1) << describe(own);
  EXPECT_TRUE(waitFor([&] { return countGreenFlares(b) == 1; }, 5000));

  // A's image launches it from its own port, once.
  EXPECT_TRUE(waitFor([&] { return askTurret(a, turret, image) && image.m_iReceivedFlares == 1; }, 10000))
    << describe(image);
  EXPECT_EQ(countGreenFlares(a), 1);
  // Nor again while B's station runs 100 more steps (a copy counts only the updates it receives).
  ASSERT_TRUE(askTurret(b, turret, own));
  const int from = own.m_iUpdates;
  EXPECT_TRUE(waitFor([&] { return askTurret(b, turret, own) && own.m_iUpdates > from + 100; }, 15000));
  ASSERT_TRUE(askTurret(a, turret, image));
  EXPECT_EQ(image.m_iReceivedFlares, 1) << describe(image);
  EXPECT_LE(countGreenFlares(a), 1);
  EXPECT_LE(countGreenFlares(b), 1);
  ASSERT_TRUE(askTurret(b, turret, own));
  EXPECT_EQ(own.m_iFlares, 1) << describe(own);
}
