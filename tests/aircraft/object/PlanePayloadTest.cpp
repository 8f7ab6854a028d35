// Bomb holders, ammunition variants, bomb doors, gun points, sector limits and the cockpit
// elements of the configuration; the gunner signals and cabin oxygen of their plane types.
#include "PlaneWorld.h"

#include "interfaces/flightmodel/CockpitInstruments.h"
#include "objects/CommandMonitor.h"

#include <cmath>

using namespace PlaneTest;

namespace
{
using PlanePayloadTest = PlaneWorldTest;

// A holder block lands in the slot its header number names, so blocks may leave gaps between them.
// m_bRead tells a slot filled from a block apart from one that was never mentioned, and that flag,
// not the attach index, is what the final loop relies on first.
TEST_F(PlanePayloadTest, BombHoldersByIndexWithTheirDefaults)
{
  CPlane* made = plane(fighter("[BombHolder 3]\nAttachIdx = 5\nRotation = 90\nDirection = 0, -1, 0\nBombDoor = 1\n"
                               "blockholders = 4, 6, 9\nHideAttachedAmmo = true\n[end]\n"
                               "[BombHolder 7]\n[end]\n[BombHolder 150]\nAttachIdx = 9\n[end]\n"
                               "[BombHolder -1]\nAttachIdx = 9\n[end]\n"));
  ASSERT_NE(made, nullptr);
  const SBombHolder& set = made->getBombHolder(3);
  EXPECT_EQ(set.m_iAttachIdx, 5);
  // The configuration gives degrees and the holder keeps radians: 90 * 0.017453292 is about
  // 1.5708.
  EXPECT_FLOAT_EQ(set.m_fRotation, 90.0f * 0.017453292f);
  EXPECT_EQ(set.m_Direction[1], -1.0f);
  EXPECT_EQ(set.m_iBombDoor, 1);
  EXPECT_EQ(set.m_BlockHolders[0], 4);
  EXPECT_EQ(set.m_BlockHolders[2], 9);
  // The list has three numbers, 4, 6 and 9, so the fourth entry stays at -1, the value of an
  // unused place.
  EXPECT_EQ(set.m_BlockHolders[3], -1);
  EXPECT_TRUE(set.m_bHideAttachedAmmo);
  EXPECT_TRUE(set.m_bRead);
  // Block 7 is empty but still counts as read, and reading it fills in defaults that are not zero.
  // Its attach index becomes 20, while a slot without a block keeps 0, as the loop below checks.
  const SBombHolder& defaults = made->getBombHolder(7);
  EXPECT_TRUE(defaults.m_bRead);
  EXPECT_EQ(defaults.m_iAttachIdx, 20);
  EXPECT_EQ(defaults.m_fReloadTime, 3.0f);
  EXPECT_EQ(defaults.m_Direction[0], 1.0f);
  EXPECT_EQ(defaults.m_iBombDoor, -1);
  EXPECT_EQ(defaults.m_fDamagedPushProp, 0.002f);
  EXPECT_EQ(defaults.m_iIsSmokeGenerator, -1);
  EXPECT_EQ(defaults.m_iDropTankId, -1);
  EXPECT_EQ(defaults.m_fReloadTimer, 0.01f);
  EXPECT_EQ(defaults.m_iStatus, BHS_EMPTY);
  EXPECT_EQ(defaults.m_BlockHolders[0], -1);
  // 150 and −1 are out of range: nothing else was read.
  for (int holder = 0; holder < CPlane::MAX_BOMB_HOLDERS; ++holder)
    if (holder != 3 && holder != 7)
    {
      EXPECT_FALSE(made->getBombHolder(holder).m_bRead) << holder;
      EXPECT_EQ(made->getBombHolder(holder).m_iAttachIdx, 0) << holder;
    }
}

TEST_F(PlanePayloadTest, AHolderRemembersTheConvexOfItsNameInTheMainBounds)
{
  // Three outcomes of the name lookup are covered: "box" is found in the bounds, "wing" is stored
  // but matches no convex, and a name of 100 characters is not stored at all.
  CPlane* made = plane(fighter("collisionbody = collision/box.col\n[BombHolder 0]\nConvex = \"box\"\n[end]\n"
                               "[BombHolder 1]\nConvex = \"wing\"\n[end]\n[BombHolder 2]\nConvex = \"" +
                               std::string(100, 'c') + "\"\n[end]\n"));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->getMainCollisionBounds(), nullptr);
  EXPECT_EQ(made->getBombHolder(0).m_sConvex, "box");
  EXPECT_NE(made->getBombHolder(0).m_pConvex, nullptr);
  EXPECT_EQ(made->getBombHolder(1).m_sConvex, "wing");
  // An unknown convex name is kept as text with a null pointer, so a user of the holder has to
  // test m_pConvex and not the name.
  EXPECT_EQ(made->getBombHolder(1).m_pConvex, nullptr);
  EXPECT_EQ(made->getBombHolder(2).m_sConvex, "");
  EXPECT_EQ(made->getBombHolder(3).m_pConvex, nullptr);
}

