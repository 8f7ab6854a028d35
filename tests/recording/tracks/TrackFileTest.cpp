// The track file: headers, the tick records and their chunks, playback bounds, and the names
// and size limit of recordings.
#include "TrackWorld.h"

#include "effects/batch/BatchFactory.h"
#include "objects/GameObjectFactory.h"
#include "recording/tracks/HandlerTracker.h"
#include "recording/tracks/ObjectTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackRecorders.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
// Offset of the first tick in a world track: the size field's own 4 bytes plus the 164 bytes it
// announces.
constexpr std::size_t DATA = 168;

// Fixture with a running world, a world-track factory and a camera-track factory. The world is
// declared before the factories, bodies and batch that point to it, so it is destroyed after them.
class TrackFile : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f)); }
  void TearDown() override
  {
    // Both factories close on the world's thread before any object leaves, so tearing down adds
    // nothing to a recording.
    m_World.onThread([&] {
      m_Factory.close();
      m_Cameras.close();
    });
    // A test may already have taken a body out of the world while m_Bodies still owns it.
    for (auto& body : m_Bodies)
      if (m_World.getObject(body->getId()))
        m_World.leave(body.get());
    // Set only by the handler test, which resets it again when it runs to its end.
    if (m_Batch)
      m_World.leave(m_Batch.get());
    m_World.terminate();
  }

  CTestBody* addBody(std::int32_t gid)
  {
    // The fixture owns the body. The returned pointer stays valid when the vector grows, because
    // only the owning pointers move.
    m_Bodies.push_back(std::make_unique<CTestBody>(gid, &m_World));
    m_World.join(m_Bodies.back().get());
    return m_Bodies.back().get();
  }
  // Opens a recording, runs ticks and closes it; the file's bytes and the tick starts.
  std::vector<std::uint8_t> record(int ticks, std::vector<std::int32_t>* starts = nullptr,
                                   const std::function<void(int)>& between = nullptr)
  {
    // Each call writes over the same file, so a test that needs an earlier recording must keep the
    // returned bytes.
    const std::string path = m_Dir.file("t.trk");
    m_World.onThread([&] {
      ASSERT_TRUE(m_Factory.open(path.c_str(), false));
      for (int t = 1; t <= ticks; ++t)
      {
        // Runs before the position is taken, so starts[t - 1] is the offset in the returned bytes
        // where tick t begins.
        if (between)
          between(t);
        if (starts)
          starts->push_back(m_Factory.tell());
        EXPECT_TRUE(m_Factory.tick());
      }
      m_Factory.close();
    });
    // Read only after the close, so that the bytes are those of the finished file.
    return readAll(path);
  }
  bool openForReading(const std::vector<std::uint8_t>& bytes)
  {
    // Callers may come here with an earlier playback still open. The header test expects a refused
    // file to leave the factory closed, even right after one that opened.
    writeAll(m_Dir.file("r.trk"), bytes);
    bool opened = false;
    m_World.onThread([&] { opened = m_Factory.open(m_Dir.file("r.trk").c_str(), true); });
    return opened;
  }

  CTempDir m_Dir;
  CTrackTestWorld m_World;
  CRecorderFactorySim m_Factory{&m_World};
  CRecorderFactoryCameras m_Cameras{&m_World};
  std::vector<std::unique_ptr<CTestBody>> m_Bodies;
  std::unique_ptr<CBatchFactory> m_Batch;
};
} // namespace

