// Static blocks bound to damageable statics: linking, the timing of the damage rules, events,
// propagation, contacts, mission command 42, health and the channel-27 state.
#include "BlockWorld.h"

#include "interfaces/net/NetPacket.h"
#include "interfaces/flightmodel/Bullet.h"
#include "objects/CommandMonitor.h"

#include <cstring>

namespace BlocksTest
{
namespace
{
// Copies the bytes instead of casting the pointer, since packed fields may lie at odd offsets,
// such as the second part id at head + 11. It does not check the range, so callers assert the
// packet size first.
template <class T>
T at(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Packs the block's current state between open and close, and returns a copy of the bytes that
// outlives the packet.
std::vector<std::uint8_t> packState(CStaticBlock* block)
{
  CNetPacket packet(SNetPacketHeader{});
  packet.open();
  block->packNetState(&packet);
  packet.close();
  return std::vector<std::uint8_t>(packet.data(), packet.data() + packet.size());
}

// Builds command 42. The parameter sets how many parts are taken, and the flag chooses between
// damage (set) and repair (clear).
SMissionCommand damageCommand(std::int32_t b, bool flag)
{
  SMissionCommand command;
  command.m_iCommand = CStaticBlock::MISSION_COMMAND_DAMAGE;
  command.m_iParam = b;
  command.m_bFlag = flag ? 1 : 0;
  return command;
}
} // namespace

// Linking copies the part levels from the mission object into the block, as bytes, and marks the
// state for sending. The test then follows that copy into the packet.
TEST_F(BlockWorldTest, LinkingTakesThePartsAndTheirLevels)
{
  // Set before the block exists, so only linking can bring it across. As a byte it is 0.3 × 255 =
  // 76.5, cut to 76.
  damageable(WAREHOUSE_ID)->setDamageLevel(1, 0.3f);
  CStaticBlock* block = makeBlock(WAREHOUSE, WAREHOUSE_ID);
  EXPECT_EQ(block->getObjectType(), 11);
  EXPECT_EQ(block->getMissionObjectId(), WAREHOUSE_ID);
  EXPECT_EQ(block->getPartIds(), (std::set<std::int16_t>{0, 1, 2, 3})); // "a_b" has none
  EXPECT_EQ(block->getPartCount(), 4);
  EXPECT_EQ(block->getTotalDurability(), 4000.0f);
  EXPECT_EQ(block->getDamageableType(), 1);
  EXPECT_EQ(block->getCrashDelay(), 50);
  EXPECT_EQ(block->getShield(), 10.0f);
  // Parts at level 0 get no entry, so one damaged part of four gives one pair.
  EXPECT_EQ(block->getLevelCopy(), (std::map<std::int32_t, std::uint8_t>{{1, 76}}));
  EXPECT_TRUE(block->isPlacementDirty());

  // Placement, enabled, id, count, then the pairs in part order.
  const std::size_t head = CStaticBody::PLACEMENT_PACKET_SIZE;
  damageable(WAREHOUSE_ID)->setDamageLevel(0, 0.5f);
  CStaticBlock* second = makeBlock(WAREHOUSE, WAREHOUSE_ID);
  const std::vector<std::uint8_t> state = packState(second);
  // After the placement come 4 bytes of id, 2 of count and 5 for each pair: a 4-byte part id and a
  // level byte. The first pair starts at head + 6 and the second at head + 11.
  ASSERT_EQ(state.size(), head + 4 + 2 + 5 * 2);
  EXPECT_EQ(at<std::int32_t>(state, head), WAREHOUSE_ID);
  EXPECT_EQ(at<std::int16_t>(state, head + 4), 2);
  EXPECT_EQ(at<std::int32_t>(state, head + 6), 0);
  // 0.5 × 255 = 127.5, cut to 127.
  EXPECT_EQ(state[head + 10], 127);
  EXPECT_EQ(at<std::int32_t>(state, head + 11), 1);
  EXPECT_EQ(state[head + 15], 76);

  // The next step sends it on channel 27.
  m_Sender.m_Packets.clear();
  // This is the first block, linked before part 0 was damaged. Its copy still holds one pair,
  // hence the 5 bytes instead of 10 below.
  step(block);
  const auto sent = sentStates();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), head + 4 + 2 + 5);
  EXPECT_EQ(sent[0].back(), 76);
  step(block);
  // The list of sent states keeps growing, so a count still at 1 shows that the second step sent
  // nothing.
  EXPECT_EQ(sentStates().size(), 1u) << "nothing changed";

