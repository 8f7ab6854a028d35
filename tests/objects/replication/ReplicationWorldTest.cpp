// Replication inside a loaded server world (net index 0): object messages over channel 16,
// the silent replica's notice, and shared groups with the mission's messages 8 and 11.
#include "ReplicationSupport.h"
#include "tests/mission/MissionWorld.h"

#include "objects/CommandMonitor.h"
#include "objects/SharedGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace SimulationSystem;
using namespace ReplicationTest;

namespace
{
// The mission of these tests keeps the messages it receives.
class CRecordingMission : public CGameMission
{
public:
  using CGameMission::CGameMission;

  void receiveMissionMessage(std::int32_t sender, const SStructMessage& message) override
  {
    // Kept before the base class acts on it, so a request the mission goes on to refuse is logged
    // as well.
    m_Received.emplace_back(sender, message.m_iType, message.m_iParam1, message.m_iParam2);
    CGameMission::receiveMissionMessage(sender, message);
  }
  // Sender, type and the two parameters of each message, in order of arrival; the data bytes are
  // not kept.
  std::vector<std::tuple<int, int, int, int>> m_Received;
};

// The name "CGameMission" is bound to the recording class here, which is what lets SetUp cast the
// world's mission to it.
void registerClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CRecordingMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
  factory.registerCreator("CSharedGroup", new CNetCreator<CSharedGroup>);
}

// Keeps what each message held in parallel lists: entry i of every list belongs to the i-th
// message received.
class CMessageMonitor : public CCommandMonitor
{
public:
  CMessageMonitor() : CCommandMonitor(11, nullptr, GOT_NONE) {}
  void onObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    m_Senders.push_back(sender);
    m_Codes.push_back(message.m_iCode);
    // The bytes are copied, so the record does not depend on the sender's buffer after the call; a
    // size of 0 gives an empty entry.
    m_Data.emplace_back(message.m_pData, message.m_pData + message.m_iSize);
    m_Params.emplace_back(message.m_iParam1, message.m_iParam2);
  }
  std::vector<int> m_Senders, m_Codes;
  std::vector<std::vector<std::uint8_t>> m_Data;
  std::vector<std::pair<int, int>> m_Params;
};

class ReplicationWorldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Has to come before the load, because the mission object is made through this table and the
    // cast below needs the recording class.
    CGameObjectFactory::setClassTable(&registerClasses);
    ASSERT_EQ(loadServerMission(m_World), 1);
    m_pMission = dynamic_cast<CRecordingMission*>(m_World.getMission());
    ASSERT_NE(m_pMission, nullptr);
    // Called for its effect alone: notices from the loading must not turn up in the list a test
    // compares.
    systemNotices(m_World);
  }
  void TearDown() override { closeServerMission(m_World); }
  // Frames of the real step, back to back, until the world's clock is past seconds.
  void runUntil(double seconds)
  {
    // The frame limit keeps a clock that stands still from hanging the test; the assertion after
    // the loop then reports it.
    for (int i = 0; i < 1000 && m_World.getSimTime() <= seconds; ++i)
      m_World.simulateFrame(float(FRAME_STEP));
    ASSERT_GT(m_World.getSimTime(), seconds);
  }
  // A test's own object in the world while the guard lives.
  struct SMember
  {
    // The object is joined here and leaves in the destructor, so it must be declared before its
    // guard: locals go in reverse order, and the world lets go of the object while it still
    // exists.
    SMember(CMissionWorld& world, CGameObject* object) : m_World(world), m_pObject(object) { m_World.join(object); }
    ~SMember() { m_World.leave(m_pObject); }
    CMissionWorld& m_World;
    CGameObject* m_pObject;
  };
  // Creates the group through the class table and gives it the members in the listed order, which
  // is also their index order. Returns null if the created object is not a shared group.
  CSharedGroup* makeGroup(std::initializer_list<std::pair<std::int32_t, std::int8_t>> members)
  {
    auto* group = dynamic_cast<CSharedGroup*>(
      m_World.createObject("LuaScripts/WorldObjects/SharedGroup.txt", 0, nullptr));
    if (!group)
      return nullptr;
    SGroupTable table;
    for (auto [gid, number] : members)
      table.m_Members[table.m_iCount++] = {gid, number};
    group->setMembers(table);
    return group;
  }
  // Message 11s the mission received: (excluded member, leader).
  std::vector<std::pair<int, int>> exclusions() const
  {
    // Pairs stay in order of arrival, so a test can check the sequence of leaders as well as the
    // members excluded.
    std::vector<std::pair<int, int>> found;
    for (auto [sender, type, p1, p2] : m_pMission->m_Received)
      if (type == CSharedGroup::GMM_MEMBER_EXCLUDED)
        found.emplace_back(p1, p2);
    return found;
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  CRecordingMission* m_pMission = nullptr;
};

