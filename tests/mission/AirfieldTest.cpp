// Airfields of the dogfight example on a running server world: world setup, craft stock and its
// renewal, spawn reservations and their 720-byte records, snapshots, returned craft, mission
// commands and the tower's replies and radio phrases.
#include "MissionWorld.h"

#include "interfaces/mission/MissionMessages.h"
#include "interfaces/net/NetPacket.h"
#include "mission/Airfield.h"
#include "objects/CommandMonitor.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

using namespace SimulationSystem;
using namespace MissionManagerSpace;

namespace
{
// The mission's entity ids of the two fields, by which SetUp and the console test find them; the
// mission must keep these numbers.
constexpr std::int32_t RED_FIELD_ENTITY = 101;
constexpr std::int32_t BLUE_FIELD_ENTITY = 102;

// A body placed by the test that keeps the tower's replies.
class CCraftBody : public CPhysicsBody
{
public:
  CCraftBody(std::int32_t gid, IObjectWorld* world, std::int32_t type, const Vec3d& at, std::int32_t info = 0)
    : CPhysicsBody(gid, 0, world, type)
    , m_Position(at)
    , m_iInfo(info)
  {
  }
  Vec3d getWorldPosition() const override { return m_Position; }
  std::int32_t getInfoFlags() const override { return m_iInfo; }
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    // The stored message keeps its original data pointer, which may be stale later, so tests read
    // the payload from m_Data. That holds a copy of the latest payload that was not empty.
    m_Replies.push_back(message);
    m_Senders.push_back(sender);
    if (message.m_iSize > 0)
      m_Data.assign(message.m_pData, message.m_pData + message.m_iSize);
  }
  void useConfig(const char* path)
  {
    // m_pConfig points into this body, so the configuration lives exactly as long as the body
    // does.
    m_OwnConfig.Load(path, true);
    m_pConfig = &m_OwnConfig;
  }

  Vec3d m_Position;
  std::int32_t m_iInfo;
  std::vector<SObjectMessage> m_Replies;
  std::vector<std::int32_t> m_Senders;
  std::vector<std::uint8_t> m_Data;

private:
  CFGREADER m_OwnConfig;
};

class AirfieldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Frames wait for the pause: the tests step the fields themselves.
    ASSERT_TRUE(startMissionThread(m_World, DOGFIGHT_MISSION));
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
    // The lookup runs on the world's thread. onThread has to finish the work before it returns,
    // since the pointers are tested right after.
    m_World.onThread([&] {
      m_pRed = dynamic_cast<CAirfield*>(m_pMission->findEntityObject(RED_FIELD_ENTITY));
      m_pBlue = dynamic_cast<CAirfield*>(m_pMission->findEntityObject(BLUE_FIELD_ENTITY));
    });
    ASSERT_NE(m_pRed, nullptr);
    ASSERT_NE(m_pBlue, nullptr);
  }
  void TearDown() override
  {
    m_World.onThread([&] {
      // A test may have taken its body out already, which a negative slot shows. The others must
      // leave while the mission still runs, before m_Bodies frees them.
      for (auto& body : m_Bodies)
        if (body->getWorldSlot() >= 0)
          m_World.leave(body.get());
    });
    stopMissionThread(m_World);
  }
  template <class F>
  void run(F work)
  {
    m_World.onThread(work);
  }
  CCraftBody* add(std::int32_t type, const Vec3d& at, std::int32_t info = 0)
  {
    // The sequence part starts at 100, so the first body gets gid 100 * 1024 = 102400 and the
    // second 103424. Bodies are not erased from m_Bodies during a test, which keeps the ids
    // unique.
    m_Bodies.push_back(
      std::make_unique<CCraftBody>(((std::int32_t(m_Bodies.size()) + 100) << 10), &m_World, type, at, info));
    // The raw pointer stays valid when the vector grows, as growth moves the owning pointers and
    // not the bodies.
    CCraftBody* body = m_Bodies.back().get();
    run([&] { m_World.join(body); });
    return body;
  }
  // The script events (message ids) the mission collected since the mark.
  std::vector<std::int32_t> events(int mark)
  {
    // Reports still held by the world are delivered first; otherwise the latest events could be
    // missing from the list.
    m_World.deliverBodyReports();
    std::vector<std::int32_t> ids;
    for (int i = mark; i < m_pMission->getScriptMessageCount(); ++i)
      ids.push_back(m_pMission->getScriptMessages()[i].m_iMessageId);
    return ids;
  }
  void command(CAirfield* field, std::int32_t id, std::int32_t param)
  {
    SMissionCommand c{0, id, param};
    field->onMissionCommand(0, &c);
  }
  // Command parameters are 32-bit integers, so a float travels as its bit pattern: 1.0f becomes
  // 0x3F800000.
  static std::int32_t floatWord(float value) { return std::bit_cast<std::int32_t>(value); }
  SAirfieldSpawnRecord blankRecord() const
  {
    SAirfieldSpawnRecord record;
    // The filler shows which bytes a call leaves alone: where a test still finds 0xAB, nothing was
    // written.
    std::memset(&record, 0xAB, sizeof(record));
    return record;
  }

  // Declared before m_World so that the data folder is in place when the world is built and until
  // it is gone.
  CDataFolderScope m_Folder;
  TOnThreadWorld<CMissionWorld> m_World;
  CGameMission* m_pMission = nullptr;
  CAirfield* m_pRed = nullptr;
  CAirfield* m_pBlue = nullptr;
  std::vector<std::unique_ptr<CCraftBody>> m_Bodies;
};
} // namespace

