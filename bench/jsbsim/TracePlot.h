#pragma once
// PNGs of traces against time, one panel per quantity stacked top to bottom. plotTraces puts two
// traces side by side: altitude, airspeed, pitch, roll, angle of attack and load factor, ours in
// blue, JSBSim's in red.
#include "bench/jsbsim/Scenario.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jsbsim
{
// One line of a panel: (time, value) points in one colour.
struct SPlotSeries
{
  int m_iPanel = 0;
  std::array<std::uint8_t, 3> m_Colour = {0, 0, 0};
  std::vector<std::pair<double, double>> m_Points;
};

// Each panel scaled to its own series; time runs over the latest point of all.
bool plotPanels(const std::string& path, int panels, const std::vector<SPlotSeries>& series, std::string& error);
bool plotTraces(const std::string& path, const std::vector<STraceRow>& ours, const std::vector<STraceRow>& theirs,
                std::string& error);
} // namespace jsbsim
