#pragma once
// What a body passes down to its attached children (CPhysicsBody::notifyChildren): a mission
// command, whose flag byte or value the receivers read, and for an area order its area: centre,
// radius, which kinds of target to report and the time to attack it (seconds, -10: none).
#include "objects/CommandMonitor.h"

namespace SimulationSystem
{
struct SBodyNotification : SMissionCommand
{
  double m_Centre[3] = {0.0, 0.0, 0.0};
  float m_fRadius = 0.0f;
  std::uint8_t m_bReportAir = 0;
  std::uint8_t m_bReportGround = 0;
  float m_fAttackTime = -10.0f;
};
} // namespace SimulationSystem
