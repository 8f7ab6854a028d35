// The flight model's sub-steps inside one world step, the aircraft's placement and the fragment
// init data.
#include "aircraft/object/Plane.h"
#include "aircraft/object/PlaneFragmentsInitData.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/CrewMember.h"

#include <cmath>
#include <new>

namespace SimulationSystem
{

namespace
{
// Splits a world step into sub-steps for the flight model, places the aircraft, and prepares what
// its fragments need. The whole step is the default sub-step, and chooseSubStep replaces it near
// the ground. The pilot model is brought into line with the bot before the loop, in which guns,
// pilot and dynamics advance by the same m_dSubStep. The atmosphere is told the current object
// before the loop and released after it, so those calls must stay paired. Placement goes through
// the flight model first, and the world states are then read back from it.
constexpr const char* TVK_SIMULATE = "SimulationSystem::CPlane::TVKObjectSimulate";
constexpr double NEAR_GROUND_SUB_STEP = 0.004;
constexpr double FUEL_TANK_IGNITION = 0.1;
constexpr double FUEL_TANK_FIRE = 0.01;

// The aircraft's attitude resting on its wheels: pitch in degrees, height in metres.
struct SGroundAttitude
{
  double m_dPitch;
  double m_dHeight;
};

struct SGroundAttitudeRow
{
  // Rows with fewer than three types leave zeros in the free slots. groundAttitude skips them,
  // since type 0 would otherwise match the first row with a free slot.
  int m_Types[3];
  SGroundAttitude m_Attitude;
};

constexpr SGroundAttitudeRow GROUND_ATTITUDES[] = {
  {{1, 8, 33}, {12.0, 1.6}},     {{4}, {11.0, 2.0}},          {{5, 22}, {11.0, 1.4}},     {{7, 21}, {12.5, 2.15}},
  {{10, 26}, {9.0, 2.5}},        {{12}, {12.0, 2.42}},        {{15, 25, 29}, {10.6, 2.0}}, {{16}, {14.4, 2.0}},
  {{19, 80}, {11.3, 2.4}},       {{28, 36, 67}, {12.5, 1.9}}, {{30, 84}, {3.35, 2.272}}, {{31}, {5.2, 1.805}},
  {{32, 60, 61}, {11.5, 1.2}},   {{51}, {14.0, 1.1}},         {{52, 62}, {12.0, 1.85}},   {{53, 56, 68}, {12.0, 2.05}},
  {{54, 65}, {12.9, 1.82}},      {{55, 81}, {0.5, 1.8}},      {{57}, {7.0, 2.0}},         {{58, 75}, {11.6, 2.06}},
  {{59}, {3.35, 2.5}},           {{63}, {9.7, 1.964}},        {{64}, {11.5, 2.95}},       {{71}, {11.5, 2.15}},
  {{78}, {0.0, 0.48}},           {{82}, {10.0, 1.7}},         {{100}, {0.0, 0.92}},
};
constexpr SGroundAttitude DEFAULT_GROUND_ATTITUDE = {10.0, 2.0};

// The first row listing the type wins: type 33 rests at 12.0 degrees and 1.6 m. A type in no row,
// such as 2, gets the default of 10.0 degrees and 2.0 m.
SGroundAttitude groundAttitude(int type)
{
  for (const SGroundAttitudeRow& row : GROUND_ATTITUDES)
    for (int listed : row.m_Types)
      if (listed != 0 && listed == type)
        return row.m_Attitude;
  return DEFAULT_GROUND_ATTITUDE;
}

void assertFailed(int line, const char* method)
{
  TVK::CDebugInfo::errorMessage(2, 1, 1, line, method, "ASSERTE!");
}
} // namespace

void CPlane::TVKObjectSimulate(double dt)
{
  m_dSubStep = dt;
  setExternalForcesAndMoments();
  TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::createInstance();
  atmosphere->setCurrentObject(getId());
  if (m_pAeroplane)
  {
    // The atmosphere zone is set once per world step, from the flight model's position before the
    // sub-steps move it.
    const TVK::CVector3D& position = m_pAeroplane->getDynamicBody().getPosition();
    const double point[3] = {position.x, position.y, position.z};
    atmosphere->setAtmosphereZone(point);
  }
  chooseSubStep(dt);
  upkeepPilot();
  const ICrewMember* bot = getPilotBot();
  // The last sub-step is not shortened: a 0.01 s step at 0.004 s starts sub-steps at 0, 0.004 and
  // 0.008. A zero step, which simulate's rounding can produce, runs none.
  for (double done = 0.0; dt > 0.0 && done < dt; done += m_dSubStep)
  {
    gunsControl(m_dSubStep);
    gunsMoving(m_dSubStep);
    if (m_pPilot)
    {
      m_pPilot->setLife(bot ? bot->getHealth() : 0.0);
      m_pPilot->setLossOfConsciousness(bot ? bot->getLossOfConsciousness() : 0.0);
      m_pPilot->simulation(m_dSubStep);
    }
    m_dFlightModelTime += m_dSubStep;
    dynamicsSimulation(m_dSubStep);
  }
  // Speed from dynamic pressure, the square root of 2q over the density. A pressure of 6125 Pa at
  // 1.225 kg/m³ would give 100 m/s.
  if (m_pAeroplane)
    m_dEAS = std::sqrt(2.0 * m_pAeroplane->calcDynamicPressureInCoG(false) / TVK::g_AirDensity);
  atmosphere->finishObject();
  atmosphere->setCurrentObject(0);
}

void CPlane::chooseSubStep(double dt)
{
  if (!m_pAeroplane)
    return;
  bool nearGround = m_pAeroplane->getInContactTimer() > -1.0;
  // The terrain forecast covers two world steps and is asked for only with a player aboard and
  // g_nSimpleFM at 0. The margin is 1.0 beyond the contact distance.
  if (!nearGround && TVK::g_nSimpleFM == 0 && m_bPlayerAboard)
    nearGround = m_pAeroplane->getClosestDistanceToTerrainGeneralSurfaceWithMaxRoughnessDuringTheTime(2.0 * dt) <
                 m_pAeroplane->getContactDistance() + 1.0;
  if (!nearGround)
  {
    // The last resort is the terrain warning system, with the WW1 one tried when the first is
    // absent. With neither, the sub-step stays the whole world step.
    const TVK::CASS* watch = m_pAeroplane->getPointerToASS();
    if (!watch)
      watch = m_pAeroplane->getPointerToWW1ASS();
    nearGround = watch && watch->FOR_TEST_isCloseToTerrain();
  }
  if (nearGround)
    m_dSubStep = NEAR_GROUND_SUB_STEP;
}

// Keeps m_pPilot only while a bot sits at the controls. When the bot is gone the model is told to
// leave, deleted and set to null, so the sub-step loop skips it.
void CPlane::upkeepPilot()
{
  if (!getPilotBot())
  {
    if (m_pPilot)
    {
      m_pPilot->outCockpit();
      delete m_pPilot;
      m_pPilot = nullptr;
    }
    return;
  }
  if (m_pPilot)
    return;
  // initTVK makes the first pilot model, so a bot without one is reported before a new one is
  // created. A failed creation is reported too, and the step goes on without a pilot.
  assertFailed(__LINE__, TVK_SIMULATE);
  if (m_pAeroplane)
    m_pPilot = new (std::nothrow) TVK::CPilot(m_pAeroplane);
  if (!m_pPilot)
    assertFailed(__LINE__, TVK_SIMULATE);
}

void CPlane::dynamicsSimulation(double subStep)
{
  if (!m_pAeroplane || !m_pBody)
  {
    assertFailed(__LINE__, "SimulationSystem::CPlane::dynamicsSimulation");
    return;
  }
  // A wrecked aircraft is no longer moved by the flight model, but the force peaks, the explosion
  // and the tank fires are still handled.
  if (!m_bWrecked)
    m_pAeroplane->simulate(subStep);
  const double forces[2] = {m_pAeroplane->m_dPitchForce, m_pAeroplane->m_dRollForce};
  // The peak is chosen by size and keeps its sign: after 3.0, a force of -5.0 replaces it, and a
  // following 4.0 does not.
  for (int axis = 0; axis < 2; ++axis)
    if (std::fabs(forces[axis]) > std::fabs(m_dFFBPeaks[axis]))
      m_dFFBPeaks[axis] = forces[axis];
  explosionStep(subStep);
  if (isFuelTanksFire())
    fuelTanksCatchFire();
}

bool CPlane::isFuelTanksFire()
{
  const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem();
  // A missing fuel system ends the loop at once and counts as no fire.
  for (int tank = 0; fuel && tank < fuel->getTanksCount(); ++tank)
    if (fuel->getTankFire(tank) > 0.0)
      return true;
  return false;
}

void CPlane::fuelTanksCatchFire()
{
  TVK::CRandomizer* random = TVK::CRandomizer::instance();
  // Each record that has a tank and is not yet burning gets its own draw in every sub-step while
  // some tank is on fire. Shorter sub-steps near the ground therefore mean more draws per second.
  for (SFuelTankRecord& tank : m_FuelTanks)
    if (tank.m_iTank >= 0 && tank.m_dFire < FUEL_TANK_FIRE && random->isEvent(float(FUEL_TANK_IGNITION)))
    {
      tank.m_dFire = FUEL_TANK_FIRE;
      tank.m_bFire = true;
    }
}

bool CPlane::setPosition(double x, double y, double z)
{
  // The base class takes the position in every case, even for a network image or when there is no
  // flight model.
  CControlled::setPosition(x, y, z);
  // A network image follows its owner: it has no flight model to place.
  if (isNetworkReplica())
    return true;
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, "SimulationSystem::CPlane::setPosition");
    return true;
  }
  const double position[3] = {x, y, z};
  // An air start after the spawn jumps from rest to flight speed in one step.
  restartCrewAccelerations();
  // Start mode 0 is the air start. On the ground, start mode 1 passes placement mode 2; other
  // start modes pass 1 with a hot engine and 0 without.
  if (m_startMode == 0)
  {
    setPilotSwitch(TVK::PILOT_SWITCH_AIR_START, true);
    // Dividing by 3.6 turns km/h into m/s, 360 giving 100, before calcTAS takes the height into
    // account.
    const double speed[3] = {calcTAS(y, m_fInitialSpeedInAir / 3.6), 0.0, 0.0};
    const double angles[3] = {m_missionAngles[1], m_missionAngles[2], m_missionAngles[0]};
    const double rotation[3] = {};
    // A negative result means that the air placement was refused, and the aircraft is put on the
    // ground instead.
    if (m_pAeroplane->setInTheFlight(position, angles, speed, rotation, true) < 0)
      placeOnGround(position, 0);
  }
  else
    placeOnGround(position, m_startMode == 1 ? 2 : m_bHotEngine ? 1 : 0);
  m_Comfort.setGogglesOn(m_startMode != 2);
  checkReSetTrimmersControl(true);
  reSetAdjustableStabilizerControl();
  takeFlightModelPose();
  return true;
}

