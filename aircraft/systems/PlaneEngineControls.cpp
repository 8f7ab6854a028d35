// The engine command controls: selection, start and stop, ignition, boost, superchargers,
// propeller pitch, radiators, the automation switches, and the hand-over of every engine's nine
// lever axes to the flight model's pilot.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/InterconnectLocker.h"
#include "aircraft/systems/PlaneControlValues.h"
#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/EngineLevers.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/input/ControlValue.h"

#include <algorithm>
#include <initializer_list>

namespace SimulationSystem
{
namespace
{
constexpr const char* MULTI_ENGINES = "SimulationSystem::CPlane::multiEnginesControl";
constexpr int ENGINE_CONTROLS_ASSERT_LEVEL = 2;

// The command controls by index; an engine's control is its first one plus the engine number - 1.
enum EEngineControl : std::int32_t
{
  EC_AUTO_RPM_LIMITER = 33,
  EC_AUTO_ALTITUDE_CORRECTION = 34,
  EC_AUTO_RADIATORS = 35,
  EC_SELECT_ALL = 36,
  EC_SELECT_ENGINE = 37,
  EC_ALL_SWITCH = 41,
  EC_ENGINE_SWITCH = 42,
  EC_ALL_IGNITION = 46,
  EC_ENGINE_IGNITION = 47,
  EC_BLIP = 51,
  EC_ALL_BOOST = 67,
  EC_ENGINE_BOOST = 68,
  EC_ALL_SUPERCHARGERS = 72,
  EC_ENGINE_SUPERCHARGER = 73,
  EC_INTERCONNECT_TURBO = 82,
  EC_INTERCONNECT_PROP = 83,
  EC_ALL_PITCH_MODE = 89,
  EC_ENGINE_PITCH_MODE = 90,
  EC_ALL_PITCH_INCREASE = 94,
  EC_ENGINE_PITCH_INCREASE = 95,
  EC_ALL_PITCH_DECREASE = 99,
  EC_ENGINE_PITCH_DECREASE = 100,
  EC_ALL_FEATHERING = 104,
  EC_ENGINE_FEATHERING = 105,
  EC_ALL_OIL_MODE = 124,
  EC_ENGINE_OIL_MODE = 125,
  EC_ALL_OIL_OPEN = 129,
  EC_ENGINE_OIL_OPEN = 130,
  EC_ALL_OIL_CLOSE = 134,
  EC_ENGINE_OIL_CLOSE = 135,
  EC_ALL_WATER_MODE = 144,
  EC_ENGINE_WATER_MODE = 145,
  EC_ALL_WATER_OPEN = 149,
  EC_ENGINE_WATER_OPEN = 150,
  EC_ALL_WATER_CLOSE = 154,
  EC_ENGINE_WATER_CLOSE = 155,
  EC_ALL_THROTTLES = 52,
  EC_ADJUSTABLE_STABILIZER = 17,
};

// The availability options of the pilot's automation bytes, as the spawn sets them.
constexpr int ALTITUDE_CORRECTION_OPTIONS[][2] = {{2, 5}, {3, 6}, {4, 7}, {5, 4}};
// In this table and its neighbours the first number indexes m_abAssistOptions and the second is
// the pilot's switch byte: {6, 8} lets a press flip byte 8 only while option 6 is set.
constexpr int RADIATOR_OPTIONS[][2] = {{6, 8}, {7, 9}, {8, 10}, {9, 11}};
constexpr int RPM_LIMITER_OPTIONS[][2] = {{0, 2}, {1, 3}};
constexpr int AUTO_PROP_PITCH_OPTION = 5;
constexpr int AUTO_PROP_PITCH_BYTE = 4;
// On this aircraft type the common boost button ignores the selection, and the boost buttons of
// single engines are read as well.
constexpr int BOOST_EVERY_ENGINE_TYPE = 29;
constexpr int INTERCONNECT_TYPES[] = {52, 62};
// The aircraft types whose propeller pitch levers get PITCH_RATE in checkInputAxesSettings.
constexpr int PITCH_RATE_TYPES[] = {3, 5, 7, 17, 20, 27, 32};
constexpr double PITCH_RATE = 15.0;
constexpr double PITCH_CURVE_SECOND = 0.5;
constexpr double CURVE_THIRD = -1.0;
// The floor for a throttle's movement value; an engine that gives less, or 0, is raised to it.
constexpr double MIN_THROTTLE_MOVEMENT = 2.0;
// Start modes from 1 to this one count as a start in progress.
constexpr unsigned LAST_START_MODE = 99;

// Engines count from 1, so engine 3's switch is 42 + 3 - 1 = 44. Four ids are set aside for each
// command: a fifth engine would land on 46, which is EC_ALL_IGNITION.
std::int32_t engineControl(std::int32_t first, int engine)
{
  return first + engine - 1;
}

// A pair code as a direction: stop, the first (decrease, close) or the second (increase, open).
int directionOf(std::int32_t pair)
{
  // Every code but stop and first comes out as 1, CP_NO_CHANGE included, so callers must rule out
  // 0 before they ask.
  return pair == CP_STOP ? 0 : pair == CP_FIRST ? -1 : 1;
}

bool isInterconnectType(int type)
{
  return std::find(std::begin(INTERCONNECT_TYPES), std::end(INTERCONNECT_TYPES), type) != std::end(INTERCONNECT_TYPES);
}

// LEAST (waits for the flight model's engine-control throttle movement value): no engine gives one,
// so every throttle takes the least movement value.
double throttleMovementValue(const TVK::CAECS&)
{
  return 0.0;
}

// LEAST (waits for the flight model's inbuilt automatic radiators): no radiator shutter is both
// automatic and hand-operated, so the radiator mode buttons find none.
bool isShutterAutoAndHandOperated(const TVK::CEngine&, bool)
{
  return false;
}
} // namespace

// The lever bank is built again with each new flight model.
void CPlane::bindInterlockController()
{
  m_ControllersBank.init(*this);
}

// Takes the caller's line number, so that the message points at the check that failed and not at
// this helper.
void CPlane::reportMultiEnginesAssert(int line) const
{
  TVK::CDebugInfo::errorMessage(ENGINE_CONTROLS_ASSERT_LEVEL, 1, 1, line, MULTI_ENGINES, "ASSERTE!");
}

// The action gets the engine number counted from 1; the engine's record is m_Engines[engine - 1].
template <class F>
void CPlane::forSelectedEngines(F&& action) const
{
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (isEngineSelected(engine))
      action(engine);
}

// For callers without a view of the controls: it is looked up once here and serves the whole pass.
void CPlane::multiEnginesControl(double dt)
{
  multiEnginesControl(dt, CPilotControls(*this));
}

// One step of the engine controls. The selection is settled before the commands that act on the
// selected engines, so a selection press already counts for them in the same step. The bank moves
// its levers after the buttons, and the hand-over comes last so that the pilot gets this step's
// positions.
void CPlane::multiEnginesControl(double dt, const CPilotControls& controls)
{
  // The button methods below use m_pPilot mostly without a test of their own and rely on this one.
  if (!m_pPilot)
    return;
  // Runs ahead of the buttons, so it works with the selection and the levers as they stood before
  // this step's input.
  checkEnginesStartUpStatus();
  automationButtons(controls);
  selectionButtons(controls);
  engineSwitchButtons(controls);
  engineDeviceButtons(controls);
  propellerButtons(controls);
  radiatorButtons(controls);
  interconnectSwitches(controls);
  m_ControllersBank.update(dt, controls);
  leversToPilot();
}

// Each button flips a group of switch bytes, one by one and only where the matching option is set.
// Bytes that differ stay different: on and off become off and on.
void CPlane::automationButtons(const CPilotControls& controls)
{
  const auto toggle = [this](const int (&options)[2]) {
    if (m_abAssistOptions[options[0]] && m_pPilot)
      setPilotSwitch(options[1], m_pPilot->getSwitch(options[1]) == 0);
  };
  forEachControlPress(controls, EC_AUTO_ALTITUDE_CORRECTION, [&] {
    for (const auto& options : ALTITUDE_CORRECTION_OPTIONS)
      toggle(options);
  });
  forEachControlPress(controls, EC_AUTO_RADIATORS, [&] {
    for (const auto& options : RADIATOR_OPTIONS)
      toggle(options);
  });
  forEachControlPress(controls, EC_AUTO_RPM_LIMITER, [&] {
    for (const auto& options : RPM_LIMITER_OPTIONS)
      toggle(options);
  });
}

// Keeps the choice between all engines and single ones in the lever bank. With fewer than two
// engines the choice is fixed to all, and the buttons of single engines are not read.
void CPlane::selectionButtons(const CPilotControls& controls)
{
  IEAC_controllersBank& bank = m_ControllersBank;
  forEachControlPress(controls, EC_SELECT_ALL, [&] {
    if (m_nEngines < 2)
      bank.m_bAllEngines = 1;
    else
      bank.m_bAllEngines = !bank.m_bAllEngines;
    // On a return to all engines the single selections are cleared, so that none of them is left
    // over for the next switch to single mode.
    if (m_nEngines < 2 || bank.m_bAllEngines)
    {
      for (SInputAxisSet& set : bank.m_Sets)
        set.m_bSelected = 0;
      // Limits and synchronisation are renewed only where there is more than one engine; leaving
      // the all mode asks for a reset instead.
      if (m_nEngines >= 2)
        bank.m_bLimitsDirty = bank.m_bReSync = 1;
    }
    else
      bank.m_bResetPending = 1;
  });
  for (int engine = 1; engine <= m_nEngines && m_nEngines >= 2; ++engine)
  {
    if (!hasEngine(engine))
      continue;
    forEachControlPress(controls, engineControl(EC_SELECT_ENGINE, engine),
                        [&bank, engine] { bank.toggleEngineSelection(engine); });
  }
}

// One sign of activity is enough: a running engine, ignition on a piston engine, or a start still
// under way. m_pEngine is used without a test, so isEngineSelected must not hold for a place
// without an engine.
bool CPlane::isAnySelectedEngineActive() const
{
  for (int engine = 1; engine <= m_nEngines; ++engine)
  {
    if (!isEngineSelected(engine))
      continue;
    const SPlaneEngine& record = m_Engines[engine - 1];
    if (record.m_pEngine->getState() || (record.m_pPistonEngine && record.m_pPistonEngine->getIgnition()) ||
        record.m_pEngine->getPointerToAECS()->getStartMode() != TVK::CAECS::START_MODE_OFF)
      return true;
  }
  return false;
}

void CPlane::engineSwitchButtons(const CPilotControls& controls)
{
  forEachControlPress(controls, EC_ALL_SWITCH, [this] {
    // Decided once, before any engine is touched, so that all selected engines go the same way:
    // with engine 1 running and engine 2 off, the press stops both. Asked anew per engine, the
    // answer could change halfway through.
    const bool stop = isAnySelectedEngineActive();
    forSelectedEngines([this, stop](int engine) { stop ? m_pPilot->stopEngine(engine) : m_pPilot->startEngine(engine); });
  });
  // The button of a single engine works whether or not that engine is selected.
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (hasEngine(engine))
      forEachControlPress(controls, engineControl(EC_ENGINE_SWITCH, engine),
                          [this, engine] { m_pPilot->switchEngine(engine); });
  // Ignition is held: on at the press, off at the release.
  replayControl(controls, EC_ALL_IGNITION, [this](bool on) {
    forSelectedEngines([this, on](int engine) { m_pPilot->switchEngineIgnition(engine, on); });
  });
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (hasEngine(engine))
      replayControl(controls, engineControl(EC_ENGINE_IGNITION, engine),
                    [this, engine](bool on) { m_pPilot->switchEngineIgnition(engine, on); });
  // The blip switch follows the button's change and always acts on engine 1.
  const std::uint8_t blip = controls.byte(EC_BLIP);
  const bool down = (blip & inputinterface::BS_DOWN) != 0;
  // Compares the state now with the one before the step, so a press and release within one step is
  // passed over here, while replayControl would deliver both.
  if (down != ((blip & inputinterface::BS_WAS_DOWN) != 0))
    m_pPilot->blipSwitchEngine(1, down);
}

// The common supercharger button acts on the selected engines, and each engine's own button acts
// regardless of the selection.
void CPlane::engineDeviceButtons(const CPilotControls& controls)
{
  forEachControlPress(controls, EC_ALL_SUPERCHARGERS,
                      [this] { forSelectedEngines([this](int engine) { m_pPilot->switchSupercharger(engine); }); });
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (hasEngine(engine))
      forEachControlPress(controls, engineControl(EC_ENGINE_SUPERCHARGER, engine),
                          [this, engine] { m_pPilot->switchSupercharger(engine); });
  // Each engine once: the selected ones, and every one on the boost-all type.
  const bool boostAll = m_planeType == BOOST_EVERY_ENGINE_TYPE;
  forEachControlPress(controls, EC_ALL_BOOST, [this, boostAll] {
    for (int engine = 1; engine <= m_nEngines; ++engine)
      if (hasEngine(engine) && (boostAll || isEngineSelected(engine)))
        m_pPilot->switchBoost(engine);
  });
  // boostAll stands in the loop condition, so on other types the boost buttons of single engines
  // are not looked at.
  for (int engine = 1; engine <= m_nEngines && boostAll; ++engine)
    if (hasEngine(engine))
      forEachControlPress(controls, engineControl(EC_ENGINE_BOOST, engine),
                          [this, engine] { m_pPilot->switchBoost(engine); });
}

void CPlane::propellerButtons(const CPilotControls& controls)
{
  forEachControlPress(controls, EC_ALL_PITCH_MODE, [this] {
    bool adjustable = false;
    // One governed airscrew on any engine, selected or not, is enough to let the button work; an
    // engine without an airscrew is skipped.
    for (int engine = 1; engine <= m_nEngines && !adjustable; ++engine)
      adjustable = m_Engines[engine - 1].m_pAirscrew && m_Engines[engine - 1].m_pAirscrew->getPitch().m_bGovernor;
    if (!adjustable)
      return;
    // The stand-in flight model governs the pitch through the pilot's byte alone.
    if (m_abAssistOptions[AUTO_PROP_PITCH_OPTION])
      setPilotSwitch(AUTO_PROP_PITCH_BYTE, false);
    forSelectedEngines([this](int engine) { m_pPilot->switchPropPitchControlMode(engine); });
  });
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (hasEngine(engine))
      forEachControlPress(controls, engineControl(EC_ENGINE_PITCH_MODE, engine),
                          [this, engine] { m_pPilot->switchPropPitchControlMode(engine); });
  // A pair code of 0 means no change and sends nothing. Decrease is the first button, so pushing
  // it gives -1 and pushing increase gives 1; letting go of either gives CP_STOP, which is passed
  // on as 0 and ends the movement.
  if (const std::int32_t pair = controls.pair(EC_ALL_PITCH_DECREASE, EC_ALL_PITCH_INCREASE))
    setPropsPitchDirectControl(directionOf(pair));
  // The same pair logic for each engine's own buttons, independent of the selection.
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (hasEngine(engine))
      if (const std::int32_t pair = controls.pair(engineControl(EC_ENGINE_PITCH_DECREASE, engine),
                                                  engineControl(EC_ENGINE_PITCH_INCREASE, engine)))
        m_pPilot->setPropPitchDirectControl(engine, directionOf(pair));
  forEachControlPress(controls, EC_ALL_FEATHERING,
                      [this] { forSelectedEngines([this](int engine) { m_pPilot->switchPropFeathering(engine); }); });
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (hasEngine(engine))
      forEachControlPress(controls, engineControl(EC_ENGINE_FEATHERING, engine),
                          [this, engine] { m_pPilot->switchPropFeathering(engine); });
}

// Reads the mode buttons first, then the open and close pairs, with oil ahead of water in both
// parts.
void CPlane::radiatorButtons(const CPilotControls& controls)
{
  // Oil (byte 12) and water (byte 13): the inbuilt automatic's manual mode, all or one engine.
  for (const bool oil : {true, false})
  {
    const int byte = oil ? 12 : 13;
    const std::int32_t allMode = oil ? EC_ALL_OIL_MODE : EC_ALL_WATER_MODE;
    const std::int32_t engineMode = oil ? EC_ENGINE_OIL_MODE : EC_ENGINE_WATER_MODE;
    // A negative index picks the call for the whole aircraft. Otherwise it names one engine
    // counted from 0, unlike the engine numbers used elsewhere here.
    const auto setManual = [this, oil](bool manual, int index) {
      if (index < 0)
        oil ? m_pPilot->setInbuiltAutomaticOilRadiatorManualMode(manual)
            : m_pPilot->setInbuiltAutomaticWaterRadiatorManualMode(manual);
      else
        oil ? m_pPilot->setInbuiltAutomaticOilRadiatorManualMode(manual, index)
            : m_pPilot->setInbuiltAutomaticWaterRadiatorManualMode(manual, index);
    };
    // The first engine with a suitable shutter triggers a single call for the whole aircraft, and
    // the return ends the search; going on would flip the mode once more for each further engine.
    forEachControlPress(controls, allMode, [&] {
      for (int engine = 1; engine <= m_nEngines; ++engine)
        if (hasEngine(engine) && isShutterAutoAndHandOperated(*m_Engines[engine - 1].m_pEngine, oil))
        {
          setManual(m_pPilot->getSwitch(byte) == 0, -1);
          return;
        }
    });
    for (int engine = 1; engine <= m_nEngines; ++engine)
      if (hasEngine(engine))
        forEachControlPress(controls, engineControl(engineMode, engine),
                            [&] { setManual(m_pPilot->getSwitch(byte) == 0, engine - 1); });
  }
  // Close is the first button of the pair, so closing is -1 and opening is 1.
  if (const std::int32_t pair = controls.pair(EC_ALL_OIL_CLOSE, EC_ALL_OIL_OPEN))
    setOilRadiatorsDirectControl(directionOf(pair));
  for (int engine = 1; engine <= m_nEngines; ++engine)
  {
    if (!hasEngine(engine))
      continue;
    const std::int32_t pair =
      controls.pair(engineControl(EC_ENGINE_OIL_CLOSE, engine), engineControl(EC_ENGINE_OIL_OPEN, engine));
    // Only pushes count here: CP_STOP calls nothing, whereas the water pairs below pass it on as
    // direction 0.
    if (pair == CP_FIRST)
      m_pPilot->oilRadiatorClose(engine);
    else if (pair == CP_SECOND)
      m_pPilot->oilRadiatorOpen(engine);
  }
  if (const std::int32_t pair = controls.pair(EC_ALL_WATER_CLOSE, EC_ALL_WATER_OPEN))
    setWaterRadiatorsDirectControl(directionOf(pair));
  for (int engine = 1; engine <= m_nEngines; ++engine)
    if (hasEngine(engine))
      if (const std::int32_t pair = controls.pair(engineControl(EC_ENGINE_WATER_CLOSE, engine),
                                                  engineControl(EC_ENGINE_WATER_OPEN, engine)))
        m_pPilot->setWaterRadiatorDirectControl(engine, directionOf(pair));
}

// Lets the interconnect switches be handled alone, outside the full pass of multiEnginesControl.
void CPlane::interconnectSwitchesControl()
{
  interconnectSwitches(CPilotControls(*this));
}

void CPlane::interconnectSwitches(const CPilotControls& controls)
{
  IEAC_controllersBank& bank = m_ControllersBank;
  const auto toggle = [&bank](int axis) {
    // Set 0 holds the common levers and sets 1 to m_iEngines those of the engines. Each set flips
    // from its own state, so sets that differ are not brought into line.
    for (int set = 0; set <= bank.m_iEngines; ++set)
    {
      SInputAxisData& d = bank.getAxis(set, axis);
      // An axis without a locker has nothing to switch.
      if (!d.m_pLocker)
        continue;
      if (d.m_pLocker->isSwitchedOn(d.m_LockerData))
        d.m_pLocker->setSwitch(d.m_LockerData, false);
      else
      {
        d.m_pLocker->setSwitch(d.m_LockerData, true);
        // Switching on also names the lever to follow: the throttle of the same set, so the common
        // lever follows the common throttle.
        d.m_pLocker->setMasterAxis(d.m_LockerData, &bank.getAxis(set, TVK::ENGINE_AXIS_THROTTLE));
      }
    }
  };
  forEachControlPress(controls, EC_INTERCONNECT_PROP, [&] { toggle(TVK::ENGINE_AXIS_PROP_PITCH); });
  forEachControlPress(controls, EC_INTERCONNECT_TURBO, [&] { toggle(TVK::ENGINE_AXIS_TURBO_SUPERCHARGER); });
  // On the interconnect types the turbo-supercharger's lock state is copied into the engine
  // records on every call, pressed or not, because the lock may engage later than the switch.
  if (!isInterconnectType(m_planeType))
    return;
  for (int engine = 1; engine <= bank.m_iEngines; ++engine)
  {
    const SInterconnectLockerData& turbo = bank.getAxis(engine, TVK::ENGINE_AXIS_TURBO_SUPERCHARGER).m_LockerData;
    m_Engines[engine - 1].m_bInterconnectSwitch = turbo.m_bSwitch;
    m_Engines[engine - 1].m_bInterconnectEngaged = turbo.m_bEngaged;
  }
}

// Gives the pilot each engine's lever values in one call, together with a flag for every axis that
// tells whether it is held by an engaged interconnect.
void CPlane::leversToPilot()
{
  const bool interconnect = isInterconnectType(m_planeType);
  // The bank has a fixed number of sets, so the loop also stops at MAX_ENGINES.
  for (int engine = 1; engine <= m_nEngines && engine <= IEAC_controllersBank::MAX_ENGINES; ++engine)
  {
    if (!hasEngine(engine))
      continue;
    double values[IEAC_controllersBank::AXES];
    bool locked[IEAC_controllersBank::AXES];
    for (int axis = 0; axis < IEAC_controllersBank::AXES; ++axis)
    {
      // Only the turbo-supercharger and propeller pitch axes of the interconnect types can be
      // reported as locked; for the rest the flag is false whatever the locker data says.
      const bool lockable = interconnect && (axis == TVK::ENGINE_AXIS_TURBO_SUPERCHARGER ||
                                             axis == TVK::ENGINE_AXIS_PROP_PITCH);
      // The bank's getResult, read here: this runs for every lever every step.
      const SInputAxisData& lever = m_ControllersBank.getAxis(engine, axis);
      locked[axis] = lockable && lever.m_LockerData.m_bEngaged;
      // A lever without a controller sends 0.
      values[axis] = lever.m_pController ? lever.m_pController->getResult(lever) : 0.0;
    }
    m_pPilot->setEngineAxisSignals(engine, values, locked);
  }
}

// Follows each engine through its start: 0 waits for a start mode, 1 waits until the mode is off
// and the engine runs, 2 hands over the levers and returns to 0. An engine moves on by at most one
// state per call, so the hand-over comes one call after the start has ended.
void CPlane::checkEnginesStartUpStatus()
{
  if (!m_pAeroplane)
  {
    reportMultiEnginesAssert(__LINE__);
    return;
  }
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
  {
    TVK::CEngine* engine = m_Engines[i].m_pEngine;
    if (!engine)
      continue;
    const unsigned mode = engine->getPointerToAECS()->getStartMode();
    std::uint8_t& status = m_EngineStartUp[i];
    if (status == 0)
    {
      if (mode >= 1 && mode <= LAST_START_MODE)
        status = 1;
    }
    else if (status == 1)
    {
      // Both conditions are needed: if the start mode ends while the engine is not running, the
      // status stays at 1 and a later successful start completes it.
      if (mode == TVK::CAECS::START_MODE_OFF && engine->getState())
        status = 2;
    }
    else if (status == 2)
    {
      // The started engine takes over the mean levers of the selected engines already running.
      if (isEngineSelected(i + 1))
      {
        double sums[IEAC_controllersBank::AXES] = {};
        int running = 0;
        for (int j = 0; j < m_nEngines && j < MAX_ENGINES; ++j)
        {
          const TVK::CEngine* other = m_Engines[j].m_pEngine;
          // The mean leaves out the engine itself, engines still starting or not running, and
          // engines that are not selected.
          if (j == i || !other || other->getPointerToAECS()->getStartMode() != TVK::CAECS::START_MODE_OFF ||
              !other->getState() || !isEngineSelected(j + 1))
            continue;
          for (int axis = 0; axis < IEAC_controllersBank::AXES; ++axis)
            sums[axis] += m_ControllersBank.getResult(j + 1, axis);
          ++running;
        }
        // With two running engines at 0.6 and 0.8 the new one gets 0.7 on that axis. With none
        // running the loop is skipped, which avoids a division by zero and leaves the engine's own
        // commands as they are.
        for (int axis = 0; running > 0 && axis < IEAC_controllersBank::AXES; ++axis)
          engine->reSetEngineAxisCommand(axis, sums[axis] / running);
      }
      // Cleared for an engine that is not selected too, so the hand-over is considered once per
      // start.
      status = 0;
    }
    else
      reportMultiEnginesAssert(__LINE__);
  }
}

// Passes -1, 0 or 1 to every selected engine; a negative answer is reported, and the remaining
// engines still get the command.
void CPlane::setPropsPitchDirectControl(int direction)
{
  forSelectedEngines([this, direction](int engine) {
    if (m_pPilot->setPropPitchDirectControl(engine, direction) < 0)
      TVK::CDebugInfo::errorMessage(ENGINE_CONTROLS_ASSERT_LEVEL, 1, 1, __LINE__, "SimulationSystem::CPlane::setPropsPitchDirectControl",
                                    "ASSERTE!");
  });
}

// The direction is -1 to close, 0 to stop and 1 to open, as directionOf gives it for the common
// oil pair.
void CPlane::setOilRadiatorsDirectControl(int direction)
{
  forSelectedEngines([this, direction](int engine) {
    if (m_pPilot->setOilRadiatorDirectControl(engine, direction) < 0)
      TVK::CDebugInfo::errorMessage(ENGINE_CONTROLS_ASSERT_LEVEL, 1, 1, __LINE__,
                                    "SimulationSystem::CPlane::setOilRadiatorsDirectControl", "ASSERTE!");
  });
}

// Handles the common water pair in the same way, including the report for a negative answer.
void CPlane::setWaterRadiatorsDirectControl(int direction)
{
  forSelectedEngines([this, direction](int engine) {
    if (m_pPilot->setWaterRadiatorDirectControl(engine, direction) < 0)
      TVK::CDebugInfo::errorMessage(ENGINE_CONTROLS_ASSERT_LEVEL, 1, 1, __LINE__,
                                    "SimulationSystem::CPlane::setWaterRadiatorsDirectControl", "ASSERTE!");
  });
}

// A number outside 1 to m_nEngines is reported as an error, while a number in range whose engine
// is absent just gives false.
bool CPlane::isEngineExist(int engine) const
{
  if (engine < 1 || engine > m_nEngines)
  {
    TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::isEngineExist",
                                  "The number of Engine is out of range: [1...%i]! numEngine = %i\nAirplane model name: \"%s\"",
                                  m_nEngines, engine, getModelName());
    return false;
  }
  return hasEngine(engine);
}

