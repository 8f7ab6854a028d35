/*
 * Checks the object factory over an object's whole life: cataloguing configuration files by path
 * hash, creating through the registered class creator, numbering, refusing duplicates, erasing and
 * reusing storage. An id is a sequence number shifted left by ten bits with the net index in the
 * low bits, and local sequences start at 5. The fixture builds a small tree, makes it the working
 * folder and pins the net index and the clock, all of them process-wide state that it puts back
 * afterwards. The catalogue is filled when the factory is constructed, so a test writes its extra
 * files before it calls makeFactory(). A create without attributes leaves the object
 * uninitialised, which several expected texts depend on.
 */
#include "interfaces/common/CfgPool.h"
#include "interfaces/core/Error.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/NetSimulated.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"
#include "tests/support/BoxLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Takes the id, type id and world, as CNetCreator passes them, and can therefore be a local object
// or a network replica.
class CTestObject : public CNetSimulated
{
public:
  CTestObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_TRASH)
  {
  }
};

// Has no type id and is made by CSimCreator. It serves as the object of another class handed to
// CNetCreator's destroy.
class CTestSimObject : public CSimulated
{
public:
  CTestSimObject(std::int32_t gid, IObjectWorld* world) : CSimulated(gid, world, GOT_TRASH) {}
};

// The platform clock, which this test program links wrapped (CMakeLists.txt): while a factory
// test runs it reads the test's milliseconds, so the id quarantine is seen without waiting.
bool g_bFakeTick = false;
// Milliseconds. Time stands still until a test assigns a new value.
DWORD g_Now = 0;
} // namespace

// With the linker's wrap option, calls to GetTickCount() land in the __wrap_ function and __real_
// reaches the platform's own. Both names contain the mangled signature, so they have to change
// together with it, and extern "C" keeps them from being mangled again.
extern "C" DWORD __real__Z12GetTickCountv();
extern "C" DWORD __wrap__Z12GetTickCountv()
{
  return g_bFakeTick ? g_Now : __real__Z12GetTickCountv();
}

namespace
{
// A small object tree in a temporary folder that becomes the working folder.
class FactoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    // The process id keeps test programs that run at the same time out of each other's folder. The
    // removal below clears what an earlier run with the same id may have left.
    m_Root = fs::temp_directory_path() / ("kalvex_factory_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Sub");
    write("LuaScripts/WorldObjects/Good.txt", "class_name = CTestObject\n");
    write("LuaScripts/WorldObjects/Sub/Unknown.txt", "class_name = CUnknownThing\n");
    fs::current_path(m_Root);
    // The pool outlives a single test and each tree uses the same relative paths, so it is emptied
    // to keep a configuration from an earlier tree from being served here.
    CCFGPool::inst()->free();
    m_Boxes.clear();
    m_OldIndex = CGNetIndex::sm_p->get();
    // Index 3 fills the low ten bits of the ids made here: sequence 5 gives 5 * 1024 + 3 = 5123.
    CGNetIndex::sm_p->set(3);
    g_Now = 1000;
    g_bFakeTick = true;
  }
  void TearDown() override
  {
    g_bFakeTick = false;
    CGNetIndex::sm_p->set(m_OldIndex);
    CCFGPool::inst()->free();
    // The process leaves the folder before it is deleted, so its working folder does not vanish
    // under it.
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk when
  // write() returns.
  void write(const char* path, const char* text) { std::ofstream(m_Root / path) << text; }

  // Registers CTestObject alone, so Sub/Unknown.txt is catalogued but has no creator for its
  // class.
  std::unique_ptr<CGameObjectFactory> makeFactory()
  {
    auto factory = std::make_unique<CGameObjectFactory>(nullptr, "LuaScripts/WorldObjects/");
    factory->registerCreator("CTestObject", new CNetCreator<CTestObject>);
    return factory;
  }

  fs::path m_Old;
  TestSupport::CBoxLog m_Boxes;
  fs::path m_Root;
  short m_OldIndex = -1;
};

constexpr const char* GOOD = "LuaScripts/WorldObjects/Good.txt";
} // namespace

