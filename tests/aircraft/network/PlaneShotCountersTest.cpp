// Channel 31 between an owned aircraft and its network image: the owner's counters and packets,
// the image's firing flags, and the packets it refuses.
#include "tests/aircraft/network/PlaneNetWorld.h"

namespace PlaneTest
{
namespace
{
// Drives the shot-counter exchange from both ends. On the owner, countShots turns per-gun firing
// flags into byte counters, and the next body update sends them if one moved. On an image, a
// delivered packet steps the same counters and derives firing flags from them. Counter 0 belongs
// to the burst and counter g + 1 to gun g, so guns 0 and 3 use 1 and 4. An image takes packets
// only after its weapon-mode mask has arrived and an update has set up its guns.
class PlaneShotCountersTest : public PlaneNetWorldTest
{
protected:
  // An owner with guns 0 and 3 fitted.
  CPlane* owner()
  {
    CPlane* made = plane(fighter(GUNS_0_3));
    if (!made || !made->initTVK())
      return nullptr;
    made->setWeaponMods(1);
    return made;
  }

  // The recorder is not emptied between updates, so the result holds all channel-31 packets so far
  // and the sizes checked in a test are cumulative.
  std::vector<std::vector<std::uint8_t>> sentOnChannel31() const
  {
    std::vector<std::vector<std::uint8_t>> out;
    for (const ReplicationTest::CNetRecorder::SSent& sent : m_Recorder.m_Packets)
      if (sent.m_iSlot == SHOT_COUNTERS_SLOT)
        out.push_back(sent.m_Bytes);
    return out;
  }

