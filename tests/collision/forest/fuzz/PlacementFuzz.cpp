// libFuzzer entry: mutated channel-27 packets into the forest of the forest tests' mission.
#include "ForestWorld.h"
#include "fuzz/ReadPlacement.h"

namespace
{
class CPlacementHarness : public ForestWorld::ForestTest
{
public:
  CPlacementHarness() { SetUp(); }
  void TestBody() override {}
  SimulationSystem::CForestBody* forest() const { return m_pForest; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static CPlacementHarness harness;
  readForestPlacementBytes(harness.forest(), data, size);
  return 0;
}