TEST(FactoryHashes, FnvVectorsAndPathNormalisation)
{
  EXPECT_EQ(hashStringFnv1("", true, 0x811C9DC5u), 0x811C9DC5u);
  // This hash multiplies before it xors the byte in, unlike the FNV-1a used for script names. The
  // second argument true keeps the case; false folds it, so "A" below gives the value of "a".
  EXPECT_EQ(hashStringFnv1("a", true, 0x811C9DC5u), 0x050C5D7Eu);
  EXPECT_EQ(hashStringFnv1("A", false, 0x811C9DC5u), 0x050C5D7Eu);
  // Null gives 0 and not the start value, so it can be told from an empty string.
  EXPECT_EQ(hashStringFnv1(nullptr, false, 0x811C9DC5u), 0u);
  EXPECT_EQ(CGameObjectFactory::getTypeId(""), 0x811C9DC5u);
  EXPECT_EQ(CGameObjectFactory::getTypeId("LuaScripts\\WorldObjects\\Flags\\Banner5.TXT"),
            CGameObjectFactory::getTypeId("luascripts/worldobjects/flags/banner5.txt"));
  EXPECT_EQ(CGameObjectFactory::getTypeId("luascripts/worldobjects/flags/banner5.txt"),
            hashStringFnv1("luascripts/worldobjects/flags/banner5.txt", true, 0x811C9DC5u));
  EXPECT_EQ(normalizeObjectPath("LuaScripts\\WorldObjects\\A.txt"), "luascripts/worldobjects/a.txt");
  EXPECT_EQ(normalizeObjectPath(nullptr), "");
}

TEST_F(FactoryTest, CataloguesCreatesAndRefuses)
{
  auto factory = makeFactory();
  for (const auto& [id, path] : factory->getTypePaths())
    std::printf("catalogue %08x -> %s\n", id, path.c_str());
  // Both files count: subfolders are searched too, and a class without a creator is refused at
  // create, not here.
  ASSERT_EQ(factory->getTypePaths().size(), 2u);
  const std::uint32_t goodId = CGameObjectFactory::getTypeId(GOOD);
  EXPECT_EQ(factory->getScriptPath(goodId), GOOD);
  EXPECT_EQ(factory->getScriptPath(12345), "");

  CFGREADER* config = nullptr;
  CGameObject* first = factory->create(GOOD, nullptr, &config);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getId(), (5 << 10) | 3);
  EXPECT_STREQ(first->getName(), "CTestObject_5123");
  EXPECT_EQ(dynamic_cast<CTestObject*>(first)->getObjType(), goodId);
  EXPECT_FALSE(dynamic_cast<CTestObject*>(first)->isNetworkReplica());
  ASSERT_NE(config, nullptr);
  // Without attributes the factory hands the configuration out through the third argument and
  // leaves the object uninitialised.
  EXPECT_EQ(first->getConfig(), nullptr); // the caller initialises it
  // Case and separators do not matter for the catalogue.
  CGameObject* second = factory->create("LUASCRIPTS\\WorldObjects\\good.TXT", nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getId(), (6 << 10) | 3);

  // Creating by type id with a given id makes a replica, which keeps that id and uses no local
  // sequence number.
  CGameObject* replica = factory->create(goodId, (9 << 10) | 7, nullptr);
  ASSERT_NE(replica, nullptr);
  EXPECT_TRUE(dynamic_cast<CTestObject*>(replica)->isNetworkReplica());
  EXPECT_EQ(factory->getObjectList().size(), 3u);

  const unsigned reports = CGlobalError::ms_pErr->count();
  EXPECT_EQ(factory->create("LuaScripts/WorldObjects/Sub/Unknown.txt", nullptr, nullptr), nullptr);
  EXPECT_EQ(CGlobalError::ms_pErr->count(), reports + 1);
  EXPECT_EQ(CGlobalError::ms_pErr->lastPlace(), "SimulationSystem::CGameObjectFactory::create");
  EXPECT_EQ(CGlobalError::ms_pErr->lastText(), "Can`t create undefined object! [class name - \"CUnknownThing\"]");
  // The refused create still used a sequence number.
  EXPECT_EQ(factory->getNextSequence(), 8);
  // Outside the catalogue: silently nothing.
  EXPECT_EQ(factory->create("LuaScripts/Elsewhere.txt", nullptr, nullptr), nullptr);
  EXPECT_EQ(factory->create(12345u, 77, nullptr), nullptr);
  EXPECT_EQ(CGlobalError::ms_pErr->count(), reports + 1);
}

