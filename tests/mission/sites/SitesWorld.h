#pragma once
// The controlled-body world with its mission (net index 0, the host) stepping on the bundled
// mission's library; what the mission sends to other peers is read from the packet recorder.
#include "tests/objects/controlled/ControlledWorld.h"

#include <cstring>

namespace SitesTest
{
using namespace ControlledTest;
using ReplicationTest::CNetRecorder;

// A game-mission message as channel 16 carries it: the six header words and the payload.
struct SSentMessage
{
  std::int32_t m_iTarget = 0, m_iSender = 0, m_iType = 0, m_iParam1 = 0, m_iParam2 = 0;
  std::vector<std::uint8_t> m_Payload;
};

class SitesWorldTest : public ControlledWorldTest
{
protected:
  void SetUp() override
  {
    ControlledWorldTest::SetUp();
    writeConfigs();
    start();
    registerClasses(*m_Factory);
    m_MissionConfig.LoadFromText("class_name = CGameMission\n", "LuaScripts/WorldObjects/GameMission.txt");
    ASSERT_TRUE(m_Mission->init(&m_MissionConfig, nullptr));
    m_Mission->attachMissionManager(&m_Manager);
    takeOut();
  }
  // Configuration files the factory catalogues, and the classes they name.
  virtual void writeConfigs() {}
  virtual void registerClasses(CGameObjectFactory&) {}
  void TearDown() override
  {
    takeOut();
    ControlledWorldTest::TearDown();
  }

  void stepMission(int count = 1)
  {
    for (int i = 0; i < count; ++i)
      m_Mission->update(WORLD_STEP_LENGTH);
  }
  void join(std::int32_t client)
  {
    SPlayerRecord record;
    std::snprintf(record.m_sName, sizeof(record.m_sName), "Pilot%i", client);
    deliver(client, GMM_JOIN, 0, 0, &record, sizeof(record));
  }
  void deliver(std::int32_t sender, std::int32_t type, std::int32_t p1 = 0, std::int32_t p2 = 0,
               const void* data = nullptr, std::int32_t size = 0)
  {
    SStructMessage message;
    message.m_iType = type;
    message.m_iParam1 = p1;
    message.m_iParam2 = p2;
    message.m_pData = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data));
    message.m_iSize = size;
    m_Mission->receiveMissionMessage(sender, message);
  }
  // The game-mission messages of a type sent to other peers since the last call.
  std::vector<SSentMessage> sent(std::int32_t type)
  {
    std::vector<SSentMessage> found;
    for (const CNetRecorder::SSent& packet : missionPackets(16))
    {
      std::int32_t head[5];
      std::memcpy(head, packet.m_Bytes.data(), sizeof(head));
      SSentMessage message{head[0], head[1], head[2], head[3], head[4], {}};
      message.m_Payload.assign(packet.m_Bytes.begin() + 24, packet.m_Bytes.end());
      if (message.m_iType == type)
        found.push_back(message);
    }
    return found;
  }
  // What the mission sent on one of its channels.
  std::vector<CNetRecorder::SSent> missionPackets(int channel) const
  {
    return m_Sender.fromSlot(std::uint32_t(m_Mission->getId()), m_Mission->getChannel(channel).m_Header.getSlot());
  }
  // The out-queue records of a type, payloads copied; the rest are dropped.
  std::vector<CRecordingMission::SReceived> takeOut(std::int32_t type = -1)
  {
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    std::vector<CRecordingMission::SReceived> found;
    for (const SStructMessage& message : all)
      if (message.m_iType == type)
        found.push_back({message.m_iType, message.m_iParam1,
                         std::vector<std::uint8_t>(message.m_pData, message.m_pData + message.m_iSize)});
    CAsyncMessageQueue::freeMessages(all);
    return found;
  }

  CFGREADER m_MissionConfig;
};
} // namespace SitesTest
