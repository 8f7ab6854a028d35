// The pilot controls step: the stick, pedals, trimmers and cockpit switches handed to the
// flight-model pilot once a step, in their order, and the orders to the gunners.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/Airfield.h"
#include "mission/MissionHost.h"
#include "objects/CrewMember.h"
#include "objects/GameObjectTypes.h"

#include <iterator>

namespace SimulationSystem
{
namespace
{
constexpr std::uint8_t CONTROL_AI = 1;
constexpr std::uint8_t CONTROL_PLAYER = 2;
// Compared for exact equality: at any other level the canopy follows the button presses.
constexpr double FULL_CABIN_OXYGEN = 1.0;
// While the flight model settles under a player the stick stays with the pilot's own signal.
constexpr double SETTLING_TIME = 3.0;

constexpr std::int32_t CTRL_AIR_START = 0;
constexpr std::int32_t CTRL_TURN_LEFT = 1;
constexpr std::int32_t CTRL_TURN_RIGHT = 2;
constexpr std::int32_t CTRL_YAW = 3;
constexpr std::int32_t CTRL_PITCH = 4;
constexpr std::int32_t CTRL_ROLL = 5;
constexpr std::int32_t CTRL_CENTRE_RUDDER = 6;
constexpr std::int32_t CTRL_YAW_TRIM = 7;
constexpr std::int32_t CTRL_PITCH_TRIM = 8;
constexpr std::int32_t CTRL_ROLL_TRIM = 9;
// The trimmer pairs are named by their first button only; the second is the next number, so this
// one uses 10 and 11.
constexpr std::int32_t CTRL_YAW_TRIM_LEFT = 10;
constexpr std::int32_t CTRL_PITCH_TRIM_UP = 12;
constexpr std::int32_t CTRL_ROLL_TRIM_LEFT = 14;
constexpr std::int32_t CTRL_TRIMMERS_RESET = 16;
constexpr std::int32_t CTRL_DIVE_SYSTEM = 20;
constexpr std::int32_t CTRL_AIR_BRAKES = 21;
constexpr std::int32_t CTRL_CANOPY = 159;
constexpr std::int32_t CTRL_REMOVE_CANOPY = 160;
// A second button for the same command; a press of either one is enough.
constexpr std::int32_t CTRL_REMOVE_CANOPY_OTHER = 285;
constexpr std::int32_t CTRL_ALTIMETER = 163;
constexpr std::int32_t CTRL_CONTACT_UP = 164;
constexpr std::int32_t CTRL_CONTACT_DOWN = 165;
constexpr std::int32_t CTRL_RADIO_CHANNEL = 170;
constexpr std::int32_t CTRL_RADIO_UP = 171;
constexpr std::int32_t CTRL_RADIO_DOWN = 172;
constexpr std::int32_t CTRL_ATTACK_SIREN = 190;
constexpr std::int32_t CTRL_REFUEL_REQUEST = 246;
constexpr std::int32_t CTRL_REARM_REQUEST = 247;
constexpr std::int32_t CTRL_DAMAGE_TEST_EVENT = 249;
constexpr std::int32_t CTRL_TEST_COMMAND = 255;

// The air-brake button is the dive system's on type 4 in the weapon mode that fits it.
constexpr int DIVE_BRAKE_TYPE = 4;
constexpr std::int32_t DIVE_BRAKE_MODE_BIT = 0x20;
// Gunner orders on this type also set the cockpit's order lamp.
constexpr int GUNNER_LAMP_TYPE = 27;
constexpr std::int32_t RADIO_CHANNEL_KIND = 4;

// One order to the gunners and its side effects. A null radio name sends no radio message, and a
// lamp of -1 leaves the lamp as it is.
struct SGunnerOrder
{
  std::int32_t m_iControl;
  std::int32_t m_iCode;
  const char* m_sRadio;
  int m_iLamp;
};

constexpr SGunnerOrder GUNNER_ORDERS[] = {
  {268, 10001, "tp_gun_fireatwill", 2}, {267, 10000, "tp_gun_ceasefire", 0}, {274, 10008, nullptr, -1},
  {275, 10009, "tp_gun_retfire", 1},    {269, 10002, nullptr, -1},           {270, 10003, "tp_gun_gndfire", -1},
  {271, 10004, "tp_gun_rngshort", -1},  {272, 10005, "tp_gun_rnglong", -1},  {273, 10006, "tp_gun_rngmed", -1},
};

// True only on the step where the button goes down; a button held since the step before gives
// false.
bool justPressed(std::uint8_t state)
{
  return (state & inputinterface::BS_DOWN) && !(state & inputinterface::BS_WAS_DOWN);
}

// The value a pair code asks for: release, first, second; the hold code changes nothing.
template <class F>
void onPair(std::int32_t code, int release, int first, int second, F&& set)
{
  if (code == CP_STOP)
    set(release);
  else if (code == CP_FIRST)
    set(first);
  else if (code == CP_SECOND)
    set(second);
}
} // namespace

// Runs one step of the pilot's controls in a fixed order: flight controls first, then engines,
// gear and brakes, canopy, lights, weapons, fuel and requests to the ground crew, with the
// gunners' orders near the end. Without a pilot, with control mode 0 or with an unconscious pilot
// the controls are released once and nothing else runs.
void CPlane::pilotControlsStep(double dt)
{
  TVK::CPilot* pilot = m_pPilot;
  const ICrewMember* figure = getPilotBot();
  // Passed on before the test below, which asks the flight-model pilot whether he is conscious;
  // the other way round it would act on the state of the step before.
  if (pilot && m_Release.m_uPilotControlMode != 0 && figure)
    pilot->setLossOfConsciousness(figure->getLossOfConsciousness());
  if (!pilot || m_Release.m_uPilotControlMode == 0 || (figure && pilot->isLOC()))
  {
    // Once as the controls go: nothing presses them again meanwhile, and a release at every step
    // would wipe the contact pushes the world's collision pass gathered for this step before it.
    if (!m_bControlsReleased)
      releaseControls();
    m_bControlsReleased = true;
    return;
  }
  // Rearms the release, so the next loss of control lets go of the controls again.
  m_bControlsReleased = false;
  // One view of the controls serves the whole step and is handed to the parts below.
  const CPilotControls controls(*this);
  if (!controls.getController())
    return;
  checkInputAxesSettings();
  flightControlsStep(dt, controls);
  multiEnginesControl(dt, controls);
  gearFlapsAndBrakesControl(controls);
  // Under AI control the canopy is opened without a button. The call is a switch, so the open
  // command is tested first; without that test it would be repeated at every step.
  if (m_Release.m_uPilotControlMode == CONTROL_AI && m_Comfort.getCabinOxygenLevel() == FULL_CABIN_OXYGEN && m_pAeroplane &&
      !m_pAeroplane->getOpenCanopyCommand())
    pilot->switchCanopyCommand();
  else
    forEachControlPress(controls, CTRL_CANOPY, [pilot] { pilot->switchCanopyCommand(); });
  // Refused while a repair phase is running.
  if ((justPressed(controls.byte(CTRL_REMOVE_CANOPY)) || justPressed(controls.byte(CTRL_REMOVE_CANOPY_OTHER))) &&
      m_Maintenance.m_RepairPhase == 0)
    pilot->removeCanopyCommand();
  lightsControl(controls);
  if (m_bPlayerAboard)
  {
    forEachControlPress(controls, CTRL_RADIO_CHANNEL, [pilot] { pilot->switchRadioChannelCommand(); });
    // The down button comes first in the pair, so down gives 255, up gives 1 and letting go gives
    // 0. The contact altitude below uses the same values.
    onPair(controls.pair(CTRL_RADIO_DOWN, CTRL_RADIO_UP), 0, 255, 1,
           [pilot](int c) { pilot->setRadioReceiverVolumeCommand(c); });
    forEachControlPress(controls, CTRL_ALTIMETER, [this] { altimeterControlFindAirfield(); });
    onPair(controls.pair(CTRL_CONTACT_DOWN, CTRL_CONTACT_UP), 0, 255, 1,
           [pilot](int c) { pilot->setContactAltitude(c); });
  }
  gunsMove(controls);
  gunsightControl(controls);
  bombsControl(controls);
  rocketsControl(controls);
  forEachControlPress(controls, CTRL_ATTACK_SIREN, [pilot] { pilot->switchAttackSirenCommand(); });
  fuelControlsStep(controls);
  SMaintenanceState& maintenance = m_Maintenance;
  // Each press flips the request, so a second press withdraws it; rearming works the same way.
  forEachControlPress(controls, CTRL_REFUEL_REQUEST,
                      [&maintenance] { maintenance.m_bRefuelRequested = !maintenance.m_bRefuelRequested; });
  forEachControlPress(controls, CTRL_REARM_REQUEST,
                      [&maintenance] { maintenance.m_bRearmRequested = !maintenance.m_bRearmRequested; });
  gunnerOrdersStep(controls);
  if (m_bPlayerAboard)
    FOR_TEST_switchDMAnimationTestMode(controls);
}

// For callers without a view of the controls: makes one for this call and runs the same step.
void CPlane::flightControlsStep(double dt)
{
  flightControlsStep(dt, CPilotControls(*this));
}

// Turns the stick, trimmers and direction buttons into the pilot's signals, and runs the force
// feedback between the stick and the trimmers.
void CPlane::flightControlsStep(double dt, const CPilotControls& controls)
{
  TVK::CPilot* pilot = m_pPilot;
  // Needed although pilotControlsStep has tested the pilot, since the shorter overload comes here
  // directly.
  if (!pilot)
    return;
  // This switch also counts as assistance in FFB_update, which runs later in the same step and so
  // sees the new state at once.
  forEachControlPress(controls, CTRL_AIR_START, [pilot] {
    pilot->setSwitch(TVK::PILOT_SWITCH_AIR_START, !pilot->getSwitch(TVK::PILOT_SWITCH_AIR_START));
  });
  // The pair also has a hold code, which falls to the default and leaves the last turn order
  // standing.
  switch (controls.pair(CTRL_TURN_LEFT, CTRL_TURN_RIGHT))
  {
  case CP_STOP:
    pilot->ahead();
    break;
  case CP_FIRST:
    pilot->turnLeft();
    break;
  case CP_SECOND:
    pilot->turnRight();
    break;
  default:
    break;
  }
  // Takes the release as well as the press, unlike the air brakes below, which act on presses
  // only.
  replayControl(controls, CTRL_DIVE_SYSTEM, [pilot](bool pressed) { pilot->diveSystemCommand(pressed); });
  if (!(m_planeType == DIVE_BRAKE_TYPE && (m_iWeaponMode & DIVE_BRAKE_MODE_BIT)))
    forEachControlPress(controls, CTRL_AIR_BRAKES, [pilot] { pilot->switchAirBrakesCommand(); });
  // When the direction is commanded from elsewhere, all that follows is skipped: stick, force
  // feedback, trimmers and stabilizer.
  if (commandedDirectionControl())
    return;
  // The wait applies only with a player aboard and includes the third second itself. Force
  // feedback and trimmers below are not held back by it.
  if (!(m_bPlayerAboard && m_dFlightModelTime <= SETTLING_TIME))
  {
    // These pointers are needed only for writing back and may be null; reading goes through the
    // axis call instead.
    inputinterface::ControlValue<double>* yaw = controls.axisControl(CTRL_YAW);
    inputinterface::ControlValue<double>* pitch = controls.axisControl(CTRL_PITCH);
    inputinterface::ControlValue<double>* roll = controls.axisControl(CTRL_ROLL);
    // A signal the pilot set himself goes back into the stick; else the stick drives the pilot.
    if (pilot->isYawControlReSet())
    {
      if (yaw)
        yaw->setValue(pilot->getYawSignal());
    }
    else
      pilot->setYawSignal(controls.axis(CTRL_YAW));
    if (pilot->isPitchControlReSet())
    {
      // Pitch and roll have opposite signs in the stick and in the pilot, so both directions
      // negate. A pilot signal of 0.3 is stored as -0.3 and read back as 0.3 later; dropping one
      // of the signs would reverse the control at the handover. Yaw has the same sign on both
      // sides.
      if (pitch)
        pitch->setValue(-pilot->getPitchSignal());
    }
    else
      pilot->setPitchSignal(-controls.axis(CTRL_PITCH));
    if (pilot->isRollControlReSet())
    {
      if (roll)
        roll->setValue(-pilot->getRollSignal());
    }
    else
      pilot->setRollSignal(-controls.axis(CTRL_ROLL));
  }
  // Comes after the yaw axis was read, so the centred value reaches the pilot at a later step's
  // reading.
  if (justPressed(controls.byte(CTRL_CENTRE_RUDDER)))
    setControlValueDouble(CTRL_YAW, 0.0);
  if (m_bPlayerAboard)
    FFB_update(dt);
  else
    FFB_reset();
  checkReSetTrimmersControl(false, controls);
  pilot->setYawTrimmerSignal(controls.axis(CTRL_YAW_TRIM));
  // The trimmer axes follow the signs of the stick: pitch and roll negated, yaw as it is.
  pilot->setPitchTrimmerSignal(-controls.axis(CTRL_PITCH_TRIM));
  pilot->setRollTrimmerSignal(-controls.axis(CTRL_ROLL_TRIM));
  if (justPressed(controls.byte(CTRL_TRIMMERS_RESET)))
    pilot->trimmersResetCommand();
  onPair(controls.pair(CTRL_YAW_TRIM_LEFT, CTRL_YAW_TRIM_LEFT + 1), 0, -1, 1,
         [pilot](int c) { pilot->setYawTrimmerCommand(c); });
  onPair(controls.pair(CTRL_PITCH_TRIM_UP, CTRL_PITCH_TRIM_UP + 1), 0, -1, 1,
         [pilot](int c) { pilot->setPitchTrimmerCommand(c); });
  // The roll buttons act the other way round.
  onPair(controls.pair(CTRL_ROLL_TRIM_LEFT, CTRL_ROLL_TRIM_LEFT + 1), 0, 1, -1,
         [pilot](int c) { pilot->setRollTrimmerCommand(c); });
  adjustableStabilizerControl(controls);
}

void CPlane::fuelControlsStep(const CPilotControls& controls)
{
  TVK::CPilot* pilot = m_pPilot;
  if (!pilot)
    return;
  using TCommand = int (TVK::CPilot::*)();
  // Pairs a control number with the pilot's command for it, so a further fuel button needs only a
  // new row here.
  static constexpr std::pair<std::int32_t, TCommand> COMMANDS[] = {
    {173, &TVK::CPilot::selectFuelSelectorCommand}, {174, &TVK::CPilot::turnFuelSelectorCommand},
    {175, &TVK::CPilot::selectFuelPumpCommand},     {176, &TVK::CPilot::switchFuelPumpCommand},
    {177, &TVK::CPilot::fuelDumpingCommand},        {178, &TVK::CPilot::jettisonFuelTankCommand},
    {179, &TVK::CPilot::switchFuelIndicatorCommand},
  };
  for (const auto& [control, command] : COMMANDS)
    forEachControlPress(controls, control, [pilot, command = command] { (pilot->*command)(); });
}

// Goes through the whole table, so several orders pressed in one step are all sent, in the order
// of the rows and not of their control numbers.
void CPlane::gunnerOrdersStep(const CPilotControls& controls)
{
  // Stays null for other plane types, which switches off the lamp part of the loop.
  TVK::CCockpitInstruments* lamp =
    m_planeType == GUNNER_LAMP_TYPE && m_pAeroplane ? m_pAeroplane->getPointerToCockpitInstruments() : nullptr;
  for (const SGunnerOrder& order : GUNNER_ORDERS)
  {
    if (!justPressed(controls.byte(order.m_iControl)))
      continue;
    // The order itself goes out first and does not depend on a radio phrase or a mission host.
    sendGunnerOrder(order.m_iCode);
    // The world's mission host only for an order given: the cast costs more than the rest of the pass.
    if (auto* host = order.m_sRadio ? dynamic_cast<IMissionHost*>(getWorld()) : nullptr)
      host->sendRadioMessage(order.m_sRadio, getId(), -1, nullptr, RADIO_CHANNEL_KIND, -1, nullptr, false);
    if (lamp && order.m_iLamp >= 0)
      lamp->gunnerOrder(order.m_iLamp);
  }
}

// Looks for the nearest airfield that is not an enemy's and hands its height to the pilot's
// altimeter command. Neutral fields count too, since only enemies are left out.
void CPlane::altimeterControlFindAirfield()
{
  const MissionManagerSpace::MissionManager* manager = getWorld() ? getWorld()->getMissionManager() : nullptr;
  const MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  auto* host = dynamic_cast<IMissionHost*>(getWorld());
  // The mission decides who is an enemy and the host supplies the bodies, so without either one
  // the altimeter is left alone.
  if (!mission || !host || !m_pPilot)
    return;
  const Vec3d own = getWorldPosition();
  const std::int32_t country = getAttr().m_CountryID;
  const CPhysicsBody* nearest = nullptr;
  double best = 0.0;
  for (CPhysicsBody* body : host->getBodies())
  {
    if (!body)
    {
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::altimeterControlFindAirfield",
                                    "ASSERTE!");
      continue;
    }
    if (body->getGameObjectType() != GOT_AIRFIELD || !dynamic_cast<CAirfield*>(body) ||
        mission->areEnemies(country, body->getAttr().m_CountryID))
      continue;
    const Vec3d d = body->getWorldPosition() - own;
    // Squared distances are enough for comparing and spare the root: a field 3000 away on one axis
    // and 4000 on another gives 25,000,000. The height difference counts as well.
    const double squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // The first field found is taken whatever its distance; at equal distance the earlier one
    // stays.
    if (!nearest || squared < best)
    {
      nearest = body;
      best = squared;
    }
  }
  // The command is given even when no field was found, then with a height of 0.
  m_pPilot->switchAltimeterPressureCommand(nearest ? nearest->getWorldPosition()[1] : 0.0);
}