// Channel 16 as a peer writes it: target, code, two parameters, size, data.
CNetRecorder::SSent objectMessage(std::int32_t target, std::int32_t size, const std::vector<std::uint8_t>& data)
{
  // The size field is written as given and not taken from data, so a case can state a wrong one:
  // size 4 with three data bytes makes a packet of 20 + 3 bytes that claims one byte too many.
  const std::int32_t head[5] = {target, 2000, 1, 2, size};
  // Only the channel matters to deliver(), which turns 16 back into registration slot 2; the
  // sender is the body it is delivered to.
  CNetRecorder::SSent sent{16, NET_TARGET_ALL, {}};
  sent.m_Bytes.resize(sizeof(head));
  std::memcpy(sent.m_Bytes.data(), head, sizeof(head));
  sent.m_Bytes.insert(sent.m_Bytes.end(), data.begin(), data.end());
  return sent;
}
} // namespace

TEST_F(ReplicationWorldTest, ObjectMessagesReachTheTargetsMonitorAndBadSizesAreDropped)
{
  // The low ten bits of an id name the owning peer and the rest number the object: this one is
  // object 21 of peer 0, the server itself, and the sender below is object 22 of peer 5.
  CReplicatedBody target((21 << 10) | 0, &m_World);
  CReplicatedBody sender((22 << 10) | 5, &m_World);
  ASSERT_TRUE(target.initBody());
  sender.setNetworkReplica();
  ASSERT_TRUE(sender.initBody());
  CMessageMonitor monitor;
  target.setCommandMonitor(&monitor);
  SMember inTarget(m_World, &target);
  SMember inSender(m_World, &sender);

  const std::vector<std::uint8_t> data = {1, 2, 3};
  struct SCase
  {
    std::int32_t m_iTarget;
    std::int32_t m_iSize;
    bool m_bDelivered;
  } const cases[] = {
    {target.getId(), 3, true},
    {target.getId(), -1, false},                 // negative size
    {target.getId(), 4, false},                  // beyond the bytes left
    {(21 << 10) | 9, 3, false},                  // for another peer
    {(23 << 10) | 0, 3, false},                  // no such body
  };
  std::size_t expected = 0;
  for (const SCase& c : cases)
  {
    // The handler reports the packet as taken even when it drops the message, so only the
    // monitor's count tells the cases apart.
    EXPECT_TRUE(deliver(sender, objectMessage(c.m_iTarget, c.m_iSize, data)));
    expected += c.m_bDelivered ? 1 : 0;
    // Checked after every delivery: the count reaches 1 with the first case and must stay there
    // through the bad ones.
    EXPECT_EQ(monitor.m_Codes.size(), expected) << c.m_iTarget << " " << c.m_iSize;
  }
  ASSERT_EQ(monitor.m_Senders.size(), 1u);
  EXPECT_EQ(monitor.m_Senders[0], sender.getId());
  EXPECT_EQ(monitor.m_Codes[0], 2000);
  EXPECT_EQ(monitor.m_Params[0], (std::pair<int, int>{1, 2}));
  EXPECT_EQ(monitor.m_Data[0], data);

  // A message to a body owned here never touches the network.
  SObjectMessage local;
  local.m_iCode = 7;
  sender.sendObjectMessage(&target, local);
  ASSERT_EQ(monitor.m_Codes.size(), 2u);
  EXPECT_EQ(monitor.m_Codes[1], 7);
  // The monitor is declared after the body and so is destroyed first; the body must not be left
  // pointing at it.
  target.setCommandMonitor(nullptr);
}

