#pragma once
// The speaker (or recipient) of a radio phrase as the composer, the chunks and the queue see it.
#include <cstdint>

namespace SimulationSystem
{
struct SRadioSpeakerInfo
{
  std::int32_t m_iID = -1;
  std::int32_t m_iCountry = 0;
  std::uint8_t m_uCallsign = 0;
  std::uint8_t m_uCallNumber = 0;
  std::uint32_t m_uNameHash = 0;
  std::int32_t m_iObjectID = 0;
  char m_szName[32] = {};
  std::int32_t m_iCoalition = 0;
  double m_vPos[3] = {};
  float m_fHeading = 0.0f; // radians
  std::uint8_t m_bAltVoice = 0;
  std::int32_t m_iInfoFlags = 0;
  std::int32_t m_iLocalFlags = 0; // bit 1: the body this peer controls
};
} // namespace SimulationSystem
