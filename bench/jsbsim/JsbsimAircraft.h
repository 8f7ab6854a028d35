#pragma once
// A JSBSim aircraft definition written from one of our types: the same mass, inertia, polar,
// derivatives and engine stand-in, in JSBSim's own axes and units, so that both integrators fly
// the same aircraft.
#include "interfaces/flightmodel/Aeroplane.h"

#include <string>

namespace jsbsim
{
// The properties the scripts drive (our control conventions, −1..1 and 0..1).
inline constexpr const char* THROTTLE = "kx/throttle";
inline constexpr const char* ELEVATOR = "kx/elevator";
inline constexpr const char* ELEVATOR_TRIM = "kx/elevator-trim";
inline constexpr const char* AILERON = "kx/aileron";
inline constexpr const char* RUDDER = "kx/rudder";

// The aircraft file's text for the aeroplane's type, with an output of every step to csvName.
std::string writeAircraft(const TVK::CAeroplane& plane, const std::string& name, const std::string& csvName);
// The initial conditions of the aeroplane's present state (on a flat earth at latitude 45°).
std::string writeInitialState(const TVK::CAeroplane& plane, const std::string& name);
} // namespace jsbsim
