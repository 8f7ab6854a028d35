#pragma once
// A second player in another player's gunner seat over loopback: client A flies the bomber of the
// dogfight example's red field, client B takes its dorsal station, rises to the gun and cocks it.
// The fixture and the test client's answers the seat tests read.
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

inline bool askGunner(CPeerProcess& peer, SGunner& gunner)
{
  peer.send("gunner");
  std::istringstream in(peer.expect("gunner", 10000));
  std::string word;
  in >> word;
  return bool(in >> gunner.m_iTurret >> gunner.m_iShots >> gunner.m_iTracers >> gunner.m_iRounds >> gunner.m_iHeat >>
              gunner.m_iCraft >> gunner.m_iReady >> gunner.m_iHuman >> gunner.m_iSit);
}

// The client spawns in its own bomber on the red field and moves to its dorsal station.
template <class TWorld>
void takeOwnDorsalStation(TOnThreadWorld<TWorld>& world, CPeerProcess& c, SGunner& gunner)
{
  ASSERT_TRUE(requestRedSpawn(world, c));
  ASSERT_EQ(c.expect("craft", 10000), "craft");
  std::string seat;
  ASSERT_TRUE(waitFor(
    [&] {
      c.send("seat " + std::to_string(DORSAL_SEAT));
      seat = c.expect("seat ", 10000);
      return !seat.empty() && seat != "seat none";
    },
    15000))
    << seat;
  ASSERT_TRUE(waitFor([&] { return askGunner(c, gunner) && gunner.m_iTurret >= 0; }, 10000));
}

// The station status records (out-message 60) the client took since it was last asked: those
// flagged as the local gunner's, all of them, and the station's steps meanwhile.
struct SStatusReports
{
  long m_iLocal = -1;
  long m_iAll = -1;
  long m_iUpdates = -1;
};

inline bool takeStatusReports(CPeerProcess& peer, SStatusReports& out)
{
  peer.send("statusreports");
  return std::sscanf(peer.expect("statusreports ", 10000).c_str(), "statusreports %ld %ld %ld", &out.m_iLocal,
                     &out.m_iAll, &out.m_iUpdates) == 3;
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

inline bool askImage(CPeerProcess& peer, long turret, SImage& out)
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
inline std::vector<long> firstGunFills(const std::string& image)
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

inline bool askCrewState(CPeerProcess& peer, int turret, SCrewState& state)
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

inline bool press(CPeerProcess& peer, const char* control, double value)
{
  peer.send(std::string("input ") + control + " " + std::to_string(value));
  return peer.expect("input", 10000) == "input";
}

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

