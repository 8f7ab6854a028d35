/*
 * Parses the bytes as a packet, then makes the array use the state they left: one step, a vertical
 * ray from height 300 to 3, and a packet written back and measured.
 */
#include "fuzz/ReadPlacement.h"

#include "collision/blocksarray/BlocksArray.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BodyContact.h"

using namespace SimulationSystem;

int readArrayPlacementBytes(CBlocksArray* array, const std::uint8_t* data, std::size_t size)
{
  // The test mission's village.
  constexpr double X = 4000, Z = 2000;
  CNetPacket packet(SNetPacketHeader{}, data, size);
  array->readPlacement(&packet);
  array->update(0.02);
  SBodyContact hits[4];
  array->intersectRay({X + 1, 300, Z + 2}, {X + 1, 3, Z + 2}, hits, 4, 0);
  CNetPacket written;
  written.open();
  array->writePlacement(&written);
  written.close();
  return int(written.size());
}
