/*
 * Keeps records of four floats sorted by key and reads values between them by linear
 * interpolation. Insertion puts each record at its sorted place, so both binary searches can rely
 * on strictly rising keys.
 */
#include "objects/KeyedCurve.h"

#include <algorithm>

namespace SimulationSystem
{
void keyedCurve::insertPair(float key, float value)
{
  insertRecord(key, Value{value, 0.0f, 0.0f, 0.0f});
}

void keyedCurve::insertRecord(float key, const Value& value)
{
  auto at = std::lower_bound(m_Records.begin(), m_Records.end(), key,
                             [](const SRecord& record, float k) { return record.m_fKey < k; });
  if (at != m_Records.end() && at->m_fKey == key)
    return;
  m_Records.insert(at, SRecord{key, value});
}

keyedCurve::Value keyedCurve::interpolate(float x) const
{
  if (m_Records.empty())
    return Value{};
  // Written so that a NaN takes the first value instead of running off the table.
  if (!(x > m_Records.front().m_fKey))
    return m_Records.front().m_Value;
  if (!(x < m_Records.back().m_fKey))
    return m_Records.back().m_Value;
  // The two end checks leave x strictly inside the table, so upper is neither the first record nor
  // the end. With keys 100 and 200, x = 150 gives f = 0.5.
  auto upper = std::upper_bound(m_Records.begin(), m_Records.end(), x,
                                [](float k, const SRecord& record) { return k < record.m_fKey; });
  const SRecord& lo = *(upper - 1);
  const SRecord& hi = *upper;
  const float f = std::clamp((x - lo.m_fKey) / (hi.m_fKey - lo.m_fKey), 0.0f, 1.0f);
  Value out;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = lo.m_Value[i] * (1.0f - f) + hi.m_Value[i] * f;
  return out;
}
} // namespace SimulationSystem
