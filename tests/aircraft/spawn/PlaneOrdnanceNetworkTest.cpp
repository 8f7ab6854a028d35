// Over loopback a client spawns the bomber with its bay loaded: the stores hang on it from the
// first step, the bay-door button opens the front door, which the server's image and a second
// client's image show through their door arguments, and five presses of the salvo button release
// five bombs that fall free while the sixth and the shut rear door's stay. A bomb dropped beside the
// farm house arms on its way down, bursts on the ground once and damages the house, which the
// server's mission log records, while the other client sees it fall.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"
#include "aircraft/object/Plane.h"
#include "recording/MissionEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
struct SStores
{
  int m_iLoaded = -1, m_iReleased = -1, m_iEmpty = -1;
  int m_iFront = -1, m_iRear = -1;
  int m_iFree = -1, m_iFalling = -1, m_iLaunched = -1;
};

SStores askStores(CPeerProcess& client)
{
  SStores s;
  client.send("stores");
  const std::string line = client.expect("stores ", 10000);
  std::sscanf(line.c_str(), "stores %d %d %d doors %d %d free %d %d %d", &s.m_iLoaded, &s.m_iReleased, &s.m_iEmpty,
              &s.m_iFront, &s.m_iRear, &s.m_iFree, &s.m_iFalling, &s.m_iLaunched);
  return s;
}

// A copy of the bomber whose first payload variant is its bay load of six 50 kg bombs.
void writeLoadedBomber()
{
  std::ifstream in("LuaScripts/WorldObjects/Planes/bomber_a.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t guns = text.find("[Ammunition 0]");
  const std::size_t bombs = text.find("[Ammunition 1]");
  ASSERT_NE(guns, std::string::npos);
  ASSERT_NE(bombs, std::string::npos);
  text.replace(bombs, 14, "[Ammunition 0]");
  text.replace(guns, 14, "[Ammunition 9]");
  std::ofstream("LuaScripts/WorldObjects/Planes/bomber_b.txt") << text;
}

// The door arguments × 100 of the second client's image of the aircraft with the net index, -1 each
// until that image has them.
std::pair<int, int> askImageDoors(CPeerProcess& client, int index)
{
  client.send("netdoors");
  std::istringstream in(client.expect("netdoors", 10000).substr(8));
  std::string item;
  while (in >> item)
  {
    int net = -1, front = -1, rear = -1;
    if (std::sscanf(item.c_str(), "%d:%d:%d", &net, &front, &rear) == 3 && net == index)
      return {front, rear};
  }
  return {-1, -1};
}

void settle(int ms = 300)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ordnanceInput(CPeerProcess& client, const std::string& name, int value)
{
  client.send("input " + name + " " + std::to_string(value));
  EXPECT_EQ(client.expect("input", 10000), "input") << name;
  settle(150);
}
} // namespace

class PlaneOrdnanceNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneOrdnanceNetwork() : TDogfightClientTest("Ordnance test server", 2)
  {
    writeLoadedBomber();
    offerOnRedField("bomber_b.txt");
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneOrdnanceNetwork, AClientsBomberOpensItsBayAndDropsFiveBombs)
{
  CPeerProcess& client = m_Client;
  const int index = m_iIndex;
  ASSERT_TRUE(requestRedSpawn(m_World, client));
  EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(client.expect("craft"), "craft");
  client.send("airstart 1500");
  EXPECT_EQ(client.expect("airstart", 10000), "airstart");
  SStores stores;
  EXPECT_TRUE(waitFor([&] { return (stores = askStores(client)).m_iLoaded == 6; }, 15000)) << stores.m_iLoaded;
  EXPECT_EQ(stores.m_iFront, 0);
  // The second client's image has both doors shut before the button.
  std::pair<int, int> seen{-1, -1};
  EXPECT_TRUE(waitFor([&] { return (seen = askImageDoors(m_Second, index)).first == 0; }, 15000)) << seen.first;
  EXPECT_EQ(seen.second, 0);
  // The bay-door button opens the manual front door; the server's image and the second client's
  // show it, the rear door still shut.
  ordnanceInput(client, "BombDoors_Toggle", 1);
  ordnanceInput(client, "BombDoors_Toggle", 0);
  EXPECT_TRUE(waitFor([&] { return (stores = askStores(client)).m_iFront == 100; }, 15000)) << stores.m_iFront;
  double imageDoor = -1.0;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] {
        for (CPhysicsBody* body : m_World.getBodies())
          if (auto* plane = dynamic_cast<CPlane*>(body); plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == index)
            imageDoor = plane->getFragmentState().m_BombDoors[0];
      });
      return imageDoor > 0.99;
    },
    15000))
    << imageDoor;
  EXPECT_TRUE(waitFor([&] { return (seen = askImageDoors(m_Second, index)).first == 100; }, 15000)) << seen.first;
  EXPECT_EQ(seen.second, 0);
  for (int press = 0; press < 5; ++press)
  {
    ordnanceInput(client, "Throw_Bombs", 1);
    ordnanceInput(client, "Throw_Bombs", 0);
  }
  EXPECT_TRUE(waitFor([&] { return (stores = askStores(client)).m_iFree == 5; }, 20000))
    << stores.m_iLoaded << " " << stores.m_iReleased << " " << stores.m_iEmpty << " " << stores.m_iFree;
  EXPECT_EQ(stores.m_iLoaded, 1);
  EXPECT_EQ(stores.m_iRear, 0);
  EXPECT_EQ(stores.m_iLaunched, 5);
  settle(1000);
  stores = askStores(client);
  EXPECT_EQ(stores.m_iFalling, 5);
  EXPECT_EQ(stores.m_iLoaded, 1);
}

namespace
{
// The farm house of the dogfight example (mission object 15) and a point on the ground beside it.
constexpr double HOUSE_X = 1700.0, HOUSE_Z = 2400.0;
constexpr double AIM_X = HOUSE_X, AIM_Z = HOUSE_Z + 15.0;

struct SExplosion
{
  std::string m_sScript;
  double m_Position[3] = {};
  int m_iOwner = -1;
};

std::vector<SExplosion> askExplosions(CPeerProcess& client)
{
  client.send("explosions");
  std::istringstream in(client.expect("explosions", 10000).substr(10));
  int count = 0;
  in >> count;
  std::vector<SExplosion> found;
  std::string item;
  while (in >> item)
  {
    SExplosion e;
    const std::size_t colon = item.find(':');
    e.m_sScript = item.substr(0, colon);
    std::sscanf(item.c_str() + colon, ":%lf:%lf:%lf:%d", &e.m_Position[0], &e.m_Position[1], &e.m_Position[2],
                &e.m_iOwner);
    found.push_back(e);
  }
  return found;
}

struct SOwnBomb
{
  bool m_bArmed = false;
  double m_dFlown = 0.0;
};

// The fuse and the path flown of the client's own bomb in flight; none when it has none.
std::vector<SOwnBomb> askOwnBombs(CPeerProcess& client)
{
  client.send("ballistics");
  std::istringstream in(client.expect("ballistics", 10000).substr(10));
  int count = 0;
  in >> count;
  std::vector<SOwnBomb> bombs;
  std::string item;
  while (in >> item)
  {
    int gid = 0, replica = 0, armed = 0;
    double height = 0.0, speed = 0.0, flown = 0.0;
    if (std::sscanf(item.c_str(), "%d:%d:%lf:%lf:%d:%lf", &gid, &replica, &height, &speed, &armed, &flown) == 6 &&
        !replica && flown > 0.0)
      bombs.push_back({armed != 0, flown});
  }
  return bombs;
}

// Height and vertical speed of each replica bomb the client's world holds.
std::vector<std::pair<double, double>> askFallingImages(CPeerProcess& client)
{
  client.send("ballistics");
  std::istringstream in(client.expect("ballistics", 10000).substr(10));
  int count = 0;
  in >> count;
  std::vector<std::pair<double, double>> images;
  std::string item;
  while (in >> item)
  {
    int gid = 0, replica = 0;
    double height = 0.0, speed = 0.0;
    if (std::sscanf(item.c_str(), "%d:%d:%lf:%lf", &gid, &replica, &height, &speed) == 4 && replica)
      images.emplace_back(height, speed);
  }
  return images;
}
} // namespace

