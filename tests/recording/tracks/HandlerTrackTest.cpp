// Batch handlers in a track: the state block the handler tracker writes for the handler's objects
// (added, removed, absolute and relative positions, orientation and state fields), and a recording
// of the bundled mission whose projectiles the replay handler plays back.
#include "BundledMission.h"

#include "RegisteredClasses.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/BatchExplosion.h"
#include "effects/batch/TrackHandler.h"
#include "recording/tracks/HandlerTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
constexpr float STEP = 0.02f;

// A started world with its own batch factory, one projectile handler and a handler tracker,
// stepped as the world's frame does: step, removals, snapshots, then the recorder's tick.
class HandlerStates : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    // The script has to exist before the factory is asked for a handler by its path.
    std::ofstream(m_Dir.file("bullet.txt")) << "class_name = CBatchBallistics\nvisualimage = \"tracer.epl\", 1\n";
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, 20, m_Dir.file("flat.mission")));
    m_Batch = std::make_unique<CBatchFactory>(0x180, 0, &m_World);
    m_World.join(m_Batch.get());
    m_World.onThread([&] {
      // The cast gives null if the script yields another handler class. The check for that stands
      // after onThread, because an ASSERT inside the lambda would not end SetUp.
      m_pHandler = dynamic_cast<CBatchBallistics*>(m_Batch->findHandlerByScript(m_Dir.file("bullet.txt").c_str()));
      ASSERT_TRUE(m_Factory.open(m_Dir.file("t.trk").c_str(), false));
      // The second argument picks the handler to follow: 0 is the projectile handler just made,
      // and a number without a handler gives a tracker that writes nothing.
      m_Tracker = std::make_unique<CHandlerTracker>(m_Factory.getRecorders().at(2), 0);
      m_Tracker->init(nullptr);
    });
    ASSERT_NE(m_pHandler, nullptr);
  }
  void TearDown() override
  {
    m_World.onThread([&] {
      // The tracker was built on one of the factory's recorders, so it goes before the factory
      // closes.
      m_Tracker.reset();
      m_Factory.close();
    });
    // The batch factory leaves the world while the world still runs; the object itself is freed
    // later with the fixture.
    m_World.leave(m_Batch.get());
    m_World.unloadMission();
    m_World.terminate();
  }
  // A new projectile at the position; its record.
  SBatchObject* spawn(double x, double y, double z)
  {
    SBatchObject* object = m_pHandler->allocateObject();
    if (object)
    {
      object->m_Position[0] = x;
      object->m_Position[1] = y;
      object->m_Position[2] = z;
      object->m_Orientation[3] = 1.0f;
      // A stopped projectile stays where it is.
      static_cast<SBatchProjectileRecord*>(object)->setFlag(SBatchProjectileRecord::PF_STOPPED);
    }
    return object;
  }
  // One frame, then the tracker's state block: its bytes, empty when it wrote none.
  std::vector<std::uint8_t> frame()
  {
    // The order matters: ended objects are flushed before the snapshots are taken, so the block
    // written afterwards names them as removed and no longer describes them.
    m_Batch->update(STEP);
    m_Batch->flushRemovals();
    m_Batch->takeSnapshots();
    m_Factory.tick();
    CMemStream stream;
    std::vector<std::uint8_t> bytes;
    // A result of 0 means no block, which the callers see as an empty vector.
    if (m_Tracker->writeState(stream) != 0)
      bytes.assign(stream.GetDataPointer(), stream.GetDataPointer() + stream.GetSize());
    return bytes;
  }

  CTempDir m_Dir;
  CTrackTestWorld m_World;
  CRecorderFactorySim m_Factory{&m_World};
  std::unique_ptr<CBatchFactory> m_Batch;
  CBatchBallistics* m_pHandler = nullptr;
  std::unique_ptr<CHandlerTracker> m_Tracker;
};

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values)
{
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

// Appends the value's bytes as they lie in memory, so the expected blocks are in the byte order of
// the machine.
template <class T>
void append(std::vector<std::uint8_t>& bytes, T value)
{
  const auto* data = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), data, data + sizeof(T));
}

