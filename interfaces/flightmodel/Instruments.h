#pragma once
// The aircraft's instrument record: what its air-data instruments show after each step.
namespace TVK
{
struct SInstruments
{
  // True, equivalent and calibrated airspeed, km/h.
  double m_dTAS = 0.0;
  double m_dEAS = 0.0;
  double m_dCAS = 0.0;
  // The wind at the aircraft, m/s.
  double m_dWindSpeed = 0.0;
  double m_dMach = 0.0;
  // Angle of attack, degrees.
  double m_dAngleOfAttack = 0.0;
  // Height above sea level and above the ground under the aircraft, metres; climb rate, m/s.
  double m_dAltitude = 0.0;
  double m_dAltitudeAboveGround = 0.0;
  double m_dVerticalSpeed = 0.0;

  // Ammunition aboard, kept true every step: rounds in the guns' belts, bombs, rockets.
  int m_iBullets = 0;
  int m_iBombs = 0;
  int m_iRockets = 0;
  // Stores per release as the salvo selector is set (0 counts as one).
  int m_iBombsPerSalvo = 0;
  int m_iRocketsPerSalvo = 0;
  // The bomb-fuse switch is live (1) while bombs or stores other than drop tanks are aboard, else 0.
  double m_dFuseSwitch = 0.0;
  // The low-fuel warning comes on below this much fuel, kg; 0 for a type without the lamp.
  double m_dFuelWarning = 0.0;
};
} // namespace TVK
