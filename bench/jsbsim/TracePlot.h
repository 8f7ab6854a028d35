#pragma once
// A PNG of two traces side by side: altitude, airspeed, pitch, roll, angle of attack and load
// factor against time, one panel each, ours in blue, JSBSim's in red.
#include "bench/jsbsim/Scenario.h"

#include <string>

namespace jsbsim
{
bool plotTraces(const std::string& path, const std::vector<STraceRow>& ours, const std::vector<STraceRow>& theirs,
                std::string& error);
} // namespace jsbsim
