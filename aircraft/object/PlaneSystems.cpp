// =================================================================================================
// PLACEHOLDERS: the on-board systems' parts of init and initTVK, filled by their issues (engines,
// control-system damage and the systems' hit handler; engine effects and smoke generators;
// maintenance). Until then each does nothing, or only stores what it is given.
// =================================================================================================
#include "aircraft/object/Plane.h"

namespace SimulationSystem
{
void CPlane::initPropellerBlur() {}
void CPlane::initControlSystemLinksDM() {}
void CPlane::deleteEngineTrailsEffects(int) {}
void CPlane::stopSmokeGenerators() {}
void CPlane::silenceAll() {}

bool CPlane::checkConditionsForMaintain()
{
  return true;
}

float CPlane::getOxygenFlow() const
{
  return 0.0f;
}

// Waits for the on-board systems: a hit that reaches them does nothing yet.
void CPlane::hitSystems(std::int32_t, const TVK::SUnitPart&, const TVK::SDirectHitToArmored*,
                        const TVK::SExplosionHitToArmored*)
{
}

std::int32_t CPlane::findPartIndex(const char*) const
{
  return -1;
}
} // namespace SimulationSystem