TEST_F(ReplicationWorldTest, ASilentClientCraftIsNamedOnTheChatOnce)
{
  CReplicatedBody craft((24 << 10) | 3, &m_World);
  CReplicatedBody turret((25 << 10) | 3, &m_World);
  craft.setNetworkReplica();
  turret.setNetworkReplica();
  ASSERT_TRUE(craft.initBody());
  craft.setName("Craft24");
  SAttachSite site;
  site.m_iId = 1;
  craft.insertAttachSite(site);
  // The site has to be inserted first, as the child is attached by the site's id. The turret is a
  // replica of the same peer, yet the list expected below names the craft alone.
  ASSERT_TRUE(craft.attachChild(&turret, 1));
  craft.setNetworkActive(true);
  // The world's frames bring its clock past eight seconds without a packet.
  m_World.command(SCMD_START);
  runUntil(8.0);
  systemNotices(m_World);
  SWorldState state;
  // This first look after the silence switches the replica off. The second, past nine seconds,
  // finds it already inactive, and the notices are read only after both, so the single entry shows
  // that the second added none.
  craft.processNetPosition(state);
  EXPECT_FALSE(craft.isNetworkActive());
  runUntil(9.0);
  craft.processNetPosition(state);
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"No position data on server from user: ??? (Craft24)"}));
  // The turret is destroyed before the craft, so it is taken off while both still exist.
  craft.detachChild(&turret);
}

TEST_F(ReplicationWorldTest, GroupLeadersByFormationNumberAndLookups)
{
  // The lowest formation number leads, and the first member wins a tie: 2, 0, 0 gives index 1.
  // Numbers compare as signed bytes, so 200 becomes -56 and comes before 5.
  struct SCase
  {
    std::vector<std::int8_t> m_Numbers;
    int m_iLeader;
  } const cases[] = {{{2, 0, 0}, 1}, {{5, std::int8_t(200)}, 1}, {{3}, 0}};
  for (const SCase& c : cases)
  {
    CSharedGroup* group = makeGroup({});
    ASSERT_NE(group, nullptr);
    SGroupTable table;
    for (std::int8_t number : c.m_Numbers)
    {
      // Member k has the id 100 + k.
      table.m_Members[table.m_iCount] = {100 + table.m_iCount, number};
      ++table.m_iCount;
    }
    group->setMembers(table);
    EXPECT_EQ(group->getLeaderIndex(), c.m_iLeader);
    EXPECT_EQ(group->getLeader(), 100 + c.m_iLeader);
  }
  CSharedGroup* group = makeGroup({{7, 2}, {8, 0}, {9, 0}});
  // Members 8 and 9 share number 0 and the lookup gives the first of them; a number nobody has
  // gives -1.
  EXPECT_EQ(group->getMemberByNumber(0), 8);
  EXPECT_EQ(group->getMemberByNumber(4), -1);
  EXPECT_EQ(group->getMemberNumber(9), 0);
  EXPECT_EQ(group->getMemberNumber(10), -1);
  EXPECT_EQ(makeGroup({})->getLeaderIndex(), -1);
}

