// The owner's step of an aircraft: everything one world step runs, in its fixed order.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/input/InputInterface.h"
#include "interfaces/net/NetPacket.h"
#include "objects/CrewMember.h"
#include "objects/FlareStore.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
namespace
{
// The info flags are refreshed every this many steps once the body has run 10 steps.
constexpr std::int32_t INFO_FLAGS_PERIOD = 57;
constexpr std::int32_t INFO_FLAGS_START = 10;
// The bits updateInfoFlags clears and rebuilds: 0x01, 0x02, 0x04, 0x08, 0x40 and 0x80. Others,
// such as CARGO_INFO_FLAG, pass through it untouched.
constexpr std::int32_t INFO_FLAGS_OWN = 0xCF;
constexpr std::int32_t CARGO_INFO_FLAG = 0x100;
constexpr std::int32_t LOCAL_PLAYER_ABOARD = 0x02;
constexpr std::int32_t LOCAL_PLAYER_WAS_ABOARD = 0x10;
constexpr double BAILED_GROUND_TIME = -30.0;
constexpr double FUEL_FIRE_EMERGENCY = 30.0;
constexpr double TELEMETRY_PERIOD = 10.0;
// The flight model's visible emissions that the animation state publishes as 20100 and 20101.
constexpr int EMISSION_ARGUMENTS[2] = {20100, 20101};
constexpr float EMISSION_VISIBLE = 0.5f;
} // namespace

// Any earlier watch is dropped first, so the link listens to one bot at a time. The new id then
// replaces the old one.
void CDepartedPilot::watch(CGameObject* bot)
{
  forget();
  m_iId = bot->getId();
  m_pBot = bot;
  bot->removeListener(nullptr, this);
}

void CDepartedPilot::forget()
{
  if (CGameObject* bot = m_pBot)
  {
    // Cleared before the call, so the link already holds no bot if the call leads back into it.
    m_pBot = nullptr;
    bot->removeListener(this, nullptr);
  }
}

// Only the pointer is cleared. The id stays, so removalDue still knows that a pilot left while
// isHeld turns false.
void CDepartedPilot::onObjectReleased(CGameObject* object)
{
  if (object == m_pBot)
    m_pBot = nullptr;
}

void CPlane::simulate(float step)
{
  // The step is rounded to whole milliseconds: 0.0166 s becomes 0.017 s, and less than half a
  // millisecond becomes 0. The base class gets the unrounded step.
  const double dt = int(step * 1000.0f + 0.5f) * 0.001;
  // Must come first: removalDue and the later steps use the world and the flight model without
  // testing them again.
  if (!checkPointers())
    return;
  if (removalDue())
  {
    setStateFlag(1);
    return;
  }
  // Raised only for the length of this step; drawDebugForms clears it again near the end.
  TVK::g_FOR_TEST_bPlayerIsAboard = m_bPlayerAboard;
  m_bPilotPresenceChecked = false;
  runStartupSteps();
  CControlled::simulate(step);
  // The pilot-presence step: who sits at the controls, and whether a player does.
  updatePilotControlMode(dt);
  pilotControlsStep(dt);
  updateMaintenanceStatus(dt);
  payloadSimulate(dt);
  TVKObjectSimulate(dt);
  checkGroundCollision(dt);
  // The item table is read again only if fragments were really created. Parts that were connected
  // again refresh it separately below.
  if (m_pAeroplane->getPartNumberForDisconnect() != 0)
  {
    if (createAeroplaneFragments(m_pAeroplane, prepareFragmentsInitData()))
      refreshItems();
  }
  if (m_pAeroplane->isReConnectedParts())
    refreshItems();
  checkPayLoad();
  setWeaponInfoToAeroplaneInstruments();
  bombsThrowSimulation(dt);
  rocketsLaunchSimulation(dt);
  unloadCargoStep(dt);
  fuelSystemEffects(dt);
  setSound(dt);
  gunsShooting(dt);
  enginesAnimation(dt);
  updateCrewComfort(dt);
  setUnmaskLevel();
  updateBlinker(dt);
  if (m_pFlareStore)
    m_pFlareStore->tick();
  CDamage::update();
  updateEmergencyLife();
  sendShotCounters();
  updateInfoFlags();
  drawDebugForms();
  if (m_bPlayerAboard)
    playerStep(dt);
}

