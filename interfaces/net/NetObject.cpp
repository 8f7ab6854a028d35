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
  if (m_pController)
    m_pController->detach(this);
}

void CNetObject::attachToClient()
{
  if (m_pController)
    return;
  CNetObjectController* controller = CGNetPacketDepot::sm_p->getController();
  if (controller && controller->attach(this))
    m_pController = controller;
}

SNetPacketHeader CNetObject::init(int mode, bool flag, int, bool, THandler* handler, THandler* second)
{
  // 8 is the world's name for a frequent, loss-tolerant channel.
  if (mode == NETMODE_FREQUENT_ALIAS)
    mode = NETMODE_FREQUENT;
  if (mode < NETMODE_FREQUENT || mode > NETMODE_MESSAGE || m_Channels.size() >= std::size_t(NET_MAX_CHANNELS))
    return SNetPacketHeader::make(m_uGid, m_uTypeId, int(m_Channels.size()), 0);
  int slot = int(m_Channels.size());
  SChannel& channel = m_Channels.emplace_back();
  channel.m_iMode = mode;
  channel.m_bFlag = flag;
  channel.m_pHandler = handler;
  channel.m_pSecond = second;
  SNetPacketHeader header = SNetPacketHeader::make(m_uGid, m_uTypeId, slot, mode);
  channel.m_pPacket = std::make_unique<CNetPacket>(header);
  attachToClient();
  return header;
}

CNetObject::SChannel* CNetObject::channelOf(const SNetPacketHeader& header)
{
  if (header.getGid() != m_uGid || header.getMode() == 0)
    return nullptr;
  std::size_t slot = std::size_t(header.getSlot());
  return slot < m_Channels.size() ? &m_Channels[slot] : nullptr;
}

CNetPacket* CNetObject::getPacket(const SNetPacketHeader& header)
{
  SChannel* channel = channelOf(header);
  return channel ? channel->m_pPacket.get() : nullptr;
}

bool CNetObject::deinit(const SNetPacketHeader& header)
{
  SChannel* channel = channelOf(header);
  if (!channel || !channel->m_pPacket)
    return false;
  channel->m_pPacket.reset();
  channel->m_pHandler = nullptr;
  channel->m_pSecond = nullptr;
  return true;
}

bool CNetObject::deinit()
{
  if (!m_pController)
    return false;
  if (isOwned())
    m_pController->getSender()->queueDelete(m_uGid);
  m_pController->detach(this);
  m_pController = nullptr;
  return true;
}

bool CNetObject::send(CNetPacket* packet, std::uint16_t target, int deliveryMs)
{
  if (!packet)
    return false;
  attachToClient();
  if (!m_pController)
    return false;
  SChannel* channel = channelOf(packet->header());
  if (!channel || channel->m_pPacket.get() != packet)
    return false;
  packet->header().setSerial(++channel->m_uSendSerial);
  packet->header().setLength(std::uint16_t(packet->size()));
  return m_pController->getSender()->queuePacket(packet->header(), packet->data(), std::size_t(packet->size()),
                                                 target, deliveryMs);
}

bool CNetObject::parse(CNetPacket* packet)
{
  std::size_t slot = std::size_t(packet->header().getSlot());
  if (slot >= m_Channels.size() || !m_Channels[slot].m_pHandler)
  {
    // An object that opened no channels takes no packets: nothing to report.
    if (m_pController && !m_Channels.empty())
    {
      char text[96];
      std::snprintf(text, sizeof(text), "Network object #%x has no channel %zu", m_uGid, slot);
      m_pController->setError(text);
    }
    return false;
  }
  return (*m_Channels[slot].m_pHandler)(packet);
}

bool CNetObject::receive(CNetPacket* packet)
{
  std::size_t slot = std::size_t(packet->header().getSlot());
  if (packet->header().getMode() == NETMODE_POSITION && slot < m_Channels.size())
  {
    SChannel& channel = m_Channels[slot];
    std::uint16_t serial = packet->header().getSerial();
    if (channel.m_bReceived && std::int16_t(serial - channel.m_uRecvSerial) <= 0)
      return true; // an older position than the one already applied
    channel.m_bReceived = true;
    channel.m_uRecvSerial = serial;
  }
  return parse(packet);
}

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
  for (std::size_t slot = 0; slot < m_Channels.size(); ++slot)
  {
    if (m_Channels[slot].m_pPacket)
      m_Channels[slot].m_pPacket->header() =
        SNetPacketHeader::make(m_uGid, typeId, int(slot), m_Channels[slot].m_iMode);
  }
}

bool CNetObject::isOwned() const
{
  short index = CGNetIndex::sm_p->get();
  return index >= 0 && getMyIndex() == index;
}

int CNetObject::getChannelMode(int slot) const
{
  return slot >= 0 && std::size_t(slot) < m_Channels.size() ? m_Channels[std::size_t(slot)].m_iMode : 0;
}

bool CNetObject::getChannelFlag(int slot) const
{
  return slot >= 0 && std::size_t(slot) < m_Channels.size() && m_Channels[std::size_t(slot)].m_bFlag;
}

CNetObject::THandlerList& CNetObject::makeHandlerList()
{
  if (!m_pHandlers)
    m_pHandlers = std::make_unique<THandlerList>();
  return *m_pHandlers;
}
