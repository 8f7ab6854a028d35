/*
 * Drifts the cloud layer by a closed formula instead of by integration. init samples the wind once
 * at the mission's cloud level; after that simulate and processNetPosition both recompute the
 * offset as wind multiplied by mission time and hand it to the mission manager's sky. Nothing
 * accumulates, so the offset for a given time does not depend on how many steps ran before it.
 * getWorldState reports the last offset as the position and fills the motion fields with neutral
 * values.
 */
#include "mission/CloudSky.h"

#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
CCloudSky::CCloudSky(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_CLOUDSKY)
{
  setNetworkActive(true);
  m_ImageAttrs = IMAGE_ATTRS;
}

bool CCloudSky::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  IObjectWorld* world = getWorld();
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  const MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  // The cloud level is cut to a whole number, and without a mission the wind is sampled at height
  // 0.
  const int height = mission ? int(mission->getAtmosphereProperties().m_fCloudLevel) : 0;
  if (const TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance())
  {
    // The gust query at factor 0: the server's calm air adds no gusts, so it is the mean wind.
    const double point[3] = {0.0, double(height), 0.0};
    double wind[3];
    atmosphere->getWind(point, wind);
    for (int i = 0; i < 3; ++i)
      m_Wind[i] = float(wind[i]);
  }
  return true;
}

void CCloudSky::simulate(float step)
{
  CPhysicsBody::simulate(step);
  updateSkyOffset();
}

void CCloudSky::processNetPosition(SWorldState&)
{
  updateSkyOffset();
}

void CCloudSky::updateSkyOffset()
{
  IObjectWorld* world = getWorld();
  auto* host = dynamic_cast<IMissionHost*>(world);
  const CGameMission* mission = host ? host->getMission() : nullptr;
  if (!mission)
    return;
  const double t = double(mission->getMissionTime());
  // A wind of 5 along this axis at mission time 120 gives an offset of 600; the vertical part
  // stays zero.
  m_Offset[0] = double(m_Wind[0]) * t;
  m_Offset[1] = 0.0;
  m_Offset[2] = double(m_Wind[2]) * t;
  MissionManagerSpace::MissionManager* manager = world->getMissionManager();
  if (MissionManagerSpace::CDBSky* sky = manager ? manager->getDBSky() : nullptr)
    sky->SetOffset(m_Offset);
}

void CCloudSky::getWorldState(SWorldState& state)
{
  state.m_Position = Vec3d{m_Offset[0], m_Offset[1], m_Offset[2]};
  state.m_Velocity = Vec3f{};
  state.m_AngularVelocity = Vec3f{};
  state.m_Orientation = Quatf{0.0f, 0.0f, 0.0f, 1.0f};
  state.m_CenterOfMass = Vec3f{};
  state.m_Inertia = Vec3f{1.0f, 1.0f, 1.0f};
  state.m_fMass = 1.0f;
}
} // namespace SimulationSystem