  // Keys: crash delay in seconds, truncated; the shield.
  CStaticBlock* bridge = makeBlock(BRIDGE, BRIDGE_ID);
  // With steps of 0.02 s, 0.119 s is 5.95 steps, cut to 5.
  EXPECT_EQ(bridge->getCrashDelay(), 5);
  EXPECT_EQ(bridge->getShield(), 4.0f);
  // The type is the Kind given in the mission file: 5 for the bridge, 1 for the warehouse.
  EXPECT_EQ(bridge->getDamageableType(), 5);
}

// Damage to one part gathers in a single queue entry: amounts add up, and the latest attacker
// replaces the earlier one.
TEST_F(BlockWorldTest, DamageBelowTheThresholdIsAppliedAtTheNextRunWithTheLastAttacker)
{
  CStaticBlock* block = makeBlock(WAREHOUSE, WAREHOUSE_ID);
  step(block, 3);
  block->damagePart(0, 0.1f, 11, true, nullptr);
  block->damagePart(0, 0.15f, 12, true, nullptr);
  EXPECT_EQ(block->getPartLevel(0), 0.0f);
  // Three steps have run, so a due step of 2 is already past and the very next run applies the
  // entry. No crash delay is added, since 0.25 does not reach the threshold.
  ASSERT_EQ(block->getPendingDamage().at(0).m_iDueStep, 2);
  step(block);
  EXPECT_NEAR(block->getPartLevel(0), 0.25f, 1e-6f);
  EXPECT_TRUE(block->getPendingDamage().empty());
  // 0.25 × 255 = 63.75, cut to 63.
  EXPECT_EQ(block->getLevelCopy().at(0), 63);
  EXPECT_NEAR(m_Mission->getStaticDamage().at({WAREHOUSE_ID, 0}), 0.25f, 1e-6f);
  const std::vector<SMissionEvent> hits = eventsOf(MLE_DAMAGE);
  // Two hits gave one event, because events are raised when the queue entry is applied and not
  // when the damage arrives.
  ASSERT_EQ(hits.size(), 1u);
  float damage = 0.0f;
  std::int32_t attacker = 0;
  // The attacker is read at byte 32 of the event and the damage at byte 48, so a change to the
  // event's layout breaks this check.
  std::memcpy(&attacker, reinterpret_cast<const std::uint8_t*>(&hits[0]) + 32, 4);
  std::memcpy(&damage, reinterpret_cast<const std::uint8_t*>(&hits[0]) + 48, 4);
  EXPECT_EQ(attacker, 12);
  EXPECT_NEAR(damage, 0.25f, 1e-6f);
  EXPECT_TRUE(eventsOf(MLE_KILL).empty());

  // Ids outside 0..127 are never damaged.
  block->damagePart(200, 1.0f, 11, false, nullptr);
  block->damagePart(-1, 1.0f, 11, false, nullptr);
  EXPECT_EQ(block->getLevelCopy().size(), 1u);
}

