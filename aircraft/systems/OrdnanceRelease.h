#pragma once
// The release queues of an aircraft: the salvo queue of single releases and the cockpit's series,
// for bombs and for rockets alike, and the cluster sequences behind each door.
#include <cstdint>

namespace SimulationSystem
{
struct SReleaseQueue
{
  static constexpr double SALVO_INTERVAL = 0.2;
  std::int32_t m_iSalvoCount = 0;
  double m_dSalvoTimer = SALVO_INTERVAL;
  double m_dSalvoInterval = SALVO_INTERVAL;
  // Remaining entries; −1 after the last until the series closes; 0 idle.
  std::int32_t m_iSeriesCount = 0;
  // −1: not started.
  double m_dSeriesTimer = -1.0;
  double m_dSeriesInterval = 0.0;
};

struct SOrdnanceRelease
{
  static constexpr int DOORS = 4;
  static constexpr int SOUND_TRIGGERS = 5;
  SReleaseQueue m_Bombs;
  SReleaseQueue m_Rockets;
  // Per door the next holder of a running cluster sequence, 0 none.
  std::int32_t m_ClusterSequence[DOORS] = {};
  double m_ClusterTimer[DOORS] = {};
  // Release sounds 1..5 of the step, read by the sound step.
  bool m_SoundTriggers[SOUND_TRIGGERS] = {};
  // 0 no pilot, 1 AI, 2 human.
  std::uint8_t m_uPilotControlMode = 0;
  bool m_bModePublished = false;
  bool m_bPresenceSent = false;
  bool m_bHumanControlled = false;
  // The smoke generator's switch.
  bool m_bSmokeOn = false;
};
} // namespace SimulationSystem
