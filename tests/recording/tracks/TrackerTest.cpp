// Trackers: the body state block, channels and their differences, the mission block, and a
// recorded run read back into replay trackers.
#include "TrackWorld.h"

#include "interfaces/common/CfgPool.h"
#include "mission/GameMission.h"
#include "recording/Encoder.h"
#include "recording/tracks/MissionTracker.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
// Offset of the state block's flags word in an update.
constexpr std::size_t STATE_FLAGS = 4;

class Trackers : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_World.join(&m_Body);
    m_World.onThread([&] { ASSERT_TRUE(m_Factory.open(m_Dir.file("t.trk").c_str(), false)); });
  }
  void TearDown() override
  {
    m_World.onThread([&] { m_Factory.close(); });
    m_World.leave(&m_Body);
    m_World.terminate();
  }
  CRecorder* bodies() { return m_Factory.getRecorders()[0]; }
  // The next tick's update of the tracker: its bytes, empty when it wrote nothing.
  std::vector<std::uint8_t> update(CObjectTracker& tracker)
  {
    std::vector<std::uint8_t> bytes;
    m_World.onThread([&] {
      m_Factory.tick();
      CMemStream stream;
      if (tracker.writeUpdate(stream) != 0)
        bytes.assign(stream.GetDataPointer(), stream.GetDataPointer() + stream.GetSize());
    });
    return bytes;
  }
  // One tick of a writing tracker's samples, read by the reading one; the update's bytes.
  template <class TTracker>
  std::vector<std::uint8_t> carry(TTracker& writer, TTracker& reader, std::vector<std::int32_t> narrow,
                                  std::vector<std::int32_t> wide)
  {
    writer.m_Sample[0] = std::move(narrow);
    writer.m_Sample[1] = std::move(wide);
    std::vector<std::uint8_t> bytes = update(writer);
    m_World.onThread([&] {
      CTrackReader in(bytes.data(), std::int32_t(bytes.size()));
      EXPECT_TRUE(bytes.empty() || reader.readUpdate(in));
    });
    return bytes;
  }
  std::uint16_t flagsOf(const std::vector<std::uint8_t>& bytes) { return fieldAt<std::uint16_t>(bytes, STATE_FLAGS); }

  CTempDir m_Dir;
  CTrackTestWorld m_World;
  CRecorderFactorySim m_Factory{&m_World};
  CTestBody m_Body{0x101, &m_World};
};

// A tracker of two test channels: key 0 of width 1 every tick, key 1 of width 2 every third.
class CChannelTracker : public CObjectTracker
{
public:
  using CObjectTracker::CObjectTracker;
  void addChannels() override
  {
    addChannel(0, 1, 1);
    addChannel(1, 2, 3);
  }
  void sampleChannel(std::int8_t key, CQuickVector<std::int32_t>& values) override
  {
    for (std::int32_t value : m_Sample[key])
      values.push_back(value);
  }
  void applyChannel(std::int8_t key, const CQuickVector<std::int32_t>& values) override
  {
    m_Applied[key].assign(values.begin(), values.end());
    ++m_iApplied[key];
  }
  STrackerInit* getInitRecord() override { return nullptr; }

  std::vector<std::int32_t> m_Sample[2];
  std::vector<std::int32_t> m_Applied[2];
  int m_iApplied[2] = {};
};

std::vector<std::int32_t> valuesOf(const STrackChannel* channel)
{
  return channel ? std::vector<std::int32_t>(channel->m_Values.begin(), channel->m_Values.end())
                 : std::vector<std::int32_t>{};
}
} // namespace

TEST(TrackPacking, TheUnitQuaternionPacksAsZeroAndAHighWord)
{
  const float identity[4] = {0, 0, 0, 1};
  std::uint32_t words[2];
  CPhysicsTracker::packOrientation(identity, words);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0x7FFF0000u);
  const float negative[4] = {-1, 0.5f, 2, 0};
  CPhysicsTracker::packOrientation(negative, words);
  EXPECT_EQ(words[0], 0x3FFF8001u);
  EXPECT_EQ(words[1], 0x00007FFFu);
}

