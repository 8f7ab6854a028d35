// The spotter on its carrier in a started server world: switched on by the carrier's command
// 30000, the client requests (only for a craft of the sender's own peer), arrival and release by
// distance, the area's attack time and the hold order, the type phrases and the replicated state.
#include "effects/scenery/Spotter.h"
#include "interfaces/net/NetPacket.h"
#include "objects/AircraftRole.h"
#include "objects/BodyNotification.h"
#include "objects/CommandMonitor.h"
#include "objects/Damage.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/InfoFlags.h"
#include "objects/ObjectAttr.h"
#include "tests/mission/MissionWorld.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr float SPOTTER_STEP = 0.02f;

// A craft or carrier that stands where the test puts it, keeps the object messages it gets and, as
// an aircraft's description does, names its class.
class CSpottedBody : public CPhysicsBody, public IAircraftRole
{
public:
  // The detail type is a field of the base, so it is set after the base is built. With the default
  // of 0 the type alone picks the phrase.
  CSpottedBody(std::int32_t gid, IObjectWorld* world, std::int32_t type, std::int32_t detail = 0)
    : CPhysicsBody(gid, 0, world, type)
  {
    m_iDetailType = detail;
  }
  // Answers with the field the test writes, so a body jumps to a new place between frames without
  // being simulated there.
  Vec3d getWorldPosition() const override { return m_Position; }
  std::int32_t getPriorityType() const override { return m_iRole; }
  // Replaces the base's handling: a message is only recorded as code and two parameters, in order
  // of arrival, so a test can compare back() with the last one expected.
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    m_Messages.push_back({message.m_iCode, message.m_iParam1, message.m_iParam2});
  }

  Vec3d m_Position{0, 0, 0};
  // Role 0 is no known class: such an aircraft gets the general phrase ts_ord_plns, and it is not
  // counted as a fighter.
  std::int32_t m_iRole = 0;
  std::vector<std::array<std::int32_t, 3>> m_Messages;
};

// Keeps the radio templates the world is asked to send.
class CRadioWorld : public CMissionWorld
{
public:
  // Keeps the template name and drops the rest. A null name is stored as an empty string, so that
  // such a call still shows up in the list instead of crashing the string's constructor.
  void sendRadioMessage(const char* name, std::int32_t speaker, std::int32_t recipient,
                        const std::array<double, 4>* vector, std::int32_t room, std::int32_t key,
                        const SUVarValues* variables, bool deferred) override
  {
    m_Radio.push_back(name ? name : "");
  }
  std::vector<std::string> m_Radio;
};

// Used as the class table while the mission starts. It adds the spotter to the usual mission
// classes, so the object file's class_name can be resolved.
void registerSpotterClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CSpotter", new CNetCreator<CSpotter>);
}

