// The AI test world's own checks: a seeded run replays bit for bit, and a fighter placed trimmed
// flies on hands-off, level and at its speed, along its heading.
#include "ai/aircraft/targeting/ObjectHandle.h"
#include "tests/ai/support/AIWorld.h"

#include <gtest/gtest.h>

namespace AITest
{
namespace
{
// Adds a whole seeded flight that can be repeated inside one test.
class AIWorldSelfTest : public AIWorldTest
{
protected:
  // Two fighters apart, 3,000 frames from the seed; the state hash at the end.
  std::uint64_t seededRun(std::uint32_t value)
  {
    // The seed comes before the aircraft are made, so random draws during their creation are
    // repeated as well.
    seed(value);
    EXPECT_NE(airborne(1500.0, 350.0f, 0.0f), nullptr);
    EXPECT_NE(airborne(1200.0, 300.0f, 90.0f, 500.0, 500.0), nullptr);
    frames(3000);
    const std::uint64_t hash = stateHash();
    // Both aircraft leave the world after the hash is taken. Otherwise the second run would start
    // with four aircraft, and m_Planes would keep pointers to removed ones.
    for (CPlane* made : m_Planes)
      m_World.removeObject(made);
    m_Planes.clear();
    return hash;
  }
};

TEST_F(AIWorldSelfTest, OneSeedGivesOneRun)
{
  // Both runs share one world, so state left behind by the first would show as a different hash.
  const std::uint64_t first = seededRun(163);
  EXPECT_EQ(seededRun(163), first);
}

TEST_F(AIWorldSelfTest, ATrimmedFighterFliesThirtySecondsHandsOff)
{
  seed(7);
  const float headings[] = {0.0f, 90.0f, -135.0f};
  double x = 0.0;
  for (float heading : headings)
  {
    SCOPED_TRACE(heading);
    CPlane* fighter = airborne(1000.0, 320.0f, heading, x, 0.0);
    x += 5000.0;
    ASSERT_NE(fighter, nullptr);
    CTraceRecorder trace;
    // The first sample is taken after one frame, so start and end both come from a stepped
    // aircraft.
    frames(1, &trace);
    const STraceSample start = trace.samples().back();
    frames(1500, &trace);
    const STraceSample end = trace.samples().back();
    // The message is built only on failure, when the list has an entry, so front() is never called
    // on an empty list.
    EXPECT_TRUE(trace.breaches().empty()) << trace.breaches().front();
    EXPECT_NEAR(end.m_Position.y, start.m_Position.y, 30.0);
    EXPECT_NEAR(end.m_dCAS, start.m_dCAS, 0.05 * start.m_dCAS);
    // Along the heading: turning (1, 0, 0) by it toward +z.
    const double run = std::hypot(end.m_Position.x - start.m_Position.x, end.m_Position.z - start.m_Position.z);
    // Projects the path onto the heading: at 90 degrees the cosine is 0 and the sine 1, so only
    // the way along z counts.
    const double along = (end.m_Position.x - start.m_Position.x) * std::cos(heading * 0.017453292519943295) +
                         (end.m_Position.z - start.m_Position.z) * std::sin(heading * 0.017453292519943295);
    // A share of 0.95 allows the net path to lie about 18 degrees off the heading.
    EXPECT_GT(along, 0.95 * run) << "roll " << end.m_fRoll << " yaw " << end.m_fYaw << " start yaw " << start.m_fYaw;
    m_World.removeObject(fighter);
    m_Planes.clear();
  }
}
TEST_F(AIWorldSelfTest, TheSyntheticGroundLiesUnderTheAircraft)
{
  // Each row names a ground, a point and the ground height there; the two ridge rows expect the
  // same 200 m at different z.
  const struct
  {
    ETerrain m_Terrain;
    double m_dX, m_dZ, m_dGround;
  } cases[] = {{ETerrain::FLAT, 1000.0, 1000.0, 0.0},
               {ETerrain::RIDGE, 3000.0, 1500.0, 200.0},
               {ETerrain::RIDGE, 3000.0, 1650.0, 200.0},
               {ETerrain::VALLEY, 1000.0, 2000.0, -100.0},
               {ETerrain::RAMP, 2000.0, 1000.0, 2000.0 * 0.0349208}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(int(c.m_Terrain));
    m_Planes.clear();
    loadTerrain(c.m_Terrain);
    // Along the ridge and the trough, so the ground below stays as it was for the frame.
    CPlane* fighter = airborne(1000.0, 300.0f, c.m_Terrain == ETerrain::RIDGE ? 90.0f : 0.0f, c.m_dX, c.m_dZ);
    ASSERT_NE(fighter, nullptr);
    frames(1);
    // The aircraft is placed at 1,000 m above zero, not above the ground: 800 m are left over the
    // ridge, 1,100 over the valley and about 930 over the ramp.
    EXPECT_NEAR(CTraceRecorder::take(m_iFrame, *fighter).m_dAboveGround, 1000.0 - c.m_dGround, 3.0);
  }
}

TEST_F(AIWorldSelfTest, AFlightIsASharedGroupTheAIFindsFromEachMember)
{
  CPlane* leader = airborne(1000.0, 300.0f, 0.0f);
  CPlane* wingman = airborne(1000.0, 300.0f, 0.0f, -100.0, -100.0);
  ASSERT_TRUE(leader && wingman);
  CSharedGroup* flight = group({leader, wingman});
  ASSERT_NE(flight, nullptr);
  // The first aircraft passed to group() is the leader.
  EXPECT_EQ(flight->getLeader(), leader->getId());
  EXPECT_EQ(getObjectGroup(wingman), flight);
  EXPECT_EQ(getObjectGroup(leader), flight);
}

TEST_F(AIWorldSelfTest, AnAircraftIsEngageableAsTheMissionSetsIt)
{
  CPlane* fighter = airborne(800.0, 300.0f, 0.0f);
  ASSERT_NE(fighter, nullptr);
  const ObjectHandle handle{&m_World, std::uint32_t(fighter->getId())};
  // The flag alone makes the difference: the aircraft stays in the air and undamaged while
  // engageable turns from true to false.
  fighter->setSpecialFlag(true);
  EXPECT_TRUE(handle.isEngageable());
  EXPECT_TRUE(handle.isFlying());
  fighter->setSpecialFlag(false);
  EXPECT_FALSE(handle.isEngageable());
  EXPECT_FALSE((ObjectHandle{&m_World, ObjectHandle::NONE}).isEngageable());
}
} // namespace
} // namespace AITest
