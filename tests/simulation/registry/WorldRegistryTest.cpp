/*
 * Checks how the simulation world and its object factory keep track of objects: how they are made,
 * found by GID, sorted into lists by type, attached to each other and removed. The fixture writes
 * small class files to a temporary directory, installs a class table and loads a flat mission,
 * after which the tests use the world and the factory that came with it. Objects get in by two
 * paths: createObject or the factory's create build them from a class file, while adopt takes one
 * the test made with new. The working directory, network index, class table and configuration pool
 * are shared by the whole process, so TearDown puts them back or clears them.
 */
#include "effects/batch/BatchFactory.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/core/Error.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameMission.h"
#include "objects/CommandMonitor.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/NetSimulated.h"
#include "objects/PhysicsBody.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// The constructor takes GID, type id and world because CNetCreator builds the class from a class
// file; CTestMonitor lacks the type id since it goes through CSimCreator.
class CTestObject : public CNetSimulated
{
public:
  CTestObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_TRASH)
  {
  }
};

// The type is a constructor argument so that one class can stand for ammo, wires, chat and the
// rest, which shows that routing follows the type and not the C++ class.
class CTestSimulated : public CSimulated
{
public:
  CTestSimulated(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CSimulated(gid, world, type) {}
};

// A body of a chosen type.
class CTestBody : public CPhysicsBody
{
public:
  CTestBody(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CPhysicsBody(gid, 0, world, type) {}
};

// A command monitor class as the AI registers them: made by the world from its configuration.
class CTestMonitor : public CCommandMonitor
{
public:
  CTestMonitor(std::int32_t gid, IObjectWorld* world) : CCommandMonitor(gid, world, GOT_GROUP) {}
};

// Deletes the objects that a test made itself and handed to the factory.
class CTestDeleter : public CCreator
{
public:
  // Passed along with each adopted object in registerObject, so what the test allocated with new
  // is released with a matching delete; null gives false.
  bool destroy(CGameObject* object) override
  {
    delete object;
    return object != nullptr;
  }
};

class CWorld : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CWorld() : TLoadedWorld(nullptr, false, true) {}
};

// The creator template has to fit the constructor of its class, and the names have to match the
// class_name values written in SetUp. CUnknownThing is left out on purpose, for the failing
// creation.
void registerTestClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CTestObject", new CNetCreator<CTestObject>);
  factory.registerCreator("CTestMonitor", new CSimCreator<CTestMonitor>);
  factory.registerCreator("CGameMission", new CNetCreator<CGameMission>);
}

constexpr const char* GOOD = "LuaScripts/WorldObjects/Good.txt";
// Lies in a subdirectory and names a class that no creator is registered for, so the file is found
// but the object cannot be made.
constexpr const char* UNKNOWN = "LuaScripts/WorldObjects/Sub/Unknown.txt";
constexpr const char* MONITOR = "LuaScripts/WorldObjects/Monitor.txt";
constexpr const char* MISSION = "LuaScripts/WorldObjects/GameMission.txt";

class WorldRegistryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_registry_" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart; clearing the directory first removes files of an
    // earlier run that had the same id, such as a mission file that would change what the load
    // makes.
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Sub");
    std::ofstream(m_Root / GOOD) << "class_name = CTestObject\n";
    std::ofstream(m_Root / UNKNOWN) << "class_name = CUnknownThing\n";
    std::ofstream(m_Root / MONITOR) << "class_name = CTestMonitor\n";
    // The mission load makes the mission of a catalogued mission file.
    if (m_bWithMission)
      std::ofstream(m_Root / MISSION) << "class_name = CGameMission\n";
    fs::current_path(m_Root);
    CCFGPool::inst()->free();
    m_OldIndex = CGNetIndex::sm_p->get();
    // Objects made locally carry this index in the low ten bits of their GID, which is why the
    // expected GIDs below end in | 2.
    CGNetIndex::sm_p->set(2);
    // Must come before the load, which already makes a CGameMission through this table when the
    // mission file exists.
    CGameObjectFactory::setClassTable(&registerTestClasses);
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
  }
  void TearDown() override
  {
    // The world goes first, while the class table, the index and the deleter its objects depend on
    // are still in place; m_Factory belongs to the mission and is dangling from here on, hence the
    // reset.
    m_World.unloadMission();
    m_Factory = nullptr;
    CGameObjectFactory::setClassTable(nullptr);
    CGNetIndex::sm_p->set(m_OldIndex);
    CCFGPool::inst()->free();
    // Leaves the temporary directory before it is deleted.
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  // Adds an object that the factory owns from now on.
  template <class T>
  T* adopt(T* object, bool addToRoots = true)
  {
    // Registration comes first, so the factory already owns the object when the world lists it.
    // With addToRoots false a body stays out of the root list until rebuildRootBodies.
    m_Factory->registerObject(object, &m_Deleter, "test", 0);
    // addObject is called with the world mutex held, here and wherever a test calls it directly;
    // createObject and removeObject are called without it.
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    EXPECT_TRUE(m_World.addObject(object, addToRoots));
    return object;
  }

  // Looks at the lists and the singleton slots but not at the factory's own object list, which
  // some tests check separately.
  bool worldIsEmpty()
  {
    return m_World.getSimulated().empty() && m_World.getRootBodies().empty() && m_World.getBallistics().empty() &&
           m_World.getExplosions().empty() && m_World.getWires().empty() && !m_World.getMission() &&
           !m_World.getGameChat() && !m_World.getBatchFactory() && !m_World.getTerrainArray();
  }

  fs::path m_Old;
  fs::path m_Root;
  short m_OldIndex = -1;
  CWorld m_World;
  // Declared after m_World and so destroyed before it: adopted objects have to be gone by the end
  // of TearDown, while the deleter still exists.
  CTestDeleter m_Deleter;
  // The loaded mission's.
  CGameObjectFactory* m_Factory = nullptr;
  // Read in SetUp, so a derived fixture has to set it in its constructor; setting it in a test
  // body is too late.
  bool m_bWithMission = false;
};
} // namespace

TEST_F(WorldRegistryTest, CreatesLocalAndReplicaObjectsAndRemovesThem)
{
  for (const auto& [id, path] : m_Factory->getTypePaths())
    std::printf("catalogue %08x -> %s\n", id, path.c_str());

  SObjectAttr attr;
  attr.m_CountryID = 101;
  CGameObject* local = m_World.createObject(GOOD, 0, &attr);
  ASSERT_NE(local, nullptr);
  // The first GID handed out here has sequence number 5, so 5 * 1024 + 2 = 5122, the number that
  // also ends the object's name.
  EXPECT_EQ(local->getId(), (5 << 10) | 2);
  EXPECT_STREQ(local->getName(), "CTestObject_5122");
  EXPECT_EQ(local->getAttr().m_CountryID, 101);
  EXPECT_EQ(local->getClassName(), "CTestObject");

  const std::uint32_t typeId = CGameObjectFactory::getTypeId(GOOD);
  CFGREADER* config = nullptr;
  // Owner index 7 differs from this process's 2, which makes the object a replica. Unlike
  // createObject, create only builds it: the test has to add it to the world and then call init
  // with the configuration returned through the last argument.
  CGameObject* replica = m_Factory->create(typeId, (12 << 10) | 7, &config);
  ASSERT_NE(replica, nullptr);
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(replica, true));
  }
  EXPECT_TRUE(replica->init(config, nullptr));
  EXPECT_TRUE(dynamic_cast<CSimulated*>(replica)->isNetworkReplica());

  // The failure shows twice, as a null result and as the last global error text, which names the
  // missing class.
  EXPECT_EQ(m_World.createObject(UNKNOWN, 0, &attr), nullptr);
  EXPECT_EQ(CGlobalError::ms_pErr->lastText(), "Can`t create undefined object! [class name - \"CUnknownThing\"]");

  EXPECT_EQ(m_World.getObject(local->getId()), local);
  EXPECT_EQ(m_World.getObject(replica->getId()), replica);
  EXPECT_EQ(m_World.getSimulated().size(), 2);

  EXPECT_TRUE(m_World.removeObject(local));
  EXPECT_TRUE(m_World.removeObject(replica));
  EXPECT_TRUE(worldIsEmpty());
  EXPECT_EQ(m_World.getObject((5 << 10) | 2), nullptr);
  EXPECT_EQ(m_World.getObject((12 << 10) | 7), nullptr);
  // Removal from the world also takes the object out of the factory, so both sides end up empty.
  EXPECT_TRUE(m_Factory->getObjectList().empty());
  EXPECT_FALSE(m_World.removeObject(nullptr));
}

