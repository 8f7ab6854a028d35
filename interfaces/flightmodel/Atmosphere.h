#pragma once
// The air the flight model flies in: the 1976 standard atmosphere (troposphere and the lower
// stratosphere, good to 20 km) shifted to the mission's ground temperature and pressure, the
// mission's wind layers, and the blast waves of explosions.
#include "interfaces/flightmodel/Singleton.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace TVK
{
// The air at one altitude: kelvin, pascals, kg/m³, m/s.
struct SAirState
{
  double m_dTemperature = 0.0;
  double m_dPressure = 0.0;
  double m_dDensity = 0.0;
  double m_dSoundSpeed = 0.0;
};

class IAtmosphere
{
public:
  virtual ~IAtmosphere() = default;
  // The air at an altitude above sea level, metres.
  virtual void calcAirState(double altitude, SAirState& out) const = 0;
  virtual double getTemperatureAtAltitude(double altitude) const = 0;
  // The wind at a world point (y up), scaled by factor; the flag asks for gusts, which the calm
  // mission air of a server does not add.
  virtual void getWind(const double point[3], bool gusts, double factor, double out[3]) const = 0;
  // The object whose step runs now (0 for none); its zone is the air around a point.
  virtual void setCurrentObject(int objectId) = 0;
  virtual int getCurrentObject() const = 0;
  virtual void setAtmosphereZone(const double point[3]) = 0;
  virtual const SAirState& getZoneAirState() const = 0;
  // Ends the current object's step: its zone is forgotten.
  virtual void finishObject() = 0;
  // The strongest blast overpressure at a point, pascals, leaving out the waves of one object.
  virtual double getBlastOverpressure(const double point[3], int exceptObjectId) const = 0;
};

// The wind layers as the query blends them: the ground layer first, then the layers by altitude,
// the x and z of each one's air motion worked out once. Inline, as every aircraft and projectile
// asks every step.
struct SWindTable
{
  static constexpr std::size_t MAX_POINTS = 9;
  struct SPoint
  {
    float m_fAltitude = 0;
    double m_dX = 0.0;
    double m_dZ = 0.0;
    // The blend of the point with itself (x + (x - x) × 0): the wind at and beyond an end layer.
    double m_dFlatX = 0.0;
    double m_dFlatZ = 0.0;
  };

  // The wind at the altitude, metres per second, y up.
  void at(double altitude, double out[3]) const
  {
    std::size_t upper = 0;
    while (upper < m_uCount && m_Points[upper].m_fAltitude < altitude)
      ++upper;
    out[1] = 0.0;
    if (upper == 0 || upper == m_uCount)
    {
      const SPoint& end = m_Points[upper == 0 ? 0 : upper - 1];
      out[0] = end.m_dFlatX;
      out[2] = end.m_dFlatZ;
      return;
    }
    const SPoint& high = m_Points[upper];
    const SPoint& low = m_Points[upper - 1];
    const double span = double(high.m_fAltitude) - double(low.m_fAltitude);
    const double t = span > 0.0 ? std::clamp((altitude - double(low.m_fAltitude)) / span, 0.0, 1.0) : 0.0;
    out[0] = low.m_dX + (high.m_dX - low.m_dX) * t;
    out[2] = low.m_dZ + (high.m_dZ - low.m_dZ) * t;
  }

  std::array<SPoint, MAX_POINTS> m_Points;
  std::size_t m_uCount = 0;
};

class CAtmosphere : public IAtmosphere, public TSingleton<CAtmosphere>
{
public:
  static constexpr int MAX_LAYERS = int(SWindTable::MAX_POINTS) - 1;
  static constexpr int SWITCH_COUNT = 5;
  static constexpr int MAX_BLAST_WAVES = 64;
  // How long a blast wave stands, seconds.
  static constexpr double BLAST_WAVE_LIFE = 0.5;
  // The standard atmosphere's temperature gradient in the troposphere and the tropopause.
  static constexpr double LAPSE_RATE = -0.0065;
  static constexpr double TROPOPAUSE = 11000.0;
  static constexpr double GAS_CONSTANT = 287.05287;
  static constexpr double HEAT_RATIO = 1.4;

  struct SWindLayer
  {
    float m_fAltitude = 0;
    // Radians.
    float m_fDirection = 0;
    float m_fSpeed = 0;
  };

  struct SBlastWave
  {
    double m_Centre[3] = {};
    double m_dTNT = 0.0;
    int m_iObjectId = 0;
    double m_dAge = 0.0;
  };

  CAtmosphere();

  // The standard atmosphere's density at an altitude, whatever the mission's weather.
  static double calcSimpleAirDensity(double altitude);
  // The standard atmosphere at an altitude.
  static void calcStandardAirState(double altitude, SAirState& out);

  void calcAirState(double altitude, SAirState& out) const override;
  double getTemperatureAtAltitude(double altitude) const override;
  void getWind(const double point[3], bool gusts, double factor, double out[3]) const override;
  void setCurrentObject(int objectId) override { m_iCurrentObject = objectId; }
  int getCurrentObject() const override { return m_iCurrentObject; }
  void setAtmosphereZone(const double point[3]) override;
  const SAirState& getZoneAirState() const override { return m_ZoneAir; }
  void finishObject() override;
  double getBlastOverpressure(const double point[3], int exceptObjectId) const override;

  // A blast wave; the oldest gives way when the table is full.
  void addBlastWave(const SBlastWave& wave);
  // Ages the blast waves, dropping those past their life.
  void simulate(double dt);
  const std::vector<SBlastWave>& getBlastWaves() const { return m_BlastWaves; }

  // A wind layer above the ground; the layer's index, or -1 when the table is full or the
  // altitude is not above 0.
  int setWindLayer(float altitude, float direction, float speed);
  // The ground wind; 0.
  int setGroundWind(float direction, float speed);
  // The height the atmosphere gives its ground layer, metres.
  float getGroundLayerHeight() const { return 10.0f; }
  // The mission's sea-level temperature, °C, and pressure, mm of mercury.
  void setTemperature(float celsius);
  void setPressure(float mmHg);
  void setTurbulence(float level) { m_fTurbulence = level; }
  void setPrecipitation(int kind, float level)
  {
    m_iPrecipitation = kind;
    m_fPrecipitation = level;
  }
  void setCloudLevel(float metres) { m_fCloudLevel = metres; }
  void setSwitch(int index, bool on);
  // The top of the wind table, metres.
  void setWindTop(float metres) { m_fWindTop = metres; }

  const std::vector<SWindLayer>& getLayers() const { return m_Layers; }
  const SWindLayer& getGroundWind() const { return m_Ground; }
  float getTemperature() const { return m_fTemperature; }
  float getPressure() const { return m_fPressure; }
  float getTurbulence() const { return m_fTurbulence; }
  int getPrecipitationKind() const { return m_iPrecipitation; }
  float getPrecipitation() const { return m_fPrecipitation; }
  float getCloudLevel() const { return m_fCloudLevel; }
  float getWindTop() const { return m_fWindTop; }
  bool getSwitch(int index) const { return index >= 0 && index < SWITCH_COUNT && m_Switches[index]; }
  // The wind at a world point (y up), metres per second: the ground wind up to the ground layer's
  // height, then blended between the layers by altitude, the top layer's above it. The air moves
  // along its direction angle: x = speed × cos, z = speed × sin.
  void getWind(const double point[3], double out[3]) const { m_WindTable.at(point[1], out); }
  const SWindTable& getWindTable() const { return m_WindTable; }

private:
  void updateSeaLevel();
  // The ground layer first, then the layers by altitude, as the query reads them.
  void updateWindTable();

  std::vector<SWindLayer> m_Layers;
  SWindLayer m_Ground;
  SWindTable m_WindTable;
  float m_fTemperature = 15.0f;
  float m_fPressure = 760.0f;
  float m_fTurbulence = 0.0f;
  int m_iPrecipitation = 0;
  float m_fPrecipitation = 0.0f;
  float m_fCloudLevel = 2000.0f;
  float m_fWindTop = 0.0f;
  bool m_Switches[SWITCH_COUNT] = {};

  // Sea-level air of the mission and the tropopause's air above it.
  double m_dSeaTemperature = 0.0;
  double m_dSeaPressure = 0.0;
  double m_dTropopausePressure = 0.0;

  int m_iCurrentObject = 0;
  SAirState m_ZoneAir;
  std::vector<SBlastWave> m_BlastWaves;
};

// An explosion's blast in the shared atmosphere.
class CBlastWave
{
public:
  // The peak overpressure, pascals, at a distance from tnt kilograms of TNT: it falls with the
  // scaled distance Z = distance / tnt^(1/3) as 84/Z + 270/Z² + 700/Z³ kPa, Z held at 0.5 or more.
  static double calcOverpressure(double distance, double tnt);
  // Keeps the wave and adds it to the shared atmosphere: RESULT_OK, or RESULT_NOTHING_TO_DO
  // without an atmosphere or without charge.
  int init(const double centre[3], double tnt, int objectId);
  const CAtmosphere::SBlastWave& getWave() const { return m_Wave; }

private:
  CAtmosphere::SBlastWave m_Wave;
};
} // namespace TVK