TEST_F(PlanePayloadTest, AmmunitionFamiliesStopAtTheFirstAbsentKey)
{
  // Numbered keys are read from 0 upwards until one is missing. GunAmmunition10 lies behind the
  // gap at 2 and Bomb5 behind the gap at 4, so neither value is stored. Block 128 is one past the
  // last record, 127.
  CPlane* made = plane(fighter("[Ammunition 0]\nname = \"Default\"\nGunAmmunition0 = 1\nGunAmmunition1 = 2\n"
                               "GunAmmunition10 = 5\n[end]\n"
                               "[Ammunition 2]\nname = \"Bombs\"\nanimationval = 0.5\nDeployAll = 1\n"
                               "Bomb0 = 3\nBomb1 = 3, \"SC50\"\nBomb2 = 4\nBomb3 = 4\nBomb5 = 4\n[end]\n"
                               "[Ammunition 128]\nname = \"Out\"\n[end]\n"));
  ASSERT_NE(made, nullptr);
  const SAmmunitionRecord& guns = made->getAmmunition(0);
  EXPECT_EQ(guns.m_sName, "Default");
  EXPECT_EQ(guns.m_Guns[0], 1);
  EXPECT_EQ(guns.m_Guns[1], 2);
  EXPECT_EQ(guns.m_Guns[2], -1);
  EXPECT_EQ(guns.m_Guns[10], -1);
  const SAmmunitionRecord& bombs = made->getAmmunition(2);
  EXPECT_EQ(bombs.m_sName, "Bombs");
  EXPECT_EQ(bombs.m_fAnimationVal, 0.5f);
  EXPECT_EQ(bombs.m_iDeployAll, 1);
  // Bomb0 to Bomb3 fill the first four slots, repeated numbers included. Slot 4 has no key and
  // slot 5 lies after that gap, so both hold -1.
  const std::int32_t expected[] = {3, 3, 4, 4, -1, -1};
  for (int slot = 0; slot < 6; ++slot)
    EXPECT_EQ(bombs.m_Bombs[slot], expected[slot]) << slot;
  // The name after the bomb number is optional: Bomb1 carries "SC50", and Bomb0, with the same
  // number 3, has an empty name.
  EXPECT_EQ(bombs.m_BombNames[1], "SC50");
  EXPECT_EQ(bombs.m_BombNames[0], "");
  EXPECT_TRUE(made->getAmmunition(1).m_sName.empty());
  EXPECT_TRUE(made->getAmmunition(127).m_sName.empty());
}

