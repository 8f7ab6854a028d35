// Batch debris made through the factory: the keys and records of both classes, the tumbling
// piece's drag, gravity, reversal stop and life, and the animated piece's landing, rest, variant
// and animation.
#include "BatchWorld.h"

#include "effects/batch/BatchTrash.h"
#include "interfaces/mission/MissionManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BatchTest;

namespace
{
constexpr const char* BATCH_TRASH_PLAIN = "LuaScripts/WorldObjects/Trash/Plain.txt";
constexpr const char* HEAVY = "LuaScripts/WorldObjects/Trash/Heavy.txt";
constexpr const char* FLOATING = "LuaScripts/WorldObjects/Trash/Floating.txt";
constexpr const char* CLOD = "LuaScripts/WorldObjects/Trash/Clod.txt";
constexpr const char* SPLASH = "LuaScripts/WorldObjects/Trash/Splash.txt";
constexpr const char* SHORT = "LuaScripts/WorldObjects/Trash/Short.txt";
constexpr float BATCH_TRASH_STEP = 0.02f;
// Height of the flat ground, handed to the mission load. Inside this namespace it hides the path
// BatchTest::GROUND; in the test bodies, where both are visible, the bare name would be ambiguous.
constexpr int GROUND = 10;

class BatchTrash : public BatchWorld
{
protected:
  void SetUp() override
  {
    BatchWorld::SetUp();
    write(BATCH_TRASH_PLAIN, "class_name = CBatchTrash\n");
    write(HEAVY, "class_name = CBatchTrash\nmass = 0.1\nradius = 1\nlifetime = 5\nhoriz_friction = 0.5\n");
    write(FLOATING, "class_name = CBatchTrash\nmass = 0\n");
    // 131077 is 2 × 65536 + 5, so the low 16 bits give animation 5. The four values of Ranges are
    // the variant count, the start, the end and the step per variant.
    write(CLOD, "class_name = CBatchTrashAnimated\nLiveTime = 2\nAnimationTime = 0.5\nAnimation = 131077\n"
                "Drag = 0.5\nGFactor = 10\nRanges = 4, 0.1, 0.5, 0.125\n");
    write(SPLASH, "class_name = CBatchTrashAnimated\nRanges = 2, 0.5, 0.6\n");
    write(SHORT, "class_name = CBatchTrashAnimated\nLiveTime = 0.1\n");
    // Does the work of start() here, because start() loads the mission without a ground height.
    // The table must be set before the load, which makes the batch factory through it.
    CGameObjectFactory::setClassTable(&registerBatchClasses);
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, GROUND));
    m_Factory = m_World.getBatchFactory();
    ASSERT_NE(m_Factory, nullptr);
  }

  // TRecord has to be the record type of the class named in the script, since the cast is
  // unchecked. Position and velocity are written after the spawn and replace what the new record
  // came with.
  template <class TRecord>
  TRecord* spawn(const char* path, double y = 100.0, float vx = 0.0f, float vy = 0.0f)
  {
    auto* record = static_cast<TRecord*>(m_World.spawnBatchObject(path, TRecord::SIZE));
    EXPECT_NE(record, nullptr) << path;
    if (!record)
      return nullptr;
    record->m_Position[0] = 0.0;
    record->m_Position[1] = y;
    record->m_Position[2] = 0.0;
    record->m_Velocity[0] = vx;
    record->m_Velocity[1] = vy;
    record->m_Velocity[2] = 0.0f;
    return record;
  }
  const CBatchHandler* handler(const char* path) const { return m_Factory->findHandlerByScript(path); }
  // Frames until the handler of the path holds no record; -1 when it still does after most.
  int framesUntilGone(const char* path, int most)
  {
    for (int frame = 1; frame <= most; ++frame)
    {
      m_World.simulateFrame(BATCH_TRASH_STEP);
      if (handler(path)->getObjectCount() == 0)
        return frame;
    }
    return -1;
  }

  CBatchFactory* m_Factory = nullptr;
};
} // namespace

