/*
 * Turns received states, which arrive in packets, into smooth motion for a replica. take filters
 * the packet timing, moves the new state towards now and sets the base of a blend; extrapolate
 * then runs that blend for a given time and carries it on with velocity and acceleration. The two
 * are linked through m_LastPosition and m_LastOrientation: extrapolate records what it reached,
 * and the next take starts its base from there.
 */
#include "objects/NetIntake.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
// The turn by −(rate × time) about the spin axis, identity for a negligible spin.
Quatf spinTurn(const Vec3f& spin, float time)
{
  Quatf q;
  float rate = Math::length(spin);
  if (rate > 0.0001f)
    q.setAngleAxis(-(rate * time), spin / rate);
  return q;
}

bool isFiniteMotion(const SKinematicState& state)
{
  const double values[] = {state.m_Position.x,        state.m_Position.y,        state.m_Position.z,
                           state.m_Velocity.x,        state.m_Velocity.y,        state.m_Velocity.z,
                           state.m_Orientation.x,     state.m_Orientation.y,     state.m_Orientation.z,
                           state.m_Orientation.w,     state.m_AngularVelocity.x, state.m_AngularVelocity.y,
                           state.m_AngularVelocity.z};
  return std::all_of(std::begin(values), std::end(values), [](double value) { return std::isfinite(value); });
}
} // namespace

void SNetIntake::take(double t, double s, std::int32_t ownUpdateCount)
{
  // A NaN or infinity would live on in the blend base until the next reset: the state is dropped
  // and the last good one stays.
  if (!isFiniteMotion(m_Received))
  {
    m_Received = m_PreviousReceived;
    m_Received.m_Pending = 0;
    return;
  }
  // Moves a fifth of the way to the newest gap: 0.10 s filtered and a gap of 0.20 s give 0.12 s.
  m_fPacketInterval += float(((t - m_dLastPacketTime) - m_fPacketInterval) * 0.2);
  m_dLastPacketTime = t;

  // In 64 bits: the sender's count comes off the network and may be anything.
  m_dNewestTickOffset = double(std::int64_t(m_Received.m_iUpdateCount) - ownUpdateCount);
  float d = float(m_dNewestTickOffset);
  // Zero means not set yet, so the first difference is adopted whole; later ones count for 0.5%,
  // so 100 with a new 110 becomes 100.05.
  if (m_fTickOffset == 0.0f)
    m_fTickOffset = d;
  else
    m_fTickOffset += (d - m_fTickOffset) * 0.005f;

  Vec3f oldAcceleration = m_Acceleration;
  m_Acceleration = {};
  double r0 = m_dRemoteTime;
  m_dRemoteTime = m_Received.m_iUpdateCount * s;

  if (m_Received.m_SameParent)
  {
    // Two states with the same count would divide by zero; the acceleration then stays zero.
    if (m_dRemoteTime != r0)
      m_Acceleration = (m_Received.m_Velocity - m_PreviousReceived.m_Velocity) / float(m_dRemoteTime - r0);
    // With own count 1000, offset 20, a received count of 1018 and s = 0.05, e is 0.1 s.
    double e = (ownUpdateCount + m_fTickOffset) * s - m_dRemoteTime;
    e = std::clamp(e, -MAX_EXTRAPOLATION, MAX_EXTRAPOLATION);
    m_Received.m_Position +=
      Math::convert<double>(m_Acceleration) * (e * e * 0.5) + Math::convert<double>(m_Received.m_Velocity) * e;
    // Carries the last recorded position one step on with the earlier motion, so the blend starts
    // without a jump.
    m_BasePosition =
      m_LastPosition + Math::convert<double>(m_PreviousReceived.m_Velocity + oldAcceleration * float(s * 0.5)) * s;
    m_BaseOrientation = m_LastOrientation * spinTurn(m_PreviousReceived.m_AngularVelocity, float(s));
  }
  else
  {
    // New parent or reset: start over from the received state.
    m_BasePosition = m_LastPosition = m_Received.m_Position;
    m_BaseOrientation = m_LastOrientation = m_Received.m_Orientation;
    m_PreviousReceived = m_Received;
  }
  m_Received.m_Pending = 0;
}

void SNetIntake::extrapolate(SKinematicState& out, double t, float delay, float rotPredict)
{
  double dt = t - m_dLastPacketTime;
  double f = m_fPacketInterval > 0.0f ? dt / m_fPacketInterval : 0.0;
  // The blend stops at 1 when a packet is late, but dt keeps growing and the motion terms below go
  // on.
  f = std::clamp(f, 0.0, 1.0);
  float ff = float(f);

  out = m_Received;
  out.m_Position = m_BasePosition + (m_Received.m_Position - m_BasePosition) * f;
  out.m_Position +=
    Math::convert<double>(m_Acceleration) * (dt * dt * 0.5) + Math::convert<double>(m_Received.m_Velocity) * dt;
  // Recorded before the delay lead is added: the lead is put on afresh at each call, and a base
  // that held it would count it twice.
  m_LastPosition = out.m_Position;

  m_Velocity = m_PreviousReceived.m_Velocity + (m_Received.m_Velocity - m_PreviousReceived.m_Velocity) * ff;
  m_SmoothedAcceleration += (m_Acceleration - m_SmoothedAcceleration) * 0.1f;
  double lead = delay;
  out.m_Position +=
    Math::convert<double>(m_SmoothedAcceleration) * (lead * lead * 0.5) + Math::convert<double>(m_Velocity) * lead;

  m_AngularVelocity = m_PreviousReceived.m_AngularVelocity +
                      (m_Received.m_AngularVelocity - m_PreviousReceived.m_AngularVelocity) * ff;

  out.m_Orientation = Math::slerp(m_BaseOrientation, m_Received.m_Orientation, ff) *
                      spinTurn(m_Received.m_AngularVelocity, float(dt));
  m_LastOrientation = out.m_Orientation;

  if (rotPredict > 0.0f)
  {
    float rate = Math::length(m_AngularVelocity);
    Quatf q;
    q.setAngleAxis(-(rate * delay * rotPredict), Math::normalized(m_AngularVelocity));
    out.m_Orientation = out.m_Orientation * q;
  }
}
} // namespace SimulationSystem
