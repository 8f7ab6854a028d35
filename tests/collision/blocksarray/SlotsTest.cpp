// Blocks array: configuration, collision file names, part ids, slots in least-recently-used order
// and the gathering with its cache.
#include "BlocksWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"

#include <set>

using namespace BlocksTest;

TEST(BlocksArrayNames, CollisionFileOfAModel)
{
  const struct
  {
    const char* model;
    const char* file;
  } cases[] = {
    {"graphics/blocks/house.mgm", "graphics/blocks/house.col"},
    {"graphics/tower", "graphics/tower.col"},
    {"a.b.c", "a.b.col"},
    {"", ".col"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CBlocksArray::collisionFileOf(c.model), c.file) << c.model;
}

TEST(BlocksArrayNames, PartIdWords)
{
  const struct
  {
    const char* name;
    std::uint32_t word;
  } cases[] = {
    {"~walls_0", 0x10000}, {"_#roof_1", 0xFFFF}, {"r#roof_1", 1},       {"chimney", 0xFFFF}, {"~chimney", 0x1FFFF},
    {"wall_12b", 12},      {"a_b_3", 0xFFFF},     {"~x_", 0x1FFFF},    {"span_70000", 70000 & 0xFFFF}, {"w_123456789012345678901", 0xFFFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CBlocksArray::partIdWord(c.name), c.word) << c.name;
}

TEST(BlocksArrayNames, PrototypesByKind)
{
  const Collision::CConvex& block = CBlocksArray::prototypeForKind(1);
  EXPECT_NE(dynamic_cast<const Collision::CBlockConvex*>(&block), nullptr);
  EXPECT_EQ(&CBlocksArray::prototypeForKind(5), &block);
  EXPECT_EQ(&CBlocksArray::prototypeForKind(9), &block);
  const Collision::CConvex& plain = CBlocksArray::prototypeForKind(7);
  EXPECT_EQ(dynamic_cast<const Collision::CBlockConvex*>(&plain), nullptr);
  EXPECT_EQ(&CBlocksArray::prototypeForKind(3), &plain);
}

TEST_F(BlocksWorldTest, TheFourScriptsMakeArraysOfTheirKinds)
{
  std::multiset<int> kinds;
  for (const char* path : {"LuaScripts/WorldObjects/BlocksArray.txt", "LuaScripts/WorldObjects/BridgesArray.txt",
                           "LuaScripts/WorldObjects/AirfieldsArray.txt", "LuaScripts/WorldObjects/GroundsArray.txt"})
    if (auto* array = dynamic_cast<CBlocksArray*>(m_World.createObject(path, 0, nullptr)))
    {
      kinds.insert(array->getKind());
      EXPECT_EQ(array->getCrashDelay(), 50);
      EXPECT_FLOAT_EQ(array->getThreshold(), 0.5f);
      EXPECT_EQ(array->getContactMask(), CBlocksArray::COLLISION_CLASS);
      EXPECT_EQ(array->getControlState(), 0);
    }
  EXPECT_EQ(kinds, (std::multiset<int>{1, 5, 7, 9}));

  CBlocksArray own(0x400 * 60 + 1, 0, &m_World);
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("object = OT_GROUND\ncrashdelay = 0.33\nshield = 4\nDebrisSpawnDamage = 0.7\n"));
  ASSERT_TRUE(own.init(&config, nullptr));
  EXPECT_EQ(own.getKind(), 7);
  EXPECT_EQ(own.getCrashDelay(), 17);
  EXPECT_FLOAT_EQ(own.getShield(), 4.0f);
  EXPECT_FLOAT_EQ(own.getThreshold(), 0.7f);
  SWorldState state;
  own.getWorldState(state);
  EXPECT_EQ(state.m_Position.x, 0.0);
  EXPECT_EQ(state.m_fMass, CStaticBody::IMMOVABLE_MASS);
}

TEST_F(BlocksWorldTest, TheMissionsModelsAreLoadedWithTheMission)
{
  // Nothing gathered yet: the mission load made every model's template, with the world's outliner.
  Collision::CAnimationLibrary& library = Collision::CAnimationLibrary::instance();
  EXPECT_TRUE(m_pArray->getGathered().empty());
  const int loaded = library.getTemplateCount();
  for (const char* name : {"house.col", "tower.col", "row.col", "many.col", "diag.col"})
  {
    SCOPED_TRACE(name);
    const std::string path = (m_Dir / name).string();
    Collision::CAnimatedObjectTemplate* shape =
      library.getTemplate(nullptr, path, CBlocksArray::prototypeForKind(CBlocksArray::KIND_BLOCKS));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getOutliner(), m_World.getOutliner());
  }
  EXPECT_EQ(library.getTemplateCount(), loaded);
}

