// A machine-gun round through the bundled fighter from behind, as the world's projectile pass
// sweeps it: the thin airframe it strikes costs it little, so it flies on through the flap and
// wing into the fuel tank inside, and the tank's slot counts the hit its owner is handed.
#include "GunWorld.h"

#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"
#include "objects/BatchObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

class PlaneRoundPathTest : public GunWorldTest
{
protected:
  void SetUp() override
  {
    GunWorldTest::SetUp();
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    load();
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
  }

  // A point of the aircraft's frame (x forward, y up, z right) in the world.
  static Vec3d toWorld(const CPlane& plane, double x, double y, double z)
  {
    const CPhysicsBody::Mat4d& m = plane.getWorldMatrix();
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
  }

  static std::string partName(const SBodyContact& hit)
  {
    return hit.m_pOtherPart && hit.m_pOtherPart->getNode() ? hit.m_pOtherPart->getNode()->getName() : "";
  }
};

TEST_F(PlaneRoundPathTest, ABallRoundFromBehindCrossesTheWingIntoItsTank)
{
  CPlane* fighter = make("fighter_c.txt");
  ASSERT_TRUE(fighter && fighter->initTVK());
  fighter->syncCollisionShapes(nullptr, 0.0f, nullptr);
  const std::string path = std::string(BULLETS) + "Bullet_13mm.txt";
  std::int32_t size = 0;
  auto* record = static_cast<SBatchProjectileRecord*>(spawnAnyBatchObject(&m_World, path.c_str(), &size));
  auto* handler = dynamic_cast<CBatchBallistics*>(m_World.getBatchFactory()->findHandlerByScript(path.c_str()));
  ASSERT_NE(record, nullptr);
  ASSERT_NE(handler, nullptr);

  // 750 m/s along the aircraft's axis, 10 m behind the right wing's tank and level with it.
  const Vec3d from = toWorld(*fighter, -10.0, -0.5, 2.25);
  const Vec3d ahead = toWorld(*fighter, -9.0, -0.5, 2.25);
  const double position[3] = {from.x, from.y, from.z};
  const float velocity[3] = {float(ahead.x - from.x) * 750.0f, float(ahead.y - from.y) * 750.0f,
                             float(ahead.z - from.z) * 750.0f};
  CBatchBallistics::setMotion(record, position, velocity, nullptr);
  record->m_fNextStep = 0.02f;
  CSimulationThread::CBatchHits hits;
  m_World.testBatchHit(*record, fighter, hits);
  m_World.penetrateProjectile(*handler, *record, hits);

  // The surfaces it entered, in path order, each with the speed it still had there.
  std::vector<std::string> entered;
  std::vector<float> speeds;
  for (const CSimulationThread::SBatchHit& hit : hits)
    if (Math::lengthSquared(hit.m_Contact.m_Velocity) > 0.0f)
    {
      entered.push_back(partName(hit.m_Contact));
      speeds.push_back(Math::length(hit.m_Contact.m_Velocity));
    }
  EXPECT_EQ(entered, (std::vector<std::string>{"FlapR_0", "WingR_Mid_0", "WingR_Mid_1", "~ftank05"}));
  for (std::size_t i = 1; i < speeds.size(); ++i)
    EXPECT_LT(speeds[i], speeds[i - 1]) << entered[i];
  ASSERT_FALSE(speeds.empty());
  EXPECT_GT(speeds.back(), 500.0f) << "a thin skin costs a 13 mm round little";
  // It flew on: every surface it crossed counted, none stopped it.
  EXPECT_FALSE(record->hasFlag(SBatchProjectileRecord::PF_STOPPED));
  EXPECT_EQ(record->m_iHitsReported, std::int8_t(hits.size()));

  // The owner, handed the hits, hits the tank's systems too.
  int tankHits = 0;
  for (const CSimulationThread::SBatchHit& hit : hits)
    if (Math::lengthSquared(hit.m_Contact.m_Velocity) > 0.0f)
    {
      const double point[3] = {hit.m_Contact.m_Point.x, hit.m_Contact.m_Point.y, hit.m_Contact.m_Point.z};
      const float normal[3] = {hit.m_Contact.m_Normal.x, hit.m_Contact.m_Normal.y, hit.m_Contact.m_Normal.z};
      const float moving[3] = {hit.m_Contact.m_Velocity.x, hit.m_Contact.m_Velocity.y, hit.m_Contact.m_Velocity.z};
      fighter->processHit(7, path.c_str(), hit.m_Contact.m_pOtherPart->getNode(), point, normal, moving, 0);
    }
  for (int k = 0; k < CPlane::CLASSIC_TANK_SLOTS; ++k)
    tankHits += fighter->getClassicTankSlot(k).m_iHits;
  EXPECT_EQ(tankHits, 1);
}
