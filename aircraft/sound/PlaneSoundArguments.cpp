// The sound variables of an owned aircraft (commands 5001..9999): airflow, controls, landing gear,
// canopy, cockpit devices, bomb doors, releases, ground roll, fuel fire and break-up, in the order
// the clients expect them, and the silence of all of them.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/CrewMember.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr const char* SOUND_ARGUMENTS_METHOD = "SimulationSystem::CPlane::prepareSoundArguments";
// The gear wind switch uses this value for on, in place of SoundValue::ON.
constexpr float GEAR_WIND_ON = 1.75f;
constexpr float TOGGLE_FIRST = 0.8f;
constexpr float TOGGLE_SECOND = 0.9f;
constexpr float LEVEL_CAP = 199.999f;
constexpr double SOUND_ARGUMENTS_AUDIBLE = 0.001;
constexpr double SEA_LEVEL_DENSITY = 1.225;
constexpr double STICK_HOLD = 0.3;
// One fifteenth: stick speeds from 1 to 16 map to levels from 0 to 1.
constexpr double STICK_SCALE = 0.06666666666666667;
constexpr double STICK_FLOOR = 0.1;
constexpr double TOGGLE_SWITCH_SCALE = 4.166666666666667;
constexpr double SOUND_ARGUMENTS_SIREN_AUDIBLE = 0.02;
constexpr float TRAIL_SPEED_CAP = 60.0f;
constexpr float ROLL_SPEED_CAP = 30.0f;
constexpr float SPEED_FLOOR = 0.1f;
constexpr float SPEED_CAP = 60.0f;
constexpr std::int32_t PLAYER_CONTROLLED_FLAG = 4;

// Two variables of a pair: on/off first, then the level, written only while on.
void pair(CPlane& plane, std::int32_t onOff, std::int32_t level, bool on, double value)
{
  plane.setSoundVariable(onOff, on ? SoundValue::ON : SoundValue::OFF);
  if (on)
    plane.setSoundVariable(level, float(value));
}

void onOff(CPlane& plane, std::int32_t id, bool on)
{
  plane.setSoundVariable(id, on ? SoundValue::ON : SoundValue::OFF);
}

// A set latch writes a trigger to the variables and clears.
void emitLatch(CPlane& plane, std::uint8_t& latch, std::int32_t first, std::int32_t second = 0)
{
  // An unset latch writes nothing, so the variable keeps its last trigger value until the next
  // event or a mute.
  if (!latch)
    return;
  latch = 0;
  // Drawn once, so that both variables carry the same value.
  const float value = SoundValue::trigger();
  plane.setSoundVariable(first, value);
  if (second)
    plane.setSoundVariable(second, value);
}
} // namespace

namespace SoundValue
{
// Returns a random value from 0.75 to 0.85, so a repeated event nearly always changes the
// variable. A draw of 0.5 gives n = 16384 and about 0.8. The mask keeps n within 0..32767 even if
// the draw is exactly 1.
float trigger()
{
  const int n = int(TVK::CRandomizer::instance()->getRandom() * 32768.0f) & 0x7FFF;
  return std::min(0.75f + 0.1f * float(n) / 32767.0f, 0.999f);
}

// Alternates between 0.8 and 0.9, so two events in a row are sure to differ, unlike two random
// triggers. Call it once per event, since each call flips the state.
float toggle(SSoundEvent& event)
{
  const float value = event.m_bToggle ? TOGGLE_SECOND : TOGGLE_FIRST;
  event.m_bToggle = !event.m_bToggle;
  return value;
}
} // namespace SoundValue

// The step writes some hundred variables: each is found through its hint and set as the body's
// own write sets a present command; one not made yet is made by that write.
void CPlane::setSoundVariable(std::int32_t id, float value)
{
  CCommandMap& commands = getCommands();
  const int at = SCommandHints::isSound(id) ? SCommandHints::locate(commands, id, m_CommandHints.sound(id)) : -1;
  if (at < 0)
  {
    setCommand(id, value, 0);
    return;
  }
  SAnimationVal& entry = commands.valueAt(at);
  const std::uint32_t word = std::bit_cast<std::uint32_t>(value);
  // Compares bits, not numbers, so 0.0 and -0.0 count as different. The second test settles an
  // entry: after a change from 0.8 to 0.9, writing 0.9 again makes the previous value 0.9 too, and
  // the change is over. Two writes in one step therefore leave the first value as the previous
  // one.
  if (word != entry.m_uValue || entry.m_uPrevValue != entry.m_uValue)
  {
    entry.m_uPrevValue = entry.m_uValue;
    entry.m_uValue = word;
  }
}

