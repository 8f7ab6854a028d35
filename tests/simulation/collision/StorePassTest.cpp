// The world's pass over free full-object stores: a bomb meeting a body bursts there once and stops,
// an inert one stops without harm, one glancing off at a shallow angle flies on, and one just off
// the grid meets the bodies of the edge cells beside it.
#include "HitWorld.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/Ballistics.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "objects/BatchObject.h"
#include "objects/ObjectAttr.h"

#include <gtest/gtest.h>

using namespace HitTest;

namespace
{
constexpr float STEP = 0.02f;
constexpr std::int32_t CARRIER = 0x805;
#define BLAST_PATH "LuaScripts/WorldObjects/Blast.txt"
constexpr const char* BOMB_LINES = "class_name = CBallistics\nMass = 50\nR = 0.1\nHitDummy = \"" BLAST_PATH
                                   "\"\nHitGround = \"" BLAST_PATH "\"\nHitArmor = \"" BLAST_PATH
                                   "\"\nHitMetal = \"" BLAST_PATH "\"\nHitMisc = \"" BLAST_PATH
                                   "\"\nHitBuilding = \"" BLAST_PATH "\"\nVelDecK = 0.8\n";

class StorePass : public ::testing::Test
{
protected:
  StorePass()
  {
    m_Batches = m_World.add(std::make_unique<CBatchFactory>(0x1C00, 0, &m_World));
    m_pTarget = m_World.damaged(0x800, m_Files.config("Plate.txt"));
    m_pTarget->setShape(m_Cubes.make());
    m_World.file(m_pTarget);
  }

  // A free bomb of the carrier at the position with the velocity, its fuse armed as asked.
  CBallistics* bomb(std::int32_t gid, const Vec3d& at, const Vec3d& velocity, bool armed)
  {
    auto* made = m_World.add(std::make_unique<CBallistics>(gid, m_Files.typeOf("Bomb.txt"), &m_World));
    SObjectAttr attr;
    attr.m_BelongsToID = CARRIER;
    EXPECT_TRUE(made->init(m_Files.config("Bomb.txt"), &attr));
    EXPECT_EQ(made->launch(at, velocity, velocity, 0.0f), 0);
    made->getBulletParameters()->m_bVaneArmed = armed;
    return made;
  }

  std::int32_t blasts() const
  {
    const CBatchHandler* handler = m_Batches->findHandlerByScript(BLAST_PATH);
    return handler ? handler->getObjectCount() : 0;
  }

  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      m_World.simulateFrame(STEP);
  }

  CHitWorld m_World;
  CCatalogue m_Files{m_World,
                     {{"Blast.txt", "blast", "class_name = CBatchExplosion\nRadius = 3\nTNT_equ = 1\n"},
                      {"Plate.txt", "plate", "energyloss = \"\", 0, 0, 0\n"},
                      {"Bomb.txt", "bomb", BOMB_LINES}}};
  CBatchFactory* m_Batches = nullptr;
  CCubes m_Cubes;
  CDamagedHitBody* m_pTarget = nullptr;
};
} // namespace

TEST_F(StorePass, AnArmedBombMeetingABodyBurstsThereOnceAndStops)
{
  CBallistics* falling = bomb(0x1800, {1000.2, 3.0, 1000.1}, {0.0, -100.0, 0.0}, true);
  frames(3);
  ASSERT_TRUE(falling->isStopped());
  EXPECT_NEAR(falling->getWorldPosition()[1], 0.5, 1e-3) << "on the cube's top";
  ASSERT_EQ(blasts(), 1);
  const auto* blast = static_cast<const SBatchExplosionRecord*>(
    m_Batches->findHandlerByScript(BLAST_PATH)->getRecordAddress(0, CBatchHandler::AREA_LIVE));
  EXPECT_EQ(blast->m_iOwner, CARRIER);
  EXPECT_NEAR(blast->m_Position[1], 0.51, 1e-3) << "lifted off the surface";
  frames(10);
  EXPECT_EQ(blasts(), 1) << "once";
}

// A stopped store no longer moves, and its pose is built at each step: the world matrix shows where
// it stopped from the frame it stopped, not the pose left for a reader at the step before.
TEST_F(StorePass, ABombStoppedOnABodyShowsItsWorldMatrixWhereItStopped)
{
  CBallistics* falling = bomb(0x1800, {1000.2, 3.0, 1000.1}, {0.0, -100.0, 0.0}, true);
  for (int frame = 0; frame < 6; ++frame)
  {
    frames(1);
    if (!falling->isStopped())
      continue;
    const Vec3d at = falling->getWorldPosition();
    const Vec3d shown = falling->getWorldMatrix().getRow3(3);
    EXPECT_EQ(shown.x, at.x) << frame;
    EXPECT_EQ(shown.y, at.y) << frame;
    EXPECT_EQ(shown.z, at.z) << frame;
  }
  EXPECT_TRUE(falling->isStopped());
}

