// The crew's comfort and the cockpit's small devices: sirens, radio, anti-g suit, oxygen, goggles,
// mask, canopy and the blinker; and the two multi-engine control-event handlers.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Impeller.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "mission/GameChat.h"
#include "mission/MissionHost.h"
#include "objects/CrewMember.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
// Steps the crew's protective gear and the cockpit's small devices, and publishes their states as
// command values and bits. updateCrewComfort is the per-step entry for sirens, radio, anti-g suit,
// oxygen, goggles, mask and canopy, while updateBlinker is a separate step. Several devices share
// the CMD_ENGINE_STATE word, each through its own bit. Sirens read impeller pointers cached by
// initSirens, so that must run before updateSirens has any effect. The two handlers at the end
// turn control presses into pilot actions on the selected engines.
constexpr std::int32_t CMD_SIRENS[2] = {2058, 2059};
constexpr std::uint32_t SIREN_BITS[2] = {0x800, 0x1000};
constexpr std::uint32_t OXYGEN_SUPPLY_BIT = 0x2000;
constexpr std::uint32_t BLINKER_BIT = 0x8000;
constexpr std::int32_t CMD_CALL_SIGN = 20003;
constexpr std::int32_t CMD_CALL_NUMBER = 20004;
constexpr std::int32_t CMD_CALL_VALUE = 20005;
constexpr std::int32_t CMD_WEAR = 20012;
constexpr double SIREN_ON_RPM = 3.0;
constexpr double SIREN_OFF_RPM = 2.0;
constexpr double SIREN_WAIL_PERIOD = 1.0 / 35.0;
constexpr double SIREN_LEVEL_RATE = 130.0;
constexpr std::int32_t RADIO_OFF = -1;
constexpr std::int32_t RADIO_CHANNELS[2] = {101, 201};

// The bit serves as both value and mask, so devices sharing one command word each address only
// their own bit.
void setBit(CPhysicsBody& body, std::int32_t command, std::uint32_t bit, bool on, std::uint16_t flags)
{
  body.setCommandBits(command, on ? bit : 0u, bit, flags);
}
} // namespace

void CPlane::updateCrewComfort(double dt)
{
  updateSirens(dt);
  radioEquipmentSimulate();
  if (m_bAntiGSuitSupport && m_pAeroplane)
    m_Comfort.stepAntiGSuit(m_pAeroplane->m_dNy, dt);
  setBit(*this, CMD_ENGINE_STATE, OXYGEN_SUPPLY_BIT, isOxygenSupplied(), 2);
  m_Comfort.stepCabinOxygen(getCabinOxygen() > 0.0f, dt);
  updateGoggles(dt);
  updateOxygenMask(dt);
  updateCrewArmor(dt);
  if (m_pAeroplane)
    setCanopyState(float(m_pAeroplane->getOpenCockpit()));
}

// The impeller pointers are cached, so this has to run again whenever m_pAeroplane is replaced.
// Without an aeroplane they become null, and updateSirens skips those sirens.
void CPlane::initSirens()
{
  for (int i = 0; i < SAeroplaneFragment::SIRENS; ++i)
    m_fragmentState.m_Sirens[i].m_pImpeller = m_pAeroplane ? m_pAeroplane->getPointerToImpeller(i) : nullptr;
}

void CPlane::updateSirens(double dt)
{
  for (int i = 0; i < SAeroplaneFragment::SIRENS; ++i)
  {
    SAeroplaneFragment::SSiren& siren = m_fragmentState.m_Sirens[i];
    if (!siren.m_pImpeller)
      continue;
    const TVK::CImpeller& impeller = *siren.m_pImpeller;
    const double rpm = impeller.getRPM();
    siren.m_dRotationSpeed = rpm;
    // Separate on and off thresholds stop the sound flickering near the limit: at 2.5 rpm the
    // siren keeps whatever state it had.
    if (rpm > SIREN_ON_RPM)
      siren.m_bSound = 1;
    else if (rpm < SIREN_OFF_RPM)
      siren.m_bSound = 0;
    const int blades = impeller.getBladesCount();
    if (blades > 0)
    {
      siren.m_dPhase += rpm / (blades * TVK::g_RotationSpeedToRPM * 2.0 * TVK::g_Pi) * dt;
      // Dropping the whole part keeps the phase in [0, 1).
      siren.m_dPhase -= std::floor(siren.m_dPhase);
    }
    siren.m_dTimer = std::fmod(siren.m_dTimer + dt, SIREN_WAIL_PERIOD);
    const double lower = impeller.getLowerThreshold();
    const double upper = impeller.getUpperThreshold();
    // Between the thresholds the wail is pulsed, its share of each period growing linearly with
    // rpm. With lower 100, upper 200 and rpm 150 the left side is 50 / 35 / 100 = 1/70, so it
    // wails for the first half of the 1/35 period. Testing rpm >= upper first also means the
    // division is reached only when upper exceeds lower.
    const bool wails = rpm >= upper || (rpm > lower && (rpm - lower) / 35.0 / (upper - lower) > siren.m_dTimer);
    siren.m_dWail = wails ? 0.5 : 0.0;
    siren.m_dLevel = TVK::CMathematics::limitValue(rpm / TVK::g_RotationSpeedToRPM / SIREN_LEVEL_RATE, 0.0, 1.0);
    setBit(*this, CMD_ENGINE_STATE, SIREN_BITS[i], siren.m_bSound != 0, 2);
    setCommand(CMD_SIRENS[i], float(rpm + crtRandom() / 32767.0), 17);
  }
}

