/*
 * Holds the wind layers and switches of the atmosphere and a small repeatable random generator.
 * getWind blends the two layers around a height, taking the ground wind as the lowest.
 */
#include "interfaces/flightmodel/FlightModel.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
int CAtmosphere::setWindLayer(float altitude, float direction, float speed)
{
  if (altitude <= 0.0f || int(m_Layers.size()) >= MAX_LAYERS)
    return -1;
  m_Layers.push_back({altitude, direction, speed});
  return int(m_Layers.size()) - 1;
}

int CAtmosphere::setGroundWind(float direction, float speed)
{
  m_Ground = {0.0f, direction, speed};
  return 0;
}

void CAtmosphere::setSwitch(int index, bool on)
{
  if (index >= 0 && index < SWITCH_COUNT)
    m_Switches[index] = on;
}

void CAtmosphere::getWind(const double point[3], double out[3]) const
{
  // Layers in order of altitude, the ground wind at the ground layer's height below them.
  std::vector<SWindLayer> layers = m_Layers;
  std::sort(layers.begin(), layers.end(),
            [](const SWindLayer& a, const SWindLayer& b) { return a.m_fAltitude < b.m_fAltitude; });
  SWindLayer ground = m_Ground;
  ground.m_fAltitude = getGroundLayerHeight();
  layers.insert(layers.begin(), ground);
  const double altitude = point[1];
  std::size_t upper = 0;
  // Finds the first layer at or above the point. Below the ground layer or above the top one, low
  // and high become the same layer, the span is 0 and that layer's wind holds unchanged.
  while (upper < layers.size() && layers[upper].m_fAltitude < altitude)
    ++upper;
  const SWindLayer& high = layers[std::min(upper, layers.size() - 1)];
  const SWindLayer& low = layers[upper == 0 ? 0 : upper - 1];
  const double span = double(high.m_fAltitude) - double(low.m_fAltitude);
  const double t = span > 0.0 ? std::clamp((altitude - double(low.m_fAltitude)) / span, 0.0, 1.0) : 0.0;
  const double lowX = low.m_fSpeed * std::cos(double(low.m_fDirection));
  const double lowZ = low.m_fSpeed * std::sin(double(low.m_fDirection));
  const double highX = high.m_fSpeed * std::cos(double(high.m_fDirection));
  const double highZ = high.m_fSpeed * std::sin(double(high.m_fDirection));
  // Components are blended rather than angles, so directions either side of a full turn mix
  // correctly.
  out[0] = lowX + (highX - lowX) * t;
  out[1] = 0.0;
  out[2] = lowZ + (highZ - lowZ) * t;
}

float CRandomizer::random()
{
  m_uState = m_uState * 1664525u + 1013904223u;
  // The upper 24 bits fit a float exactly, which keeps the result below 1; isEvent(1) therefore
  // always happens and isEvent(0) never does.
  return float(m_uState >> 8) / 16777216.0f;
}

bool CRandomizer::isEvent(float p)
{
  return random() < p;
}
} // namespace TVK
