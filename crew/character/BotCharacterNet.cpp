// Channel 6 of the character: the animation events and the hand signal of the owner's step, played
// by the replicas while they stand, sit or look out. Packet: u8 count; per event int32 channel
// (-1 every automatic channel), u8 name length, the name; u8 signal (3 none).
#include "crew/character/CharacterAnimator.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t ALL_PEERS = 0xFFFF;
constexpr int SEND_VALUE = 500;
const char* const SIGNAL_ANIMATIONS[] = {"sign_0", "sign_1", "sign_2"};

bool playsEvents(std::int32_t state)
{
  return state == CBot::BS_STANDING || state == CBot::BS_SEATED || state == CBot::BS_LOOKOUT;
}

// The events of a packet, read whole before any plays: a short packet is dropped.
struct SEvent
{
  std::int32_t m_iChannel = 0;
  std::string m_sName;
};

bool readEvents(CNetPacket& packet, std::vector<SEvent>& events, std::uint8_t& signal)
{
  std::uint8_t count = 0;
  if (!packet.take(1, &count))
    return false;
  // Every event takes five bytes at least: no count claims more than the packet holds.
  if (int(count) * 5 > packet.remaining())
    return false;
  for (int i = 0; i < count; ++i)
  {
    SEvent event;
    std::uint8_t length = 0;
    if (!packet.take(4, &event.m_iChannel) || !packet.take(1, &length) || length > packet.remaining())
      return false;
    event.m_sName.resize(length);
    if (length && !packet.take(length, event.m_sName.data()))
      return false;
    events.push_back(std::move(event));
  }
  return packet.take(1, &signal);
}
} // namespace

void CBotCharacter::initNetChannels()
{
  CBot::initNetChannels();
  if (isNetworkEnabledSetting())
    initNetChannel(CH_EVENTS, this, &CBotCharacter::onEventsPacket, NETMODE_MESSAGE, false);
}

void CBotCharacter::setReplicatedAnimation(std::int32_t channel, const char* name)
{
  if (isNetworkReplica() || !name || !*name || !playsEvents(m_iState))
    return;
  playAnimation(name, channel, 1.0f);
  m_Events[channel] = name;
}

void CBotCharacter::sendAnimationEvents()
{
  if (m_Events.empty() && m_iSignal == SIGNAL_NONE)
    return;
  const SChannel& channel = getChannel(CH_EVENTS);
  if (CNetPacket* packet = channel.m_pPacket)
  {
    packet->open();
    const std::uint8_t count = std::uint8_t(m_Events.size());
    packet->add(1, &count);
    for (const auto& [id, name] : m_Events)
    {
      const std::uint8_t length = std::uint8_t(std::min(name.size(), MAX_EVENT_NAME));
      packet->add(4, &id);
      packet->add(1, &length);
      packet->add(length, name.data());
    }
    const std::uint8_t signal = std::uint8_t(m_iSignal);
    packet->add(1, &signal);
    packet->close();
    send(channel, ALL_PEERS, SEND_VALUE);
  }
  m_Events.clear();
  m_iSignal = SIGNAL_NONE;
}

bool CBotCharacter::onEventsPacket(CNetPacket* packet)
{
  if (!packet || !playsEvents(m_iState))
    return true;
  std::vector<SEvent> events;
  std::uint8_t signal = SIGNAL_NONE;
  if (!readEvents(*packet, events, signal))
    return true;
  for (const SEvent& event : events)
    playAnimation(event.m_sName.c_str(), event.m_iChannel < 0 ? -1 : event.m_iChannel, 1.0f);
  if (signal < SIGNAL_NONE)
    playAnimation(SIGNAL_ANIMATIONS[signal], -1, 1.0f);
  return true;
}
} // namespace SimulationSystem
