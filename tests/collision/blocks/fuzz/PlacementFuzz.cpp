// libFuzzer entry: mutated channel-27 packets into a replica block of the blocks tests' world.
#include "BlockWorld.h"
#include "fuzz/ReadPlacement.h"

namespace
{
class CPlacementHarness : public BlocksTest::BlockWorldTest
{
public:
  CPlacementHarness()
  {
    SetUp();
    m_pReplica = makeBlock(BlocksTest::WAREHOUSE, 0, true);
  }
  // As a test ends: the fixture's bodies leave the world before the world closes its mission.
  ~CPlacementHarness() override { TearDown(); }
  void TestBody() override {}
  SimulationSystem::CStaticBlock* m_pReplica = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static CPlacementHarness harness;
  readBlockPlacementBytes(harness.m_pReplica, data, size);
  return 0;
}
