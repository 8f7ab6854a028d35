#pragma once
// Bits of a body's info flags (CPhysicsBody::getInfoFlags), replicated with the body.
#include <cstdint>

namespace SimulationSystem
{
enum EBodyInfoFlag : std::int32_t
{
  BIF_PLAYER = 0x1,   // a player's craft
  BIF_ALIVE = 0x8,    // alive, its crew at work
  BIF_NO_ICON = 0x10, // shown on no map (a mission name beginning "NOICON")
  BIF_CARGO = 0x100,  // a cargo body
};
} // namespace SimulationSystem
