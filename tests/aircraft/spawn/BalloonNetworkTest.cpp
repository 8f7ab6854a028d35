// The dogfight example's observation balloon over loopback: it stands on its cord above its anchor
// on the server and in both clients' worlds, whose images take the anchor the server sent; set
// alight it burns, bursts once and falls, and the clients see each stage. Shot by a client, it
// also tips over on the ground and burns there, its removal timed from the touchdown.
#include "DogfightClient.h"

#include "effects/scenery/Aerostat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// One record of a client's "balloons" report; lengths in metres.
struct SBalloonImage
{
  int m_iId = -1;
  int m_iReplica = 0;
  double m_At[3] = {};
  int m_iAnchorTaken = 0;
  double m_Anchor[3] = {};
  int m_iCordDrawn = 0;
  int m_iBurst = 0;
  int m_iFire = 0;
};

// More than 300 m above the anchor, and within a tenth of that height of the vertical over it.
bool overAnchor(double x, double y, double z, const TVK::CVector3D& anchor)
{
  const double height = y - anchor.y;
  return height > 300.0 && std::hypot(x - anchor.x, z - anchor.z) < 0.1 * height;
}

std::vector<SBalloonImage> balloons(CPeerProcess& peer)
{
  peer.send("balloons");
  std::istringstream in(peer.expect("balloons ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SBalloonImage> found;
  for (std::string item; int(found.size()) < count && in >> item;)
  {
    SBalloonImage image;
    long at[3] = {}, anchor[3] = {};
    if (std::sscanf(item.c_str(), "%d:%d:%ld:%ld:%ld:%d:%ld:%ld:%ld:%d:%d:%d", &image.m_iId, &image.m_iReplica, &at[0],
                    &at[1], &at[2], &image.m_iAnchorTaken, &anchor[0], &anchor[1], &anchor[2], &image.m_iCordDrawn,
                    &image.m_iBurst, &image.m_iFire) != 12)
      continue;
    for (int i = 0; i < 3; ++i)
    {
      image.m_At[i] = double(at[i]) * 0.01;
      image.m_Anchor[i] = double(anchor[i]) * 0.01;
    }
    found.push_back(image);
  }
  return found;
}
} // namespace

class BalloonNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  BalloonNetwork() : TDogfightClientTest("Balloon test server", 2) {}

  CAerostat* findBalloon()
  {
    CAerostat* found = nullptr;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* balloon = dynamic_cast<CAerostat*>(body))
          found = balloon;
    });
    return found;
  }

  // Both players' images burn, and have not burst yet when asked.
  void expectBothBurning(bool unburst)
  {
    for (CPeerProcess* peer : {&m_Client, &m_Second})
      EXPECT_TRUE(waitFor(
        [&] {
          const std::vector<SBalloonImage> images = balloons(*peer);
          return images.size() == 1 && images[0].m_iFire == 1000 && (!unburst || images[0].m_iBurst == 0);
        },
        10000))
        << "burning";
  }

  // Waits for the server's balloon to lie on the ground; its bursts by then.
  int awaitFall(CAerostat* balloon)
  {
    bool fallen = false;
    int bursts = 0;
    EXPECT_TRUE(waitFor(
      [&] {
        m_World.onThread([&] {
          fallen = balloon->isFallen();
          bursts = balloon->getBurstCount();
        });
        return fallen;
      },
      40000));
    return bursts;
  }

  // Both players' images burst and down by the anchor, without a cord, burning or not.
  void expectBothDown(const TVK::CVector3D& anchor, bool burning)
  {
    for (CPeerProcess* peer : {&m_Client, &m_Second})
    {
      std::vector<SBalloonImage> images;
      EXPECT_TRUE(waitFor(
        [&] {
          images = balloons(*peer);
          return images.size() == 1 && images[0].m_iBurst == 1000 && images[0].m_At[1] < anchor.y + 40.0;
        },
        10000))
        << "burst and down";
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(images[0].m_iCordDrawn, 0);
      if (burning)
      {
        EXPECT_EQ(images[0].m_iFire, 1000) << "still burning on the ground";
      }
    }
  }

  CDataFolderScope m_Folder;
};

