// Flare guns made through the object factory in a world with a batch factory, firing on the
// mission's flare order.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/FlareGun.h"
#include "interfaces/mission/MissionMessages.h"
#include "interfaces/net/NetIndex.h"
#include "objects/BatchObject.h"
#include "objects/BodyNotification.h"
#include "objects/Creator.h"
#include "objects/Damage.h"
#include "objects/FlareStore.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/DamagedBody.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// The same script named twice: relative to the objects folder, as write() takes it, and by the
// full path under which its batch handler is looked up. The two must stay in step.
constexpr const char* GREEN_FILE = "Ballistics/Flare_green.txt";
constexpr const char* GREEN = "LuaScripts/WorldObjects/Ballistics/Flare_green.txt";
// The value sent with this command sets the health: 0 leaves the body destroyed, 1000 leaves it
// some.
constexpr std::int32_t HEALTH_COMMAND = 15000;

// A body with a damage part, whose health the test sets through its command.
using TestSupport::CDamagedBody;

// Counts the notifications that reach it.
class CListeningBody : public CPhysicsBody
{
public:
  CListeningBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, 0) {}
  // Counts every notification, whatever its command, and then lets the base class handle it as
  // usual.
  void notifyChildren(const SBodyNotification* notification) override
  {
    ++m_iHeard;
    CPhysicsBody::notifyChildren(notification);
  }
  int m_iHeard = 0;
};

class CFlareWorld : public CSimulationThread
{
public:
  CFlareWorld() : CSimulationThread(nullptr, false, true) {}
};

class FlareGunTest : public TestSupport::CObjectFolderTest
{
protected:
  FlareGunTest() : CObjectFolderTest("kalvex_flaregun_") {}

  CSimulationThread& world() override { return m_World; }

  // Split in two so that ShippedFlareGunTest can replace files between the writing and the mission
  // load.
  void SetUp() override
  {
    writeFiles();
    start();
  }
  void writeFiles()
  {
    CObjectFolderTest::SetUp();
    CGNetIndex::sm_p->set(2);
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    // Names no flare path, yet the gun comes up with the store of Ballistics/Flare.txt, as the
    // counts and lock time checked below show. Site 0 lets a test hang a child on the gun.
    write("FlareGun.txt", "class_name = CFlareGun\n[attach 0]\n[end]\n");
    write("EmptyGun.txt", "class_name = CFlareGun\nFlarePath = \"LuaScripts/WorldObjects/Ballistics/Empty.txt\"\n");
    write("Damaged.txt", "class_name = CDamagedBody\n[attach 0]\n[end]\n");
    write("Listening.txt", "class_name = CListeningBody\n");
    write(GREEN_FILE, "class_name = CBatchBallistics\n");
    // Only colour 1 exists, with 4 cartridges. The 2 s lock is 100 steps of 0.02 s.
    write("Ballistics/Flare.txt", "StartSpeed = 60\nLockTime = 2\n[ColorIdx 1]\nCount = 4\nName = \"Green\"\nFName = \"" +
                                    std::string(GREEN) + "\"\n[end]\n");
    // Colour 1 is present but has no cartridges, and the lock time is 0, so an empty store is the
    // only thing that can hold the gun back.
    write("Ballistics/Empty.txt", "StartSpeed = 60\nLockTime = 0\n[ColorIdx 1]\nCount = 0\nName = \"Green\"\nFName = \"" +
                                    std::string(GREEN) + "\"\n[end]\n");
  }
  // The mission load catalogues the files written so far.
  void start()
  {
    load(m_World);
    // Each class_name used in the scripts has to be registered before make() asks for an object of
    // that class. The batch factory is made here, ahead of any gun, because the flares are counted
    // through it.
    m_Factory->registerCreator("CFlareGun", new CNetCreator<CFlareGun>);
    m_Factory->registerCreator("CDamagedBody", new CNetCreator<CDamagedBody>);
    m_Factory->registerCreator("CListeningBody", new CNetCreator<CListeningBody>);
    m_Factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    m_Batches = make<CBatchFactory>("BatchFactory.txt");
    ASSERT_NE(m_Batches, nullptr);
  }
  // Returns null both when the object could not be created and when it is of another class, so
  // callers check the result before using it.
  template <class T>
  T* make(const char* name)
  {
    SObjectAttr attr;
    return dynamic_cast<T*>(m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, &attr));
  }
  // Enters through the body's own notifyChildren(), so a gun can be ordered directly or through
  // the parent that carries it.
  static void order(CPhysicsBody* body, std::int32_t command, std::int32_t colour)
  {
    SBodyNotification notification;
    notification.m_iCommand = command;
    notification.m_iParam = colour;
    body->notifyChildren(&notification);
  }
  // No handler for the green script counts as no flares, which lets a test ask before anything has
  // been fired.
  std::int32_t flares() const
  {
    const CBatchHandler* handler = m_Batches->findHandlerByScript(GREEN);
    return handler ? handler->getObjectCount() : 0;
  }
  // Unlike flares(), this uses the handler unchecked, so at least one green flare must have been
  // fired. The cast relies on the green script being of class CBatchBallistics.
  const SBatchProjectileRecord* flare(std::int32_t index) const
  {
    return static_cast<const SBatchProjectileRecord*>(
      m_Batches->findHandlerByScript(GREEN)->getRecordAddress(index, CBatchHandler::AREA_LIVE));
  }
  // Gives -1 when the gun does not answer the command, as is the case until its first shot, so
  // "never fired" stays distinct from a count.
  static std::int32_t shotsFired(const CFlareGun* gun)
  {
    std::int32_t value = 0;
    return gun->getCommandRaw(CFlareGun::SHOTS_FIRED_COMMAND, value) ? value : -1;
  }

  TestSupport::TLoadedWorld<CFlareWorld> m_World;
  CBatchFactory* m_Batches = nullptr;
};
} // namespace