TEST_F(BlockWorldTest, ReachingTheThresholdWaitsTheCrashDelayOrTwoStepsWithSolidDebris)
{
  // Both cases take the same damage; the second configuration names solid debris, which shortens
  // the wait from 50 steps to 2.
  struct SCase
  {
    const char* m_sConfig;
    std::int32_t m_iObject;
    std::int32_t m_iDelay;
  };
  for (const SCase& c : {SCase{PLAIN, PLAIN_ID, 50}, SCase{DEBRIS, WAREHOUSE_ID, 2}})
  {
    CStaticBlock* block = makeBlock(c.m_sConfig, c.m_iObject);
    step(block, 10);
    block->damagePart(1, 0.6f, 11, true, nullptr);
    // The due step is counted from the step of the hit: 10 + 50 = 60 for the plain block, 10 + 2 =
    // 12 with debris.
    ASSERT_EQ(block->getPendingDamage().at(1).m_iDueStep, 10 + c.m_iDelay) << c.m_sConfig;
    step(block);
    block->damagePart(1, 0.3f, 12, true, nullptr); // keeps the due step
    EXPECT_EQ(block->getPendingDamage().at(1).m_iDueStep, 10 + c.m_iDelay);
    // Together with the step above this makes exactly the delay since the first hit, and the part
    // must still stand. One more step applies both hits together, 0.6 + 0.3 = 0.9.
    step(block, c.m_iDelay - 1);
    EXPECT_EQ(block->getPartLevel(1), 0.0f) << c.m_sConfig;
    EXPECT_TRUE(present(block, 1));
    step(block);
    EXPECT_NEAR(block->getPartLevel(1), 0.9f, 1e-6f) << c.m_sConfig;
    EXPECT_FALSE(present(block, 1)) << "a destroyed destructible part is hidden";
    EXPECT_TRUE(present(block, 0));
    damageable(c.m_iObject)->setDamageLevel(1, 0.0f);
  }
}

// A kill is logged when a level crosses the threshold, not whenever it lies above it. A repair
// takes the level back below, so the next crossing counts again.
TEST_F(BlockWorldTest, OneKillEventPerCrossingAndAgainAfterARepair)
{
  CStaticBlock* block = makeBlock(PLAIN, PLAIN_ID);
  block->setName("Store");
  step(block);
  block->damagePart(2, 0.7f, 11, true, nullptr);
  step(block, 51);
  block->damagePart(2, 0.2f, 11, true, nullptr); // above the threshold already: no new kill
  // Two steps are enough here: a part already past the threshold does not wait for the crash delay
  // a second time.
  step(block, 2);
  EXPECT_NEAR(block->getPartLevel(2), 0.9f, 1e-6f);
  EXPECT_EQ(eventsOf(MLE_KILL).size(), 1u);
  // The crossing raised a damage event as well as the kill, and the later hit raised a damage
  // event alone.
  EXPECT_EQ(eventsOf(MLE_DAMAGE).size(), 2u);

  block->damagePart(2, -1.0f, -1, true, nullptr); // a repair applies at once
  // 0.9 − 1.0 would be negative, so the level stops at 0. The entry in the level copy stays, with
  // value 0, and is not erased.
  EXPECT_EQ(block->getPartLevel(2), 0.0f);
  EXPECT_EQ(block->getLevelCopy().at(2), 0);
  block->damagePart(2, 1.0f, 13, true, nullptr);
  step(block, 51);
  const std::vector<SMissionEvent> kills = eventsOf(MLE_KILL);
  ASSERT_EQ(kills.size(), 2u);
  // The name is followed by the mission object id and the part id in brackets.
  EXPECT_STREQ(reinterpret_cast<const char*>(kills[1].m_Kill.m_Reserved2), "Store[1202,2]");
}