// The full item record of a new object: position, orientation, state and both value lists.
void appendFullItem(std::vector<std::uint8_t>& bytes, const SBatchObject& object)
{
  // The mask has a bit for each part that follows: 0x01 absolute position, 0x04 orientation, 0x08
  // state, 0x10 argument ids and 0x20 argument values. Only 0x02, the relative move, is missing,
  // since a new object has nothing to be relative to.
  bytes.push_back(0x3D);
  for (double value : object.m_Position)
    append(bytes, value);
  append(bytes, CHandlerTracker::packOrientation(object.m_Orientation));
  // The broadcast bit is masked out, so it never appears in the expected state byte.
  bytes.push_back(std::uint8_t(object.m_Flags & ~SBatchObject::BOF_BROADCAST));
  for (std::int16_t value : object.m_ArgIds)
    append(bytes, value);
  for (std::uint8_t value : object.m_ArgValues)
    bytes.push_back(value);
}
} // namespace

TEST_F(HandlerStates, ABlockNamesNewMovedChangedAndRemovedObjects)
{
  m_World.onThread([&] {
    EXPECT_TRUE(frame().empty()) << "no objects, nothing to say";
    SBatchObject* a = spawn(100.0, 50.0, -20.0);
    ASSERT_NE(a, nullptr);
    a->m_Flags |= SBatchObject::BOF_BROADCAST;
    a->m_ArgIds[1] = 7;
    // A block opens with its section flags: 1 removed, 2 added, 4 updated. Here 0x06 is followed
    // by a 16-bit count of added objects and their 32-bit slots, then by the count of updated
    // items.
    std::vector<std::uint8_t> want = bytesOf({0x06, 1, 0});
    // Slots are handed out from the top: the first object gets 8191 and the second 8190.
    append(want, std::uint32_t(8191));
    append(want, std::uint16_t(1));
    std::vector<std::uint8_t> got = frame();
    // The step cleared the broadcast bit before the record was taken.
    appendFullItem(want, *a);
    EXPECT_EQ(got, want) << "new: slot 8191 added, every part written";
    EXPECT_EQ(m_Tracker->getKnown().size(), 1);
    // The slot becomes an object id through an offset of 40000 and a shift by 10 bits: 48191 *
    // 1024 = 49347584.
    EXPECT_EQ(m_Tracker->getKnown()[0].m_iGid, (8191 + 40000) << 10);

    // Each case builds on the state the one before left behind. Moves are signed 16-bit counts of
    // 1/1024 m, low byte first: -2 is FE FF, and -0.5 m is -512, or 00 FE. A turn is four signed
    // bytes scaled by 127, so 1 becomes 0x7F. The argument case keeps the turn, so only the ids
    // are written, all three of them, with the 7 set earlier.
    struct SCase
    {
      const char* m_What;
      double m_Move[3];
      float m_Orientation[4];
      std::int16_t m_Arg0;
      std::vector<std::uint8_t> m_Item;
    } cases[] = {
      {"still", {0, 0, 0}, {0, 0, 0, 1}, 0, bytesOf({0x00})},
      {"a 1/1024 step", {1.0 / 1024, 0, 0}, {0, 0, 0, 1}, 0, bytesOf({0x02, 1, 0, 0, 0, 0, 0})},
      {"back and down", {-2.0 / 1024, 0, -0.5}, {0, 0, 0, 1}, 0, bytesOf({0x02, 0xFE, 0xFF, 0, 0, 0x00, 0xFE})},
      {"a turn", {0, 0, 0}, {0, 0, 1, 0}, 0, bytesOf({0x04, 0, 0, 0x7F, 0})},
      {"an argument", {0, 0, 0}, {0, 0, 1, 0}, 3, bytesOf({0x10, 3, 0, 7, 0, 0, 0})},
    };
    for (const SCase& c : cases)
    {
      SCOPED_TRACE(c.m_What);
      for (int axis = 0; axis < 3; ++axis)
        a->m_Position[axis] += c.m_Move[axis];
      std::memcpy(a->m_Orientation, c.m_Orientation, sizeof(a->m_Orientation));
      a->m_ArgIds[0] = c.m_Arg0;
      // An unchanged object still gets an item, with an empty mask. Items carry no slot number, so
      // a reader has to match them by their order in the list of known objects.
      want = bytesOf({0x04, 1, 0});
      want.insert(want.end(), c.m_Item.begin(), c.m_Item.end());
      EXPECT_EQ(frame(), want);
    }

    // Past ±32767/1024 m the move goes as a position.
    a->m_Position[1] += 40.0;
    want = bytesOf({0x04, 1, 0, 0x01});
    for (double value : a->m_Position)
      append(want, value);
    EXPECT_EQ(frame(), want);

    // B joins; A ends in the next step and its slot is named once.
    SBatchObject* b = spawn(1.0, 2.0, 3.0);
    got = frame();
    // Only the head of this block is checked; the size check keeps the reads at bytes 1 and 3
    // within it.
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0], 0x06);
    EXPECT_EQ(fieldAt<std::uint16_t>(got, 1), 1);
    EXPECT_EQ(fieldAt<std::uint32_t>(got, 3), 8190u);
    // Record 0 is A, and with no life left it ends in the next step. B then moves up to the front
    // of the list, which is why the block has a single item, B's move of one unit along z.
    m_pHandler->getRecord(0)->m_fLife = 0.0f;
    b->m_Position[2] += 1.0 / 1024;
    want = bytesOf({0x05, 1, 0});
    append(want, std::uint32_t(8191));
    append(want, std::uint16_t(1));
    want.insert(want.end(), {0x02, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(frame(), want) << "A removed; B, now first, moved";
    EXPECT_EQ(m_Tracker->getKnown().size(), 1);
    EXPECT_EQ(m_Tracker->getKnown()[0].m_iSlot, 8190);
  });
}