TEST_F(WorldRegistryTest, RoutesObjectsByType)
{
  // The GIDs are 1024 * n + 1, that is sequence n and index 1, so they cannot clash with GIDs made
  // locally under index 2.
  auto* ammo = adopt(new CTestSimulated(1024 + 1, &m_World, GOT_AMMO));
  auto* rocket = adopt(new CTestSimulated(1024 * 2 + 1, &m_World, GOT_ROCKET));
  auto* explosion = adopt(new CTestSimulated(1024 * 3 + 1, &m_World, GOT_EXPLOSION));
  auto* chat = adopt(new CTestSimulated(1024 * 4 + 1, &m_World, GOT_GAMECHAT));
  auto* batches = adopt(new CBatchFactory(1024 * 5 + 1, 0, &m_World));
  auto* wire = adopt(new CTestSimulated(1024 * 6 + 1, &m_World, GOT_WIRE));
  auto* plain = adopt(new CTestSimulated(1024 * 7 + 1, &m_World, GOT_GROUP));
  auto* statics = adopt(new CTestBody(1024 * 8 + 1, &m_World, GOT_STATICARRAY));
  auto* secondStatics = adopt(new CTestBody(1024 * 9 + 1, &m_World, GOT_STATICARRAY));
  auto* plane = adopt(new CTestBody(1024 * 10 + 1, &m_World, GOT_PLANE));
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(plane->insertAttachSite(site));
  auto* turret = new CTestBody(1024 * 11 + 1, &m_World, GOT_VEHICLE_TURRET);
  // Attached before it is adopted, so the turret enters the world as a child and must not be
  // listed as a root even though addToRoots is true.
  ASSERT_TRUE(plane->attachChild(turret, 1));
  auto* child = adopt(turret);
  // Kept out of the root list on purpose, so that only the rebuild can bring it in.
  auto* late = adopt(new CTestBody(1024 * 12 + 1, &m_World, GOT_TRASH), false);

  EXPECT_EQ(m_World.getBallistics().size(), 2);
  EXPECT_EQ(m_World.getBallistics()[1], rocket);
  EXPECT_EQ(m_World.getExplosions().size(), 1);
  EXPECT_EQ(m_World.getWires()[0], wire);
  EXPECT_EQ(m_World.getGameChat(), chat);
  EXPECT_EQ(m_World.getBatchFactory(), batches);
  // Type-26 bodies that are not the terrain (blocks arrays) never become the world's terrain.
  EXPECT_EQ(m_World.getTerrainArray(), nullptr);
  // Every non-body is a simulated object, the singletons and typed lists included.
  EXPECT_EQ(m_World.getSimulated().size(), 7);
  // The two static arrays and the plane; the turret has a parent and late was added without roots.
  EXPECT_EQ(m_World.getRootBodies().size(), 3);
  EXPECT_EQ(m_World.getRootBodies()[2], plane);
  // Off the simulation thread the body lists read as empty.
  EXPECT_TRUE(m_World.getBodies().empty());
  EXPECT_TRUE(m_World.getTerrainBodies().empty());
  // The rebuild picks up late, which has no parent, and still leaves out the turret, giving four
  // roots.
  m_World.rebuildRootBodies();
  EXPECT_EQ(m_World.getRootBodies().size(), 4);
  EXPECT_EQ(m_World.getRootBodies()[3], late);
  EXPECT_EQ(m_World.getObject(-1), nullptr);

  EXPECT_TRUE(m_World.removeObject(statics));
  EXPECT_EQ(m_World.getTerrainArray(), nullptr);
  // Removing the body statics records its GID, 1024 * 8 + 1 = 8193; removing ammo, which is no
  // body, leaves the list at one entry.
  EXPECT_EQ(m_World.getRemovedIds().size(), 1);
  EXPECT_EQ(m_World.getRemovedIds()[0], 1024 * 8 + 1);
  EXPECT_TRUE(m_World.removeObject(ammo));
  EXPECT_EQ(m_World.getBallistics().size(), 1);
  EXPECT_EQ(m_World.getRemovedIds().size(), 1);
  for (CGameObject* object : {static_cast<CGameObject*>(rocket), static_cast<CGameObject*>(explosion),
                              static_cast<CGameObject*>(chat), static_cast<CGameObject*>(batches),
                              static_cast<CGameObject*>(wire), static_cast<CGameObject*>(plain),
                              static_cast<CGameObject*>(secondStatics), static_cast<CGameObject*>(plane),
                              static_cast<CGameObject*>(child), static_cast<CGameObject*>(late)})
    EXPECT_TRUE(m_World.removeObject(object));
  EXPECT_TRUE(worldIsEmpty());
}