TEST_F(AirfieldTest, WorldSetupLinksTheMissionAirfield)
{
  run([&] {
    EXPECT_EQ(m_pRed->getObjectType(), GOT_AIRFIELD);
    EXPECT_EQ(m_pRed->getSpawnKind(), 3);
    EXPECT_EQ(m_pRed->getAcceptedTypes(), (std::set<std::int32_t>{GOT_PLANE}));
    EXPECT_TRUE(m_pRed->acceptsObjectType(GOT_PLANE));
    EXPECT_FALSE(m_pRed->acceptsObjectType(GOT_TANK));
    EXPECT_EQ(m_pRed->getChangeCounter(), 1);
    EXPECT_EQ(m_pRed->getCallSign(), 3);
    EXPECT_EQ(m_pRed->getCallNumber(), 1);
    EXPECT_TRUE(m_pRed->getReturnCraft());
    EXPECT_EQ(m_pRed->getMaintenanceRadius(), 800);
    ASSERT_EQ(m_pRed->getCraftList().size(), 3u);
    ASSERT_EQ(m_pRed->getCraftSlots().size(), 3u);
    // Later tests rely on this stock. Entry 0 has two craft and entry 1 is unlimited, marked by
    // -1; both belong to set 0. Entry 2 belongs to set 1 and has the number 5.
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_iAvailable, 2);
    EXPECT_EQ(m_pRed->getCraftSlots()[1].m_iAvailable, -1);
    EXPECT_EQ(m_pRed->getCraftSlots()[2].m_uSequence, 5);
    // Chart points (x, y) of the mission become ground points (x, 0, y).
    const auto& chart = m_pRed->getRunway().getChart();
    ASSERT_EQ(chart.size(), 4u);
    EXPECT_EQ(chart[1].x, -500.0);
    EXPECT_EQ(chart[1].y, 0.0);
    EXPECT_EQ(chart[1].z, 0.0);
    EXPECT_EQ(chart[1].kind, 2);
    EXPECT_EQ(m_pRed->getCoalition(), 1);
  });
}

TEST_F(AirfieldTest, ReserveSpawnCodesInOrder)
{
  run([&] {
    SAirfieldSpawnRecord record = blankRecord();
    m_pRed->setClosed(true);
    EXPECT_EQ(m_pRed->reserveSpawn(0, record), CAirfield::ARS_CLOSED);
    // A neutral field answers 7 before the closed flag is looked at.
    command(m_pRed, MSPM_CMD_BEHAVIOUR_COUNTRY, 0);
    EXPECT_EQ(m_pRed->reserveSpawn(0, record), CAirfield::ARS_NEUTRAL);
    // A country makes the field usable again, so the following codes come from the entry, the
    // stock and the places.
    command(m_pRed, MSPM_CMD_BEHAVIOUR_COUNTRY, 101);
    m_pRed->setClosed(false);
    // reserveSpawn counts within the active set. Set 0 has two entries, so index 2 is past its end
    // although the field lists three.
    EXPECT_EQ(m_pRed->reserveSpawn(2, record), CAirfield::ARS_NO_ENTRY);
    EXPECT_EQ(m_pRed->reserveSpawn(0, record), CAirfield::ARS_RESERVED);
    EXPECT_EQ(m_pRed->reserveSpawn(0, record), CAirfield::ARS_RESERVED);
    // Two of the four places are still free, so this refusal is about the stock alone.
    EXPECT_EQ(m_pRed->reserveSpawn(0, record), CAirfield::ARS_NO_CRAFT);
    // Four places, each busy for 20 s: the unlimited entry takes the last two, then none is left.
    EXPECT_EQ(m_pRed->reserveSpawn(1, record), CAirfield::ARS_RESERVED);
    EXPECT_EQ(m_pRed->reserveSpawn(1, record), CAirfield::ARS_RESERVED);
    EXPECT_EQ(m_pRed->reserveSpawn(1, record), CAirfield::ARS_NO_PLACE);
    EXPECT_EQ(m_pRed->getSpawnPoints().size(), 4u);
    // 19.9 s leaves the places within their 20 s; the next 0.2 s makes 20.1 and frees them.
    m_pRed->simulate(19.9f);
    EXPECT_EQ(m_pRed->reserveSpawn(1, record), CAirfield::ARS_NO_PLACE);
    m_pRed->simulate(0.2f);
    EXPECT_EQ(m_pRed->reserveSpawn(1, record), CAirfield::ARS_RESERVED);
  });
}

