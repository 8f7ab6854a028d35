// The camera mount made through the object factory: its field-of-view limits in radians, read
// before the body's keys, and no network channels.
#include "cameras/GoProCamera.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace SimulationSystem;

namespace
{
class GoProCameraTest : public TestSupport::CObjectFolderTest
{
protected:
  GoProCameraTest() : CObjectFolderTest("kalvex_gopro_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("Plain.txt", "class_name = CGoProCamera\n");
    write("Wide.txt", "class_name = CGoProCamera\nMinimumFOVGrad = 45\nMaximumFOVGrad = 180\n");
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CGoProCamera", new CNetCreator<CGoProCamera>);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
};
} // namespace

TEST_F(GoProCameraTest, TheLimitsAreKeptInRadians)
{
  const float pi = std::numbers::pi_v<float>;
  const struct
  {
    const char* m_Path;
    float m_fMin, m_fMax;
  } cases[] = {{"LuaScripts/WorldObjects/Plain.txt", pi / 9.0f, pi * 2.0f / 3.0f},
               {"LuaScripts/WorldObjects/Wide.txt", pi / 4.0f, pi}};
  for (const auto& c : cases)
  {
    auto* camera = dynamic_cast<CGoProCamera*>(m_World.createObject(c.m_Path, 0, nullptr));
    ASSERT_NE(camera, nullptr) << c.m_Path;
    EXPECT_EQ(camera->getObjectType(), GOT_GOPROCAMERA);
    EXPECT_NEAR(camera->getMinimumFov(), c.m_fMin, 1e-6f) << c.m_Path;
    EXPECT_NEAR(camera->getMaximumFov(), c.m_fMax, 1e-6f) << c.m_Path;
    EXPECT_EQ(camera->getChannelCount(), 0);
  }
}