class SpotterTest : public ::testing::Test
{
protected:
  // Builds the scene in a fixed order: mission and object file on disk, class table, running
  // world, carrier, and only then the spotter. Everything that touches the world after the start
  // goes through onThread.
  void SetUp() override
  {
    std::filesystem::create_directories("Multiplayer");
    std::ofstream("Multiplayer/spotter.mission")
      << "[Options]\n  Name = \"Spotter\"\n  Type = 0\n  Date = 1942 8 15\n  Time = 12 0 0\n  Season = su\n"
         "  Country = 101 1\n  Country = 201 2\n[end]\n"
         "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = 20\n  Slope = 0 0\n"
         "  StaticsCellSize = 500\n[end]\n";
    std::ofstream("LuaScripts/WorldObjects/QuickSpotter.txt")
      << "class_name = CSpotter\nUpdatePeriod = 0.1\nRange = 3000\n";
    CGameObjectFactory::setClassTable(&registerSpotterClasses);
    ASSERT_TRUE(startMissionThread(m_World, "Multiplayer/spotter.mission"));
    // Set only once the start has succeeded. A failed ASSERT leaves SetUp but TearDown still runs,
    // and it must not then use or stop a thread that never started.
    m_bStarted = true;
    // The carrier is the first body, made by peer 0, so its id is (1 << 10) | 0 = 1024. It stands
    // at x 1000, z 1000, the point all distances in these tests are counted from.
    m_pCarrier = body(GOT_STATIC_VEHICLE, 0, 101, 1000, 1000);
    m_World.onThread([&] {
      // On the carrier this command is the switch that enables the spotter. On the spotter itself
      // the same number reads back its range.
      m_pCarrier->setCommand(CSpotter::RANGE_COMMAND, 1.0f, 2);
      SAttachSite site;
      site.m_iId = 1;
      // The attach site with id 1 has to be there before attachChild names it below.
      m_pCarrier->insertAttachSite(site);
      m_pSpotter = dynamic_cast<CSpotter*>(m_World.createObject("LuaScripts/WorldObjects/QuickSpotter.txt", 0, nullptr));
      if (m_pSpotter)
        m_pCarrier->attachChild(m_pSpotter, 1);
    });
    // Checked out here because an ASSERT inside the lambda would leave only the lambda, and SetUp
    // would go on with a null spotter.
    ASSERT_NE(m_pSpotter, nullptr);
    frames(1);
  }
  // Undoes SetUp in reverse. The spotter is detached while its carrier still exists, the bodies
  // leave the world on its own thread, and only after that thread has stopped are they freed.
  void TearDown() override
  {
    if (m_bStarted)
    {
      m_World.onThread([&] {
        if (m_pSpotter)
          m_pCarrier->detachChild(m_pSpotter);
        // The world was given plain pointers while m_Bodies owns the objects, so each one must
        // leave before m_Bodies is cleared.
        for (auto& made : m_Bodies)
          m_World.leave(made.get());
      });
      stopMissionThread(m_World);
    }
    m_Bodies.clear();
    // The class table is static and outlives the fixture, so the usual one is put back for the
    // tests that follow.
    CGameObjectFactory::setClassTable(&registerMissionClasses);
  }
  // A body of the kind made by the peer of net index peer.
  CSpottedBody* body(std::int32_t type, std::int32_t peer, std::int16_t country, double x, double z,
                     std::int32_t detail = 0)
  {
    // The id holds a running number above the low ten bits and the peer in them: the second body
    // made for peer 3 gets (2 << 10) | 3 = 2051. The spotter compares these peers when it judges a
    // request. A peer must stay below 1024 or it would run into the number.
    m_Bodies.push_back(std::make_unique<CSpottedBody>(
      (std::int32_t(m_Bodies.size() + 1) << 10) | peer, &m_World, type, detail));
    CSpottedBody* made = m_Bodies.back().get();
    // Every body starts at height 500, the carrier's too, so the distances in the range tests are
    // purely horizontal.
    made->m_Position = Vec3d{x, 500, z};
    m_World.onThread([&] {
      // Country and the alive flag are set before the body joins, so the world never sees it half
      // made.
      made->getAttr().m_CountryID = country;
      made->setInfoFlags(BIF_ALIVE);
      m_World.join(made);
    });
    return made;
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      stepHeldFrame(m_World);
  }
  // The body sends the spotter a request naming the requester.
  void ask(CPhysicsBody& from, std::int32_t code, std::int32_t requester)
  {
    // The sender and the craft named in the message are separate arguments, which lets a test send
    // a request for somebody else's craft.
    SObjectMessage message;
    message.m_iCode = code;
    message.m_iParam1 = requester;
    m_World.onThread([&] { from.sendObjectMessage(m_pSpotter, message); });
  }
  std::vector<std::string> radio()
  {
    // Swapping empties the world's list, so each call returns only what was said since the one
    // before. Tests also call it without using the result, to throw away phrases they don't check.
    std::vector<std::string> said;
    m_World.onThread([&] { said.swap(m_World.m_Radio); });
    return said;
  }

  // Declared before the world: members are destroyed in reverse, so the folder outlasts the world
  // that works in it.
  CDataFolderScope m_Folder;
  TOnThreadWorld<CRadioWorld> m_World;
  bool m_bStarted = false;
  CSpottedBody* m_pCarrier = nullptr;
  CSpotter* m_pSpotter = nullptr;
  std::vector<std::unique_ptr<CSpottedBody>> m_Bodies;
};
} // namespace

