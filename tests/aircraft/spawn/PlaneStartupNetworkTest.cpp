// Over loopback a client spawns the fighter with its rocket variant on the dogfight example. Its
// aircraft tells the server's mission of itself a few updates in: the mission log takes its player
// craft record. An AI raid bomber whose mission name starts with a control byte carries the pilot
// identity made of it and reports itself too; the one named with a letter does neither. In the air
// the fighter's AI reads the first rocket's impact point, gliding ahead of it on the ground.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"
#include "recording/MissionEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The wingman's name starts with byte 11: the mission text cannot carry byte 10 (it ends the line).
constexpr char NAMED_BYTE = 11;
constexpr const char* NAMED_IDENTITY = "00000000-0000-0000-0000-b00000000000";

std::string startupReadText(const char* path)
{
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// A copy of the fighter whose first payload variant is its four rockets, and the example's raid
// wingman renamed to start with the byte.
void writeRocketFighterMission()
{
  std::string fighter = startupReadText("LuaScripts/WorldObjects/Planes/fighter_a.txt");
  replaceOnce(fighter, "[Ammunition 0]", "[Ammunition 9]");
  replaceOnce(fighter, "[Ammunition 2]", "[Ammunition 0]");
  std::ofstream("LuaScripts/WorldObjects/Planes/fighter_r.txt") << fighter;
  const char* mission = "Multiplayer/Dogfight/example.mission";
  std::string text = startupReadText(mission);
  replaceOnce(text, "Name = \"Raid wingman\"", std::string("Name = \"") + NAMED_BYTE + "Raid wingman\"");
  std::ofstream(mission) << text;
}

// The server's world, keeping the player-craft records its mission log takes. Read on the world
// thread.
class CCraftLogWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override
  {
    if (event.m_iAType == MLE_PLAYER_CRAFT)
      m_Crafts.push_back(event.m_Craft);
    CMissionWorld::logMissionEvent(event);
  }
  std::vector<SPlayerCraftBody> m_Crafts;
};

struct SImpact
{
  int m_iValid = -1;
  double m_Point[3] = {};
  double m_Plane[3] = {};
  int m_iUpdates = -1;
};

SImpact askImpact(CPeerProcess& client)
{
  SImpact s;
  client.send("impact");
  const std::string line = client.expect("impact ", 10000);
  std::sscanf(line.c_str(), "impact %d %lf %lf %lf %lf %lf %lf %d", &s.m_iValid, &s.m_Point[0], &s.m_Point[1],
              &s.m_Point[2], &s.m_Plane[0], &s.m_Plane[1], &s.m_Plane[2], &s.m_iUpdates);
  return s;
}

struct SAiPilot
{
  std::int32_t m_iPlane = -1;
  std::string m_sIdentity;
  int m_iUpdates = -1;
};
} // namespace

class PlaneStartupNetwork : public TDogfightClientTest<CCraftLogWorld>
{
protected:
  PlaneStartupNetwork() : TDogfightClientTest("Start-up test server")
  {
    writeRocketFighterMission();
    offerOnRedField("fighter_r.txt");
  }

