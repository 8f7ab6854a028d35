#pragma once
// What the pilot controls step keeps between steps: the stick's force-feedback state and the
// developers' damage-animation test switches.
#include "interfaces/flightmodel/Timer.h"

#include <memory>

namespace SimulationSystem
{
struct SForceFeedbackState
{
  SForceFeedbackState();

  // Wall-clock seconds of the last output; starts when the aircraft is made.
  double m_dLastUpdate = 0.0;
  // 0..1: eases the stick force in and out as the assistance lets go of the stick or takes it.
  double m_dGain = 0.0;
  // Pitch and roll device filters, made at their first output.
  std::unique_ptr<TVK::CFFB_Shake> m_pFilters[2];
};

struct SDamageTestState
{
  bool m_bEvent = false;
  bool m_bToggled = false;
};
} // namespace SimulationSystem