// Checks what one frame after attaching leaves: the keys of the object file in place, the switch
// taken from the carrier, and no client or attack time yet.
TEST_F(SpotterTest, KeysAndTheCarriersCommandSwitchItOn)
{
  EXPECT_EQ(m_pSpotter->getObjectType(), GOT_SPOTTER);
  EXPECT_FLOAT_EQ(m_pSpotter->getUpdatePeriod(), 0.1f);
  float range = 0.0f;
  EXPECT_TRUE(m_pSpotter->getCommand(CSpotter::RANGE_COMMAND, &range));
  EXPECT_EQ(range, 3000.0f);
  EXPECT_TRUE(m_pSpotter->isSpotterEnabled());
  EXPECT_FALSE(m_pSpotter->hasClient());
  EXPECT_EQ(m_pSpotter->getAttackTime(), CSpotter::NO_ATTACK_TIME);
}

// Follows one spotter through two craft of different peers. Each request is answered at once,
// since no frame is stepped between asking and checking.
TEST_F(SpotterTest, RequestsTakeReplaceOrOnlyClearTheWait)
{
  CSpottedBody* first = body(GOT_PLANE, 3, 101, 9000, 1000);
  CSpottedBody* second = body(GOT_PLANE, 4, 101, 9000, 1200);
  ask(*first, CSpotter::MSG_TAKE, first->getId());
  EXPECT_EQ(m_pSpotter->getClient(), first->getId());
  EXPECT_TRUE(m_pSpotter->isAwaiting());
  ask(*first, CSpotter::MSG_TAKE, first->getId());
  EXPECT_EQ(m_pSpotter->getClient(), first->getId());
  EXPECT_FALSE(m_pSpotter->isAwaiting()) << "the current client only clears the wait";

  // This request yields to a current client, while the plain take below replaces it.
  ask(*second, CSpotter::MSG_TAKE_IF_FREE, second->getId());
  EXPECT_EQ(m_pSpotter->getClient(), first->getId()) << "not free";
  ask(*second, CSpotter::MSG_TAKE, second->getId());
  EXPECT_EQ(m_pSpotter->getClient(), second->getId());
  EXPECT_TRUE(m_pSpotter->isAwaiting());
  ASSERT_FALSE(first->m_Messages.empty());
  // The last parameter tells the two kinds of release apart: 1 comes with the order to return, 0
  // without it, as when the craft leaves by itself further down.
  EXPECT_EQ(first->m_Messages.back(), (std::array<std::int32_t, 3>{CSpotter::MSG_RELEASED, m_pSpotter->getId(), 1}))
    << "the old client is sent home";
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_ord_rtb"}));

  // A peer asks only for its own craft, and only the client's peer makes it leave.
  ask(*first, CSpotter::MSG_TAKE, second->getId() + 0);
  // The sender belongs to peer 4 and the named craft to peer 3, so the request is dropped and the
  // client stays.
  ask(*second, CSpotter::MSG_TAKE, first->getId());
  // Peer 3 no longer has the client, so its leave request does nothing. The same request from peer
  // 4 below ends the service.
  ask(*first, CSpotter::MSG_LEAVE, 0);
  EXPECT_EQ(m_pSpotter->getClient(), second->getId());
  ask(*second, CSpotter::MSG_LEAVE, 0);
  EXPECT_FALSE(m_pSpotter->hasClient());
  EXPECT_EQ(second->m_Messages.back(), (std::array<std::int32_t, 3>{CSpotter::MSG_RELEASED, m_pSpotter->getId(), 0}));
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_exit_confirm"}));
}

