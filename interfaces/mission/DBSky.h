#pragma once
// The sky as the server sees it: clear air (visibility 1), the mission's rain, no high clouds,
// and the offset by which the clouds drift with the wind.
#include "interfaces/mission/Mission.h"

#include <atomic>

namespace MissionManagerSpace
{
class CDBHCloudVol
{
public:
  float getCloudIntensity(double, double, double) const { return 0.0f; }
};

class CDBSky
{
public:
  explicit CDBSky(const SAtmosphereProperties& weather) : m_fRain(weather.m_fRain) {}

  // Between two objects (ids and positions) at a time: the server's sky never hides anything.
  float getVisibility(int, int, const double*, const double*, double) const { return 1.0f; }
  float getRain(double, double, double) const { return m_fRain; }
  const CDBHCloudVol* getHCloudVol() const { return &m_HighClouds; }
  void SetOffset(const double offset[3]);
  void getOffset(double offset[3]) const;

private:
  float m_fRain;
  CDBHCloudVol m_HighClouds;
  std::atomic<double> m_Offset[3] = {0.0, 0.0, 0.0};
};
} // namespace MissionManagerSpace
