// The simulation's inbox records without a feature of their own, its snap-mode post, the view
// tests and the craft option defaults.
#include "MissionWorld.h"

#include "cameras/CameraSystem.h"
#include "interfaces/common/UVarValues.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

using namespace SimulationSystem;

// Drives a simulation world from the test's own thread and checks its view calculations and its
// answers to numbered inbox records. A posted record takes effect only when a later pass() runs,
// so the inbox tests post, run a pass, and then read world state or collect the outgoing messages,
// whose data they must free. Tests that load a mission close it again before the world goes out of
// scope. The view tests call the visibility, segment and cockpit functions directly, without
// posting anything.
TEST(SimulationView, DistanceSizeAndFrustum)
{
  // Declared before the world so that it is destroyed after it; locals go in reverse order.
  CDataFolderScope folder;
  CMissionWorld world;
  // Looking along +x from the origin.
  double* matrix = world.getViewState().m_Matrix;
  matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0;
  // The size-to-distance ratio here is about 0.105, far above the 0.002 accepted below, so it is
  // the distance that rules this point out.
  const double far[3] = {9500.0, 0.0, 0.0};
  EXPECT_FALSE(world.isVisibleFromView(far, 1000.0f, true));
  const double at1000[3] = {1000.0, 0.0, 0.0};
  EXPECT_FALSE(world.isVisibleFromView(at1000, 1.0f, true));
  EXPECT_TRUE(world.isVisibleFromView(at1000, 2.0f, true));
  EXPECT_TRUE(world.isVisibleFromView(at1000, 2.0f, false));
  const double aside[3] = {100.0, 500.0, 0.0};
  // The point lies about 79 degrees off the view axis. Its ratio, 2 / 510, is large enough, so
  // only the last argument decides: true accepts the point in spite of its direction.
  EXPECT_FALSE(world.isVisibleFromView(aside, 2.0f, false));
  EXPECT_TRUE(world.isVisibleFromView(aside, 2.0f, true));

  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A sphere of radius 1 around x = -1.5 ends at -0.5, wholly behind the eye; around x = -0.5 it
  // reaches +0.5 and counts as in view.
  const double behind[3] = {-1.5, 0.0, 0.0};
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, behind, 1.0f, 0.0f), 0);
  const double touching[3] = {-0.5, 0.0, 0.0};
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, touching, 1.0f, 0.0f), 1);
  // The near edge of this sphere is at 10001. It is refused with 0 as the last argument and
  // accepted once that argument is 20000.
  const double beyond[3] = {10002.0, 0.0, 0.0};
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, beyond, 1.0f, 0.0f), 0);
  EXPECT_EQ(world.isInViewFrustum(identity, 0.577f, beyond, 1.0f, 20000.0f), 1);
}

