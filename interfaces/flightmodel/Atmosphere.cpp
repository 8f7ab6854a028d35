/*
 * Answers air, wind and blast queries from values worked out ahead. The weather setters store the
 * mission's figures and at once rebuild what derives from them, either the sea-level air with its
 * tropopause pressure or the sorted wind table, and the air and wind queries read those results.
 * One formula serves both the standard atmosphere and the mission's, which differ just in the
 * sea-level values passed in. Explosions add to a shared list of blast waves that simulate ages
 * and the overpressure query scans.
 */
#include "interfaces/flightmodel/Atmosphere.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Result.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace TVK
{
namespace
{
// g / (R × L) of the troposphere's pressure law p = p0 × (T / T0)^k.
constexpr double PRESSURE_EXPONENT = -g_SeaLevelGravitation / (CAtmosphere::GAS_CONSTANT * CAtmosphere::LAPSE_RATE);
// Divided by the air temperature, this is the rate per metre at which pressure decays in
// isothermal air.
constexpr double SCALE_FACTOR = g_SeaLevelGravitation / CAtmosphere::GAS_CONSTANT;

// The air at an altitude over sea-level air of T0 and p0; the tropopause's pressure pt.
void airState(double altitude, double t0, double p0, double pt, SAirState& out)
{
  // Heights below the Dead Sea's level get the air of that level.
  const double h = std::max(altitude, g_DeadSeaLevel);
  if (h <= CAtmosphere::TROPOPAUSE)
  {
    const double t = t0 + CAtmosphere::LAPSE_RATE * h;
    out.m_dTemperature = t;
    out.m_dPressure = p0 * std::pow(t / t0, PRESSURE_EXPONENT);
  }
  else
  {
    // The lower stratosphere is isothermal at the tropopause's temperature.
    const double t = t0 + CAtmosphere::LAPSE_RATE * CAtmosphere::TROPOPAUSE;
    out.m_dTemperature = t;
    // Starts from pt, which the troposphere's law gives at 11000 m, so the pressure has no jump
    // where the branches meet.
    out.m_dPressure = pt * std::exp(-SCALE_FACTOR * (h - CAtmosphere::TROPOPAUSE) / t);
  }
  // Ideal gas law; it needs the temperature and pressure that either branch has just set.
  out.m_dDensity = out.m_dPressure / (CAtmosphere::GAS_CONSTANT * out.m_dTemperature);
  out.m_dSoundSpeed = std::sqrt(CAtmosphere::HEAT_RATIO * CAtmosphere::GAS_CONSTANT * out.m_dTemperature);
}

double tropopausePressure(double t0, double p0)
{
  return p0 * std::pow((t0 + CAtmosphere::LAPSE_RATE * CAtmosphere::TROPOPAUSE) / t0, PRESSURE_EXPONENT);
}

// Worked out once, as it depends on constants alone and would otherwise cost a power per query.
const double STANDARD_TROPOPAUSE_PRESSURE = tropopausePressure(g_AirTemperature, g_AirPressure);
} // namespace

CAtmosphere::CAtmosphere()
{
  updateSeaLevel();
  updateWindTable();
}

void CAtmosphere::updateSeaLevel()
{
  // A mission colder than the tropopause would be no air at all: keep the sea level above it.
  m_dSeaTemperature = std::max(double(m_fTemperature) - g_AbsoluteNullTemperature, 150.0);
  // Both floors keep the divisions and powers sound: at 150 K the tropopause is still 150 - 71.5 =
  // 78.5 K, above zero.
  m_dSeaPressure = std::max(double(m_fPressure) * g_HgToPascals, 1000.0);
  m_dTropopausePressure = tropopausePressure(m_dSeaTemperature, m_dSeaPressure);
}

void CAtmosphere::setTemperature(float celsius)
{
  m_fTemperature = celsius;
  updateSeaLevel();
}

void CAtmosphere::setPressure(float mmHg)
{
  m_fPressure = mmHg;
  updateSeaLevel();
}

double CAtmosphere::calcSimpleAirDensity(double altitude)
{
  SAirState air;
  calcStandardAirState(altitude, air);
  return air.m_dDensity;
}

void CAtmosphere::calcStandardAirState(double altitude, SAirState& out)
{
  airState(altitude, g_AirTemperature, g_AirPressure, STANDARD_TROPOPAUSE_PRESSURE, out);
}

void CAtmosphere::calcAirState(double altitude, SAirState& out) const
{
  airState(altitude, m_dSeaTemperature, m_dSeaPressure, m_dTropopausePressure, out);
}

double CAtmosphere::getTemperatureAtAltitude(double altitude) const
{
  // The clamp stands in for airState's two branches: above 11000 m the temperature stays that of
  // the tropopause.
  const double h = std::clamp(altitude, g_DeadSeaLevel, TROPOPAUSE);
  return m_dSeaTemperature + LAPSE_RATE * h;
}

void CAtmosphere::getWind(const double point[3], bool, double factor, double out[3]) const
{
  getWind(point, out);
  for (int i = 0; i < 3; ++i)
    out[i] *= factor;
}

void CAtmosphere::setAtmosphereZone(const double point[3])
{
  // Height alone decides the air. The result is a snapshot, so a later weather change shows in the
  // zone only after another call.
  calcAirState(point[1], m_ZoneAir);
}

void CAtmosphere::finishObject()
{
  // Zone readings are all zero from here until the next setAtmosphereZone; the current object's id
  // is left as it is.
  m_ZoneAir = SAirState{};
}

double CAtmosphere::getBlastOverpressure(const double point[3], int exceptObjectId) const
{
  double strongest = 0.0;
  for (const SBlastWave& wave : m_BlastWaves)
  {
    // Id 0 excludes nothing, so waves without an owner still count.
    if (exceptObjectId != 0 && wave.m_iObjectId == exceptObjectId)
      continue;
    const double distance = std::sqrt((point[0] - wave.m_Centre[0]) * (point[0] - wave.m_Centre[0]) +
                                      (point[1] - wave.m_Centre[1]) * (point[1] - wave.m_Centre[1]) +
                                      (point[2] - wave.m_Centre[2]) * (point[2] - wave.m_Centre[2]));
    // Overlapping waves don't add up; the strongest one alone counts.
    strongest = std::max(strongest, CBlastWave::calcOverpressure(distance, wave.m_dTNT));
  }
  return strongest;
}

void CAtmosphere::addBlastWave(const SBlastWave& wave)
{
  // New waves go to the back and simulate keeps their order, so the front is the one added first.
  if (int(m_BlastWaves.size()) >= MAX_BLAST_WAVES)
    m_BlastWaves.erase(m_BlastWaves.begin());
  m_BlastWaves.push_back(wave);
}

void CAtmosphere::simulate(double dt)
{
  // A negative step counts as 0 and can't make a wave younger.
  for (SBlastWave& wave : m_BlastWaves)
    wave.m_dAge += std::max(dt, 0.0);
  std::erase_if(m_BlastWaves, [](const SBlastWave& wave) { return wave.m_dAge >= BLAST_WAVE_LIFE; });
}

int CAtmosphere::setWindLayer(float altitude, float direction, float speed)
{
  // This limit also protects updateWindTable, whose fixed array has room for the ground layer and
  // MAX_LAYERS more.
  if (altitude <= 0.0f || int(m_Layers.size()) >= MAX_LAYERS)
    return -1;
  m_Layers.push_back({altitude, direction, speed});
  updateWindTable();
  // The index follows the order of adding, not the altitude: m_Layers stays unsorted and the table
  // alone is sorted.
  return int(m_Layers.size()) - 1;
}

int CAtmosphere::setGroundWind(float direction, float speed)
{
  m_Ground = {0.0f, direction, speed};
  updateWindTable();
  return 0;
}

void CAtmosphere::setSwitch(int index, bool on)
{
  if (index >= 0 && index < SWITCH_COUNT)
    m_Switches[index] = on;
}

void CAtmosphere::updateWindTable()
{
  std::array<SWindLayer, MAX_LAYERS + 1> layers;
  std::size_t count = 0;
  layers[count++] = {getGroundLayerHeight(), m_Ground.m_fDirection, m_Ground.m_fSpeed};
  for (const SWindLayer& layer : m_Layers)
  {
    // Insertion sort that stops at slot 1, so the ground layer keeps slot 0 even when a layer lies
    // lower. Layers of equal altitude keep the order they were added in.
    std::size_t at = count++;
    for (; at > 1 && layers[at - 1].m_fAltitude > layer.m_fAltitude; --at)
      layers[at] = layers[at - 1];
    layers[at] = layer;
  }
  for (std::size_t i = 0; i < count; ++i)
  {
    const SWindLayer& layer = layers[i];
    const double x = layer.m_fSpeed * std::cos(double(layer.m_fDirection));
    const double z = layer.m_fSpeed * std::sin(double(layer.m_fDirection));
    // Kept as the blend computes it: a calm layer's -0 comes out +0.
    const double none = 0.0;
    m_WindTable.m_Points[i] = {layer.m_fAltitude, x, z, x + (x - x) * none, z + (z - z) * none};
  }
  m_WindTable.m_uCount = count;
}

double CBlastWave::calcOverpressure(double distance, double tnt)
{
  // Written as a negation so that a NaN charge also gives 0.
  if (!(tnt > 0.0))
    return 0.0;
  // For example, 8 kg at 10 m gives Z = 10 / 2 = 5 and 16.8 + 10.8 + 5.6 = 33.2 kPa, returned as
  // 33200. The floor of 0.5 avoids a division by zero at the centre.
  const double z = std::max(std::max(distance, 0.0) / std::cbrt(tnt), 0.5);
  return 1000.0 * (84.0 / z + 270.0 / (z * z) + 700.0 / (z * z * z));
}

int CBlastWave::init(const double centre[3], double tnt, int objectId)
{
  // Stored before the checks, so getWave returns this explosion even when nothing is added to the
  // atmosphere.
  m_Wave = CAtmosphere::SBlastWave{{centre[0], centre[1], centre[2]}, std::max(tnt, 0.0), objectId, 0.0};
  CAtmosphere* atmosphere = CAtmosphere::instance();
  if (!atmosphere || !(tnt > 0.0))
    return RESULT_NOTHING_TO_DO;
  atmosphere->addBlastWave(m_Wave);
  return RESULT_OK;
}
} // namespace TVK