TEST_F(Trackers, ABodyAtRestWritesNothingAfterItsFirstTick)
{
  CPhysicsTracker tracker(bodies(), m_Body.getId());
  m_World.onThread([&] { tracker.init(nullptr); });
  const std::vector<std::uint8_t> first = update(tracker);
  ASSERT_FALSE(first.empty());
  // The orientation and the shape radius differ from the tracker's start values.
  EXPECT_EQ(flagsOf(first), CPhysicsTracker::BODY_ORIENTATION | CPhysicsTracker::BODY_OUT);
  EXPECT_TRUE(update(tracker).empty());
  EXPECT_TRUE(update(tracker).empty());
}

TEST_F(Trackers, MovesGoAsDeltasOrAbsolutePositions)
{
  CPhysicsTracker tracker(bodies(), m_Body.getId());
  m_World.onThread([&] { tracker.init(nullptr); });
  update(tracker);
  const struct
  {
    const char* m_sCase;
    double m_X;
    std::int32_t m_iUpdateCount;
    std::uint16_t m_uBits;
  } cases[] = {
    {"small move", 0.01, 1, CPhysicsTracker::BODY_DELTA},
    {"jump", 20.0, 1, CPhysicsTracker::BODY_POSITION},
    {"small move on a 50th update", 20.01, 50, CPhysicsTracker::BODY_POSITION},
    {"under half a unit", 20.01 + 0.0001, 3, 0},
  };
  for (const auto& c : cases)
  {
    m_Body.place(c.m_X, 0, 0);
    m_Body.setUpdateCount(c.m_iUpdateCount);
    const std::vector<std::uint8_t> bytes = update(tracker);
    EXPECT_EQ(bytes.empty() ? 0 : flagsOf(bytes), c.m_uBits) << c.m_sCase;
  }
  // The writer keeps the position the reader has, so slow moves add up to a delta.
  m_Body.place(20.01 + 0.0002, 0, 0);
  EXPECT_EQ(flagsOf(update(tracker)), CPhysicsTracker::BODY_DELTA);
}

TEST_F(Trackers, ChannelsCarryWrappedDifferencesAndKeepValuesBetweenSamples)
{
  CChannelTracker writer(bodies(), -1);
  CChannelTracker reader(bodies(), -1);
  m_World.onThread([&] {
    writer.init(nullptr);
    reader.init(nullptr);
  });
  auto step = [&](std::vector<std::int32_t> narrow, std::vector<std::int32_t> wide) {
    return carry(writer, reader, std::move(narrow), std::move(wide));
  };
  step({250}, {1000, 2000});
  EXPECT_EQ(reader.m_Applied[0], (std::vector<std::int32_t>{250}));
  EXPECT_EQ(reader.m_Applied[1], (std::vector<std::int32_t>{1000, 2000}));

  // Tick 2: 250 to 3 travels as 9 (mod 256); channel 1 is not due and keeps its values.
  const std::vector<std::uint8_t> bytes = step({3}, {7});
  ASSERT_GE(bytes.size(), 9u);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[5], 0);
  CEncoderFELICS<std::uint8_t, unsigned short> coder;
  ASSERT_TRUE(coder.open(bytes.data() + 8, fieldAt<std::uint16_t>(bytes, 6)));
  std::uint8_t difference = 0;
  EXPECT_EQ(coder.decode(&difference, 1), 1u);
  EXPECT_EQ(difference, 9);
  EXPECT_EQ(reader.m_Applied[0], (std::vector<std::int32_t>{3}));
  EXPECT_EQ(reader.m_iApplied[1], 1);
  EXPECT_EQ(valuesOf(reader.findChannel(1)), (std::vector<std::int32_t>{1000, 2000}));

  // Tick 3 keeps channel 1 too; tick 4 samples it empty, which the reader applies.
  step({3}, {7});
  EXPECT_EQ(valuesOf(reader.findChannel(1)), (std::vector<std::int32_t>{1000, 2000}));
  step({4}, {});
  EXPECT_EQ(reader.m_iApplied[1], 2);
  EXPECT_TRUE(reader.m_Applied[1].empty());
  // A longer list carries its extra element unchanged; a shorter one drops the tail.
  step({4, 77}, {});
  EXPECT_EQ(reader.m_Applied[0], (std::vector<std::int32_t>{4, 77}));
  step({5}, {});
  EXPECT_EQ(reader.m_Applied[0], (std::vector<std::int32_t>{5}));
}

