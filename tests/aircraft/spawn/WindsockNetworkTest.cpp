// The bundled dogfight mission's wind as two players see it over loopback: each airfield's windsock
// turns from north into the ground wind (towards 270° at 2 m/s) the short way and stands out as far
// as 2 m/s lifts it, and the cloud layer drifts by the wind at its height times the mission time.
// Every node works these out alone: the socks send no animation values.
#include "DogfightClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr long WIND_HEADING = 4712; // 270°, mrad
// The heading wobble is added every step: the sock swings some 0.05 rad about the wind, at times more.
constexpr long HEADING_SWING = 100;
constexpr long ELEVATION = 200; // 0.1 × 2 m/s, × 1000
// The lift's wobble adds up step by step: far from hanging (0) and from 3 m/s (300) all the same.
constexpr long ELEVATION_SWING = 50;
constexpr long WATCHED = 3000; // ms

struct SSock
{
  int m_iId = -1;
  int m_iReplica = -1;
  long m_lHeading = 0;
  long m_lElevation = 0;
  long m_lYaw = 0;
};

struct SSky
{
  long m_lTime = -1;
  int m_iSkies = 0;
  long m_Offset[2] = {};
  long m_Wind[2] = {};
  std::vector<SSock> m_Socks;
};

SSky askSky(CPeerProcess& client)
{
  client.send("sky");
  std::istringstream in(client.expect("sky ", 10000));
  std::string word;
  SSky sky;
  int count = 0;
  in >> word >> sky.m_lTime >> sky.m_iSkies >> sky.m_Offset[0] >> sky.m_Offset[1] >> sky.m_Wind[0] >> sky.m_Wind[1] >> count;
  for (std::string item; int(sky.m_Socks.size()) < count && in >> item;)
  {
    SSock sock;
    if (std::sscanf(item.c_str(), "%d:%d:%ld:%ld:%ld", &sock.m_iId, &sock.m_iReplica, &sock.m_lHeading,
                    &sock.m_lElevation, &sock.m_lYaw) == 5)
      sky.m_Socks.push_back(sock);
  }
  return sky;
}

// From north (0) to 270° the short way passes through 360°: a heading between a swing past north
// and a swing before 270° would be the long way round.
bool onTheShortWay(long heading)
{
  return heading <= HEADING_SWING || heading >= WIND_HEADING - HEADING_SWING;
}
} // namespace

class WindsockNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  WindsockNetwork() : TDogfightClientTest("Windsock test server", 2) {}

  // Polls both clients until each mission has run WATCHED past its first sample that shows the cloud
  // sky and both socks (a player joins a mission already running); every sample's headings must lie
  // on the short way. Each client's first such sample and its last.
  struct SWatched
  {
    SSky m_First;
    SSky m_Last;
  };
  void watch(SWatched (&seen)[2], const char* const (&who)[2])
  {
    CPeerProcess* clients[2] = {&m_Client, &m_Second};
    bool done[2] = {false, false};
    std::chrono::steady_clock::time_point since[2];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(done[0] && done[1]) && std::chrono::steady_clock::now() < deadline && !HasFailure())
    {
      for (int c = 0; c < 2; ++c)
      {
        if (done[c])
          continue;
        SSky sky = askSky(*clients[c]);
        for (const SSock& sock : sky.m_Socks)
          EXPECT_TRUE(onTheShortWay(sock.m_lHeading)) << who[c] << " sock " << sock.m_iId << " at " << sock.m_lHeading;
        // The socks come with the server's first packets for them, after the sky the client makes.
        if (seen[c].m_First.m_iSkies == 0 && sky.m_iSkies && sky.m_Socks.size() == 2)
        {
          seen[c].m_First = sky;
          since[c] = std::chrono::steady_clock::now();
        }
        // A joining client's mission clock jumps to the server's: the socks need steps of their own.
        done[c] = seen[c].m_First.m_iSkies && sky.m_lTime >= seen[c].m_First.m_lTime + WATCHED &&
                  std::chrono::steady_clock::now() - since[c] >= std::chrono::milliseconds(WATCHED);
        seen[c].m_Last = std::move(sky);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static void expectWindBorne(const SSky& sky, const char* who)
  {
    ASSERT_EQ(sky.m_Socks.size(), 2u) << who << ": a sock on each airfield";
    for (const SSock& sock : sky.m_Socks)
    {
      EXPECT_EQ(sock.m_iReplica, 1) << who << ": the server's sock, animated here";
      EXPECT_EQ(sock.m_lYaw, 0) << who << ": the socks stand facing north";
      EXPECT_NEAR(sock.m_lHeading, WIND_HEADING, HEADING_SWING) << who << " sock " << sock.m_iId;
      EXPECT_NEAR(sock.m_lElevation, ELEVATION, ELEVATION_SWING) << who << " sock " << sock.m_iId;
    }
  }

  // The drift is the cloud-level wind times the mission time of the same step (mm against the wind
  // in mm/s, both rounded).
  static void expectDrift(const SSky& sky, const char* who)
  {
    ASSERT_GE(sky.m_lTime, 0) << who;
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(double(sky.m_Offset[i]), double(sky.m_Wind[i]) * double(sky.m_lTime) / 1000.0,
                  1.0 + 0.0005 * double(sky.m_lTime))
        << who << " axis " << i * 2;
  }

  CDataFolderScope m_Folder;
};

TEST_F(WindsockNetwork, BothPlayersSeeTheSocksTurnIntoTheWindAndTheCloudsDriftWithIt)
{
  const char* const who[2] = {"first player", "second player"};
  SWatched seen[2];
  watch(seen, who);
  for (int c = 0; c < 2; ++c)
  {
    const SSky& early = seen[c].m_First;
    const SSky& late = seen[c].m_Last;
    expectWindBorne(late, who[c]);
    ASSERT_EQ(early.m_iSkies, 1) << who[c] << ": the mission's cloud sky, made on every node";
    ASSERT_EQ(late.m_iSkies, 1) << who[c];
    EXPECT_GT(std::abs(late.m_Wind[0]) + std::abs(late.m_Wind[1]), 1000) << who[c] << ": a wind aloft";
    expectDrift(early, who[c]);
    expectDrift(late, who[c]);
    EXPECT_GE(late.m_lTime, early.m_lTime + WATCHED) << who[c];
    EXPECT_GT(std::abs(late.m_Offset[0]) + std::abs(late.m_Offset[1]),
              std::abs(early.m_Offset[0]) + std::abs(early.m_Offset[1]))
      << who[c] << ": the drift grows";
  }
  // The same wind everywhere: both players work out the same sky.
  EXPECT_EQ(seen[0].m_Last.m_Wind[0], seen[1].m_Last.m_Wind[0]);
  EXPECT_EQ(seen[0].m_Last.m_Wind[1], seen[1].m_Last.m_Wind[1]);
}
