// The arrays the bundled cooperative mission makes: its two airfields and its farm house, static
// blocks of their own, are left out of the blocks, bridges and airfields arrays.
#include "collision/AnimationLibrary.h"
#include "collision/blocks/StaticBlock.h"
#include "collision/blocksarray/BlocksArray.h"
#include "objects/GameObjectFactory.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace BlocksTest
{
namespace
{
using namespace SimulationSystem;

constexpr std::int32_t RED_FIELD = 1, BLUE_FIELD = 2, FARM_HOUSE = 15;

void registerArrayAndBlockClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
  factory.registerCreator("CBlocksArray", new CNetCreator<CBlocksArray>);
}
} // namespace

TEST(MissionBlocksArrays, TheMissionsOwnStaticsAreLeftOutOfTheBlockArrays)
{
  CDataFolderScope folder;
  CMissionWorld world;
  CGameObjectFactory::setClassTable(&registerArrayAndBlockClasses);
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
  ASSERT_EQ(world.load(&record, sizeof(record)), 1);
  std::map<std::int32_t, std::set<std::int32_t>> removed;
  for (CGameObject* object : world.getFactory()->getObjectList())
    if (auto* array = dynamic_cast<CBlocksArray*>(object))
      removed[array->getKind()] = array->getRemoved();
  const std::set<std::int32_t> own = {RED_FIELD, BLUE_FIELD, FARM_HOUSE};
  EXPECT_EQ(removed, (std::map<std::int32_t, std::set<std::int32_t>>{{1, own}, {5, own}, {7, {}}, {9, own}}));
  world.close();
  Collision::CAnimationLibrary::instance().clear();
}
} // namespace BlocksTest
