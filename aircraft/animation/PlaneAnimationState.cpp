// The aircraft's animation arguments of a step, in their order, and the commands published beside
// them: lights, flashes, engines, the exterior record, the pilot figure and the closing families.
#include "aircraft/object/Plane.h"

#include "aircraft/animation/ArgumentAppend.h"
#include "aircraft/animation/PilotFigure.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AnimatedObject.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
// Appends an aircraft's animation arguments for one step to the caller's list in a fixed order,
// and publishes related command words beside them. The const entry point hands over to one filling
// routine, which first checks the flight model and the content type and then runs the argument
// groups around the cockpit, gun and damage steps. The exterior record is shared state: it is
// filled before the exterior step receives it, and the smoke maximum is read from it afterwards.
// Several steps write into one engine-state command word, each naming its own bits to set and
// clear.
constexpr const char* METHOD = "SimulationSystem::CPlane::getAnimationState";
constexpr const char* PUSH_METHOD = "SimulationSystem::CPlane::animationArg_push_back";

// Record flags, as the list's consumers read them.
constexpr std::uint16_t PLAIN = 0;
constexpr std::uint16_t LIGHT_FLAGS = 2;
constexpr std::uint16_t PHOTO_FLAGS = 3;
constexpr std::uint16_t STEP_FLAGS = 4;
constexpr std::uint16_t FIXED_FLAGS = 0x20;
constexpr std::uint16_t PHASE_FLAGS = 0x80;
// Command flag words.
constexpr std::uint16_t REPLICATED = 2;
constexpr std::uint16_t TRAIL_FLAGS = 8;

constexpr std::int32_t ARG_LANDING_LIGHT = 20100;
constexpr std::int32_t ARG_SECOND_LIGHT = 60205;
constexpr std::int32_t ARG_FORMATION_LIGHTS = 20101;
constexpr int FORMATION_LAMPS = 4;
constexpr std::int32_t ARG_FLASHES = 60220;
constexpr std::int32_t ARG_FIXED[2] = {50070, 50071};
constexpr std::int32_t ARG_ENGINE_PHASE = 14131;
constexpr std::int32_t ARG_ENGINE_LOAD = 14136;
constexpr std::int32_t ARG_ENGINE_MIXTURE = 14139;
constexpr std::int32_t ENGINE_STRIDE = 100;
constexpr std::int32_t CMD_GROUND_TRAIL = 2057;
// The trail, canopy and wheel steps share the CMD_ENGINE_STATE word: 0x100 here, 0x200 and 0x400
// for the canopy, 0x2 to 0x10 for the wheels. A new bit must stay apart from these, or one step
// would overwrite another's state.
constexpr std::uint32_t GROUND_TRAIL_BIT = 0x100;
constexpr float GROUND_TRAIL_SHOWN = 0.001f;
constexpr std::uint32_t CANOPY_OPEN_BIT = 0x200;
constexpr std::uint32_t CANOPY_CLOSED_BIT = 0x400;
constexpr double CANOPY_CLOSED = 0.001;
constexpr double CANOPY_OPEN = 0.999;
constexpr std::int32_t ARG_PILOT_WEAPON = 30;
constexpr std::int32_t ARG_PILOT_STORES = 31;
constexpr std::int32_t ARG_HAND_GUN = 22011;
constexpr float HAND_GUN_OPENING = 0.05f;
// Paired with the opening threshold: 20 times 0.05 is 1, so the fade reaches 0 where the threshold
// takes over and the argument does not jump.
constexpr float HAND_GUN_FADE = 20.0f;
// Payload arguments the exterior takes as overrides.
constexpr std::int32_t MAX_OVERRIDE_ARG = 29999;
constexpr double SMOKE_SHOWN = 0.1;
// Mixture steps: lean cut-off, rich limit, and the band factor (not 5: 0.75 and 0.95 land in the
// upper band).
constexpr double MIXTURE_LEAN = 0.55;
constexpr double MIXTURE_RICH = 1.15;
constexpr double MIXTURE_BANDS = 5.000000000000001;
constexpr double MIXTURE_STEP = 0.2;
constexpr double MIXTURE_RICH_VALUE = 0.8;
// The most arguments from the lights to the side pair: lights, flashes, the fixed pair, three per
// engine, the oil film's two, the wheels and the side pair.
constexpr int LEADING_ARGUMENTS = 2 + FORMATION_LAMPS + SGunFiringState::FLASH_GROUPS + int(std::size(ARG_FIXED)) +
                                  3 * CPlane::MAX_ENGINES + 2 + CPlane::MAX_WHEELS + 2;
// Two detail maxima, at most one hand gun argument and at most one photo argument. An argument
// added to trailingArguments has to be counted here too.
constexpr int TRAILING_ARGUMENTS = 2 + 1 + 1;

