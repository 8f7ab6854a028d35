// What a batch projectile does when it meets something, through the factory: the hit explosion
// of each surface kind, stopping, deflection and the burst depth inside a target.
#include "BatchWorld.h"

#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchExplosion.h"
#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace BatchTest;

namespace
{
using Record = SBatchProjectileRecord;

constexpr const char* SHELL = "LuaScripts/WorldObjects/Shell.txt";
constexpr const char* KEEN = "LuaScripts/WorldObjects/Keen.txt";
// Both components of a unit vector at 45 degrees, (1, 1, 0) / √2.
constexpr float BATCH_HITS_HALF_SQRT2 = 0.70710678f;

std::string explosionPath(const char* name)
{
  return std::string("LuaScripts/WorldObjects/Explosions/Hit") + name + ".txt";
}

class BatchHits : public BatchWorld
{
protected:
  // All scripts have to be written before start(), because the mission load catalogues the tree as
  // it stands at that moment. A fatal failure here keeps the test body from running, so the tests
  // use the three pointers without checks.
  void SetUp() override
  {
    BatchWorld::SetUp();
    std::string shell = "class_name = CBatchBallistics\nHitDefaultDelay = 0.3\nTimeToDestroy = 2\n";
    // No forest explosion: kind 3 spawns nothing and does not stop the shell.
    for (const char* name : {"Dummy", "Water", "Ground", "Building", "Armor", "Metal", "Misc"})
    {
      write(explosionPath(name), "class_name = CBatchExplosion\n");
      shell += std::string("Hit") + name + " = \"" + explosionPath(name) + "\"\n";
    }
    write(SHELL, shell);
    write(KEEN, "class_name = CBatchBallistics\nMaxRedirections = 2\nRedirectedLifeTime = 0.5\nCavityDelay = 0.001\n"
                "TimeToDestroy = 0\n");
    m_Factory = start();
    ASSERT_NE(m_Factory, nullptr);
    m_Shell = dynamic_cast<CBatchBallistics*>(m_Factory->findHandlerByScript(SHELL));
    m_Keen = dynamic_cast<CBatchBallistics*>(m_Factory->findHandlerByScript(KEEN));
    ASSERT_NE(m_Shell, nullptr);
    ASSERT_NE(m_Keen, nullptr);
  }

  // A fresh projectile of the handler along +x at the speed.
  static Record* fire(CBatchBallistics* handler, float speed)
  {
    auto* record = static_cast<Record*>(handler->allocateObject());
    const double at[3] = {0.0, 100.0, 0.0};
    const float velocity[3] = {speed, 0.0f, 0.0f};
    CBatchBallistics::setMotion(record, at, velocity, nullptr);
    record->m_fLife = 10.0f;
    record->m_iOwner = 0x805;
    return record;
  }
  // The newest explosion of the surface's script, null when it has none.
  SBatchExplosionRecord* newest(const char* name)
  {
    // The last live index is taken as the newest, which holds while new records go to the end and
    // no frame has removed any. Kinds 5 and 8 both use the Armor script, so the later case must
    // read index 1, not 0.
    CBatchHandler* handler = m_Factory->findHandlerByScript(explosionPath(name).c_str());
    return handler && handler->getObjectCount() > 0
             ? static_cast<SBatchExplosionRecord*>(
                 handler->getRecordAddress(handler->getObjectCount() - 1, CBatchHandler::AREA_LIVE))
             : nullptr;
  }
  int explosions()
  {
    int count = 0;
    for (std::int32_t h = 0; h < m_Factory->getHandlerCount(); ++h)
      if (m_Factory->getHandler(h)->getKind() == BATCH_EXPLOSIONS)
        count += m_Factory->getHandler(h)->getObjectCount();
    return count;
  }

  CBatchFactory* m_Factory = nullptr;
  // The pair splits the features: m_Shell has hit scripts but neither redirections nor a cavity
  // delay, m_Keen has those two and no hit scripts.
  CBatchBallistics* m_Shell = nullptr;
  CBatchBallistics* m_Keen = nullptr;
};
} // namespace

