/*
 * Ties a simulated object to the network library through a table of channels, each pairing a
 * packet handler with an outgoing packet. init sets up the simulation side first and then calls
 * initNetChannels, where a class's initNetChannel calls end in registerChannel. releaseChannels
 * undoes this and empties the records, after which send returns false for them.
 */
#include "objects/NetSimulated.h"

#include "interfaces/net/NetPacket.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
const CNetSimulated::SChannel CNetSimulated::sm_NoChannel{};

CNetSimulated::CNetSimulated(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world,
                             std::int32_t objectType)
  : CSimulated(gid, world, objectType)
  , CNetObject(unsigned(gid), typeId)
{
  setObjName("0");
}

CNetSimulated::~CNetSimulated()
{
  // From a destructor this reaches no override in a subclass, so whatever a subclass adds must be
  // released earlier.
  releaseChannels();
}

bool CNetSimulated::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CSimulated::init(config, attr))
    return false;
  setObjName(m_sClassName.c_str());
  initNetChannels();
  m_PrevEnabled = m_Enabled;
  return true;
}

bool CNetSimulated::deinit()
{
  releaseChannels();
  return CSimulated::deinit();
}

void CNetSimulated::update(double dt)
{
  CSimulated::update(dt);
}

bool CNetSimulated::registerChannel(int channel, CNetObject::THandler* functor, int mode, bool flag)
{
  THandlerList* handlers = getHandlerList();
  if (!handlers)
    handlers = &makeHandlerList();
  handlers->emplace_back(functor);
  SChannel& record = m_Channels[channel];
  record.m_Header = CNetObject::init(mode, flag, 0, false, functor, nullptr);
  record.m_pPacket = getPacket(record.m_Header);
  record.m_pHandler = functor;
  return true;
}

bool CNetSimulated::openToPeers(int channel)
{
  return channel >= 0 && channel < CHANNEL_COUNT && m_Channels[channel].m_pHandler &&
         CNetObject::openToPeers(m_Channels[channel].m_Header);
}

bool CNetSimulated::senderActsFor(IObjectWorld* world, std::int32_t sender, std::int32_t objectId)
{
  // No world, or an object that is not a CNetObject, reaches checkSender as null.
  const auto* object = world ? dynamic_cast<const CNetObject*>(world->getObject(objectId)) : nullptr;
  return CNetObject::checkSender(object, std::uint32_t(objectId), sender);
}

void CNetSimulated::releaseChannels()
{
  for (SChannel& record : m_Channels)
  {
    if (record.m_pPacket)
      CNetObject::deinit(record.m_pPacket->header());
    record = SChannel{};
  }
  if (getHandlerList())
    releaseHandlerList();
}

bool CNetSimulated::send(const SChannel& channel, std::uint16_t target, int deliveryMs)
{
  return channel.m_pPacket && CNetObject::send(channel.m_pPacket, target, deliveryMs);
}

bool CNetSimulated::checkEnabledChange()
{
  // An object just disabled still gives true once, so that change can be sent; the next check
  // gives false.
  return noteEnabled(isEnabled());
}
} // namespace SimulationSystem
