// The aircraft's named parts: the collision map from hit convexes to flight-model items, and the
// propeller speeds of a network image that fragment collisions read.
#include "aircraft/object/Plane.h"
#include "aircraft/parts/CollisionMap.h"
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

namespace SimulationSystem
{
// Needs the collision shape and a valid plane type first. Without either it reports, leaves the
// map as it was and returns the report's result.
TVK::RESULT CPlane::initCollisionMap()
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::initCollisionMap";
  const Collision::CAnimatedObject* shape = getActiveCollisionBounds();
  if (!shape)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "Pointer to the HitConvices is NULL!\n\nAirplane class name: \"%s\"",
                                         getClassName());
  const SNamedPlanePart* table = findNamedPlaneParts(m_planeType);
  if (!table)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD,
      "PlaneType is out of range: [1...%i]! (m_planeType = %i)\n\nAirplane class name: \"%s\"",
      TVK::CAeroplane::getPlaneTypesTotal(), m_planeType, getClassName());
  // The views borrow the nodes' names, which must stay alive until buildCollisionMap returns. The
  // map then holds string copies of its own.
  std::vector<std::string_view> convexes;
  convexes.reserve(std::size_t(shape->getInstanceCount()));
  for (int i = 0; i < shape->getInstanceCount(); ++i)
    convexes.emplace_back(shape->getInstance(i)->getNode()->getName());
  // The table index counts from 0 and the plane type from 1, so type 1 is reported as table 0.
  return buildCollisionMap(table, m_planeType - 1, convexes, getClassName(), m_CollisionMap);
}

// All the look-ups by name or convex end here. False has two meanings: an unknown name is reported
// and leaves item −1 in value, while a row marked as no part fills value without a report. The
// name must not be null.
bool CPlane::getPlanePartByConvexName(const char* modelName, const CCollisionMap& map, const char* name,
                                      SPlanePartValue& value)
{
  const auto found = map.find(std::string_view(name));
  if (found == map.end())
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_25, 1, 1, __LINE__, "SimulationSystem::CPlane::getPlanePart",
                                  "Convex \"%s\" is absent in the collision-map!\n\nAirplane model name: \"%s\"",
                                  name, modelName);
    value = SPlanePartValue();
    value.m_iItemIdx = -1;
    return false;
  }
  value = found->second;
  return !value.isNoPart();
}

bool CPlane::getPlanePartOfConvex(const char* modelName, const CCollisionMap& map, const Collision::CConvex* convex,
                                  SPlanePartValue& value)
{
  if (!convex)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::getPlanePart",
                                  "Input pointer to the Object Convex is NULL!");
    // Leaves value untouched, unlike an unknown name, so a caller must not read it after this.
    return false;
  }
  return getPlanePartByConvexName(modelName, map, convex->getName().c_str(), value);
}

bool CPlane::getPlanePart(const char* convexName, SPlanePartValue& value) const
{
  // The cast picks the convex overload, which reports the null pointer; a bare nullptr would fit
  // several overloads and not compile.
  if (!convexName)
    return getPlanePart(static_cast<const Collision::CConvex*>(nullptr), value);
  return getPlanePartByConvexName(lookupModelName(), m_CollisionMap, convexName, value);
}

// Gives −1 for a null or empty name without a report, for an unknown name after one, and for a row
// marked as no part.
std::int32_t CPlane::findPartIndex(const char* convex) const
{
  if (!convex || !*convex)
    return -1;
  SPlanePartValue value;
  return getPlanePartByConvexName(lookupModelName(), m_CollisionMap, convex, value) ? value.m_iItemIdx : -1;
}

// Names the aircraft in reports, falling back on the class name while there is no flight model.
// The text is borrowed, so it should be used at once.
const char* CPlane::lookupModelName() const
{
  return m_pAeroplane ? m_pAeroplane->getModelName().c_str() : getClassName();
}

bool CPlane::getPlanePart(const Collision::CConvex* part, SPlanePartValue& value) const
{
  return getPlanePartOfConvex(lookupModelName(), m_CollisionMap, part, value);
}

// A null instance is passed on as a null convex, so it ends in the same report.
bool CPlane::getPlanePart(const Collision::CConvexInstance* part, SPlanePartValue& value) const
{
  return getPlanePart(part ? part->getNode() : nullptr, value);
}

// Engines count from 1, as in countEngineSpinners: engine 1 reads entry 0. Both limits are needed,
// as the aircraft's engine count and the size of the array are separate numbers. Outside them the
// answer is 0.
double CPlane::getNetImageAirscrewRPM(int engine) const
{
  if (engine < 1 || engine > m_nEngines || engine > SNetImageState::ENGINES)
    return 0.0;
  return m_Net.m_Engines[engine - 1].m_dBlurRate;
}
} // namespace SimulationSystem
