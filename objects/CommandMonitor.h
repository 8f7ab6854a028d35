#pragma once
// The AI command monitor a body may carry: it sees the body's mission commands and object
// messages. The monitors themselves (subsystem of the AI) derive from it.
#include "objects/Simulated.h"

#include <cstdint>

namespace SimulationSystem
{
class CPhysicsBody;
class CSharedGroup;

// A command of the mission to a world object; the second word is the command code, then its
// integer parameter and flag byte.
struct SMissionCommand
{
  std::int32_t m_iTarget = 0;
  std::int32_t m_iCommand = 0;
  std::int32_t m_iParam = 0;
  std::uint8_t m_bFlag = 0;
};

// A message from one body to another; the data is the message's own.
struct SObjectMessage
{
  std::int32_t m_iSize = 0;
  std::uint8_t* m_pData = nullptr;
  std::int32_t m_iCode = 0;
  std::int32_t m_iParam1 = 0;
  std::int32_t m_iParam2 = 0;
};

// Simulated, so a monitor made by the world's createObject lands in its simulated list.
class CCommandMonitor : public CSimulated
{
public:
  // The body command naming the body's shared group, -1 for none.
  static constexpr std::int32_t GROUP_COMMAND = 10000;

  using CSimulated::CSimulated;

  virtual void setMonitoredBody(CPhysicsBody* body) { m_pBody = body; }
  virtual void onMissionCommand(std::int32_t code, const SMissionCommand* record) {}
  // A monitor that leaves the world before its body takes the body out of its group and leaves the
  // body without it.
  bool deinit() override;
  // The group the body's command names; null without one or when the id names no group.
  CSharedGroup* getSharedGroup();
  // Once per monitor: the group drops the body, whose command then names no group.
  virtual void leaveGroup();
  // An object message to the monitored body; sender is the sending body's Id.
  virtual void onObjectMessage(std::int32_t sender, const SObjectMessage& message) {}

  CPhysicsBody* getMonitoredBody() const { return m_pBody; }

protected:
  bool m_bLeftGroup = false;
  std::int32_t m_iGroupId = -1;
  CPhysicsBody* m_pBody = nullptr;
};
} // namespace SimulationSystem