// Part 3 depends on parts 0 and 1 and needs both destroyed. The first loss leaves it alone; the
// second queues it as well.
TEST_F(BlockWorldTest, ADependantWithTwoDestroyedBuildingsFallsWithTheSecond)
{
  CStaticBlock* block = makeBlock(WAREHOUSE, WAREHOUSE_ID);
  step(block);
  block->damagePart(0, 1.0f, 11, true, nullptr);
  EXPECT_EQ(block->getPendingDamage().count(3), 0u) << "one of two";
  step(block, 51);
  EXPECT_EQ(block->getPartLevel(0), 1.0f);
  block->damagePart(1, 1.0f, 11, true, nullptr);
  // The dependant is queued during the call itself, before part 1 has been applied. Both therefore
  // wait through the same delay, and one run of 51 steps brings both down.
  ASSERT_EQ(block->getPendingDamage().count(3), 1u);
  step(block, 51);
  EXPECT_EQ(block->getPartLevel(1), 1.0f);
  EXPECT_EQ(block->getPartLevel(3), 1.0f);
  const std::vector<SMissionEvent> kills = eventsOf(MLE_KILL);
  // Part 0 fell first, then parts 1 and 3 in the same run, with the dependant logged last.
  ASSERT_EQ(kills.size(), 3u);
  EXPECT_STREQ(reinterpret_cast<const char*>(kills[2].m_Kill.m_Reserved2), "Warehouse[1201,3]");
  EXPECT_FALSE(present(block, 3));
  EXPECT_TRUE(present(block, 2)) << "the roof is not destructible";
}

// A contact breaks a part when it is deep enough, or when the force of the approaching body
// exceeds the part's strength. Each case uses its own part, so an earlier entry in the queue
// cannot hide a wrong result.
TEST_F(BlockWorldTest, ContactsBreakByPenetrationOrForce)
{
  CStaticBlock* block = makeBlock(PLAIN, PLAIN_ID);
  CDamagedBody* other = makeBody(1);
  step(block);
  Collision::CAnimatedObject* shape = block->getMainShape();
  SBodyContact contact;
  contact.m_pOther = other;
  contact.m_Normal = {0.0f, 1.0f, 0.0f};
  struct SCase
  {
    int m_iIndex;
    float m_fDepth;
    float m_fSpeed; // along the normal, towards the block when negative
    bool m_bBreaks;
  };
  const SCase cases[] = {
    {0, 0.6f, 0.0f, true},     // deeper than DestroyPenetration: whatever the force
    {1, 0.4f, -10.0f, false},  // 500 N against 200000
    {2, 0.4f, -10.0f, true},   // the weak roof: 500 N against 100
    {3, 0.4f, 10.0f, false},   // moving away
    {4, 0.9f, 0.0f, false},    // no part id
  };
  for (const SCase& c : cases)
  {
    contact.m_pPart = shape->getInstance(c.m_iIndex);
    contact.m_fDepth = c.m_fDepth;
    contact.m_OtherVelocity = {0.0f, c.m_fSpeed, 0.0f};
    // The return value is false whether or not the part breaks, so the outcome has to be read from
    // the queue.
    EXPECT_FALSE(block->handleContact(contact, 1));
    // Instance 4 has a negative id; the test for that comes first, so the queue is not searched
    // for it.
    const std::int32_t id = block->getPartName(c.m_iIndex).m_iId;
    EXPECT_EQ(id >= 0 && block->getPendingDamage().count(id) == 1, c.m_bBreaks) << c.m_iIndex;
  }
  // Without another body nothing happens.
  contact.m_pOther = nullptr;
  // Part 3 survived its case above, and a depth of 1.0 is more than broke part 0. Only the missing
  // body can keep it out of the queue now.
  contact.m_pPart = shape->getInstance(3);
  contact.m_fDepth = 1.0f;
  block->handleContact(contact, 1);
  EXPECT_EQ(block->getPendingDamage().count(3), 0u);

  // Contact coefficients: a destructible part breaks with strength − 1.
  float pair[2] = {};
  block->getPartContactCoefficients(shape->getInstance(0), pair);
  // The configured strength of 0.5 less 1 gives −0.5. The roof, which is not destructible, keeps a
  // positive value below.
  EXPECT_EQ(pair[0], -0.5f);
  EXPECT_EQ(pair[1], 0.9f);
  block->getPartContactCoefficients(shape->getInstance(2), pair);
  EXPECT_EQ(pair[0], 0.1f);
}

