/*
 * Converts an influence area record to a flat byte string and back. Both directions move one
 * cursor through the same sequence of fields, so a change to one must be made in the other and in
 * HEADER_SIZE.
 */
#include "effects/areas/AreaRecord.h"
#include "base/RawBytes.h"

#include <cstring>

namespace SimulationSystem
{
namespace
{
using RawBytes::put;
using RawBytes::get;
} // namespace

std::vector<std::uint8_t> packAreaRecord(const SInfluenceAreaRecord& record)
{
  const std::size_t n = record.m_Points.size();
  std::vector<std::uint8_t> bytes(SInfluenceAreaRecord::HEADER_SIZE + SInfluenceAreaRecord::POINT_SIZE * n);
  std::uint8_t* at = bytes.data();
  // The header adds up to 4 + 1 + 4 + 2 + 5 + 4 = 20 bytes: id, enabled, country, coalition, five
  // counts, point count.
  put(at, record.m_iId);
  put(at, std::uint8_t(record.m_bEnabled ? 1 : 0));
  put(at, record.m_iCountry);
  put(at, record.m_iCoalition);
  for (std::uint8_t count : record.m_Counts)
    put(at, count);
  put(at, std::int32_t(n));
  for (const auto& point : record.m_Points)
  {
    put(at, float(point[0]));
    put(at, float(point[2]));
  }
  return bytes;
}

bool unpackAreaRecord(const std::uint8_t* data, std::size_t size, SInfluenceAreaRecord& record)
{
  if (!data || size < SInfluenceAreaRecord::HEADER_SIZE)
    return false;
  const std::uint8_t* at = data;
  record.m_iId = get<std::int32_t>(at);
  record.m_bEnabled = get<std::uint8_t>(at);
  record.m_iCountry = get<std::int32_t>(at);
  record.m_iCoalition = get<std::int16_t>(at);
  for (std::uint8_t& count : record.m_Counts)
    count = get<std::uint8_t>(at);
  const std::int32_t n = get<std::int32_t>(at);
  // Whole points that fit behind the header: 45 bytes leave room for (45 - 20) / 8 = 3. Checking
  // the count against this keeps the resize and the reads within the data.
  const std::size_t room = (size - SInfluenceAreaRecord::HEADER_SIZE) / SInfluenceAreaRecord::POINT_SIZE;
  // The header fields are already in the record by now, so on false the caller holds a partly
  // filled record with its old points.
  if (n < 0 || std::size_t(n) > room)
    return false;
  record.m_Points.resize(std::size_t(n));
  for (auto& point : record.m_Points)
  {
    const float x = get<float>(at);
    const float z = get<float>(at);
    point = {double(x), 0.0, double(z)};
  }
  return true;
}
} // namespace SimulationSystem