TEST_F(TrackFile, ARecordingWithoutTicksClosesIntoItsHeader)
{
  const std::vector<std::uint8_t> bytes = record(0);
  ASSERT_EQ(bytes.size(), DATA);
  // The size does not count its own field: 164 + 4 = 168, the offset stored at byte 16.
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 0), 164u);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 4), 12u);
  // The tick count, which is also where playback stops.
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 8), 0u);
  EXPECT_EQ(fieldAt<std::uint8_t>(bytes, 12), 3u);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 16), 168u);
  EXPECT_EQ(fieldAt<std::uint8_t>(bytes, 20), 1u);
  // Without a mission object the rest of the header stays zero.
  for (std::size_t i = 21; i < DATA; ++i)
    ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(TrackFile, HeadersThatAreNotWorldTracksAreRefused)
{
  std::vector<std::uint8_t> good = record(0);
  struct
  {
    // Each case changes a copy of the good header and says whether it may still open. Setting b[0]
    // alone changes the whole size, since 164 fits in the lowest byte. The memcpy lengths leave
    // out the terminator: the zeros already in the header end the name. The case with 128 letters
    // leaves no such zero in the name field.
    const char* m_sCase;
    std::function<void(std::vector<std::uint8_t>&)> m_Change;
    bool m_bOpens;
  } cases[] = {
    {"as written", [](auto&) {}, true},
    {"size 165", [](auto& b) { b[0] = 165; }, false},
    {"negative size", [](auto& b) { std::memset(b.data(), 0xFF, 4); }, false},
    {"size 16, version 12", [](auto& b) { b[0] = 16; }, true},
    {"size 16, version 11", [](auto& b) { b[0] = 16, b[4] = 11; }, false},
    {"more recorders", [](auto& b) { b[12] = 4; }, false},
    {"short header", [](auto& b) { b.resize(100); }, false},
    {"mission in a folder", [](auto& b) { std::memcpy(b.data() + 21, "a/b.mission", 11); }, false},
    {"mission above", [](auto& b) { std::memcpy(b.data() + 21, "..mission", 9); }, false},
    {"mission backslash", [](auto& b) { std::memcpy(b.data() + 21, "a\\b", 3); }, false},
    {"name without end", [](auto& b) { std::memset(b.data() + 21, 'a', 128); }, false},
    {"plain name", [](auto& b) { std::memcpy(b.data() + 21, "x.mission", 9); }, true},
  };
  for (const auto& c : cases)
  {
    std::vector<std::uint8_t> bytes = good;
    c.m_Change(bytes);
    EXPECT_EQ(openForReading(bytes), c.m_bOpens) << c.m_sCase;
    // A refused file must not leave the factory open, nor keep the playback of the case before it.
    EXPECT_EQ(m_Factory.isOpen(), c.m_bOpens) << c.m_sCase;
  }
}

TEST_F(TrackFile, PlaybackStopsAtTheTickCountAndRewindsToTickOne)
{
  addBody(0x101)->place(1, 2, 3);
  const std::vector<std::uint8_t> bytes = record(3);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 8), 3u);
  ASSERT_TRUE(openForReading(bytes));
  m_World.onThread([&] {
    for (int t = 1; t <= 3; ++t)
      EXPECT_TRUE(m_Factory.tick()) << t;
    // The refused fourth tick must move neither the read position nor the tick count.
    const std::int32_t end = m_Factory.tell();
    EXPECT_FALSE(m_Factory.tick());
    EXPECT_EQ(m_Factory.tell(), end);
    EXPECT_EQ(m_Factory.getTick(), 3);
    CRecorder* bodies = m_Factory.getRecorders()[0];
    EXPECT_EQ(bodies->getReplayTrackers().size(), 1u);
    // Rewinding drops the replay objects and the tick count but keeps the number of recorded
    // ticks. The next tick builds the body again from its creation in tick 1.
    m_Factory.rewind();
    EXPECT_EQ(m_Factory.getTick(), 0);
    EXPECT_EQ(m_Factory.getRecordedTicks(), 3);
    EXPECT_TRUE(bodies->getReplayTrackers().empty());
    EXPECT_TRUE(m_Factory.tick());
    EXPECT_EQ(bodies->getReplayTrackers().count(0x101), 1u);
  });
}