// The client stands 4000, 2500, 3400 and 3600 m from the carrier in turn. It arrives within 3000 m
// but is released only beyond 3500 m, so a craft circling at the edge of the range is not dropped
// at every turn.
TEST_F(SpotterTest, ArrivalWithinRangeAndReleaseBeyondRangeAndAHalfKilometre)
{
  CSpottedBody* craft = body(GOT_PLANE, 3, 101, 5000, 1000);
  ask(*craft, CSpotter::MSG_TAKE, craft->getId());
  frames(20);
  EXPECT_TRUE(m_pSpotter->isAwaiting()) << "4 km away, range 3 km";
  craft->m_Position.x = 3500;
  frames(6);
  EXPECT_FALSE(m_pSpotter->isAwaiting());
  EXPECT_EQ(craft->m_Messages.back(), (std::array<std::int32_t, 3>{CSpotter::MSG_ARRIVED, m_pSpotter->getId(), 1}));
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_arrive_confirm"}));
  // 3400 m is outside the range but inside the extra 500 m, so a client that has already arrived
  // is kept.
  craft->m_Position.x = 4400;
  frames(10);
  EXPECT_TRUE(m_pSpotter->hasClient()) << "within range + 500 m";
  craft->m_Position.x = 4600;
  frames(6);
  EXPECT_FALSE(m_pSpotter->hasClient());
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_ord_rtb"}));
}

// Sends the same area twice, first without and then with ground reports, and follows the client
// from attack order to hold to release. The wait after each change is long enough for the
// spotter's next periodic look.
TEST_F(SpotterTest, AnAreaWithoutCandidatesHoldsOnlyATargetedClientAndItsTimeSendsItHome)
{
  CSpottedBody* craft = body(GOT_PLANE, 3, 101, 1200, 1000);
  // The tank is of the other country and stands exactly in the centre of the area, so only the
  // missing report flag keeps it from being a candidate at first.
  CSpottedBody* tank = body(GOT_TANK, 0, 201, 1300, 1300, DET_ARTILLERY);
  ask(*craft, CSpotter::MSG_TAKE, craft->getId());
  frames(6);
  ASSERT_FALSE(m_pSpotter->isAwaiting());
  radio();
  SBodyNotification area;
  area.m_iCommand = 15;
  area.m_Centre[0] = 1300;
  area.m_Centre[2] = 1300;
  area.m_fRadius = 200;
  // The notification goes to the carrier's children, which is how the attached spotter receives
  // it.
  m_World.onThread([&] { m_pCarrier->notifyChildren(&area); });
  frames(12);
  EXPECT_TRUE(radio().empty()) << "no report flags: no candidates, and no target to hold";
  EXPECT_TRUE(m_pSpotter->hasClient()) << "the attack time -10 never runs out";

  area.m_bReportGround = 1;
  // The half second must outlast the attack and hold checks, six frames each, and run out within
  // the thirty frames after them.
  area.m_fAttackTime = 0.5f;
  m_World.onThread([&] { m_pCarrier->notifyChildren(&area); });
  frames(6);
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_ord_artillerys"}));
  EXPECT_EQ(craft->m_Messages.back(),
            (std::array<std::int32_t, 3>{CSpotter::MSG_ATTACK, tank->getId(), m_pSpotter->getId()}));
  // Within the vehicle threshold of 0.0001 it is gone, though some health is left.
  m_World.onThread([&] { publishBodyHealth(tank, 0.00009f, 0); });
  frames(6);
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_ord_hold"})) << "its target gone";
  EXPECT_EQ(craft->m_Messages.back(), (std::array<std::int32_t, 3>{CSpotter::MSG_HOLD, m_pSpotter->getId(), 1}));
  frames(30);
  EXPECT_FALSE(m_pSpotter->hasClient()) << "the attack time ran out";
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_ord_rtb"}));
  EXPECT_EQ(m_pSpotter->getAttackTime(), CSpotter::NO_ATTACK_TIME);
}