TEST_F(Trackers, AnUnchangedListCodesAsZeroDifferencesAndReadsBackWhole)
{
  CChannelTracker writer(bodies(), -1);
  CChannelTracker reader(bodies(), -1);
  m_World.onThread([&] {
    writer.init(nullptr);
    reader.init(nullptr);
  });
  for (std::size_t length : {1u, 3u, 64u, 65u})
  {
    std::vector<std::int32_t> list(length);
    for (std::size_t i = 0; i < length; ++i)
      list[i] = std::int32_t(i * 3 + 1);
    carry(writer, reader, list, {});
    const std::vector<std::uint8_t> bytes = carry(writer, reader, list, {});
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 0);
    const std::vector<std::uint8_t> zeros(length);
    std::vector<std::uint8_t> code(CEncoderFELICS<std::uint8_t, unsigned short>::packBound(std::uint32_t(length)));
    const auto size = std::size_t(
      (CEncoderFELICS<std::uint8_t, unsigned short>::pack(zeros.data(), std::uint32_t(length), code.data()) + 7) / 8);
    ASSERT_EQ(fieldAt<std::uint16_t>(bytes, 6), size);
    EXPECT_TRUE(std::equal(code.begin(), code.begin() + std::ptrdiff_t(size), bytes.begin() + 8)) << length;
    EXPECT_EQ(reader.m_Applied[0], list);
  }
}

TEST_F(Trackers, AQuietMissionTickWritesItsFlagsAndTheTimeOnly)
{
  CGameMission mission(0x170, 0, &m_World);
  m_World.join(&mission);
  CMissionTracker tracker(m_Factory.getRecorders()[1], mission.getId());
  m_World.onThread([&] {
    tracker.init(nullptr);
    CMemStream stream;
    EXPECT_EQ(tracker.writeState(stream), 0);
    ASSERT_EQ(stream.GetSize(), 5);
    EXPECT_EQ(stream.GetDataPointer()[0], 0);
    EXPECT_EQ(tracker.getStateCount(), 1);
    // A message the mission posted for the track goes out in the next block.
    mission.PostOutMessage(77, "ab", 2, 5, 6);
    stream.Close();
    EXPECT_EQ(tracker.writeState(stream), 5 + 2 + 16 + 2);
    EXPECT_EQ(stream.GetDataPointer()[0], CMissionTracker::MISSION_MESSAGES);
    EXPECT_EQ(fieldAt<std::uint16_t>({stream.GetDataPointer(), stream.GetDataPointer() + 3}, 1), 1);
  });
  m_World.leave(&mission);
}

TEST_F(Trackers, LongListsRoundTripAndEmptiedOrOversizedOnesEmptyTheReadersToo)
{
  CChannelTracker writer(bodies(), -1);
  CChannelTracker reader(bodies(), -1);
  m_World.onThread([&] {
    writer.init(nullptr);
    reader.init(nullptr);
  });
  std::vector<std::int32_t> list(300);
  for (std::size_t i = 0; i < list.size(); ++i)
    list[i] = std::int32_t(i * 37 % 256);
  carry(writer, reader, list, {});
  EXPECT_EQ(reader.m_Applied[0], list);
  // Steps of half the byte's range cost 22 bits each: 30,000 of them pass the record's 65,535 bytes.
  std::vector<std::int32_t> tooLong(30000);
  for (std::size_t i = 0; i < tooLong.size(); ++i)
    tooLong[i] = std::int32_t(i % 2 * 128);
  carry(writer, reader, tooLong, {});
  EXPECT_TRUE(reader.m_Applied[0].empty());
  EXPECT_TRUE(valuesOf(writer.findChannel(0)).empty());
  EXPECT_TRUE(valuesOf(reader.findChannel(0)).empty());
  // The next list is coded against the emptied one on both sides.
  carry(writer, reader, list, {});
  EXPECT_EQ(reader.m_Applied[0], list);
  // A list that empties while nothing else changed still reaches the reader.
  EXPECT_FALSE(carry(writer, reader, {}, {}).empty());
  EXPECT_TRUE(reader.m_Applied[0].empty());
  EXPECT_TRUE(carry(writer, reader, {}, {}).empty());
}