// Runs the step's sound passes. The order matters for the guns: gunSoundVariables fills the rates
// and indices that both shooting methods then read. A wrecked aircraft leaves at once, with its
// variables as they were.
void CPlane::prepareSoundArguments(float step)
{
  if (m_bWrecked)
    return;
  // Checked here as well because setEnginesSound returns 0 on this error too, and the passes after
  // it would go on.
  if (m_contentType == 0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, SOUND_ARGUMENTS_METHOD, "The content type is not initialized!");
    return;
  }
  setEnginesSound();
  airflowSoundVariables(step);
  flightSoundVariables();
  gunSoundVariables();
  setShootingExternalSound();
  setShootingInternalSound();
  systemSoundVariables(step);
}

// Turns dynamic pressures into speeds and writes them as airflow levels. Without an aeroplane
// nothing is written and the variables keep their values.
void CPlane::airflowSoundVariables(float step)
{
  if (!m_fragmentState.m_pAeroplane)
    return;
  const TVK::CAeroplane& flight = *m_fragmentState.m_pAeroplane;
  const double q0 = flight.m_dDynamicPressure;
  const double q1 = flight.m_dDynamicPressureTail;
  const double q2 = flight.m_dDynamicPressureWingTips;
  // Speed from pressure, v = sqrt(2q / density), with the second q taken as the mean of tail and
  // wing tips. With all three at 6125 this gives sqrt(12250 / 1.225) = 100. The max keeps a
  // negative sum out of the root.
  const double target = std::sqrt(std::max(q0 + (q1 + q2) / 2.0, 0.0) / SEA_LEVEL_DENSITY);
  double& s = m_Sound.m_dAirflow;
  // Moves the stored airflow towards the target by a share of the gap: 20% for a step of 0.02 s.
  // From 0.1 s on the share is held at 1, so a long step lands on the target and doesn't
  // overshoot.
  s += (target - s) * std::min(10.0 * double(step), 1.0);
  const bool heard = s >= 1.0 && m_bPlayerAboard;
  pair(*this, 5147, 5148, heard, std::min(float(s), LEVEL_CAP));
  // The second airflow pair repeats the first one's level, but needs a pilot with a body whose
  // local flags show player control.
  bool controlled = false;
  if (heard)
    if (ICrewMember* pilot = getPilotBot(); pilot && pilot->getCrewBody())
      controlled = (pilot->getCrewBody()->getLocalFlags() & PLAYER_CONTROLLED_FLAG) != 0;
  pair(*this, 5149, 5150, controlled, std::min(float(s), LEVEL_CAP));
  // Tail and wing tip pressures are each used alone, hence the factor 2. These two levels are not
  // smoothed and don't depend on the player being aboard.
  const double side1 = std::sqrt(std::max(q1, 0.0) * 2.0 / SEA_LEVEL_DENSITY);
  const double side2 = std::sqrt(std::max(q2, 0.0) * 2.0 / SEA_LEVEL_DENSITY);
  pair(*this, 5143, 5145, side1 >= 1.0, std::min(float(side1), LEVEL_CAP));
  pair(*this, 5144, 5146, side2 >= 1.0, std::min(float(side2), LEVEL_CAP));
}

void CPlane::flightSoundVariables()
{
  pair(*this, 5339, 5340, m_Sound.m_dAoA > SOUND_ARGUMENTS_AUDIBLE, m_Sound.m_dAoA);
  // One switch serves two levels. Either load turns it on, and both are then written, so the
  // quieter one is refreshed as well.
  const bool strain = m_Sound.m_dStall > SOUND_ARGUMENTS_AUDIBLE || m_Sound.m_dGLoad > SOUND_ARGUMENTS_AUDIBLE;
  onOff(*this, 5336, strain);
  if (strain)
  {
    setSoundVariable(5337, float(m_Sound.m_dGLoad));
    setSoundVariable(5338, float(m_Sound.m_dStall));
  }
  pair(*this, 5341, 5342, m_Sound.m_dAirBrakes > SOUND_ARGUMENTS_AUDIBLE, m_Sound.m_dAirBrakes);
  const bool wind = m_Sound.m_dGearWind > SOUND_ARGUMENTS_AUDIBLE;
  setSoundVariable(5343, wind ? GEAR_WIND_ON : SoundValue::OFF);
  if (wind)
    setSoundVariable(5344, float(m_Sound.m_dGearWind));
  for (int s = 0; s < 2; ++s)
  {
    // Copied into the sound record first, from the fragment state. The two sirens take the id
    // pairs 5345/5346 and 5347/5348, with a higher threshold than the other sounds here.
    m_Sound.m_Sirens[s] = m_fragmentState.m_Sirens[s].m_dLevel;
    pair(*this, 5345 + 2 * s, 5346 + 2 * s, m_Sound.m_Sirens[s] > SOUND_ARGUMENTS_SIREN_AUDIBLE, m_Sound.m_Sirens[s]);
  }
}