TEST_F(WorldRegistryTest, MissionObjectIsAnnouncedAndItsRemovalEmptiesTheWorld)
{
  SStructMessageList messages;
  // Takes out whatever the load queued, so that the single message counted below can only come
  // from adding the mission.
  m_World.PeekOutMessages(messages);
  messages.clear();
  auto* mission = adopt(new CGameMission(1024 + 2, 0, &m_World));
  EXPECT_EQ(m_World.getMission(), mission);
  // The mission has a slot of its own and, unlike the chat or the batch factory, is not listed
  // among the simulated objects.
  EXPECT_TRUE(m_World.getSimulated().empty());
  ASSERT_TRUE(m_World.PeekOutMessages(messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front().m_iType, 71);
  EXPECT_EQ(messages.front().m_iSize, 0);

  // These two are never removed by name: taking the mission out has to clear them from the world
  // and the factory.
  adopt(new CTestSimulated(1024 * 2 + 2, &m_World, GOT_GROUP));
  adopt(new CTestBody(1024 * 3 + 2, &m_World, GOT_PLANE));
  EXPECT_TRUE(m_World.removeObject(mission));
  EXPECT_TRUE(worldIsEmpty());
  EXPECT_TRUE(m_Factory->getObjectList().empty());
}

TEST_F(WorldRegistryTest, DuplicateGidIsRefusedAndTheFirstStaysReachable)
{
  auto* first = adopt(new CTestSimulated(4097, &m_World, GOT_GROUP));
  // Held by the test and never registered with the factory, because the refused object does not
  // pass into the world's ownership.
  auto second = std::make_unique<CTestSimulated>(4097, &m_World, GOT_GROUP);
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    EXPECT_FALSE(m_World.addObject(second.get(), true));
  }
  EXPECT_EQ(m_World.getSimulated().size(), 1);
  std::string text;
  ASSERT_TRUE(m_Factory->popError(text));
  // The GID is printed in hexadecimal: 4097 is 0x1001.
  EXPECT_NE(text.find("Duplicate GID #1001"), std::string::npos) << text;
  // The refused one leaving the world does not take the first one's GID with it.
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    m_World.unregisterObject(second.get());
  }
  EXPECT_EQ(m_World.getObject(4097), first);
  EXPECT_TRUE(m_World.removeObject(first));
  EXPECT_EQ(m_World.getObject(4097), nullptr);
}