TEST_F(TrackFile, ABrokenOrCutChunkEndsThePlayback)
{
  CTestBody* body = addBody(0x101);
  body->place(1, 2, 3);
  std::vector<std::int32_t> starts;
  // The body moves on tick 2, which gives that tick an update.
  const std::vector<std::uint8_t> bytes = record(3, &starts, [&](int tick) { body->place(1, 2, 3.0 + tick); });
  struct
  {
    const char* m_sCase;
    std::function<void(std::vector<std::uint8_t>&)> m_Change;
  } cases[] = {
    {"unknown chunk flag", [&](auto& b) { b[std::size_t(starts[1]) + 1] |= 0x08; }},
    {"cut inside tick 2", [&](auto& b) { b.resize(std::size_t(starts[1]) + 3); }},
    {"update longer than the file", [&](auto& b) {
       // Tick 2's updated section of the body: count 1, id, then the length.
       std::memset(b.data() + starts[1] + 8, 0x7F, 4);
     }},
  };
  for (const auto& c : cases)
  {
    std::vector<std::uint8_t> broken = bytes;
    c.m_Change(broken);
    ASSERT_TRUE(openForReading(broken)) << c.m_sCase;
    m_World.onThread([&] {
      EXPECT_TRUE(m_Factory.tick()) << c.m_sCase;
      EXPECT_FALSE(m_Factory.tick()) << c.m_sCase;
      // The failure lasts: another tick does not try to read on from the middle of the damaged
      // chunk.
      EXPECT_FALSE(m_Factory.tick()) << c.m_sCase;
      // A rewind plays the sound first tick again.
      m_Factory.rewind();
      EXPECT_TRUE(m_Factory.tick()) << c.m_sCase;
    });
  }
}

TEST_F(TrackFile, ClosedAndWritingFactoriesNeitherTickNorRewind)
{
  m_World.onThread([&] {
    EXPECT_FALSE(m_Factory.tick());
    // On a closed factory this does nothing, and while writing it leaves the count at 1: a
    // recording cannot be wound back over itself.
    m_Factory.rewind();
    EXPECT_EQ(m_Factory.getTick(), 0);
    ASSERT_TRUE(m_Factory.open(m_Dir.file("w.trk").c_str(), false));
    EXPECT_TRUE(m_Factory.tick());
    m_Factory.rewind();
    EXPECT_EQ(m_Factory.getTick(), 1);
    EXPECT_GT(m_Factory.getWrittenSize(), std::int64_t(DATA));
  });
  // Without a world the file still opens, but there is nothing to record, so the tick reports
  // failure.
  CRecorderFactorySim worldless(nullptr);
  ASSERT_TRUE(worldless.open(m_Dir.file("n.trk").c_str(), false));
  EXPECT_FALSE(worldless.tick());
}

TEST_F(TrackFile, TheCameraTrackPlaysOneTickAhead)
{
  const std::string path = m_Dir.file("camera.tc");
  m_World.onThread([&] {
    ASSERT_TRUE(m_Cameras.open(path.c_str(), false));
    for (int t = 0; t < 3; ++t)
      EXPECT_TRUE(m_Cameras.tick());
    m_Cameras.close();
  });
  const std::vector<std::uint8_t> bytes = readAll(path);
  ASSERT_GT(bytes.size(), 20u);
  // The camera header is the short one: 16 bytes after the size field, so the data starts at byte
  // 20.
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 0), 16u);
  EXPECT_EQ(fieldAt<std::uint8_t>(bytes, 12), 1u) << "the camera recorder";
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 4), 0u);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 8), 3u);
  EXPECT_EQ(fieldAt<std::uint32_t>(bytes, 16), 20u);
  m_World.onThread([&] {
    ASSERT_TRUE(m_Cameras.open(path.c_str(), true));
    // The first playback tick already brings the count to 2, so three recorded ticks allow two
    // successful calls and the third fails.
    EXPECT_TRUE(m_Cameras.tick());
    EXPECT_EQ(m_Cameras.getTick(), 2);
    EXPECT_TRUE(m_Cameras.tick());
    EXPECT_EQ(m_Cameras.getTick(), 3);
    EXPECT_FALSE(m_Cameras.tick());
  });
}