TEST_F(FlareGunTest, OneFlarePerLockAndCommand20006CountsIt)
{
  auto* gun = make<CFlareGun>("FlareGun.txt");
  ASSERT_NE(gun, nullptr);
  gun->setPosition(10.0, 20.0, 30.0);
  EXPECT_EQ(shotsFired(gun), -1);
  order(gun, MissionManagerSpace::MSPM_CMD_FLARE, 1);
  // Comes within the lock started by the first order, so it adds no flare and takes no cartridge:
  // 4 − 1 = 3 are left.
  order(gun, MissionManagerSpace::MSPM_CMD_FLARE, 1);
  EXPECT_EQ(flares(), 1);
  EXPECT_EQ(shotsFired(gun), 1);
  EXPECT_EQ(gun->getFlareStore()->getCount(1), 3);
  const SBatchProjectileRecord* first = flare(0);
  EXPECT_EQ(first->m_Position[0], 10.0);
  EXPECT_EQ(first->m_Position[1], 20.0);
  EXPECT_EQ(first->m_Position[2], 30.0);
  EXPECT_EQ(first->m_Velocity[1], 60.0f) << "straight up the gun's axis";
  EXPECT_EQ(first->m_ProjectileFlags & 1, 1) << "its hits are neither reported nor applied";
  EXPECT_EQ(first->m_Flags & SBatchObject::BOF_BROADCAST, SBatchObject::BOF_BROADCAST);
  // Other orders and other colours fire nothing; after the 2 s lock the next order fires.
  order(gun, MissionManagerSpace::MSPM_CMD_FLARE - 1, 1);
  // 100 steps of 0.02 s run the 2 s lock out, so the next order is refused for its colour, which
  // the store does not have, and not because of the lock.
  for (int step = 0; step < 100; ++step)
    gun->simulate(0.02f);
  order(gun, MissionManagerSpace::MSPM_CMD_FLARE, 0);
  for (int step = 0; step < 100; ++step)
    gun->simulate(0.02f);
  order(gun, MissionManagerSpace::MSPM_CMD_FLARE, 1);
  EXPECT_EQ(flares(), 2);
  EXPECT_EQ(shotsFired(gun), 2);
}

TEST_F(FlareGunTest, AColourWithoutCartridgesNeverFires)
{
  auto* gun = make<CFlareGun>("EmptyGun.txt");
  ASSERT_NE(gun, nullptr);
  for (int i = 0; i < 3; ++i)
  {
    order(gun, MissionManagerSpace::MSPM_CMD_FLARE, 1);
    // A step between the orders rules out that the gun is merely waiting for the next one.
    gun->simulate(0.02f);
  }
  EXPECT_EQ(flares(), 0);
  EXPECT_EQ(shotsFired(gun), -1);
  // Asked directly, without an order, the gun refuses as well, so the refusal does not depend on
  // how the request arrives.
  EXPECT_FALSE(gun->fireFlare(1));
}

// The order is given to the parent alone and travels down the chain from parent to gun to child.
// The gun must pass it on even when it does not fire itself, which the child's count shows.
TEST_F(FlareGunTest, ADestroyedParentSilencesTheGunButNotItsChildren)
{
  auto* parent = make<CDamagedBody>("Damaged.txt");
  auto* gun = make<CFlareGun>("FlareGun.txt");
  auto* child = make<CListeningBody>("Listening.txt");
  ASSERT_TRUE(parent && gun && child);
  ASSERT_TRUE(parent->attachChild(gun, 0));
  ASSERT_TRUE(gun->attachChild(child, 0));
  parent->setCommandI(HEALTH_COMMAND, 0, 0);
  ASSERT_EQ(parent->getHealth(), 0.0f);
  order(parent, MissionManagerSpace::MSPM_CMD_FLARE, 1);
  EXPECT_EQ(flares(), 0);
  EXPECT_EQ(shotsFired(gun), -1);
  EXPECT_EQ(child->m_iHeard, 1);
  // Some health left: the gun fires.
  parent->setCommandI(HEALTH_COMMAND, 1000, 0);
  // No step is simulated since the refused order, so this shot also proves that a refusal does not
  // start the 2 s lock.
  order(parent, MissionManagerSpace::MSPM_CMD_FLARE, 1);
  EXPECT_EQ(flares(), 1);
  EXPECT_EQ(child->m_iHeard, 2);
}