TEST_F(PlanePayloadTest, OverlongAmmunitionTextsAreNotStored)
{
  // Each pair straddles a length limit: a record name fits with 127 characters and not with 128, a
  // bomb name with 79 and not with 80. A text that is too long is left empty rather than cut
  // short.
  const std::string name127(127, 'n');
  const std::string name128(128, 'n');
  const std::string ordnance79(79, 'o');
  const std::string ordnance80(80, 'o');
  CPlane* made = plane(fighter("[Ammunition 0]\nname = \"" + name127 + "\"\nBomb0 = 1, \"" + ordnance79 + "\"\n"
                               "Bomb1 = 1, \"" + ordnance80 + "\"\n[end]\n[Ammunition 1]\nname = \"" + name128 +
                               "\"\n[end]\n"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getAmmunition(0).m_sName, name127);
  EXPECT_EQ(made->getAmmunition(0).m_BombNames[0], ordnance79);
  EXPECT_EQ(made->getAmmunition(0).m_BombNames[1], "");
  // Only the overlong name is lost. The bomb number on the same line is still stored, so the slot
  // stays in use.
  EXPECT_EQ(made->getAmmunition(0).m_Bombs[1], 1);
  EXPECT_EQ(made->getAmmunition(1).m_sName, "");
}

TEST_F(PlanePayloadTest, BombDoorsAndTheirReferenceDoor)
{
  struct SCase
  {
    const char* m_sLines;
    int m_iCount;
    int m_iReference;
  };
  // Doors are counted from BombDoorPeriod0, so a lone BombDoorPeriod1 gives no door. Periods 0.5,
  // 2 and 3 make door 2 the reference. With 0.5 and 0.9 it stays at door 0 although the second is
  // longer, and two equal periods of 2 keep the first door.
  const SCase cases[] = {
    {"", 0, 0},
    {"BombDoorPeriod1 = 2, 1, 2, 0\n", 0, 0},
    {"BombDoorPeriod0 = 0.5, 1, 1, 0\nBombDoorPeriod1 = 2, 1, 1, 0\nBombDoorPeriod2 = 3, 1, 1, 1, 1\n", 3, 2},
    {"BombDoorPeriod0 = 0.5, 1, 1, 0\nBombDoorPeriod1 = 0.9, 1, 1, 0\n", 2, 0},
    {"BombDoorPeriod0 = 2, 1, 1, 0\nBombDoorPeriod1 = 2, 1, 1, 0\n", 2, 0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sLines);
    CPlane* made = plane(fighter(c.m_sLines));
    ASSERT_NE(made, nullptr);
    const CBombDoor& doors = made->getBombDoors();
    EXPECT_EQ(doors.getCount(), c.m_iCount);
    EXPECT_EQ(made->getBombDoorCount(), c.m_iCount);
    // Opening and closing are watched on the same door in each of these cases.
    EXPECT_EQ(doors.getOpenWatchIndex(), c.m_iReference);
    EXPECT_EQ(doors.getCloseWatchIndex(), c.m_iReference);
  }
  // The planes of the loop are local to it, so the three-door case is built again to look at its
  // single doors. Door 2 is the one whose line has five values; door 0 has four and is not pushed
  // open.
  CPlane* made = plane(fighter(cases[2].m_sLines));
  ASSERT_NE(made, nullptr);
  const SBombDoorRecord& third = made->getBombDoors().getDoor(2);
  EXPECT_EQ(third.m_fOpenPeriod, 3.0f);
  EXPECT_TRUE(third.m_bManual);
  EXPECT_TRUE(third.m_bPushedOpen);
  EXPECT_FALSE(made->getBombDoors().getDoor(0).m_bPushedOpen);
}

TEST_F(PlanePayloadTest, GunPointsAndSectorLimits)
{
  // Gun lines address their slot by the number in the key, while each SectorLimits line adds an
  // entry to a list. The line with two values instead of four is dropped, so three lines leave two
  // entries.
  CPlane* made = plane(fighter("Gun_Coord0 = 1, 2, 3\nGun_Coord11 = -1, 0.5, 4\nDeviation3 = 1, 2, 3, 4, 5\n"
                               "SectorLimits = -90, 90, 0, 45\nSectorLimits = 1, 2\nSectorLimits = 180, -180, 10, 20\n"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getGun(0).m_Coord[2], 3.0);
  EXPECT_EQ(made->getGun(11).m_Coord[0], -1.0);
  // Gun 5 has no line of its own and keeps zero coordinates, though guns on both sides of it are
  // set.
  EXPECT_EQ(made->getGun(5).m_Coord[1], 0.0);
  EXPECT_EQ(made->getGun(3).m_Deviation[4], 5.0f);
  ASSERT_EQ(made->getSectorLimits().size(), 2u);
  EXPECT_FLOAT_EQ(made->getSectorLimits()[0][0], -90.0f * 0.017453292f);
  // Entry 1 comes from the third line, as the short one took no place. Its last limit, 20 degrees,
  // is stored as about 0.349 radians.
  EXPECT_FLOAT_EQ(made->getSectorLimits()[1][3], 20.0f * 0.017453292f);
}

TEST_F(PlanePayloadTest, CockpitElementsFromTheirVariables)
{
  struct SCase
  {
    const char* m_sBlock;
    int m_iElements;
    int m_iLevel;
  };
  // A level of 0 stands for no report at all. A toggle that lacks its last value creates nothing
  // and reports level 20. A nested block and a second element numbered 1 both report level 12 and
  // leave the first toggle in place, so the count is 1.
  const SCase cases[] = {
    {"", 0, 0},
    {"[COCKPIT]\nToggle = 1, \"Lights\", 20, \"LightsCmd\", 0\nLever = 2, \"Mix\", 21, \"MixCmd\", 1\n"
     "ReturnLever = 3, \"Trim\", \"Up\", \"Down\", 22, 0.5, 0\n[end]\n",
     3, 0},
    {"[COCKPIT]\nToggle = 1, \"Lights\", 20, \"LightsCmd\"\n[end]\n", 0, 20},
    {"[COCKPIT]\nToggle = 1, \"Lights\", 20, \"LightsCmd\", 0\n[GAUGE]\n[end]\n[end]\n", 1, 12},
    {"[COCKPIT]\nToggle = 1, \"A\", 20, \"LightsCmd\", 0\nToggle = 1, \"B\", 21, \"Cmd\", 0\n[end]\n", 1, 12},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sBlock);
    CPlane* made = plane(fighter(c.m_sBlock));
    ASSERT_NE(made, nullptr);
    // Reports from building the plane are thrown away here, so that what is taken after initTVK
    // belongs to the cockpit set-up.
    takeReports();
    ASSERT_TRUE(made->initTVK());
    TVK::CCockpitInstruments* instruments = made->getAeroplane()->getPointerToCockpitInstruments();
    EXPECT_EQ(instruments->getElementsCount(), c.m_iElements);
    const auto reports = takeReports();
    if (c.m_iLevel == 0)
    {
      EXPECT_TRUE(reports.empty());
    }
    else
    {
      ASSERT_FALSE(reports.empty());
      // Only the last report is compared, so others may come before it.
      EXPECT_EQ(reports.back().first, c.m_iLevel);
    }
  }
  CPlane* made = plane(fighter(cases[1].m_sBlock));
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->initTVK());
  TVK::CCockpitInstruments* instruments = made->getAeroplane()->getPointerToCockpitInstruments();
  // Each number matches the first value on its configuration line: 1 is the toggle, 2 the lever
  // with argument 21, 3 the return lever. That last kind has separate commands for up and down.
  ASSERT_NE(instruments->getPointerToElement(3), nullptr);
  EXPECT_EQ(instruments->getPointerToElement(1)->getType(), TVK::COCKPIT_ELEMENT_TOGGLE);
  EXPECT_EQ(instruments->getPointerToElement(1)->getCommand(), "LightsCmd");
  EXPECT_EQ(instruments->getPointerToElement(2)->getArgument(), 21);
  EXPECT_EQ(instruments->getPointerToElement(3)->getType(), TVK::COCKPIT_ELEMENT_RETURN_LEVER);
  EXPECT_EQ(instruments->getPointerToElement(3)->getCommandDown(), "Down");
  EXPECT_EQ(instruments->getPointerToElement(3)->getArgument(), 22);
}

