// The parachuted container on the flat mission (ground at 20 m): the release check on its carrier,
// the opening after its delay, the descent under the canopy, and its landed time.
#include "effects/ordnance/AttachedStores.h"
#include "effects/scenery/Parachute.h"
#include "interfaces/flightmodel/Vector3D.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "simulation/SimulationThread.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <string>

using namespace SimulationSystem;

namespace
{
constexpr double GROUND = 20.0;

class CWorld : public CSimulationThread
{
public:
  CWorld() : CSimulationThread(nullptr, false, true) {}
};

// A carrier of a kind, moving as the test says.
template <std::int32_t Kind>
class TCarrier : public CPhysicsBody
{
public:
  TCarrier(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, Kind) {}
  void getWorldState(SWorldState& state) override
  {
    state.m_Position = m_At;
    state.m_Velocity = m_Velocity;
  }
  Vec3d m_At{};
  Vec3f m_Velocity{};
};
using CPlaneCarrier = TCarrier<GOT_PLANE>;
using CTankCarrier = TCarrier<GOT_TANK>;

class ContainerTest : public TestSupport::CObjectFolderTest
{
protected:
  ContainerTest() : CObjectFolderTest("kalvex_container_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("Plane.txt", "class_name = CPlaneCarrier\n[attach 0]\nposition = 0, -1, 0\n[end]\n");
    write("Tank.txt", "class_name = CTankCarrier\n[attach 0]\nposition = 0, -1, 0\n[end]\n");
    write("Canopy.txt", "class_name = CParachute\n");
    write("Container.txt", "class_name = CParachutedContainer\nobject_name = Container\nmass = 80\n"
                           "EnableFreeze = false\nLandedDelay = 2\n"
                           "[parachute]\nVisibleParachute = LuaScripts/WorldObjects/Canopy.txt\n[end]\n");
    write("Late.txt", "class_name = CParachutedContainer\nobject_name = Late\nmass = 80\nEnableFreeze = false\n"
                      "ParachuteDelay = 100\nLandedDelay = 2\nminDropSpeed = 30\nminDropAltitude = 50\n");
    load(m_World);
    m_Factory->registerCreator("CPlaneCarrier", new CNetCreator<CPlaneCarrier>);
    m_Factory->registerCreator("CTankCarrier", new CNetCreator<CTankCarrier>);
    m_Factory->registerCreator("CParachute", new CNetCreator<CParachute>);
    m_Factory->registerCreator("CParachutedContainer", new CNetCreator<CParachutedContainer>);
  }

  template <class T>
  T* make(const char* name)
  {
    return dynamic_cast<T*>(m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, nullptr));
  }

  // World steps of a body and its canopy as the frame runs them.
  static void steps(CPhysicsBody* body, int count, CParachutedContainer* owner = nullptr)
  {
    for (int i = 0; i < count; ++i)
    {
      CPhysicsBody* canopy = owner ? dynamic_cast<CPhysicsBody*>(owner->findCanopy(*owner)) : nullptr;
      for (CPhysicsBody* b : {body, canopy})
        if (b)
        {
          b->update(0.02);
          b->rotateWorldStates();
          b->propagateWorldMatrix(nullptr);
        }
    }
  }

  TestSupport::TLoadedWorld<CWorld> m_World;
};
} // namespace

TEST_F(ContainerTest, AnAircraftReleasesItOnlyFastAndHighEnough)
{
  struct Case
  {
    float m_fSpeed;
    double m_dHeight;
    bool m_bRelease;
  };
  const Case cases[] = {{40.0f, 100.0, true}, {30.0f, 100.0, false}, {40.0f, 50.0, false}, {40.0f, 50.5, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.m_fSpeed) + " m/s at " + std::to_string(c.m_dHeight) + " m");
    auto* carrier = make<CPlaneCarrier>("Plane.txt");
    auto* container = make<CParachutedContainer>("Late.txt");
    ASSERT_TRUE(carrier && container);
    carrier->m_At = {100.0, GROUND + c.m_dHeight, 100.0};
    carrier->m_Velocity = {c.m_fSpeed, 0.0f, 0.0f};
    steps(carrier, 1);
    ASSERT_TRUE(carrier->attachChild(container, 0));
    EXPECT_EQ(container->canRelease(), c.m_bRelease);
  }
  auto* tank = make<CTankCarrier>("Tank.txt");
  auto* carried = make<CParachutedContainer>("Late.txt");
  ASSERT_TRUE(tank && carried);
  steps(tank, 1);
  ASSERT_TRUE(tank->attachChild(carried, 0));
  EXPECT_TRUE(carried->canRelease()) << "a carrier that is no aircraft";
  EXPECT_TRUE(make<CParachutedContainer>("Late.txt")->canRelease()) << "no carrier";
  TVK::CVector3D point(1.0, 50.0, 2.0);
  double time = 0.0;
  EXPECT_FALSE(make<CParachutedContainer>("Late.txt")->aim(point, {}, {}, nullptr, time, 1.0)) << "no terrain";
}