// Both classes report kind 14, so the kind alone does not tell them apart; the record size does,
// 112 against 104. The plain script sets no keys and so shows the defaults.
TEST_F(BatchTrash, KeysRecordsAndDefaults)
{
  const auto* heavy = dynamic_cast<const CBatchTrash*>(handler(HEAVY));
  const auto* trash = dynamic_cast<const CBatchTrash*>(handler(BATCH_TRASH_PLAIN));
  const auto* clod = dynamic_cast<const CBatchTrashAnimated*>(handler(CLOD));
  const auto* splash = dynamic_cast<const CBatchTrashAnimated*>(handler(SPLASH));
  ASSERT_TRUE(heavy && trash && clod && splash);
  EXPECT_EQ(trash->getKind(), 14);
  EXPECT_EQ(trash->getRecordSize(), 112);
  EXPECT_EQ(trash->getPoolCapacity(), 8192);
  EXPECT_EQ(clod->getKind(), 14);
  EXPECT_EQ(clod->getRecordSize(), 104);
  EXPECT_EQ(clod->getPoolCapacity(), 1024);
  EXPECT_STREQ(clod->getClassName(), "CBatchTrashAnimated");
  EXPECT_EQ(trash->getMass(), 0.1f);
  EXPECT_EQ(trash->getRadius(), 0.2f);
  EXPECT_EQ(trash->getLifetime(), 2.0f);
  EXPECT_EQ(trash->getHorizontalFriction(), 1.0f);
  EXPECT_EQ(heavy->getHorizontalFriction(), 0.5f);
  EXPECT_EQ(clod->getAnimation(), 5) << "the low 16 bits";
  EXPECT_EQ(clod->getVariantCount(), 4);
  // Three values of Ranges are not enough: the defaults stay.
  EXPECT_EQ(splash->getVariantCount(), 1);
  EXPECT_EQ(splash->getStartValue(), 0.01f);
  EXPECT_EQ(splash->getEndValue(), 0.99f);
  EXPECT_EQ(splash->getVariantStep(), 0.0f);
  EXPECT_EQ(splash->getLiveTime(), 10.0f);
  EXPECT_EQ(splash->getAnimation(), 63760);
}

// The spin is random, so twenty pieces are sampled; the 0.0001 above 4 leaves room for rounding.
// The skip mark is 1 after the spawn, and the first frame clears it instead of moving the piece.
TEST_F(BatchTrash, ANewPieceSpinsAtRandomBelowFourRadiansAndSkipsItsFirstStep)
{
  for (int i = 0; i < 20; ++i)
  {
    SBatchTrashRecord* record = spawn<SBatchTrashRecord>(BATCH_TRASH_PLAIN);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_uSkip, 1);
    const float* q = record->m_Orientation;
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4f);
    const float* w = record->m_AngularVelocity;
    const float spin = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    EXPECT_LE(spin, 4.0001f);
  }
  SBatchTrashRecord* record = spawn<SBatchTrashRecord>(BATCH_TRASH_PLAIN, 100.0, 3.0f);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_EQ(record->m_Position[0], 0.0) << "placed during this step: not moved";
  EXPECT_EQ(record->m_Velocity[0], 3.0f);
  EXPECT_EQ(record->m_uSkip, 0);
}

TEST_F(BatchTrash, DragAndGravityOfOneStep)
{
  SBatchTrashRecord* record = spawn<SBatchTrashRecord>(BATCH_TRASH_PLAIN, 100.0, 3.0f, 4.0f);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  // |v| = 5, k = 25 × 0.04 × −0.9420001 = −0.9420001; u = (0.6, 0.8, 0).
  const float k = 25.0f * 0.2f * 0.2f * -0.9420001f;
  // Force over mass times the step: x loses 0.942 × 0.6 / 0.1 × 0.02 = 0.113 and ends near 2.887.
  // On y gravity adds to the drag, which takes off 0.347 and leaves about 3.653.
  EXPECT_NEAR(record->m_Velocity[0], 3.0f + k * 0.6f / 0.1f * BATCH_TRASH_STEP, 1e-5f);
  EXPECT_NEAR(record->m_Velocity[1], 4.0f + (-9.8f * 0.1f + k * 0.8f) / 0.1f * BATCH_TRASH_STEP, 1e-5f);
  // The position moved with the velocity before the change.
  EXPECT_NEAR(record->m_Position[0], 3.0 * BATCH_TRASH_STEP, 1e-6);
  EXPECT_NEAR(record->m_Position[1], 100.0 + 4.0 * BATCH_TRASH_STEP, 1e-6);
}