CBotCharacter* pilotCharacter(ICrewMember* pilot)
{
  // Null stands for a missing pilot as well as for a body that is not a character, so callers need
  // a single test.
  return pilot ? pilotFigureAs<CBotCharacter>(pilot->getCrewBody()) : nullptr;
}

// File-local, so that the step takes them inline.
double steppedMixture(double mixture)
{
  if (mixture <= MIXTURE_LEAN)
    return 0.0;
  if (mixture >= MIXTURE_RICH)
    return MIXTURE_RICH_VALUE;
  // Truncation picks the band and the added 1 makes the lowest band 0.2 instead of 0. A mixture of
  // 0.6 gives about 0.25, band 0 and result 0.2; 1.0 gives about 2.25, band 2 and result 0.6.
  return (std::trunc((mixture - MIXTURE_LEAN) * MIXTURE_BANDS) + 1.0) * MIXTURE_STEP;
}

// The two masks never overlap and together cover both canopy bits, so whichever case applies, no
// bit of an earlier position is left out.
void canopyWordBits(double position, std::uint32_t& set, std::uint32_t& clear)
{
  if (position < CANOPY_CLOSED)
  {
    set = CANOPY_CLOSED_BIT;
    clear = CANOPY_OPEN_BIT;
    return;
  }
  const bool open = position > CANOPY_OPEN;
  set = open ? CANOPY_OPEN_BIT : 0u;
  // Between the limits, at 0.5 for example, nothing is set and both bits are cleared (0x600): a
  // moving canopy counts as neither open nor closed.
  clear = CANOPY_CLOSED_BIT | (open ? 0u : CANOPY_OPEN_BIT);
}
} // namespace

void CPlane::animationArg_push_back(CQuickVector<SAnimationVal>* list, std::int32_t id, float value,
                                    std::uint16_t flags)
{
  if (!list)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, PUSH_METHOD, "ASSERTE!");
    return;
  }
  appendArgument(*list, id, value, flags);
}

void CPlane::rotationAnimationArgs_push_back(CQuickVector<SAnimationVal>* list,
                                             const TVK::CAnimatedRotationObject* rotor)
{
  if (!rotor || !rotor->isAnimation())
    return;
  // Preset to -1 so that an argument the rotor does not fill in is skipped by the sign test below.
  int args[2] = {-1, -1};
  rotor->getRotationAnimationArgs(args[0], args[1]);
  for (int i = 0; i < 2; ++i)
    if (args[i] >= 0)
      animationArg_push_back(list, args[i], rotor->getDrawArg(args[i]), i == 0 ? PHASE_FLAGS : PLAIN);
}

double CPlane::mixtureStep(double mixture)
{
  return steppedMixture(mixture);
}

void CPlane::canopyBits(double position, std::uint32_t& set, std::uint32_t& clear)
{
  canopyWordBits(position, set, clear);
}

void CPlane::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  // The body's step hands its own list to a const pass; the aircraft keeps per-step state in it
  // (oil film, wheel roll, latches, published commands), so the pass runs on the object itself.
  const_cast<CPlane*>(this)->fillAnimationState(list);
}

void CPlane::fillAnimationState(CQuickVector<SAnimationVal>& list)
{
  // The steps below use m_pAeroplane without testing it, so this check has to stay ahead of them.
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, METHOD);
    return;
  }
  // Also returns before anything is appended, so a caller sees no partly filled step. The content
  // type later selects the wheel argument numbers.
  if (m_contentType == 0)
  {
    TVK::CDebugInfo::errorMessage(9, 1, 1, __LINE__, METHOD,
                                  "The content type is not initialized!\n\nAirplane model name: \"%s\"",
                                  m_pAeroplane->getModelName().c_str());
    return;
  }
  // The qualified name matters here and in the closing call: a plain getAnimationState(list) would
  // find this class's own version, which leads back into this function without end.
  CTacticalCodeAnimator::getAnimationState(list);
  // Runs before the exterior record is refilled, so the oil film computed in here reads the engine
  // and radiator entries as they stand before this step's exterior pass.
  leadingArguments(list);
  cockpitAnimationFirst(list);
  gunsAnimation(list);
  cockpitAnimationSecond(list);
  pilotFigureAnimation(list);
  fillExteriorRecord(list);
  damageStateLatches(list);
  // The payload overrides are set ahead of the exterior step, which takes them.
  payloadArgsAnimation();
  exteriorShapeAnimation(m_fragmentState);
  // Has to follow the exterior step, because the smoke maximum is read from the record that step
  // was given.
  trailingArguments(list);
  CControlled::getAnimationState(list);
}

