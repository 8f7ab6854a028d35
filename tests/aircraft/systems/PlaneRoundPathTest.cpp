// A machine-gun round through the bundled fighter from behind, as the world's projectile pass
// sweeps it: the thin airframe it strikes costs it little, so it flies on through the flap and
// wing into the fuel tank inside, or along the axis through the tail, fuselage and nose skins into
// the engine and its coolers, and the systems behind count the hits their owner is handed.
#include "GunWorld.h"

#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/flightmodel/Engine.h"
#include "objects/BatchObject.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // The shipped fighter with its flight model, at rest where the world made it.
  CPlane* fighter()
  {
    CPlane* made = make("fighter_c.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->syncCollisionShapes(nullptr, 0.0f, nullptr);
    return made;
  }

  // A 13 mm round at 750 m/s along the aircraft's axis from 10 m behind it at height y and side z,
  // swept through the aircraft by the world's projectile pass for one 0.02 s step.
  SBatchProjectileRecord* shoot(CPlane& plane, double y, double z, CSimulationThread::CBatchHits& hits)
  {
    std::int32_t size = 0;
    auto* record = static_cast<SBatchProjectileRecord*>(spawnAnyBatchObject(&m_World, ROUND.c_str(), &size));
    auto* handler = dynamic_cast<CBatchBallistics*>(m_World.getBatchFactory()->findHandlerByScript(ROUND.c_str()));
    if (!record || !handler)
      return nullptr;
    const Vec3d from = toWorld(plane, -10.0, y, z);
    const Vec3d ahead = toWorld(plane, -9.0, y, z);
    const double position[3] = {from.x, from.y, from.z};
    const float velocity[3] = {float(ahead.x - from.x) * 750.0f, float(ahead.y - from.y) * 750.0f,
                               float(ahead.z - from.z) * 750.0f};
    CBatchBallistics::setMotion(record, position, velocity, nullptr);
    record->m_fNextStep = 0.02f;
    m_World.testBatchHit(*record, &plane, hits);
    m_World.penetrateProjectile(*handler, *record, hits);
    return record;
  }

  // The surfaces the round entered, in path order, each with the speed it still had there.
  static void entered(const CSimulationThread::CBatchHits& hits, std::vector<std::string>& names,
                      std::vector<float>& speeds)
  {
    for (const CSimulationThread::SBatchHit& hit : hits)
      if (Math::lengthSquared(hit.m_Contact.m_Velocity) > 0.0f)
      {
        names.push_back(partName(hit.m_Contact));
        speeds.push_back(Math::length(hit.m_Contact.m_Velocity));
      }
  }

  // The entered surfaces handed to the aircraft as its owner takes them from the hit report.
  void handOver(CPlane& plane, const CSimulationThread::CBatchHits& hits)
  {
    for (const CSimulationThread::SBatchHit& hit : hits)
      if (Math::lengthSquared(hit.m_Contact.m_Velocity) > 0.0f)
      {
        const SBodyContact& c = hit.m_Contact;
        const double point[3] = {c.m_Point.x, c.m_Point.y, c.m_Point.z};
        const float normal[3] = {c.m_Normal.x, c.m_Normal.y, c.m_Normal.z};
        const float moving[3] = {c.m_Velocity.x, c.m_Velocity.y, c.m_Velocity.z};
        plane.processHit(7, ROUND.c_str(), c.m_pOtherPart->getNode(), point, normal, moving, 0);
      }
  }

  const std::string ROUND = std::string(BULLETS) + "Bullet_13mm.txt";
};

TEST_F(PlaneRoundPathTest, ABallRoundFromBehindCrossesTheWingIntoItsTank)
{
  CPlane* plane = fighter();
  ASSERT_NE(plane, nullptr);
  CSimulationThread::CBatchHits hits;
  SBatchProjectileRecord* record = shoot(*plane, -0.5, 2.25, hits);
  ASSERT_NE(record, nullptr);
  std::vector<std::string> names;
  std::vector<float> speeds;
  entered(hits, names, speeds);
  EXPECT_EQ(names, (std::vector<std::string>{"FlapR_0", "WingR_Mid_0", "WingR_Mid_1", "~ftank05"}));
  for (std::size_t i = 1; i < speeds.size(); ++i)
    EXPECT_LT(speeds[i], speeds[i - 1]) << names[i];
  ASSERT_FALSE(speeds.empty());
  EXPECT_GT(speeds.back(), 500.0f) << "a thin skin costs a 13 mm round little";
  // It flew on: every surface it crossed counted, none stopped it.
  EXPECT_FALSE(record->hasFlag(SBatchProjectileRecord::PF_STOPPED));
  EXPECT_EQ(record->m_iHitsReported, std::int8_t(hits.size()));

  // The owner, handed the hits, hits the tank's systems too.
  handOver(*plane, hits);
  int tankHits = 0;
  for (int k = 0; k < CPlane::CLASSIC_TANK_SLOTS; ++k)
    tankHits += plane->getClassicTankSlot(k).m_iHits;
  EXPECT_EQ(tankHits, 1);
}

// Along the axis the round crosses the tail and fuselage and the skins of the nose, and still
// reaches the engine and the coolers, tanks and boxes packed round it.
TEST_F(PlaneRoundPathTest, AlongTheAxisARoundReachesTheEngineAndItsCoolers)
{
  CPlane* plane = fighter();
  ASSERT_NE(plane, nullptr);
  CSimulationThread::CBatchHits hits;
  ASSERT_NE(shoot(*plane, 0.05, 0.05, hits), nullptr);
  std::vector<std::string> names;
  std::vector<float> speeds;
  entered(hits, names, speeds);
  for (const char* inside : {"Fuse_Ctl_8", "EngCowl_Ctl_0", "~eng01", "~ocooler01", "~wcooler01", "~otank01"})
    EXPECT_NE(std::find(names.begin(), names.end(), inside), names.end()) << inside;
  handOver(*plane, hits);
  int radiatorHits = 0;
  for (int k = 0; k < CPlane::RADIATOR_SLOTS; ++k)
    radiatorHits += plane->getOilRadiator(k).m_iHits + plane->getWaterRadiator(k).m_iHits;
  EXPECT_GE(radiatorHits, 1);
  EXPECT_LT(plane->getAeroplane()->getPointerToEngine(1)->getEfficiency(), 1.0);
}
