/*
 * Collects the first value of the numbered rules up to the first missing number, then answers
 * whether a given value is among them.
 */
#include "effects/batch/TrashSpawner.h"

#include "interfaces/common/CfgReader.h"

#include <algorithm>

namespace SimulationSystem
{
bool CTrashSpawner::init(CFGREADER* config)
{
  m_Rules.clear();
  CFGREADER* block = config ? config->GetBlock("trashspawner") : nullptr;
  for (int n = 1; block; ++n)
  {
    const CFGVARIABLE* rule = block->GetVarN("spawn", n);
    if (!rule)
      break;
    // An empty rule is skipped without ending the count.
    if (rule->valueCount() > 0)
      m_Rules.push_back(rule->getInt(0));
  }
  return true;
}

bool CTrashSpawner::spawn(std::int32_t rule)
{
  return std::find(m_Rules.begin(), m_Rules.end(), rule) != m_Rules.end();
}
} // namespace SimulationSystem
