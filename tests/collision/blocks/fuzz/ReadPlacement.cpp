/*
 * Unpacks the bytes into the block, then evaluates health, packs state and casts a ray on whatever
 * they left.
 */
#include "fuzz/ReadPlacement.h"

#include "collision/blocks/StaticBlock.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BodyContact.h"

using namespace SimulationSystem;

int readBlockPlacementBytes(CStaticBlock* block, const std::uint8_t* data, std::size_t size)
{
  // The block isn't reset first, so successive inputs to one block build on each other.
  CNetPacket packet(SNetPacketHeader{}, data, size);
  block->unpackNetState(&packet);
  block->evaluateHealth();
  CNetPacket written;
  written.open();
  block->packNetState(&written);
  written.close();
  SBodyContact hits[4];
  block->intersectRay({102, 300, 102}, {102, 0, 102}, hits, 4, 0);
  return int(block->getLevelCopy().size());
}