// Each round repairs the mission object, links a fresh block and sends one command. The number of
// parts taken is checked in the queue, and again once the delay has passed.
TEST_F(BlockWorldTest, MissionCommand42DamagesOrRepairsRandomParts)
{
  struct SCase
  {
    // Passed on as the command's parameter.
    std::int32_t m_iB;
    std::size_t m_uDestroyed;
  };
  // t = 4 distinct parts: b = 1 takes (4 + 2) / 3 = 2, b = 2 twice that (all four).
  for (const SCase& c : {SCase{0, 1}, SCase{1, 2}, SCase{2, 4}})
  {
    // The levels have to be cleared before the block is made, because linking copies them;
    // otherwise parts destroyed in the last round would start out destroyed.
    for (int part = 0; part < 4; ++part)
      damageable(PLAIN_ID)->setDamageLevel(std::int16_t(part), 0.0f);
    CStaticBlock* block = makeBlock(PLAIN, PLAIN_ID);
    step(block);
    const SMissionCommand command = damageCommand(c.m_iB, true);
    block->onMissionCommand(0, &command);
    EXPECT_EQ(block->getPendingDamage().size(), c.m_uDestroyed) << c.m_iB;
    // Fifty steps leave every part standing, and the single step after them applies the whole
    // queue. The counter is still 0 at that point, so the second loop can go on adding to it.
    step(block, 50);
    std::size_t destroyed = 0;
    for (int part = 0; part < 4; ++part)
      destroyed += block->getPartLevel(part) == 1.0f ? 1 : 0;
    EXPECT_EQ(destroyed, 0u) << "not before the crash delay";
    step(block);
    for (int part = 0; part < 4; ++part)
      destroyed += block->getPartLevel(part) == 1.0f ? 1 : 0;
    EXPECT_EQ(destroyed, c.m_uDestroyed) << c.m_iB;
  }

  // The flag clear with b = 2 repairs every damaged part at once.
  damageable(PLAIN_ID)->setDamageLevel(3, 0.2f);
  // The block of the last round, which had all four parts destroyed. With part 3 now set to 0.2,
  // the repair meets both destroyed and lightly damaged parts.
  CStaticBlock* block = m_Blocks.back().get();
  const SMissionCommand repair = damageCommand(2, false);
  block->onMissionCommand(0, &repair);
  for (int part = 0; part < 4; ++part)
    EXPECT_EQ(block->getPartLevel(part), 0.0f) << part;
  // Events gather over the three rounds, so the sum covers them all: 1 + 2 + 4 = 7.
  EXPECT_EQ(eventsOf(MLE_KILL).size(), 1u + 2u + 4u) << "repairs raise no kills";

  // Other codes go to the body: 38 disables it.
  SMissionCommand disable;
  disable.m_iCommand = 38;
  block->onMissionCommand(0, &disable);
  EXPECT_FALSE(block->isEnabled());
}

// Health is worked out from the byte levels and only now and then, so a change in damage shows up
// some steps later.
TEST_F(BlockWorldTest, HealthFromTheLevelCopy)
{
  CStaticBlock* block = makeBlock(PLAIN, PLAIN_ID);
  step(block);
  EXPECT_EQ(getBodyHealth(block), 1.0f);
  EXPECT_TRUE(block->getInfoFlags() & CStaticBlock::INFO_HEALTHY);
  block->damagePart(0, -1.0f, -1, false, nullptr); // nothing to repair: no entry
  block->damagePart(0, 0.2f, -1, false, nullptr);
  step(block);
  EXPECT_EQ(getBodyHealth(block), 1.0f) << "at most one recomputation per 51 evaluations";
  step(block, 50);
  // 0.2 is stored as 51, so the loss is 1000 × 51 / 255 = 200 of 4000 in total, and health is
  // 0.95.
  EXPECT_NEAR(getBodyHealth(block), 1.0f - 1000.0f * 51.0f / 255.0f / 4000.0f, 1e-4f);
  // Half of the four parts destroyed: health 0, and the info flag goes.
  block->damagePart(1, 1.0f, -1, false, nullptr);
  block->damagePart(2, 1.0f, -1, false, nullptr);
  // By durability alone 0.45 would remain (1 − 0.05 − 0.5). Losing half of the parts overrides
  // that and gives 0. The 51 steps reach the next recomputation.
  step(block, 51);
  EXPECT_EQ(getBodyHealth(block), 0.0f);
  EXPECT_FALSE(block->getInfoFlags() & CStaticBlock::INFO_HEALTHY);
}