TEST_F(FactoryTest, InitialisesALocalObjectWhenGivenAttributes)
{
  auto factory = makeFactory();
  SObjectAttr attr;
  attr.m_CountryID = 201;
  // With attributes given the factory initialises the object itself, so the class name is already
  // known below.
  CGameObject* object = factory->create(GOOD, &attr, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getAttr().m_CountryID, 201);
  EXPECT_EQ(object->getClassName(), "CTestObject");
  EXPECT_EQ(dynamic_cast<CTestObject*>(object)->getObjName(), "CTestObject");
}

TEST_F(FactoryTest, ReleasedSequencesWaitMoreThanThirtySecondsOldestFirst)
{
  auto factory = makeFactory();
  CGameObject* a = factory->create(GOOD, nullptr, nullptr); // 5
  CGameObject* b = factory->create(GOOD, nullptr, nullptr); // 6
  CGameObject* replica = factory->create(CGameObjectFactory::getTypeId(GOOD), (40 << 10) | 9, nullptr);
  g_Now = 1000;
  ASSERT_TRUE(factory->eraseObj(a));
  g_Now = 2000;
  ASSERT_TRUE(factory->eraseObj(b));
  ASSERT_TRUE(factory->eraseObj(replica));
  // Three objects were erased, but the replica's sequence 40 belongs to index 9 and is not kept
  // for reuse.
  EXPECT_EQ(factory->getFreeIdCount(), 2u);

  g_Now = 31000; // exactly 30000 ms after the first release
  CGameObject* fresh = factory->create(GOOD, nullptr, nullptr);
  // A wait of exactly 30000 ms is not enough, so a new number is taken: 7, after 5 and 6.
  EXPECT_EQ(fresh->getId() >> 10, 7);
  g_Now = 40000; // both old enough: the older one comes back first
  EXPECT_EQ(factory->create(GOOD, nullptr, nullptr)->getId() >> 10, 5);
  EXPECT_EQ(factory->create(GOOD, nullptr, nullptr)->getId() >> 10, 6);
  // The queue is empty again, so numbering goes on after the 7 taken earlier.
  EXPECT_EQ(factory->create(GOOD, nullptr, nullptr)->getId() >> 10, 8);
  EXPECT_EQ(factory->getFreeIdCount(), 0u);
}

TEST_F(FactoryTest, DuplicateGidsAreQueuedAndTheNewcomerStaysUnregistered)
{
  auto factory = makeFactory();
  const std::uint32_t goodId = CGameObjectFactory::getTypeId(GOOD);
  // 1031 is (1 << 10) | 7, sequence 1 of index 7, and appears as #407 in the report because that
  // is written in hexadecimal.
  CGameObject* owner = factory->create(goodId, 1031, nullptr);
  ASSERT_NE(owner, nullptr);
  std::vector<CGameObject*> strays;
  for (int i = 0; i < 9; ++i)
    strays.push_back(factory->create(goodId, 1031, nullptr));
  EXPECT_EQ(factory->getObjectList().size(), 1u);
  // Nine duplicates leave eight texts: the queue holds no more than that.
  EXPECT_EQ(factory->getErrorCount(), 8u);
  std::string text;
  ASSERT_TRUE(factory->popError(text));
  // The registered replica is not initialised yet, so it names no configuration.
  EXPECT_EQ(text, "Duplicate GID #407: '' (1, 0, -1) <= 'LuaScripts/WorldObjects/Good.txt' (1)");
  EXPECT_EQ(factory->getErrorCount(), 7u);

  EXPECT_FALSE(factory->eraseObj(strays[0]));
  EXPECT_EQ(CGlobalError::ms_pErr->lastPlace(), "SimulationSystem::CGameObjectFactory::eraseObj");
  char expected[64];
  std::snprintf(expected, sizeof(expected), "Cannot find object pointer %p!", static_cast<void*>(strays[0]));
  EXPECT_EQ(CGlobalError::ms_pErr->lastText(), expected);
  // A refused newcomer is still returned by create() but is not in the factory's list, and
  // eraseObj() turns it down, so the test has to delete it.
  for (CGameObject* stray : strays)
    delete stray;

  // Empty and null texts are ignored, so the count stays at 7.
  factory->pushError("");
  factory->pushError(nullptr);
  EXPECT_EQ(factory->getErrorCount(), 7u);
}