TEST_F(TrackFile, AnEmptyWorldWritesAMarkerAndNoFlagsPerRecorder)
{
  const std::vector<std::uint8_t> bytes = record(1);
  // Each of the three recorders writes a marker byte and a flags byte, even with nothing to say.
  ASSERT_EQ(bytes.size(), DATA + 6);
  for (std::size_t i = DATA; i < bytes.size(); ++i)
    EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(TrackFile, ChunksNameRemovalsCreationsAndOnlyTheUpdatesWritten)
{
  CTestBody* first = addBody(0x101);
  CTestBody* second = nullptr;
  std::vector<std::int32_t> starts;
  const std::vector<std::uint8_t> bytes = record(4, &starts, [&](int tick) {
    if (tick == 4)
    {
      // One body leaves and another comes in the same tick.
      m_Factory.onObjectRemoved(first->getId());
      m_World.leave(first);
      second = addBody(0x102);
    }
  });
  ASSERT_EQ(starts.size(), 4u);
  // Tick 1: created and updated sections.
  std::size_t at = std::size_t(starts[0]);
  // The layout is a marker, the flags and then the sections. The created section starts with a
  // two-byte count at +2, and its first id is at +4.
  EXPECT_EQ(bytes[at], 0);
  EXPECT_EQ(bytes[at + 1], CRecorder::CHUNK_CREATED | CRecorder::CHUNK_UPDATED);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 2), 1);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, at + 4), 0x101);
  // Tick 3: the body rests and its channels are due but empty: the section counts no entry.
  at = std::size_t(starts[2]);
  // The updated flag stays set although no object has anything to write; a reader must accept a
  // section with count 0.
  EXPECT_EQ(bytes[at + 1], CRecorder::CHUNK_UPDATED);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 2), 0);
  // Tick 4: the removal, the new body only, and its update.
  at = std::size_t(starts[3]);
  // The three sections follow in the order removed, created, updated. The removed one has its
  // count at +2 and one id at +4, so the created one starts at +8.
  EXPECT_EQ(bytes[at + 1], 7);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 2), 1);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, at + 4), 0x101);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 8), 1);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, at + 10), 0x102);
  // A created entry is an id, a two-byte length and the record. Here the length is at +14 and the
  // record at +16, so the updated section starts right behind that record.
  const std::size_t record = fieldAt<std::uint16_t>(bytes, at + 14);
  const std::size_t updated = at + 16 + record;
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, updated), 1);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, updated + 2), 0x102);
  ASSERT_NE(second, nullptr);
}

TEST_F(TrackFile, HandlersAreNamedByTheirSlot)
{
  std::ofstream(m_Dir.file("a.txt")) << "class_name = CTrackHandler\n";
  std::ofstream(m_Dir.file("b.txt")) << "class_name = CTrackHandler\n";
  ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, 20, m_Dir.file("flat.mission")));
  m_Batch = std::make_unique<CBatchFactory>(0x180, 0, &m_World);
  m_World.join(m_Batch.get());
  std::int32_t handlers = 0;
  m_World.onThread([&] {
    m_Batch->findHandlerByScript(m_Dir.file("a.txt").c_str());
    m_Batch->findHandlerByScript(m_Dir.file("b.txt").c_str());
    handlers = m_Batch->getHandlerCount();
  });
  // The slots checked below belong to these two handlers; with another count the entries would not
  // line up.
  ASSERT_EQ(handlers, 2);
  std::vector<std::int32_t> starts;
  const std::vector<std::uint8_t> bytes = record(1, &starts);
  // The physics and the mission chunks are empty: a marker and a zero flag each.
  const std::size_t at = std::size_t(starts[0]) + 4;
  EXPECT_EQ(bytes[at + 1], CRecorder::CHUNK_CREATED | CRecorder::CHUNK_UPDATED);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 2), 2);
  // A handler is named by its slot, counted from 40000 and shifted left by 10 bits, and not by its
  // script.
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, at + 4), 40000 << 10);
  // The first entry's record starts at +10 and its length is at +8. Skipping both leads to the id
  // of the second entry.
  const std::size_t next = at + 10 + fieldAt<std::uint16_t>(bytes, at + 8);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, next), 40001 << 10);
  // The batch leaves before the mission is unloaded. The reset keeps TearDown from making it leave
  // a second time.
  m_World.leave(m_Batch.get());
  m_Batch.reset();
  m_World.unloadMission();
}

