#pragma once
// A replicated test object with three channels: position (mode 2), state (mode 3) and
// message (mode 4, open to every peer); each packet carries one u32 value. Received packets are reported to a sink.
#include "base/Functor.h"
#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetPacket.h"

#include <cstdint>
#include <functional>

class CTestObject : public CNetObject
{
public:
  static constexpr unsigned TYPE_ID = 0x1234ABCD;
  using Sink = std::function<void(unsigned gid, int slot, std::uint32_t value)>;

  CTestObject(unsigned gid, Sink sink) : CNetObject(gid, TYPE_ID), m_Sink(std::move(sink))
  {
    const int modes[3] = {2, 3, 4};
    bool (CTestObject::*handlers[3])(CNetPacket*) = {&CTestObject::onSlot0, &CTestObject::onSlot1,
                                                      &CTestObject::onSlot2};
    for (int slot = 0; slot < 3; ++slot)
    {
      auto* handler = new TCFunctor1<CTestObject, bool, CNetPacket*>(this, handlers[slot]);
      makeHandlerList().push_back(TCSmart<THandler>(handler));
      m_Headers[slot] = init(modes[slot], slot == 0, 0, false, handler, nullptr);
    }
    // Any peer may message it; the handler reads who sent.
    openToPeers(m_Headers[2]);
  }
  ~CTestObject() override { deinit(); }

  bool sendValue(int slot, std::uint32_t value, std::uint16_t target = 0xFFFF)
  {
    CNetPacket* packet = getPacket(m_Headers[slot]);
    if (!packet)
      return false;
    packet->open();
    packet->add(4, &value);
    packet->close();
    return send(packet, target, 500);
  }

  // The net index that sent the last packet taken.
  int lastSender() const { return m_iLastSender; }

private:
  bool report(int slot, CNetPacket* packet)
  {
    std::uint32_t value = 0;
    if (!packet->take(4, &value))
      return false;
    m_iLastSender = packet->sender();
    m_Sink(getGid(), slot, value);
    return true;
  }
  bool onSlot0(CNetPacket* packet) { return report(0, packet); }
  bool onSlot1(CNetPacket* packet) { return report(1, packet); }
  bool onSlot2(CNetPacket* packet) { return report(2, packet); }

  Sink m_Sink;
  int m_iLastSender = -1;
  SNetPacketHeader m_Headers[3];
};
