/*
 * Puts one packet through a forest's read, a step of 0.02, a gathering, a ray and a write, with
 * nothing here resetting the forest between calls.
 */
#include "fuzz/ReadPlacement.h"

#include "collision/forest/ForestBody.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BodyContact.h"

using namespace SimulationSystem;

int readForestPlacementBytes(CForestBody* forest, const std::uint8_t* data, std::size_t size)
{
  CNetPacket packet(SNetPacketHeader{}, data, size);
  forest->readPlacement(&packet);
  forest->update(0.02);
  // The test forest's first stand.
  const Vec3d at{100, 0, 100};
  forest->syncCollisionShapes(&at, 0.0f, nullptr);
  SBodyContact hits[4];
  // Straight down through the spot just gathered, with room for four hits.
  forest->intersectRay({100, 300, 100}, {100, -100, 100}, hits, 4, 0);
  CNetPacket written;
  written.open();
  forest->writePlacement(&written);
  written.close();
  return int(forest->getBrokenTrees().size() + forest->getMovingTrees().size());
}
