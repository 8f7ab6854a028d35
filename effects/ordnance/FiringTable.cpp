/*
 * Reads a fixed-size binary ballistic table and interpolates in it for a barrel elevation and
 * flight time. Loading clears the table, reads the whole file, decodes it field by field and then
 * checks the counts that lookups index by. A failure at any stage ends with the zero table, whose
 * zero step makes every lookup return false. A lookup picks two neighbouring distance points and
 * walks adjacent elevation rows until a pair brackets the height.
 */
#include "effects/ordnance/FiringTable.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace SimulationSystem
{
namespace
{
constexpr const char* LOAD_METHOD = "SimulationSystem::SFiringTable::load";

// The file's little-endian fields, whatever the host's order.
std::uint32_t wordAt(const std::uint8_t* bytes)
{
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

std::int32_t intAt(const std::uint8_t* bytes)
{
  return std::int32_t(wordAt(bytes));
}

float floatAt(const std::uint8_t* bytes)
{
  const std::uint32_t word = wordAt(bytes);
  float value;
  // Copying the bits reinterprets the word as a float without breaking the aliasing rules.
  std::memcpy(&value, &word, sizeof value);
  return value;
}

// Why a table cannot be used as read; null when it can.
const char* refusal(const SFiringTable& table)
{
  if (table.m_iStep < 0)
    return "negative distance step";
  if (table.m_iRows < 0 || table.m_iRows > SFiringTable::ROWS)
    return "row count outside 0..90";
  // Checks all 90 rows, even those past m_iRows. The upper bound matters to lookup, which trusts
  // m_iFilled to keep its point index inside the arrays.
  for (const SFiringTable::SRow& row : table.m_Rows)
    if (row.m_iFilled < 0 || row.m_iFilled > SFiringTable::POINTS)
      return "filled point count outside 0..201";
  return nullptr;
}

void decode(const std::uint8_t* bytes, SFiringTable& table)
{
  table.m_iMaxHeight = intAt(bytes);
  table.m_iStep = intAt(bytes + 4);
  table.m_iRows = intAt(bytes + 8);
  const std::uint8_t* at = bytes + 12;
  for (SFiringTable::SRow& row : table.m_Rows)
  {
    row.m_fElevation = floatAt(at);
    row.m_iFilled = intAt(at + 4);
    for (std::int32_t i = 0; i < SFiringTable::POINTS; ++i)
    {
      row.m_Heights[i] = floatAt(at + 8 + 4 * i);
      // The times follow the 8-byte row head and 201 four-byte heights: 8 + 804 = 812.
      row.m_Times[i] = floatAt(at + 812 + 4 * i);
    }
    at += sizeof(SFiringTable::SRow);
  }
}
} // namespace

void SFiringTable::clear()
{
  m_iMaxHeight = 0;
  m_iStep = 0;
  m_iRows = 0;
  std::memset(m_Rows, 0, sizeof m_Rows);
}

bool SFiringTable::load(const char* path)
{
  // Clearing first means the early returns below leave no data from a previous load.
  clear();
  std::unique_ptr<CPackageFile> file(path ? PACKMAN->open(path) : nullptr);
  if (!file)
    return false;
  std::vector<std::uint8_t> bytes(FILE_SIZE);
  const std::int32_t read = file->read(bytes.data(), FILE_SIZE);
  file.reset();
  if (read != FILE_SIZE)
  {
    TVK::CDebugInfo::errorMessage(20, 1, 1, __LINE__, LOAD_METHOD, "Firing table \"%s\": %i of %i bytes", path, read,
                                  FILE_SIZE);
    return false;
  }
  decode(bytes.data(), *this);
  if (const char* why = refusal(*this))
  {
    TVK::CDebugInfo::errorMessage(20, 1, 1, __LINE__, LOAD_METHOD, "Firing table \"%s\" refused: %s", path, why);
    // The refused values were already decoded into this object, so they must be wiped again.
    clear();
    return false;
  }
  return true;
}

bool SFiringTable::lookup(double distance, double height, double& elevationDeg, double& time) const
{
  if (m_iStep == 0 || height > double(float(m_iMaxHeight)))
    return false;
  // No row reaches beyond its last point; a negative or huge distance would index outside it.
  if (!(distance >= 0.0 && distance < double(m_iStep) * POINTS))
    return false;
  // With a step of 100, distance 250 gives d = 2 and f = 0.5, halfway between points 2 and 3.
  const std::int32_t d = std::int32_t(distance) / m_iStep;
  const double f = (distance - double(m_iStep) * d) / m_iStep;
  const double w0 = 1.0 - f;
  const double w1 = f;
  // Each row's height at the distance serves both pairs it belongs to.
  const auto heightOf = [&](const SRow& row) { return w0 * row.m_Heights[d] + w1 * row.m_Heights[d + 1]; };
  // Both points d and d + 1 must be filled before heightOf may read them. At d = 200 this needs
  // more than 201 points, which load refuses, so index 201 is never read.
  bool aFilled = m_iRows > 0 && m_Rows[0].m_iFilled > d + 1;
  double hA = aFilled ? heightOf(m_Rows[0]) : 0.0;
  for (std::int32_t i = 0; i + 1 < m_iRows; ++i)
  {
    const SRow& a = m_Rows[i];
    const SRow& b = m_Rows[i + 1];
    const bool bFilled = b.m_iFilled > d + 1;
    const double hB = bFilled ? heightOf(b) : 0.0;
    const double lo = std::min(hA, hB);
    const double hi = std::max(hA, hB);
    // The first bracketing pair in row order wins, even if a later pair also spans the height.
    if (aFilled && bFilled && lo <= height && height <= hi)
    {
      // Equal bracketing heights would divide by zero: the lower row answers.
      const double span = hi - lo;
      const double u = span < 1e-9 ? 0.0 : (height - lo) / span;
      const double v = span < 1e-9 ? 1.0 : (hi - height) / span;
      elevationDeg = u * b.m_fElevation + v * a.m_fElevation;
      const double tA = w0 * a.m_Times[d] + w1 * a.m_Times[d + 1];
      const double tB = w0 * b.m_Times[d] + w1 * b.m_Times[d + 1];
      time = u * tB + v * tA;
      return true;
    }
    // Row b is row a of the next pair, so its height is carried over instead of computed twice.
    aFilled = bFilled;
    hA = hB;
  }
  return false;
}
} // namespace SimulationSystem