  // Guns not listed are passed as not firing, so an empty list is how a test ends a burst. Gun
  // numbers must lie in 0..MAX_GUNS - 1, as they index the array directly.
  static void fire(CPlane& plane, std::initializer_list<int> guns, int steps = 1)
  {
    bool firing[CPlane::MAX_GUNS] = {};
    for (int gun : guns)
      firing[gun] = true;
    for (int i = 0; i < steps; ++i)
      plane.countShots(firing, STEP);
  }
};

TEST_F(PlaneShotCountersTest, TheOwnerSendsTheBurstCounterAndItsExistingGunsOnlyWhenOneMoved)
{
  CPlane* made = owner();
  ASSERT_NE(made, nullptr);
  made->CPhysicsBody::update(STEP);
  EXPECT_TRUE(sentOnChannel31().empty());
  // Gun 3 starts: a new burst and a change of gun 3.
  fire(*made, {3});
  EXPECT_TRUE(made->areShotCountersChanged());
  made->CPhysicsBody::update(STEP);
  // Sending clears the changed mark; without that each later update would repeat the packet.
  EXPECT_FALSE(made->areShotCountersChanged());
  ASSERT_EQ(sentOnChannel31().size(), 1u);
  // Burst 1, gun 0 still at 0, gun 3 at 1. Guns that are not fitted take no byte, so the third
  // byte is gun 3's.
  EXPECT_EQ(sentOnChannel31()[0], (std::vector<std::uint8_t>{1, 0, 1}));
  // Still firing: nothing moved, nothing goes.
  fire(*made, {3});
  made->CPhysicsBody::update(STEP);
  EXPECT_EQ(sentOnChannel31().size(), 1u);
  // Gun 3 stops and gun 0 starts in the same burst.
  fire(*made, {0});
  made->CPhysicsBody::update(STEP);
  ASSERT_EQ(sentOnChannel31().size(), 2u);
  // Some gun fired in each step, so the burst stays at 1, while gun 0 goes 0 to 1 and gun 3 goes 1
  // to 2 for its stop.
  EXPECT_EQ(sentOnChannel31()[1], (std::vector<std::uint8_t>{1, 1, 2}));
}

TEST_F(PlaneShotCountersTest, TheBurstCounterMovesPerBurstAndEveryFiveSecondsOfFire)
{
  struct SCase
  {
    const char* m_sName;
    int m_iFiringSteps;
    std::uint8_t m_Burst;
  };
  // At 0.02 s a step, 245 steps stay under five seconds and keep burst 1; 400 steps pass one
  // five-second mark and 550 pass two, giving 2 and 3.
  for (const SCase& c : {SCase{"one step", 1, 1}, SCase{"4.9 s", 245, 1}, SCase{"8 s", 400, 2}, SCase{"11 s", 550, 3}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* made = owner();
    ASSERT_NE(made, nullptr);
    fire(*made, {0}, c.m_iFiringSteps);
    EXPECT_EQ(made->getShotCounter(0), c.m_Burst);
    // Long fire moves only the burst counter; the gun's own counter changes just on start and
    // stop.
    EXPECT_EQ(made->getShotCounter(1), 1);
    EXPECT_EQ(made->getNetImage().m_Firing[0], 1);
    // The guns stop: the burst ends and the next fire is a new burst.
    fire(*made, {});
    EXPECT_EQ(made->getNetImage().m_Firing[0], 0);
    EXPECT_EQ(made->getShotCounter(1), 2);
    fire(*made, {0});
    EXPECT_EQ(made->getShotCounter(0), std::uint8_t(c.m_Burst + 1));
  }
}

TEST_F(PlaneShotCountersTest, TheImageTurnsCounterStepsIntoFiringFlags)
{
  CPlane* made = image(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  armGuns(*made, 1);
  struct SCase
  {
    std::uint8_t m_Value;
    std::uint8_t m_Flag;
  };
  // Odd fires; a jump of more than one (also across the wrap) means a lost stop and start.
  const SCase cases[] = {{1, 1}, {2, 0}, {4, 1}, {255, 1}, {0, 0}, {254, 1}, {1, 1}, {2, 0}, {2, 0}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(int(c.m_Value));
    EXPECT_TRUE(deliverShots(*made, {c.m_Value, c.m_Value, c.m_Value}));
    for (int i : {0, 1, 4})
    {
      EXPECT_EQ(made->getShotCounter(i), c.m_Value);
      EXPECT_EQ(made->getNetImage().m_Firing[i], c.m_Flag);
    }
  }
}

TEST_F(PlaneShotCountersTest, PacketsBeforeTheGunsOnAnOwnerOrFromAnotherPeerChangeNothing)
{
  CPlane* made = image(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  // Before the owner's weapon modes arrived.
  made->CPhysicsBody::update(STEP);
  EXPECT_FALSE(made->getNetImage().m_bGunsInitialised);
  EXPECT_FALSE(deliverShots(*made, {1, 1, 1}));
  EXPECT_EQ(made->getShotCounter(0), 0);
  // With the guns set up, the refusal below can come only from the sender.
  armGuns(*made, 1);
  // Another peer's packet never reaches the handler.
  const std::uint64_t foreign = CGNetPacketDepot::sm_p->getForeignDropped();
  EXPECT_FALSE(deliverShots(*made, {1, 1, 1}, 7));
  // The depot's count is compared with its earlier value because it is shared and need not start
  // at zero.
  EXPECT_EQ(CGNetPacketDepot::sm_p->getForeignDropped(), foreign + 1);
  EXPECT_EQ(made->getShotCounter(0), 0);
  EXPECT_EQ(made->getNetImage().m_Firing[0], 0);

  CPlane* own = plane(fighter(GUNS_0_3));
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->initTVK());
  own->setWeaponMods(1);
  const std::uint8_t bytes[3] = {1, 1, 1};
  CNetPacket packet(SNetPacketHeader::make(std::uint32_t(own->getGid()), 0, SHOT_COUNTERS_SLOT, NETMODE_MESSAGE), bytes,
                    sizeof(bytes));
  // The handler is called directly, past the parse, so the refusal on an owned aircraft is its
  // own.
  EXPECT_FALSE(own->receiveShotCounters(&packet));
  EXPECT_EQ(own->getShotCounter(0), 0);
}

TEST_F(PlaneShotCountersTest, AShortPacketKeepsTheCountersItDoesNotReachAndTrailingBytesAreIgnored)
{
  CPlane* made = image(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  armGuns(*made, 1);
  ASSERT_TRUE(deliverShots(*made, {1, 1, 1}));
  // The packet fails for lack of gun 3's byte, yet the two counters already read keep their new
  // value.
  EXPECT_FALSE(deliverShots(*made, {2, 2}));
  EXPECT_EQ(made->getShotCounter(0), 2);
  EXPECT_EQ(made->getShotCounter(1), 2);
  EXPECT_EQ(made->getShotCounter(4), 1);
  EXPECT_EQ(made->getNetImage().m_Firing[4], 1);
  EXPECT_TRUE(deliverShots(*made, {3, 3, 3, 9, 9}));
  EXPECT_EQ(made->getShotCounter(4), 3);
  EXPECT_EQ(made->getShotCounter(5), 0);
}

TEST_F(PlaneShotCountersTest, TheImageSetsUpOnlyTheGunsOfFittedModesWithABlock)
{
  struct SCase
  {
    const char* m_sName;
    std::uint32_t m_Mask;
    std::vector<int> m_Guns;
  };
  const std::string modes = std::string(GUNS_0_3) + "[WeaponMode 2]\nGuns = 5, 12, -1, 11\n" PLANE_NET_GUN("5") PLANE_NET_GUN(
                                                      "12") PLANE_NET_GUN("-1") PLANE_NET_GUN("11") "[end]\n";
  // Each mask bit selects the mode of that number: 5 is binary 101, modes 0 and 2. Guns 12 and -1
  // have blocks but appear in no expected set.
  for (const SCase& c : {SCase{"mode 0", 1u, {0, 3}}, SCase{"modes 0 and 2", 5u, {0, 3, 5, 11}},
                         SCase{"mode 1 has no block", 2u, {}}, SCase{"every bit", 0xFFFFFFFFu, {0, 3, 5, 11}}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* made = image(fighter(modes));
    ASSERT_NE(made, nullptr);
    armGuns(*made, c.m_Mask);
    std::vector<int> guns;
    for (int gun = 0; gun < CPlane::MAX_GUNS; ++gun)
      if (made->getGun(gun).m_bExists)
        guns.push_back(gun);
    EXPECT_EQ(guns, c.m_Guns);
    // A later mask changes nothing.
    made->setCommandI(NET_CMD_WEAPON_MODES, 0x2, 2);
    made->CPhysicsBody::update(STEP);
    // The first mask is kept. The cast lets the every-bit case compare as -1 in the signed field.
    EXPECT_EQ(made->getNetImage().m_iWeaponModes, std::int32_t(c.m_Mask));
  }
}
} // namespace
} // namespace PlaneTest
