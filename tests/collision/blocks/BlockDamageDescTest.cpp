// Part names and the block damage description, read from configuration texts.
#include "collision/blocks/BlockDamage.h"

#include "interfaces/common/CfgReader.h"

#include <gtest/gtest.h>

#include <numbers>

namespace SimulationSystem
{
namespace
{
// The reader is destroyed on return while the tests go on using the description, so nothing in the
// result may point into it. EXPECT_TRUE is used because the fatal ASSERT macros only work in
// functions returning void.
SBlockDamageDesc describe(const char* text)
{
  CFGREADER config;
  EXPECT_TRUE(config.LoadFromText(text, "block.txt"));
  return readBlockDamageDesc(&config, nullptr);
}
} // namespace

TEST(BlockPartNameTest, IdDestructibleAndWeakFromTheName)
{
  // The id and the two marks are read independently: "~" makes a part destructible, "#" makes it
  // weak, and neither needs a valid id. Reading the id stops at the first non-digit, so "a_7b_9"
  // gives 7; no digits give -1, and a number too large for 32 bits is held at 2147483647.
  struct SCase
  {
    const char* m_sName;
    std::int32_t m_iId;
    bool m_bDestructible;
    bool m_bWeak;
  };
  const SCase cases[] = {
    {"~wall_12", 12, true, false},
    {"x#a_3", 3, false, true},
    {"~#roof_1", 1, true, true},
    {"a_b", -1, false, false},
    {"_#roof_1", -1, false, true}, // the digits must follow the first "_"
    {"tower", -1, false, false},
    {"", -1, false, false},
    {"~span_200", 200, true, false},
    {"a_7b_9", 7, false, false},
    {"a_99999999999999999999", 2147483647, false, false},
  };
  for (const SCase& c : cases)
  {
    const SBlockPartName name = parseBlockPartName(c.m_sName);
    EXPECT_EQ(name.m_iId, c.m_iId) << c.m_sName;
    EXPECT_EQ(name.m_bDestructible, c.m_bDestructible) << c.m_sName;
    EXPECT_EQ(name.m_bWeak, c.m_bWeak) << c.m_sName;
  }
}

TEST(BlockDamageDescTest, DefaultsOfAnEmptyDescription)
{
  // Only the class name is given, so each value below is a default. Weak parts have their own
  // strength pair, far lower than the ordinary one.
  const SBlockDamageDesc desc = describe("class_name = CStaticBlock\n");
  EXPECT_TRUE(desc.m_sSolidDebris.empty());
  EXPECT_FALSE(desc.hasSolidDebris());
  EXPECT_EQ(desc.m_fDestroyPenetration, 0.5f);
  EXPECT_EQ(desc.m_CollisionStrength[0], 1.0f);
  EXPECT_EQ(desc.m_CollisionStrength[1], 100000.0f);
  EXPECT_EQ(desc.m_CollisionWeakStrength[0], 0.05f);
  EXPECT_EQ(desc.m_CollisionWeakStrength[1], 100.0f);
  EXPECT_EQ(desc.m_fWeakDurability, 500.0f);
  EXPECT_TRUE(desc.m_Emitters.empty());
  EXPECT_TRUE(desc.m_Dependances.empty());
}

TEST(BlockDamageDescTest, DependenciesGroupsAndTheirDerivedLists)
{
  const SBlockDamageDesc desc = describe("staticemitter = 2, \"small.txt\"\n"
                                         "staticemitter = 8, \"large.txt\"\n"
                                         "[SolidDebrisSingle]\n  soliddebris = \"debris.txt\"\n"
                                         "  blockref = 4, 1\n  blockref = 5, 2\n  addrot = 90\n"
                                         "  staticemitter = 5, \"group.txt\"\n[end]\n"
                                         "[SolidDebrisSingle]\n  blockref = 5, 7\n[end]\n"
                                         "[DestroyDependance 3]\n  DestroyedBuildings = 2\n"
                                         "  DependOn = 0\n  DependOn = 1\n  DependOn = 3\n[end]\n"
                                         "[DestroyDependance 2]\n  DestroyedBuildings = 5\n  DependOn = 9\n[end]\n"
                                         "[DestroyDependance 2]\n  DestroyedBuildings = -1\n  DependOn = 0\n[end]\n");
  // The text has no top-level soliddebris; a group that names one is enough.
  EXPECT_TRUE(desc.hasSolidDebris());
  ASSERT_EQ(desc.m_Groups.size(), 2u);
  EXPECT_EQ(desc.m_Groups[0].m_sSolidDebris, "debris.txt");
  // A blockref line maps a part id to a key, here part 5 to key 2. The later group also claims
  // part 5, but this group's own map keeps its entry.
  EXPECT_EQ(desc.m_Groups[0].m_BlockRef.at(5), 2);
  // addrot is written in degrees and stored in radians.
  EXPECT_NEAR(desc.m_Groups[0].m_fAddRot, std::numbers::pi / 2, 1e-6);

  const SDestroyDependance* three = desc.findDependance(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->m_iDestroyedBuildings, 2);
  EXPECT_EQ(three->m_DependOn, (std::vector<std::int32_t>{0, 1})); // its own id is left out
  // The later block for part 2 replaced the earlier one; 0 or less is stored as 0.
  const SDestroyDependance* two = desc.findDependance(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->m_iDestroyedBuildings, 0);
  EXPECT_EQ(two->m_DependOn, (std::vector<std::int32_t>{0}));
  // Part 9 was named only by the replaced block for part 2. That it has no entry shows the derived
  // entries come from the blocks that remain, not from each block as it is read.
  EXPECT_EQ(desc.findDependance(9), nullptr);
  // Derived: who depends on 0 and 1; the groups of the blockref parts (the last one wins).
  const SDestroyDependance* zero = desc.findDependance(0);
  // Part 0 has no block of its own; its entry exists because others depend on it. Its dependants
  // are in ascending order although the block for part 3 comes first in the text, and group -1
  // means none.
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->m_Dependants, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(zero->m_iDestroyedBuildings, 0);
  EXPECT_EQ(zero->m_iGroup, -1);
  EXPECT_EQ(desc.findDependance(1)->m_Dependants, (std::vector<std::int32_t>{3}));
  // Parts 4 and 5 appear in no dependence block, so a blockref alone must create an entry.
  EXPECT_EQ(desc.findDependance(4)->m_iGroup, 0);
  EXPECT_EQ(desc.findDependance(5)->m_iGroup, 1);

  // Emitters: by the closest size; a group's own list for its parts, the top level when empty.
  EXPECT_EQ(desc.emittersFor(4)[0].m_sPath, "group.txt");
  // 7 occurs in the text only as a key, not as a part, so it belongs to no group and gets the
  // top-level list.
  EXPECT_EQ(desc.emittersFor(7)[0].m_sPath, "small.txt");
  // The sizes are 2 and 8, so the choice turns at 5: 4.9 is 2.9 from the small one and 3.1 from
  // the large one, and 5.1 is the other way round.
  EXPECT_EQ(chooseEmitter(desc.m_Emitters, 4.9f)->m_sPath, "small.txt");
  EXPECT_EQ(chooseEmitter(desc.m_Emitters, 5.0f)->m_sPath, "small.txt"); // the first of equal ones
  EXPECT_EQ(chooseEmitter(desc.m_Emitters, 5.1f)->m_sPath, "large.txt");
  EXPECT_EQ(chooseEmitter({}, 5.0f), nullptr);
}

TEST(BlockDamageDescTest, StrengthPairsAndTheSolidDebrisName)
{
  const SBlockDamageDesc desc = describe("soliddebris = \"LuaScripts/Debris/house.txt\"\n"
                                         "CollisionStrength = 0.5, 2000\nCollisionWeakStrength = 0.2, 50\n"
                                         "WeakDurability = 80\nDestroyPenetration = 0.25\n");
  EXPECT_TRUE(desc.hasSolidDebris());
  // The flag selects the pair: false the ordinary strength, true the weak one. Within a pair the
  // order is that of the configuration line.
  EXPECT_EQ(desc.strengthOf(false)[0], 0.5f);
  EXPECT_EQ(desc.strengthOf(false)[1], 2000.0f);
  EXPECT_EQ(desc.strengthOf(true)[0], 0.2f);
  EXPECT_EQ(desc.strengthOf(true)[1], 50.0f);
  EXPECT_EQ(desc.m_fWeakDurability, 80.0f);
  EXPECT_EQ(desc.m_fDestroyPenetration, 0.25f);
}
} // namespace SimulationSystem