void CPlane::updateGoggles(double dt)
{
  // A replica without network goggles leaves both the goggles state and its command bit as they
  // are.
  if (isNetworkReplica() && !m_Comfort.isNetGogglesEnabled())
    return;
  m_Comfort.stepGoggles(checkReasonToPutOnProtectiveGlasses(), dt);
  setBit(*this, CMD_WEAR, 0x01, m_Comfort.isGogglesOn(), 0);
}

void CPlane::updateOxygenMask(double dt)
{
  m_Comfort.stepOxygenMask(dt);
  setBit(*this, CMD_WEAR, 0x02, m_Comfort.isOxygenMaskOn(), 0);
}

void CPlane::updateBlinker(double dt)
{
  // A replica takes the blinker from the shared state word instead of stepping its own timer. The
  // zero initial value makes it read as off if no value is delivered.
  if (isNetworkReplica())
  {
    std::int32_t state = 0;
    getCommandValue(CMD_ENGINE_STATE, &state);
    m_Comfort.setBlinker((std::uint32_t(state) & BLINKER_BIT) != 0);
    return;
  }
  m_Comfort.stepBlinker(dt);
  setBit(*this, CMD_ENGINE_STATE, BLINKER_BIT, m_Comfort.isBlinkerOn(), 2);
}

void CPlane::radioEquipmentSimulate()
{
  // The call sign and number are published before the early returns below, so they go out even
  // with no player aboard.
  setCommandI(CMD_CALL_SIGN, std::uint32_t(m_Options.m_iCallSign), 2);
  setCommandI(CMD_CALL_NUMBER, std::uint32_t(m_Options.m_iCallNumber), 2);
  if (!isNetworkReplica())
    setCommandI(CMD_CALL_VALUE, 0, 2);
  auto* host = dynamic_cast<IMissionHost*>(getWorld());
  CGameChat* chat = host ? host->getChatObject() : nullptr;
  const ICrewMember* bot = getPilotBot();
  if (!m_pAeroplane || !m_bPlayerAboard || !chat || !bot || bot->getHealth() < 0.01f)
    return;
  TVK::CCockpitInstruments* instruments = m_pAeroplane->getPointerToCockpitInstruments();
  if (!instruments)
    return;
  TVK::CRadioReceiver* radio = instruments->getPointerToRadioReceiver();
  // The country is the default channel and stays in force when the aeroplane has no radio
  // receiver.
  std::int32_t channel = getAttr().m_CountryID;
  // Being inaudible or at zero volume only silences the channel; m_bRadioOn keeps its value,
  // unlike in the switched-off branch.
  if (!isRadioAudible() || (radio && radio->getRadioReceiverVolumeControl() <= 0.0))
    channel = RADIO_OFF;
  else if (radio && !radio->isOn())
  {
    channel = RADIO_OFF;
    chat->m_bRadioOn = false;
  }
  else if (radio)
  {
    chat->m_bRadioOn = true;
    const int selector = radio->getSelector();
    // Selector 1 gives channel 101 and 2 gives 201; position 3 counts as radio off.
    if (selector == 1 || selector == 2)
      channel = RADIO_CHANNELS[selector - 1];
    else if (selector == 3)
    {
      channel = RADIO_OFF;
      chat->m_bRadioOn = false;
    }
    else
    {
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::radioEquipmentSimulate",
                                    "ASSERTE!");
      channel = 0;
    }
  }
  chat->setLocalCountry(channel);
}

// Engine numbers start at 1 here, while m_Engines is indexed from 0.
bool CPlane::isEngineSelected(int engine) const
{
  return hasEngine(engine) && m_ControllersBank.isSelected(engine);
}

void CPlane::switchPropPitchModeHandler(std::int32_t control)
{
  forEachControlPress(*this, control, [this] {
    bool found = false;
    // One governed airscrew on any engine, selected or not, is enough to accept the press; the
    // switching itself then touches only the selected engines.
    for (int engine = 1; engine <= m_nEngines && !found; ++engine)
      found = m_Engines[engine - 1].m_pAirscrew && m_Engines[engine - 1].m_pAirscrew->getPitch().m_bGovernor;
    if (!found)
      return;
    // The stand-in flight model governs the pitch through the pilot's switch alone.
    if (m_abAssistOptions[5])
      setPilotSwitch(TVK::PILOT_SWITCH_AUTO_MIX, false);
    for (int engine = 1; m_pPilot && engine <= m_nEngines; ++engine)
      if (isEngineSelected(engine))
        m_pPilot->switchPropPitchControlMode(engine);
  });
}

void CPlane::startStopEnginesHandler(std::int32_t control)
{
  forEachControlPress(*this, control, [this] {
    if (!m_pPilot)
      return;
    // The decision is made over all selected engines before acting, so they all get the same
    // command: with engine 1 running and 2 stopped, both are told to stop. Ignition on or a
    // nonzero start mode also counts as running, so a press during start-up cancels it.
    bool anyRuns = false;
    for (int engine = 1; engine <= m_nEngines; ++engine)
    {
      if (!isEngineSelected(engine))
        continue;
      const SPlaneEngine& record = m_Engines[engine - 1];
      anyRuns = anyRuns || record.m_pEngine->getState() ||
                (record.m_pPistonEngine && record.m_pPistonEngine->getIgnition()) ||
                (record.m_pEngine->getPointerToAECS() && record.m_pEngine->getPointerToAECS()->getStartMode() != 0);
    }
    for (int engine = 1; engine <= m_nEngines; ++engine)
      if (isEngineSelected(engine))
        anyRuns ? m_pPilot->stopEngine(engine) : m_pPilot->startEngine(engine);
  });
}
} // namespace SimulationSystem