TEST(SimulationView, DefaultCraftOptions)
{
  // Filled with 7, a value no option defaults to, so that an entry left unwritten shows up, even
  // where 0 is expected.
  std::int32_t values[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  CSimulationThread::fillDefaultCraftOptionValues(values);
  EXPECT_EQ(std::vector<std::int32_t>(values, values + 9), (std::vector<std::int32_t>{0, 0, 0, 0, -2, 1, 0, 0, 0}));
  SUVarValuesTable table;
  // The table starts with one row, which must be kept and completed: the fill adds eight more and
  // leaves the name in row 0 alone.
  table.addRow().set("name", "first");
  CSimulationThread::fillDefaultCraftOptions(table);
  ASSERT_EQ(table.size(), 9u);
  EXPECT_EQ(table[0].getText("name"), "first");
  // The fallback 7 differs from each expected value, so a missing "value" entry fails the check.
  EXPECT_EQ(table[4].getInt("value", 7), -2);
  EXPECT_EQ(table[5].getInt("value", 7), 1);
  EXPECT_EQ(table[8].getInt("value", 7), 0);
}

TEST(SimulationInbox, SelectionListsSightSettingsAndSnapMode)
{
  CDataFolderScope folder;
  CMissionWorld world;
  for (int id = 20; id <= 24; ++id)
    ASSERT_TRUE(world.postMessage(id, 0, nullptr));
  const float sight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight floats take 32 bytes. At 31 the record is dropped whole, which is why the first setting
  // still reads 1000 below.
  ASSERT_TRUE(world.postMessage(35, 31, sight));
  world.pass();
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  std::vector<std::int32_t> types;
  for (SStructMessage& message : posted)
  {
    types.push_back(message.m_iType);
    EXPECT_EQ(message.m_iSize, 0);
    message.freeData();
  }
  // Requests 20 to 24 are answered in posting order by 37 to 41, each without data.
  EXPECT_EQ(types, (std::vector<std::int32_t>{37, 38, 39, 40, 41}));
  EXPECT_EQ(world.getSightSettings()[0], 1000.0f);
  ASSERT_TRUE(world.postMessage(35, sizeof(sight), sight));
  world.pass();
  EXPECT_EQ(world.getSightSettings()[7], 8.0f);

  world.postSnapMode("cockpit");
  std::vector<SStructMessage> snap = world.take(65);
  ASSERT_EQ(snap.size(), 1u);
  const SUVarValues record(reinterpret_cast<const char*>(snap[0].m_pData));
  EXPECT_EQ(record.getText("property"), "defaultsnapmode");
  EXPECT_EQ(record.getText("value"), "cockpit");
  // The text's closing zero is counted in the message size; the parse above relies on that
  // terminator.
  EXPECT_EQ(snap[0].m_pData[snap[0].m_iSize - 1], 0);
  freeAll(snap);
}

TEST(SimulationInbox, LobbySlotRequestAndEndOnlyWhileRunning)
{
  CDataFolderScope folder;
  CMissionWorld world;
  ASSERT_EQ(loadServerMission(world, writeSlotMission(COOP_MISSION, 2)), 1);
  CGameMission* mission = world.getMission();
  ASSERT_EQ(mission->getState(), GMS_LOBBY);
  ASSERT_EQ(mission->getSlotCount(), 2);
  const std::int32_t slot = 1;
  // Two bytes cannot hold the four-byte slot index, so slot 1 stays unoccupied at -1.
  ASSERT_TRUE(world.postMessage(16, 2, &slot));
  world.pass();
  EXPECT_EQ(mission->getSlots()[1].m_iOccupant, -1);
  ASSERT_TRUE(world.postMessage(16, sizeof(slot), &slot));
  // The end of the mission is refused while the world does not run.
  ASSERT_TRUE(world.postMessage(3, 0, nullptr));
  world.pass();
  EXPECT_EQ(mission->getSlots()[1].m_iOccupant, 0);
  EXPECT_EQ(mission->getState(), GMS_LOBBY);
  closeServerMission(world);
}

TEST(SimulationView, ViewTicksGoOnWhilePaused)
{
  CDataFolderScope folder;
  CMissionWorld world;
  ASSERT_EQ(loadServerMission(world), 1);
  world.command(SCMD_START);
  world.setPause(true);
  const CCameraSystem* cameras = world.getCameraSystem();
  ASSERT_NE(cameras, nullptr) << "the mission's own camera system";
  // Only the difference from this count is checked, so view ticks run during loading and starting
  // do not matter.
  const int before = cameras->getUpdateCount();
  // Each pass a tick (20 ms) and a millisecond after the last.
  for (int i = 0; i < 3; ++i)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(21));
    world.pass();
  }
  // Paused: the 50 Hz view tick runs on the wall clock alone.
  EXPECT_EQ(cameras->getUpdateCount() - before, 3);
  closeServerMission(world);
}

TEST(SimulationInbox, RecordingSwitchesCameraValuesAndTheEndOfPausing)
{
  CDataFolderScope folder;
  CMissionWorld world;
  ASSERT_EQ(loadServerMission(world), 1);
  // Recording is switched off first, so that the later switch back on is a visible change.
  ASSERT_TRUE(world.postMessage(12, 0, nullptr));
  world.pass();
  EXPECT_FALSE(world.isRecordingAllowed());
  ASSERT_TRUE(world.postMessage(11, 0, nullptr));
  world.pass();
  EXPECT_TRUE(world.isRecordingAllowed());
  // A seek needs a track being played back.
  const std::int32_t tick = 50;
  ASSERT_TRUE(world.postMessage(13, sizeof(tick), &tick));
  world.pass();
  EXPECT_EQ(world.getSeekTick(), -1);

  const float shake[2] = {0.25f, 0.75f};
  ASSERT_TRUE(world.postMessage(45, sizeof(float), &shake[0]));
  // One byte short of a float. Were it read, it would replace the 0.25 posted just before it in
  // the same pass.
  ASSERT_TRUE(world.postMessage(45, 3, &shake[1]));
  // Stored as a flag: the 7 reads back as 1 in the view state.
  const std::int32_t on = 7;
  ASSERT_TRUE(world.postMessage(49, sizeof(on), &on));
  world.pass();
  ASSERT_NE(world.getCameraSystem(), nullptr);
  EXPECT_EQ(world.getCameraSystem()->getHeadShake(), 0.25f);
  EXPECT_TRUE(world.getCameraSystem()->getCameraFlag());
  EXPECT_EQ(world.getViewState().m_bFlag, 1);
  // The local coalition chooses the camera system's view targets.
  world.setLocalCoalition(2);
  EXPECT_EQ(world.getViewerCoalition(), 2);

  // While running the pause toggles, until the local player leaves his craft.
  world.command(SCMD_START);
  ASSERT_TRUE(world.postMessage(14, 0, nullptr));
  world.pass();
  EXPECT_TRUE(world.isPaused());
  // The first of these toggles ends the pause, and 30 then disables toggling. If the last 14 still
  // counted, the world would be paused again after this pass.
  ASSERT_TRUE(world.postMessage(14, 0, nullptr));
  ASSERT_TRUE(world.postMessage(30, 0, nullptr));
  ASSERT_TRUE(world.postMessage(14, 0, nullptr));
  world.pass();
  EXPECT_FALSE(world.isPaused());
  closeServerMission(world);
}