// The plural is asked for in every case, but some phrases have none: a tank with the artillery
// detail gives ts_ord_artillerys, a track with the same detail ts_ord_artillery. A detail without
// a phrase of its own falls back to the type, as infantry on a tank does with ts_ord_tanks.
TEST_F(SpotterTest, TypePhrasesTakeThePluralOnlyWhereItFits)
{
  const struct
  {
    std::int32_t m_iType;
    std::int32_t m_iDetail;
    const char* m_sPhrase;
  } cases[] = {{GOT_PLANE, 0, "ts_ord_plns"},
               {GOT_SHIP, 0, "ts_ord_ships"},
               {GOT_TANK, DET_AAA, "ts_ord_tripleas"},
               {GOT_TANK, DET_TRANSPORT, "ts_ord_transports"},
               {GOT_TANK, DET_INFANTRY, "ts_ord_tanks"},
               {GOT_TRACK, DET_ARTILLERY, "ts_ord_artillery"},
               {GOT_TRACK, DET_FIRINGPOINT, "ts_ord_firingpnts"},
               {GOT_TRACK, DET_WAGON, "ts_ord_transport"},
               {GOT_VEHICLE, DET_TRANSPORT, "ts_ord_transport"},
               {GOT_VEHICLE, DET_INFANTRY, "ts_ord_vehicles"},
               {GOT_STATIC_VEHICLE, DET_FIRINGPOINT, "ts_ord_firingpnt"}};
  for (const auto& c : cases)
  {
    // The body never joins the world. The phrase is worked out from its type and detail alone, so
    // one fixed id serves every case.
    CSpottedBody target(1 << 10, &m_World, c.m_iType, c.m_iDetail);
    EXPECT_EQ(CSpotter::typePhrase(&target, true), c.m_sPhrase) << c.m_iType << " " << c.m_iDetail;
  }
  // A missing target gives an empty phrase, not a crash.
  EXPECT_EQ(CSpotter::typePhrase(nullptr, true), "");
  CSpottedBody tank(1 << 10, &m_World, GOT_TANK, DET_ARTILLERY);
  EXPECT_EQ(CSpotter::typePhrase(&tank, false), "ts_ord_artillery");
  EXPECT_EQ(CSpotter::targetWeight(tank, 0.0), 0.8f);
}

// For aircraft the class decides instead of the detail. Classes 0 and 9 lie outside the named ones
// and share the general phrase and the weight 1.4.
TEST_F(SpotterTest, AnAircraftsClassNamesItsPhraseAndWeight)
{
  const struct
  {
    std::int32_t m_iRole;
    const char* m_sPhrase;
    float m_fWeight;
  } cases[] = {{1, "ts_ord_fighters", 1.0f}, {2, "ts_ord_fighters", 1.0f}, {3, "ts_ord_bombs", 1.4f},
               {4, "ts_ord_bombs", 1.4f},    {5, "ts_ord_recons", 1.2f},   {6, "ts_ord_recons", 1.2f},
               {7, "ts_ord_atkpls", 1.4f},   {8, "ts_ord_trplns", 1.2f},   {0, "ts_ord_plns", 1.4f},
               {9, "ts_ord_plns", 1.4f}};
  for (const auto& c : cases)
  {
    CSpottedBody craft(1 << 10, &m_World, GOT_PLANE);
    craft.m_iRole = c.m_iRole;
    craft.m_Position.y = 3000;
    EXPECT_EQ(CSpotter::typePhrase(&craft, true), c.m_sPhrase) << c.m_iRole;
    EXPECT_EQ(CSpotter::targetWeight(craft, 1000.0), c.m_fWeight) << c.m_iRole << ", 2000 m above";
    // The craft flies at 3000, so 999 puts it 2001 m above, just past the 2000 m limit, and its
    // weight is halved: 1.4 becomes 0.7. At exactly 2000 m it still has its full weight.
    EXPECT_EQ(CSpotter::targetWeight(craft, 999.0), c.m_fWeight * 0.5f) << c.m_iRole << ", higher";
  }
}

