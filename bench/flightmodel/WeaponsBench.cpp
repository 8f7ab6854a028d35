// Weapons: one 0.02 s step of an aircraft's eight guns firing (target: 1 µs) beside a bare
// fire-at-rate counter over the same guns; one flight step of a bullet (target: 20 ns, within 2×)
// beside a plain structure-of-arrays point-mass loop with the same drag law over the same bullets.
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Gun.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace TVK;

// Sets library guns and bullets against hand-written loops fed with the same figures. The gun pair
// shares rates, step and belt length, and refills used-up belts so that firing lasts as long as
// the run. The bullet pair takes its record from bulletRecord() and its launch states from
// starts(), and the bullets fly on from one iteration to the next without a reset. An iteration
// moves all BULLETS bullets, so 20 ns a bullet means about 82 µs an iteration.
constexpr int GUNS = 8;
constexpr int BELT = 50000;
constexpr double STEP = 0.02;
constexpr std::size_t BULLETS = 4096;

void fillBelt(CAmmunitionBelt& belt)
{
  for (int i = 0; i < belt.getElementsCount(); ++i)
    belt.loadElement(i, CAmmunitionBelt::STATUS_ROUND, true, false);
}

void BM_EightGunsFiring(benchmark::State& state)
{
  std::array<CGun, GUNS> guns;
  std::array<CAmmunitionBelt, GUNS> belts;
  for (int g = 0; g < GUNS; ++g)
  {
    SGunPerformance p;
    // The rates run from 700 to 1400 rounds a minute. The counter reference derives its intervals
    // from the same formula, so change both together.
    p.m_iShotRate = 700 + 100 * g;
    p.m_dBarrelTemperatureIncreasePerShot = 0.5;
    p.m_dBarrelTemperatureDecreaseCoefficient = 0.05;
    guns[g].init(p, 0, false);
    belts[g].init(12.7, BELT);
    fillBelt(belts[g]);
    guns[g].loadAmmunitionBelt(&belts[g], 0);
    guns[g].setCockingTimeCommand(0.0);
    // These steps give the gun 2 s of its own time after the cocking command, before the trigger
    // command and outside the timed loop.
    for (int i = 0; i < 100; ++i)
      guns[g].simulation(STEP);
    guns[g].setTriggerMoveTimeCommand(0.001);
  }
  long shots = 0;
  for (auto _ : state)
  {
    for (int g = 0; g < GUNS; ++g)
    {
      CGun& gun = guns[g];
      gun.simulation(STEP);
      // Bullets, cartridges and cases are added together, so the sum is no count of shots; it only
      // keeps the results in use.
      shots += gun.getReleasedBullets() + gun.getReleasedCartridges() + gun.getReleasedCartridgeCases();
      if (gun.m_iAmmunitionBeltPosition >= BELT)
      {
        // Refilling 50000 elements would swamp the step being measured, so the clock stops for it.
        // The steps that follow the new cocking command are timed again.
        state.PauseTiming();
        fillBelt(belts[g]);
        gun.loadAmmunitionBelt(&belts[g], 0);
        gun.setCockingTimeCommand(0.0);
        state.ResumeTiming();
      }
    }
  }
  benchmark::DoNotOptimize(shots);
}
BENCHMARK(BM_EightGunsFiring);

// The floor of any gun step: a clock per gun that counts shots at the rate from a round count.
void BM_EightGunsCounterReference(benchmark::State& state)
{
  struct SCounter
  {
    double m_dClock = 0.0, m_dInterval = 0.0;
    int m_iRounds = BELT;
  };
  std::array<SCounter, GUNS> guns;
  for (int g = 0; g < GUNS; ++g)
    guns[g].m_dInterval = 60.0 / (700 + 100 * g);
  long shots = 0;
  for (auto _ : state)
    for (SCounter& gun : guns)
    {
      gun.m_dClock += STEP;
      // The remainder stays on the clock, which keeps the mean rate right although shots fall on
      // whole steps. At 700 a minute the interval is 0.0857 s: the first shot comes at step 5
      // (0.10 s) and leaves 0.0143 s, so the next needs only 4 more steps.
      while (gun.m_dClock >= gun.m_dInterval && gun.m_iRounds > 0)
        gun.m_dClock -= gun.m_dInterval, --gun.m_iRounds, ++shots;
      if (gun.m_iRounds == 0)
        gun.m_iRounds = BELT;
      benchmark::ClobberMemory();
    }
  benchmark::DoNotOptimize(shots);
}
BENCHMARK(BM_EightGunsCounterReference);