  // The server's raid bomber whose mission name starts with the first byte of the name given.
  SAiPilot aiPilot(char first)
  {
    SAiPilot found;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && !plane->isNetworkReplica() && !plane->getMissionObjectName().empty() &&
            plane->getMissionObjectName()[0] == first)
        {
          found.m_iPlane = plane->getId();
          found.m_iUpdates = plane->getUpdateCount();
          if (const auto* pilot = dynamic_cast<const CBot*>(plane->getCrewMember()))
            found.m_sIdentity = pilot->getIdentityText();
        }
    });
    return found;
  }

  std::vector<SPlayerCraftBody> loggedCrafts()
  {
    std::vector<SPlayerCraftBody> crafts;
    m_World.onThread([&] { crafts = m_World.m_Crafts; });
    return crafts;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneStartupNetwork, ThePlayersAircraftAndTheByteNamedAiBomberReportThemselves)
{
  // The AI bombers live on the server from the mission's start.
  SAiPilot named, lettered;
  ASSERT_TRUE(waitFor([&] { return (named = aiPilot(NAMED_BYTE)).m_iUpdates > 15; }, 15000)) << named.m_iUpdates;
  lettered = aiPilot('R');
  ASSERT_GE(lettered.m_iPlane, 0);
  EXPECT_EQ(named.m_sIdentity, NAMED_IDENTITY);
  EXPECT_EQ(lettered.m_sIdentity, "");
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  EXPECT_EQ(m_Client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(m_Client.expect("craft"), "craft");
  const int plane = ownPlane(m_Client);
  ASSERT_GE(plane, 0);
  EXPECT_EQ(plane & 0x3FF, m_iIndex);
  // The player's record arrives from the client's own aircraft once it has lived its updates.
  std::vector<SPlayerCraftBody> crafts;
  const auto logged = [&](std::int32_t id) {
    for (const SPlayerCraftBody& craft : crafts)
      if (craft.m_iPlane == id)
        return &craft;
    return static_cast<const SPlayerCraftBody*>(nullptr);
  };
  ASSERT_TRUE(waitFor(
    [&] {
      crafts = loggedCrafts();
      return logged(plane) != nullptr;
    },
    15000))
    << crafts.size();
  const SPlayerCraftBody* own = logged(plane);
  EXPECT_EQ(own->m_iPlayer, 1);
  EXPECT_NE(own->m_iPilot, 0);
  EXPECT_EQ(own->m_iPayload, 0);
  EXPECT_EQ(std::string(own->m_sType), "fighter_a");
  // The byte-named bomber logged its record without a player; the lettered one none.
  const SPlayerCraftBody* ai = logged(named.m_iPlane);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->m_iPlayer, 0);
  EXPECT_NE(ai->m_iPilot, 0);
  EXPECT_EQ(logged(lettered.m_iPlane), nullptr);
  int players = 0;
  for (const SPlayerCraftBody& craft : crafts)
    players += craft.m_iPlane == plane ? 1 : 0;
  EXPECT_EQ(players, 1) << "once, at its fifteenth update";
}

TEST_F(PlaneStartupNetwork, TheRocketFightersImpactPointGlidesAheadOnTheGround)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  EXPECT_EQ(m_Client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(m_Client.expect("craft"), "craft");
  m_Client.send("airstart 400");
  ASSERT_EQ(m_Client.expect("airstart", 10000), "airstart");
  // A point found on the runway before the air start stays valid and glides to the first airborne
  // result; sampling starts once the point is ahead of the aircraft and some refreshes later.
  SImpact impact;
  const auto ahead = [](const SImpact& s) {
    return std::hypot(s.m_Point[0] - s.m_Plane[0], s.m_Point[2] - s.m_Plane[2]);
  };
  ASSERT_TRUE(waitFor(
    [&] {
      impact = askImpact(m_Client);
      return impact.m_iValid == 1 && impact.m_Plane[1] > 300.0 && ahead(impact) > 100.0;
    },
    15000))
    << impact.m_iValid << " " << ahead(impact);
  const int settled = impact.m_iUpdates + 40;
  ASSERT_TRUE(waitFor([&] { return askImpact(m_Client).m_iUpdates >= settled; }, 15000));
  // Samples over some 1.5 s: always valid, on the ground well below and ahead of the aircraft,
  // moving in small steps between and across the predictions.
  std::vector<SImpact> samples;
  for (int k = 0; k < 30; ++k)
  {
    samples.push_back(askImpact(m_Client));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int moved = 0;
  double largest = 0.0;
  for (std::size_t k = 0; k < samples.size(); ++k)
  {
    const SImpact& s = samples[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(s.m_iValid, 1);
    EXPECT_LT(s.m_Point[1], s.m_Plane[1] - 250.0);
    EXPECT_GT(ahead(s), 100.0);
    EXPECT_LT(ahead(s), 5000.0);
    if (k == 0)
      continue;
    const SImpact& before = samples[k - 1];
    const double step = std::hypot(s.m_Point[0] - before.m_Point[0], s.m_Point[2] - before.m_Point[2]);
    moved += s.m_iUpdates != before.m_iUpdates && step > 0.01 ? 1 : 0;
    // Per refresh: under load a sample's round trip spans several.
    largest = std::max(largest, step / std::max(1, s.m_iUpdates - before.m_iUpdates));
  }
  EXPECT_GT(moved, 20);
  EXPECT_LT(largest, 50.0);
}
