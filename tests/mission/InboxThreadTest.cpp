// Inbox requests that read the world's bodies, posted to a running simulation thread with the
// example mission loaded: seat requests, relays to the mission's owner, radio requests and the
// rooms that chat and radio reach.
#include "MissionWorld.h"

#include "interfaces/common/UVarValues.h"
#include "interfaces/net/NetPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The mission of these tests keeps what it sends to a mission's owner: type, target and parameters.
class CSpyMission : public CGameMission
{
public:
  using CGameMission::CGameMission;
  void sendMissionMessage(std::int32_t target, const SStructMessage& message) override
  {
    if (message.m_iType == 41 || message.m_iType == 54)
      m_Sent.push_back({message.m_iType, target, message.m_iParam1, message.m_iParam2, message.m_iSize});
    CGameMission::sendMissionMessage(target, message);
  }
  std::vector<std::array<std::int32_t, 5>> m_Sent;
};

void registerSpyClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CSpyMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
}

class InboxThreadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerSpyClasses);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    ASSERT_TRUE(m_World.requestClientInit());
    // Without craft slots the lobby gives way as soon as the mission starts.
    const std::string path = writeSlotMission(COOP_MISSION, 0);
    const SMissionRecord record = makeRecord(path.c_str(), SNM_SERVER);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_pMission = dynamic_cast<CSpyMission*>(m_World.getMission());
    ASSERT_NE(m_pMission, nullptr);
  }
  // The controller's start; the frames run until the mission has started, then the pause holds
  // them.
  void start()
  {
    m_World.requestStartMission();
    std::int32_t state = GMS_IDLE;
    for (int i = 0; i < 5000 && state != GMS_STARTED; ++i)
    {
      paused([&] { state = m_pMission->getState(); });
      if (state != GMS_STARTED)
        Sleep(1);
    }
    holdFrames(m_World);
    ASSERT_EQ(state, GMS_STARTED);
  }
  void TearDown() override
  {
    int saved = m_World.beginPause();
    for (CTestPlane* plane : m_Planes)
      if (CPhysicsBody* parent = plane->getParentBody())
        parent->detachChild(plane);
    for (CTestPlane* plane : m_Planes)
      m_World.leave(plane);
    m_World.endPause(saved);
    stopMissionThread(m_World);
    for (CTestPlane* plane : m_Planes)
      delete plane;
  }

  // Posts a record and returns once the thread has taken it: a pass that began before the post
  // may still be under way, so two one-step pauses follow.
  void post(std::int32_t id, const std::vector<std::uint8_t>& payload)
  {
    ASSERT_TRUE(m_World.postMessage(id, std::uint16_t(payload.size()), payload.data()));
    for (int i = 0; i < 2; ++i)
      m_World.endPause(m_World.beginPause());
  }
  // A plane of the world under the pause; site 1 takes children.
  CTestPlane* addPlane(std::int32_t gid, std::int32_t localFlags = 0, CTestPlane* parent = nullptr)
  {
    CTestPlane* plane = new CTestPlane(gid, &m_World);
    plane->setLocalFlags(localFlags);
    SAttachSite site;
    site.m_iId = 1;
    plane->insertAttachSite(site);
    int saved = m_World.beginPause();
    m_World.join(plane);
    if (parent)
      parent->attachChild(plane, 1);
    m_World.endPause(saved);
    m_Planes.push_back(plane);
    return plane;
  }
  template <class F>
  void paused(F work)
  {
    int saved = m_World.beginPause();
    work();
    m_World.endPause(saved);
  }
  void joinPlayer(std::int32_t clientId, std::int8_t coalition)
  {
    paused([&] {
      SPlayerRecord record;
      SStructMessage m;
      m.m_iType = GMM_JOIN;
      m.m_pData = reinterpret_cast<std::uint8_t*>(&record);
      m.m_iSize = sizeof(record);
      m_pMission->receiveMissionMessage(clientId, m);
      m_pMission->findPlayer(clientId)->m_iCoalition = coalition;
    });
  }

  template <class... T>
  static std::vector<std::uint8_t> bytes(T... values)
  {
    std::vector<std::uint8_t> out;
    (
      [&] {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&values);
        out.insert(out.end(), p, p + sizeof(values));
      }(),
      ...);
    return out;
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  CSpyMission* m_pMission = nullptr;
  std::vector<CTestPlane*> m_Planes;
};
} // namespace

TEST_F(InboxThreadTest, SeatRequestsOfAPlayerOutsideACraftGoToTheOwner)
{
  // In the lobby nothing goes out.
  post(31, bytes(std::int32_t(79), std::int16_t(1)));
  start();
  addPlane(60 << 10);
  post(31, bytes(std::int32_t(77), std::int16_t(2)));
  post(31, {1, 2, 3, 4, 5});
  // No plane offers a free seat to a request for any craft.
  post(31, bytes(std::int32_t(-1), std::int16_t(0)));
  paused([&] { m_pMission->findPlayer(0)->m_iState = 3; });
  post(31, bytes(std::int32_t(78), std::int16_t(1)));
  paused([&] { EXPECT_EQ(m_pMission->m_Sent, (std::vector<std::array<std::int32_t, 5>>{{41, 0, 77, 2, 0}})); });
}