// Acceleration is force over mass, so a piece of mass 0 has to go without drag and gravity. It
// still moves, 7 m/s × 0.2 s = 1.4 m in ten frames, and each step multiplies its spin by 0.9999.
TEST_F(BatchTrash, AMasslessPieceKeepsItsVelocityAndSpinsDown)
{
  SBatchTrashRecord* record = spawn<SBatchTrashRecord>(FLOATING, 100.0, 7.0f, -1.0f);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  // Read after the skipped frame, so the ten frames below are all full steps.
  const float spin = record->m_AngularVelocity[0];
  for (int i = 0; i < 10; ++i)
    m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_EQ(record->m_Velocity[0], 7.0f);
  EXPECT_EQ(record->m_Velocity[1], -1.0f);
  EXPECT_NEAR(record->m_Position[0], 70.0 * BATCH_TRASH_STEP, 1e-5);
  EXPECT_FLOAT_EQ(record->m_AngularVelocity[0], spin * std::pow(0.9999f, 10.0f));
}

// A loss of 75 m/s against a speed of 20 would reverse the piece, so the whole velocity becomes 0,
// even y, where gravity alone would have left −0.196. The 0.4 m of this step are still covered,
// because the position moves before the velocity changes.
TEST_F(BatchTrash, DragThatWouldTurnThePieceRoundStopsItExactly)
{
  // k = 400 × 1 × −0.942: the drag alone would take 75 m/s off in a step.
  SBatchTrashRecord* record = spawn<SBatchTrashRecord>(HEAVY, 100.0, 20.0f);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_EQ(record->m_Velocity[0], 0.0f);
  EXPECT_EQ(record->m_Velocity[1], 0.0f);
  EXPECT_EQ(record->m_Velocity[2], 0.0f);
  EXPECT_NEAR(record->m_Position[0], 20.0 * BATCH_TRASH_STEP, 1e-6);
}

// The life is 2 / 0.02 = 100 steps, and the piece goes in the one after. The count includes the
// first frame, in which it does not move.
TEST_F(BatchTrash, APieceOfTwoSecondsEndsInItsHundredAndFirstStep)
{
  ASSERT_NE(spawn<SBatchTrashRecord>(BATCH_TRASH_PLAIN), nullptr);
  EXPECT_EQ(framesUntilGone(BATCH_TRASH_PLAIN, 200), 101);
}

TEST_F(BatchTrash, AnAnimatedPieceFlyesFreeForATenthThenFallsAndDrags)
{
  SBatchTrashAnimatedRecord* record = spawn<SBatchTrashAnimatedRecord>(CLOD, 100.0, 5.0f);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_EQ(record->m_Position[0], 0.0) << "skipped";
  // Steps 2..6: age 0.02 .. 0.1 at the check, no drag and no gravity.
  for (int i = 0; i < 5; ++i)
    m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_EQ(record->m_Velocity[0], 5.0f);
  EXPECT_EQ(record->m_Velocity[1], 0.0f);
  m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_FLOAT_EQ(record->m_Velocity[0], 5.0f * (1.0f - 0.5f * 5.0f * BATCH_TRASH_STEP));
  EXPECT_FLOAT_EQ(record->m_Velocity[1], -10.0f * BATCH_TRASH_STEP);
}

