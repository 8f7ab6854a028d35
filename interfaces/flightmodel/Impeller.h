#pragma once
// A siren's impeller, driven by the airstream: its rpm follows the airspeed, and the siren wails
// between its lower and upper rpm.
#include "interfaces/flightmodel/AeroplaneData.h"

namespace TVK
{
class CImpeller
{
public:
  // The impeller turns at this share of the speed a free wheel would in the airstream.
  static constexpr double SLIP = 0.5;
  static constexpr double TIME_CONSTANT = 1.0;

  explicit CImpeller(const SSirenData& data) : m_Data(data) {}

  void simulate(double airspeed, double dt);
  double getRPM() const { return m_dRPM; }
  int getBladesCount() const { return m_Data.m_iBlades; }
  double getLowerThreshold() const { return m_Data.m_dLowerRPM; }
  double getUpperThreshold() const { return m_Data.m_dUpperRPM; }
  int getItem() const { return m_Data.m_iItem; }

private:
  SSirenData m_Data;
  double m_dRPM = 0.0;
};
} // namespace TVK
