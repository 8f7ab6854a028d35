/*
 * Sets the gains of the yaw, pitch, roll, speed and brake regulators. Defaults hold until a type
 * configuration is loaded; from then on the schedule picks the taxiing or the flight set from
 * height, CAS and the last speed error, and in flight overwrites the set's gains with values
 * interpolated by CAS. The brakes stay outside the schedule.
 */
#include "ai/aircraft/pilot/PlaneAIGains.h"

#include "ai/aircraft/pilot/PlaneTypeAIConfig.h"

namespace AI
{
namespace
{
void setGains(SPIDRegulator& regulator, const SGainRecord& record)
{
  regulator.setGains(record.m_fP, record.m_fI, record.m_fD);
}

// A table of one entry is no schedule: the channel keeps its gains.
void interpolateChannel(const SimulationSystem::keyedCurve& table, float cas, SPIDRegulator& regulator, float& lead)
{
  if (table.size() <= 1.0f)
    return;
  // Each row holds P, I, D and lead time, in that order.
  const auto gains = table.interpolate(cas);
  regulator.setGains(gains[0], gains[1], gains[2]);
  lead = gains[3];
}
} // namespace

CPlaneAIGains::CPlaneAIGains()
{
  m_Yaw.setGains(10.0f, 12.5f, 5.0f);
  m_Pitch.setGains(7.5f, 15.0f, 5.0f);
  m_Roll.setGains(20.0f, 25.0f, 5.0f);
  m_Speed.setGains(2.0f, 4.0f, 1.0f);
  for (SPIDRegulator& brake : m_Brakes)
    brake.setGains(1.0f, 0.0f, 0.0f);
}

void CPlaneAIGains::load(const SPlaneTypeAIConfig& config)
{
  loadSet(config, m_nGainSet);
  for (SPIDRegulator& brake : m_Brakes)
    brake.setGains(config.m_WheelBrakeGains[0], config.m_WheelBrakeGains[1], config.m_WheelBrakeGains[2]);
}

void CPlaneAIGains::loadSet(const SPlaneTypeAIConfig& config, int set)
{
  // Copies gains without lead times; the schedule sets those.
  setGains(m_Yaw, config.m_YawGains[set]);
  setGains(m_Pitch, config.m_PitchGains[set]);
  setGains(m_Roll, config.m_RollGains[set]);
  setGains(m_Speed, config.m_SpeedGains[set]);
}

void CPlaneAIGains::schedule(const SPlaneTypeAIConfig& config, float cas, float aboveGround, bool taxiing,
                             bool pitchByVy)
{
  const float speedError = m_Speed.getLastError();
  if (m_nGainSet == SPlaneTypeAIConfig::GAINS_TAXIING)
  {
    // The two heights leave a dead band: at 5 m with the taxiing flag set, neither switch can
    // happen, so the set does not flicker.
    if ((aboveGround > FLIGHT_HEIGHT || !taxiing) && cas > config.m_fTaxiingPIDSpeed &&
        speedError > config.m_fTaxiingPIDSpeed)
    {
      m_nGainSet = SPlaneTypeAIConfig::GAINS_FLIGHT;
      // The new set falls through to the interpolation below in this same step.
      loadSet(config, m_nGainSet);
    }
  }
  else if (aboveGround < TAXI_HEIGHT && cas < config.m_fSwitch_2_TaxiingPIDSpeed &&
           speedError < config.m_fSwitch_2_TaxiingPIDSpeed)
  {
    m_nGainSet = SPlaneTypeAIConfig::GAINS_TAXIING;
    loadSet(config, m_nGainSet);
    const int taxi = SPlaneTypeAIConfig::GAINS_TAXIING;
    // The curves that supply lead times in flight are not read while taxiing, so the records
    // supply them here.
    m_fPitchLead = config.m_PitchGains[taxi].m_fLeadTime;
    m_fRollLead = config.m_RollGains[taxi].m_fLeadTime;
    m_fYawLead = config.m_YawGains[taxi].m_fLeadTime;
    m_fSpeedLead = config.m_SpeedGains[taxi].m_fLeadTime;
    return;
  }
  if (m_nGainSet == SPlaneTypeAIConfig::GAINS_FLIGHT)
    interpolate(config, cas, pitchByVy);
}

void CPlaneAIGains::interpolate(const SPlaneTypeAIConfig& config, float cas, bool pitchByVy)
{
  interpolateChannel(config.m_AdaptRoll, cas, m_Roll, m_fRollLead);
  interpolateChannel(pitchByVy ? config.m_AdaptPitchVy : config.m_AdaptPitch, cas, m_Pitch, m_fPitchLead);
  interpolateChannel(config.m_AdaptYaw, cas, m_Yaw, m_fYawLead);
  interpolateChannel(config.m_AdaptSpeed, cas, m_Speed, m_fSpeedLead);
}
} // namespace AI