TEST_F(PlaneTypeTableTest, GunnerSignalsLightOnlyInTheType27Cockpit)
{
  struct SCase
  {
    std::uint32_t m_uMessage;
    int m_iSignal;
  };
  // Two messages, ending in 8 and F, share signal 11. The value -1 matches no signal index, so for
  // those rows the whole panel must stay dark.
  const SCase cases[] = {
    {0xEAAC0002u, 12}, {0xEAAC0007u, 10}, {0xEAAC0008u, 11}, {0xEAAC000Fu, 11}, {0xEAAC0010u, -1}, {0xEAAC0001u, -1},
  };
  for (const char* type : {"t27", "t1"})
    for (const SCase& c : cases)
    {
      SCOPED_TRACE(type);
      SCOPED_TRACE(c.m_uMessage);
      CPlane* made = plane(std::string("class_name = CPlane\nplane_class = \"") + type + "\"\n");
      ASSERT_NE(made, nullptr);
      ASSERT_TRUE(made->initTVK());
      SObjectMessage message;
      // The message values have their top bit set and do not fit a signed 32-bit number as they
      // are, hence the cast to the type of m_iCode.
      message.m_iCode = std::int32_t(c.m_uMessage);
      made->onCockpitEvent(-1, message);
      TVK::CCockpitInstruments* instruments = made->getAeroplane()->getPointerToCockpitInstruments();
      // Every signal is compared, not just the expected one, so an extra light fails too. For "t1"
      // the expectation is false throughout.
      for (int signal = 0; signal < TVK::CCockpitInstruments::MAX_SIGNALS; ++signal)
        EXPECT_EQ(instruments->isSignal(signal), std::string(type) == "t27" && signal == c.m_iSignal) << signal;
    }
}

