// Fireworks: keys, the record layout, the boost that gives the launch vector's speed and the fall
// after it, the smoke that fades out over nine tenths of the life, the flicker, the removal after
// the life, and the orientation along the flight or held from the launch (straight up too).
#include "BatchWorld.h"

#include "effects/batch/BatchFireworks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BatchTest;

namespace
{
constexpr const char* ROCKET = "LuaScripts/WorldObjects/Effects/Rocket.txt";
constexpr const char* HELD = "LuaScripts/WorldObjects/Effects/Held.txt";
constexpr float BATCH_FIREWORKS_STEP = 0.02f;

class BatchFireworks : public BatchWorld
{
protected:
  void SetUp() override
  {
    BatchWorld::SetUp();
    write(ROCKET, "class_name = CBatchRocketFireworks\n");
    write(HELD, "class_name = CBatchRocketFireworks\nsmokeArg = 70000\naccel = 50\nlifetime = 1\nHoldOrientation = 1\n");
    m_Factory = start();
    ASSERT_NE(m_Factory, nullptr);
  }

  // A firework of the script launched along v from the origin.
  SBatchFireworksRecord* launch(const char* path, const float v[3], const float* velocity = nullptr)
  {
    auto* record = static_cast<SBatchFireworksRecord*>(m_World.spawnBatchObject(path, SBatchFireworksRecord::SIZE));
    EXPECT_NE(record, nullptr);
    if (!record)
      return nullptr;
    record->m_Position[0] = record->m_Position[1] = record->m_Position[2] = 0.0;
    handler(path)->launch(record, v, velocity);
    return record;
  }
  CBatchRocketFireworks* handler(const char* path)
  {
    return dynamic_cast<CBatchRocketFireworks*>(m_Factory->findHandlerByScript(path));
  }
  // The record's forward axis in the world: the first column of its rotation.
  static void forward(const SBatchFireworksRecord& record, float out[3])
  {
    const Math::Rotation3<float> q{record.m_Orientation[0], record.m_Orientation[1], record.m_Orientation[2],
                                   record.m_Orientation[3]};
    Math::Matrix<3, float> basis;
    q.getBasis(basis);
    for (int i = 0; i < 3; ++i)
      out[i] = basis.m[i][0];
  }

  CBatchFactory* m_Factory = nullptr;
};
} // namespace

TEST_F(BatchFireworks, KeysAndANewRecord)
{
  CBatchRocketFireworks* plain = handler(ROCKET);
  CBatchRocketFireworks* held = handler(HELD);
  ASSERT_TRUE(plain && held);
  EXPECT_EQ(plain->getKind(), 39);
  EXPECT_EQ(plain->getSmokeArg(), std::int16_t(50210));
  EXPECT_EQ(plain->getAccel(), 150.0f);
  EXPECT_EQ(plain->getLifetime(), 2.0f);
  EXPECT_FALSE(plain->getHoldOrientation());
  EXPECT_EQ(held->getSmokeArg(), std::int16_t(70000 & 0xFFFF)) << "the low 16 bits";
  EXPECT_TRUE(held->getHoldOrientation());
  const float v[3] = {0.0f, 60.0f, 0.0f};
  SBatchFireworksRecord* record = launch(HELD, v);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_uHoldOrientation, 1);
  EXPECT_EQ(record->m_Launch[1], 60.0f);
  EXPECT_EQ(record->m_Velocity[1], 1.0f) << "the unit launch vector without a start velocity";
  const float given[3] = {1.0f, 2.0f, 3.0f};
  SBatchFireworksRecord* fast = launch(ROCKET, v, given);
  EXPECT_EQ(fast->m_Velocity[2], 3.0f);
  EXPECT_EQ(fast->m_uHoldOrientation, 0);
  EXPECT_EQ(fast->m_Orientation[3], 1.0f) << "the identity until it flies";
}

