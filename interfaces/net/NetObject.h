#pragma once
// The replicated part of a world object.
//
// An object is known on every peer by its GID (sequence << 10 | creator net index); the
// creator owns it and is the only peer whose packets for it the hub accepts. Channels are
// registered in a fixed order with init(); the order (the slot) travels in the packet header
// and picks the handler on the receiving side, so every peer must register the same channels
// in the same order. Typical use by a world object:
//
//   SNetPacketHeader h = init(NETMODE_STATE, false, 0, false, handler, nullptr);
//   CNetPacket* p = getPacket(h);
//   p->open(); p->add(4, &value); p->close(); send(p, NET_TARGET_ALL, 500);
//
// Receiving: the depot hands each packet to receive(), which calls parse(); the default parse
// calls the handler of the packet's slot.
#include "base/Functor.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CNetObjectController;

class CNetObject
{
public:
  using THandler = TIFunctor1<bool, CNetPacket*>;
  using THandlerList = std::list<TCSmart<THandler>>;

  // Attaches to the current client's controller at once, so that the next packet for the GID
  // finds the object even when it opens no channel.
  CNetObject(unsigned gid, unsigned typeId);
  virtual ~CNetObject();

  CNetObject(const CNetObject&) = delete;
  CNetObject& operator=(const CNetObject&) = delete;

  // Registers the next channel: mode (ENetMode), a flag kept with the channel, two reserved
  // values, the handler of received packets and an optional second handler (neither owned).
  // Attaches the object to the current client's controller on first use.
  // Returns the channel's packet header; an invalid mode or too many channels give a header
  // whose mode is 0, for which getPacket answers null.
  SNetPacketHeader init(int mode, bool flag, int reserved, bool reserved2, THandler* handler, THandler* second);
  // The outgoing packet of the channel of header, or null.
  CNetPacket* getPacket(const SNetPacketHeader& header);
  // Releases one channel; its slot stays taken so later slots keep their numbers.
  bool deinit(const SNetPacketHeader& header);
  // Leaves the network: detaches from the controller; an owned object tells every other peer
  // that it is deleted.
  bool deinit();

  // Queues packet for target (NET_TARGET_ALL or one net index). deliveryMs bounds how long a
  // loss-tolerant packet may wait in a queue. False when not attached or packet is not ours.
  bool send(CNetPacket* packet, std::uint16_t target, int deliveryMs);
  // As send, with size bytes at payload as the content (at most NET_MAX_PACKET): the packet's
  // header takes the serial and length, its own bytes stay as they were. For a writer that builds
  // its payload in a buffer of its own instead of in the channel's packet.
  bool send(CNetPacket* packet, const std::uint8_t* payload, std::size_t size, std::uint16_t target, int deliveryMs);

  // Handles a received packet; the default calls the handler registered at its slot once the
  // sender may send on that channel, and drops and counts it otherwise.
  virtual bool parse(CNetPacket* packet);
  // Lets every peer send on a message channel (a mission's messages, the chat); its handler then
  // checks that the sender may act for what the packet names.
  bool openToPeers(const SNetPacketHeader& header);

  // A peer acts only for its own objects: true when the peer of net index sender may act for this
  // object, its creator. A world object adds the owner of the body it hangs on.
  virtual bool isSentBy(int sender) const;
  // The one sender rule, for a packet about object (null when it is not here: the creator index of
  // gid decides). A refusal is counted on the depot.
  static bool checkSender(const CNetObject* object, std::uint32_t gid, int sender);
  // Entry used by the depot: drops an older position packet (mode 2), then parse().
  bool receive(CNetPacket* packet);

  // Position hooks: sendObjPosition reads takePosition and keeps the result.
  virtual bool takePosition(double& x, double& y, double& z);
  virtual bool setPosition(double x, double y, double z);
  void sendObjPosition();
  void getLastPosition(double& x, double& y, double& z) const;

  void setObjType(unsigned typeId);
  unsigned getObjType() const { return m_uTypeId; }
  unsigned getHashCode() const { return m_uTypeId; }
  void setObjName(const char* name) { m_sName = name ? name : ""; }
  const std::string& getObjName() const { return m_sName; }
  unsigned getGid() const { return m_uGid; }
  // Flags of the object's own use beside the channels; bit 0x400 marks a crew member behind a
  // closed cockpit.
  std::uint32_t getNetFlags() const { return m_uNetFlags; }
  void setNetFlags(std::uint32_t flags) { m_uNetFlags = flags; }
  // Net index of the creator (owner): the GID's low 10 bits.
  short getMyIndex() const { return short(m_uGid & NET_INDEX_MASK); }
  // True when this process created the object.
  bool isOwned() const;
  // True once the library attached the object to a client's controller.
  bool isAttached() const { return m_pController != nullptr; }
  int getChannelCount() const { return m_iChannels; }
  int getChannelMode(int slot) const;
  bool getChannelFlag(int slot) const;

  // Holders of the handlers, owned by the object; made by the first registration that asks.
  THandlerList* getHandlerList() const { return m_pHandlers.get(); }
  THandlerList& makeHandlerList();
  void releaseHandlerList() { m_pHandlers.reset(); }

  // Called by the controller when it goes away or drops the object.
  void onDetached() { m_pController = nullptr; }

private:
  // A channel's record holds its outgoing packet, whose bytes are in place: writing and sending
  // a packet touches the packet alone instead of three separate allocations. The packet's header
  // keeps the channel's send serial; a released channel's packet has mode 0.
  struct SChannel
  {
    int m_iMode = 0;
    bool m_bFlag = false;
    bool m_bLive = false; // registered and not released
    bool m_bReceived = false;
    bool m_bAnySender = false; // every peer may send on it (openToPeers)
    std::uint16_t m_uRecvSerial = 0;
    THandler* m_pHandler = nullptr;
    THandler* m_pSecond = nullptr;
    CNetPacket m_Packet;
  };
  // Records come in blocks that never move, as the packets' users keep pointers to them; one
  // block holds all channels of most objects.
  static constexpr int CHANNEL_BLOCK = 8;

  SChannel* channelOf(const SNetPacketHeader& header);
  SChannel& channelAt(std::size_t slot) const { return m_Blocks[slot / CHANNEL_BLOCK][slot % CHANNEL_BLOCK]; }
  void attachToClient();

  unsigned m_uGid;
  unsigned m_uTypeId;
  std::uint32_t m_uNetFlags = 0;
  std::string m_sName = "0";
  CNetObjectController* m_pController = nullptr;
  std::unique_ptr<SChannel[]> m_Blocks[NET_MAX_CHANNELS / CHANNEL_BLOCK];
  int m_iChannels = 0;
  std::unique_ptr<THandlerList> m_pHandlers;
  double m_dPosition[3] = {0, 0, 0};
};