TEST_F(PlaneTypeTableTest, CabinOxygenOfAType71Image)
{
  struct SCase
  {
    const char* m_sWhat;
    std::uint32_t m_uState;
    float m_fSupply;
    float m_fDrawArgument;
    float m_fOxygen;
  };
  // State 0x440 is bits 0x400 and 0x40 together. The first row meets all conditions and turns a
  // supply of 0.5 into 0.7; a full supply gives 1. Each later row breaks one condition, and the
  // oxygen falls to 0 whatever the supply.
  const SCase cases[] = {
    {"all conditions", 0x440u, 0.5f, 0.0f, 0.7f},
    {"full supply", 0x440u, 1.0f, 0.0f, 1.0f},
    {"bit 0x40 clear", 0x400u, 0.5f, 0.0f, 0.0f},
    {"bit 0x400 clear", 0x040u, 0.5f, 0.0f, 0.0f},
    {"bit 0x2000 set", 0x2440u, 0.5f, 0.0f, 0.0f},
    {"a part argument", 0x440u, 0.5f, 0.5f, 0.0f},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sWhat);
    CPlane* made = plane("class_name = CPlane\nplane_class = \"t71\"\n");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->initTVK());
    made->setNetworkReplica();
    made->setCommandI(CPlane::CMD_ENGINE_STATE, c.m_uState, 0);
    made->setCommand(CPlane::CMD_CABIN_OXYGEN, c.m_fSupply, 0);
    made->getAeroplane()->setDrawArgument(22052, c.m_fDrawArgument);
    EXPECT_FLOAT_EQ(made->getCabinOxygen(), c.m_fOxygen);
    // The poisoning level returns the same number as the cabin oxygen, here 0.7 for a half supply.
    EXPECT_FLOAT_EQ(made->getPoisoningLevel(), c.m_fOxygen);
  }
  // The state and supply are those of the first row, so the 0 shows that the plane type decides.
  CPlane* other = plane("class_name = CPlane\nplane_class = \"t1\"\n");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->initTVK());
  other->setNetworkReplica();
  other->setCommandI(CPlane::CMD_ENGINE_STATE, 0x440u, 0);
  other->setCommand(CPlane::CMD_CABIN_OXYGEN, 0.5f, 0);
  EXPECT_EQ(other->getCabinOxygen(), 0.0f);
}
} // namespace
