/*
 * Turns the material numbers of a struck part into the metal or miscellaneous hit code, drawing at
 * random between two materials and reporting numbers outside 1 to 7.
 */
#include "aircraft/queries/SurfaceType.h"

#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/Damage.h"

namespace SimulationSystem
{
std::int32_t surfaceBaseCode(bool found, const SPlanePartValue& value, const char* convexName, const CPlane& plane)
{
  if (!found && value.isNoPart())
    return MT_DUMMY;
  std::int32_t material = value.m_iMaterial;
  // The draw is made only when a second material exists. A share of 0.7 keeps the first in about
  // seven hits of ten.
  if (value.m_iMaterial2 != 0 && !TVK::CRandomizer::instance()->isEvent(float(value.m_dMaterialShare)))
    material = value.m_iMaterial2;
  if (material == 1 || material == 2)
    return MT_METAL;
  if (material >= 3 && material <= 7)
    return MT_MISC;
  if (!convexName || convexName[0] != '~')
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "SimulationSystem::CPlane::getSurfaceType",
                                  "The type of material is undefined!\n\nAirplane model name: \"%s\"",
                                  plane.getModelName());
  return MT_MISC;
}
} // namespace SimulationSystem
