/*
 * Turns airspeed into a free wheel's rpm, reduced by SLIP, which the impeller follows with a lag;
 * negative airspeed counts as zero.
 */
#include "interfaces/flightmodel/Impeller.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Filters.h"

#include <algorithm>

namespace TVK
{
void CImpeller::simulate(double airspeed, double dt)
{
  const double target = SLIP * std::max(airspeed, 0.0) / (g_Pi * m_Data.m_dDiameter) * 60.0;
  CAperiodicFilter::aperiodicIncrement(m_dRPM, target, TIME_CONSTANT, dt);
}
} // namespace TVK
