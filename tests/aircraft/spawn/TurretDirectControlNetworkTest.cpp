// A player's gunner under direct control over loopback: client C, with direct control on in its
// settings, flies its bomber of the dogfight example (a scratch copy whose dorsal station takes
// direct control) and moves to the station. C's aim axes turn the station, and C's machine gets the
// station's status every step meanwhile.
#include "CraftSeat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr const char* DORSAL_STATION = "LuaScripts/WorldObjects/Turrets/bomber_a_dorsal.txt";

// The station's gun yaw in the bomber's axes on C's machine, its owner (thousandths of a degree,
// toward the bomber's +z side positive).
bool readOwnYaw(CPeerProcess& peer, long turret, long& yaw, std::string& line)
{
  peer.send("turret " + std::to_string(turret));
  line = peer.expect("turret ", 10000);
  int replica = -1, skipped[5] = {};
  long values[9] = {}, pitch = 0;
  return std::sscanf(line.c_str(), "turret %d %d %d %d %d %d %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &replica,
                     &skipped[0], &skipped[1], &skipped[2], &skipped[3], &skipped[4], &values[0], &values[1],
                     &values[2], &values[3], &values[4], &values[5], &values[6], &values[7], &values[8], &yaw,
                     &pitch) == 17 &&
         replica == 0;
}

// The turn from one yaw to another the short way round (thousandths of a degree).
long yawTurn(long from, long to)
{
  long turn = (to - from) % 360000;
  if (turn > 180000)
    turn -= 360000;
  if (turn <= -180000)
    turn += 360000;
  return turn;
}
} // namespace

class TurretDirectControlNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  TurretDirectControlNetwork() : TDogfightClientTest("Turret direct control test server")
  {
    offerOnRedField("bomber_a.txt");
    m_bStationCopied = replaceInDataFile(DORSAL_STATION, "class_name = CPlaneTurret\n",
                                         "class_name = CPlaneTurret\ndirectcontrol = 1\n");
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  bool m_bStationCopied = false;
};

// C holds its sideways aim axis one way, then the other, then lets go: the station turns past 30
// degrees to that side and back across, then stays where it was left; every step of the station
// brings C one status record flagged as the local gunner's.
TEST_F(TurretDirectControlNetwork, ThePlayersAimAxisTurnsTheStationAndItsStatusComesEveryStep)
{
  ASSERT_TRUE(m_bStationCopied);
  CPeerProcess& c = m_Client;
  c.send("setting input\\turrets_dc 1");
  ASSERT_EQ(c.expect("setting", 10000), "setting");

  SGunner gunner;
  ASSERT_NO_FATAL_FAILURE(takeOwnDorsalStation(m_World, c, gunner));
  ASSERT_TRUE(press(c, "TC_AIMING", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(c, "TC_AIMING", 0.0));
  ASSERT_TRUE(waitFor([&] { return askGunner(c, gunner) && gunner.m_iReady == 1 && gunner.m_iSit == 0; }, 15000))
    << gunner.m_iReady << " " << gunner.m_iSit;

  // The records so far go; from here each step of the station counts.
  SStatusReports first, next;
  ASSERT_TRUE(takeStatusReports(c, first));
  long local = 0, all = 0;
  auto countReports = [&] {
    if (takeStatusReports(c, next))
    {
      local += next.m_iLocal;
      all += next.m_iAll;
    }
  };

  long yaw = 0;
  std::string line;
  ASSERT_TRUE(readOwnYaw(c, gunner.m_iTurret, yaw, line)) << line;
  const long start = yaw;
  for (const int side : {1, -1})
  {
    SCOPED_TRACE(side);
    ASSERT_TRUE(press(c, "TC_AIM_X", side));
    EXPECT_TRUE(waitFor(
      [&] {
        countReports();
        return readOwnYaw(c, gunner.m_iTurret, yaw, line) && yawTurn(start, yaw) * side > 30000;
      },
      20000))
      << line;
  }

  // Let go: the gun settles on the aim it was given and stays there.
  ASSERT_TRUE(press(c, "TC_AIM_X", 0.0));
  // A second's steps of the station, on its own count.
  auto waitSecond = [&] {
    const long from = next.m_iUpdates;
    return waitFor(
      [&] {
        countReports();
        return next.m_iUpdates >= from + 50;
      },
      15000);
  };
  ASSERT_TRUE(waitSecond());
  ASSERT_TRUE(readOwnYaw(c, gunner.m_iTurret, yaw, line)) << line;
  const long left = yaw;
  ASSERT_TRUE(waitSecond());
  ASSERT_TRUE(readOwnYaw(c, gunner.m_iTurret, yaw, line)) << line;
  EXPECT_LT(std::labs(yawTurn(left, yaw)), 500) << "no input, the station holds: " << line;

  const long steps = next.m_iUpdates - first.m_iUpdates;
  EXPECT_GE(steps, 100);
  EXPECT_EQ(local, steps) << "all " << all;
  EXPECT_EQ(all, steps);
}
