// The dogfight example's signal-flare gun over loopback: two client processes join, the server's
// "flare" input orders the red field's gun to fire green, and both clients receive the flare as a
// batch projectile rising from the gun.
#include "DogfightClient.h"

#include "effects/ordnance/FlareGun.h"
#include "mission/Airfield.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr const char* GREEN = "LuaScripts/WorldObjects/Ballistics/Flare_green.txt";
// The mission's server-input message.
constexpr std::int32_t SERVER_INPUT = 40;

struct SFlare
{
  double m_Position[3] = {};
  double m_Velocity[3] = {};
};

// The client's green flares from its "script" report.
std::vector<SFlare> greenFlares(CPeerProcess& peer)
{
  peer.send(std::string("script ") + GREEN);
  std::istringstream in(peer.expect("script ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SFlare> flares;
  for (std::string item; int(flares.size()) < count && in >> item;)
  {
    SFlare flare;
    if (std::sscanf(item.c_str(), "%lf:%lf:%lf:%lf:%lf:%lf", &flare.m_Position[0], &flare.m_Position[1],
                    &flare.m_Position[2], &flare.m_Velocity[0], &flare.m_Velocity[1], &flare.m_Velocity[2]) == 6)
      flares.push_back(flare);
  }
  return flares;
}
} // namespace

class FlareGunNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  FlareGunNetwork() : TDogfightClientTest("Flare gun test server", 2) {}

  // The server's flare gun, with its parent and world position.
  CFlareGun* findGun(CPhysicsBody*& parent, Vec3d& at)
  {
    CFlareGun* found = nullptr;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* gun = dynamic_cast<CFlareGun*>(body))
        {
          found = gun;
          parent = gun->getParentBody();
          at = gun->getWorldPosition();
        }
    });
    return found;
  }

  CDataFolderScope m_Folder;
};

TEST_F(FlareGunNetwork, TheFlareInputFiresAGreenFlareBothClientsSeeRisingFromTheGun)
{
  CPhysicsBody* parent = nullptr;
  Vec3d at;
  CFlareGun* gun = findGun(parent, at);
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(dynamic_cast<CAirfield*>(parent), nullptr) << "the gun stands on the red field";
  // The field's site: 40, 1, 80 from its origin at 1500, 20, 2000.
  EXPECT_NEAR(at.x, 1540.0, 1e-6);
  EXPECT_NEAR(at.y, 21.0, 1e-6);
  EXPECT_NEAR(at.z, 2080.0, 1e-6);
  EXPECT_TRUE(greenFlares(m_Client).empty());

  const char text[] = "flare";
  ASSERT_TRUE(m_World.postMessage(SERVER_INPUT, sizeof(text), text));
  std::int32_t shots = 0;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] { gun->getCommandRaw(CFlareGun::SHOTS_FIRED_COMMAND, shots); });
      return shots > 0;
    },
    10000));
  EXPECT_EQ(shots, 1);

  for (CPeerProcess* peer : {&m_Client, &m_Second})
  {
    std::vector<SFlare> flares;
    EXPECT_TRUE(waitFor(
      [&] {
        flares = greenFlares(*peer);
        return !flares.empty();
      },
      10000));
    ASSERT_EQ(flares.size(), 1u);
    const SFlare& flare = flares[0];
    // Straight up from the gun at 60 m/s, slowing as it climbs; the light ground wind of 2 m/s
    // carries it a little aside.
    EXPECT_NEAR(flare.m_Position[0], at.x, 10.0);
    EXPECT_NEAR(flare.m_Position[2], at.z, 10.0);
    EXPECT_GE(flare.m_Position[1], at.y);
    EXPECT_LT(flare.m_Position[1], at.y + 120.0);
    EXPECT_NEAR(flare.m_Velocity[0], 0.0, 3.0);
    EXPECT_NEAR(flare.m_Velocity[2], 0.0, 3.0);
    EXPECT_GT(flare.m_Velocity[1], 0.0);
    EXPECT_LE(flare.m_Velocity[1], 60.0);
  }
}
