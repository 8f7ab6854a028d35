#pragma once
// The mission camera operator's command monitor: the camera orders go on to the operator's own
// order handling, and an order ends once the operator has played its path.
#include "objects/CommandMonitor.h"

#include <cstdint>

namespace SimulationSystem
{
class CCameraOperatorMonitor : public CCommandMonitor
{
public:
  CCameraOperatorMonitor(std::int32_t gid, IObjectWorld* world);

  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
  void update(double dt) override;

private:
  void completeFinishedPath();
};
} // namespace SimulationSystem