TEST_F(FlareGunTest, ATiltedGunFiresAlongItsOwnUpAxis)
{
  auto* gun = make<CFlareGun>("FlareGun.txt");
  ASSERT_NE(gun, nullptr);
  // A quarter turn brings the gun's up axis, row 1 of its world matrix, down to the horizontal. A
  // flare fired along the world's vertical instead would then be plainly wrong.
  gun->setOrientation(0.0f, 0.0f, std::numbers::pi_v<float> / 2);
  const auto& matrix = gun->getWorldMatrix();
  ASSERT_NEAR(matrix.m[1][1], 0.0, 1e-6) << "the up axis lies level";
  ASSERT_TRUE(gun->fireFlare(1));
  const SBatchProjectileRecord* shot = flare(0);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(shot->m_Velocity[i], 60.0 * matrix.m[1][i], 1e-4) << i;
  // The full 60 m/s lies in the level plane, so nothing is left for the vertical.
  EXPECT_NEAR(std::hypot(shot->m_Velocity[0], shot->m_Velocity[2]), 60.0, 1e-4);
}

TEST_F(FlareGunTest, InitMakesTheStoreAndDeinitDropsIt)
{
  // Built directly and never initialised, this gun has no store, and a request to fire must return
  // false instead of reaching for one.
  CFlareGun gun(0, 0, &m_World);
  EXPECT_EQ(gun.getFlareStore(), nullptr);
  EXPECT_FALSE(gun.fireFlare(1));
  auto* made = make<CFlareGun>("FlareGun.txt");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->getFlareStore(), nullptr);
  // The 2 s from the script are held as steps: 2 / 0.02 = 100.
  EXPECT_EQ(made->getFlareStore()->getLockTime(), 100);
  EXPECT_EQ(made->getObjectType(), GOT_FLAREGUN);
  EXPECT_TRUE(made->deinit());
  EXPECT_EQ(made->getFlareStore(), nullptr);
}

// The shipped gun and flares in the folder before the mission loads.
class ShippedFlareGunTest : public FlareGunTest
{
protected:
  // The shipped files go in after writeFiles() and before start(), because the mission load only
  // catalogues what is in the folder by then. Some of them replace files just written under the
  // same names, hence overwrite_existing.
  void SetUp() override
  {
    writeFiles();
    // The variable must name the source tree that holds the data folder; without it the test fails
    // rather than being skipped.
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path data = fs::path(source) / "data";
    const fs::path ballistics = "LuaScripts/WorldObjects/Ballistics";
    for (const char* name : {"Flare.txt", "Flare_red.txt", "Flare_green.txt", "Flare_white.txt", "Flare_yellow.txt"})
      fs::copy_file(data / ballistics / name, m_Root / ballistics / name, fs::copy_options::overwrite_existing);
    fs::copy_file(data / "LuaScripts/WorldObjects/FlareGun.txt", m_Root / "LuaScripts/WorldObjects/FlareGun.txt",
                  fs::copy_options::overwrite_existing);
    start();
  }
};

TEST_F(ShippedFlareGunTest, TheShippedGunFiresEachOfItsFourColours)
{
  auto* gun = make<CFlareGun>("FlareGun.txt");
  ASSERT_NE(gun, nullptr);
  const SFlareStore* store = gun->getFlareStore();
  const char* const names[] = {"Red", "Green", "White", "Yellow"};
  for (std::int32_t colour = 0; colour < 4; ++colour)
  {
    ASSERT_STREQ(store->getColour(colour)->m_Name, names[colour]);
    EXPECT_EQ(store->getCount(colour), 4);
    order(gun, MissionManagerSpace::MSPM_CMD_FLARE, colour);
    // Each colour has its own flare script and so its own handler; a count of 1 shows that the
    // order fired this colour and no other colour used its script.
    const CBatchHandler* handler = m_Batches->findHandlerByScript(store->getColour(colour)->m_FlareScript);
    ASSERT_NE(handler, nullptr) << names[colour];
    EXPECT_EQ(handler->getObjectCount(), 1) << names[colour];
    // Waits out the lock, in steps, so that this shot cannot hold back the next colour.
    for (std::int32_t step = 0; step < store->getLockTime(); ++step)
      gun->simulate(0.02f);
  }
  // The count runs over all colours together, one shot for each.
  EXPECT_EQ(shotsFired(gun), 4);
}