TEST_F(HandlerStates, ANewObjectWhereItsSlotsLastObjectStoodStillTakesItsPosition)
{
  m_World.onThread([&] {
    SBatchObject* a = spawn(10.0, 20.0, 30.0);
    frame();
    // The second frame leaves the same position in the current and the previous snapshot.
    frame();
    m_pHandler->getRecord(0)->m_fLife = 0.0f;
    frame();
    // The slot comes back with the old record's place in both snapshots.
    SBatchObject* again = spawn(10.0, 20.0, 30.0);
    // The new object must get the very same record, or the test would not exercise the reuse of a
    // slot.
    ASSERT_EQ(again, a);
    const std::vector<std::uint8_t> got = frame();
    std::vector<std::uint8_t> want = bytesOf({0x06, 1, 0});
    append(want, std::uint32_t(8191));
    append(want, std::uint16_t(1));
    // Measured against the old record the move is zero, so a tracker that only compared positions
    // would leave it out. The slot counts as added again, and every part is written.
    appendFullItem(want, *again);
    EXPECT_EQ(got, want);
  });
}

TEST_F(HandlerStates, NoHandlerWritesNothing)
{
  m_World.onThread([&] {
    CHandlerTracker orphan(m_Factory.getRecorders().at(2), 5);
    orphan.init(nullptr);
    // A live projectile in the other handler shows that the tracker writes nothing for want of its
    // own handler, not for want of objects.
    spawn(1, 2, 3);
    frame();
    CMemStream stream;
    EXPECT_EQ(orphan.writeState(stream), 0);
    EXPECT_EQ(stream.GetSize(), 0);
  });
}

namespace
{
constexpr const char* BULLET = "LuaScripts/WorldObjects/Ammo/Bullet_7mm.txt";

class BundledHandlers : public CBundledMission
{
protected:
  void SetUp() override
  {
    // The class table is set before the base class starts the world and a mission is loaded.
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    CBundledMission::SetUp();
  }
  std::int32_t tick() { return m_World.getTrackRecorder()->getTick(); }
  // Must be called on the world's thread; returns null if no record could be had.
  SBatchObject* spawnAt(const double position[3])
  {
    SBatchObject* object = m_World.spawnBatchObject(BULLET, SBatchProjectileRecord::SIZE);
    if (object)
    {
      std::memcpy(object->m_Position, position, sizeof(object->m_Position));
      // Already of unit length: 0.36 + 0.64 = 1.
      const float orientation[4] = {0.0f, 0.6f, 0.0f, 0.8f};
      std::memcpy(object->m_Orientation, orientation, sizeof(orientation));
      object->m_ArgIds[2] = 9;
      object->m_ArgValues[2] = 200;
      // A stopped projectile stays where it is and keeps its third argument.
      static_cast<SBatchProjectileRecord*>(object)->setFlag(SBatchProjectileRecord::PF_STOPPED);
    }
    return object;
  }
  // The objects of the world's replay handlers of one kind of recorded handler (the mission's
  // aircraft replay their own effects beside the projectiles).
  std::vector<const SBatchObject*> replayed(std::int32_t kind)
  {
    std::vector<const SBatchObject*> objects;
    CBatchFactory* batch = m_World.getBatchFactory();
    // Without a batch factory the loop does not run and the list stays empty. The pointers lead
    // into the handlers' live records, so they are to be used within the same onThread call.
    for (std::int32_t h = 0; batch && h < batch->getHandlerCount(); ++h)
      if (auto* replay = dynamic_cast<CTrackHandler*>(batch->getHandler(h)); replay && replay->getKind() == kind)
        for (std::int32_t i = 0; i < replay->getObjectCount(); ++i)
          objects.push_back(replay->getRecordAddress(i, CBatchHandler::AREA_LIVE));
    return objects;
  }
};
} // namespace

