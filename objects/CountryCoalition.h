#pragma once
// The coalition of a country in the mission the library holds: the one lookup every class uses.
#include <cstdint>

namespace MissionManagerSpace
{
class MissionManager;
}

namespace SimulationSystem
{
// 0 without a manager or a loaded mission.
std::int32_t countryCoalition(const MissionManagerSpace::MissionManager* manager, std::int32_t country);
} // namespace SimulationSystem
