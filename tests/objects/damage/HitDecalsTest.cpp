// Hit decals: the ring, the budget, the proximity rule, the shared set and its compact form.
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "objects/HitDecals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SimulationSystem;

namespace
{
const float ZERO[3] = {0.0f, 0.0f, 0.0f};
const float HIT_DECALS_UP[3] = {0.0f, 1.0f, 0.0f};
const float ALONG_X[3] = {1.0f, 0.0f, 0.0f};

// Each test starts with a fresh container that has decals enabled and no owning body. Tests add
// decals through addAt and look at the result through the shared set, or send a hand-built set
// through roundTrip to check the packet form without a container.
class HitDecalsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CFGREADER reader;
    reader.LoadFromText("EnabledDecals = 1\n");
    m_Decals.init(&reader, nullptr);
  }

  // A decal of that id at x (metres) along the x axis.
  void addAt(float x, std::uint16_t id = 1, float size = 0.2f)
  {
    const float position[3] = {x, 0.0f, 0.0f};
    // The normal and direction are the same for each call, so decals added here differ by
    // position, id and size alone. Whole-metre steps with the default size of 0.2 stay clear of
    // the proximity rule.
    m_Decals.addDecal(position, HIT_DECALS_UP, ALONG_X, nullptr, id, size, 0);
  }

  // The set written into a packet and read back.
  static decalSet roundTrip(const decalSet& set, int* bytes = nullptr)
  {
    CNetPacket packet(SNetPacketHeader{});
    packet.open();
    writeDecalSet(set, &packet);
    packet.close();
    if (bytes)
      *bytes = packet.size();
    // Reading starts where the packet stands, so it has to be closed and rewound after writing.
    packet.rewind();
    decalSet read;
    EXPECT_TRUE(readDecalSet(read, &packet));
    // Entries vary in length, so a reader that takes too few bytes would still return true;
    // nothing may be left over.
    EXPECT_EQ(packet.remaining(), 0);
    return read;
  }

  CDecalsContainer m_Decals;
};
} // namespace

TEST_F(HitDecalsTest, SixDecalsLeaveTheNewestFourInTheRing)
{
  for (int i = 0; i < 6; ++i)
    addAt(float(i), std::uint16_t(i));
  const CDecalSetHandle set = m_Decals.getDecalSet();
  // Decal i goes to slot i % 4: decals 4 and 5 overwrite slots 0 and 1, while 2 and 3 stay. The
  // count below is 6 because it covers overwritten decals too.
  const std::uint16_t ids[4] = {4, 5, 2, 3};
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_EQ(set->m_Entries[slot].m_Id, ids[slot]) << slot;
  EXPECT_EQ(m_Decals.getDecalCount(), 6);
  EXPECT_EQ(set->m_uChanges, 6);
  EXPECT_EQ(set->m_Entries[0].m_Reversed[1], -1.0f) << "the second vector negated";
}

TEST_F(HitDecalsTest, EveryChangeMakesANewSetAndOldHoldersKeepTheirs)
{
  addAt(0.0f);
  // Holding the handle must freeze what it shows: after the second add it still reports one change
  // and an empty slot 1.
  const CDecalSetHandle held = m_Decals.getDecalSet();
  addAt(1.0f);
  EXPECT_FALSE(m_Decals.getDecalSet() == held);
  EXPECT_EQ(held->m_uChanges, 1);
  EXPECT_EQ(held->m_Entries[1].m_Id, decalSet::EMPTY_ID);
}

TEST_F(HitDecalsTest, BudgetBySize)
{
  struct SCase
  {
    int m_iCount;
    float m_fSize;
    bool m_bTaken;
  };
  // The more decals a body has taken, the larger the next one must be. At 300 the limit lies
  // between 0.05 and 0.1, at 400 between 0.105 and 0.11, and at 512 even a size of 1.0 is refused.
  const SCase cases[] = {{300, 0.05f, false}, {300, 0.1f, true}, {400, 0.105f, false},
                         {400, 0.11f, true},  {255, 0.065f, true}, {512, 1.0f, false}};
  for (const SCase& c : cases)
  {
    CDecalsContainer decals;
    CFGREADER reader;
    reader.LoadFromText("EnabledDecals = 1\n");
    decals.init(&reader, nullptr);
    for (int i = 0; i < c.m_iCount; ++i)
    {
      // The filling decals are large and a metre apart, so neither the budget nor the proximity
      // rule drops one; the assertion on the count after the loop confirms it before the real case
      // is tried.
      const float position[3] = {float(i), 0.0f, 0.0f};
      decals.addDecal(position, HIT_DECALS_UP, ALONG_X, nullptr, 1, 1.0f, 0);
    }
    ASSERT_EQ(decals.getDecalCount(), c.m_iCount);
    // A hundred metres from the nearest decal, so a refusal can come from the budget alone.
    const float far[3] = {-100.0f, 0.0f, 0.0f};
    decals.addDecal(far, HIT_DECALS_UP, ALONG_X, nullptr, 1, c.m_fSize, 0);
    EXPECT_EQ(decals.getDecalCount(), c.m_iCount + (c.m_bTaken ? 1 : 0)) << c.m_iCount << " " << c.m_fSize;
  }
}

