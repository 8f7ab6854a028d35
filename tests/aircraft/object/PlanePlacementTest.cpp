// An aircraft placed on the ground stands where its flight model put it from the moment it is
// placed: the world's contact pass and the first state sent see that pose, not the point given.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DynamicBody.h"

#include <cmath>
#include <fstream>

namespace PlaneTest
{
namespace
{
constexpr float PLACEMENT_STEP = 0.02f;
constexpr double GROUND = 20.0;

class PlanePlacementTest : public PlaneWorldTest
{
protected:
  // The flat mission with its ground 20 m up, so that a point given at 0 m lies under it.
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    m_World.unloadMission();
    std::ofstream("kalvex_flat.mission") << TestSupport::flatMissionText(int(GROUND));
    ASSERT_TRUE(m_World.loadMission("kalvex_flat.mission"));
    m_Factory = m_World.getFactory();
    CCFGPool::inst()->free();
  }

  static double noseUp(const CPlane& plane) { return plane.getWorldMatrix().m[0][1]; }
};

TEST_F(PlanePlacementTest, AnAircraftParkedOnTheGroundStandsWhereItsFlightModelPutItAndStaysThere)
{
  for (int mode : {1, 2})
  {
    SCOPED_TRACE(mode);
    CPlane* plane = make("fighter_a.txt");
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(plane->initTVK());
    plane->setStartMode(mode);
    plane->setMissionAngles(30.0f, 0.0f, 0.0f);
    plane->setPosition(100.0 * mode, 0.0, -50.0);
    // At once: the body stands at the flight model's pose, on the ground and tilted on its tail
    // wheel rather than level as given.
    const TVK::CDynamicBody& body = plane->getAeroplane()->getDynamicBody();
    const Vec3d placed = plane->getWorldPosition();
    EXPECT_NEAR(placed.x, body.getPosition().x, 1e-6);
    EXPECT_NEAR(placed.y, body.getPosition().y, 1e-6);
    EXPECT_NEAR(placed.z, body.getPosition().z, 1e-6);
    EXPECT_GT(placed.y, GROUND);
    const double pitch = noseUp(*plane);
    EXPECT_GT(std::abs(pitch), 0.1);
    // A second later it still rests there: no contact threw it up.
    for (int frame = 0; frame < 50; ++frame)
      m_World.simulateFrame(PLACEMENT_STEP);
    EXPECT_NEAR(plane->getWorldPosition().y, placed.y, 0.1);
    EXPECT_NEAR(noseUp(*plane), pitch, 0.02);
  }
}
} // namespace
} // namespace PlaneTest