TEST(SimulationInbox, RecordsShorterThanTheirLayoutAreDropped)
{
  CDataFolderScope folder;
  CMissionWorld world;
  ASSERT_TRUE(startServerMission(world, writeSlotMission(COOP_MISSION, 0)));
  // Past the first running step, whose reports (the map icons) a loaded machine may otherwise
  // run in the pass under test.
  world.passFrames(2);
  const float shake = world.getCameraSystem()->getHeadShake();
  // Empties the outgoing queue, so that what is found after the pass was sent since then.
  SStructMessageList before;
  world.PeekOutMessages(before);
  CAsyncMessageQueue::freeMessages(before);
  const std::uint8_t filler[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Id and size one byte short of the layout; 53 announces one byte more than it carries.
  const std::pair<std::int32_t, std::uint16_t> shortRecords[] = {{1, 7},  {13, 3}, {17, 15}, {31, 5}, {32, 3},
                                                                 {33, 3}, {36, 7}, {37, 3},  {39, 7}, {44, 3},
                                                                 {45, 3}, {47, 4}, {49, 3},  {54, 3}, {53, 15}};
  for (const auto& [id, size] : shortRecords)
    ASSERT_TRUE(world.postMessage(id, size, filler)) << id;
  // The first four bytes announce 5 bytes of data, but only 4 follow the 16-byte header.
  std::uint8_t relay[20] = {5};
  ASSERT_TRUE(world.postMessage(53, sizeof(relay), relay));
  world.pass();
  SStructMessageList after;
  world.PeekOutMessages(after);
  std::vector<std::int32_t> types;
  for (SStructMessage& message : after)
    if (message.m_iType != 35)
      types.push_back(message.m_iType);
  CAsyncMessageQueue::freeMessages(after);
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(types.empty()) << types.front();
  EXPECT_EQ(world.getCameraSystem()->getHeadShake(), shake);
  EXPECT_FALSE(world.getCameraSystem()->getCameraFlag());
  closeServerMission(world);
}

namespace
{
// A body whose ray test gives two hits, a quarter and half way along, and keeps the side byte.
class CRayBody : public CPhysicsBody
{
public:
  CRayBody(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0, world, GOT_TRASH) {}
  std::uint16_t intersectRay(const Vec3d& a, const Vec3d& b, SBodyContact* hits, std::int16_t capacity,
                             std::int8_t side) override
  {
    m_iSide = side;
    hits[0] = SBodyContact{};
    hits[0].m_Point = a + (b - a) * 0.25;
    hits[1] = SBodyContact{};
    hits[1].m_Point = a + (b - a) * 0.5;
    return capacity >= 2 ? 2 : 0;
  }
  int m_iSide = 0;
};
} // namespace

TEST(SimulationView, SegmentHitsOfOneBodyWithTheirDistances)
{
  CMissionWorld world;
  CRayBody body(0x401, &world);
  // Starts with one entry to show that hits are appended: 1 + 2 = 3, with the new ones at indices
  // 1 and 2.
  std::vector<CSimulationThread::SSegmentHit> hits(1);
  world.collectSegmentHits({10, 0, 0}, {10, 0, 100}, &body, hits);
  ASSERT_EQ(hits.size(), 3u);
  // The segment is 100 long, so hits at a quarter and a half lie 25 and 50 from its start.
  EXPECT_EQ(hits[1].m_fDistance, 25.0f);
  EXPECT_EQ(hits[2].m_fDistance, 50.0f);
  EXPECT_EQ(hits[2].m_Contact.m_Point[2], 50.0);
  // As a signed byte 0xC0 is -64 and stays so when widened to int; compared with a plain 0xC0,
  // which is 192, the check would fail.
  EXPECT_EQ(body.m_iSide, std::int8_t(0xC0));
}

TEST(SimulationView, TheCockpitViewForgetsObjectsThatLeave)
{
  CMissionWorld world;
  CTestPlane craft(0x401, &world), crew(0x801, &world);
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(craft.insertAttachSite(site));
  ASSERT_TRUE(craft.attachChild(&crew, 1));
  world.join(&craft);
  world.join(&crew);
  // The crew body is given, but the cockpit body becomes the craft it is attached to; the crew is
  // kept as the seat.
  world.setCockpitView(&crew, &crew);
  EXPECT_EQ(world.getCockpitBody(), &craft);
  EXPECT_EQ(world.getCockpitSeat(), &crew);
  // Leaving the world clears only the reference to the leaving object. The crew is still attached
  // to the craft at this point.
  world.leave(&crew);
  EXPECT_EQ(world.getCockpitSeat(), nullptr);
  EXPECT_EQ(world.getCockpitBody(), &craft);
  world.leave(&craft);
  EXPECT_EQ(world.getCockpitBody(), nullptr);
  // Detached while both bodies exist, since crew is destroyed before craft at the end of the
  // scope.
  craft.detachChild(&crew);
  // The craft has already left the world, so it is not taken as the cockpit body again.
  world.setCockpitView(&craft, nullptr);
  EXPECT_EQ(world.getCockpitBody(), nullptr);
}
