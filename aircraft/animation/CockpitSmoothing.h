#pragma once
// The two-stage smoothing of what the cockpit shows of the controls and of each engine's first
// gauge; both stages follow at the rate "SmoothControlFactor" sets.
namespace SimulationSystem
{
struct SCockpitSmoothing
{
  static constexpr int CONTROLS = 3;
  static constexpr int ENGINES = 4;
  enum EControl
  {
    CSC_PEDALS = 0,
    CSC_STICK_PITCH = 1,
    CSC_STICK_ROLL = 2,
  };

  // Both stages of x at the rate alpha; the second stage is what shows.
  static double follow(double (&stages)[2], double x, double alpha)
  {
    stages[0] += (x - stages[0]) * alpha;
    stages[1] += (stages[0] - stages[1]) * alpha;
    return stages[1];
  }

  double m_Controls[CONTROLS][2] = {};
  double m_Engines[ENGINES][2] = {};
};
} // namespace SimulationSystem