// With a single part, one destroyed part is already enough for health 0, so a wrong count of
// destroyed parts would show here at once.
TEST_F(BlockWorldTest, AOnePartBlockIsWholeAgainAfterARepair)
{
  CStaticBlock* shed = makeBlock(SHED, SHED_ID);
  step(shed);
  shed->damagePart(0, 1.0f, -1, false, nullptr);
  step(shed, 51);
  EXPECT_EQ(getBodyHealth(shed), 0.0f);
  shed->damagePart(0, -1.0f, -1, false, nullptr);
  // The entry remains after the repair with level 0. Health must therefore look at the level and
  // not at whether an entry exists.
  EXPECT_EQ(shed->getLevelCopy().at(0), 0);
  step(shed, 51);
  EXPECT_EQ(getBodyHealth(shed), 1.0f) << "a repaired entry is not a destroyed part";
}

// A bridge counts as broken with its first destroyed span. Later damage still changes the levels
// but is no longer logged.
TEST_F(BlockWorldTest, ABrokenBridgeHasNoHealthAndRaisesNoFurtherEvents)
{
  CStaticBlock* bridge = makeBlock(BRIDGE, BRIDGE_ID);
  step(bridge);
  bridge->damagePart(0, 0.6f, 11, true, nullptr);
  // The crash delay is 5 steps here, so the sixth applies the damage. The level byte is 0.6 × 255
  // = 153.
  step(bridge, 6);
  ASSERT_EQ(bridge->getLevelCopy().at(0), 153);
  EXPECT_EQ(partEvents(MLE_KILL), 1u);
  EXPECT_EQ(partEvents(MLE_DAMAGE), 1u);
  step(bridge);
  EXPECT_EQ(getBodyHealth(bridge), 0.0f) << "at once, not after the recomputation";
  bridge->damagePart(1, 1.0f, 11, true, nullptr);
  step(bridge, 6);
  // The second span does reach level 1; only its events are held back, as the unchanged counts
  // below show.
  EXPECT_EQ(bridge->getPartLevel(1), 1.0f);
  EXPECT_EQ(partEvents(MLE_KILL), 1u);
  EXPECT_EQ(partEvents(MLE_DAMAGE), 1u);
}

// The owner's state is packed and read by a replica, first whole and then cut short in the middle
// of a pair.
TEST_F(BlockWorldTest, AReplicaTakesTheStateAndStopsAtThePacketEnd)
{
  CStaticBlock* owner = makeBlock(PLAIN, PLAIN_ID);
  step(owner);
  owner->damagePart(0, 0.2f, -1, false, nullptr);
  owner->damagePart(3, 1.0f, -1, false, nullptr);
  // No step is needed before packing: damage given in this way is already in the owner's levels.
  std::vector<std::uint8_t> state = packState(owner);
  // Owner and replica share one mission object. Its levels are cleared so that the values found
  // later can only have come through the packet.
  damageable(PLAIN_ID)->setDamageLevel(0, 0.0f);
  damageable(PLAIN_ID)->setDamageLevel(3, 0.0f);

  // Made without a link; the mission object id in the packet supplies it.
  CStaticBlock* replica = makeBlock(PLAIN, 0, true);
  CNetPacket packet(SNetPacketHeader{}, state.data(), state.size());
  replica->unpackNetState(&packet);
  EXPECT_EQ(replica->getMissionObjectId(), PLAIN_ID);
  EXPECT_EQ(replica->getLevelCopy(), owner->getLevelCopy());
  EXPECT_EQ(damageable(PLAIN_ID)->getDamageLevel(3), 1.0f) << "the levels reach the mission";
  EXPECT_FALSE(present(replica, 3));

  // A count beyond the packet: the pairs that came, then nothing.
  const std::size_t head = CStaticBody::PLACEMENT_PACKET_SIZE;
  // Keeps the id and count (6 bytes), the whole first pair (5) and 2 bytes of the second pair's
  // part id.
  std::vector<std::uint8_t> cut(state.begin(), state.begin() + std::ptrdiff_t(head + 6 + 5 + 2));
  const std::int16_t claimed = 300;
  std::memcpy(cut.data() + head + 4, &claimed, 2);
  // The level byte of the first pair, changed so that reading this packet can be told from the
  // earlier one.
  cut[head + 10] = 40;
  CNetPacket shortPacket(SNetPacketHeader{}, cut.data(), cut.size());
  replica->unpackNetState(&shortPacket);
  EXPECT_EQ(replica->getLevelCopy().at(0), 40);
  // The pair for part 3 was cut off, yet its entry from the first packet is still there: pairs
  // that do not arrive leave the old levels alone.
  EXPECT_EQ(replica->getLevelCopy().size(), 2u);
}