TEST_F(AirfieldTest, ABodyOnAPlaceBlocksIt)
{
  SAirfieldSpawnRecord first = blankRecord(), second = blankRecord();
  run([&] {
    ASSERT_EQ(m_pRed->reserveSpawn(1, first), CAirfield::ARS_RESERVED);
    // 21 s outlast the 20 s hold of the reservation, so afterwards only a body can keep the place
    // busy.
    m_pRed->simulate(21.0f);
  });
  // A bot standing on the first place: the next reservation takes another one.
  add(GOT_BOT, Vec3d{first.m_Position[0], first.m_Position[1], first.m_Position[2]});
  run([&] { ASSERT_EQ(m_pRed->reserveSpawn(1, second), CAirfield::ARS_RESERVED); });
  EXPECT_NE(second.m_Position[0], first.m_Position[0]);
}

TEST_F(AirfieldTest, SpawnRecordLayout)
{
  SAirfieldSpawnRecord record = blankRecord();
  run([&] { ASSERT_EQ(m_pRed->reserveSpawn(0, record), CAirfield::ARS_RESERVED); });
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  // Fields are read by byte offset instead of by name, which pins the layout itself: moving a
  // member breaks the test.
  auto i32 = [&](int at) { std::int32_t v; std::memcpy(&v, bytes + at, 4); return v; };
  auto f32 = [&](int at) { float v; std::memcpy(&v, bytes + at, 4); return v; };
  auto f64 = [&](int at) { double v; std::memcpy(&v, bytes + at, 8); return v; };
  EXPECT_EQ(i32(0), m_pRed->getId());
  EXPECT_EQ(i32(4), 3);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 9), "LuaScripts/WorldObjects/Planes/fighter_a.txt");
  // A ground start stands on the place: the landscape's height beside the runway.
  EXPECT_NEAR(f64(280), 20.0, 1.0);
  // The field stands at x 1500 and z 2000, and the place lies 300 back along x and 60 to the side,
  // so 1200 and 2060.
  EXPECT_NEAR(f64(272), 1500.0 - 300.0, 1e-6);
  EXPECT_NEAR(f64(288), 2000.0 + 60.0, 1e-6);
  // These three doubles form a direction, so their squares must add up to one.
  EXPECT_NEAR(f64(296) * f64(296) + f64(304) * f64(304) + f64(312) * f64(312), 1.0, 1e-6);
  EXPECT_EQ(i32(320), 101);
  EXPECT_EQ(i32(328), 1);
  EXPECT_EQ(bytes[332], 0);
  EXPECT_EQ(bytes[333], 0xAB); // the caller's
  EXPECT_EQ(f32(336), 1.0f);
  EXPECT_EQ(f32(340), 50.0f);
  // The entry's engageable, damageable and limited-ammunition flags and its full tanks.
  EXPECT_EQ(bytes[344], 1);
  EXPECT_EQ(bytes[345], 1);
  EXPECT_EQ(bytes[346], 1);
  EXPECT_EQ(f32(352), 1.0f);
  EXPECT_EQ(bytes[682], 1);
  EXPECT_EQ(bytes[688], 0);

  // The air start of set 1 starts at its height; describeEntry leaves the place as it was.
  SAirfieldSpawnRecord air = blankRecord(), described = blankRecord();
  run([&] {
    // Set 1 becomes active, so index 0 now means the field's third entry, and index 1 is past the
    // end of the set.
    command(m_pRed, MSPM_CMD_BEHAVIOUR_PARAMETER, floatWord(1.0f));
    ASSERT_EQ(m_pRed->reserveSpawn(0, air), CAirfield::ARS_RESERVED);
    EXPECT_EQ(m_pRed->describeEntry(0, described), CAirfield::ARS_RESERVED);
    EXPECT_EQ(m_pRed->describeEntry(1, described), CAirfield::ARS_NO_ENTRY);
  });
  EXPECT_EQ(air.m_Position[1], 1500.0);
  EXPECT_EQ(air.m_uSequence, 5);
  // The number is still 5 after a reservation, so this entry does not count up as entry 1 does in
  // SequenceRunsOneToTwenty.
  EXPECT_EQ(described.m_uSequence, 5);
  // Byte 272 is where the position starts; describeEntry fills in the entry's data but no place.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&described)[272], 0xAB);
}