// The two detail maxima, the hand gun and the photo argument.
void CPlane::trailingArguments(CQuickVector<SAnimationVal>& list)
{
  CArgumentAppender out(list, TRAILING_ARGUMENTS);
  dlodAnimation(out);
  handGunAnimation(out);
  if (m_iCustomPhotoArg >= 0)
    out.append(m_iCustomPhotoArg, m_bCustomPhoto ? 1.0f : 0.0f, PHOTO_FLAGS);
}

// The arguments from the lights to the side pair, with the two words published between them.
void CPlane::leadingArguments(CQuickVector<SAnimationVal>& list)
{
  // An upper bound, not an exact count: engines without a piston engine add no mixture argument,
  // and an aircraft may have fewer engines or wheels than the maximum.
  CArgumentAppender out(list, LEADING_ARGUMENTS);
  lightsAnimation(out);
  for (int m = 0; m < SGunFiringState::FLASH_GROUPS; ++m)
    out.append(ARG_FLASHES + 10 * m, float(m_GunFiring.m_FlashValues[m]), PLAIN);
  for (std::int32_t id : ARG_FIXED)
    out.append(id, 0.0f, FIXED_FLAGS);
  engineArgsAnimation(out);
  oilFilmAnimation(out);
  wheelsAnimation(out);
  // The float travels as its raw bit pattern (1.0 as 0x3F800000), and the clear mask names the
  // whole word because no bit of the earlier value may survive.
  m_CommandHints.setWordBits(*this, CMD_GROUND_TRAIL, std::bit_cast<std::uint32_t>(m_fGroundTrail), ~0u, TRAIL_FLAGS);
  const bool trail = m_fGroundTrail >= GROUND_TRAIL_SHOWN;
  // Exactly one of the two masks holds the trail bit, so the bit is also taken back once the trail
  // falls below 0.001.
  m_CommandHints.setWordBits(*this, CMD_ENGINE_STATE, trail ? GROUND_TRAIL_BIT : 0u, trail ? 0u : GROUND_TRAIL_BIT,
                             REPLICATED);
  sidePairAnimation(out);
}

void CPlane::lightsAnimation(CArgumentAppender& out) const
{
  out.append(ARG_LANDING_LIGHT, float(m_pAeroplane->m_CockpitValues[12]), LIGHT_FLAGS);
  out.append(ARG_SECOND_LIGHT, float(m_pAeroplane->m_CockpitValues[13]), LIGHT_FLAGS);
  for (int lamp = 0; lamp < FORMATION_LAMPS; ++lamp)
    out.append(ARG_FORMATION_LIGHTS + lamp, float(m_pAeroplane->getFormationLights(lamp)), LIGHT_FLAGS);
}

void CPlane::engineArgsAnimation(CArgumentAppender& out) const
{
  for (int k = 0; k < m_nEngines && k < MAX_ENGINES; ++k)
  {
    const SPlaneEngine& engine = m_Engines[k];
    // Engines lie 100 apart: the second engine's phase, load and mixture are arguments 14231,
    // 14236 and 14239.
    const std::int32_t offset = ENGINE_STRIDE * k;
    out.append(ARG_ENGINE_PHASE + offset, float(engine.m_dPhase), PHASE_FLAGS);
    // An exploded aircraft still sends the phase, but its load goes to 0 and its mixture argument
    // is left out altogether.
    const bool running = m_abEngineRunning[k] && !m_bExploded;
    out.append(ARG_ENGINE_LOAD + offset, running ? engine.m_fLoadSound : 0.0f, PLAIN);
    if (engine.m_pPistonEngine && !m_bExploded)
      out.append(ARG_ENGINE_MIXTURE + offset, float(steppedMixture(engine.m_pPistonEngine->getMixture())), STEP_FLAGS);
  }
}

void CPlane::pilotFigureAnimation(CQuickVector<SAnimationVal>& list) const
{
  const CBotCharacter* character = pilotCharacter(getPilotBot());
  if (!character)
    return;
  // One past the stores as well: the accessors answer 0 there, so the last argument carries 0.
  const int count = int(character->getAmmoStoreCount());
  // One weapon argument plus count + 1 store arguments.
  CArgumentAppender out(list, count + 2);
  out.append(ARG_PILOT_WEAPON, character->getCurrentWeaponIndex() >= 0 ? 1.0f : 0.0f, PLAIN);
  for (int w = 0; w <= count; ++w)
  {
    const double rounds = character->getAmmoRounds(w);
    const double span = double(character->getAmmoCapacity(w)) - 1.0;
    // Rises from 0 for a full store to 1 at the last round: with a capacity of 8, 8 rounds give 0,
    // 4 give about 0.57 and 1 gives 1. The clamp holds an empty store at 1, and the zero test
    // avoids dividing by zero for a capacity of 1. Past the last store, 0 rounds and capacity 0
    // give 1 - (-1 / -1) = 0.
    const double value = span == 0.0 ? 0.0 : std::clamp(1.0 - (rounds - 1.0) / span, 0.0, 1.0);
    out.append(ARG_PILOT_STORES + w, float(value), PLAIN);
  }
}

