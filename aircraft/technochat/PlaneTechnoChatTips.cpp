/*
 * Runs one pass of pilot tips for an aircraft by copying its limits, flight-model readings and
 * damage states into plain structs and handing them to m_Tips, which decides what to say.
 * Aircraft-wide values are gathered first, then one slot for each engine, and a part the flight
 * model does not have leaves its fields as the struct started them. Chosen tips come back through
 * a small sink that forwards them to the technical chat. Gathering also consumes the pipeline leak
 * notice, so it should run once per tips pass and not as a harmless query.
 */
#include "aircraft/object/Plane.h"

#include "base/InList.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/CoolingSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/InjectionSystem.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/OilSystem.h"
#include "interfaces/flightmodel/OxygenSystem.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
// Types that give no mixture advice, and those with the injector tip.
constexpr int NO_MIXTURE_ADVICE[] = {3, 13, 17, 20, 27, 29};
constexpr int INJECTOR_TYPES[] = {35, 53, 66};

// Lets the tip rules post without knowing CTechnoChat. It holds only a reference, so it must not
// outlive the chat; here it lives on the stack for a single pass. The extra value of post stays at
// its default of 0.
class CChatSink final : public ITipsSink
{
public:
  explicit CChatSink(const CTechnoChat& chat) : m_Chat(chat) {}
  void postTip(std::int32_t code, float value) override { m_Chat.post(code, value); }

private:
  const CTechnoChat& m_Chat;
};
} // namespace

void CPlane::tipsInTechnochat(double passTime)
{
  // The gathering below dereferences m_pAeroplane without testing it again, so this guard has to
  // come first.
  if (!m_pAeroplane)
    return;
  STipsInput input;
  STipsSettings settings;
  gatherTipsInput(input, settings);
  CChatSink sink(m_TechnoChat);
  m_Tips.pass(input, settings, passTime, sink);
}