TEST_F(AirfieldTest, BotFieldStartHeightRule)
{
  std::unique_ptr<CBotField> bot;
  SAirfieldSpawnRecord ground = blankRecord(), air = blankRecord(), described = blankRecord();
  run([&] {
    bot = std::make_unique<CBotField>(900 << 10, 0, &m_World);
    SObjectAttr attr;
    attr.m_CountryID = 101;
    // This field is built by hand, so the test itself initialises it, joins it to the world,
    // places it, steps it once, links it to the mission and loads its stock before anything can be
    // reserved.
    ASSERT_TRUE(bot->init(m_World.getObjectConfig("LuaScripts/WorldObjects/Airfields/field.txt"), &attr));
    m_World.join(bot.get());
    bot->setPosition(3000.0, 0.0, 3000.0);
    bot->simulate(0.02f);
    bot->linkMissionObject(1);
    bot->loadCraftList(1);
    // The ground start takes the entry's start height (0 here), the air start the place's.
    ASSERT_EQ(bot->reserveSpawn(0, ground), CAirfield::ARS_RESERVED);
    command(bot.get(), MSPM_CMD_BEHAVIOUR_PARAMETER, floatWord(1.0f));
    ASSERT_EQ(bot->reserveSpawn(0, air), CAirfield::ARS_RESERVED);
    ASSERT_EQ(bot->describeEntry(0, described), CAirfield::ARS_RESERVED);
    EXPECT_EQ(bot->getCraftSlots()[2].m_uSequence, 5);
    // TearDown handles only m_Bodies, so this field must leave here, before its unique_ptr frees
    // it.
    m_World.leave(bot.get());
  });
  // The heights are the reverse of the plain airfield's in SpawnRecordLayout, where the ground
  // start stands on the landscape at about 20 and the air start takes its entry's 1500.
  EXPECT_EQ(ground.m_Position[1], 0.0);
  EXPECT_NEAR(air.m_Position[1], 20.0, 1.0);
  // A plain airfield writes 0 at byte 688; the bot field leaves the filler there.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&air)[688], 0xAB);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&described)[704], 0xAB);
}

TEST_F(AirfieldTest, StockRenewsOnePerInterval)
{
  run([&] {
    // These ten seconds show where the interval starts. Counted from the field's start, a 60 s
    // interval would end 50 s after the craft are taken; the checks below expect nothing at 59.9
    // s, so it has to count from the taking.
    m_pRed->simulate(10.0f);
    const int mark = m_pMission->getScriptMessageCount();
    ASSERT_TRUE(m_pRed->takeCraft(0));
    ASSERT_TRUE(m_pRed->takeCraft(0));
    EXPECT_FALSE(m_pRed->takeCraft(0));
    EXPECT_EQ(events(mark), (std::vector<std::int32_t>{MSPM_EVENT_PLANE_SPAWNED, MSPM_EVENT_PLANE_SPAWNED}));
    m_pRed->simulate(59.9f);
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_iAvailable, 0);
    const int renewal = m_pMission->getScriptMessageCount();
    // Counted from the taking, there is no craft at 59.9 s, one at 60.1, still one at 120.0 and
    // two at 120.2: each interval brings one craft, however many are missing.
    m_pRed->simulate(0.2f);
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_iAvailable, 1);
    m_pRed->simulate(59.9f);
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_iAvailable, 1);
    m_pRed->simulate(0.2f);
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_iAvailable, 2);
    // With the stock full again the renewal clock goes back to 0, so the next craft taken starts a
    // new interval.
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_dLastRenewal, 0.0);
    EXPECT_EQ(events(renewal), (std::vector<std::int32_t>{MSPM_EVENT_PLANE_ADDED, MSPM_EVENT_PLANE_ADDED}));
  });
}

