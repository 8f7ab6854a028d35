#pragma once
// The pilot's control channels and their gain schedule: taxiing gains on the ground, flight gains
// interpolated by CAS in the air, and the lead times the predictions look ahead by.
#include "ai/common/PIDRegulator.h"

#include <cstdint>

namespace AI
{
struct SGainRecord;
struct SPlaneTypeAIConfig;

class CPlaneAIGains
{
public:
  // Switches to the flight gains above this height, to the taxiing gains below the other (m).
  static constexpr float FLIGHT_HEIGHT = 7.0f;
  static constexpr float TAXI_HEIGHT = 3.0f;

  CPlaneAIGains();

  // The four channels from the records of the current set, the brakes from the wheel gains.
  void load(const SPlaneTypeAIConfig& config);
  // One step of the schedule: CAS in km/h, height above the ground in m.
  void schedule(const SPlaneTypeAIConfig& config, float cas, float aboveGround, bool taxiing, bool pitchByVy);

  std::int32_t m_nGainSet = 0;
  SPIDRegulator m_Yaw, m_Pitch, m_Roll, m_Speed;
  SPIDRegulator m_Brakes[3];
  // Pitch, roll, yaw, speed.
  float m_fPitchLead = 0.0f, m_fRollLead = 0.0f, m_fYawLead = 0.0f, m_fSpeedLead = 0.0f;

private:
  void loadSet(const SPlaneTypeAIConfig& config, int set);
  void interpolate(const SPlaneTypeAIConfig& config, float cas, bool pitchByVy);
};
} // namespace AI