// Fills settings completely before the start-time test, while most of in is filled only after it.
// The order of the readings matters little, except that m_nEngines must be set before the engine
// loop.
void CPlane::gatherTipsInput(STipsInput& in, STipsSettings& settings)
{
  settings.m_fDangerAoA = m_FlightLimits[FL_DANGER_AOA];
  settings.m_fCriticalAoA = m_FlightLimits[FL_CRITICAL_AOA];
  settings.m_fMaxny = m_FlightLimits[FL_MAX_NY];
  settings.m_fDangerMach = m_FlightLimits[FL_DANGER_MACH];
  settings.m_fDangerV = m_FlightLimits[FL_DANGER_V];
  settings.m_fMaxGearV = m_FlightLimits[FL_MAX_GEAR_V];
  settings.m_fMaxFlapV = m_FlightLimits[FL_MAX_FLAP_V];
  settings.m_fTakeOffV = m_FlightLimits[FL_TAKEOFF_V];
  settings.m_fClimbV = m_FlightLimits[FL_CLIMB_V];
  settings.m_fDescendV = m_FlightLimits[FL_DESCEND_V];
  settings.m_fMinV = m_FlightLimits[FL_MIN_V];
  settings.m_fMinVDeltaFlaps = m_fMinVDeltaFlaps;
  settings.m_fOilMaxTemperature = m_FlightLimits[FL_OIL_MAX_T];
  settings.m_fWaterMaxTemperature = m_FlightLimits[FL_WATER_MAX_T];
  settings.m_fCylinderHeadMaxTemperature = m_FlightLimits[FL_CYLINDER_HEAD_MAX_T];
  settings.m_bIsTakeOffFlaps = m_bIsTakeOffFlaps;
  settings.m_bIsLeftPedal = m_bIsLeftPedal;

  in.m_iPlaneType = m_planeType;
  in.m_iContentType = m_contentType;
  in.m_dFlightModelTime = m_dFlightModelTime;
  // CTechnoChatTips::pass makes the same START_TIME test and returns, so this half-filled input is
  // not evaluated. Leaving here also keeps a pending leak notice raised until the first real pass.
  if (in.m_dFlightModelTime < CTechnoChatTips::START_TIME)
    return;
  if (const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments())
  {
    in.m_dSpeed = instruments->m_dCAS;
    in.m_dMach = instruments->m_dMach;
    in.m_dAoA = instruments->m_dAngleOfAttack;
    in.m_dHeight = instruments->m_dAltitudeAboveGround;
    in.m_dFuelWarning = instruments->m_dFuelWarning;
    in.m_dFuseSwitch = instruments->m_dFuseSwitch;
  }
  if (const TVK::CDynamicBody* body = m_pAeroplane->getPointerToDynamicBody())
  {
    in.m_dVy = body->getVerticalSpeed();
    // Dividing by g_DegToRad turns radians into degrees, which is what the tip rules compare with:
    // a roll of about 0.524 becomes 30.
    in.m_dBank = body->getOrientation().getRoll() / TVK::g_DegToRad;
    in.m_dYawRate = body->getRotationSpeed_ocs().y / TVK::g_DegToRad;
  }
  in.m_dLoadFactor = m_pAeroplane->getNormalLoadFactor();
  // The pipeline system takes precedence over the classic fuel system. Tank leaks are looked up
  // only for the classic one, since pipeline leaks arrive through m_bLeakNotice. With neither
  // present the error is reported, m_dFuel keeps its initial value and the rest of the pass goes
  // on.
  if (const TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
    in.m_dFuel = pipeline->getQuantity();
  else if (const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
  {
    in.m_dFuel = fuel->getFuel();
    // One leaking tank is enough. Slots whose m_iTank is -1 are passed over, whatever their leak
    // value holds.
    for (int t = 0; t < SAeroplaneFragment::FUEL_TANKS; ++t)
      in.m_bClassicFuelLeak = in.m_bClassicFuelLeak || (m_FuelTanks[t].m_iTank != -1 && m_FuelTanks[t].m_dLeak > 0.0);
  }
  else
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, "SimulationSystem::CPlane::tipsInTechnochat",
                                  "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"",
                                  getModelName());
  if (const TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear())
  {
    in.m_bRetractableGear = gear->isRetractionGear();
    in.m_dGear = gear->getGearPosition();
    // Counts as unlocked only where a lock exists and the wheel is not steerable, so types without
    // a lock do not get the landing reminder.
    in.m_bTailWheelUnlocked =
      gear->isTailWheelLockable() && !gear->isTailWheelControllable() && !gear->isTailWheelLocked();
  }
  in.m_dFlaps = m_pAeroplane->getPointerToControlSystem()->getFlapsPosition();
  in.m_bTrimmer1 = TVK::CControlSystem::isTrimmer(1);
  in.m_bCowlFlapsShake = m_pAeroplane->getCowlFlapsShake();
  in.m_bFireOnBoard = m_Effects.m_bFireOnBoard;
  // A negative time means no explosion; zero already counts as one.
  in.m_bExploded = m_dExplosionTime >= 0.0;
  in.m_bEngineOrFuelFire = m_Effects.m_bEngineFire || m_Effects.m_bFuelFire;
  in.m_bAutoMixture = pilotSwitch(5) != 0;
  // Read first, then cleared: the notice reaches exactly one tips pass unless a report raises it
  // again.
  in.m_bPipelineLeakNotice = m_TechnoChat.m_Reports.m_bLeakNotice != 0;
  m_TechnoChat.m_Reports.m_bLeakNotice = 0;
  if (const TVK::COxygenSystem* oxygen = m_pAeroplane->getPointerToOxygenSystem())
    in.m_bOxygenLow = oxygen->getDamageModel().getLife() < 0.1;
  // Caps the count at the engine slots of STipsInput, so the loop cannot index past them.
  in.m_nEngines = std::min(m_nEngines, STipsInput::ENGINES);
  for (int i = 0; i < in.m_nEngines; ++i)
    gatherTipsEngine(i, in);
}

// Fills slot i in stages: values common to every engine, then oil and cooling where present, then
// piston values. A missing engine leaves the slot untouched, and a non-piston engine stops after
// the cooling stage.
void CPlane::gatherTipsEngine(int i, STipsInput& in)
{
  STipsEngine& e = in.m_Engines[i];
  const SPlaneEngine& record = m_Engines[i];
  const TVK::CEngine* engine = record.m_pEngine;
  if (!engine)
    return;
  e.m_dEfficiency = std::min(engine->getEfficiency(), 1.0);
  // Keeps the worst mode of all engines: modes 0 and 2 give 2, enough for both the climb tip
  // (above 1) and the level-flight tip (not 0).
  in.m_iCriticalMode = std::max(in.m_iCriticalMode, engine->getCriticalMode());
  // Matters only together with a dead engine, where it selects a second tip. Without an airscrew
  // or a pitch mechanism the flag is not touched.
  if (const TVK::SPropPitch* pitch = record.m_pAirscrew ? record.m_pAirscrew->getPitchMechanism() : nullptr)
    e.m_bGovernorLow = pitch->m_bGovernor && pitch->m_dControl < 0.9;
  if (const TVK::COilSystem* oil = engine->getPointerToOilSystem())
  {
    e.m_bOilSystem = true;
    e.m_bOilLeak = oil->getOilLeak() > 0.0;
    // Shifts the kelvin reading to Celsius, the scale of the limits it is compared with.
    e.m_dOilTemperature = oil->getOilTemperature() + TVK::g_AbsoluteNullTemperature;
  }
  if (const TVK::CCoolingSystem* cooling = engine->getPointerToCoolingSystem())
  {
    e.m_bCoolingSystem = true;
    e.m_bWaterLeak = cooling->getWaterLeak() > 0.0;
    e.m_dWaterTemperature = cooling->getWaterTemperature() + TVK::g_AbsoluteNullTemperature;
    e.m_dBoilingCorrection = cooling->getBoilingTemperatureCorrectionCoefficient();
  }
  TVK::CPistonEngine* piston = record.m_pPistonEngine;
  if (!piston)
    return;
  e.m_bPiston = true;
  e.m_dHeadTemperature = piston->getEngineTemperature() + TVK::g_AbsoluteNullTemperature;
  // Advice needs a mixture the pilot sets by hand; the listed types are excluded even then.
  e.m_bMixtureAdvice = piston->isMixtureHandOperated() && !listed(NO_MIXTURE_ADVICE, m_planeType);
  if (e.m_bMixtureAdvice)
  {
    // The absolute value makes too rich and too lean count alike.
    e.m_dMixtureDistance = std::abs(piston->getBestMixture() - piston->getMixtureControl());
    e.m_bRunning = piston->getPointerToAECS()->getLastEngineCommand();
    // Engine numbers start at 1 in this call, hence i + 1. Modes 1 to 199 are the starting ones,
    // and they select different advice codes later.
    const unsigned mode = getEngineStartMode(i + 1);
    e.m_bStarting = mode >= 1 && mode <= 199;
  }
  const TVK::CInjectionSystem* injection = piston->getPointerToInjectionSystem();
  // A true flag also guarantees that injection is not null, which the block below relies on.
  e.m_bInjector = injection && listed(INJECTOR_TYPES, m_planeType);
  if (e.m_bInjector)
  {
    e.m_dInjectorFlow = injection->getNormalizedFluidFlow();
    e.m_dRPM = piston->getRPM(1);
  }
}
} // namespace SimulationSystem