TEST_F(AirfieldTest, LastCraftRaisesOutOfPlanesAndCommand63Refills)
{
  run([&] {
    const std::int32_t changes = m_pRed->getChangeCounter();
    command(m_pRed, MSPM_CMD_BEHAVIOUR_PARAMETER, floatWord(1.0f));
    EXPECT_EQ(m_pRed->getActiveSet(), 1);
    EXPECT_EQ(m_pRed->getChangeCounter(), changes + 1);
    // takeCraft counts over the whole list, unlike reserveSpawn, so entry 0 is refused while set 1
    // is active and entry 2 is the one to take.
    EXPECT_FALSE(m_pRed->takeCraft(0)); // not of the active set
    const int mark = m_pMission->getScriptMessageCount();
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(m_pRed->takeCraft(2));
    const std::vector<std::int32_t> raised = events(mark);
    // Four craft give four spawn events, and the last one adds the out-of-planes event after its
    // own.
    ASSERT_EQ(raised.size(), 5u);
    EXPECT_EQ(raised[3], MSPM_EVENT_PLANE_SPAWNED);
    EXPECT_EQ(raised[4], MSPM_EVENT_OUT_OF_PLANES);
    EXPECT_TRUE(m_pRed->isOutOfCraft());
    // Leaving set 1 and coming back refills it from 0 to 4 and ends the out-of-craft state.
    command(m_pRed, MSPM_CMD_BEHAVIOUR_PARAMETER, floatWord(0.0f));
    command(m_pRed, MSPM_CMD_BEHAVIOUR_PARAMETER, floatWord(1.0f));
    EXPECT_EQ(m_pRed->getCraftSlots()[2].m_iAvailable, 4);
    EXPECT_FALSE(m_pRed->isOutOfCraft());
  });
}

TEST_F(AirfieldTest, UnlimitedStockNeverRunsOut)
{
  run([&] {
    const int mark = m_pMission->getScriptMessageCount();
    for (int i = 0; i < 10; ++i)
      ASSERT_TRUE(m_pRed->takeCraft(1));
    // Ten spawn events and nothing else: the stock stays at -1 and raises no out-of-planes event.
    EXPECT_EQ(events(mark), std::vector<std::int32_t>(10, MSPM_EVENT_PLANE_SPAWNED));
    EXPECT_EQ(m_pRed->getCraftSlots()[1].m_iAvailable, -1);
  });
}

TEST_F(AirfieldTest, SequenceRunsOneToTwenty)
{
  std::vector<int> numbers;
  run([&] {
    for (int i = 0; i < 21; ++i)
    {
      SAirfieldSpawnRecord record = blankRecord();
      // Entry 1 is unlimited, so 21 reservations cannot exhaust it, and the 21 s step after each
      // one frees its place. The numbers run from 1 to 20 and the 21st is 1 again.
      ASSERT_EQ(m_pRed->reserveSpawn(1, record), CAirfield::ARS_RESERVED) << i;
      numbers.push_back(record.m_uSequence);
      m_pRed->simulate(21.0f);
    }
  });
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[18], 19);
  EXPECT_EQ(numbers[19], 20);
  EXPECT_EQ(numbers[20], 1);
}

TEST_F(AirfieldTest, ReturnedCraftNeverPassTheStock)
{
  run([&] {
    // The stock is at its full 2, so there is no room for a return.
    EXPECT_FALSE(m_pRed->returnCraft("LuaScripts/WorldObjects/Planes/fighter_a.txt"));
    ASSERT_TRUE(m_pRed->takeCraft(0));
    // The path matches without regard to case or to the direction of the slashes.
    EXPECT_TRUE(m_pRed->returnCraft("luascripts\\worldobjects\\planes\\FIGHTER_A.txt"));
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_iAvailable, 2);
    EXPECT_FALSE(m_pRed->returnCraft("LuaScripts/WorldObjects/Planes/fighter_a.txt"));
    // An unlimited entry takes nothing back; adding one would turn its -1 into 0, an empty stock.
    EXPECT_FALSE(m_pRed->returnCraft("LuaScripts/WorldObjects/Planes/bomber_a.txt"));
    EXPECT_EQ(m_pRed->getCraftSlots()[1].m_iAvailable, -1);
  });
}

TEST_F(AirfieldTest, StoppedPlayerCraftGoesBackToTheNearestField)
{
  CCraftBody* craft = add(GOT_PLANE, Vec3d{1600.0, 20.0, 2100.0}, 8);
  craft->useConfig("LuaScripts/WorldObjects/Planes/fighter_a.txt");
  craft->getAttr().m_CountryID = 101;
  run([&] {
    // One craft is taken first, because a full field would refuse the return and the check could
    // not tell the difference.
    ASSERT_TRUE(m_pRed->takeCraft(0));
    // As the world's removal tells the mission.
    m_pMission->onObjectRemoved(craft);
    m_World.leave(craft);
    EXPECT_EQ(m_pRed->getCraftSlots()[0].m_iAvailable, 2);
  });
}