// Dropped at 60 m/s, it arms at once and opens on the 151st step after; then it comes down under its
// canopy near the speed of its weight on that drag, lands, and leaves 2 s later.
TEST_F(ContainerTest, ItOpensAfterItsDelayAndComesDownUnderItsCanopy)
{
  auto* container = make<CParachutedContainer>("Container.txt");
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->launch({100.0, GROUND + 600.0, 100.0}, {60.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f), 0);
  // The world velocity it is armed by is the one of the step before.
  for (int i = 0; i < 3 && container->getDeployTick() < 0; ++i)
    steps(container, 1);
  const std::int32_t armed = container->getUpdateCount();
  EXPECT_EQ(armed, 2);
  EXPECT_EQ(container->getDeployTick(), armed + 150);
  EXPECT_EQ(container->getLifeEnd(), 1 + 30000) << "from the first free step";
  steps(container, 150);
  EXPECT_FALSE(container->isDeployed()) << "150 steps";
  auto hide = [&] {
    CQuickVector<SAnimationVal> list;
    container->getAnimationState(list);
    for (const SAnimationVal& value : list)
      if (value.m_iId == 501)
        return std::make_pair(value.getValue(), value.m_uFlags);
    return std::make_pair(-1.0f, std::uint16_t(0));
  };
  EXPECT_EQ(hide(), std::make_pair(0.0f, std::uint16_t(0x80)));
  steps(container, 1);
  ASSERT_TRUE(container->isDeployed()) << "the 151st";
  EXPECT_EQ(container->getDeployTick(), 0);
  EXPECT_EQ(hide().first, 1.0f);
  EXPECT_FLOAT_EQ(container->getSlings(), 1.0f);
  EXPECT_FLOAT_EQ(container->getCanopyRadius(), 0.5f);
  auto* canopy = dynamic_cast<CParachute*>(container->findCanopy(*container));
  ASSERT_NE(canopy, nullptr);
  EXPECT_EQ(canopy->getOwnerId(), container->getId());
  steps(container, 50 * 30, container);
  EXPECT_FLOAT_EQ(container->getCanopyRadius(), 2.9f);
  EXPECT_EQ(canopy->getCanopyState(), IParachuteCanopy::CS_OPEN);
  // Its weight on the canopy's drag alone: √(80 g / (2.2619 × 2.9²)) = 6.4 m/s, a little less with
  // its own drag.
  EXPECT_NEAR(container->getLinearVelocity().y, -6.4f, 0.4f);
  EXPECT_NEAR(container->getLinearVelocity().x, 0.0f, 0.5f) << "no wind";
  for (int i = 0; i < 50 * 200 && container->getLandedEnd() < 0; ++i)
    steps(container, 1, container);
  ASSERT_GE(container->getLandedEnd(), 0);
  EXPECT_NE(canopy->getCanopyState(), IParachuteCanopy::CS_OPEN);
  steps(container, 100, container);
  EXPECT_EQ(container->getStateFlag(), 0);
  steps(container, 1, container);
  EXPECT_EQ(container->getStateFlag(), 1) << "2 s after it came to rest";
}

// Armed but still closed, a container that comes to rest starts its landed time and loses it when
// it slides again (on the flat ground it slides far: it is pushed only once it has stopped).
TEST_F(ContainerTest, ALandedContainerThatSlidesAgainLosesItsLandedTime)
{
  auto* container = make<CParachutedContainer>("Late.txt");
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->launch({100.0, GROUND + 5.0, 100.0}, {0.0, -25.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f), 0);
  steps(container, 2);
  ASSERT_GT(container->getDeployTick(), 0);
  for (int i = 0; i < 50 * 20 && container->getLandedEnd() < 0; ++i)
    steps(container, 1);
  ASSERT_GE(container->getLandedEnd(), 0) << "it came to rest";
  EXPECT_FALSE(container->isDeployed());
  container->launch(container->getWorldPosition(), {5.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
  // The world velocity it goes by is the one of the step before.
  steps(container, 2);
  EXPECT_EQ(container->getLandedEnd(), -1);
}
