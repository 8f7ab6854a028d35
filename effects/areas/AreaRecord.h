#pragma once
// An influence area's state as the mission and its log see it, and its packed form: 20 bytes of
// header, then x and z of each boundary point as float32 (y is not carried).
#include <array>
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
struct SInfluenceAreaRecord
{
  static constexpr std::size_t HEADER_SIZE = 20;
  static constexpr std::size_t POINT_SIZE = 8;
  static constexpr int COALITIONS = 5;

  std::int32_t m_iId = 0;
  std::int32_t m_iCountry = 0;
  std::int16_t m_iCoalition = 0;
  std::uint8_t m_bEnabled = 0;
  std::uint8_t m_Counts[COALITIONS] = {};
  std::vector<std::array<double, 3>> m_Points;
};

// Little-endian and packed, 20 + 8n bytes.
std::vector<std::uint8_t> packAreaRecord(const SInfluenceAreaRecord& record);
// The points come back as (x, 0, z); false when the bytes are shorter than the header or the
// count they give.
bool unpackAreaRecord(const std::uint8_t* data, std::size_t size, SInfluenceAreaRecord& record);
} // namespace SimulationSystem
