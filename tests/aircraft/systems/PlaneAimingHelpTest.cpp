// The aiming help's record: always the count, own id, position and the point 5000 m ahead; no
// solution without a player aboard asking for it or without an enemy in the front cone.
#include "tests/aircraft/object/PlaneWorld.h"

#include <cmath>

namespace PlaneTest
{
namespace
{
class PlaneAimingHelpTest : public PlaneWorldTest
{
};

TEST_F(PlaneAimingHelpTest, WithoutASolutionTheRecordHoldsItsFrameAndZeroEntries)
{
  CPlane* plane = make("fighter_a.txt");
  ASSERT_TRUE(plane && plane->initTVK());
  plane->setStartMode(0);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(100.0, 1500.0, -200.0);
  plane->CPhysicsBody::update(0.02f);
  plane->setCourseWeaponsAimingHelp(true);
  plane->aimingHelper();
  const SAimingHelpRecord& r = plane->getAimingHelpRecord();
  EXPECT_EQ(r.m_iCount, 12);
  EXPECT_EQ(r.m_iOwnId, plane->getId());
  EXPECT_EQ(r.m_iMode, 0);
  const Vec3d position = plane->getWorldPosition();
  const Vec3d forward = plane->getWorldMatrix().getRow3(0);
  for (int k = 0; k < 3; ++k)
  {
    SCOPED_TRACE(k);
    EXPECT_EQ(r.m_Position[k], position[k]);
    EXPECT_NEAR(r.m_Ahead[k], position[k] + 5000.0 * forward[k], 1e-9);
    EXPECT_EQ(r.m_TargetAim[k], 0.0);
  }
  EXPECT_NEAR(std::hypot(r.m_Ahead[0] - position[0], r.m_Ahead[1] - position[1], r.m_Ahead[2] - position[2]), 5000.0, 1e-6);
  for (int g = 0; g < SAimingHelpRecord::ENTRIES; ++g)
  {
    EXPECT_EQ(r.m_TargetIds[g], 0);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(r.m_GunAim[g][k] == 0.0 && r.m_TargetVelocity[g][k] == 0.0);
  }
}
} // namespace
} // namespace PlaneTest
