#pragma once
// A commander's place: a controlled body that adds nothing of its own.
#include "objects/Controlled.h"

namespace SimulationSystem
{
class CCommanderPlace : public CControlled
{
public:
  CCommanderPlace(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CControlled(gid, typeId, world, GOT_COMMANDER_PLACE)
  {
  }
};
} // namespace SimulationSystem