// Adds aircraft one by one around a bomber client until two count as enemy fighters, then repeats
// the situation with a fighter as client.
TEST_F(SpotterTest, EnemyFightersTwiceTheClientSendItAwayButNeverAFighter)
{
  CSpottedBody* bomber = body(GOT_PLANE, 3, 101, 1500, 1000);
  bomber->m_iRole = 3;
  ask(*bomber, CSpotter::MSG_TAKE, bomber->getId());
  frames(6);
  ASSERT_FALSE(m_pSpotter->isAwaiting());
  radio();
  CSpottedBody* friendly = body(GOT_PLANE, 0, 101, 1600, 1000);
  friendly->m_iRole = 1;
  // It is 3100 m from the spotter but only 2600 m from the client, so its not being counted shows
  // that the range is measured from the spotter.
  CSpottedBody* far = body(GOT_PLANE, 0, 201, 4100, 1000);
  far->m_iRole = 1;
  CSpottedBody* enemyBomber = body(GOT_PLANE, 0, 201, 1700, 1000);
  enemyBomber->m_iRole = 3;
  CSpottedBody* first = body(GOT_PLANE, 0, 201, 1800, 1000);
  // Class 2 here and class 1 for the second enemy: both count as fighters.
  first->m_iRole = 2;
  frames(12);
  EXPECT_TRUE(m_pSpotter->hasClient()) << "one enemy fighter in range: the friend, the far one and the bomber do not count";
  EXPECT_TRUE(radio().empty());

  // The second enemy makes it two against one client, which is the limit for sending it away.
  CSpottedBody* second = body(GOT_PLANE, 0, 201, 1900, 1000);
  second->m_iRole = 1;
  frames(6);
  EXPECT_FALSE(m_pSpotter->hasClient());
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_ord_runaway"}));
  EXPECT_EQ(bomber->m_Messages.back(), (std::array<std::int32_t, 3>{CSpotter::MSG_RELEASED, m_pSpotter->getId(), 0}))
    << "released without the return order";

  // Both enemy fighters are still there. The new client must nevertheless arrive and stay, with
  // nothing but the arrival phrase on the radio.
  CSpottedBody* fighter = body(GOT_PLANE, 4, 101, 1500, 1200);
  fighter->m_iRole = 1;
  ask(*fighter, CSpotter::MSG_TAKE, fighter->getId());
  frames(30);
  EXPECT_EQ(m_pSpotter->getClient(), fighter->getId()) << "a fighter is never sent away";
  EXPECT_EQ(radio(), (std::vector<std::string>{"ts_arrive_confirm"}));
}

// The state is five bytes: the client's id in four, then the flag in one. The first half checks
// what is written, the second what a replica makes of it.
TEST_F(SpotterTest, TheClientAndTheFlagTravelWithTheStateAndAnyNegativeClientIsNone)
{
  CSpottedBody* craft = body(GOT_PLANE, 3, 101, 1200, 1000);
  ask(*craft, CSpotter::MSG_TAKE, craft->getId());
  CNetPacket packet(SNetPacketHeader{});
  packet.open();
  m_World.onThread([&] { m_pSpotter->writeExtraState(&packet); });
  packet.close();
  // Stops the test on a wrong size, because the reads below need all five bytes.
  ASSERT_EQ(packet.size(), CSpotter::EXTRA_STATE_SIZE);
  std::int32_t client = 0;
  std::memcpy(&client, packet.data(), 4);
  EXPECT_EQ(client, craft->getId());
  EXPECT_EQ(packet.data()[4], 1);

  CSpotter replica(std::int32_t(9u << 10), 0, &m_World);
  // Read as a little-endian number the first four bytes are -2, which the replica must turn into
  // -1, its one value for no client. The fifth byte switches it on.
  const std::uint8_t bytes[5] = {0xfe, 0xff, 0xff, 0xff, 1};
  CNetPacket incoming(SNetPacketHeader{});
  incoming.open();
  incoming.add(5, bytes);
  incoming.close();
  replica.readExtraState(&incoming);
  EXPECT_EQ(replica.getClient(), -1);
  EXPECT_TRUE(replica.isSpotterEnabled());
  CNetPacket shortPacket(SNetPacketHeader{});
  shortPacket.open();
  // Four bytes hold the client but not the flag, so the state is incomplete and is ignored as a
  // whole.
  shortPacket.add(4, bytes);
  shortPacket.close();
  replica.readExtraState(&shortPacket);
  EXPECT_EQ(replica.getClient(), -1) << "a short state changes nothing";
}
