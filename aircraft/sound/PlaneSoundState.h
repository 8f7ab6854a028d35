#pragma once
// What the aircraft's sound step keeps between collecting the flight model's sound state and
// writing the sound variables (commands 5001..9999), and the variables' encodings.
#include <cstdint>

namespace SimulationSystem
{
// An event carried to the next emission, and the bit its toggle value alternates on.
struct SSoundEvent
{
  std::uint8_t m_bPending = 0;
  std::uint8_t m_bToggle = 0;
};

struct SEngineSoundState
{
  // Previous control positions: throttle, altitude throttle, boost, mixture, in-cowl, out-cowl,
  // radiator, oil, propeller pitch, and one spare; −1 for none yet.
  enum EControl
  {
    CONTROL_THROTTLE,
    CONTROL_ALTITUDE_THROTTLE,
    CONTROL_BOOST,
    CONTROL_MIXTURE,
    CONTROL_IN_COWL,
    CONTROL_OUT_COWL,
    CONTROL_RADIATOR,
    CONTROL_OIL,
    CONTROL_PITCH,
    CONTROLS = 10
  };
  double m_dStartVolume = 0.0;
  double m_dEngineVolume = 0.0;
  double m_dManifoldPressure = 0.0;
  double m_dDetonationVolume = 0.0;
  double m_dDamageVolume = 0.0;
  double m_dPropellerPitch = 0.0;
  SSoundEvent m_Suction;
  SSoundEvent m_Exhaust;
  SSoundEvent m_Stall;
  SSoundEvent m_Clutch;
  double m_Previous[CONTROLS] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
};

struct SPlaneSoundRecord
{
  static constexpr int ENGINES = 4;
  static constexpr int RELEASE_TYPES = 5;
  static constexpr int DEVICE_FLAGS = 12;
  static constexpr int GEAR_DOORS = 10;
  static constexpr int DOOR_PARTS = 5;
  static constexpr int BULGING_PARTS = 10;
  static constexpr int INTERNAL_GUN_SOUNDS = 10;
  static constexpr int SHOT_SOUND_TYPES = 6;
  enum ELatch
  {
    LATCH_GEAR_UP,
    LATCH_GEAR_DOWN,
    LATCH_CANOPY_OPENED,
    LATCH_CANOPY_CLOSED,
    LATCH_CANOPY_DOOR_OPENED,
    LATCH_CANOPY_DOOR_CLOSED,
    LATCH_BOMB_DOOR_CLOSED,
    LATCH_BOMB_DOOR_OPENED,
    // The cockpit's, in the order of their variables 5285..5296.
    LATCH_TOGGLE_SWITCH,
    LATCH_ROTARY_SWITCH,
    LATCH_PUSH_BUTTON,
    LATCH_RELEASE_BUTTON,
    LATCH_SWITCH_GROUP_1,
    LATCH_SWITCH_GROUP_2,
    LATCH_SWITCH_GROUP_3,
    LATCH_FUEL_VALVE_1,
    LATCH_FUEL_VALVE_2,
    LATCH_AIR_VALVE_1,
    LATCH_AIR_VALVE_2,
    LATCHES
  };

  double m_dAoA = 0.0;
  double m_dStall = 0.0;
  double m_dGLoad = 0.0;
  double m_dAirBrakes = 0.0;
  double m_dFlapsUp = 0.0;
  double m_dFlapsDown = 0.0;
  double m_dAirBrakesUpDown = 0.0;
  double m_Gear[4] = {};
  double m_dGearWind = 0.0;
  double m_dCanopyVolume = 0.0;
  double m_dPreviousGearControl = -1.0;
  std::uint8_t m_bLeverMovement = 0;
  std::uint8_t m_bWheelMovement = 0;
  std::uint8_t m_bTrimmers = 0;
  std::uint8_t m_bCanopyMoving = 0;
  std::uint8_t m_bBombDoorsClosing = 0;
  std::uint8_t m_bBombDoorsOpening = 0;
  std::uint8_t m_Latches[LATCHES] = {};
  std::uint8_t m_DeviceFlags[DEVICE_FLAGS] = {};
  std::uint8_t m_bRadioAmbient = 0;
  std::uint8_t m_bGyroRunning = 0;
  std::uint8_t m_bGearBuzzer = 0;
  double m_dRadioVolume = 0.0;
  double m_dGyroRPM = 0.0;
  SSoundEvent m_Releases[RELEASE_TYPES];
  double m_dStickHold = 0.0;
  double m_dStickLevel = 0.0;
  double m_dAirflow = 0.0;
  std::uint8_t m_DoorDamage[GEAR_DOORS * DOOR_PARTS] = {};
  std::uint8_t m_BulgingDamage[BULGING_PARTS] = {};
  // What other steps hand in: the siren speed ratios, the ground trail's level, surface and
  // speed, and the wheels' rolling speed.
  double m_Sirens[2] = {};
  double m_dTrailLevel = 0.0;
  double m_dTrailSurface = 0.0;
  double m_dTrailSpeed = 0.0;
  double m_dWheelRolling = 0.0;
  SEngineSoundState m_Engines[ENGINES];
  // The shooting sounds' rate classes (0 silent) and the single shot of a WWI gun.
  std::int32_t m_InternalClasses[INTERNAL_GUN_SOUNDS] = {};
  std::int32_t m_ExternalClasses[SHOT_SOUND_TYPES] = {};
  SSoundEvent m_SingleShot;
  // Each gun slot's rate of fire (rounds a minute) as the gun sounds last read it.
  static constexpr int GUNS = 12;
  double m_GunRates[GUNS] = {};
};

// The encodings of the sound variables.
namespace SoundValue
{
constexpr float OFF = 0.5f;
constexpr float ON = 0.75f;
// A fresh trigger value, 0.75 .. 0.85 (never above 0.999).
float trigger();
// 0.8 or 0.9 by the event's toggle bit, which the call inverts.
float toggle(SSoundEvent& event);
} // namespace SoundValue

// The class (0..5) of the rate classes 225, 293, 383, 500, 652 and 850 rounds a minute nearest a
// rate of fire, kept in state until the rate clearly moves away.
int selectRateOfFireClass(double rate, std::int32_t* state);
} // namespace SimulationSystem
