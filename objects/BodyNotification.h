#pragma once
// What a body passes down to its attached children (CPhysicsBody::notifyChildren): a mission
// command, whose flag byte or value the receivers read.
#include "objects/CommandMonitor.h"

namespace SimulationSystem
{
struct SBodyNotification : SMissionCommand
{
};
} // namespace SimulationSystem