TEST_F(AirfieldTest, SnapshotLayout)
{
  std::int32_t size = 0;
  std::unique_ptr<std::uint8_t[]> packed;
  SAirfieldSnapshot snapshot;
  run([&] {
    m_pRed->fillSnapshot(snapshot);
    packed.reset(packAirfieldSnapshot(snapshot, size));
  });
  // A header of 182 bytes and 432 for each entry of the active set: two entries make 1046. The
  // entry of set 1 is left out.
  ASSERT_EQ(size, 182 + 432 * 2);
  const std::uint8_t* b = packed.get();
  // The packed fields have no padding, so some offsets, such as 174, are unaligned and must be
  // read with memcpy.
  auto i32 = [&](int at) { std::int32_t v; std::memcpy(&v, b + at, 4); return v; };
  auto f64 = [&](int at) { double v; std::memcpy(&v, b + at, 8); return v; };
  EXPECT_EQ(i32(0), 1);
  EXPECT_EQ(i32(4), 101);
  EXPECT_EQ(i32(8), m_pRed->getId());
  EXPECT_EQ(i32(12), 0);
  EXPECT_EQ(i32(16), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 20), "Red field");
  EXPECT_EQ(f64(148), 1500.0);
  EXPECT_EQ(f64(164), 2000.0);
  EXPECT_EQ(b[172], 0);
  EXPECT_EQ(b[173], 0);
  EXPECT_EQ(i32(174), 3);
  EXPECT_EQ(i32(178), 2);
  EXPECT_EQ(i32(182), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 186), "LuaScripts/WorldObjects/Planes/fighter_a.txt");
  // The second entry starts at 182 + 432 = 614 with its stock, and its path follows four bytes
  // later.
  EXPECT_EQ(i32(182 + 432), -1);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 182 + 432 + 4), "LuaScripts/WorldObjects/Planes/bomber_a.txt");
}

TEST_F(AirfieldTest, CommandsWhileDisabledAndServiceFlags)
{
  run([&] {
    const std::int32_t changes = m_pRed->getChangeCounter();
    command(m_pRed, MSPM_CMD_DISABLE, 0);
    EXPECT_FALSE(m_pRed->isEnabled());
    // A disabled field ignores the change of set, and its change counter does not move either.
    command(m_pRed, MSPM_CMD_BEHAVIOUR_PARAMETER, floatWord(1.0f));
    EXPECT_EQ(m_pRed->getActiveSet(), 0);
    command(m_pRed, MSPM_CMD_ENABLE, 0);
    EXPECT_TRUE(m_pRed->isEnabled());
    // Disabling and enabling account for the two changes.
    EXPECT_EQ(m_pRed->getChangeCounter(), changes + 2);
    m_pRed->setClosed(true);
    m_pRed->setClosed(true);
    // Closing twice counts once: the counter follows changes of state, not calls.
    EXPECT_EQ(m_pRed->getChangeCounter(), changes + 3);
  });
}

TEST_F(AirfieldTest, FriendlyCraftInTheMaintenanceRadiusGetTheFieldsLevels)
{
  // The red field's configuration offers level 1 of rearming, refuelling and repair within the
  // mission's 800 m; the blue field has the library's default 1000 m.
  run([&] {
    std::int32_t levels = 0, range = 0;
    EXPECT_TRUE(m_pRed->getCommandValue(CVehicleMaintenance::CMD_LEVELS, &levels));
    EXPECT_TRUE(m_pRed->getCommandValue(CVehicleMaintenance::CMD_RANGE, &range));
    EXPECT_EQ(levels, 0x11100);
    EXPECT_EQ(range, 800);
    EXPECT_EQ(m_pBlue->getRange(), 1000);
  });
  // The fields stand in the world's grid from their first frames.
  for (int i = 0; i < 3; ++i)
    stepHeldFrame(m_World);
  struct SCase
  {
    Vec3d at;
    std::int16_t country;
    std::uint32_t expected;
  };
  // The red field stands at (1500, 20, 2000), so z = 2799 is 799 m away and z = 2800 is exactly
  // the 800 m range.
  const SCase cases[] = {
    {{1600.0, 20.0, 2100.0}, 101, 0x11100u},
    // Another coalition on the same spot.
    {{1600.0, 20.0, 2100.0}, 201, 0u},
    {{1500.0, 20.0, 2799.0}, 101, 0x11100u},
    // Exactly at the range is outside it.
    {{1500.0, 20.0, 2800.0}, 101, 0u},
    {{8000.0, 20.0, 8050.0}, 201, 0x11100u},
  };
  for (const SCase& c : cases)
  {
    CCraftBody* craft = add(GOT_PLANE, c.at);
    craft->getAttr().m_CountryID = c.country;
    run([&] { EXPECT_EQ(availableMaintenance(craft), c.expected) << c.at.z << " " << c.country; });
  }
  // A destroyed field offers nothing.
  CCraftBody* craft = add(GOT_PLANE, Vec3d{1600.0, 20.0, 2100.0});
  craft->getAttr().m_CountryID = 101;
  run([&] {
    publishBodyHealth(m_pRed, 0.0f, 0);
    EXPECT_EQ(availableMaintenance(craft), 0u);
    // The offer returns with the health, so it follows the field's current state and is not lost
    // for good by destruction.
    publishBodyHealth(m_pRed, 1.0f, 0);
    EXPECT_EQ(availableMaintenance(craft), 0x11100u);
  });
}