// Kinds 8 to 10 use the scripts of 5 to 7 without the delay of 0.3 s. Kinds 1 and 2 alone turn the
// explosion by the surface normal; the others that spawn point it straight up. Each case fires a
// new shell, because one that has spawned its explosion spawns no other.
TEST_F(BatchHits, TheHitExplosionOfEachSurfaceKind)
{
  const float tilted[3] = {1.0f, 0.1f, 0.0f};
  const double point[3] = {50.0, 10.0, -5.0};
  const struct
  {
    std::int32_t kind;
    const char* script; // null: nothing spawned
    float delay;
    bool normal;
  } cases[] = {{0, "Dummy", 0.3f, false},    {1, "Water", 0.3f, true},  {2, "Ground", 0.3f, true},
               {3, nullptr, 0.0f, false},    {4, "Building", 0.3f, false}, {5, "Armor", 0.3f, false},
               {6, "Metal", 0.3f, false},    {7, "Misc", 0.3f, false},   {8, "Armor", 0.0f, false},
               {9, "Metal", 0.0f, false},    {10, "Misc", 0.0f, false},  {11, nullptr, 0.0f, false},
               {-1, nullptr, 0.0f, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.kind);
    Record* shell = fire(m_Shell, 500.0f);
    // Explosions of earlier cases stay in their pools, so the check compares with the count before
    // the hit.
    const int before = explosions();
    const bool stopped = m_Shell->spawnHitExplosion(*shell, c.kind, point, tilted, nullptr, true);
    EXPECT_EQ(stopped, c.script != nullptr) << "a kind without a script leaves the shell flying";
    EXPECT_EQ(shell->hasFlag(Record::PF_STOPPED), c.script != nullptr);
    ASSERT_EQ(explosions(), before + (c.script ? 1 : 0));
    if (!c.script)
      continue;
    EXPECT_EQ(shell->m_fLife, 2.0f) << "lingers TimeToDestroy";
    const SBatchExplosionRecord* explosion = newest(c.script);
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->m_iOwner, 0x805);
    EXPECT_EQ(explosion->m_fDelay, c.delay);
    // The explosion sits off the point by 0.01 of the normal as given: 50 + 0.01 × 1 and 10 + 0.01
    // × 0.1. A normalised normal would give 50.00995, which the 1e-9 tolerance refuses.
    EXPECT_NEAR(explosion->m_Position[0], 50.01, 1e-9);
    EXPECT_NEAR(explosion->m_Position[1], 10.001, 1e-9);
    // The normal (1, 0.1, 0) points only about 6 degrees above the horizontal, yet the expected
    // direction is at 45 degrees: the explosion stands steeper than the surface normal.
    const float up = c.normal ? BATCH_HITS_HALF_SQRT2 : 1.0f;
    EXPECT_NEAR(explosion->m_Direction[0], c.normal ? BATCH_HITS_HALF_SQRT2 : 0.0f, 1e-6f);
    EXPECT_NEAR(explosion->m_Direction[1], up, 1e-6f);
  }
}

// One shell takes four hits in a row, and their order matters: the first spawns without stopping,
// the second stops without spawning, and the last two find it stopped already. The result tells
// whether this call did the stopping.
TEST_F(BatchHits, OneExplosionPerProjectileAndNoneForAPeersShot)
{
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  const double point[3] = {1.0, 2.0, 3.0};
  Record* shell = fire(m_Shell, 500.0f);
  EXPECT_FALSE(m_Shell->spawnHitExplosion(*shell, 2, point, normal, nullptr, false)) << "not stopped";
  EXPECT_EQ(explosions(), 1);
  EXPECT_TRUE(m_Shell->spawnHitExplosion(*shell, 5, point, normal, nullptr, true));
  EXPECT_EQ(explosions(), 1) << "the second hit spawns nothing, but stops";
  EXPECT_FALSE(m_Shell->spawnHitExplosion(*shell, 5, point, normal, nullptr, true)) << "already stopped";
  EXPECT_FALSE(m_Shell->spawnHitExplosion(*shell, 5, nullptr, normal, nullptr, true));

  Record* replica = fire(m_Shell, 500.0f);
  replica->setFlag(Record::PF_REPLICA_SHOT);
  replica->setTracer(true);
  EXPECT_TRUE(m_Shell->spawnHitExplosion(*replica, 2, point, normal, nullptr, true));
  EXPECT_EQ(explosions(), 1) << "a peer's shot: its own machine shows the explosion";
  EXPECT_EQ(replica->m_fLife, 0.0f) << "a tracer vanishes at once";
}

