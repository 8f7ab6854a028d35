// The atmosphere's wind at a point: the ground wind low down, the layers blended by altitude.
#include "interfaces/flightmodel/FlightModel.h"

#include <gtest/gtest.h>

#include <numbers>

using TVK::CAtmosphere;

namespace
{
constexpr float QUARTER = 0.5f * std::numbers::pi_v<float>;

struct SWindCase
{
  double m_dAltitude;
  double m_Expected[3];
};
} // namespace

TEST(AtmosphereWind, GroundWindThenLayersBlendedByAltitude)
{
  CAtmosphere atmosphere;
  const double point[3] = {100.0, 0.0, -50.0};
  double wind[3] = {1, 1, 1};
  atmosphere.getWind(point, wind);
  EXPECT_EQ(wind[0], 0.0) << "still air by default";
  EXPECT_EQ(wind[2], 0.0);

  // Air moving along +x at the ground, along +z at 1010 m, and at 4 m/s along +x from 2010 m.
  atmosphere.setGroundWind(0.0f, 2.0f);
  atmosphere.setWindLayer(2010.0f, 0.0f, 4.0f);
  atmosphere.setWindLayer(1010.0f, QUARTER, 10.0f);
  const SWindCase cases[] = {
    {-20.0, {2, 0, 0}},  {10.0, {2, 0, 0}},   {510.0, {1, 0, 5}},
    {1010.0, {0, 0, 10}}, {1510.0, {2, 0, 5}}, {5000.0, {4, 0, 0}},
  };
  for (const SWindCase& c : cases)
  {
    SCOPED_TRACE(c.m_dAltitude);
    const double at[3] = {0.0, c.m_dAltitude, 0.0};
    atmosphere.getWind(at, wind);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(wind[i], c.m_Expected[i], 1e-5);
  }
}
