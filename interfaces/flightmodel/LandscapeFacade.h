#pragma once
// The flight model's view of the mission's landscape, as the simulation opens and closes it with
// a mission.
#include "interfaces/flightmodel/Singleton.h"

namespace MissionManagerSpace
{
class MissionManager;
class DBLandscape;
} // namespace MissionManagerSpace

namespace TVK
{
class CEarth_DBLandscapeFacade : public TSingleton<CEarth_DBLandscapeFacade>
{
public:
  // The mission library's manager (not owned); its landscape is taken once here.
  void setMissionManager(MissionManagerSpace::MissionManager* manager);
  MissionManagerSpace::MissionManager* getMissionManager() const { return m_pManager; }
  // Null without a mission.
  const MissionManagerSpace::DBLandscape* getLandscape() const { return m_pLandscape; }

  // The shared facade's landscape, or null.
  static const MissionManagerSpace::DBLandscape* currentLandscape()
  {
    const CEarth_DBLandscapeFacade* facade = instance();
    return facade ? facade->m_pLandscape : nullptr;
  }

private:
  MissionManagerSpace::MissionManager* m_pManager = nullptr;
  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
};
} // namespace TVK
