// A mirrored aircraft has no pipeline of its own: its image files each tank's leak and fire
// effects from the "TANK" blocks so their animations can be shown.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/fuel/BlockReader.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <string>

namespace SimulationSystem
{
namespace
{
// Turns a TANK block into at most two entries of m_TankEffects, one for a leak and one for a fire,
// keyed by animation argument. initNetTank checks the block, finds the aircraft part on which its
// convexes lie and passes it to addTankEffect, which numbers the effect. Entries gather over
// successive calls, so the order in which tanks are read decides their ordinals.
constexpr std::int32_t NO_ARGUMENT = -1;

void addTankEffect(std::map<std::int32_t, STankEffect>& effects, std::int32_t argument, std::int32_t kind,
                   std::int32_t part)
{
  STankEffect effect;
  effect.m_iKind = kind;
  // Counts the effects of the same kind already filed: the first leak gets 0, a fire after it also
  // 0, and the second leak 1.
  effect.m_iOrdinal = std::int32_t(std::count_if(effects.begin(), effects.end(),
                                                 [kind](const auto& entry) { return entry.second.m_iKind == kind; }));
  effect.m_iPart = part;
  // An argument already filed keeps its entry.
  effects.emplace(argument, effect);
}
} // namespace

TVK::RESULT CPlane::initNetTank(const CFGREADER& block, bool includeDocking)
{
  static constexpr const char* METHOD = "initNetTank";
  CBlockRecord record(blockContext().m_Root.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const TVK::RESULT result = SimulationSystem::checkBlockVars(block, tankVarRules()); result != TVK::RESULT_OK)
    return result;
  if ((!includeDocking && block.GetVarBoolean("DockingStations", false)) || block.GetVarBoolean("InletPoint", false))
    return TVK::RESULT_OK;
  // Only -1 turns an effect off; a missing variable reads as 0, which is an argument like the
  // others.
  const std::int32_t leak = block.GetVarInt("LeakArgIdx", 0);
  const std::int32_t fire = block.GetVarInt("FireArgIdx", 0);
  if (leak == NO_ARGUMENT && fire == NO_ARGUMENT)
    return TVK::RESULT_OK;
  const char* model = m_pAeroplane ? m_pAeroplane->getModelName().c_str() : getClassName();
  std::int32_t part = -1;
  std::string remembered;
  for (int n = 1; const CFGVARIABLE* variable = block.GetVarN("Collision", n); ++n)
  {
    const char* name = variable->text(0);
    SPlanePartValue value;
    if (!getPlanePartByConvexName(model, m_CollisionMap, name, value) || value.m_iItemIdx < 0)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, METHOD,
                                    "%sThis Aircraft does not have a Convex \"%s\"!", blockErrorPrefix(), name);
      continue;
    }
    // Here -1 can mean "no part yet" because negative indexes were turned away above. The first
    // known convex sets the part; if a later one disagrees and errorMessage answers RESULT_OK, the
    // first part stands.
    if (part == -1)
    {
      part = value.m_iItemIdx;
      remembered = name;
    }
    else if (part != value.m_iItemIdx)
      if (const TVK::RESULT answer = TVK::CDebugInfo::errorMessage(
            TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
            "%sA Tank can not belong to different Aircraft Parts!\n\nConvex \"%s\"is on the Item with ID = %i\n"
            "Convex \"%s\" is on the Item with ID = %i",
            blockErrorPrefix(), remembered.c_str(), part, name, value.m_iItemIdx);
          answer != TVK::RESULT_OK)
        return answer;
  }
  // The leak goes first, so when both effects name the same argument only the leak is filed.
  // Without a known convex the part stays -1.
  if (leak != NO_ARGUMENT)
    addTankEffect(m_TankEffects, leak, STankEffect::KIND_LEAK, part);
  if (fire != NO_ARGUMENT)
    addTankEffect(m_TankEffects, fire, STankEffect::KIND_FIRE, part);
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