// |V| 60 at 150 m/s²: boost in steps 1 to 19, fall from 20; smoke 252 at the first step, 0 from
// 1.8 s; removed once its age passes 2 s.
TEST_F(BatchFireworks, BoostFallFadeAndEnd)
{
  const float v[3] = {36.0f, 48.0f, 0.0f};
  SBatchFireworksRecord* record = launch(ROCKET, v);
  ASSERT_NE(record, nullptr);
  CBatchRocketFireworks* rockets = handler(ROCKET);
  std::uint8_t light = 0;
  for (int step = 1; step <= 101; ++step)
  {
    const float before[3] = {record->m_Velocity[0], record->m_Velocity[1], record->m_Velocity[2]};
    m_World.simulateFrame(BATCH_FIREWORKS_STEP);
    if (step == 101)
    {
      EXPECT_EQ(rockets->getObjectCount(), 0) << "age 2.02 s";
      break;
    }
    ASSERT_EQ(rockets->getObjectCount(), 1) << step;
    ASSERT_EQ(record->m_iStepCount, step);
    const float dvx = record->m_Velocity[0] - before[0], dvy = record->m_Velocity[1] - before[1];
    if (step < 20)
    {
      EXPECT_NEAR(dvx, 0.6f * 150.0f * BATCH_FIREWORKS_STEP, 1e-4f) << step;
      EXPECT_NEAR(dvy, 0.8f * 150.0f * BATCH_FIREWORKS_STEP, 1e-4f) << step;
    }
    else
    {
      EXPECT_EQ(dvx, 0.0f) << step;
      EXPECT_NEAR(dvy, -9.8f * BATCH_FIREWORKS_STEP, 1e-5f) << step;
    }
    light = std::uint8_t(light + step % 230 + 25);
    EXPECT_EQ(record->m_ArgIds[0], CBatchRocketFireworks::LIGHT_ARG);
    EXPECT_EQ(record->m_ArgValues[0], light) << step;
    EXPECT_EQ(record->m_ArgIds[1], std::int16_t(50210));
    const float age = float(step) * BATCH_FIREWORKS_STEP;
    if (step == 1)
      EXPECT_EQ(record->m_ArgValues[1], 252);
    else if (age >= 1.8f)
      EXPECT_EQ(record->m_ArgValues[1], 0) << step;
    else
      EXPECT_NEAR(record->m_ArgValues[1], (1.8f - age) / 1.8f * 255.0f, 0.51f) << step;
  }
}

TEST_F(BatchFireworks, TheOrientationFollowsTheFlightOrHoldsTheLaunch)
{
  const float slant[3] = {30.0f, 30.0f, 0.0f};
  SBatchFireworksRecord* free = launch(ROCKET, slant);
  const float up[3] = {0.0f, 40.0f, 0.0f};
  SBatchFireworksRecord* held = launch(HELD, up);
  ASSERT_TRUE(free && held);
  // Straight up there is no horizontal side axis: (0, 0, 1) stands in, and the forward axis is up.
  float axis[3];
  forward(*held, axis);
  EXPECT_NEAR(axis[0], 0.0f, 1e-6f);
  EXPECT_NEAR(axis[1], 1.0f, 1e-6f);
  EXPECT_FALSE(std::isnan(held->m_Orientation[0]));
  const float before[4] = {held->m_Orientation[0], held->m_Orientation[1], held->m_Orientation[2],
                           held->m_Orientation[3]};
  for (int i = 0; i < 30; ++i)
    m_World.simulateFrame(BATCH_FIREWORKS_STEP);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(held->m_Orientation[i], before[i]) << "held";
  forward(*free, axis);
  const float speed = std::sqrt(free->m_Velocity[0] * free->m_Velocity[0] + free->m_Velocity[1] * free->m_Velocity[1]);
  EXPECT_NEAR(axis[0], free->m_Velocity[0] / speed, 1e-5f);
  EXPECT_NEAR(axis[1], free->m_Velocity[1] / speed, 1e-5f);
  EXPECT_NEAR(axis[2], 0.0f, 1e-5f);
}