BulletParameters bulletRecord()
{
  BulletParameters p;
  p.m_fMass = 0.0118f;
  p.m_fArea = float(g_Pi) * 0.00396f * 0.00396f;
  p.m_fCx0 = 0.19f;
  p.m_fCxMax = 0.38f;
  p.m_fCx1 = 0.3f;
  // At the highest launch speed, about 1285 m/s, covering this distance would take over 700
  // million steps of 0.001 s.
  p.m_fMaxDistance = 1e9f;
  return p;
}

struct SStart
{
  std::vector<CVector3D> m_Positions, m_Velocities;
};

SStart starts()
{
  std::mt19937 random(5);
  std::uniform_real_distribution<double> place(-2000.0, 2000.0), height(100.0, 6000.0), speed(-900.0, 900.0);
  SStart out;
  for (std::size_t i = 0; i < BULLETS; ++i)
  {
    // The fixed seed gives both bullet benchmarks the same set, but the order in which these
    // arguments draw from the generator is up to the compiler, so another compiler may produce
    // different bullets.
    out.m_Positions.emplace_back(place(random), height(random), place(random));
    out.m_Velocities.emplace_back(speed(random), speed(random) * 0.2, speed(random));
  }
  return out;
}

void BM_BulletStep(benchmark::State& state)
{
  const BulletParameters p = bulletRecord();
  const SStart start = starts();
  std::vector<CBullet> bullets(BULLETS);
  for (std::size_t i = 0; i < BULLETS; ++i)
  {
    bullets[i].init(&p, "bench");
    bullets[i].setPositionAndVelocity(start.m_Positions[i], start.m_Velocities[i]);
  }
  std::size_t steps = 0;
  for (auto _ : state)
  {
    for (CBullet& b : bullets)
      benchmark::DoNotOptimize(b.simulation(&p, 0.001));
    steps += BULLETS;
  }
  state.SetItemsProcessed(long(steps));
}
BENCHMARK(BM_BulletStep);

// The same physics (midpoint step, exponential air, Cx by Mach) over plain arrays.
void BM_BulletStepArraysReference(benchmark::State& state)
{
  const BulletParameters p = bulletRecord();
  const SStart start = starts();
  std::vector<double> x(BULLETS), y(BULLETS), z(BULLETS), vx(BULLETS), vy(BULLETS), vz(BULLETS), d(BULLETS);
  for (std::size_t i = 0; i < BULLETS; ++i)
  {
    x[i] = start.m_Positions[i].x, y[i] = start.m_Positions[i].y, z[i] = start.m_Positions[i].z;
    vx[i] = start.m_Velocities[i].x, vy[i] = start.m_Velocities[i].y, vz[i] = start.m_Velocities[i].z;
  }
  const double dt = 0.001, g = g_SeaLevelGravitation, area = p.m_fArea, mass = p.m_fMass;
  std::size_t steps = 0;
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < BULLETS; ++i)
    {
      const double rho = g_AirDensity * std::exp(-y[i] * (1.0 / 9500.0));
      const double s0 = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
      // k0 is the drag deceleration divided by the speed, so multiplying it by a velocity
      // component gives that component's share without normalising the vector.
      const double k0 = 0.5 * rho * p.calcCx(s0 / g_AirSoundSpeed) * area / mass * s0;
      // Half a step with the starting drag gives the midpoint velocity, which then moves the
      // bullet and sets the drag for the whole step. If k0 were 0.5, 900 m/s along x would become
      // 900 - 0.5 * 900 * 0.0005 = 899.775.
      const double hx = vx[i] - k0 * vx[i] * 0.5 * dt, hy = vy[i] + (-g - k0 * vy[i]) * 0.5 * dt,
                   hz = vz[i] - k0 * vz[i] * 0.5 * dt;
      const double s1 = std::sqrt(hx * hx + hy * hy + hz * hz);
      const double k1 = 0.5 * rho * p.calcCx(s1 / g_AirSoundSpeed) * area / mass * s1;
      x[i] += hx * dt, y[i] += hy * dt, z[i] += hz * dt;
      d[i] += s1 * dt;
      vx[i] -= k1 * hx * dt, vy[i] += (-g - k1 * hy) * dt, vz[i] -= k1 * hz * dt;
    }
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(d.data());
    steps += BULLETS;
  }
  state.SetItemsProcessed(long(steps));
}
BENCHMARK(BM_BulletStepArraysReference);
} // namespace
