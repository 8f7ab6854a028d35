#pragma once
// What an aircraft keeps for its pilot's sight and seat: the aiming-help record the aircraft AI
// reads, the gun lamps' animation state and the smoothed cockpit vibration.
#include <cstdint>

namespace TVK
{
class CShake;
}

namespace SimulationSystem
{
// The aiming help's solution against the nearest enemy in front; the aircraft group's command
// monitor reads it field by field.
struct SAimingHelpRecord
{
  static constexpr std::int32_t ENTRIES = 12;
  static constexpr std::int32_t MODE_NONE = 0;
  static constexpr std::int32_t MODE_SOLVED = 2;
  std::int32_t m_iCount = ENTRIES;
  std::int32_t m_iMode = MODE_NONE;
  // The aim point in the target's body axes.
  double m_TargetAim[3] = {};
  std::int32_t m_TargetIds[ENTRIES] = {};
  std::int32_t m_iOwnId = 0;
  // Per gun: the aim point in the aircraft's body axes and the target's velocity.
  double m_GunAim[ENTRIES][3] = {};
  double m_TargetVelocity[ENTRIES][3] = {};
  // Written by the commanded-direction control.
  double m_LookAt[3] = {};
  // World coordinates: 5000 m ahead along the aircraft's longitudinal axis, and the aircraft.
  double m_Ahead[3] = {};
  double m_Position[3] = {};
};

// A gun's two cockpit lamps: the ready lamp and the cocking lamp.
struct SGunLamps
{
  double m_dReady = 0.0;
  bool m_bReadyRising = false;
  double m_dCockingPhase = 0.0;
  double m_dCocking = 0.0;
  bool m_bCockingAnimating = false;
  bool m_bCockingToggle = false;
};

// The two smoothed vibration channels: A felt in the seat, B shaking the view.
struct SCockpitShake
{
  double m_dAmpA = 0.0;
  double m_dFreqA = 0.0;
  double m_dAmpB = 0.0;
  double m_dFreqB = 0.0;
  double m_dScale = 1.0;
};

// An engine's terms of the two channels at |rpm| for the aircraft type: heavy types shake their
// seats less; an engine below 100 rpm weighs (rpm / 100)², a stopped one a fifth of that.
void addEngineShake(int planeType, double rpm, bool running, TVK::CShake& channelA, TVK::CShake& channelB);
} // namespace SimulationSystem