TEST_F(BatchHits, AFullExplosionPoolStillStopsTheProjectile)
{
  const std::string ground = explosionPath("Ground");
  // Spawns until the world gives null, which leaves the Ground pool full. No frame runs in
  // between, so none of the records can end and free a place.
  while (m_World.spawnBatchObject(ground.c_str(), SBatchExplosionRecord::SIZE))
  {
  }
  ASSERT_EQ(m_Factory->findHandlerByScript(ground.c_str())->getObjectCount(), CBatchExplosion::POOL_CAPACITY);
  Record* shell = fire(m_Shell, 500.0f);
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  const double point[3] = {1.0, 2.0, 3.0};
  EXPECT_TRUE(m_Shell->spawnHitExplosion(*shell, 2, point, normal, nullptr, true));
  // The mark is set although no record was made, so it tells that the projectile has had its one
  // try, not that an explosion exists.
  EXPECT_EQ(shell->m_uExplosionSpawned, 1) << "counted as spawned";
}

// A deflected projectile makes up the unused part of its step in the next one: the new step is
// 0.02 × (2 − along), so 0.4 gives 0.02 + 0.012 = 0.032 s. A stopped one keeps 0.02 s.
TEST_F(BatchHits, DeflectionLengthensTheNextStepOrStops)
{
  const struct
  {
    const char* name;
    float along;   // share of the step at which it is deflected
    float speed;   // the new speed
    int made;      // deflections made before
    bool stopped;
    float nextStep;
  } cases[] = {
    {"40 % along a step", 0.4f, 300.0f, 0, false, 0.032f},
    {"at the start", 0.0f, 300.0f, 1, false, 0.04f},
    {"at the end", 1.0f, 300.0f, 0, false, 0.02f},
    {"below 10 m/s", 0.4f, 9.9f, 0, true, 0.02f},
    {"all deflections made", 0.4f, 300.0f, 2, true, 0.02f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Record* keen = fire(m_Keen, 500.0f);
    keen->m_iDeflections = std::int8_t(c.made);
    // A step at 500 m/s covers 500 × 0.02 = 10 m, so a share of 0.4 puts the point at x = 4.
    const Vec3d point{500.0 * 0.02 * c.along, 100.0, 0.0};
    const bool stopped = m_Keen->redirectObject(*keen, {0.0f, c.speed, 0.0f}, point, true);
    EXPECT_EQ(stopped, c.stopped);
    EXPECT_EQ(keen->hasFlag(Record::PF_STOPPED), c.stopped);
    EXPECT_EQ(keen->m_Position[0], point.x) << "moved to the point either way";
    EXPECT_NEAR(keen->m_fNextStep, c.nextStep, 1e-6f);
    if (c.stopped)
    {
      EXPECT_EQ(keen->m_Velocity[1], 0.0f);
      EXPECT_EQ(keen->m_fLife, 0.0f) << "TimeToDestroy 0";
      continue;
    }
    EXPECT_TRUE(keen->hasFlag(Record::PF_DEFLECTED));
    EXPECT_EQ(keen->m_Velocity[1], c.speed);
    EXPECT_EQ(keen->m_iDeflections, c.made + 1);
    EXPECT_EQ(keen->m_fLife, 0.5f) << "RedirectedLifeTime";
  }
  // Without MaxRedirections every deflection stops; at speed 0 the step is not lengthened.
  Record* shell = fire(m_Shell, 0.0f);
  EXPECT_TRUE(m_Shell->redirectObject(*shell, {0.0f, 300.0f, 0.0f}, {1.0, 100.0, 0.0}, true));
  EXPECT_EQ(shell->m_fLife, 2.0f);
  // At speed 0 the step covers no distance, so no share of it can be worked out. The last
  // argument, false, keeps this deflection out of the count.
  Record* still = fire(m_Keen, 0.0f);
  EXPECT_FALSE(m_Keen->redirectObject(*still, {0.0f, 300.0f, 0.0f}, {1.0, 100.0, 0.0}, false));
  EXPECT_EQ(still->m_fNextStep, 0.02f);
  EXPECT_EQ(still->m_iDeflections, 0) << "not counted";
}

TEST_F(BatchHits, StopObjectAndTheBurstDepth)
{
  Record* keen = fire(m_Keen, 500.0f);
  EXPECT_FLOAT_EQ(m_Keen->getInjectionDepth(*keen), 0.5f) << "CavityDelay 0.001 at 500 m/s";
  EXPECT_TRUE(m_Keen->explodesInside());
  EXPECT_FALSE(m_Shell->explodesInside());
  // The answer comes from the handler's script as well as the record: m_Shell has no CavityDelay
  // and gives NO_INJECTION even for a fast projectile.
  EXPECT_EQ(m_Shell->getInjectionDepth(*keen), CBatchBallistics::NO_INJECTION);

  const double point[3] = {7.0, 8.0, 9.0};
  CBatchBallistics::stopObject(*keen, point, 0.25f);
  EXPECT_EQ(keen->m_Position[2], 9.0);
  EXPECT_EQ(keen->m_Velocity[0], 0.0f);
  EXPECT_EQ(keen->m_DragFreeVelocity[0], 0.0f);
  EXPECT_TRUE(keen->isTracer());
  EXPECT_EQ(keen->m_fLife, 0.25f);
  const double other[3] = {1.0, 1.0, 1.0};
  CBatchBallistics::stopObject(*keen, other, 0.0f);
  EXPECT_EQ(keen->m_Position[2], 9.0) << "already stopped: nothing";
  Record* shell = fire(m_Shell, 500.0f);
  CBatchBallistics::stopObject(*shell, nullptr, 5.0f);
  EXPECT_EQ(shell->m_Velocity[0], 500.0f) << "no point: stays as it flew";
  EXPECT_EQ(shell->m_fLife, 5.0f);
}

// The result is the mirrored direction plus a noise of up to 0.8 times the incidence, normalised.
// Head-on, the mirror is (0, 1, 0), and the highest draws add 0.8 to each component: (0.8, 1.8,
// 0.8) / 2.126. The lowest draws take 0.8 from x and z only, since the part of the noise that
// points into the surface is dropped: (−0.8, 1, −0.8) / 1.510.
TEST_F(BatchHits, TheRicochetDirectionReflectsWithANoiseOfTheIncidence)
{
  const float up[3] = {0.0f, 1.0f, 0.0f};
  const float down[3] = {0.0f, -1.0f, 0.0f};
  const float grazing[3] = {1.0f, 0.0f, 0.0f};
  const struct
  {
    const char* name;
    const float* incoming;
    int draw;
    Vec3f expected;
  } cases[] = {
    // Head-on: full noise (0.8) on every component; a draw into the surface loses its normal part.
    {"head-on, highest draws", down, 32767, Vec3f{0.8f, 1.8f, 0.8f} * (1.0f / std::sqrt(0.64f + 3.24f + 0.64f))},
    {"head-on, lowest draws", down, 0, Vec3f{-0.8f, 1.0f, -0.8f} * (1.0f / std::sqrt(0.64f + 1.0f + 0.64f))},
    {"grazing: no noise", grazing, 32767, {1.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Static, so that the lambda below can read it without a capture.
    static int s_iDraw;
    s_iDraw = c.draw;
    crtSetRandSource([] { return s_iDraw; });
    float out[3];
    const float cosine = CBatchBallistics::ricochetDirection(up, c.incoming, out);
    crtSetRandSource(nullptr);
    EXPECT_EQ(cosine, c.incoming[1]);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << i;
  }
}
