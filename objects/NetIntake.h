#pragma once
// A replica's intake of received states: packet timing filters, and the blend from where the
// replica was shown towards the extrapolated received state, so that it moves smoothly between
// the owner's packets.
#include "objects/WorldState.h"

#include <cstdint>

namespace SimulationSystem
{
struct SReceivedState : SKinematicState
{
  std::int32_t m_iUpdateCount = 0; // the sender's
  std::uint8_t m_SameParent = 0;
  std::uint8_t m_Reset = 0;
  std::uint8_t m_Pending = 0;
};

struct SNetIntake
{
  // Extrapolation of a received state towards now, in seconds either way.
  static constexpr double MAX_EXTRAPOLATION = 0.3;

  float m_fTickOffset = 0.0f;      // filtered sender minus own update count
  // The newest packet's difference, unfiltered: the filter lags far behind once the two worlds
  // step at different rates.
  double m_dNewestTickOffset = 0.0;
  float m_fPacketInterval = 0.0f;  // filtered seconds between packets
  double m_dLastPacketTime = 0.0;
  double m_dRemoteTime = 0.0;
  Vec3d m_BasePosition{};
  Vec3d m_LastPosition{};
  Vec3f m_AngularVelocity{};       // blended: what a replica reports
  Vec3f m_Velocity{};
  Quatf m_BaseOrientation;
  Quatf m_LastOrientation;
  Vec3f m_Acceleration{};
  Vec3f m_SmoothedAcceleration{};
  SReceivedState m_Received;
  SReceivedState m_PreviousReceived;

  // Takes in the pending received state at world time t; s is the step length.
  void take(double t, double s, std::int32_t ownUpdateCount);
  // Writes the estimate at world time t into out; delay is the network delay in seconds.
  void extrapolate(SKinematicState& out, double t, float delay, float rotPredict);
};
} // namespace SimulationSystem