// Writes the remaining systems from the sound record. States give on/off switches on each call;
// events arrive as latches or triggers and are cleared when written, so each is heard once. It
// also advances the stick sound's hold time, so it should run once per step.
void CPlane::systemSoundVariables(float step)
{
  using R = SPlaneSoundRecord;
  SPlaneSoundRecord& r = m_Sound;
  onOff(*this, 5272, r.m_dAirBrakesUpDown > SOUND_ARGUMENTS_AUDIBLE);
  onOff(*this, 5266, r.m_dFlapsUp > SOUND_ARGUMENTS_AUDIBLE);
  onOff(*this, 5267, r.m_dFlapsDown > SOUND_ARGUMENTS_AUDIBLE);
  onOff(*this, 5268, r.m_Gear[0] > SOUND_ARGUMENTS_AUDIBLE);
  onOff(*this, 5269, r.m_Gear[1] > SOUND_ARGUMENTS_AUDIBLE);
  emitLatch(*this, r.m_Latches[R::LATCH_GEAR_UP], 5270);
  emitLatch(*this, r.m_Latches[R::LATCH_GEAR_DOWN], 5271);
  onOff(*this, 5273, r.m_bBombDoorsClosing);
  onOff(*this, 5274, r.m_bBombDoorsOpening);
  emitLatch(*this, r.m_Latches[R::LATCH_BOMB_DOOR_CLOSED], 5275);
  emitLatch(*this, r.m_Latches[R::LATCH_BOMB_DOOR_OPENED], 5276);
  // Bounded by both arrays, the release sounds and their triggers, as one index serves the two. A
  // toggle is used here, so quick successive drops stay distinct.
  for (int k = 0; k < R::RELEASE_TYPES && k < SOrdnanceRelease::SOUND_TRIGGERS; ++k)
    if (m_Release.m_SoundTriggers[k])
    {
      m_Release.m_SoundTriggers[k] = false;
      setSoundVariable(5277 + k, SoundValue::toggle(r.m_Releases[k]));
    }
  // The trail level decides whether the sound is on but isn't sent itself; the speed and the
  // surface are.
  const bool trail = r.m_dTrailLevel > SOUND_ARGUMENTS_AUDIBLE;
  onOff(*this, 5366, trail);
  if (trail)
  {
    r.m_dTrailSpeed = std::min(r.m_dTrailSpeed, double(TRAIL_SPEED_CAP));
    setSoundVariable(5367, float(r.m_dTrailSpeed));
    setSoundVariable(5368, float(r.m_dTrailSurface));
  }
  // Taken afresh from the ground speed in each call, so the cap stored back below doesn't build
  // up.
  r.m_dWheelRolling = m_dAverageGroundSpeed;
  const bool rolling = r.m_dWheelRolling > SOUND_ARGUMENTS_AUDIBLE;
  onOff(*this, 5369, rolling);
  if (rolling)
  {
    r.m_dWheelRolling = std::min(r.m_dWheelRolling, double(ROLL_SPEED_CAP));
    setSoundVariable(5370, float(r.m_dWheelRolling));
    setSoundVariable(5371, 1.0f);
  }
  pair(*this, 5319, 5320, r.m_Gear[2] > SOUND_ARGUMENTS_AUDIBLE, r.m_Gear[2]);
  pair(*this, 5321, 5322, r.m_Gear[3] > SOUND_ARGUMENTS_AUDIBLE, r.m_Gear[3]);
  pair(*this, 5323, 5324, r.m_bCanopyMoving, r.m_dCanopyVolume);
  // Opening and closing share 5325. If both latches are set in one step, the closing value is the
  // one left there.
  emitLatch(*this, r.m_Latches[R::LATCH_CANOPY_OPENED], 5325, 5326);
  emitLatch(*this, r.m_Latches[R::LATCH_CANOPY_CLOSED], 5325, 5327);
  emitLatch(*this, r.m_Latches[R::LATCH_CANOPY_DOOR_OPENED], 5328, 5329);
  emitLatch(*this, r.m_Latches[R::LATCH_CANOPY_DOOR_CLOSED], 5328, 5330);
  // Stick movement: heard for 0.3 s after the last fast one, at its level.
  const TVK::CControlSystem* controls = m_pAeroplane ? m_pAeroplane->getPointerToControlSystem() : nullptr;
  if (m_bPlayerAboard && controls)
  {
    // The fastest of roll, pitch and pedals counts, whatever its direction.
    const double m = std::max({std::abs(controls->getStickRollSpeed()), std::abs(controls->getStickPitchSpeed()),
                               std::abs(controls->getPedalsSpeed())});
    // A speed of 4 gives 3 / 15 = 0.2. A speed of 2 gives about 0.067, raised to the floor of 0.1
    // below. At 1 or less the movement is too slow and doesn't restart the hold time.
    const double v = TVK::CMathematics::limitValue((m - 1.0) * STICK_SCALE, 1.0);
    if (v > 0.0)
    {
      r.m_dStickHold = STICK_HOLD;
      r.m_dStickLevel = std::max(v, STICK_FLOOR);
    }
  }
  else if (!m_bPlayerAboard)
    r.m_dStickHold = 0.0;
  // The exact comparison works because the max below ends the countdown at exactly 0.0. The step
  // that reaches zero still writes the sound as on; the next one turns it off.
  if (r.m_dStickHold != 0.0)
  {
    r.m_dStickHold = std::max(r.m_dStickHold - double(step), 0.0);
    pair(*this, 5334, 5335, true, r.m_dStickLevel);
  }
  else
  {
    r.m_dStickLevel = 0.0;
    onOff(*this, 5334, false);
  }
  onOff(*this, 5282, r.m_bLeverMovement);
  onOff(*this, 5283, r.m_bWheelMovement);
  onOff(*this, 5284, r.m_bTrimmers);
  if (r.m_Latches[R::LATCH_TOGGLE_SWITCH])
  {
    r.m_Latches[R::LATCH_TOGGLE_SWITCH] = 0;
    setSoundVariable(5285, float(0.75 + TOGGLE_SWITCH_SCALE * TVK::CRandomizer::instance()->getRandom()));
  }
  // Maps a run of latches to a run of ids from 5286, so the order of these latch constants is tied
  // to the variable ids. The second air valve is written apart because its id, 5296, does not
  // follow on from the run.
  for (int k = R::LATCH_ROTARY_SWITCH; k <= R::LATCH_AIR_VALVE_1; ++k)
    emitLatch(*this, r.m_Latches[k], 5286 + (k - R::LATCH_ROTARY_SWITCH));
  emitLatch(*this, r.m_Latches[R::LATCH_AIR_VALVE_2], 5296);
  // Flag f goes to 5298 + f. The radio ambient switch sits at 5310, which leaves room for 12
  // flags.
  for (int f = 0; f < R::DEVICE_FLAGS; ++f)
    onOff(*this, 5298 + f, r.m_DeviceFlags[f]);
  onOff(*this, 5310, r.m_bRadioAmbient);
  // Written in each call, whether or not the ambient switch is on.
  setSoundVariable(5004, float(std::min(r.m_dRadioVolume, 1.0)));
  pair(*this, 5317, 5318, r.m_bGyroRunning, r.m_dGyroRPM);
  setSoundVariable(5333, r.m_bGearBuzzer ? 1.0f : 0.0f);
  // A single event carried by a volume: it is written once and zeroed, so the sound isn't started
  // again in the next step.
  if (m_dBreakUpSound > SOUND_ARGUMENTS_AUDIBLE)
  {
    m_dBreakUpSound = std::min(m_dBreakUpSound, 0.999);
    setSoundVariable(5349, SoundValue::trigger());
    setSoundVariable(5350, float(m_dBreakUpSound));
    m_dBreakUpSound = 0.0;
  }
  const bool fire = m_Effects.m_bFuelFire;
  onOff(*this, 5351, fire);
  if (fire)
  {
    // The intensity is a sum over fires and can pass 1: two tanks at 0.7 and 0.6 give 1.3, sent as
    // 1.0.
    setSoundVariable(5352, float(std::min(totalFuelFireIntensity(), 1.0)));
    const float speed = Math::length(getWorldVelocity());
    // An aircraft standing still sends 0.1, not 0; only allSoundsMute sets this variable to 0.
    setSoundVariable(5353, std::clamp(speed, SPEED_FLOOR, SPEED_CAP));
  }
}

