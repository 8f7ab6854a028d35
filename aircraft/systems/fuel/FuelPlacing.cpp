// Placing a fuel-system element in the aircraft: on the part of a convex or of an engine.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/fuel/BlockReader.h"
#include "aircraft/systems/fuel/FuelBuilders.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <string>

namespace SimulationSystem
{
namespace
{
using TVK::CDebugInfo;

// The position into the part's frame, unless the connection holds another one already; input is
// the report's line naming the convex or engine.
TVK::RESULT placeOnPart(const TVK::CAeroplane& aeroplane, int part, const TVK::CVector3D& position,
                        TVK::SConnection& connection, const char* method, const std::string& input)
{
  // The part is stored before the conversion, so the connection names it even when a later step
  // fails. Both callers have already checked that m_iItem is -1 or this same part, so no different
  // part is overwritten here.
  connection.m_iItem = part;
  TVK::CVector3D local;
  // The result of the conversion is returned unchanged, and m_Position is left as it was when the
  // conversion fails.
  const TVK::RESULT result = aeroplane.calcPosition_icsByPosition_acs(part, position, local);
  if (result != TVK::RESULT_OK)
    return result;
  const TVK::CVector3D held(connection.m_Position);
  // An all-zero held position counts as not set yet and accepts any result. Any other must match
  // exactly, without tolerance: a held (1, 2, 0) accepts a calculated (1, 2, 0) and reports (1, 2,
  // 0.001).
  if (held.length() > 0.0 && (held.x != local.x || held.y != local.y || held.z != local.z))
    return CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, method,
                                    "%sObject position in Aircraft is already initialized and differ!\n\n%s\n"
                                    "Aircraft Part: %i\n\nInput position in ACS: (%f, %f, %f)\n"
                                    "Calculated position in ICS: (%f, %f, %f)\nExisting position in ICS: (%f, %f, %f)",
                                    blockErrorPrefix(), input.c_str(), part, position.x, position.y, position.z,
                                    local.x, local.y, local.z, held.x, held.y, held.z);
  local.toArray(connection.m_Position);
  return TVK::RESULT_OK;
}
} // namespace

// Looks up the part that owns the convex, checks it against a part already in the connection, and
// leaves the conversion to placeOnPart. The convex name must not be null, since it is also joined
// into a std::string for the report.
TVK::RESULT setPositionByCollisionName(const CPlane& plane, const TVK::CAeroplane& aeroplane, const char* convex,
                                       const TVK::CVector3D& position, TVK::SConnection& connection)
{
  constexpr const char* METHOD = "setPositionByCollisionName";
  SPlanePartValue value;
  // A convex that is found but has a negative part index is handled like one that is not found, so
  // placeOnPart never gets a negative part from here.
  if (!plane.getPlanePart(convex, value) || value.m_iItemIdx < 0)
    return CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, METHOD,
                                    "%sThis Aircraft does not have a Convex \"%s\"!", blockErrorPrefix(), convex);
  // -1 means that no part has been chosen yet. With part 3 in the connection, a convex on part 3
  // passes and one on part 5 is reported before anything is changed.
  if (connection.m_iItem != -1 && connection.m_iItem != value.m_iItemIdx)
    return CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, METHOD,
                                    "%sThe Aircraft Part #%i is already defined\n"
                                    "but Input Convex \"%s\" belongs to another Aircraft Part #%i!",
                                    blockErrorPrefix(), connection.m_iItem, convex, value.m_iItemIdx);
  return placeOnPart(aeroplane, value.m_iItemIdx, position, connection, METHOD,
                     std::string("Input Convex: \"") + convex + "\"");
}

// The caller must set connection.m_iEngine beforehand, because the part is taken from that
// engine's data and not from a convex. The rest follows the same path as placing by convex name.
TVK::RESULT setPositionByEngine(const TVK::CAeroplane& aeroplane, const TVK::CVector3D* position,
                                TVK::SConnection& connection)
{
  constexpr const char* METHOD = "setPositionByEngine";
  if (!position)
    return CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "Input pointer to the Position_acs is NULL!");
  const TVK::CEngine* engine = aeroplane.getPointerToEngine(connection.m_iEngine);
  if (!engine)
    return CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "%sThe pointer to the Engine #%i is NULL!", blockErrorPrefix(), connection.m_iEngine);
  const int part = engine->getData().m_iItem;
  // The engine's part must lie in 0 to getNumItems() - 1; with 10 items, 9 passes while 10 and -1
  // are reported. The check comes first so that the comparison below works with an existing part.
  if (part < 0 || part >= aeroplane.getNumItems())
    return CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "%sThe pointer to the Aircraft Item with Engine #%i is NULL!", blockErrorPrefix(),
                                    connection.m_iEngine);
  // An element may name its part in more than one way as long as they agree, so an equal part
  // passes.
  if (connection.m_iItem != -1 && connection.m_iItem != part)
    return CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, METHOD,
                                    "%sThe Aircraft Part #%i is already defined\nbut Engine #%i belongs to another Aircraft Part #%i!",
                                    blockErrorPrefix(), connection.m_iItem, connection.m_iEngine, part);
  return placeOnPart(aeroplane, part, *position, connection, METHOD,
                     "Input EngineID: " + std::to_string(connection.m_iEngine));
}
} // namespace SimulationSystem