bool CPlane::checkPointers() const
{
  // The table pointer is tested before its entries are read, and the loop stops at the first null
  // item. An aircraft with no items passes if the table itself exists.
  bool fine = getWorld() && m_pAeroplane && m_ppItems;
  for (unsigned i = 0; fine && i < m_nItems; ++i)
    fine = m_ppItems[i] != nullptr;
  if (!fine)
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::checkPointers", "ASSERTE!");
  return fine;
}

// Applies only when m_bDeleteAfterDeath is set. An explosion time of zero or more decides alone,
// by comparison with the hide period. Otherwise the aircraft goes once its pilot has left and the
// world no longer holds that bot.
bool CPlane::removalDue()
{
  if (!m_bDeleteAfterDeath)
    return false;
  if (m_dExplosionTime >= 0.0)
    return m_dExplosionTime >= m_dHidePeriodAfterExplosion;
  if (getPilotBot() || !m_DepartedPilot.hasLeft())
    return false;
  // In net mode 0 the in-flight timer must also have fallen below -30: at -12 the aircraft stays,
  // at -31 the bot test decides. Other net modes skip this wait.
  if (getWorld()->getNetMode() == 0 && m_pAeroplane->getInFlightTimer() >= BAILED_GROUND_TIME)
    return false;
  // Compared by id and liveness: the bot itself may be gone.
  return !m_DepartedPilot.isHeld(getWorld()->getObject(m_DepartedPilot.getId()));
}

void CPlane::refreshItems()
{
  // Without a table from the flight model, the items are marked as not existing. The table is
  // renewed before the engine and gun checks run.
  const bool* exists = m_pAeroplane->getExistsItems();
  for (unsigned i = 0; i < m_nItems && i < unsigned(MAX_ITEMS); ++i)
    m_abItemExists[i] = exists && exists[i];
  checkEnginesExist();
  checkGunsExist();
}

void CPlane::unloadCargoStep(double dt)
{
  if (m_Cargo.m_iState != CARGO_UNLOADING)
    return;
  // The condition is tested again on every step. One failure ends the unloading for good, as the
  // state is then no longer CARGO_UNLOADING.
  if (!isCargoUnloadingCondition())
  {
    m_Cargo.m_iState = CARGO_FAILED;
    m_Cargo.m_dTimer = 0.0;
    return;
  }
  m_Cargo.m_dTimer += dt;
  if (m_Cargo.m_dTimer < m_Cargo.m_dDuration)
    return;
  // The overshoot is cut off: with a duration of 10 s and 9.99 s on the timer, a 0.02 s step
  // stores 10.0.
  m_Cargo.m_dTimer = m_Cargo.m_dDuration;
  m_Cargo.m_iState = CARGO_UNLOADED;
  m_pAeroplane->unloadCargo();
  // The cargo bit has to be cleared here because updateInfoFlags does not rebuild it.
  setInfoFlags(getInfoFlags() & ~CARGO_INFO_FLAG);
  setAnimationArg(m_Cargo.m_iArgument, 0.0f);
}

// The first reason that applies wins: a shot, then fire or visible emissions, then a running
// engine, which passes false instead of true. With none of them the level is not set in this step.
// The shot flag is used up here, so it counts for one step.
void CPlane::setUnmaskLevel()
{
  if (m_bShotFired)
  {
    m_bShotFired = false;
    setDetectionLevel(true);
    return;
  }
  bool visible = m_bOnFire;
  if (!m_pAeroplane)
    reportNoAeroplane(__LINE__, "SimulationSystem::CPlane::setUnmaskLevel");
  else
    for (int id : EMISSION_ARGUMENTS)
      visible = visible || m_pAeroplane->getDrawArgument(id) > EMISSION_VISIBLE;
  if (visible)
  {
    setDetectionLevel(true);
    return;
  }
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
    if (m_abEngineRunning[i])
    {
      setDetectionLevel(false);
      return;
    }
}