TEST_F(ReplicationWorldTest, ExcludingPromotesTheNextAndTellsTheMission)
{
  CSharedGroup* group = makeGroup({{31, 0}, {32, 1}, {33, 2}});
  ASSERT_NE(group, nullptr);
  group->excludeMember(31);
  EXPECT_EQ(group->getLeader(), 32);
  group->excludeMember(99); // not a member: nothing, no message
  group->excludeMember(33);
  group->excludeMember(32);
  EXPECT_EQ(group->getTable().m_iCount, 0);
  EXPECT_EQ(group->getLeaderIndex(), -1);
  // Each message carries the leader as it stands after the removal: 31 leaves and 32 takes over,
  // 33 leaves under 32, and 32 leaves nobody, which is -1.
  EXPECT_EQ(exclusions(), (std::vector<std::pair<int, int>>{{31, 32}, {33, 32}, {32, -1}}));
}

TEST_F(ReplicationWorldTest, GroupTableTravelsWholeAndItsCountIsClamped)
{
  // Never joined to the world: the handler is called directly, with no channel or header involved.
  CSharedGroup replica((40 << 10) | 3, 0, &m_World);
  replica.setNetworkReplica();
  SGroupTable table;
  table.m_Members[0] = {501, 4};
  table.m_Members[1] = {502, 1};
  table.m_iCount = 2;
  CNetPacket packet(SNetPacketHeader{}, reinterpret_cast<const std::uint8_t*>(&table), sizeof(table) - 1);
  replica.readMembers(&packet);
  EXPECT_EQ(replica.getTable().m_iCount, 0); // a short table is not taken
  CNetPacket whole(SNetPacketHeader{}, reinterpret_cast<const std::uint8_t*>(&table), sizeof(table));
  replica.readMembers(&whole);
  EXPECT_EQ(replica.getLeader(), 502);
  // The count is a signed byte on the wire: 100 is cut to the limit of 30, and -16 is raised to 0
  // instead of being used as a length.
  for (auto [count, clamped] : {std::pair{100, 30}, std::pair{-16, 0}})
  {
    table.m_iCount = std::int8_t(count);
    CNetPacket wild(SNetPacketHeader{}, reinterpret_cast<const std::uint8_t*>(&table), sizeof(table));
    replica.readMembers(&wild);
    EXPECT_EQ(replica.getTable().m_iCount, clamped);
  }
}

TEST_F(ReplicationWorldTest, MessageEightOnlyFromTheMembersPeerOrForAMemberGone)
{
  // Owned by peer 3 and joined to the world below, so its exclusion depends on who asks. The id in
  // gone belongs to peer 4, but no such object is ever created.
  CReplicatedBody present((50 << 10) | 3, &m_World);
  ASSERT_TRUE(present.initBody());
  SMember inWorld(m_World, &present);
  const std::int32_t gone = (51 << 10) | 4;
  CSharedGroup* group = makeGroup({{present.getId(), 0}, {gone, 1}, {77, 2}});
  ASSERT_NE(group, nullptr);
  // Hands the request straight to the mission's handler, with sender as the peer number that a
  // real message would bring.
  auto ask = [&](std::int32_t sender, std::int32_t member) {
    SStructMessage message;
    message.m_iType = CSharedGroup::GMM_EXCLUDE_MEMBER;
    message.m_iParam1 = group->getId();
    message.m_iParam2 = member;
    m_pMission->receiveMissionMessage(sender, message);
  };
  ask(7, present.getId()); // another client: refused
  EXPECT_EQ(group->getTable().m_iCount, 3);
  ask(3, present.getId()); // the member's own peer
  EXPECT_EQ(group->getTable().m_iCount, 2);
  ask(7, gone); // gone from the world: anyone
  EXPECT_EQ(group->getTable().m_iCount, 1);
  ask(7, 12345); // a group id that names no group is ignored too
  // Member 77 is the one left after the two exclusions; the last request names an id outside the
  // table and changes nothing.
  EXPECT_EQ(group->getLeader(), 77);
}