TEST_F(AirfieldTest, TowerRepliesAndPhrases)
{
  // The red runway runs from local x −500 to 500 at (1500, 20, 2000): its threshold is at world
  // x = 1000, the runway box lies east of it and the approach comes from the west.
  CCraftBody* pilot = add(GOT_PLANE, Vec3d{0.0, 120.0, 2000.0});
  CGameChat* chat = nullptr;
  run([&] { chat = m_World.getChatObject(); });
  ASSERT_NE(chat, nullptr);
  // Reads the phrase waiting in the radio channel, then empties the packet by opening and closing
  // it, so a second call returns an empty string until something new is said.
  auto lastPhrase = [&]() {
    CNetPacket* packet = chat->getChannel(CGameChat::CH_RADIO).m_pPacket;
    if (!packet || packet->size() == 0)
      return std::string();
    packet->rewind();
    SRadioPacket read;
    const std::string name = CGameChat::readRadioPayload(*packet, read) ? read.m_sTemplate : std::string();
    packet->open();
    packet->close();
    return name;
  };
  auto ask = [&](std::int32_t type, std::int32_t param2) {
    SObjectMessage request;
    request.m_iCode = type;
    request.m_iParam2 = param2;
    run([&] {
      // The result is dropped on purpose: the call clears older phrases, so the next lastPhrase
      // reports this request alone.
      lastPhrase();
      pilot->m_Replies.clear();
      m_pRed->receiveObjectMessage(pilot->getId(), request);
    });
    // Without a reply the caller gets a default message with code 0, which the return report below
    // relies on.
    return pilot->m_Replies.empty() ? SObjectMessage{} : pilot->m_Replies.back();
  };
  SObjectMessage reply = ask(CAirfield::ATM_LANDING, 0);
  EXPECT_EQ(reply.m_iCode, CAirfield::ATM_LANDING);
  EXPECT_EQ(reply.m_iParam1, 1);
  EXPECT_EQ(lastPhrase(), "tf_land_approved");
  // Traffic on the runway: landing refused; a silent refusal is asked for with param 2 = 1.
  CCraftBody* rolling = add(GOT_PLANE, Vec3d{1700.0, 20.0, 2000.0});
  reply = ask(CAirfield::ATM_LANDING, 1);
  EXPECT_EQ(reply.m_iParam1, 0);
  EXPECT_EQ(reply.m_iParam2, 1);
  EXPECT_EQ(lastPhrase(), "");
  ask(CAirfield::ATM_LANDING, 0);
  EXPECT_EQ(lastPhrase(), "tf_land_denied");
  // Taxi: the funnel is free, so the taxi is cleared although the runway is not; an approval
  // with param 2 = 1 is still announced.
  reply = ask(CAirfield::ATM_TAXI, 1);
  EXPECT_EQ(reply.m_iParam1, 1);
  // The approved taxi answers param 2 with 0, where the refused landing echoed the 1.
  EXPECT_EQ(reply.m_iParam2, 0);
  EXPECT_EQ(lastPhrase(), "tf_taxi_approved");
  // Traffic in the funnel as well: refused.
  add(GOT_PLANE, Vec3d{600.0, 60.0, 2000.0});
  EXPECT_EQ(ask(CAirfield::ATM_TAXI, 0).m_iParam1, 0);
  EXPECT_EQ(lastPhrase(), "tf_taxi_takeoff_denied");
  // Always approved, param 2 echoed; the return report has no reply.
  reply = ask(CAirfield::ATM_MISSION, 7);
  EXPECT_EQ(reply.m_iParam1, 1);
  EXPECT_EQ(reply.m_iParam2, 7);
  EXPECT_EQ(lastPhrase(), "tf_mission_approved");
  EXPECT_EQ(ask(CAirfield::ATM_RETURN, 0).m_iCode, 0);
  EXPECT_EQ(lastPhrase(), "tf_rtb_confirm");
  (void)rolling;
}

