#pragma once
// Values keyed by a float, sorted by key, read with linear interpolation between neighbours and
// held at the ends: performance tables and control gains by airspeed.
#include <array>
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class keyedCurve
{
public:
  using Value = std::array<float, 4>;

  // A key already present keeps its first value. A pair fills the first component.
  void insertPair(float key, float value);
  void insertRecord(float key, const Value& value);
  // Zeros on an empty curve.
  Value interpolate(float x) const;
  float size() const { return float(m_Records.size()); }

private:
  struct SRecord
  {
    float m_fKey;
    Value m_Value;
  };
  std::vector<SRecord> m_Records;
};
} // namespace SimulationSystem
