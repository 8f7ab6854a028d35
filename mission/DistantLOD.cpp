/*
 * Shows a far craft from the mission radar's data instead of from the craft itself. Each step
 * simulate looks up the track of the linked craft id and copies it, and getWorldState and
 * getAnimationState work from that copy until the next step. Without a track the pose passed in is
 * left alone and only the base's animation values are given. The arguments and float hooks that
 * the animation drives are read once from the configuration in init.
 */
#include "mission/DistantLOD.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "mission/Radar.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr unsigned GROUND_QUERY = 6;
constexpr unsigned WATER_QUERY = 14;
constexpr double HOOK_LIFT = 0.1;
constexpr int HOOK_VALUES = 5;
} // namespace

CDistantLOD::CDistantLOD(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_DISTANT_LOD)
{
}

bool CDistantLOD::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (config)
  {
    // At most two arguments are read. A missing one stays 0, which getAnimationState takes as
    // unused.
    if (const CFGVARIABLE* args = config->GetVar("DLODArgs"))
      for (int i = 0; i < std::min(args->valueCount(), 2); ++i)
        m_StateArgs[i] = args->getInt(i);
    // The key may occur more than once, one entry for each hook, so the variables are walked
    // instead of looked up by name. An entry with fewer than five values is skipped.
    for (int i = 0; i < config->GetAllVars(); ++i)
    {
      if (config->GetVarID(i, "floathook") != 0)
        continue;
      const CFGVARIABLE* var = config->GetVar(i);
      if (var->valueCount() < HOOK_VALUES)
        continue;
      m_Hooks.push_back({var->getFloat(0), var->getFloat(1), var->getFloat(2), var->getInt(3), var->getBool(4)});
    }
  }
  return CPhysicsBody::init(config, attr);
}

void CDistantLOD::simulate(float step)
{
  CPhysicsBody::simulate(step);
  // Cleared first, so that a missing world, host, mission or track leaves the body untracked for
  // this step.
  m_bTracked = false;
  auto* host = dynamic_cast<IMissionHost*>(getWorld());
  const CGameMission* mission = host ? host->getMission() : nullptr;
  const SRadarTrack* track = mission ? mission->getRadar().findTrack(m_iTrackedId) : nullptr;
  if (!track)
    return;
  m_bTracked = true;
  m_TrackPosition = track->m_Position;
  m_TrackOrientation = track->m_Orientation;
  m_TrackState = track->m_State;
}

void CDistantLOD::getWorldState(SWorldState& state)
{
  if (!m_bTracked)
    return;
  state.m_Position = m_TrackPosition;
  state.m_Orientation = m_TrackOrientation;
}

// Gives the ground's height relative to the body's origin as a value from 0 to 1, with 0.5 level
// with the origin. For an upright body at height 10 over ground at 4.9, the lifted ground point is
// at 5, the height is -5 and the value is 0.25.
float CDistantLOD::hookValue(const SFloatHook& hook) const
{
  const Mat4d& m = m_WorldMatrix;
  // The hook's place in the world: rows 0 to 2 are the body's axes and row 3 its origin.
  const Vec3d q = m.getRow3(0) * double(hook.m_fX) + m.getRow3(1) * double(hook.m_fY) + m.getRow3(2) * double(hook.m_fZ) +
                  m.getRow3(3);
  IObjectWorld* world = getWorld();
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  const double g = landscape ? landscape->getHeight(q[0], q[2], nullptr, hook.m_bWater ? WATER_QUERY : GROUND_QUERY) : 0.0;
  // The ground point in the body's own axes; only its height along the up axis counts.
  const Vec3d ground{q[0], g + HOOK_LIFT, q[2]};
  const Vec3d up = m.getRow3(1);
  const double upSquared = Math::dot(up, up);
  // Dividing by the squared length gives the height in the body's own units even if the axis is
  // scaled. A zero axis gives height 0, not a division by zero.
  const double height = upSquared > 0.0 ? Math::dot(ground - m.getRow3(3), up) / upSquared : 0.0;
  return std::clamp(float(height) * HOOK_SCALE + 0.5f, 0.0f, 1.0f);
}

void CDistantLOD::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CPhysicsBody::getAnimationState(list);
  if (!m_bTracked)
    return;
  for (int k = 0; k < 2; ++k)
  {
    if (m_StateArgs[k] == 0)
      continue;
    // Argument 0 takes the low nibble and argument 1 the high one: a state of 0xF3 gives targets
    // of 0.2 and 1.
    const float target = float((m_TrackState >> (4 * k)) & 15) / 15.0f;
    // The easing advances with each query, not with time. From 0 toward 1 it gives 0.005, then
    // 0.009975.
    m_StateValues[k] += (target - m_StateValues[k]) * STATE_EASING;
    SAnimationVal value;
    value.m_iId = m_StateArgs[k];
    value.setValue(m_StateValues[k]);
    list.push_back(value);
  }
  for (const SFloatHook& hook : m_Hooks)
  {
    if (hook.m_iArg == 0)
      continue;
    SAnimationVal value;
    value.m_iId = hook.m_iArg;
    value.setValue(hookValue(hook));
    list.push_back(value);
  }
}
} // namespace SimulationSystem
