#pragma once
// The reports of the aircraft's queries: each names the query and the aircraft's model.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/DebugInfo.h"

namespace SimulationSystem::QueryReports
{
inline constexpr const char* NO_INSTRUMENTS =
  "The pointer to the Aeroplane or is Instrument NULL!\n\nAirplane model name: \"%s\"";
inline constexpr const char* NO_AEROPLANE = "The pointer to the Aeroplane is NULL!\n\nAirplane model name: \"%s\"";
inline constexpr const char* NO_ATMOSPHERE = "The pointer to the Atmosphere is NULL!\n\nAirplane model name: \"%s\"";
inline constexpr const char* NO_POINT = "The pointer to the Position_acs is NULL!\n\nAirplane model name: \"%s\"";
inline constexpr const char* NULL_ARGUMENTS = "NULL pointer(s) has found among the arguments of the function!";
inline constexpr const char* NO_BODY = "The pointer to the DynamicBody is NULL!\n\nAirplane model name: \"%s\"";

// A missing source: level 16 with the model name.
inline void missing(const CPlane& plane, int line, const char* method, const char* text)
{
  TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, line, method, text, plane.getModelName());
}
} // namespace SimulationSystem::QueryReports
