// The camera mount made through the object factory: its field-of-view limits in radians, read
// before the body's keys, and no network channels.
#include "cameras/BotHead.h"
#include "cameras/GoProCamera.h"
#include "crew/bot/Bot.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <string>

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
    write("Head.txt", "class_name = CBotHead\n");
    // Mounts at 100 and 110, a head at 101 that is no mount, 99 and 111 outside the mounts' ids,
    // and a site without an object.
    write("Mounts.txt", "[attach 100]\n  object = LuaScripts/WorldObjects/Wide.txt\n  position = 1, 2, 3\n[end]\n"
                        "[attach 101]\n  object = LuaScripts/WorldObjects/Head.txt\n[end]\n"
                        "[attach 99]\n  object = LuaScripts/WorldObjects/Plain.txt\n[end]\n"
                        "[attach 111]\n  object = LuaScripts/WorldObjects/Plain.txt\n[end]\n"
                        "[attach 1x0]\n  object = LuaScripts/WorldObjects/Plain.txt\n[end]\n"
                        "[attach 105]\n[end]\n"
                        "[attach 110]\n  object = LuaScripts/WorldObjects/Plain.txt\n[end]\n");
    write("Carrier.txt", "class_name = CBot\nAttachedCameras = LuaScripts/WorldObjects/Mounts.txt\n");
    write("Bare.txt", "class_name = CBot\n");
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CGoProCamera", new CNetCreator<CGoProCamera>);
    m_Factory->registerCreator("CBotHead", new CNetCreator<CBotHead>);
    m_Factory->registerCreator("CBot", new CNetCreator<CBot>);
  }
  CPhysicsBody* make(const char* name)
  {
    return dynamic_cast<CPhysicsBody*>(m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, nullptr));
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

// A vehicle's "AttachedCameras" configuration: its attach blocks 100 to 110 become sites, and only
// the mounts made there stay; anything else made there leaves the vehicle, disabled and marked
// for removal.
TEST_F(GoProCameraTest, TheAttachedCamerasOfAVehicleAreItsMountsAlone)
{
  CPhysicsBody* carrier = make("Carrier.txt");
  ASSERT_NE(carrier, nullptr);
  const std::size_t objects = m_Factory->getObjectList().size();
  m_World.createAttachedCameras(carrier, nullptr);
  EXPECT_EQ(carrier->getAttachSites().count(99), 0u);
  EXPECT_EQ(carrier->getAttachSites().count(111), 0u);
  for (int site : {100, 101, 105, 110})
    EXPECT_EQ(carrier->getAttachSites().count(site), 1u) << site;
  std::map<std::int32_t, CGoProCamera*> mounts;
  for (const auto& [child, link] : carrier->getChildren())
  {
    auto* mount = dynamic_cast<CGoProCamera*>(child);
    ASSERT_NE(mount, nullptr) << "only mounts stay";
    mounts[link.m_iAttachSiteID] = mount;
  }
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_NEAR(mounts[100]->getMaximumFov(), std::numbers::pi_v<float>, 1e-6f);
  EXPECT_NEAR(mounts[110]->getMaximumFov(), std::numbers::pi_v<float> * 2.0f / 3.0f, 1e-6f);
  EXPECT_EQ(carrier->getAttachSites().at(100).m_SiteMatrix.m[3][2], 3.0);
  // Three made: the two mounts and the head, which is out of play.
  ASSERT_EQ(m_Factory->getObjectList().size(), objects + 3);
  CBotHead* head = nullptr;
  for (CGameObject* object : m_Factory->getObjectList())
    if (auto* found = dynamic_cast<CBotHead*>(object))
      head = found;
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(head->isEnabled());
  EXPECT_EQ(head->getStateFlag(), 1);
  EXPECT_EQ(head->getParentBody(), nullptr);

  // An override configuration is read instead of the vehicle's own; none names no cameras.
  CPhysicsBody* plain = make("Bare.txt");
  ASSERT_NE(plain, nullptr);
  m_World.createAttachedCameras(plain, nullptr);
  EXPECT_TRUE(plain->getChildren().empty());
  m_World.createAttachedCameras(plain, carrier->getConfig());
  EXPECT_EQ(plain->getChildren().size(), 2u);
}
