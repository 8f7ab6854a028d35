#pragma once
// Records of a craft-site reservation: a player asks the host for a station of another peer's
// craft, the host forwards it to the craft's owner, and the owner's reply record goes back to
// the requester, who then creates its crew object at the station.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
// Payload of messages 46 and 44, 24 bytes.
struct SSiteReply
{
  // The craft aircraft's flag byte; 0 for other crafts.
  std::uint8_t m_Hatch = 0;
  std::uint8_t m_Padding[3] = {};
  // Type id of the station's crew object.
  std::int32_t m_iKind = 0;
  std::int32_t m_iCountry = 0;
  std::int32_t m_iRequester = 0;
  std::int32_t m_iCraft = 0;
  // The low byte is the station number.
  std::int32_t m_iStation = 0;
};
static_assert(sizeof(SSiteReply) == 24 && offsetof(SSiteReply, m_iKind) == 4 && offsetof(SSiteReply, m_iStation) == 20);

// Payload of message 43, 12 bytes.
struct SSiteForward
{
  std::int32_t m_iRequester = 0;
  std::int32_t m_iCraft = 0;
  std::uint8_t m_Station = 0;
  std::uint8_t m_Padding[3] = {};
};
static_assert(sizeof(SSiteForward) == 12);

// A requester's pending request on the host.
struct SSiteRequest
{
  std::int32_t m_iCraft = 0;
  std::uint8_t m_Station = 0;
  std::uint32_t m_uStep = 0;
};

// The requesting peer's granted station (kind 1) or station query (kind 0).
struct SSiteGrant
{
  static constexpr std::int8_t KIND_QUERY = 0;
  static constexpr std::int8_t KIND_CREATE = 1;
  std::int32_t m_iCraft = -1;
  std::uint32_t m_uStep = 0;
  std::int8_t m_iKind = KIND_QUERY;
  SSiteReply m_Reply;
};
} // namespace SimulationSystem