void CPlane::FOR_TEST_switchDMAnimationTestMode(const CPilotControls& controls)
{
  if (!m_pAeroplane || !(m_pAeroplane->getPointerToASS() || m_pAeroplane->getPointerToWW1ASS()))
    return;
  forEachControlPress(controls, CTRL_TEST_COMMAND, [] {
    TVK::CTestMods::instance()->switchTestCommand();
    TVK::CTestMods::instance()->readConfigFiles();
  });
  // The event follows the button down and up, while the toggled state flips on the press only and
  // is kept for the next one.
  replayControl(controls, CTRL_DAMAGE_TEST_EVENT, [this](bool pressed) {
    m_DamageTest.m_bEvent = pressed;
    if (pressed)
    {
      m_DamageTest.m_bToggled = !m_DamageTest.m_bToggled;
      m_pAeroplane->FOR_TEST_setEvent(true);
      m_pAeroplane->FOR_TEST_setEvent_toggled(m_DamageTest.m_bToggled);
    }
    else
      m_pAeroplane->FOR_TEST_setEvent(false);
  });
}

void CPlane::setControlValueDouble(std::int32_t control, double value)
{
  // A control without such an axis gives null, and the value is then dropped silently.
  if (inputinterface::ControlValue<double>* axis = CPilotControls(*this).axisControl(control))
    axis->setValue(value);
}
} // namespace SimulationSystem
