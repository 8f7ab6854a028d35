/*
 * Tabulates the height and flight time of a projectile at even distance steps, for a fan of firing
 * elevations. readProjectile turns a configuration into ballistics, generate fills the table
 * through generateRow, and write stores it as bytes. A row is one flight integrated in fixed time
 * steps with air drag, and its points are interpolated between the two states on either side of a
 * distance. Rows have to be made in rising elevation, because each is cut against the row before
 * it.
 */
#include "tools/firingtable/FiringTableGenerator.h"

#include "effects/batch/ProjectileKeys.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace SimulationSystem
{
namespace
{
constexpr double DEGREES = M_PI / 180.0;
constexpr int NEWTON_STEPS = 4;

// Serves both as a state and as its rate of change: in what rate returns, m_X and m_Y hold the
// velocity, m_Vx and m_Vy the acceleration.
struct SState
{
  double m_X, m_Y, m_Vx, m_Vy;
};

struct SFlight
{
  const SProjectileBallistics& m_Projectile;
  double m_dDrag; // S / 2m

  // Velocity and acceleration of the state.
  SState rate(const SState& s) const
  {
    const double speed = std::sqrt(s.m_Vx * s.m_Vx + s.m_Vy * s.m_Vy);
    const double cx = TVK::dragOf(m_Projectile.m_Law, float(speed) * TVK::INVERSE_SOUND_SPEED);
    // One factor of speed is already in k and the velocity component below brings the second, so
    // drag grows with the square of the speed and points against the motion.
    const double k = TVK::CAtmosphere::calcSimpleAirDensity(s.m_Y) * cx * m_dDrag * speed;
    return {s.m_Vx, s.m_Vy, -k * s.m_Vx, -k * s.m_Vy - TVK::g_SeaLevelGravitation};
  }
  // One classic fourth-order Runge-Kutta step: the slopes at the start, twice at the middle and at
  // the end are weighted 1, 2, 2, 1 over 6.
  SState step(const SState& s, double h) const
  {
    const auto add = [](const SState& a, const SState& d, double f) {
      return SState{a.m_X + d.m_X * f, a.m_Y + d.m_Y * f, a.m_Vx + d.m_Vx * f, a.m_Vy + d.m_Vy * f};
    };
    const SState k1 = rate(s);
    const SState k2 = rate(add(s, k1, h / 2));
    const SState k3 = rate(add(s, k2, h / 2));
    const SState k4 = rate(add(s, k3, h));
    return {s.m_X + h / 6 * (k1.m_X + 2 * k2.m_X + 2 * k3.m_X + k4.m_X),
            s.m_Y + h / 6 * (k1.m_Y + 2 * k2.m_Y + 2 * k3.m_Y + k4.m_Y),
            s.m_Vx + h / 6 * (k1.m_Vx + 2 * k2.m_Vx + 2 * k3.m_Vx + k4.m_Vx),
            s.m_Vy + h / 6 * (k1.m_Vy + 2 * k2.m_Vy + 2 * k3.m_Vy + k4.m_Vy)};
  }
};

// Cubic Hermite between two states over a step h at the share θ: exact for a flight without drag.
double hermite(double p0, double v0, double p1, double v1, double h, double theta)
{
  const double t2 = theta * theta, t3 = t2 * theta;
  return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + theta) * h * v0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * h * v1;
}

double hermiteSlope(double p0, double v0, double p1, double v1, double h, double theta)
{
  const double t2 = theta * theta;
  return (6 * t2 - 6 * theta) * p0 + (3 * t2 - 4 * theta + 1) * h * v0 + (-6 * t2 + 6 * theta) * p1 +
         (3 * t2 - 2 * theta) * h * v1;
}

// The share of the step at which the flight reaches the distance.
double crossing(const SState& a, const SState& b, double h, double distance)
{
  // A straight-line guess starts Newton's method. The caller passes a state short of the distance
  // and one at or beyond it, so the divisor is above 0.
  double theta = (distance - a.m_X) / (b.m_X - a.m_X);
  for (int i = 0; i < NEWTON_STEPS; ++i)
  {
    const double slope = hermiteSlope(a.m_X, a.m_Vx, b.m_X, b.m_Vx, h, theta);
    // Written as a negation so that NaN also ends the search; the last share is then kept and
    // clamped to the step.
    if (!(slope > 0.0))
      break;
    theta -= (hermite(a.m_X, a.m_Vx, b.m_X, b.m_Vx, h, theta) - distance) / slope;
  }
  return std::min(1.0, std::max(0.0, theta));
}

// The points of the row from the start that stand above the row before it, up to its last one.
std::int32_t climbingPoints(const SFiringTable::SRow& below, const SFiringTable::SRow& row)
{
  // Point 0 is the muzzle at height 0 in both rows, so comparing starts at 1. With 0, 5, 8 below
  // and 0, 6, 7 here, point 2 fails and 2 points stay.
  for (std::int32_t i = 1; i < std::min(below.m_iFilled, row.m_iFilled); ++i)
    if (!(row.m_Heights[i] > below.m_Heights[i]))
      return i;
  return row.m_iFilled;
}

bool positive(float value)
{
  return std::isfinite(value) && value > 0.0f;
}
} // namespace

