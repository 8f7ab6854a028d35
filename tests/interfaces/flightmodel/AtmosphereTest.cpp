// The atmosphere: the standard air shifted by the mission's weather, the wind at a point (the ground
// wind low down, the layers blended by altitude) and blast waves.
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/FlightModel.h"
#include "interfaces/flightmodel/Result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using TVK::CAtmosphere;

namespace
{
// A quarter turn in radians. Given as a layer's direction it makes the air move along +z, while 0
// means along +x.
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
  // Filled with ones, so that a getWind that leaves its output untouched fails the checks for
  // zero.
  double wind[3] = {1, 1, 1};
  atmosphere.getWind(point, wind);
  EXPECT_EQ(wind[0], 0.0) << "still air by default";
  EXPECT_EQ(wind[2], 0.0);

  // Air moving along +x at the ground, along +z at 1010 m, and at 4 m/s along +x from 2010 m.
  atmosphere.setGroundWind(0.0f, 2.0f);
  // The upper layer is set before the lower one on purpose: the blend has to go by altitude and
  // not by the order of the calls.
  atmosphere.setWindLayer(2010.0f, 0.0f, 4.0f);
  atmosphere.setWindLayer(1010.0f, QUARTER, 10.0f);
  // The ground wind holds up to 10 m, and below zero too. 510 m is halfway from 10 to 1010, so
  // half of {2, 0, 0} plus half of {0, 0, 10} gives {1, 0, 5}. 1510 m is halfway between the
  // layers and gives {2, 0, 5}. Above the top layer its wind goes on unchanged.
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

TEST(AtmosphereWind, StillAirWithADirectionReadsPositiveZeroAtEveryHeight)
{
  // A still layer pointing west has x = 0 × cos π = -0; the blend gives +0 and so must the ends.
  CAtmosphere atmosphere;
  atmosphere.setGroundWind(std::numbers::pi_v<float>, 0.0f);
  atmosphere.setWindLayer(500.0f, std::numbers::pi_v<float>, 0.0f);
  // One height for each branch: below the ground, the top of the ground wind, inside the blend,
  // exactly on the layer and above it.
  for (const double altitude : {-5.0, 10.0, 200.0, 500.0, 3000.0})
  {
    SCOPED_TRACE(altitude);
    const double at[3] = {0.0, altitude, 0.0};
    double wind[3] = {1, 1, 1};
    atmosphere.getWind(at, wind);
    for (const double w : wind)
    {
      // -0.0 compares equal to 0.0, so this check alone would let a negative zero through; the
      // sign bit has to be tested as well.
      EXPECT_EQ(w, 0.0);
      EXPECT_FALSE(std::signbit(w));
    }
  }
}

TEST(StandardAtmosphere, TableOfTheNineteenSeventySixAtmosphere)
{
  struct SRow
  {
    double m_dAltitude, m_dTemperature, m_dPressure, m_dDensity;
  };
  // The temperature falls 6.5 K per kilometre, so 5000 m has 288.15 - 32.5 = 255.65 K, and it
  // stays at 216.65 K from 11000 m to 20000 m. The rows thus cover both pressure laws and the
  // border between them.
  const SRow rows[] = {
    {0.0, 288.15, 101325.0, 1.2250},    {1000.0, 281.65, 89875.0, 1.1116}, {5000.0, 255.65, 54020.0, 0.7361},
    {11000.0, 216.65, 22632.0, 0.3639}, {15000.0, 216.65, 12045.0, 0.19367}, {20000.0, 216.65, 5474.9, 0.08803},
  };
  const CAtmosphere atmosphere;
  for (const SRow& row : rows)
  {
    SCOPED_TRACE(row.m_dAltitude);
    TVK::SAirState air;
    atmosphere.calcAirState(row.m_dAltitude, air);
    EXPECT_NEAR(air.m_dTemperature, row.m_dTemperature, row.m_dTemperature * 1e-3);
    EXPECT_NEAR(air.m_dPressure, row.m_dPressure, row.m_dPressure * 1e-3);
    EXPECT_NEAR(air.m_dDensity, row.m_dDensity, row.m_dDensity * 1e-3);
    // The speed of sound depends on temperature alone, √(1.4·R·T), so it is compared with the
    // formula and needs no column in the table.
    EXPECT_NEAR(air.m_dSoundSpeed, std::sqrt(1.4 * 287.05287 * row.m_dTemperature), 1e-6);
    EXPECT_NEAR(CAtmosphere::calcSimpleAirDensity(row.m_dAltitude), row.m_dDensity, row.m_dDensity * 1e-3);
    EXPECT_NEAR(atmosphere.getTemperatureAtAltitude(row.m_dAltitude), row.m_dTemperature, 1e-9);
  }
  TVK::SAirState sea;
  atmosphere.calcAirState(0.0, sea);
  EXPECT_NEAR(sea.m_dSoundSpeed, TVK::g_AirSoundSpeed, 1e-3);
  EXPECT_NEAR(sea.m_dDensity, TVK::g_AirDensity, 1e-4);
}

TEST(StandardAtmosphere, ShiftedByTheMissionsGroundWeather)
{
  CAtmosphere atmosphere;
  // Degrees Celsius and millimetres of mercury go in, kelvins and pascals come out: -5 becomes
  // 268.15 K.
  atmosphere.setTemperature(-5.0f);
  atmosphere.setPressure(740.0f);
  TVK::SAirState ground, high;
  atmosphere.calcAirState(0.0, ground);
  EXPECT_NEAR(ground.m_dTemperature, 268.15, 1e-4);
  EXPECT_NEAR(ground.m_dPressure, 740.0 * TVK::g_HgToPascals, 1e-3);
  EXPECT_NEAR(ground.m_dDensity, 740.0 * TVK::g_HgToPascals / (287.05287 * 268.15), 1e-9);
  atmosphere.calcAirState(3000.0, high);
  EXPECT_NEAR(high.m_dTemperature, 268.15 - 19.5, 1e-4);
  // The pressure aloft starts from the mission's ground pressure and follows the ratio of the
  // shifted temperatures, 248.65 / 268.15, not the standard ones.
  EXPECT_NEAR(high.m_dPressure, ground.m_dPressure * std::pow(248.65 / 268.15, 5.25588), 1.0);
  EXPECT_NEAR(CAtmosphere::calcSimpleAirDensity(0.0), 1.225, 1e-4) << "the simple density ignores the weather";
  // The zone of the current object holds its air until the object's step ends.
  atmosphere.setCurrentObject(42);
  const double point[3] = {0.0, 3000.0, 0.0};
  atmosphere.setAtmosphereZone(point);
  EXPECT_EQ(atmosphere.getCurrentObject(), 42);
  // Exact equality holds because the zone is set at the same 3000 m for which the state above was
  // calculated.
  EXPECT_EQ(atmosphere.getZoneAirState().m_dPressure, high.m_dPressure);
  atmosphere.finishObject();
  atmosphere.setCurrentObject(0);
  EXPECT_EQ(atmosphere.getZoneAirState().m_dPressure, 0.0);
}

TEST(StandardAtmosphere, BlastWavesFallWithScaledDistanceAndFade)
{
  // Worked through for 10 m and 8 units of TNT: the cube root is 2, Z = 5, and 16.8 + 10.8 + 5.6 =
  // 33.2 kPa. At distance zero Z is held at 0.5, which keeps the result finite, and no TNT gives
  // no pressure.
  struct SCase
  {
    double m_dDistance, m_dTNT, m_dKiloPascals;
  };
  // 84/Z + 270/Z² + 700/Z³ kPa with Z = distance / tnt^(1/3), held at 0.5 or more.
  const SCase cases[] = {{10.0, 8.0, 84.0 / 5 + 270.0 / 25 + 700.0 / 125}, {2.0, 1.0, 42.0 + 67.5 + 87.5},
                         {0.0, 1.0, 168.0 + 1080.0 + 5600.0},            {5.0, 0.0, 0.0}};
  for (const SCase& c : cases)
    EXPECT_NEAR(TVK::CBlastWave::calcOverpressure(c.m_dDistance, c.m_dTNT), c.m_dKiloPascals * 1000.0, 1e-6);

  // The instance is shared by the whole process, so it is closed first to make sure that init
  // finds no atmosphere.
  CAtmosphere::closeInstance();
  const double centre[3] = {100.0, 50.0, 0.0};
  TVK::CBlastWave orphan;
  EXPECT_EQ(orphan.init(centre, 8.0, 7), TVK::RESULT_NOTHING_TO_DO) << "no atmosphere";
  CAtmosphere* atmosphere = CAtmosphere::createInstance();
  TVK::CBlastWave wave;
  EXPECT_EQ(wave.init(centre, 8.0, 7), TVK::RESULT_OK);
  // Ten metres from the centre along x, so the answer must equal the formula for distance 10.
  const double near[3] = {110.0, 50.0, 0.0};
  EXPECT_NEAR(atmosphere->getBlastOverpressure(near, 0), TVK::CBlastWave::calcOverpressure(10.0, 8.0), 1e-9);
  EXPECT_EQ(atmosphere->getBlastOverpressure(near, 7), 0.0) << "the exploding object's own wave";
  // One wave is already there and MAX + 5 more are added; the list must stop at its limit instead
  // of growing.
  for (int i = 0; i < CAtmosphere::MAX_BLAST_WAVES + 5; ++i)
    atmosphere->addBlastWave({{0, 0, 0}, 1.0, i + 100, 0.0});
  EXPECT_EQ(int(atmosphere->getBlastWaves().size()), CAtmosphere::MAX_BLAST_WAVES);
  atmosphere->simulate(0.25);
  EXPECT_EQ(int(atmosphere->getBlastWaves().size()), CAtmosphere::MAX_BLAST_WAVES);
  // Two steps of 0.25 add up to exactly 0.5 s, so a wave is gone on reaching that age, not only
  // after passing it.
  atmosphere->simulate(0.25);
  EXPECT_TRUE(atmosphere->getBlastWaves().empty()) << "waves fade after half a second";
  // Closed again so that no later test in this process inherits the instance.
  CAtmosphere::closeInstance();
}
