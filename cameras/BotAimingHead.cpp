#include "cameras/BotAimingHead.h"

namespace SimulationSystem
{
void CBotAimingHead::initNetState(SWorldState& state)
{
  CBotHead::initNetState(state);
  // PLACEHOLDER: turning the record to where the robot camera operator aims waits for that operator.
}
} // namespace SimulationSystem