TEST_F(BalloonNetwork, TheBalloonStandsOnItsCordEverywhereAndBurnsBurstsAndFallsOnce)
{
  CAerostat* balloon = findBalloon();
  ASSERT_NE(balloon, nullptr);
  TVK::CVector3D anchor;
  Vec3d at;
  float radius = 0.0f;
  bool removed = false;
  m_World.onThread([&] {
    anchor = balloon->getAnchor();
    at = balloon->getWorldPosition();
    radius = balloon->getObservationRadius();
    removed = balloon->isDeletedAfterDeath();
  });
  // The mission's settings: its observation radius, and removal after its death by default.
  EXPECT_EQ(radius, 6000.0f);
  EXPECT_TRUE(removed);
  // Placed at 2500, 400, 3000: its anchor on the ground below, the balloon over it, leaning a
  // little with the mission's wind.
  EXPECT_EQ(anchor.x, 2500.0);
  EXPECT_EQ(anchor.z, 3000.0);
  EXPECT_LT(anchor.y, 400.0);
  EXPECT_TRUE(overAnchor(at.x, at.y, at.z, anchor)) << at.x << " " << at.y << " " << at.z;

  for (CPeerProcess* peer : {&m_Client, &m_Second})
  {
    std::vector<SBalloonImage> images;
    EXPECT_TRUE(waitFor(
      [&] {
        images = balloons(*peer);
        // The image closes on the owner's place over its first states.
        return images.size() == 1 && images[0].m_iAnchorTaken && images[0].m_iCordDrawn &&
               overAnchor(images[0].m_At[0], images[0].m_At[1], images[0].m_At[2], anchor);
      },
      10000));
    ASSERT_EQ(images.size(), 1u);
    const SBalloonImage& image = images[0];
    EXPECT_EQ(image.m_iId, balloon->getId());
    EXPECT_EQ(image.m_iReplica, 1);
    EXPECT_NEAR(image.m_Anchor[0], anchor.x, 0.011);
    EXPECT_NEAR(image.m_Anchor[1], anchor.y, 0.011);
    EXPECT_NEAR(image.m_Anchor[2], anchor.z, 0.011);
    EXPECT_TRUE(overAnchor(image.m_At[0], image.m_At[1], image.m_At[2], anchor));
    EXPECT_EQ(image.m_iBurst, 0);
  }

  // The mission's heaviest damage level sets the gas alight.
  m_World.onThread([&] { balloon->reduceHealth(0.5f); });
  expectBothBurning(true);
  EXPECT_EQ(awaitFall(balloon), 1);
  expectBothDown(anchor, false);
}

// A client's rounds strike the balloon until the gas burns. The server's balloon burns, bursts once,
// falls, tips over and burns on the ground for "DownFire" seconds; its removal timer runs from the
// touchdown (45 s, not waited out). Both players see the fire, the burst and the fall.
TEST_F(BalloonNetwork, AClientShootsItAndItBurnsBurstsFallsTipsOverAndBurnsOnTheGround)
{
  CAerostat* balloon = findBalloon();
  ASSERT_NE(balloon, nullptr);
  TVK::CVector3D anchor;
  float downFire = 0.0f;
  m_World.onThread([&] {
    anchor = balloon->getAnchor();
    downFire = balloon->getConfig()->GetVarFloat("DownFire");
  });
  EXPECT_EQ(downFire, 30.0f) << "the shipped balloon's";
  for (CPeerProcess* peer : {&m_Client, &m_Second})
    ASSERT_TRUE(waitFor([&] { return balloons(*peer).size() == 1; }, 10000));
  // The client reports the red fighter's 13 mm rounds striking the envelope, one at a time, as its
  // guns' hits go to the balloon's owner, until the gas burns.
  std::uint32_t bullet = 0;
  Vec3d at;
  m_World.onThread([&] {
    for (const auto& [id, path] : m_World.getFactory()->getTypePaths())
      if (path.find("Ballistics/Bullet_13mm") != std::string::npos)
        bullet = id;
    at = balloon->getWorldPosition();
  });
  ASSERT_NE(bullet, 0u);
  const std::string hit = "hit " + std::to_string(balloon->getId()) + " " + std::to_string(bullet) + " " +
                          std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z) + " " +
                          std::to_string((0x40 << 10) | m_iIndex);
  float health = 1.0f;
  for (int round = 0; round < 20 && health >= 0.7f; ++round)
  {
    const float before = health;
    m_Client.send(hit);
    ASSERT_EQ(m_Client.expect("sent", 10000), "sent");
    waitFor(
      [&] {
        m_World.onThread([&] { health = balloon->getHealth(); });
        return health < before;
      },
      2000);
  }
  ASSERT_LT(health, 0.7f);
  expectBothBurning(false);
  int bursts = awaitFall(balloon);
  EXPECT_EQ(bursts, 1);
  // Tipped over within its tip time, still burning, and the removal due 45 s after the touchdown.
  float tip = 1.0f, tipTime = 0.0f, fireLeft = 0.0f, deathTimer = 0.0f, fire = 0.0f;
  bool removed = false, inWater = true;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] {
        tip = balloon->getTipFraction();
        tipTime = balloon->getTipDuration();
        fireLeft = balloon->getFireLeft();
        deathTimer = balloon->getDeathTimer();
        removed = balloon->isDeletedAfterDeath();
        inWater = balloon->isInWater();
        balloon->getCommand(0, &fire);
        bursts = balloon->getBurstCount();
      });
      return tip == 0.0f;
    },
    10000))
    << tip;
  EXPECT_GT(tipTime, 0.0f);
  EXPECT_FALSE(inWater);
  EXPECT_TRUE(removed);
  EXPECT_EQ(fire, 1.0f);
  EXPECT_LT(fireLeft, downFire);
  EXPECT_GT(fireLeft, 0.0f);
  // Both count from the touchdown; the timer already in the touchdown's own step.
  EXPECT_NEAR(deathTimer, CAerostat::DEATH_TIME - (downFire - fireLeft), 0.025f);
  EXPECT_EQ(bursts, 1);
  expectBothDown(anchor, true);
}
