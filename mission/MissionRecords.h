#pragma once
// Shared by the mission object's sources: its channel numbers and the records of its messages.
#include "interfaces/common/AsyncMessageQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace SimulationSystem::MissionRecords
{
// Channels of the mission object, and the delivery value of its sends.
constexpr int CH_OBJECT_STATES = 13;
constexpr int CH_MAP_ICONS = 14;
constexpr int CH_PLAYER_STATE = 15;
constexpr int CH_MESSAGES = 16;
constexpr int CH_VIEW = 17;
constexpr int CH_RADAR = 32;
constexpr int DELIVERY_MS = 500;

}

namespace SimulationSystem
{
// A craft's status when its flight ends (message 25), 48 bytes.
struct SCraftStatus
{
  std::int32_t m_iCraftId = 0;
  std::int32_t m_iBotId = 0;
  // Bullets (with the rounds of the craft's turrets), bombs, rockets.
  std::int32_t m_Ammo[3] = {};
  std::int32_t m_iZero = 0;
  double m_Position[3] = {};
};
static_assert(sizeof(SCraftStatus) == 48 && offsetof(SCraftStatus, m_Position) == 24);
}

namespace SimulationSystem::MissionRecords
{
// Copies a text into a field of size bytes (cut, zero-terminated); strip removes control
// characters and ';', which would split a notice's arguments.
inline void copyField(char* field, std::size_t size, const char* text, bool strip)
{
  std::size_t out = 0;
  for (std::size_t i = 0; i < size && text[i] && out + 1 < size; ++i)
  {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (strip && (c < 0x20 || c == 0x7F || c == ';'))
      continue;
    field[out++] = char(c);
  }
  std::memset(field + out, 0, size - out);
}

inline SStructMessage makeMessage(std::int32_t type, std::int32_t p1, std::int32_t p2, const void* data, std::int32_t size)
{
  SStructMessage message;
  message.m_iType = type;
  message.m_iParam1 = p1;
  message.m_iParam2 = p2;
  if (data && size > 0)
  {
    message.m_pData = new std::uint8_t[std::size_t(size)];
    std::memcpy(message.m_pData, data, std::size_t(size));
    message.m_iSize = size;
  }
  return message;
}

// Owns a message's payload for the length of a call.
struct SMessageHolder
{
  SStructMessage m_Message;
  ~SMessageHolder() { m_Message.freeData(); }
};
} // namespace SimulationSystem::MissionRecords