TEST_F(WorldRegistryTest, MarkedObjectsAreSweptAndPendingAttachmentsWait)
{
  auto* kept = adopt(new CTestSimulated(1024 + 3, &m_World, GOT_GROUP));
  auto* marked = adopt(new CTestSimulated(1024 * 2 + 3, &m_World, GOT_GROUP));
  auto* body = adopt(new CPhysicsBody(1024 * 3 + 3, 0, &m_World, GOT_PLANE));
  auto* parent = adopt(new CPhysicsBody(1024 * 4 + 3, 0, &m_World, GOT_PLANE));
  auto* child = adopt(new CPhysicsBody(1024 * 5 + 3, 0, &m_World, GOT_BOT));
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(parent->insertAttachSite(site));
  marked->setStateFlag(1);

  // No object has GID 99999, so this request stays queued, while the one for child finds its
  // parent at once and takes child off the root list, leaving body and parent.
  m_World.queueAttach(body, 99999, 2);
  m_World.queueAttach(child, parent->getId(), 1);
  m_World.resolveAttachments();
  EXPECT_EQ(m_World.getPendingAttachCount(), 1u); // the parent of body never arrived
  EXPECT_EQ(child->getParentBody(), parent);
  EXPECT_EQ(m_World.getRootBodies().size(), 2);
  // A parent GID of -1 asks for a detach, after which child counts as a root again.
  m_World.queueAttach(child, -1, 0);
  m_World.resolveAttachments();
  EXPECT_EQ(child->getParentBody(), nullptr);
  EXPECT_EQ(m_World.getRootBodies().size(), 3);

  // Only objects with state flag 1 are swept; kept stays and becomes the first entry.
  m_World.removeDeletedObjects();
  EXPECT_EQ(m_World.getSimulated().size(), 1);
  EXPECT_EQ(m_World.getSimulated()[0], kept);
  EXPECT_EQ(m_World.getObject(1024 * 2 + 3), nullptr);

  body->setStateFlag(1);
  m_World.removeDeletedObjects();
  // The request still waiting for parent 99999 goes together with body, so the queue holds nothing
  // for a deleted object.
  EXPECT_EQ(m_World.getPendingAttachCount(), 0u);
  EXPECT_EQ(m_World.getRootBodies().size(), 2);
  m_World.removeAllObjects();
  EXPECT_TRUE(worldIsEmpty());
}

TEST_F(WorldRegistryTest, PhysicsBodiesGoToTheBodyLists)
{
  auto* body = adopt(new CPhysicsBody(1024 + 4, 0, &m_World, GOT_PLANE));
  EXPECT_TRUE(m_World.getSimulated().empty());
  ASSERT_EQ(m_World.getRootBodies().size(), 1);
  EXPECT_EQ(m_World.getRootBodies()[0], body);
  EXPECT_TRUE(m_World.removeObject(body));
  EXPECT_TRUE(m_World.getRootBodies().empty());
}

TEST_F(WorldRegistryTest, ObjectsAreCreatedAndFoundFromSeveralThreads)
{
  constexpr int THREADS = 4;
  constexpr int EACH = 40;
  // Sized before the threads start and indexed by thread number, so each worker appends only to
  // its own list and needs no lock.
  std::vector<std::vector<CGameObject*>> made(THREADS);
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t)
    workers.emplace_back([this, t, &made] {
      for (int i = 0; i < EACH; ++i)
      {
        CGameObject* object = m_World.createObject(GOOD, 0, nullptr);
        // An object counts only if its own thread finds it by GID straight away, while the other
        // threads are still adding theirs.
        if (object && m_World.getObject(object->getId()) == object)
          made[std::size_t(t)].push_back(object);
      }
    });
  for (auto& worker : workers)
    worker.join();
  std::set<std::int32_t> gids;
  for (const auto& list : made)
    for (CGameObject* object : list)
      gids.insert(object->getId());
  // A set drops repeats, so 4 * 40 = 160 entries prove that no GID was handed out twice and no
  // creation or lookup failed.
  EXPECT_EQ(gids.size(), std::size_t(THREADS * EACH));
  EXPECT_EQ(m_World.getSimulated().size(), THREADS * EACH);
  m_World.removeAllObjects();
  EXPECT_TRUE(worldIsEmpty());
}

TEST_F(WorldRegistryTest, RemovedBodiesLeaveNoLinksBehind)
{
  auto* parent = adopt(new CPhysicsBody(1024 * 6 + 3, 0, &m_World, GOT_PLANE));
  auto* child = adopt(new CPhysicsBody(1024 * 7 + 3, 0, &m_World, GOT_BOT));
  auto* grandChild = adopt(new CPhysicsBody(1024 * 8 + 3, 0, &m_World, GOT_BOT));
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(parent->insertAttachSite(site));
  ASSERT_TRUE(child->insertAttachSite(site));
  ASSERT_TRUE(parent->attachChild(child, 1));
  // Builds a chain of three, parent to child to grandChild, so that child can lose first its own
  // child and then its parent.
  ASSERT_TRUE(child->attachChild(grandChild, 1));

  // A child that goes alone must leave its parent's child map.
  grandChild->setStateFlag(1);
  m_World.removeDeletedObjects();
  EXPECT_TRUE(child->getChildren().empty());
  // Run after the sweep, since a link left to the deleted grandChild would be a dangling pointer
  // for work on the body tree.
  parent->propagateWorldMatrix(nullptr);

  // A parent that goes alone must leave its children without a parent.
  EXPECT_TRUE(m_World.removeObject(parent));
  EXPECT_EQ(child->getParentBody(), nullptr);
  // Without a parent a body is its own root, and it has to move into the root list in place of the
  // removed parent.
  EXPECT_EQ(child->getRootBody(), child);
  ASSERT_EQ(m_World.getRootBodies().size(), 1);
  EXPECT_EQ(m_World.getRootBodies()[0], child);
  m_World.removeAllObjects();
  EXPECT_TRUE(worldIsEmpty());
}