TEST_F(InboxThreadTest, RelayToTheOwnerCarriesTheDataItsLengthAnnounces)
{
  std::vector<std::uint8_t> whole = bytes(std::int32_t(4), std::int32_t(3), std::int32_t(-1), std::int32_t(0));
  whole.insert(whole.end(), {9, 9, 9, 9});
  post(53, whole);
  whole[0] = 5;
  post(53, whole);
  paused([&] {
    ASSERT_EQ(m_pMission->m_Sent.size(), 1u);
    EXPECT_EQ(m_pMission->m_Sent[0][0], 54);
    EXPECT_EQ(m_pMission->m_Sent[0][2], 4);
    EXPECT_EQ(m_pMission->m_Sent[0][4], 20);
  });
}

TEST_F(InboxThreadTest, RadioRequestsAreSaidByTheLocalCraft)
{
  CGameChat* chat = m_World.getChatObject();
  ASSERT_NE(chat, nullptr);
  SUVarValues phrase;
  phrase.set("type", "RadioCheck");
  phrase.set("x", 1.5);
  phrase.set("y", 2.0);
  phrase.set("z", 3.0);
  phrase.set("w", 4.0);
  SUVarValues request;
  request.set("chatString", SUVarValues::escape(phrase.getString()));
  request.set("targetId", 12);
  auto radioRequest = [&] {
    std::vector<std::uint8_t> payload = bytes(std::uint8_t(0), std::int32_t(0));
    const std::string text = request.getString();
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
    return payload;
  };
  CNetPacket* packet = chat->getChannel(CGameChat::CH_RADIO).m_pPacket;
  ASSERT_NE(packet, nullptr);
  // Without a local human player nothing is said.
  post(47, radioRequest());
  paused([&] { EXPECT_EQ(packet->size(), 0); });

  CTestPlane* craft = addPlane(61 << 10);
  addPlane(62 << 10, 1, craft);
  post(47, radioRequest());
  SRadioPacket read;
  paused([&] {
    packet->rewind();
    ASSERT_TRUE(CGameChat::readRadioPayload(*packet, read));
  });
  EXPECT_EQ(read.m_sTemplate, "RadioCheck");
  EXPECT_EQ(read.m_iSpeaker, craft->getId());
  EXPECT_EQ(read.m_iRecipient, 12);
  EXPECT_EQ(read.m_Vector, (TRadioVector{1.5, 2.0, 3.0, 4.0}));

  // A debug phrase is composed here only, and a record cut before its text is dropped.
  phrase.set("type", "Other");
  phrase.set("debug", 1);
  request.set("chatString", SUVarValues::escape(phrase.getString()));
  post(47, radioRequest());
  post(47, {0, 0, 0, 0});
  paused([&] {
    packet->rewind();
    ASSERT_TRUE(CGameChat::readRadioPayload(*packet, read));
  });
  EXPECT_EQ(read.m_sTemplate, "RadioCheck");
}

TEST_F(InboxThreadTest, RoomsReachOtherPlayersAndTheOwnersOfACraft)
{
  joinPlayer(3, 2);
  joinPlayer(4, 1);
  joinPlayer(5, 2);
  CTestPlane* craft = addPlane((63 << 10) | 5);
  CTestPlane* gunner = addPlane((64 << 10) | 7, 0, craft);
  addPlane((65 << 10) | 5, 0, craft);
  addPlane(66 << 10, 0, craft);
  addPlane((67 << 10) | 9, 0, gunner);
  std::vector<std::int16_t> everybody, coalition, group, one, owners, none;
  paused([&] {
    everybody = m_World.getRoomRecipients(0, 0, -1);
    coalition = m_World.getRoomRecipients(1, 2, -1);
    group = m_World.getRoomRecipients(2, 2, -1);
    one = m_World.getRoomRecipients(3, 4, -1);
    owners = m_World.getRoomRecipients(4, 0, gunner->getId());
    none = m_World.getRoomRecipients(5, 0, gunner->getId());
  });
  EXPECT_EQ(everybody, std::vector<std::int16_t>{-1});
  EXPECT_EQ(coalition, (std::vector<std::int16_t>{3, 5}));
  EXPECT_TRUE(group.empty());
  EXPECT_EQ(one, std::vector<std::int16_t>{4});
  // The root's owner and those of the bodies directly on it, each once, never this peer (0).
  std::sort(owners.begin(), owners.end());
  EXPECT_EQ(owners, (std::vector<std::int16_t>{5, 7}));
  EXPECT_TRUE(none.empty());
}