TEST_F(BlocksWorldTest, SlotsAreReusedLeastRecentlyUsedFirst)
{
  std::vector<CBlocksArray::SSlot*> slots;
  for (int i = 0; i < CBlocksArray::SLOTS; ++i)
    slots.push_back(m_pArray->acquireSlot(MODEL_TOWER, TOWERS + i));
  EXPECT_EQ(std::set<CBlocksArray::SSlot*>(slots.begin(), slots.end()).size(), 48u);
  // The model without "." loaded "tower.col".
  EXPECT_EQ(slots[0]->m_pObject->getInstance(0)->getNode()->getName(), "~tower_0");
  EXPECT_DOUBLE_EQ(slots[3]->m_WorldCentre.x, VILLAGE_X + 15);
  EXPECT_NEAR(slots[3]->m_WorldCentre.y, ground(VILLAGE_X + 15, 3000) + 5, 1e-6);
  EXPECT_EQ(std::int32_t(slots[3]->m_pObject->getOwnerData()), TOWERS + 3);

  // Known blocks keep their slots; the 49th takes the least recently used one.
  EXPECT_EQ(m_pArray->acquireSlot(MODEL_TOWER, TOWERS + 1), slots[1]);
  CBlocksArray::SSlot* reused = m_pArray->acquireSlot(MODEL_TOWER, TOWERS + 48);
  EXPECT_EQ(reused, slots[0]);
  EXPECT_EQ(reused->m_iObject, TOWERS + 48);
  EXPECT_DOUBLE_EQ(reused->m_WorldCentre.x, VILLAGE_X + 5 * 48);
  EXPECT_EQ(std::int32_t(reused->m_pObject->getOwnerData()), TOWERS + 48);
  // Block 1 was used again, so block 2 gives way next.
  EXPECT_EQ(m_pArray->acquireSlot(MODEL_TOWER, TOWERS), slots[2]);
  // An object that is not in the mission has no slot.
  EXPECT_EQ(m_pArray->acquireSlot(MODEL_TOWER, 99999), nullptr);
  EXPECT_EQ(m_pArray->acquireSlot(77, TOWERS), nullptr);
}

TEST_F(BlocksWorldTest, GatheringIsKeptWhileTheSphereLiesInsideTheLastOne)
{
  const Vec3d at{VILLAGE_X, ground(VILLAGE_X, VILLAGE_Z) + 3, VILLAGE_Z};
  m_pArray->gatherSlots(at, 1.0f);
  ASSERT_NE(gathered(HOUSE), nullptr);
  // The tower 100 m away is beyond 50 m and its radius.
  EXPECT_EQ(gathered(TOWER), nullptr);
  // The tower field 1000 m away is in no cell of the window.
  EXPECT_EQ(gathered(TOWERS), nullptr);

  // Removed now, the house stays listed until the cells are scanned again.
  m_pArray->markObjectRemoved(HOUSE);
  EXPECT_TRUE(m_pArray->isPlacementDirty());
  const Vec3d moved = at + Vec3d{0.5, 0, 0};
  m_pArray->gatherSlots(moved, 50.55f);
  EXPECT_NE(gathered(HOUSE), nullptr);
  m_pArray->gatherSlots(moved, 50.7f);
  EXPECT_EQ(gathered(HOUSE), nullptr);
  EXPECT_NE(gathered(TOWER), nullptr);
  m_pArray->markObjectRemoved(HOUSE);
  EXPECT_EQ(m_pArray->getRemoved().size(), 1u);

  // Forgetting a gathered block drops the cache: the next gathering scans and places it again.
  CBlocksArray::SSlot* tower = gathered(TOWER);
  m_pArray->forgetSlot(TOWER);
  EXPECT_EQ(tower->m_iObject, -1);
  m_pArray->gatherSlots(moved, 50.7f);
  ASSERT_NE(gathered(TOWER), nullptr);
  EXPECT_EQ(gathered(TOWER)->m_iObject, TOWER);
}

namespace
{
// The example mission's own statics: the two-part farm house and the hangars.
class BundledBlocksTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerBlocksClasses);
    const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
    ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
  }
  void TearDown() override
  {
    m_World.close();
    Collision::CAnimationLibrary::instance().clear();
  }

  // The names of the parts of the block gathered at (x, z).
  std::vector<std::string> partsAt(const char* path, int id, double x, double z)
  {
    auto* array = dynamic_cast<CBlocksArray*>(m_World.createObject(path, 0, nullptr));
    std::vector<std::string> names;
    if (!array)
      return names;
    array->gatherSlots({x, 20, z}, 1.0f);
    for (const CBlocksArray::SSlot* slot : array->getGathered())
      if (slot->m_iObject == id)
        for (int i = 0; i < slot->m_pObject->getInstanceCount(); ++i)
          names.push_back(slot->m_pObject->getInstance(i)->getNode()->getName());
    return names;
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
};
} // namespace

TEST_F(BundledBlocksTest, MapStaticsLoadTheirCollisionFiles)
{
  EXPECT_EQ(partsAt("LuaScripts/WorldObjects/BlocksArray.txt", 15, 1700, 2400),
            (std::vector<std::string>{"~walls_0", "~#roof_1"}));
  EXPECT_EQ(partsAt("LuaScripts/WorldObjects/AirfieldsArray.txt", 23, 1400, 1900),
            (std::vector<std::string>{"~hall_0", "d#doors_1"}));
  EXPECT_EQ(partsAt("LuaScripts/WorldObjects/BridgesArray.txt", 22, 2000, 5000).size(), 3u);
}
