// A gunner's pistol over loopback: client A flies the bomber of the dogfight example's red field,
// its player takes the dorsal station with its hatch open, draws his pistol ("BC_GUN1") and fires
// ("BC_GUNFIRE"); A's world holds the shot with the station as owner at the pistol's start speed
// over the station's velocity, the weapon state reaches A's controller on each change, client B
// replays the shot from its image of A's gunner, and the station's visor turns at most 1.8° a step.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "objects/GameObjectTypes.h"
#include "tests/mission/peer/ClientJoin.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr const char* STATION = "LuaScripts/WorldObjects/Turrets/bomber_a_dorsal.txt";
constexpr int BOMBER_ENTRY = 1;
constexpr double PISTOL_SPEED = 350.0;
constexpr double VISOR_STEP = 1.8 * M_PI / 180.0;

std::string fileText(const char* path)
{
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void replaceIn(const char* path, const std::string& from, const std::string& to)
{
  std::string text = fileText(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << path << ": " << from;
  text.replace(at, from.size(), to);
  std::ofstream(path) << text;
}

// The hand-gun rules read the station's canopy opening, which follows its hatch over canopytime:
// the scratch data's station starts with its hatch open, so the pistol may be drawn at once.
void openTheStationsHatch()
{
  replaceIn(STATION, "CanopyOpenByDefault = 0", "CanopyOpenByDefault = 1");
}

struct SHandGun
{
  int m_iTurret = -1;
  int m_iGun = -2;
  int m_iRounds = -1;
  int m_iHatch = -1;
  int m_iUpdates = -1;
  double m_dVisorYaw = 0.0;
  double m_Velocity[3] = {};
};

bool askHandGun(CPeerProcess& peer, SHandGun& out)
{
  peer.send("handgun");
  const std::string line = peer.expect("handgun ", 10000);
  return std::sscanf(line.c_str(), "handgun %d %d %d %d %d %lf %lf %lf %lf", &out.m_iTurret, &out.m_iGun,
                     &out.m_iRounds, &out.m_iHatch, &out.m_iUpdates, &out.m_dVisorYaw, &out.m_Velocity[0],
                     &out.m_Velocity[1], &out.m_Velocity[2]) == 9;
}

struct SShot
{
  int m_iOwner = -1;
  int m_iReplica = -1;
  double m_Velocity[3] = {};
  double m_dFlightTime = 0.0;
};

std::vector<SShot> askShots(CPeerProcess& peer)
{
  peer.send("shots");
  std::istringstream in(peer.expect("shots ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SShot> shots;
  for (std::string item; in >> item;)
  {
    SShot shot;
    if (std::sscanf(item.c_str(), "%d:%d:%lf:%lf:%lf:%lf", &shot.m_iOwner, &shot.m_iReplica, &shot.m_Velocity[0],
                    &shot.m_Velocity[1], &shot.m_Velocity[2], &shot.m_dFlightTime) == 6)
      shots.push_back(shot);
  }
  return shots;
}

// The weapon-state lines (message 56) A's controller received since the last call.
std::vector<std::string> takeWeaponStates(CPeerProcess& peer)
{
  peer.send("weaponstates");
  std::vector<std::string> states;
  for (std::string line = peer.expect("weaponstate", 10000); line.rfind("weaponstate ", 0) == 0;
       line = peer.expect("weaponstate", 10000))
    states.push_back(line.substr(12));
  return states;
}

bool pressControl(CPeerProcess& peer, const char* control, double value)
{
  peer.send(std::string("input ") + control + " " + std::to_string(value));
  return peer.expect("input", 10000) == "input";
}

bool click(CPeerProcess& peer, const char* control)
{
  const bool down = pressControl(peer, control, 1.0);
  Sleep(200);
  return pressControl(peer, control, 0.0) && down;
}

double speedOver(const SShot& shot, const double carrier[3])
{
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    sum += (shot.m_Velocity[i] - carrier[i]) * (shot.m_Velocity[i] - carrier[i]);
  return std::sqrt(sum);
}

constexpr int PISTOL_ROUNDS = 16;

class GunnerHandGunNetwork : public ::testing::Test
{
protected:
  void SetUp() override
  {
    openTheStationsHatch();
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    SServerDesc rules;
    rules.m_iRoundTime = -1;
    const int port = startDogfightServer(m_World, rules, "Gunner pistol test server");
    ASSERT_NE(port, 0);
    ASSERT_TRUE(m_A.start(MISSION_CLIENT));
    ASSERT_TRUE(m_B.start(MISSION_CLIENT));
    ASSERT_GE(joinLoopbackServer(m_A, "gunnerA", "gunnerA", port, "dogfight"), 0);
    ASSERT_GE(joinLoopbackServer(m_B, "pilotB", "pilotB", port, "dogfight"), 0);
  }

  void TearDown() override
  {
    for (CPeerProcess* peer : {&m_A, &m_B})
    {
      peer->send("disconnect");
      peer->expect("disconnected", 15000);
      peer->send("quit");
    }
    stopLoopbackServer(m_World);
    CGameObjectFactory::setClassTable(nullptr);
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  TOnThreadWorld<CMissionWorld> m_World;
  CPeerProcess m_A;
  CPeerProcess m_B;
};
} // namespace

TEST_F(GunnerHandGunNetwork, TheGunnersPistolShotFliesInHisWorldAndReplaysInAnotherClients)
{
  CPeerProcess& a = m_A;
  CPeerProcess& b = m_B;
  ASSERT_TRUE(requestRedSpawn(m_World, a, BOMBER_ENTRY));
  ASSERT_EQ(a.expect("craft", 10000), "craft");

  // The player moves from the pilot's seat to the station's first position.
  std::string seat;
  ASSERT_TRUE(waitFor(
    [&] {
      a.send("seat 1");
      seat = a.expect("seat ", 10000);
      return !seat.empty() && seat != "seat none";
    },
    15000))
    << seat;
  EXPECT_EQ(seat.substr(seat.rfind(' ') + 1), std::to_string(GOT_VEHICLE_TURRET));
  SHandGun gunner;
  ASSERT_TRUE(askHandGun(a, gunner));
  EXPECT_EQ(gunner.m_iGun, -1);
  // An open hatch publishes its open stop, 0.95, and 1.0 while a turret controller asks it open.
  EXPECT_GE(gunner.m_iHatch, 95);
  takeWeaponStates(a);
  Sleep(3000);

  // He draws the pistol of slot 0 with the control of slot 1.
  ASSERT_TRUE(click(a, "BC_GUN1"));
  ASSERT_TRUE(waitFor([&] { return askHandGun(a, gunner) && gunner.m_iGun == 0; }, 5000)) << gunner.m_iGun;
  EXPECT_EQ(gunner.m_iRounds, PISTOL_ROUNDS);
  // Gun 0 of a clip of 8, all 16 rounds held, not delegated: 84 bytes named "pistol".
  const std::vector<std::string> drawn = takeWeaponStates(a);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), "0 8 16 0 84 pistol");
  Sleep(1000);

  ASSERT_TRUE(pressControl(a, "BC_GUNFIRE", 1.0));
  std::vector<SShot> own;
  std::vector<SShot> replayed;
  const bool seen = waitFor(
    [&] {
      // Each world is asked only until its shot is seen, so the other's is seen as early.
      if (own.empty())
        for (const SShot& shot : askShots(a))
          if (shot.m_iOwner == gunner.m_iTurret && !shot.m_iReplica && own.empty())
            own.push_back(shot);
      if (replayed.empty())
        for (const SShot& shot : askShots(b))
          if (shot.m_iOwner == gunner.m_iTurret && shot.m_iReplica && replayed.empty())
            replayed.push_back(shot);
      return !own.empty() && !replayed.empty();
    },
    5000);
  ASSERT_TRUE(pressControl(a, "BC_GUNFIRE", 0.0));
  EXPECT_TRUE(seen);
  ASSERT_FALSE(own.empty()) << "the shot in A's world, the station as its owner";
  ASSERT_FALSE(replayed.empty()) << "B's replay of A's shot";
  ASSERT_TRUE(askHandGun(a, gunner));
  // The start speed over the station's velocity, within the pistol's 1.5° cone. A loaded machine
  // may see a shot later in its flight, so the lower edge gives way by what drag can take off a
  // pistol round meanwhile (under 300 m/s a second at these speeds).
  EXPECT_LT(own[0].m_dFlightTime, 0.5);
  const double spread = PISTOL_SPEED * std::tan(1.5 * M_PI / 180.0) + 10.0;
  const auto expectStartSpeed = [&](const SShot& shot, const char* world)
  {
    const double speed = speedOver(shot, gunner.m_Velocity);
    EXPECT_LT(speed, PISTOL_SPEED + spread) << world;
    EXPECT_GT(speed, PISTOL_SPEED - spread - 300.0 * shot.m_dFlightTime)
      << world << ", seen after " << shot.m_dFlightTime << " s of flight";
  };
  expectStartSpeed(own[0], "A's shot");
  // B's copy flies at the same speed: its station stands as still as A's.
  expectStartSpeed(replayed[0], "B's replay");
  EXPECT_LT(gunner.m_iRounds, PISTOL_ROUNDS);
  EXPECT_GT(gunner.m_iRounds, 0);
  const std::vector<std::string> fired = takeWeaponStates(a);
  ASSERT_FALSE(fired.empty()) << "a shot changes the state";
  EXPECT_EQ(fired.back(), "0 8 " + std::to_string(gunner.m_iRounds) + " 0 84 pistol");

  // The visor follows the yaw stick at its speed: a quarter turn a second, 1.8° a 20 ms step.
  ASSERT_TRUE(pressControl(a, "TC_VISOR_YAW", 1.0));
  SHandGun before = gunner;
  double turned = 0.0;
  for (int i = 0; i < 40; ++i)
  {
    SHandGun now;
    ASSERT_TRUE(askHandGun(a, now));
    if (now.m_iUpdates > before.m_iUpdates)
    {
      const double step = std::fabs(now.m_dVisorYaw - before.m_dVisorYaw) / (now.m_iUpdates - before.m_iUpdates);
      EXPECT_LE(step, VISOR_STEP + 1e-5) << i;
      turned += std::fabs(now.m_dVisorYaw - before.m_dVisorYaw);
    }
    before = now;
    Sleep(25);
  }
  EXPECT_GT(turned, 0.1) << "the visor turns";

}
