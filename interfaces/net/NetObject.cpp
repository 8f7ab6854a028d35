/*
 * Gives an object numbered channels, each with its own outgoing packet, and moves packets between
 * those channels and the controller the object is attached to. init() fills the next slot and
 * returns a header by which getPacket() and deinit() find the channel again. Outgoing packets get
 * their serial and length in send() and go on to the controller's sender; incoming ones pass
 * receive() and then parse(), where the slot picks the handler. Attachment is tried at
 * construction, in init() and in send(), so an object made before the controller was set can still
 * join later.
 */
#include "interfaces/net/NetObject.h"

#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"

#include <cstdio>

CNetObject::CNetObject(unsigned gid, unsigned typeId) : m_uGid(gid), m_uTypeId(typeId)
{
  attachToClient();
}

CNetObject::~CNetObject()
{
  // Only the registration goes; unlike deinit(), this queues no deletion for the other peers.
  if (m_pController)
    m_pController->detach(this);
}

void CNetObject::attachToClient()
{
  if (m_pController)
    return;
  CNetObjectController* controller = CGNetPacketDepot::sm_p->getController();
  // The pointer is kept only when the controller took the object. One whose GID is held by another
  // object stays unattached, and a later send() tries again.
  if (controller && controller->attach(this))
    m_pController = controller;
}

SNetPacketHeader CNetObject::init(int mode, bool flag, int, bool, THandler* handler, THandler* second)
{
  // 8 is the world's name for a frequent, loss-tolerant channel.
  if (mode == NETMODE_FREQUENT_ALIAS)
    mode = NETMODE_FREQUENT;
  if (mode < NETMODE_FREQUENT || mode > NETMODE_MESSAGE || m_iChannels >= NET_MAX_CHANNELS)
    return SNetPacketHeader::make(m_uGid, m_uTypeId, m_iChannels, 0);
  const int slot = m_iChannels++;
  // Slots are handed out in order and never reused. Slot 9 is place 1 of block 1, so a new block
  // is made at slots 0, 8, 16 and so on.
  std::unique_ptr<SChannel[]>& block = m_Blocks[slot / CHANNEL_BLOCK];
  if (!block)
    block = std::make_unique<SChannel[]>(CHANNEL_BLOCK);
  SChannel& channel = channelAt(std::size_t(slot));
  channel.m_iMode = mode;
  channel.m_bFlag = flag;
  channel.m_bLive = true;
  channel.m_pHandler = handler;
  channel.m_pSecond = second;
  SNetPacketHeader header = SNetPacketHeader::make(m_uGid, m_uTypeId, slot, mode);
  // The packet carries its channel's header from now on; send() refuses a packet whose header does
  // not lead back to it.
  channel.m_Packet.header() = header;
  attachToClient();
  return header;
}

CNetObject::SChannel* CNetObject::channelOf(const SNetPacketHeader& header)
{
  if (header.getGid() != m_uGid || header.getMode() == 0)
    return nullptr;
  std::size_t slot = std::size_t(header.getSlot());
  // Released slots are found here too, so each caller checks m_bLive itself.
  return slot < std::size_t(m_iChannels) ? &channelAt(slot) : nullptr;
}

CNetPacket* CNetObject::getPacket(const SNetPacketHeader& header)
{
  SChannel* channel = channelOf(header);
  return channel && channel->m_bLive ? &channel->m_Packet : nullptr;
}

bool CNetObject::deinit(const SNetPacketHeader& header)
{
  SChannel* channel = channelOf(header);
  if (!channel || !channel->m_bLive)
    return false;
  channel->m_bLive = false;
  // A caller may still hold the packet's pointer; mode 0 is what makes send() refuse it. The
  // cleared handler below makes parse() drop packets that still arrive for the slot.
  channel->m_Packet.header() = SNetPacketHeader::make(m_uGid, m_uTypeId, header.getSlot(), 0);
  channel->m_pHandler = nullptr;
  channel->m_pSecond = nullptr;
  return true;
}

bool CNetObject::deinit()
{
  if (!m_pController)
    return false;
  // The deletion must be queued before detaching, while the sender can still be reached through
  // m_pController. A peer's copy of the object leaves without telling anyone.
  if (isOwned())
    m_pController->getSender()->queueDelete(m_uGid);
  m_pController->detach(this);
  m_pController = nullptr;
  return true;
}

bool CNetObject::send(CNetPacket* packet, std::uint16_t target, int deliveryMs)
{
  return packet && send(packet, packet->data(), std::size_t(packet->size()), target, deliveryMs);
}

bool CNetObject::send(CNetPacket* packet, const std::uint8_t* payload, std::size_t size, std::uint16_t target,
                      int deliveryMs)
{
  if (!packet || size > NET_MAX_PACKET || (size && !payload))
    return false;
  if (!m_pController)
    attachToClient();
  if (!m_pController)
    return false;
  SNetPacketHeader& header = packet->header();
  // The checks read only the header, which the writer has just filled: the channel's record
  // may lie on another cache line. A released channel's header has mode 0.
  const std::size_t slot = std::size_t(header.getSlot());
  // The last test compares addresses, so a valid header copied into some other packet does not
  // pass.
  if (header.getGid() != m_uGid || header.getMode() == 0 || slot >= std::size_t(m_iChannels) ||
      &channelAt(slot).m_Packet != packet)
    return false;
  // The serial lives in the channel's own packet, so each channel counts separately and wraps from
  // 65535 to 0. It advances even when the sender then refuses the packet.
  header.setSerial(std::uint16_t(header.getSerial() + 1));
  header.setLength(std::uint16_t(size));
  return m_pController->getSender()->queuePacket(header, payload, size, target, deliveryMs);
}