// Sets the movement values of the levers. The throttles are compared on each call and written only
// when a value has changed; the propeller pitch and the interlocks depend on the aircraft type and
// are set once.
void CPlane::checkInputAxesSettings()
{
  IEAC_controllersBank& bank = m_ControllersBank;
  double largest = MIN_THROTTLE_MOVEMENT;
  for (int i = 0; i < m_nEngines; ++i)
  {
    const TVK::CEngine* engine = m_Engines[i].m_pEngine;
    if (!engine)
      continue;
    const double movement = std::max(throttleMovementValue(*engine->getPointerToAECS()), MIN_THROTTLE_MOVEMENT);
    largest = std::max(largest, movement);
    // The bank has no set for such an engine, so it must be skipped before getAxis; its movement
    // has already counted towards the largest.
    if (i >= IEAC_controllersBank::MAX_ENGINES)
    {
      TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::checkInputAxesSettings",
                                    "Only max 4 engines are supported here!");
      continue;
    }
    SInputAxisData& throttle = bank.getAxis(i + 1, TVK::ENGINE_AXIS_THROTTLE);
    if (movement != throttle.m_dRate)
    {
      throttle.m_dRate = movement;
      // The throttle controls of the engines follow the common one: engine 1 has 53 and engine 2
      // has 54. With the least movement of 2.0 the second value is limited to 1.0.
      setControlValue(engineControl(EC_ALL_THROTTLES + 1, i + 1), movement, std::min(movement, 1.0), CURVE_THIRD);
    }
  }
  // The common lever takes the largest movement among the engines, and at least
  // MIN_THROTTLE_MOVEMENT.
  SInputAxisData& common = bank.getAxis(0, TVK::ENGINE_AXIS_THROTTLE);
  if (largest != common.m_dRate)
  {
    common.m_dRate = largest;
    setControlValue(EC_ALL_THROTTLES, largest, std::min(largest, 1.0), CURVE_THIRD);
  }
  if (m_bInputAxesSettingsDone)
    return;
  if (std::find(std::begin(PITCH_RATE_TYPES), std::end(PITCH_RATE_TYPES), m_planeType) != std::end(PITCH_RATE_TYPES))
    for (int set = 0; set <= bank.m_iEngines; ++set)
    {
      // Adding the set number to the common control's id gives the engine's own: set 0 is the
      // common lever, set 1 the first engine.
      setControlValue(IEAC_controllersBank::COMMON_CONTROLS[TVK::ENGINE_AXIS_PROP_PITCH] + set, PITCH_RATE,
                      PITCH_CURVE_SECOND, CURVE_THIRD);
      bank.getAxis(set, TVK::ENGINE_AXIS_PROP_PITCH).m_dRate = PITCH_RATE;
    }
  // Type 29's mixtures and type 30's inlet cowls follow the common lever.
  const int lockedAxis = m_planeType == 29 ? TVK::ENGINE_AXIS_MIXTURE
                         : m_planeType == 30 ? TVK::ENGINE_AXIS_IN_COWL_SHUTTER
                                             : -1;
  // -1 stands for a type without such a lock and must be ruled out before the cast, which would
  // turn it into 255.
  if (lockedAxis >= 0)
    bank.engageInterlocks(std::uint8_t(lockedAxis));
  m_bInputAxesSettingsDone = true;
}

// LEAST (waits for response curves that take a movement value): the input library's curves are
// fixed point lists, so the values change nothing.
void CPlane::setControlValue(std::int32_t, double, double, double) {}
} // namespace SimulationSystem