class PlaneBombNetwork : public TDogfightClientTest<CDamageLogWorld>
{
protected:
  PlaneBombNetwork() : TDogfightClientTest("Bomb test server", 2)
  {
    writeLoadedBomber();
    offerOnRedField("bomber_b.txt");
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneBombNetwork, ABombBesideTheFarmHouseBurstsOnceAndDamagesIt)
{
  CPeerProcess& client = m_Client;
  ASSERT_TRUE(requestRedSpawn(m_World, client));
  EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(client.expect("craft"), "craft");
  // Some 480 m above the ground: the instant fuse arms after about 327 m of flight.
  client.send("airstart 500");
  EXPECT_EQ(client.expect("airstart", 10000), "airstart");
  SStores stores;
  ASSERT_TRUE(waitFor([&] { return (stores = askStores(client)).m_iLoaded == 6; }, 15000)) << stores.m_iLoaded;
  ordnanceInput(client, "BombDoors_Toggle", 1);
  ordnanceInput(client, "BombDoors_Toggle", 0);
  ASSERT_TRUE(waitFor([&] { return (stores = askStores(client)).m_iFront == 100; }, 15000)) << stores.m_iFront;
  // Placed once to settle the aircraft's flight there, then again and released.
  client.send("dropon " + std::to_string(AIM_X) + " " + std::to_string(AIM_Z) + " 0");
  ASSERT_EQ(client.expect("dropon", 10000), "dropon");
  settle(300);
  client.send("dropon " + std::to_string(AIM_X) + " " + std::to_string(AIM_Z) + " 1");
  ASSERT_EQ(client.expect("dropon", 10000), "dropon");
  // Its instant fuse arms once its vane has turned 36 times, some 327 m along its path.
  double unarmed = 0.0, armedAt = 0.0;
  EXPECT_TRUE(waitFor(
    [&] {
      for (const SOwnBomb& own : askOwnBombs(client))
        (own.m_bArmed ? armedAt : unarmed) = own.m_dFlown;
      return armedAt > 0.0;
    },
    15000));
  EXPECT_LT(unarmed, 330.0);
  EXPECT_GT(armedAt, 325.0);
  // The other client's image of the bomb falls.
  std::vector<std::pair<double, double>> images;
  EXPECT_TRUE(waitFor(
    [&] {
      images = askFallingImages(m_Second);
      for (const auto& [height, speed] : images)
        if (speed < -20.0)
          return true;
      return false;
    },
    15000))
    << images.size();
  // Its one ground explosion beside the house, credited to the bomber.
  std::vector<SExplosion> explosions;
  ASSERT_TRUE(waitFor([&] { return !(explosions = askExplosions(client)).empty(); }, 20000));
  ASSERT_EQ(explosions.size(), 1u);
  const SExplosion& burst = explosions[0];
  EXPECT_NE(burst.m_sScript.find("Explosions/Bomb/Ground.txt"), std::string::npos) << burst.m_sScript;
  EXPECT_NEAR(burst.m_Position[0], AIM_X, 10.0);
  EXPECT_NEAR(burst.m_Position[2], AIM_Z, 10.0);
  EXPECT_NEAR(burst.m_Position[1], 20.0, 1.0);
  // The other client's image of the bomb spawns none of its own.
  EXPECT_LE(askExplosions(m_Second).size(), 1u);
  // The house takes the blast on the server, whose mission log records it.
  std::vector<SMissionEvent> logged;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] { logged = m_World.m_Events; });
      return !logged.empty();
    },
    15000));
  EXPECT_EQ(burst.m_iOwner & 0x3FF, m_iIndex) << "the bomber's";
  bool house = false;
  for (const SMissionEvent& event : logged)
  {
    const bool damage = event.m_iAType == MLE_DAMAGE;
    const double* at = damage ? event.m_Damage.m_Position : event.m_Kill.m_Position;
    if (std::abs(at[0] - HOUSE_X) > 30.0 || std::abs(at[2] - HOUSE_Z) > 30.0)
      continue;
    house = true;
    EXPECT_EQ(damage ? event.m_Damage.m_iAttacker : event.m_Kill.m_iAttacker, burst.m_iOwner);
  }
  EXPECT_TRUE(house) << logged.size();
  EXPECT_LE(askExplosions(client).size(), 1u) << "one burst only";
}