TEST_F(BatchTrash, AnAnimatedPieceLandsATenthOverTheGroundAndStays)
{
  // Sinks 0.2 m a frame once the first is skipped. The frame that first ends below 10.1 does not
  // land the piece; the next one finds it there, sets it back to 10.1 and marks it.
  SBatchTrashAnimatedRecord* record = spawn<SBatchTrashAnimatedRecord>(CLOD, 10.5, 0.0f, -10.0f);
  int below = -1;
  for (int frame = 1; frame <= 20 && !record->m_uLanded; ++frame)
  {
    m_World.simulateFrame(BATCH_TRASH_STEP);
    if (below < 0 && record->m_Position[1] < 10.1)
      below = frame;
    if (record->m_uLanded)
    {
      EXPECT_EQ(frame, below + 1) << "the step after the first below 10.1";
    }
  }
  ASSERT_TRUE(record->m_uLanded);
  EXPECT_NEAR(record->m_Position[1], 10.1, 1e-6);
  const double x = record->m_Position[0];
  for (int i = 0; i < 10; ++i)
    m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_NEAR(record->m_Position[1], 10.1, 1e-6);
  EXPECT_EQ(record->m_Position[0], x);
}

// Seven frames are the skipped one, the free flight and the first after it. The piece is marked
// landed in mid-air, at 100, and the unchanged height shows that gravity did not act on it.
TEST_F(BatchTrash, AnAnimatedPieceSlowerThanATenthRests)
{
  SBatchTrashAnimatedRecord* record = spawn<SBatchTrashAnimatedRecord>(CLOD, 100.0, 0.05f);
  for (int i = 0; i < 7; ++i)
    m_World.simulateFrame(BATCH_TRASH_STEP);
  EXPECT_EQ(record->m_uLanded, 1);
  EXPECT_EQ(record->m_Velocity[0], 0.0f);
  EXPECT_EQ(record->m_Position[1], 100.0);
}

TEST_F(BatchTrash, TheAnimatedVariantAndArgumentsAndLife)
{
  MissionManagerSpace::MissionManager* mission = m_World.getMissionManager();
  ASSERT_NE(mission, nullptr);
  MissionManagerSpace::CPhysicsRandom& random = mission->getPhysicsRandom();
  // The fixed seed lets the test work out the expected draws. The order of the spawns matters:
  // CLOD takes the first, next(7), and SPLASH the second, even with a single variant.
  random.set(7);
  SBatchTrashAnimatedRecord* clod = spawn<SBatchTrashAnimatedRecord>(CLOD);
  const std::uint32_t variant = MissionManagerSpace::CPhysicsRandom::next(7) % 4u;
  EXPECT_EQ(clod->m_uVariant, variant);
  // One step even for one variant.
  spawn<SBatchTrashAnimatedRecord>(SPLASH);
  EXPECT_EQ(random.get(), MissionManagerSpace::CPhysicsRandom::next(MissionManagerSpace::CPhysicsRandom::next(7)));
  EXPECT_EQ(clod->m_Orientation[3], 1.0f);
  // After five frames the age is 0.1, a fifth of the animation, so variant 0 gives 0.18 and
  // variant 3 gives 0.555. Times 255 that is 45.9 and 141.5, cut to 45 and 141, not rounded.
  for (int i = 0; i < 5; ++i)
    m_World.simulateFrame(BATCH_TRASH_STEP);
  // Age 0.1 of 0.5: 0.1 + 0.4 × 0.2 + variant × 0.125.
  const float value = 0.1f + 0.4f * (clod->m_fAge / 0.5f) + float(variant) * 0.125f;
  EXPECT_EQ(clod->m_ArgIds[0], 5);
  EXPECT_EQ(clod->m_ArgIds[1], 5);
  EXPECT_EQ(clod->m_ArgValues[0], std::uint8_t(std::trunc(255.0f * value)));
  EXPECT_EQ(clod->m_ArgValues[1], clod->m_ArgValues[0]);
  // A life of 0.1 s: the piece ends in the step after the one whose age reaches it.
  int steps = 1;
  // Sums the age in float, because five times 0.02 may not reach 0.1 exactly; a count written out
  // by hand could be one step off.
  for (float age = 0.0f; age < 0.1f; age += BATCH_TRASH_STEP)
    ++steps;
  ASSERT_NE(spawn<SBatchTrashAnimatedRecord>(SHORT), nullptr);
  EXPECT_EQ(framesUntilGone(SHORT, 50), steps);
}
