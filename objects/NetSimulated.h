#pragma once
// A simulated object replicated through the network library: 33 numbered channels, each with
// its packet handler and outgoing packet. Channel numbers are each class's own; the order in
// which a class opens them is part of the protocol.
#include "base/Functor.h"
#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetTypes.h"
#include "objects/Simulated.h"

namespace SimulationSystem
{
class CNetSimulated : public CSimulated, public CNetObject
{
public:
  static constexpr int CHANNEL_COUNT = 33;
  // What every send of the world's objects passes as the delivery value.
  static constexpr int DELIVERY_MS = 500;

  struct SChannel
  {
    CNetObject::THandler* m_pHandler = nullptr;
    CNetPacket* m_pPacket = nullptr;
    SNetPacketHeader m_Header{};
  };

  CNetSimulated(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  ~CNetSimulated() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void update(double dt) override;

  virtual void releaseChannels();
  // Each replicated class opens its channels here.
  virtual void initNetChannels() {}
  virtual bool send(const SChannel& channel, std::uint16_t target, int deliveryMs);
  // Sends size bytes at payload on channel, its packet left as it was (CNetObject::send).
  bool sendPayload(const SChannel& channel, const std::uint8_t* payload, std::size_t size, std::uint16_t target,
                   int deliveryMs)
  {
    return channel.m_pPacket && CNetObject::send(channel.m_pPacket, payload, size, target, deliveryMs);
  }
  // True unless the object was disabled at the last check and still is.
  virtual bool checkEnabledChange();
  // The same with the object's enabled flag given: a caller that knows it spares reading it.
  bool noteEnabled(bool enabled)
  {
    const bool previous = m_PrevEnabled != 0;
    m_PrevEnabled = enabled ? 1 : 0;
    return previous || enabled;
  }

  // The channel's record; an empty one (no packet) until the library attached the object, so
  // writers then send nothing.
  const SChannel& getChannel(int channel) const
  {
    // Inline: a body's writers ask for several channels on every send step.
    return isAttached() && unsigned(channel) < unsigned(CHANNEL_COUNT) ? m_Channels[channel] : sm_NoChannel;
  }

  // Every peer may send on channel, a message channel whose handler checks what each packet names.
  bool openToPeers(int channel);
  // The sender rule for an object named by id in a packet's payload (CNetObject::checkSender).
  static bool senderActsFor(IObjectWorld* world, std::int32_t sender, std::int32_t objectId);

  // Registers channel with a handler member of owner.
  template <class Owner>
  bool initNetChannel(int channel, Owner* owner, bool (Owner::*handler)(CNetPacket*), int mode, bool flag)
  {
    if (channel < 0 || channel >= CHANNEL_COUNT)
      return false;
    auto* functor = new TCFunctor1<Owner, bool, CNetPacket*>(owner, handler, false);
    return registerChannel(channel, functor, mode, flag);
  }

private:
  bool registerChannel(int channel, CNetObject::THandler* functor, int mode, bool flag);

  static const SChannel sm_NoChannel;
  SChannel m_Channels[CHANNEL_COUNT];
  std::uint8_t m_PrevEnabled = 0;
};
} // namespace SimulationSystem
