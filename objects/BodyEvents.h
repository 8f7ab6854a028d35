#pragma once
// The record of a body's mission-script event (CPhysicsBody::reportToMission).
#include <cstdint>

namespace SimulationSystem
{
// A mission-script event of a body: {0, code, 1, 0, 0, 0}.
struct SScriptEvent
{
  std::int32_t m_iReserved = 0;
  std::int32_t m_iCode = 0;
  std::uint8_t m_bFromBody = 1;
  std::int32_t m_iParam1 = 0;
  std::int32_t m_iParam2 = 0;
  std::uint8_t m_bFlag = 0;
};

// Script event codes of the damage component.
enum EScriptEventCode : std::int32_t
{
  SEV_KILLED = 9,
  SEV_DAMAGED = 31,
};

} // namespace SimulationSystem