TEST_F(HitDecalsTest, NearDuplicatesOfTheSameIdAreRefused)
{
  addAt(0.0f, 7, 0.05f);
  addAt(0.04f, 7, 0.05f);
  EXPECT_EQ(m_Decals.getDecalCount(), 1);
  addAt(0.04f, 8, 0.05f);
  EXPECT_EQ(m_Decals.getDecalCount(), 2);
  // This is 0.06 from the first decal of id 7, beyond the size of 0.05, and so is taken. It is
  // just 0.02 from the refused one at 0.04, which shows that a refused decal leaves no trace, and
  // 0.02 from id 8, which does not count against it.
  addAt(0.06f, 7, 0.05f);
  EXPECT_EQ(m_Decals.getDecalCount(), 3);
}

TEST_F(HitDecalsTest, DisabledDecalsAreDropped)
{
  // Without init the container stays disabled, so the add is dropped before a set is ever made.
  CDecalsContainer decals;
  const float position[3] = {0.0f, 0.0f, 0.0f};
  decals.addDecal(position, HIT_DECALS_UP, ALONG_X, nullptr, 1, 0.2f, 0);
  EXPECT_EQ(decals.getDecalCount(), 0);
  EXPECT_FALSE(decals.acknowledgeChange(true)) << "no set";
}

TEST_F(HitDecalsTest, AClearKeepsTheChangeCounterAndCountsTheClear)
{
  for (int i = 0; i < 10; ++i)
    addAt(float(i));
  // Passing true marks the change as seen, so a second call reports nothing new. Passing false
  // just asks: after the clear, the call with false leaves the change pending for the next call
  // with true.
  EXPECT_TRUE(m_Decals.acknowledgeChange(true));
  EXPECT_FALSE(m_Decals.acknowledgeChange(true));
  m_Decals.clearDecals();
  const CDecalSetHandle set = m_Decals.getDecalSet();
  EXPECT_EQ(set->m_uChanges, 10);
  EXPECT_EQ(set->m_uClears, 1);
  EXPECT_FALSE(m_Decals.hasDecals());
  EXPECT_EQ(m_Decals.getDecalCount(), 0);
  // Ten adds leave the index at 10 % 4 = 2, and the clear does not rewind it.
  EXPECT_EQ(m_Decals.getRingIndex(), 2) << "the ring stays where it was";
  EXPECT_TRUE(m_Decals.acknowledgeChange(false));
  EXPECT_TRUE(m_Decals.acknowledgeChange(true));
  EXPECT_FALSE(m_Decals.acknowledgeChange(false));
}

TEST_F(HitDecalsTest, CompactFormBytesAndRounding)
{
  decalSet set;
  set.m_uChanges = 3;
  set.m_uClears = 1;
  // Slot 0 is left empty on purpose: empty slots are not written, so this entry becomes the first
  // one on reading.
  decalSet::SEntry& tiny = set.m_Entries[1];
  tiny.m_Id = 0x0102;
  tiny.m_Material = 9;
  tiny.m_fSize = 0.004f;
  tiny.m_Position[0] = 1.0f;
  tiny.m_Reversed[1] = -1.0f;
  tiny.m_Stretch[0] = 1.0f;
  CNetPacket packet(SNetPacketHeader{});
  packet.open();
  writeDecalSet(set, &packet);
  packet.close();
  // Three bytes of head (changes, clears, entry count), four per entry (id low byte first, size,
  // material), then four per axis: two for position and one each for the reversed and stretch
  // vectors.
  ASSERT_EQ(packet.size(), 3 + 4 + 3 * 4);
  const std::uint8_t* b = packet.data();
  // The size travels in hundredths: 0.004 would be 0.4, yet it is sent as 1 so that the decal does
  // not shrink to nothing.
  EXPECT_EQ(std::vector<std::uint8_t>(b, b + 7), (std::vector<std::uint8_t>{3, 1, 1, 0x02, 0x01, 1, 9}));
  // x: position 200 (0x00C8), reversed 0, stretch 32.
  EXPECT_EQ(std::vector<std::uint8_t>(b + 7, b + 11), (std::vector<std::uint8_t>{0xC8, 0x00, 0, 32}));
  EXPECT_EQ(b[13], 0x81) << "y reversed −127";

  // 150 hundredths exceed the largest size the byte carries, so 1.27 comes back. The non-zero
  // optional vector adds one byte to each axis, giving 22 bytes in place of 19.
  tiny.m_fSize = 1.5f;
  tiny.m_Optional[2] = 1.0f;
  int bytes = 0;
  const decalSet read = roundTrip(set, &bytes);
  EXPECT_EQ(bytes, 3 + 4 + 3 * 5);
  EXPECT_FLOAT_EQ(read.m_Entries[0].m_fSize, 1.27f);
  EXPECT_EQ(read.m_Entries[0].m_Optional[2], 1.0f);
  EXPECT_EQ(read.m_Entries[0].m_Id, 0x0102) << "entries close up in order";
  EXPECT_EQ(read.m_Entries[1].m_Id, decalSet::EMPTY_ID);
  EXPECT_EQ(read.m_uChanges, 3);
  EXPECT_EQ(read.m_uClears, 1);
}

