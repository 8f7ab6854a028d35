#pragma once
// The flight model's random events: a seedable linear congruential generator (state × 1664525 +
// 1013904223), seeded from the mission when it opens, so a mission replays the same draws.
#include "interfaces/flightmodel/Singleton.h"

#include <cstdint>

namespace TVK
{
class CRandomizer : public TSingleton<CRandomizer>
{
public:
  // The shared generator, made on first use (with seed 1) when no mission made it.
  static CRandomizer* instance() { return createInstance(); }

  void seed(std::uint32_t value) { m_uState = value; }
  // Uniform in [0, 1).
  float getRandom();
  float random() { return getRandom(); }
  // True with the probability p: never for p <= 0, always for p >= 1. Every call takes one draw.
  bool isEvent(float p);

private:
  std::uint32_t m_uState = 1;
};

// A slowly wandering random value in [0, 1]: every period it heads for a new target drawn from
// the shared randomizer between a minimum and a maximum, moving linearly over that period.
class CSimulatedRandomizer
{
public:
  // period in seconds (at least one step's worth), minimum and maximum limited to [0, 1].
  void init(double period, double minimum, double maximum);
  void simulate(double dt);
  double getRandomValue() const { return m_dValue; }

private:
  void drawTarget();

  double m_dPeriod = 1.0;
  double m_dMinimum = 0.0;
  double m_dMaximum = 1.0;
  double m_dValue = 0.0;
  double m_dTarget = 0.0;
  double m_dRate = 0.0;
  double m_dTime = 0.0;
};
} // namespace TVK
