#pragma once
// A store hanging on an ordnance holder as the aircraft announces it: its item, attach position
// (aircraft axes), mass (kg) and drag area (m²), and for a drop tank its pipeline tank number.
namespace TVK
{
struct SDropObject
{
  int m_iItem = -1;
  double m_Position[3] = {};
  double m_dMass = 0.0;
  double m_dCxaS = 0.0;
  // −1: not a drop tank.
  int m_iDropTankId = -1;
};
} // namespace TVK
