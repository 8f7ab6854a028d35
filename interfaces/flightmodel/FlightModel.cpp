#include "interfaces/flightmodel/FlightModel.h"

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

float CRandomizer::random()
{
  m_uState = m_uState * 1664525u + 1013904223u;
  return float(m_uState >> 8) / 16777216.0f;
}

bool CRandomizer::isEvent(float p)
{
  return random() < p;
}
} // namespace TVK