// A negative m_dEmergencyLife means that no emergency has been recorded. The first one stores half
// the life left at that moment, 0.8 giving 0.4, and later steps then return at once.
void CPlane::updateEmergencyLife()
{
  if (m_dEmergencyLife >= 0.0)
    return;
  bool emergency = m_pAeroplane->getAirframe().isDestroyed();
  if (!emergency)
  {
    // A pipeline fuel system gives its own verdict; the fire duration counts only when there is
    // none.
    if (TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
      emergency = pipeline->isFireEndless();
    else
      emergency = getFuelFireDuration() >= FUEL_FIRE_EMERGENCY;
  }
  if (!emergency)
  {
    // Kept as the aircraft always had it: a record without an engine counts as burning.
    emergency = true;
    for (const SAeroplaneFragment::SEngine& engine : m_fragmentState.m_Engines)
      emergency = emergency && (!engine.m_pEngine || engine.m_dFireLevel > 0.0);
  }
  if (emergency)
    m_dEmergencyLife = m_pAeroplane->getLife() * 0.5;
}

void CPlane::updateInfoFlags()
{
  if (getUpdateCount() > INFO_FLAGS_START)
  {
    // The counter runs 56, 57, 1, and only the call that reaches 57 goes on to the refresh. Up to
    // update 10 this block is skipped, so the flags are rebuilt on every call.
    m_iInfoFlagsCounter = m_iInfoFlagsCounter >= INFO_FLAGS_PERIOD ? 1 : m_iInfoFlagsCounter + 1;
    if (m_iInfoFlagsCounter != INFO_FLAGS_PERIOD)
      return;
  }
  std::int32_t flags = getInfoFlags() & ~INFO_FLAGS_OWN;
  if (m_bPlayerAboard)
    flags |= 0x01;
  if (isGroupLeader())
    flags |= 0x02;
  if (hasSharedGroup())
    flags |= 0x04;
  if (getHealth() > 0.0001f)
    flags |= 0x08;
  if (m_bAirborne)
    flags |= 0x40;
  if (ICrewMember* bot = getPilotBot(); bot && (bot->getCrewBody()->getInfoFlags() & 0x08))
    flags |= 0x80;
  setInfoFlags(flags);
  // Read before the local flags are overwritten. Once set, the was-aboard bit carries itself into
  // each later refresh, while the aboard bit follows the current state.
  const bool wasAboard = (getLocalFlags() & LOCAL_PLAYER_WAS_ABOARD) != 0;
  setLocalFlags((m_bPlayerAboard ? LOCAL_PLAYER_ABOARD : 0) |
                (wasAboard || m_bPlayerAboard ? LOCAL_PLAYER_WAS_ABOARD : 0));
}

void CPlane::drawDebugForms()
{
  TVK::g_FOR_TEST_bDrawContactPoints = false;
  if (!m_pAeroplane)
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::drawDebugForms", "ASSERTE!");
  TVK::g_FOR_TEST_bPlayerIsAboard = false;
}

void CPlane::playerStep(double dt)
{
  cockpitShakeSimulate(dt);
  aimingHelper();
  technochat(dt);
  if (!getInputOwner())
    return;
  // The timer runs only while there is an input owner. Passing 10 s clears m_bTelemetrySet, which
  // lets setupPlaneTelemetry run again in the same step.
  m_dTelemetryTimer += dt;
  if (m_dTelemetryTimer > TELEMETRY_PERIOD)
  {
    m_bTelemetrySet = false;
    m_dTelemetryTimer = 0.0;
  }
  if (!m_bTelemetrySet && inputinterface::InputInterface::Instance)
    setupPlaneTelemetry();
}

void CPlane::detachChild(CPhysicsBody* child)
{
  // The pilot is looked up before the base class detaches the child. The watch started here is
  // what later tells removalDue that the pilot left.
  ICrewMember* pilot = getPilotBot();
  if (child && pilot && pilot->getCrewBody() == child)
  {
    resetExternalForcesAndMoments();
    m_DepartedPilot.watch(child);
  }
  CControlled::detachChild(child);
}
} // namespace SimulationSystem