TEST_F(FactoryTest, EraseRefusesNullAndUnknownObjects)
{
  auto factory = makeFactory();
  const unsigned reports = CGlobalError::ms_pErr->count();
  CTestObject loose(1, 1, nullptr);
  EXPECT_FALSE(factory->eraseObj(&loose)); // empty factory: no report
  EXPECT_EQ(CGlobalError::ms_pErr->count(), reports);
  // Null is reported even though the factory is empty, so that check comes before the one for an
  // empty list.
  EXPECT_FALSE(factory->eraseObj(nullptr));
  EXPECT_EQ(CGlobalError::ms_pErr->lastText(), "Attemtioon deleting for NULL pointer!");
}

TEST_F(FactoryTest, ReportsCollidingAndEmptyConfigurations)
{
  write("LuaScripts/WorldObjects/Empty.txt", "");
  // Names that differ only in case hash alike; the later one in listing order stays.
  write("LuaScripts/WorldObjects/good.txt", "class_name = CTestObject\n");
  // Needs a file system that tells Good.txt from good.txt; otherwise the second write would just
  // replace the first and nothing would collide.
  auto factory = makeFactory();
  EXPECT_EQ(m_Boxes.lines(), std::vector<std::string>{"Same hash for configs: 'LuaScripts/WorldObjects/good.txt' and "
                                                      "'LuaScripts/WorldObjects/Good.txt'\nPlease rename file(s) name"});
  EXPECT_EQ(factory->getScriptPath(CGameObjectFactory::getTypeId(GOOD)), "LuaScripts/WorldObjects/good.txt");
  m_Boxes.clear();
  EXPECT_EQ(factory->create("LuaScripts/WorldObjects/Empty.txt", nullptr, nullptr), nullptr);
  EXPECT_EQ(m_Boxes.lines(), std::vector<std::string>{"Object undefined: LuaScripts/WorldObjects/Empty.txt"});
}

TEST_F(FactoryTest, ErasedObjectsLeaveTheListInOrderAndTheBaseCreatorDestroysNothing)
{
  auto factory = makeFactory();
  std::vector<CGameObject*> made;
  for (int i = 0; i < 5; ++i)
    made.push_back(factory->create(GOOD, nullptr, nullptr));
  EXPECT_TRUE(factory->eraseObj(made[1]));
  EXPECT_TRUE(factory->eraseObj(made[3]));
  // Erasing closes the gap and keeps the creation order, instead of moving the last object into
  // the free place.
  EXPECT_EQ(factory->getObjectList(), (std::vector<CGameObject*>{made[0], made[2], made[4]}));
  CGameObject* later = factory->create(GOOD, nullptr, nullptr);
  EXPECT_TRUE(factory->eraseObj(made[0]));
  EXPECT_EQ(factory->getObjectList(), (std::vector<CGameObject*>{made[2], made[4], later}));

  CCreator base;
  CTestObject kept((9 << 10) | 3, 0, nullptr);
  // The object lives on the stack, so the test relies on the base creator not deleting it.
  EXPECT_FALSE(base.destroy(&kept));
  EXPECT_FALSE(base.destroy(nullptr));
  EXPECT_EQ(base.create("CTestObject", nullptr, 1025, 0), nullptr);
}