bool CNetObject::parse(CNetPacket* packet)
{
  std::size_t slot = std::size_t(packet->header().getSlot());
  if (slot >= std::size_t(m_iChannels) || !channelAt(slot).m_pHandler)
  {
    // An object that opened no channels takes no packets: nothing to report.
    if (m_pController && m_iChannels > 0)
    {
      char text[96];
      std::snprintf(text, sizeof(text), "Network object #%x has no channel %zu", m_uGid, slot);
      m_pController->setPeerError(packet->sender(), "no channel", text);
    }
    return false;
  }
  const SChannel& channel = channelAt(slot);
  if (!channel.m_bAnySender && !checkSender(this, m_uGid, packet->sender()))
    return false;
  return (*channel.m_pHandler)(packet);
}

bool CNetObject::openToPeers(const SNetPacketHeader& header)
{
  SChannel* channel = channelOf(header);
  if (!channel || !channel->m_bLive || channel->m_iMode != NETMODE_MESSAGE)
    return false;
  channel->m_bAnySender = true;
  return true;
}

bool CNetObject::isSentBy(int sender) const
{
  return sender == getMyIndex();
}

bool CNetObject::checkSender(const CNetObject* object, std::uint32_t gid, int sender)
{
  // With no object here, the creator is read from the GID's low 10 bits: GID 0x1403 is sequence 5,
  // created by index 3.
  if (object ? object->isSentBy(sender) : int(gid & NET_INDEX_MASK) == sender)
    return true;
  CGNetPacketDepot::sm_p->countForeign();
  return false;
}

bool CNetObject::receive(CNetPacket* packet)
{
  std::size_t slot = std::size_t(packet->header().getSlot());
  if (packet->header().getMode() == NETMODE_POSITION && slot < std::size_t(m_iChannels))
  {
    SChannel& channel = channelAt(slot);
    std::uint16_t serial = packet->header().getSerial();
    // The signed 16-bit difference survives the wrap: after 65535, serial 2 gives 3 and passes,
    // while 65534 gives -1 and is dropped. A repeated serial gives 0 and is dropped too. The first
    // packet passes whatever its serial, as there is nothing to compare with.
    if (channel.m_bReceived && std::int16_t(serial - channel.m_uRecvSerial) <= 0)
      return true; // an older position than the one already applied
    channel.m_bReceived = true;
    channel.m_uRecvSerial = serial;
  }
  return parse(packet);
}

// Answers the stored position, and false so that sendObjPosition() stores nothing; an override
// that returns true has its values kept.
bool CNetObject::takePosition(double& x, double& y, double& z)
{
  x = m_dPosition[0];
  y = m_dPosition[1];
  z = m_dPosition[2];
  return false;
}

bool CNetObject::setPosition(double x, double y, double z)
{
  m_dPosition[0] = x;
  m_dPosition[1] = y;
  m_dPosition[2] = z;
  return true;
}

void CNetObject::sendObjPosition()
{
  double x = 0, y = 0, z = 0;
  if (takePosition(x, y, z))
  {
    m_dPosition[0] = x;
    m_dPosition[1] = y;
    m_dPosition[2] = z;
  }
}

void CNetObject::getLastPosition(double& x, double& y, double& z) const
{
  x = m_dPosition[0];
  y = m_dPosition[1];
  z = m_dPosition[2];
}

void CNetObject::setObjType(unsigned typeId)
{
  m_uTypeId = typeId;
  for (std::size_t slot = 0; slot < std::size_t(m_iChannels); ++slot)
  {
    SChannel& channel = channelAt(slot);
    // A rebuilt header would give a released channel its mode back, and send() would take its
    // packet again.
    if (!channel.m_bLive)
      continue;
    SNetPacketHeader& header = channel.m_Packet.header();
    // The serial is carried over, because a restarted count would make receivers drop new
    // positions as older than the last one applied.
    const std::uint16_t serial = header.getSerial();
    header = SNetPacketHeader::make(m_uGid, typeId, int(slot), channel.m_iMode);
    header.setSerial(serial);
  }
}

bool CNetObject::isOwned() const
{
  short index = CGNetIndex::sm_p->get();
  // Until the client has joined, the index is -1 and no object counts as owned, so deinit() then
  // queues no deletion.
  return index >= 0 && getMyIndex() == index;
}

int CNetObject::getChannelMode(int slot) const
{
  // A released channel still reports the mode it was registered with; only its packet's header
  // loses it.
  return slot >= 0 && slot < m_iChannels ? channelAt(std::size_t(slot)).m_iMode : 0;
}

bool CNetObject::getChannelFlag(int slot) const
{
  return slot >= 0 && slot < m_iChannels && channelAt(std::size_t(slot)).m_bFlag;
}

CNetObject::THandlerList& CNetObject::makeHandlerList()
{
  if (!m_pHandlers)
    m_pHandlers = std::make_unique<THandlerList>();
  return *m_pHandlers;
}
