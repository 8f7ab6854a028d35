#pragma once
// What the replication tests share: a recorder of the packets a process sends, installed as the
// network library's sender, and a configured body with its replication fields in view.
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <vector>

namespace ReplicationTest
{
using namespace SimulationSystem;

// The body channel of each registration slot; a controlled body adds channel 7.
inline int channelOfSlot(int slot)
{
  static const int channels[8] = {20, 19, 16, 22, 23, 21, 24, 7};
  return slot >= 0 && slot < 8 ? channels[slot] : -1;
}

inline int slotOfChannel(int channel)
{
  for (int slot = 0; slot < 8; ++slot)
    if (channelOfSlot(slot) == channel)
      return slot;
  return -1;
}

// Keeps every packet sent while it exists.
class CNetRecorder : public INetPacketSender
{
public:
  struct SSent
  {
    int m_iChannel = -1;
    std::uint16_t m_uTarget = 0;
    std::vector<std::uint8_t> m_Bytes;
    // The registration slot of the sender's channel.
    int m_iSlot = -1;
    std::uint32_t m_uGid = 0;
  };

  CNetRecorder() { CGNetPacketDepot::sm_p->init(nullptr, &m_Controller); }
  ~CNetRecorder() override { CGNetPacketDepot::sm_p->forget(&m_Controller); }

  bool queuePacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size,
                   std::uint16_t target, int) override
  {
    m_Packets.push_back({channelOfSlot(header.getSlot()), target, std::vector<std::uint8_t>(payload, payload + size),
                         int(header.getSlot()), header.getGid()});
    return true;
  }
  bool queueDelete(std::uint32_t) override { return true; }

  std::vector<SSent> onChannel(int channel) const
  {
    std::vector<SSent> found;
    for (const SSent& sent : m_Packets)
      if (sent.m_iChannel == channel)
        found.push_back(sent);
    return found;
  }

  // The packets of one object's registration slot.
  std::vector<SSent> fromSlot(std::uint32_t gid, int slot) const
  {
    std::vector<SSent> found;
    for (const SSent& sent : m_Packets)
      if (sent.m_uGid == gid && sent.m_iSlot == slot)
        found.push_back(sent);
    return found;
  }

  std::vector<SSent> m_Packets;

private:
  CNetObjectController m_Controller{this};
};

// Hands a packet to the body's handler of its channel, as the library does on arrival.
inline bool deliver(CNetObject& body, const CNetRecorder::SSent& sent)
{
  CNetPacket packet(SNetPacketHeader::make(body.getGid(), 0, slotOfChannel(sent.m_iChannel), 0), sent.m_Bytes.data(),
                    sent.m_Bytes.size());
  return body.parse(&packet);
}

// One coded section of a channel-21 packet: byte count, then the coded bytes.
template <class Coder, class T>
void appendSection(std::vector<std::uint8_t>& bytes, Coder& coder, const T* values, std::uint32_t count)
{
  coder.open();
  coder.encode(values, count);
  const std::uint32_t size = std::uint32_t(coder.getDataSize());
  const auto* head = reinterpret_cast<const std::uint8_t*>(&size);
  bytes.insert(bytes.end(), head, head + 4);
  bytes.insert(bytes.end(), coder.getData(), coder.getData() + size);
  coder.close();
}

class CReplicatedBody : public CPhysicsBody
{
public:
  explicit CReplicatedBody(std::int32_t gid, IObjectWorld* world = nullptr) : CPhysicsBody(gid, 0, world, GOT_PLANE) {}

  bool initBody()
  {
    m_Config.LoadFromText("class_name = \"CReplicatedBody\"\n", "LuaScripts/WorldObjects/ReplicatedBody.txt");
    return init(&m_Config, nullptr);
  }
  // The write state's animation list holds this one argument.
  void setArgument(std::int32_t id, float value, std::uint16_t flags)
  {
    SAnimationVal argument;
    argument.m_iId = id;
    argument.setValue(value);
    argument.m_uFlags = flags;
    m_WriteState->m_Animation.clear();
    m_WriteState->m_Animation.push_back(argument);
  }
  int settleCounter(int record) const { return m_SmoothedArgs[record].m_Val.m_iExtra; }

  using CPhysicsBody::m_CmdStatePeriod;
  using CPhysicsBody::m_ControlState;
  using CPhysicsBody::m_fReceivedMass;
  using CPhysicsBody::m_InfoUpdate;
  using CPhysicsBody::m_ReceivedArgs;
  using CPhysicsBody::m_ReceivedArgWords;
  using CPhysicsBody::m_ReceivedCenterOfMass;
  using CPhysicsBody::m_ReceivedInertia;
  using CPhysicsBody::m_Skin;
  using CPhysicsBody::m_UpdateCount;


private:
  CFGREADER m_Config;
};
} // namespace ReplicationTest
