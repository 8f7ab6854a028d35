/*
 * Parses the bytes as configuration text, builds the damage description from it, then looks up
 * each part it names along with that part's emitters and dependencies.
 */
#include "fuzz/ReadBlockDesc.h"

#include "collision/blocks/BlockDamage.h"
#include "interfaces/common/CfgReader.h"

#include <string>

using namespace SimulationSystem;

int readBlockDescBytes(const std::uint8_t* data, std::size_t size)
{
  CFGREADER config;
  if (!config.LoadFromText(std::string(reinterpret_cast<const char*>(data), size)))
    return -1;
  const SBlockDamageDesc desc = readBlockDamageDesc(&config, nullptr);
  for (const auto& [part, entry] : desc.m_Dependances)
  {
    // A listed part must be found again with its group below the group count: with two groups,
    // group 2 gives −1.
    const SDestroyDependance* found = desc.findDependance(part);
    if (!found || found->m_iGroup >= std::int32_t(desc.m_Groups.size()))
      return -1;
    desc.emittersFor(part);
    for (std::int32_t on : found->m_DependOn)
      desc.findDependance(on);
  }
  desc.strengthOf(true);
  desc.hasSolidDebris();
  return int(desc.m_Dependances.size());
}
