#pragma once
// A fitting a weapon mode adds to an aircraft for good (a rack, a gun pod's fairing): its item,
// mass (kg) at a position in aircraft axes, and its drag area (m², counted against the wing).
namespace TVK
{
struct SAdditionalElement
{
  int m_iItem = 0;
  double m_dMass = 0.0;
  double m_Position[3] = {};
  double m_dCxaS = 0.0;
};
} // namespace TVK
