// libFuzzer entry: mutated channel-27 packets into a blocks array of the blocks-array tests' mission.
#include "BlocksWorld.h"
#include "fuzz/ReadPlacement.h"

namespace
{
class CPlacementHarness : public BlocksTest::BlocksWorldTest
{
public:
  CPlacementHarness() { SetUp(); }
  void TestBody() override {}
  SimulationSystem::CBlocksArray* array() const { return m_pArray; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static CPlacementHarness harness;
  readArrayPlacementBytes(harness.array(), data, size);
  return 0;
}