TEST_F(HitDecalsTest, StretchedVectorsKeepTheirLengthNearUnitOnesAreNormalised)
{
  struct SCase
  {
    float m_fLength;
    float m_fRead;
  };
  // Stretch is sent in steps of 1/32. 2.5 is exactly 80 steps and comes back unchanged; 1.04 is
  // 33.28 steps, close enough to unit length to be read as 1.0.
  const SCase cases[] = {{2.5f, 2.5f}, {1.04f, 1.0f}, {1.0f, 1.0f}};
  for (const SCase& c : cases)
  {
    decalSet set;
    set.m_Entries[0].m_Id = 1;
    set.m_Entries[0].m_fSize = 0.1f;
    set.m_Entries[0].m_Stretch[2] = c.m_fLength;
    // 0.6 is 76.2 steps of 1/127, so the sent vector is slightly off unit length and the reader
    // has to normalise it.
    set.m_Entries[0].m_Reversed[0] = 0.6f;
    set.m_Entries[0].m_Reversed[1] = 0.8f;
    const decalSet read = roundTrip(set);
    EXPECT_FLOAT_EQ(read.m_Entries[0].m_Stretch[2], c.m_fRead) << c.m_fLength;
    const float* r = read.m_Entries[0].m_Reversed;
    EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1.0f, 1e-6f);
  }
}

TEST_F(HitDecalsTest, APeersSurplusEntriesAreReadAndDropped)
{
  CNetPacket packet(SNetPacketHeader{});
  packet.open();
  // One change, no clears and six entries, two more than the ring holds.
  const std::uint8_t head[3] = {1, 0, 6};
  packet.add(3, head);
  for (std::uint16_t id = 10; id < 16; ++id)
  {
    // Sixteen bytes is an entry without the optional vector: four bytes of id, size and material,
    // then three axes of four.
    const std::uint8_t entry[16] = {std::uint8_t(id), 0, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    packet.add(16, entry);
  }
  const std::uint8_t after = 0xAB;
  packet.add(1, &after);
  packet.close();
  packet.rewind();
  decalSet read;
  ASSERT_TRUE(readDecalSet(read, &packet));
  // Ids 10 to 13 fill the four slots; 14 and 15 must still be consumed, or the next field would be
  // read from the middle of an entry.
  EXPECT_EQ(read.m_Entries[3].m_Id, 13);
  std::uint8_t next = 0;
  ASSERT_TRUE(packet.take(1, &next));
  EXPECT_EQ(next, 0xAB) << "the field after the set is in step";

  // The head promises six entries but the packet ends there, so the read must fail instead of
  // returning a partial set as good.
  CNetPacket cut(SNetPacketHeader{});
  cut.open();
  cut.add(3, head);
  cut.close();
  cut.rewind();
  EXPECT_FALSE(readDecalSet(read, &cut));
}

TEST_F(HitDecalsTest, AReceivedSetReplacesOnlyOnChangedCounters)
{
  addAt(0.0f);
  const CDecalSetHandle own = m_Decals.getDecalSet();
  decalSet same = *own;
  // The counters still match, so the altered id is ignored and the container keeps the very same
  // set. Raising the clear counter alone is then enough to have it replaced.
  same.m_Entries[0].m_Id = 99;
  m_Decals.receiveDecalSet(same);
  EXPECT_TRUE(m_Decals.getDecalSet() == own);
  same.m_uClears = 1;
  m_Decals.receiveDecalSet(same);
  EXPECT_EQ(m_Decals.getDecalSet()->m_Entries[0].m_Id, 99);
}