// The pipeline fuel system stands in for the classic one when the aircraft has it.
double CPlane::totalFuelFireIntensity() const
{
  double sum = 0.0;
  if (m_pAeroplane && m_pAeroplane->getPointerToPipelineFuelSystem())
  {
    // The pipeline map holds other kinds of effect too, so the fires are picked out by kind.
    for (const auto& [key, effect] : m_Effects.m_Pipeline)
      if (effect.m_iKind == SPipelineEffect::KIND_FIRE)
        sum += effect.m_dIntensity;
    return sum;
  }
  if (m_pAeroplane && m_pAeroplane->getPointerToFuelSystem())
  {
    for (double fire : m_Effects.m_TankFire)
      sum += fire;
    return sum;
  }
  TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SOUND_ARGUMENTS_METHOD,
                                "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"", getModelName());
  return 0.0;
}

// Clears the sound record and its waiting events as well as the variables. With the variables
// alone reset, the next prepareSoundArguments would write the old levels again or play a latch set
// before the mute.
void CPlane::allSoundsMute()
{
  muteEngineSounds();
  SPlaneSoundRecord& r = m_Sound;
  r.m_dAoA = r.m_dStall = r.m_dGLoad = r.m_dAirBrakes = r.m_dGearWind = 0.0;
  r.m_Sirens[0] = r.m_Sirens[1] = 0.0;
  r.m_dFlapsUp = r.m_dFlapsDown = r.m_dAirBrakesUpDown = 0.0;
  std::fill(std::begin(r.m_Gear), std::end(r.m_Gear), 0.0);
  std::fill(std::begin(r.m_Latches), std::end(r.m_Latches), std::uint8_t(0));
  std::fill(std::begin(r.m_DeviceFlags), std::end(r.m_DeviceFlags), std::uint8_t(0));
  r.m_bBombDoorsClosing = r.m_bBombDoorsOpening = 0;
  for (SSoundEvent& release : r.m_Releases)
    release = {};
  // These triggers live in the release object, not in the sound record, and would otherwise sound
  // after the mute.
  std::fill(std::begin(m_Release.m_SoundTriggers), std::end(m_Release.m_SoundTriggers), false);
  r.m_dTrailLevel = r.m_dTrailSurface = r.m_dTrailSpeed = r.m_dWheelRolling = 0.0;
  r.m_bCanopyMoving = 0;
  r.m_dCanopyVolume = 0.0;
  r.m_bLeverMovement = r.m_bWheelMovement = r.m_bTrimmers = 0;
  r.m_bRadioAmbient = r.m_bGyroRunning = r.m_bGearBuzzer = 0;
  r.m_dRadioVolume = r.m_dGyroRPM = 0.0;
  r.m_dStickHold = r.m_dStickLevel = 0.0;
  m_dBreakUpSound = 0.0;
  // Variable, reset value; 0 for the levels.
  static constexpr std::int32_t OFF_IDS[] = {
    5149, 5143, 5144, 5339, 5336, 5341, 5343, 5345, 5347, 5272, 5266, 5267, 5268, 5269, 5270, 5271, 5273, 5274,
    5275, 5276, 5277, 5278, 5279, 5280, 5281, 5366, 5369, 5319, 5321, 5323, 5325, 5326, 5327, 5328, 5329, 5330,
    5334, 5282, 5283, 5284, 5285, 5286, 5287, 5288, 5289, 5290, 5291, 5292, 5293, 5294, 5296, 5298, 5299, 5300,
    5301, 5302, 5303, 5304, 5305, 5306, 5307, 5308, 5309, 5310, 5317, 5333, 5349, 5351};
  static constexpr std::int32_t ZERO_IDS[] = {5150, 5145, 5146, 5340, 5337, 5338, 5342, 5344, 5346, 5348, 5367,
                                              5368, 5370, 5371, 5320, 5322, 5324, 5335, 5318, 5350, 5352};
  // Triggers and toggles are set to OFF along with the switches, so no old event value remains in
  // them. A new variable needs its id in one of the two lists.
  for (std::int32_t id : OFF_IDS)
    setSoundVariable(id, SoundValue::OFF);
  for (std::int32_t id : ZERO_IDS)
    setSoundVariable(id, 0.0f);
  setSoundVariable(5353, 0.0f);
}
} // namespace SimulationSystem