TEST_F(StorePass, AnInertBombStopsWithoutHarm)
{
  CBallistics* falling = bomb(0x1800, {1000.2, 3.0, 1000.1}, {0.0, -100.0, 0.0}, true);
  falling->setInert(true, 0, 0.0f);
  frames(3);
  EXPECT_TRUE(falling->isStopped());
  EXPECT_EQ(blasts(), 0);
}

TEST_F(StorePass, AShallowHitGlancesOffAndTheBombFliesOn)
{
  // 200 m/s at about 6° below the horizon, meeting the cube's top in the middle within a step.
  CBallistics* glancing = bomb(0x1800, {998.5, 0.65, 1000.0}, {200.0, -20.0, 0.0}, false);
  frames(1);
  EXPECT_FALSE(glancing->isStopped());
  EXPECT_GT(glancing->getVelocity()[1], 0.0f) << "leaving the surface";
  EXPECT_GT(glancing->getWorldPosition()[1], 0.5);
  EXPECT_EQ(blasts(), 0) << "unarmed";
}

TEST_F(StorePass, AStoreJustOffTheGridMeetsABodyInTheEdgeCellAfterAFarOneWasSwept)
{
  // The grid begins at x = 0: both stores stand off it, only the second beside its edge cells.
  CDamagedHitBody* edge = m_World.damaged(0x801, m_Files.config("Plate.txt"), 1.0, 0.0, 1000.0);
  edge->setShape(m_Cubes.make());
  m_World.file(edge);
  CBallistics* far = bomb(0x1800, {-5000.0, 3000.0, 1000.0}, {200.0, 0.0, 0.0}, true);
  CBallistics* near = bomb(0x1801, {-0.5, 0.2, 1000.0}, {200.0, 0.0, 0.0}, true);
  frames(2);
  EXPECT_FALSE(far->isStopped());
  ASSERT_TRUE(near->isStopped()) << "flew through the body beside the grid's edge";
  EXPECT_NEAR(near->getWorldPosition()[0], 0.5, 1e-3) << "on the cube's side";
  EXPECT_EQ(blasts(), 1);
}

TEST_F(StorePass, AStoreFarFromEveryBodyMeetsOneFiledUnderIt)
{
  // Four cells east of the target, and so clear of every filed body at first.
  CBallistics* falling = bomb(0x1800, {3000.2, 2.0, 1000.1}, {0.0, -20.0, 0.0}, true);
  frames(1);
  ASSERT_FALSE(falling->isStopped());
  CDamagedHitBody* under = m_World.damaged(0x801, m_Files.config("Plate.txt"), 3000.0, 0.0, 1000.0);
  under->setShape(m_Cubes.make());
  m_World.file(under);
  for (int i = 0; i < 10 && !falling->isStopped(); ++i)
    frames(1);
  ASSERT_TRUE(falling->isStopped()) << "fell through the body refiled under it";
  EXPECT_NEAR(falling->getWorldPosition()[1], 0.5, 1e-3) << "on the cube's top";
  EXPECT_EQ(blasts(), 1);
}

TEST_F(StorePass, AStoreFlyingIntoTheCellsAroundABodyMeetsIt)
{
  // Clear of the target's cells by more than a cell at first, then a cell or so nearer each step.
  CBallistics* flying = bomb(0x1800, {-2450.0, 0.3, 1000.0}, {25000.0, 0.0, 0.0}, true);
  CBallistics* trailing = bomb(0x1801, {-4000.0, 0.3, 1000.0}, {100.0, 0.0, 0.0}, true);
  frames(1);
  EXPECT_FALSE(flying->isStopped());
  for (int i = 0; i < 12 && !flying->isStopped(); ++i)
    frames(1);
  ASSERT_TRUE(flying->isStopped()) << "flew through the body";
  EXPECT_NEAR(flying->getWorldPosition()[0], 999.5, 1e-2) << "on the cube's side";
  EXPECT_FALSE(trailing->isStopped());
  EXPECT_EQ(blasts(), 1);
}

TEST_F(StorePass, AStoreSteppedFarAwayAndLaunchedOverABodyBetweenFramesMeetsIt)
{
  // Stepped alone far from every body, then put over the target: the sweep reads where it flies
  // now, not where the pass last left it.
  CBallistics* moved = bomb(0x1800, {-5000.0, 3000.0, 1000.0}, {200.0, 0.0, 0.0}, true);
  frames(3);
  ASSERT_FALSE(moved->isStopped());
  ASSERT_TRUE(moved->isSteppedAlone());
  EXPECT_EQ(moved->launch({1000.2, 3.0, 1000.1}, {0.0, -100.0, 0.0}, {0.0, -100.0, 0.0}, 0.0f), 0);
  moved->getBulletParameters()->m_bVaneArmed = true;
  for (int i = 0; i < 5 && !moved->isStopped(); ++i)
    frames(1);
  ASSERT_TRUE(moved->isStopped()) << "fell through the body under it";
  EXPECT_NEAR(moved->getWorldPosition()[1], 0.5, 1e-3) << "on the cube's top";
  EXPECT_EQ(blasts(), 1);
}
