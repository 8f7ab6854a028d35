/*
 * Takes the landscape pointer in the same call that stores the manager; a null manager clears
 * both.
 */
#include "interfaces/flightmodel/LandscapeFacade.h"

#include "interfaces/mission/MissionManager.h"

namespace TVK
{
void CEarth_DBLandscapeFacade::setMissionManager(MissionManagerSpace::MissionManager* manager)
{
  m_pManager = manager;
  m_pLandscape = manager ? manager->getDBLandscape() : nullptr;
}
} // namespace TVK