bool CFiringTableGenerator::readProjectile(const std::string& path, SProjectileBallistics& out, std::string& error)
{
  CFGREADER config;
  if (!config.Load(path.c_str()))
  {
    error = path + ": " + config.GetLoadError();
    return false;
  }
  TVK::BulletParameters record;
  readDragKeys(record, config);
  const float speed = config.GetVarFloat("DefaultStartSpeed", 745.0f);
  const float mass = config.GetVarFloat("Mass", 0.0113f);
  const float range = config.GetVarFloat("MaxDistance", 10000.0f);
  // An area of 0 is accepted and gives a flight without drag, while NaN is refused. Nothing is
  // written to out before this check has passed.
  if (!positive(speed) || !positive(mass) || !positive(range) || !(record.m_fArea >= 0.0f))
  {
    error = path + ": speed, mass and maximum distance must be above 0";
    return false;
  }
  out.m_dSpeed = speed;
  out.m_dMass = mass;
  out.m_dArea = record.m_fArea;
  out.m_dMaxDistance = range;
  out.m_Law = TVK::SDragLaw(record);
  return true;
}

void CFiringTableGenerator::generate(const SProjectileBallistics& projectile, SFiringTable& table)
{
  table.clear();
  // Rounding up keeps the full range inside the row: 1500 m / 200 = 7.5 becomes a step of 8 m,
  // which reaches 1600 m.
  const std::int32_t step = std::max<std::int32_t>(1, std::int32_t(std::ceil(projectile.m_dMaxDistance / 200.0)));
  table.m_iStep = step;
  table.m_iMaxHeight = step * (SFiringTable::POINTS - 1);
  table.m_iRows = SFiringTable::ROWS;
  // Each row is compared with the already trimmed row before it. Trimming lowers only m_iFilled:
  // the values past it stay in the row and reach the file, so readers must stop at that count.
  for (std::int32_t r = 0; r < SFiringTable::ROWS; ++r)
  {
    SFiringTable::SRow& row = table.m_Rows[r];
    generateRow(projectile, FIRST_ELEVATION + ROW_ELEVATION * r, step, table.m_iMaxHeight, row);
    // Beyond the elevation of greatest range a steeper flight comes down below a flatter one: the
    // row ends there, so the heights grow with the row wherever two rows hold a point.
    if (r > 0)
      row.m_iFilled = std::min(row.m_iFilled, climbingPoints(table.m_Rows[r - 1], row));
  }
}

void CFiringTableGenerator::generateRow(const SProjectileBallistics& projectile, double elevation, std::int32_t step,
                                        std::int32_t maxHeight, SFiringTable::SRow& row)
{
  // Points the flight does not reach stay 0. Point 0 needs nothing more, as height and time are 0
  // at the muzzle, which is why filled starts at 1.
  std::memset(&row, 0, sizeof row);
  row.m_fElevation = float(elevation);
  const SFlight flight{projectile, projectile.m_dArea / (2.0 * projectile.m_dMass)};
  SState state{0.0, 0.0, projectile.m_dSpeed * std::cos(elevation * DEGREES),
               projectile.m_dSpeed * std::sin(elevation * DEGREES)};
  std::int32_t filled = 1;
  const double floor = -double(maxHeight);
  for (double time = 0.0; filled < SFiringTable::POINTS && time < LONGEST_FLIGHT && state.m_Vx > 0.0;
       time += STEP_TIME)
  {
    const SState next = flight.step(state, STEP_TIME);
    // One time step can pass several distances: at 745 m/s it covers 1.49 m, while the table step
    // can be as small as 1 m.
    for (double distance = double(step) * filled; filled < SFiringTable::POINTS && next.m_X >= distance;
         distance = double(step) * filled)
    {
      const double theta = crossing(state, next, STEP_TIME, distance);
      const double height = hermite(state.m_Y, state.m_Vy, next.m_Y, next.m_Vy, STEP_TIME, theta);
      if (height < floor)
        break;
      row.m_Heights[filled] = float(height);
      row.m_Times[filled] = float(time + theta * STEP_TIME);
      ++filled;
    }
    // The break on a low point leaves only the inner loop; this one ends the flight.
    if (next.m_Y < floor)
      break;
    state = next;
  }
  row.m_iFilled = filled;
}

bool CFiringTableGenerator::write(const SFiringTable& table, const std::string& path, std::string& error)
{
  std::vector<unsigned char> bytes;
  bytes.reserve(SFiringTable::FILE_SIZE);
  // Shifting puts the low byte first whatever the byte order of the host.
  const auto word = [&bytes](std::uint32_t value) {
    for (int b = 0; b < 4; ++b)
      bytes.push_back(static_cast<unsigned char>(value >> (8 * b)));
  };
  const auto real = [&word](float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    word(bits);
  };
  // Three header words come first, then for each row its elevation, count, all heights and all
  // times, unfilled points included, so the size is fixed.
  word(std::uint32_t(table.m_iMaxHeight));
  word(std::uint32_t(table.m_iStep));
  word(std::uint32_t(table.m_iRows));
  for (const SFiringTable::SRow& row : table.m_Rows)
  {
    real(row.m_fElevation);
    word(std::uint32_t(row.m_iFilled));
    for (float height : row.m_Heights)
      real(height);
    for (float time : row.m_Times)
      real(time);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
  {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
} // namespace SimulationSystem