TEST_F(FactoryTest, GidsSharingASequenceNumberOrFarOffStayApart)
{
  auto factory = makeFactory();
  const std::uint32_t goodId = CGameObjectFactory::getTypeId(GOOD);
  CGameObject* own = factory->create(GOOD, nullptr, nullptr); // 5, index 3
  ASSERT_EQ(own->getId(), (5 << 10) | 3);
  struct SCase
  {
    std::int32_t m_iGid;
    bool m_bTaken;
  };
  // Another index on the same sequence; this index far beyond what was handed out; the negative
  // index field; and each again.
  const SCase cases[] = {{(5 << 10) | 7, false}, {(300000 << 10) | 3, false}, {(5 << 10) | 0x3FF, false},
                         {(5 << 10) | 3, true},  {(5 << 10) | 7, true},       {(300000 << 10) | 3, true}};
  std::vector<CGameObject*> kept;
  for (const SCase& c : cases)
  {
    CGameObject* made = factory->create(goodId, c.m_iGid, nullptr);
    ASSERT_NE(made, nullptr);
    // A registered object goes to the back of the list. The pointer returned is no sign of it,
    // since a refused duplicate is returned too.
    const bool registered = factory->getObjectList().back() == made;
    EXPECT_EQ(registered, !c.m_bTaken) << std::hex << c.m_iGid;
    if (registered)
      kept.push_back(made);
    else
      delete made;
  }
  EXPECT_EQ(factory->getErrorCount(), 3u);
  // A new index: its first object takes sequence 6, beside the object of index 3 on sequence 5.
  CGNetIndex::sm_p->set(4);
  CGameObject* later = factory->create(GOOD, nullptr, nullptr);
  // The sequence counter is shared by all indices, so the new index goes on with 6 instead of
  // starting at 5.
  EXPECT_EQ(later->getId(), (6 << 10) | 4);
  CGameObject* other = factory->create(goodId, (6 << 10) | 3, nullptr);
  EXPECT_EQ(factory->getObjectList().back(), other);

  // Each goes by itself; only this index's own sequence numbers come back for reuse.
  EXPECT_TRUE(factory->eraseObj(kept[0]));
  // The index is now 4, so sequence 5 of index 3 is not queued for reuse. Its full id is free
  // again, though, and the replica below registers under it.
  EXPECT_TRUE(factory->eraseObj(own));
  CGameObject* again = factory->create(goodId, (5 << 10) | 3, nullptr);
  EXPECT_EQ(factory->getObjectList().back(), again);
  EXPECT_TRUE(factory->eraseObj(later));
  EXPECT_EQ(factory->getFreeIdCount(), 1u);
  // Seven objects were registered and three erased. Left are the two far or negative-index ones,
  // other and again.
  EXPECT_EQ(factory->getObjectList().size(), 4u);
}

TEST_F(FactoryTest, AnErasedObjectsStorageGoesToTheNextOfItsClass)
{
  auto factory = makeFactory();
  CGameObject* first = factory->create(GOOD, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // Only the address is kept for the comparison below; the object behind it is gone after the
  // erase.
  const void* storage = first;
  ASSERT_TRUE(factory->eraseObj(first));
  CGameObject* next = factory->create(GOOD, nullptr, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(static_cast<const void*>(next), storage);
  // The storage comes back at once but the sequence number does not: the clock has not moved, so
  // next gets 6 and the name CTestObject_6147.
  EXPECT_STREQ(next->getName(), ("CTestObject_" + std::to_string(next->getId())).c_str());
  EXPECT_FALSE(dynamic_cast<CTestObject*>(next)->isNetworkReplica());
  ASSERT_TRUE(factory->eraseObj(next));
  // A creator's destroy frees an object of another class as it is.
  CNetCreator<CTestObject> creator;
  CSimCreator<CTestSimObject> other;
  CGameObject* foreign = other.create("CTestSimObject", nullptr, 7, 0);
  EXPECT_TRUE(creator.destroy(foreign));
  EXPECT_FALSE(creator.destroy(nullptr));
}