TEST_F(BlockWorldTest, DisplayNameAndHitParts)
{
  CStaticBlock* block = makeBlock(WAREHOUSE, WAREHOUSE_ID);
  // The warehouse takes its name from object_name in its configuration. The plain block has no
  // such key and is named by the test.
  EXPECT_EQ(block->getSubObjectName(WAREHOUSE_ID, 3), "Warehouse[1201,3]");
  CStaticBlock* plain = makeBlock(PLAIN, PLAIN_ID);
  plain->setName("Store");
  EXPECT_EQ(plain->getSubObjectName(PLAIN_ID, 2), "Store[1202,2]");

  // A value no part has, so that a call which leaves the output alone can be recognised.
  std::int16_t part = -7;
  EXPECT_EQ(block->resolveHitPart(9, part), WAREHOUSE_ID);
  EXPECT_EQ(part, -7) << "no such part: the id alone";
  EXPECT_EQ(block->resolveHitPart(3, part), WAREHOUSE_ID);
  EXPECT_EQ(part, 3);
  EXPECT_EQ(block->resolveHitPart(4, part), WAREHOUSE_ID);
  // Index 4 is an existing part without an id. It overwrites the output with −1, unlike index 9,
  // which does not exist and leaves it untouched.
  EXPECT_EQ(part, -1);
  CStaticBlock* unlinked = makeBlock(PLAIN, 0);
  // Without a link there is no mission object to name, so the result is −1 even for a valid index.
  EXPECT_EQ(unlinked->resolveHitPart(0, part), -1);
}
} // namespace BlocksTest

