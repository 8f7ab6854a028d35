#include "cameras/BotAimingHead.h"

namespace SimulationSystem
{
void CBotAimingHead::initNetState(SWorldState& state)
{
  // An aiming head sends what a plain head sends; the operators tell it apart by its class.
  CBotHead::initNetState(state);
}
} // namespace SimulationSystem