void CPlane::fillExteriorRecord(CQuickVector<SAnimationVal>& list)
{
  SAeroplaneFragment& record = m_fragmentState;
  record.m_pAeroplane = m_pAeroplane;
  record.m_uPlaneType = std::uint32_t(m_planeType);
  record.m_uEngines = std::uint32_t(m_nEngines);
  record.m_InheritedState = hasInheritedState() ? 1 : 0;
  // Kept by address, so the pointer is meaningful just as long as the caller's list lives; it is
  // renewed each step before the exterior step runs.
  record.m_pOutput = &list;
  record.m_dSpeed = double(Math::length(getWorldVelocity()));
  std::uint32_t set = 0, clear = 0;
  canopyWordBits(m_pAeroplane->getCanopyPosition(), set, clear);
  m_CommandHints.setWordBits(*this, CMD_ENGINE_STATE, set, clear, REPLICATED);
}

void CPlane::payloadArgsAnimation()
{
  // The variant is checked against both ends before it indexes m_Ammunition, and a negative
  // argument number means there is nothing to override.
  if (m_iAmmunitionArg >= 0 && m_iAmmunitionArg <= MAX_OVERRIDE_ARG && m_iPayloadVariant >= 0 &&
      m_iPayloadVariant < MAX_PAYLOADS)
    setAnimationArg(m_iAmmunitionArg, m_Ammunition[m_iPayloadVariant].m_fAnimationVal);
  if (m_Cargo.m_iArgument >= 0 && m_Cargo.m_iArgument <= MAX_OVERRIDE_ARG)
    setAnimationArg(m_Cargo.m_iArgument, 1.0f);
}

// The result is either 0 or above 0.1: values of 0.08 and 0.3 give 0.3, while 0.08 alone gives 0.
double CPlane::getMaxSmokeValue() const
{
  const SAeroplaneFragment& record = m_fragmentState;
  double largest = 0.0;
  const auto take = [&largest](double value) {
    if (value > SMOKE_SHOWN)
      largest = std::max(largest, value);
  };
  for (const SAeroplaneFragment::SEngine& engine : record.m_Engines)
    take(engine.m_dSmoke);
  // One index serves both radiator arrays; an entry not in use may hold an old value, so its flag
  // is tested first.
  for (int i = 0; i < SAeroplaneFragment::RADIATORS; ++i)
  {
    if (record.m_OilRadiators[i].m_bInUse)
      take(record.m_OilRadiators[i].m_dValue);
    if (record.m_WaterRadiators[i].m_bInUse)
      take(record.m_WaterRadiators[i].m_dValue);
  }
  for (const SAeroplaneFragment::SFuelTankEffect& tank : record.m_FuelTanks)
    if (tank.m_iFirstArgument >= 0)
      take(tank.m_dLeak);
  for (const auto& [argument, value] : record.m_PipelineEffects)
    take(value);
  return largest;
}

void CPlane::dlodAnimation(CArgumentAppender& out) const
{
  out.append(getDLODArg(1), float(getMaxFireAnimationValue()), PLAIN);
  out.append(getDLODArg(0), float(getMaxSmokeValue()), PLAIN);
}

void CPlane::handGunAnimation(CArgumentAppender& out) const
{
  const CBotCharacter* character = pilotCharacter(getPilotBot());
  if (!character)
    return;
  // With no weapon in hand the argument is sent as 0 rather than omitted, unlike the case below
  // where the gun does not apply to a closed cockpit.
  if (character->getCurrentWeaponIndex() < 0)
  {
    out.append(ARG_HAND_GUN, 0.0f, LIGHT_FLAGS);
    return;
  }
  // The two exposure flags: a gun usable in the closed cockpit, and the drawn gun used through it.
  if (!character->isGunInClosedCockpit())
    return;
  const float opening = getCanopyState();
  // Below the threshold the value falls with the opening: a closed canopy gives 1, an opening of
  // 0.02 gives 0.6.
  if (opening >= HAND_GUN_OPENING && !character->isWeaponDelegated())
    out.append(ARG_HAND_GUN, 0.0f, LIGHT_FLAGS);
  else
    out.append(ARG_HAND_GUN, 1.0f - HAND_GUN_FADE * opening, LIGHT_FLAGS);
}
} // namespace SimulationSystem
