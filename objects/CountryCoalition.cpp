/*
 * Looks a country's coalition up through the manager's current mission, giving 0 when either the
 * manager or the mission is null.
 */
#include "objects/CountryCoalition.h"

#include "interfaces/mission/MissionManager.h"

namespace SimulationSystem
{
std::int32_t countryCoalition(const MissionManagerSpace::MissionManager* manager, std::int32_t country)
{
  const MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  return mission ? mission->getMissionCountryCoalition(country) : 0;
}
} // namespace SimulationSystem