namespace
{
// A class of light objects with ids 1..n that records their creations and nothing else.
struct SNoRecord : STrackerInit
{
  // Writes nothing, so a created entry is just id and length, 6 bytes. The offsets of the test
  // below rest on that.
  void write(CMemStream&) const override {}
  bool read(CTrackReader&) override { return true; }
};

class CCreationTracker : public CObjectTracker
{
public:
  using CObjectTracker::CObjectTracker;
  // The record is a member of the tracker: it lives as long as the tracker does, and a caller must
  // not delete it.
  STrackerInit* getInitRecord() override { return &m_Record; }

private:
  SNoRecord m_Record;
};

// Walks a list of ids that belongs to the test. It holds a reference, so ids erased between two
// ticks are gone at the next walk, and first() must run again before the cursor is used after such
// a change.
class CManyRecorder : public CRecorder
{
public:
  CManyRecorder(CRecorderFactory* factory, std::vector<std::int32_t>& ids) : CRecorder(factory), m_Ids(ids) {}
  std::int32_t countObjects() override { return std::int32_t(m_Ids.size()); }
  void first() override { m_iAt = 0; }
  void next() override { ++m_iAt; }
  // Valid only while the cursor is below countObjects(); there is no check.
  std::int32_t currentId() override { return m_Ids[m_iAt]; }
  CObjectTracker* createTracker(std::int32_t id) override { return new CCreationTracker(this, id); }
  CObjectTracker* createReplayObject() override { return new CCreationTracker(this, -1); }
  // Frees what createReplayObject made with new.
  void removeReplayObject(CObjectTracker* tracker) override { delete tracker; }

private:
  std::vector<std::int32_t>& m_Ids;
  std::size_t m_iAt = 0;
};

// The smallest factory for the size test: the plain track header and a single recorder. Its ticks
// therefore hold one chunk, with one marker in front.
class CManyFactory : public CRecorderFactory
{
public:
  CManyFactory(ITrackWorld* world, std::vector<std::int32_t>& ids) : CRecorderFactory(world), m_Ids(ids) {}
  std::int32_t getHeaderSize() const override { return sizeof(STrackHeader); }
  std::int32_t getVersion() const override { return 0; }
  void createRecorders() override { addRecorder(new CManyRecorder(this, m_Ids)); }
  STrackHeader& getHeader() override { return m_Header; }

private:
  std::vector<std::int32_t>& m_Ids;
  STrackHeader m_Header;
};
} // namespace

TEST_F(TrackFile, ChunkCountsNeverWrapTheObjectsBeyondThemWaitForRoom)
{
  // 70,000 objects: a chunk names at most 65,535; ten leave on tick 3 and ten others take
  // their places.
  std::vector<std::int32_t> ids(70000);
  std::iota(ids.begin(), ids.end(), 1);
  CManyFactory factory(&m_World, ids);
  const std::string path = m_Dir.file("many.trk");
  std::vector<std::int32_t> starts;
  m_World.onThread([&] {
    ASSERT_TRUE(factory.open(path.c_str(), false));
    for (int t = 1; t <= 3; ++t)
    {
      if (t == 3)
      {
        // Reported first, then erased, so that the recorder's next walk no longer meets ids it was
        // told are gone.
        for (std::int32_t id = 1; id <= 10; ++id)
          factory.onObjectRemoved(id);
        ids.erase(ids.begin(), ids.begin() + 10);
      }
      starts.push_back(factory.tell());
      EXPECT_TRUE(factory.tick());
    }
    factory.close();
  });
  const std::vector<std::uint8_t> bytes = readAll(path);
  // Tick 1: 65,535 creations (id, empty record), then the updated section, empty.
  std::size_t at = std::size_t(starts[0]) + 1;
  EXPECT_EQ(bytes[at], CRecorder::CHUNK_CREATED | CRecorder::CHUNK_UPDATED);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 1), 65535);
  // The last entry, index 65,534, holds id 65,535, so the objects were taken in list order and the
  // count did not wrap.
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, at + 3 + 65534 * 6), 65535);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 3 + 65535 * 6), 0);
  // Tick 2: no room, no created section.
  EXPECT_EQ(bytes[std::size_t(starts[1]) + 1], CRecorder::CHUNK_UPDATED);
  // Tick 3: the ten removals and ten of the waiting objects.
  at = std::size_t(starts[2]) + 1;
  EXPECT_EQ(bytes[at], CRecorder::CHUNK_REMOVED | CRecorder::CHUNK_CREATED | CRecorder::CHUNK_UPDATED);
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at + 1), 10);
  // Moves past the flags (1), the count (2) and ten ids of 4 bytes to the count of the created
  // section.
  at += 3 + 10 * 4;
  EXPECT_EQ(fieldAt<std::uint16_t>(bytes, at), 10);
  // The waiting objects come in list order: ten free places take 65536 to 65545.
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, at + 2), 65536);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, at + 2 + 9 * 6), 65545);
  // After the created count come ten entries of 6 bytes and the two-byte count of an empty updated
  // section; nothing may follow.
  EXPECT_EQ(bytes.size(), at + 2 + 10 * 6 + 2);
}