TEST_F(AirfieldTest, ChartReplyInWorldCoordinates)
{
  CCraftBody* pilot = add(GOT_PLANE, Vec3d{2800.0, 120.0, 2000.0});
  run([&] {
    SObjectMessage request;
    request.m_iCode = CAirfield::ATM_CHART;
    m_pBlue->receiveObjectMessage(pilot->getId(), request);
    // No body of that id: no reply.
    m_pBlue->receiveObjectMessage(12345, request);
  });
  // Two requests but one reply, because sender 12345 has no body.
  ASSERT_EQ(pilot->m_Replies.size(), 1u);
  EXPECT_EQ(pilot->m_Replies[0].m_iParam1, 4);
  // Each point takes 32 bytes: three doubles, a 4-byte kind and 4 bytes of padding.
  ASSERT_EQ(pilot->m_Data.size(), 4u * 32u);
  double xyz[3];
  std::int32_t kind = 0;
  std::memcpy(xyz, pilot->m_Data.data() + 32, sizeof(xyz));
  std::memcpy(&kind, pilot->m_Data.data() + 32 + 24, 4);
  // The second point (−500, 0) of the blue field's chart, from the field along its own x axis.
  Math::Matrix<4, double> frame;
  run([&] { frame = m_pBlue->getPlacementMatrix(); });
  // Row 3 holds the field's position and row 0 its x axis, so the point lies 500 m back along the
  // runway: 8000 - 500 = 7500 in x.
  const Vec3d expected = frame.getRow3(3) - frame.getRow3(0) * 500.0;
  EXPECT_NEAR(xyz[0], expected.x, 1e-6);
  EXPECT_NEAR(xyz[1], expected.y, 1e-6);
  EXPECT_NEAR(xyz[2], expected.z, 1e-6);
  EXPECT_NEAR(expected.x, 7500.0, 1e-6);
  EXPECT_EQ(kind, 2);
  // Byte 60 is 32 + 28, the first padding byte after the second point's kind; it must be sent as
  // zero and not as leftover memory.
  EXPECT_EQ(pilot->m_Data[60], 0);
}

TEST(AirfieldConsole, ServerInputSet1SwitchesTheRedFieldToSetOne)
{
  CDataFolderScope folder;
  // This world does not run on a thread of its own as the fixture's does, so the test passes the
  // frames itself and reads the fields directly.
  CMissionWorld world;
  ASSERT_TRUE(startServerMission(world, writeSlotMission(DOGFIGHT_MISSION, 0)));
  CGameMission* mission = world.getMission();
  auto* red = dynamic_cast<CAirfield*>(mission->findEntityObject(RED_FIELD_ENTITY));
  auto* blue = dynamic_cast<CAirfield*>(mission->findEntityObject(BLUE_FIELD_ENTITY));
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  const std::int32_t changes = red->getChangeCounter();
  const char text[] = "set1";
  // sizeof counts the terminating zero, so five bytes are posted for "set1".
  ASSERT_TRUE(world.postMessage(40, sizeof(text), text));
  // The message takes effect while frames pass, so up to three are given and the loop stops at the
  // first that shows the new set.
  for (int i = 0; i < 3 && red->getActiveSet() == 0; ++i)
    world.passFrame();
  EXPECT_EQ(red->getActiveSet(), 1);
  EXPECT_EQ(red->getCraftSlots()[2].m_iAvailable, 4);
  EXPECT_EQ(red->getChangeCounter(), changes + 1);
  // The input is wired to the red field, so the blue one must stay on set 0.
  EXPECT_EQ(blue->getActiveSet(), 0);

  // The new state as a peer reads it from channel 27.
  CNetPacket packet;
  packet.open();
  red->writePlacement(&packet);
  packet.close();
  // The replica has the red field's id but is neither initialised nor joined to the world, so the
  // values checked below come from the packet.
  CAirfield replica(red->getId(), 0, &world);
  replica.readPlacement(&packet);
  EXPECT_EQ(replica.getActiveSet(), 1);
  EXPECT_EQ(replica.getChangeCounter(), changes + 1);
  EXPECT_EQ(replica.getCallSign(), 3);
  EXPECT_TRUE(replica.getReturnCraft());
  EXPECT_EQ(replica.getMaintenanceRadius(), 800);
  // The range follows the received maintenance radius and is not the library's default of 1000.
  EXPECT_EQ(replica.getRange(), 800);
  ASSERT_EQ(replica.getCraftSlots().size(), 3u);
  // The stock of the inactive set travels too: entry 0 still shows its 2 craft although set 1 is
  // active.
  EXPECT_EQ(replica.getCraftSlots()[0].m_iAvailable, 2);
  EXPECT_EQ(replica.getCraftSlots()[2].m_iAvailable, 4);
  EXPECT_EQ(replica.getCraftList().size(), 3u);
  closeServerMission(world);
}