// The body's states follow the flight model's placement at once: until the next step the
// world's contact pass and the state sent would otherwise see the point given (on the ground,
// often under it, with the wrong attitude) and throw the aircraft out of the terrain.
void CPlane::takeFlightModelPose()
{
  // A carried aircraft's states are its parent's.
  if (m_Parent)
    return;
  for (SWorldState& state : m_WorldStates)
    getWorldState(state);
  buildWorldMatrix(*m_CurrentState, m_WorldMatrix);
}

void CPlane::placeOnGround(const double position[3], int mode)
{
  const SGroundAttitude attitude = groundAttitude(m_planeType);
  // The given height is not used: the table's resting height takes its place, and only x and z
  // come from the caller.
  const double ground[3] = {position[0], attitude.m_dHeight, position[2]};
  m_pAeroplane->setOnTheGround(ground, m_missionAngles[1], attitude.m_dPitch * TVK::g_DegToRad, mode);
}

// The returned record lies inside m_pFragmentsInitData, so the caller must not delete it. Null
// means that the data could not be created. The fragment state is copied at the time of the call,
// so later changes need a new call.
SFragmentInitData* CPlane::prepareFragmentsInitData()
{
  if (!createAeroplaneFragmentsInitData() || !m_pFragmentsInitData)
    return nullptr;
  m_pFragmentsInitData->m_sConfigFile = fileName();
  m_pFragmentsInitData->m_iObjectKind = getObjectType();
  m_pFragmentsInitData->m_iSeatOwner = getOriginatorId();
  m_pFragmentsInitData->m_State = m_fragmentState;
  SFragmentInitData& fragment = m_pFragmentsInitData->m_Fragment;
  fragment.m_Attr = getAttr();
  fragment.m_iOwner = getOriginatorId();
  fragment.m_iPlaneType = m_planeType;
  fragment.m_iEngines = m_nEngines;
  return &fragment;
}

void CPlane::setAnimationArg(std::int32_t id, float value)
{
  // Stored before the flight model is tested, so the value is kept even without one and reaches
  // the fragments through prepareFragmentsInitData.
  m_fragmentState.m_Overrides[id] = value;
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, "SimulationSystem::CPlane::setAnimationArg");
    return;
  }
  m_pAeroplane->setDrawArgument(id, value);
}
} // namespace SimulationSystem