namespace
{
// The chunk of the handler recorder (recorder 2) in a tick of a world track whose first two
// recorders have nothing: their markers and empty flags, then the handler's marker.
std::vector<std::uint8_t> handlerTick(std::uint8_t flags, const std::vector<std::uint8_t>& sections)
{
  // Six bytes are marker and flags for three recorders, all zero at first. Only the third
  // recorder's flags, at index 5, are set, and its sections come right behind.
  std::vector<std::uint8_t> tick(6 + sections.size());
  tick[5] = flags;
  std::copy(sections.begin(), sections.end(), tick.begin() + 6);
  return tick;
}

// Appends the value's bytes as they lie in memory, without padding between fields, so callers must
// pass the exact field type: the width written is that of T.
template <class T>
void appendValue(std::vector<std::uint8_t>& bytes, T value)
{
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// The first handler slot, the same id that a recording gives its first handler.
constexpr std::int32_t HANDLER_ID = 40000 << 10;

// The updated section of one handler whose state block lists added and removed slots.
std::vector<std::uint8_t> handlerUpdate(const std::vector<std::int32_t>& removed, const std::vector<std::int32_t>& added)
{
  std::vector<std::uint8_t> block;
  // A flag is set only for a list with entries. An empty list is left out together with its count,
  // so flags and content must agree.
  appendValue(block, std::uint8_t((removed.empty() ? 0 : CHandlerTracker::HANDLER_REMOVED) |
                             (added.empty() ? 0 : CHandlerTracker::HANDLER_ADDED)));
  // The removed slots come before the added ones, each list with a two-byte count in front.
  for (const auto* list : {&removed, &added})
  {
    if (list->empty())
      continue;
    appendValue(block, std::uint16_t(list->size()));
    for (std::int32_t slot : *list)
      appendValue(block, slot);
  }
  std::vector<std::uint8_t> section;
  appendValue(section, std::uint16_t(1));
  appendValue(section, HANDLER_ID);
  // The length covers the block's own size field (4), the block and the final channels byte (1).
  // Five added slots give a block of 1 + 2 + 5 * 4 = 23 bytes and so a length of 28.
  appendValue(section, std::uint32_t(4 + block.size() + 1));
  appendValue(section, std::uint32_t(block.size()));
  section.insert(section.end(), block.begin(), block.end());
  section.push_back(0); // no channels
  return section;
}
} // namespace

TEST_F(TrackFile, HandlerPlaybackRemovesTheFirstItemOfEachSlotAndHoldsAtMostATicksCount)
{
  // An empty recording supplies a valid header. Its only tick is cut off and replaced by the ticks
  // built below.
  std::vector<std::uint8_t> bytes = record(1);
  ASSERT_EQ(bytes.size(), DATA + 6);
  bytes.resize(DATA);
  // Tick 1: the handler appears with an empty creation record.
  std::vector<std::uint8_t> created;
  appendValue(created, std::uint16_t(1));
  appendValue(created, HANDLER_ID);
  const std::vector<std::uint8_t> record = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0};
  appendValue(created, std::uint16_t(record.size()));
  created.insert(created.end(), record.begin(), record.end());
  const std::vector<std::vector<std::uint8_t>> ticks = {
    handlerTick(CRecorder::CHUNK_CREATED, created),
    handlerTick(CRecorder::CHUNK_UPDATED, handlerUpdate({}, {5, 6, 7, 6, 8})),
    // An id twice removes both of its items; one no item holds changes nothing.
    handlerTick(CRecorder::CHUNK_UPDATED, handlerUpdate({6, 9, 6}, {})),
    // Up to the limit, then one more.
    handlerTick(CRecorder::CHUNK_UPDATED, handlerUpdate({}, std::vector<std::int32_t>(65535 - 3, 11))),
    handlerTick(CRecorder::CHUNK_UPDATED, handlerUpdate({}, {12})),
  };
  for (const auto& tick : ticks)
    bytes.insert(bytes.end(), tick.begin(), tick.end());
  const auto count = std::uint32_t(ticks.size());
  // The header still says one tick. Without the new count playback would end after the first of
  // the five.
  std::memcpy(bytes.data() + 8, &count, sizeof(count));
  ASSERT_TRUE(openForReading(bytes));
  m_World.onThread([&] {
    CRecorder* handlers = m_Factory.getRecorders().at(2);
    // Looks the tracker up anew each time and lists its slots in order. A tracker of another type
    // gives an empty list, which then fails the comparison.
    const auto items = [&] {
      std::vector<std::int32_t> slots;
      auto* tracker = dynamic_cast<CHandlerTracker*>(handlers->getReplayTrackers().at(HANDLER_ID));
      for (int i = 0; tracker && i < tracker->getItemCount(); ++i)
        slots.push_back(tracker->getItem(i)->m_iSlot);
      return slots;
    };
    ASSERT_TRUE(m_Factory.tick());
    ASSERT_TRUE(m_Factory.tick());
    EXPECT_EQ(items(), (std::vector<std::int32_t>{5, 6, 7, 6, 8}));
    ASSERT_TRUE(m_Factory.tick());
    // Slot 6 is named twice and was held twice, so both items go; slot 9 is held by none. The
    // order of the others is kept.
    EXPECT_EQ(items(), (std::vector<std::int32_t>{5, 7, 8}));
    ASSERT_TRUE(m_Factory.tick());
    EXPECT_EQ(items().size(), 65535u);
    EXPECT_FALSE(m_Factory.tick()) << "the 65,536th item ends the playback";
    // The refused update must leave the items as they were, not add part of its list.
    EXPECT_EQ(items().size(), 65535u);
  });
}

TEST(TrackNames, CountsAreTwoDigitsAndLimitsFollowTheFreeSpace)
{
  // Counts below ten are padded with a zero to two digits.
  EXPECT_EQ(trackFileName("track", 0), "track00.trk");
  EXPECT_EQ(trackFileName("track", 9), "track09.trk");
  EXPECT_EQ(trackFileName("track", 10), "track10.trk");
  // The folder is the path without its extension; the dot in dir.x is not taken for one.
  EXPECT_EQ(trackFolderOf("dir.x/track00.trk"), "dir.x/track00");
  EXPECT_EQ(trackFolderOf("track"), "track");
  // A wish of 500 stands when space is ample, and 0 stands for no wish and gives 2000. With 1000
  // free the same 500 falls to 300, and 3000 is cut to 2000 however much is free.
  EXPECT_EQ(trackSizeLimit(500, 10000), 500);
  EXPECT_EQ(trackSizeLimit(0, 10000), 2000);
  EXPECT_EQ(trackSizeLimit(500, 1000), 300);
  EXPECT_EQ(trackSizeLimit(3000, 100000), 2000);
}
