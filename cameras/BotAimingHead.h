#pragma once
// The head of a crew member who aims: the camera operators and the cockpit view tell it from a
// plain head by its class. It steps as the plain head does.
#include "cameras/BotHead.h"

namespace SimulationSystem
{
class CBotAimingHead : public CBotHead
{
public:
  using CBotHead::CBotHead;

  void initNetState(SWorldState& state) override;
};
} // namespace SimulationSystem