namespace BlocksTest
{
TEST_F(BlockWorldTest, ProjectilesAndExplosionsDamageWhatTheirArmourDefeats)
{
  writeConfig("LuaScripts/WorldObjects/Shell.txt", "ArmorParameters = 200, 100, 800, 0\n");
  writeConfig("LuaScripts/WorldObjects/Blocks/strong.txt",
              "class_name = CStaticBlock\ncollisionbody = collision/warehouse.col\nBallisticsMaxDurability = 600\n");
  // Linked to the plain mission object, whose parts have a durability of 1000 each. That is above
  // the limit of 600 in this configuration, so a wall has to be defeated in one hit.
  CStaticBlock* block = makeBlock("LuaScripts/WorldObjects/Blocks/strong.txt", PLAIN_ID);
  step(block);
  const double point[3] = {100.0, 22.0, 100.0};
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  const float velocity[3] = {0.0f, -800.0f, 0.0f};
  const Collision::CAnimatedObject* shape = block->getMainShape();
  // 200 × (1 − shield 10 / 100) = 180: too little for a wall of 1000 over the limit of 600, and
  // 180 / 500 on the weak roof.
  block->processHit(11, "LuaScripts/WorldObjects/Shell.txt", shape->getInstance(0)->getNode(), point, normal,
                    velocity, 0);
  block->processHit(11, "LuaScripts/WorldObjects/Shell.txt", shape->getInstance(2)->getNode(), point, normal,
                    velocity, 0);
  EXPECT_EQ(block->getPendingDamage().count(0), 0u);
  ASSERT_EQ(block->getPendingDamage().count(2), 1u);
  // 180 / 500 = 0.36, waiting in the queue and not yet applied.
  EXPECT_NEAR(block->getPendingDamage().at(2).m_fAmount, 0.36f, 1e-5f);

  // A blast of 1000 at 0 m takes what its formula gives through the shield, over the durability.
  TVK::ArmorParameters blast[TVK::CBullet::ARMOR_PARAMETERS] = {{1000.0f, 100.0f, 1.0f, 0.0f}};
  // Holds a pointer to the array above, which has to live as long as the explosion is used.
  SExplosionInfo explosion;
  explosion.m_pBlastArmor = blast;
  const double centre[3] = {100.0, 22.0, 100.0};
  const Collision::CConvexInstance* wall = shape->getInstance(1);
  // The same point serves as blast centre and hit point, so the distance is 0. Wall 1 was not hit
  // by the shell, which leaves the queue entry to the blast alone.
  block->applyExplosion(&explosion, centre, 12, wall, centre, normal);
  ASSERT_EQ(block->getPendingDamage().count(1), 1u);
  EXPECT_GT(block->getPendingDamage().at(1).m_fAmount, 0.0f);
  EXPECT_EQ(block->getPendingDamage().at(1).m_iAttacker, 12);

  // Until linked, nothing reaches a block.
  CStaticBlock* unlinked = makeBlock(PLAIN, 0);
  unlinked->applyExplosion(&explosion, centre, 12, unlinked->getMainShape()->getInstance(1), centre, normal);
  unlinked->processHit(11, "LuaScripts/WorldObjects/Shell.txt", shape->getInstance(2)->getNode(), point, normal,
                       velocity, 0);
  EXPECT_TRUE(unlinked->getPendingDamage().empty());
}
} // namespace BlocksTest

namespace BlocksTest
{
// The configuration offers emitters of size 1 and 3.5. The part's reach, half the diagonal of its
// box, is √12 ≈ 3.46, which is nearest to the second.
TEST_F(BlockWorldTest, ADestroyedPartSpawnsTheEmitterClosestToItsSize)
{
  CStaticBlock* block = makeBlock("LuaScripts/WorldObjects/Blocks/smoky.txt", PLAIN_ID);
  step(block);
  // A 4 m box reaches 3.46 m from its centre: the 3.5 m emitter, where the part stands.
  const Collision::CConvexInstance* wall = block->getMainShape()->getInstance(1);
  // A factory that knows the emitter's class makes it.
  m_Factory->registerCreator("CStaticBody", new CNetCreator<CStaticBody>);
  // Counted after the block has been made, so the difference is what the damage alone creates.
  const std::size_t before = m_Factory->getObjectList().size();
  block->damagePart(1, 1.0f, 11, true, wall);
  // The emitter appears during the call, without waiting for the crash delay.
  ASSERT_EQ(m_Factory->getObjectList().size(), before + 1);
  auto* emitter = dynamic_cast<CStaticBody*>(m_Factory->getObjectList().back());
  ASSERT_NE(emitter, nullptr);
  EXPECT_STREQ(emitter->getConfigFileName(), "LuaScripts/WorldObjects/Smoke.txt");
  // Elements 12 and 14 of the matrix hold the X and Z position; the height is not compared.
  EXPECT_EQ(emitter->getPlacement().m_Matrix[12], wall->getWorldCentre().x);
  EXPECT_EQ(emitter->getPlacement().m_Matrix[14], wall->getWorldCentre().z);
  // The emitter was made by the factory and not by makeBlock, so the test takes it out of the
  // world itself.
  m_World.removeObject(emitter);
}
} // namespace BlocksTest