class WorldRegistryMissionTest : public WorldRegistryTest
{
protected:
  // The base constructor has run by now and SetUp has not, so the flag is set in time for the
  // mission file to be written.
  WorldRegistryMissionTest() { m_bWithMission = true; }
};

TEST_F(WorldRegistryMissionTest, FactoryMadeMonitorAndMissionJoinTheWorld)
{
  // The load made the mission through the factory.
  CGameObject* mission = m_World.getMission();
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(m_Factory->getObjectList().size(), 1u);
  EXPECT_EQ(m_Factory->getObjectList()[0], mission);
  EXPECT_EQ(m_World.getObject(mission->getId()), mission);

  // Taken after the load, so the test does not depend on how many simulated objects the load made;
  // the monitor must be appended at index before.
  const auto before = m_World.getSimulated().size();
  CGameObject* monitor = m_World.createObject(MONITOR, 0, nullptr);
  ASSERT_NE(dynamic_cast<CCommandMonitor*>(monitor), nullptr);
  ASSERT_EQ(m_World.getSimulated().size(), before + 1);
  EXPECT_EQ(m_World.getSimulated()[before], monitor);

  // The mission leaving takes the whole world with it.
  EXPECT_TRUE(m_World.removeObject(mission));
  EXPECT_EQ(m_World.getMission(), nullptr);
  EXPECT_TRUE(worldIsEmpty());
  EXPECT_TRUE(m_Factory->getObjectList().empty());
}

// Covers lookups that might confuse GIDs: the first three share sequence 7 and differ only in the
// index, up to 0x3FF, the largest that fits in ten bits, and the last has a very high sequence,
// 400000 * 1024 + 2 = 409600002.
TEST_F(WorldRegistryTest, GidsSharingASequenceNumberOrFarOffAreFoundAndRemovedAlone)
{
  // This index (2) and others on one sequence number, and this index far beyond any handed out.
  const std::int32_t gids[] = {(7 << 10) | 2, (7 << 10) | 9, (7 << 10) | 0x3FF, (400000 << 10) | 2};
  std::vector<CGameObject*> objects;
  for (std::int32_t gid : gids)
    objects.push_back(adopt(new CTestSimulated(gid, &m_World, GOT_GROUP)));
  for (std::size_t i = 0; i < objects.size(); ++i)
    EXPECT_EQ(m_World.getObject(gids[i]), objects[i]) << std::hex << gids[i];
  // Both probes pair a sequence number in use with an index not registered for it, so a match on
  // the sequence alone would fail here.
  EXPECT_EQ(m_World.getObject((7 << 10) | 3), nullptr);
  EXPECT_EQ(m_World.getObject((400000 << 10) | 9), nullptr);

  // Removes the two GIDs of this process's index first; the two of other indexes, on the same
  // sequence number as the first, must stay reachable.
  EXPECT_TRUE(m_World.removeObject(objects[0]));
  EXPECT_TRUE(m_World.removeObject(objects[3]));
  EXPECT_EQ(m_World.getObject(gids[0]), nullptr);
  EXPECT_EQ(m_World.getObject(gids[3]), nullptr);
  EXPECT_EQ(m_World.getObject(gids[1]), objects[1]);
  EXPECT_EQ(m_World.getObject(gids[2]), objects[2]);
  EXPECT_TRUE(m_World.removeObject(objects[1]));
  EXPECT_TRUE(m_World.removeObject(objects[2]));
  EXPECT_TRUE(worldIsEmpty());
}