TEST_F(BundledHandlers, ARecordedProjectilePlaysBackWhereItFlewAndAnEndedOneEnds)
{
  // All coordinates are exact in binary, so the replayed position can be compared for equality.
  const double kept[3] = {1000.5, 700.25, 2000.125};
  const double ended[3] = {-300.0, 650.0, 80.0};
  ASSERT_TRUE(loadAndStart());
  ASSERT_TRUE(press(true));
  ASSERT_TRUE(waitFor([&] { return tick() >= 2; }));
  CBatchBallistics* handler = nullptr;
  m_World.onThread([&] {
    SBatchObject* a = spawnAt(kept);
    SBatchObject* b = spawnAt(ended);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    handler = dynamic_cast<CBatchBallistics*>(a->m_pHandler);
  });
  ASSERT_NE(handler, nullptr);
  const std::int32_t kind = handler->getKind();
  std::int32_t from = tick();
  // Five ticks with both projectiles at rest put their creation into the track before one moves
  // and the other ends.
  ASSERT_TRUE(waitFor([&] { return tick() >= from + 5; }));
  m_World.onThread([&] {
    // A moves by a whole number of delta units, so its replay lands on it exactly.
    for (std::int32_t i = 0; i < handler->getObjectCount(); ++i)
    {
      SBatchObject* object = handler->getRecordAddress(i, CBatchHandler::AREA_LIVE);
      // The x coordinate tells the two apart; it is still exactly the spawned one, because stopped
      // projectiles do not drift.
      if (object->m_Position[0] == kept[0])
        object->m_Position[1] += 3.0 / 1024;
      else
        handler->getRecord(i)->m_fLife = 0.0f;
    }
  });
  from = tick();
  // The move and the end need further ticks to be recorded before the track is closed.
  ASSERT_TRUE(waitFor([&] { return tick() >= from + 5; }));
  ASSERT_TRUE(press(false));
  m_World.requestCommand(SCMD_CLOSE_MISSION, nullptr, 0);

  ASSERT_TRUE(loadAndStart(2, SNM_SINGLE, "track00.trk"));
  ASSERT_TRUE(m_World.getTrackRecorder()->isReading());
  // Ticks count from zero, so the last recorded one is the total minus one.
  const std::int32_t last = m_World.getTrackRecorder()->getRecordedTicks() - 1;
  ASSERT_TRUE(waitFor([&] { return tick() >= last; }));
  m_World.onThread([&] {
    const std::vector<const SBatchObject*> objects = replayed(kind);
    ASSERT_EQ(objects.size(), 1u) << "the removed projectile ended in the replay too";
    const SBatchObject& object = *objects[0];
    EXPECT_EQ(object.m_Position[0], kept[0]);
    EXPECT_EQ(object.m_Position[1], kept[1] + 3.0 / 1024);
    EXPECT_EQ(object.m_Position[2], kept[2]);
    // The orientation returns with the loss of its byte code: 0.6 * 127 = 76.2 is cut to 76 and
    // reads back as 0.5984, and 0.8 gives 101 / 127 = 0.7953.
    EXPECT_FLOAT_EQ(object.m_Orientation[1], float(std::int8_t(0.6f * 127.0f)) / 127.0f);
    EXPECT_FLOAT_EQ(object.m_Orientation[3], float(std::int8_t(0.8f * 127.0f)) / 127.0f);
    EXPECT_EQ(object.m_ArgIds[2], 9);
    EXPECT_EQ(object.m_ArgValues[2], 200);
    EXPECT_TRUE(object.m_Flags & SBatchObject::BOF_PARTICLE) << "the recorded tracer is a particle visual";
    EXPECT_STREQ(object.m_pHandler->getClassName(), "CTrackHandler");
    // The replay handler is of another class but reports the kind of the handler it stands in for,
    // which is what replayed filters by.
    EXPECT_EQ(object.m_pHandler->getKind(), 20) << "the recorded handler's kind";
    EXPECT_EQ(object.m_pHandler->getVisualImage(), "tracer_white.epl");
  });
}
