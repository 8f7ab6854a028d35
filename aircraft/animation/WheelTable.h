#pragma once
// The landing-gear geometry compiled in for every plane type: wheel count, each wheel's item,
// radius and the two ends of its travel in the flight model's body axes.
#include <cstdint>

namespace SimulationSystem
{
struct SWheelRow
{
  std::int32_t m_iItem = 0;
  double m_dRadius = 0.0;
  double m_First[3] = {};
  double m_Second[3] = {};
};

// Stored wheels and the items of the wheels that mirror them (z negated). Two or three wheels:
// wheel 0 mirrors stored row 0, which is wheel 1, and row 1 is the centre-line wheel 2. Four
// wheels: wheels 0 and 1 mirror rows 0 and 1, which are wheels 2 and 3.
struct SWheelEntry
{
  std::uint32_t m_nWheels = 0;
  std::int32_t m_MirrorItems[2] = {};
  SWheelRow m_Rows[2];
};

// The entry of a plane type, or null for a type without one.
const SWheelEntry* findWheelEntry(int planeType);
} // namespace SimulationSystem
