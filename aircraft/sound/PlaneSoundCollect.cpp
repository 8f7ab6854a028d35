// The step's sound collection: what the flight model, the bomb doors and the cockpit say of the
// sounds of this step, kept in the aircraft's sound record for the sound variables.
#include "aircraft/object/Plane.h"

#include "base/InList.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace SimulationSystem
{
namespace
{
// Break-up values at or below this are stored as exactly 0.
constexpr double BREAK_UP_AUDIBLE = 0.0001;
constexpr double GEAR_CONTROL_CHANGE = 0.001;
// The gear wind noise starts at 180 km/h and rises linearly. The scale is 1/370, so it reaches
// full level at 550 km/h.
constexpr double WIND_NOISE_START_KMH = 180.0;
constexpr double WIND_NOISE_SCALE = 0.002702702702702703;
constexpr double SOUND_COLLECT_KMH = 3.6;
constexpr std::int32_t DOOR_DAMAGE_ARG = 13200;
constexpr std::int32_t BULGING_ARG = 22009;

// Both ends belong to the range.
bool inRange(int type, int first, int last)
{
  return type >= first && type <= last;
}

// No gear wind noise.
bool isQuietGearType(int t)
{
  return isIn(t, {4, 12, 69, 70, 72, 73, 74, 76, 77, 79, 82, 83}) || inRange(t, 38, 51);
}

bool isBombBayNoiseType(int t)
{
  // For these types the watched bomb door's position can raise the gear wind level.
  return isIn(t, {7, 10, 19, 21, 26, 30, 59, 75, 80, 84});
}

bool isGearLeverType(int t)
{
  // Only these types have their gear control followed from step to step for lever movement.
  return isIn(t, {3, 16, 20, 27, 28, 36, 52, 54, 57, 58, 62, 63, 65, 67, 71});
}

// A producer sets a latch only when it is clear; a set latch swallows the event.
void take(std::uint8_t& latch, bool event)
{
  // The latch is left alone when there is no event, so an event from an earlier step survives
  // until something else clears it.
  if (!latch && event)
    latch = 1;
}
} // namespace

// Gathers one step's sounds into m_Sound. The flight part has to run before the cockpit part,
// because it zeroes the lever and wheel flags that the cockpit part then writes. Levels and
// "moving" flags are overwritten with the current state, while one-off events go through latches.
void CPlane::setSound(double dt)
{
  collectFlightSounds(dt);
  collectDamageSounds();
  if (m_pAeroplane)
  {
    m_Sound.m_bCanopyMoving = m_pAeroplane->isCanopyMovingSound();
    using R = SPlaneSoundRecord;
    take(m_Sound.m_Latches[R::LATCH_CANOPY_OPENED], m_pAeroplane->isCanopyOpenedSound());
    take(m_Sound.m_Latches[R::LATCH_CANOPY_CLOSED], m_pAeroplane->isCanopyClosedSound());
    take(m_Sound.m_Latches[R::LATCH_CANOPY_DOOR_OPENED], m_pAeroplane->isCanopyDoorOpenedSound());
    take(m_Sound.m_Latches[R::LATCH_CANOPY_DOOR_CLOSED], m_pAeroplane->isCanopyDoorClosedSound());
  }
  collectCockpitSounds();
  // Bounded by both the aircraft's engine count and MAX_ENGINES.
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
    collectEngineSounds(i, dt);
}

void CPlane::collectFlightSounds(double dt)
{
  // The timer limits how often an audible break-up value is replaced. An audible value restarts it
  // and is then held for the whole interval. A silent value leaves it running past the interval,
  // so the flight model is asked again on each following step until something is heard.
  m_dBreakUpTimer += dt;
  if (m_pAeroplane && BREAK_UP_CHECK_INTERVAL < m_dBreakUpTimer)
  {
    m_dBreakUpSound = m_pAeroplane->getBreakUpSoundValue();
    if (m_dBreakUpSound > BREAK_UP_AUDIBLE)
      m_dBreakUpTimer = 0.0;
    else
      m_dBreakUpSound = 0.0;
  }
  m_Sound.m_bBombDoorsClosing = m_BombDoors.isClosing();
  m_Sound.m_bBombDoorsOpening = m_BombDoors.isOpening();
  // Unlike take(), this consumes the event at its source. While the latch is still set, the event
  // stays pending in m_BombDoors and is picked up once the latch has been cleared.
  if (!m_Sound.m_Latches[SPlaneSoundRecord::LATCH_BOMB_DOOR_CLOSED] && m_BombDoors.isClosedEvent())
  {
    m_Sound.m_Latches[SPlaneSoundRecord::LATCH_BOMB_DOOR_CLOSED] = 1;
    m_BombDoors.clearClosedEvent();
  }
  // Cleared before the flight model is checked, so that without one these flags read 0, while the
  // levels below keep their last values.
  m_Sound.m_bLeverMovement = 0;
  m_Sound.m_bTrimmers = 0;
  m_Sound.m_bWheelMovement = 0;
  if (!m_pAeroplane)
    return;
  m_Sound.m_dAoA = m_pAeroplane->getAoASoundValue();
  m_Sound.m_dStall = m_pAeroplane->getStallSoundValue();
  m_Sound.m_dGLoad = m_pAeroplane->getGLoadSoundValue();
  if (const TVK::CControlSystem* controls = m_pAeroplane->getPointerToControlSystem())
  {
    m_Sound.m_dFlapsUp = controls->getFlapsUpSoundVolume();
    m_Sound.m_dFlapsDown = controls->getFlapsDnSoundVolume();
    m_Sound.m_dAirBrakesUpDown = controls->getAirBrakesUpDnSoundVolume();
    m_Sound.m_dAirBrakes = controls->getAirBrakesSoundVolume();
    if (controls->isTrimmersSound())
      m_Sound.m_bTrimmers = 1;
  }
  collectGearSounds();
}

void CPlane::collectGearSounds()
{
  const TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear();
  if (!gear)
    return;
  m_Sound.m_Gear[0] = gear->m_dSoundValue1;
  m_Sound.m_Gear[1] = gear->m_dSoundValue2;
  take(m_Sound.m_Latches[SPlaneSoundRecord::LATCH_GEAR_UP], gear->getGearUpLockSound());
  take(m_Sound.m_Latches[SPlaneSoundRecord::LATCH_GEAR_DOWN], gear->getGearDnLockSound());
  // Dynamic pressure is half the density times speed squared, so the sum of two pressures over the
  // density is the mean of the two squared speeds. The root is in m/s and 3.6 turns it into km/h.
  const double speed =
    SOUND_COLLECT_KMH * std::sqrt((m_pAeroplane->m_dDynamicPressureTail + m_pAeroplane->m_dDynamicPressureWingTips) / TVK::g_AirDensity);
  // At 365 km/h this gives 185 / 370 = 0.5. The clamp gives 0 below 180 km/h and 1 above 550 km/h.
  const double base = std::clamp((speed - WIND_NOISE_START_KMH) * WIND_NOISE_SCALE, 0.0, 1.0);
  double level = 0.0;
  if (!isQuietGearType(m_planeType))
    level = base * gear->getGearFactor();
  // The louder source wins; the two are not added. With base 0.5, a gear factor of 0.4 gives 0.2
  // and a door position of 0.8 gives 0.4, so the level is 0.4.
  if (isBombBayNoiseType(m_planeType))
    level = std::max(level, base * double(m_BombDoors.getWatchedPosition()));
  m_Sound.m_dGearWind = level;
  m_Sound.m_Gear[2] = gear->m_dSoundValue3;
  m_Sound.m_Gear[3] = gear->m_dSoundValue4;
  m_Sound.m_dCanopyVolume = m_pAeroplane->getCanopyMovingVolume();
  if (isGearLeverType(m_planeType))
  {
    const double control = gear->getGearControl();
    // The previous value starts at -1, so the first reading only sets the reference and does not
    // count as movement. The reference is renewed on each call, so the threshold applies to the
    // change of one step, not to a slow drift added up over many.
    if (m_Sound.m_dPreviousGearControl > -0.5 && std::abs(control - m_Sound.m_dPreviousGearControl) > GEAR_CONTROL_CHANGE)
      m_Sound.m_bLeverMovement = 1;
    m_Sound.m_dPreviousGearControl = control;
  }
}

// Each torn gear door part and bulging skin panel opens its argument once.
void CPlane::collectDamageSounds()
{
  if (!m_pAeroplane)
    return;
  for (int door = 0; door < SPlaneSoundRecord::GEAR_DOORS; ++door)
    for (int part = 0; part < SPlaneSoundRecord::DOOR_PARTS; ++part)
    {
      // The flags are stored door by door, five parts each: door 3, part 2 is entry 17 and opens
      // argument 13200 + 30 + 2 = 13232.
      std::uint8_t& reported = m_Sound.m_DoorDamage[SPlaneSoundRecord::DOOR_PARTS * door + part];
      if (!reported && m_pAeroplane->getGearDoorDamage(door, part))
      {
        accessDoorDamage(DOOR_DAMAGE_ARG + 10 * door + part, 1.0);
        reported = 1;
      }
    }
  for (int part = 0; part < SPlaneSoundRecord::BULGING_PARTS; ++part)
    if (!m_Sound.m_BulgingDamage[part] && m_pAeroplane->getBulgingPartsDamage(part))
    {
      // Panels are ten arguments apart, so part 3 opens 22039.
      accessDoorDamage(BULGING_ARG + 10 * part, 1.0);
      m_Sound.m_BulgingDamage[part] = 1;
    }
}

void CPlane::collectCockpitSounds()
{
  // Without a flight model or a cockpit, the cockpit fields keep what they held before.
  const TVK::CCockpitInstruments* cockpit = m_pAeroplane ? m_pAeroplane->getPointerToCockpitInstruments() : nullptr;
  if (!cockpit)
    return;
  using R = SPlaneSoundRecord;
  std::uint8_t* latches = m_Sound.m_Latches;
  // The switch, button and valve sounds are momentary, so they are latched; the states further
  // down are simply copied anew each step.
  take(latches[R::LATCH_TOGGLE_SWITCH], cockpit->isToggleSwitchSound());
  take(latches[R::LATCH_ROTARY_SWITCH], cockpit->isRotarySwitchSound());
  take(latches[R::LATCH_PUSH_BUTTON], cockpit->isPushButtonSound());
  take(latches[R::LATCH_RELEASE_BUTTON], cockpit->isReleaseButtonSound());
  take(latches[R::LATCH_SWITCH_GROUP_1], cockpit->isSwitchGroupSound1());
  take(latches[R::LATCH_SWITCH_GROUP_2], cockpit->isSwitchGroupSound2());
  take(latches[R::LATCH_SWITCH_GROUP_3], cockpit->isSwitchGroupSound3());
  take(latches[R::LATCH_FUEL_VALVE_1], cockpit->isFuelValveSound1());
  take(latches[R::LATCH_FUEL_VALVE_2], cockpit->isFuelValveSound2());
  take(latches[R::LATCH_AIR_VALVE_1], cockpit->isAirValveSound1());
  take(latches[R::LATCH_AIR_VALVE_2], cockpit->isAirValveSound2());
  m_Sound.m_bLeverMovement = cockpit->isLeverMovementSound();
  m_Sound.m_bWheelMovement = cockpit->isWheelMovementSound();
  for (int f = 0; f < R::DEVICE_FLAGS; ++f)
    m_Sound.m_DeviceFlags[f] = cockpit->getDeviceFlag(f);
  m_Sound.m_bRadioAmbient = cockpit->isRadioAmbientSound();
  m_Sound.m_dRadioVolume = cockpit->getRadioReceiverVolume();
  m_Sound.m_dGyroRPM = cockpit->getGyroSoundRPM();
  // Derived from the speed just read, so the flag and the RPM agree within a step.
  m_Sound.m_bGyroRunning = m_Sound.m_dGyroRPM > 0.0;
  m_Sound.m_bGearBuzzer = cockpit->getLandingGearBuzzerSound() != 0;
}
} // namespace SimulationSystem
