#pragma once
// What an aircraft keeps for its network side: the firing flags and burst timer beside the shot
// counters, the flare sequence, and the state a network image builds from what its owner sends.
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Timer.h"
#include "interfaces/math/Vector.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
// Argument and command numbers of the aircraft's network image.
enum ENetImageIds : std::int32_t
{
  NET_CMD_STATE = 2001,
  NET_CMD_ENGINES = 2002,
  NET_CMD_RPM = 2006,
  NET_CMD_LOAD = 2009,
  NET_CMD_STALL = 2012,
  NET_CMD_STARTER = 2015,
  NET_CMD_TURBO = 2018,
  NET_CMD_IGNITION = 2021,
  NET_CMD_AIR_WASH = 2022,
  NET_CMD_NOSE = 2035,
  NET_CMD_GROUPS = 2036,
  NET_CMD_RANGES = 2040,
  NET_CMD_RADIATORS = 2003,
  NET_CMD_FUEL_EFFECTS = 2004,
  NET_CMD_SMOKE = 2025,
  NET_CMD_FIRE = 2026,
  NET_CMD_OIL_LEAKS = 2027,
  NET_CMD_WATER_LEAKS = 2029,
  NET_CMD_FUEL_FIRES = 2031,
  NET_CMD_FUEL_LEAKS = 2033,
  NET_CMD_TRAIL = 2057,
  NET_CMD_SIRENS = 2058,
  NET_CMD_FLARE = 2060,
  NET_CMD_SMOKE_LEVEL = 2061,
  NET_CMD_SMOKE_ON = 2062,
  NET_CMD_SMOKE_HOLDERS = 2065,
  NET_CMD_RADIO_SIGN = 20003,
  NET_CMD_RADIO_NUMBER = 20004,
  NET_CMD_RADIO_VALUE = 20005,
  NET_CMD_FLARES = 20006,
  NET_CMD_WEAR = 20012,
  NET_CMD_WEAPON_MODES = 20013,
  NET_ARG_ACTIVE = 10,
  NET_ARG_GEAR_FLOOR = 13300,
  NET_ARG_GEAR = 13302,
  NET_ARG_CANOPY = 22001,
  NET_ARG_BOMB_DOOR = 22004,
  NET_ARG_SIDE = 60220,
  NET_ARG_SIDE_PAIR = 50010,
  NET_ARG_SPRAY = 63300,
  NET_ARG_WHEEL_ROLL_WWI = 45400,
  NET_ARG_WHEEL_ROLL_WWII = 50400,
};

// Bit index of a received bit word.
inline bool netBit(std::uint32_t word, int index)
{
  return (word >> index) & 1u;
}

// One engine of an image: the received state after its filters, propeller blur and sounds.
struct SNetEngineImage
{
  static constexpr int VALUES = 5;

  bool m_bRunning = false;
  double m_dRPM = 0.0;
  double m_dLoad = 0.0;
  double m_dTurbo = 0.0;
  double m_dAirWash = 0.0;
  std::int32_t m_iSpecial = 0;
  double m_dBlurRate = 0.0;
  // Radians: the phase the received rpm turns the drawn airscrew to.
  double m_dBlurPhase = 0.0;
  // Two first-order stages per smoothed value, made on its first value.
  std::unique_ptr<TVK::CAperiodicFilter> m_pFilters[VALUES][2];
  std::uint8_t m_StarterStage = 0;
  double m_dStarterTimer = 0.0;
  double m_dStarterStartLevel = 0.0;
  double m_dStarterRunLevel = 0.0;
  double m_dSoundLevel = 0.0;
  double m_dStallParameter = 0.0;
  std::unique_ptr<TVK::CTimer> m_pStallTimer;
  std::uint32_t m_uStallEvents = 0;
};

struct SNetImageState
{
  static constexpr int FLAGS = 13;
  static constexpr int ENGINES = 3;
  static constexpr int SIDES = 6;
  static constexpr double BURST_PERIOD = 5.0;

  // Flag 0: a burst is going on; 1 + j: gun j's last firing state.
  std::uint8_t m_Firing[FLAGS] = {};
  // The owner's time since the burst counter last moved; the image's fire watchdog.
  double m_dBurstTimer = 0.0;
  std::int16_t m_iFlareSequence = 0;
  std::int16_t m_iLastFlareSequence = 0;
  bool m_bGunsInitialised = false;
  std::int32_t m_iWeaponModes = 0;
  bool m_bHidden = false;
  bool m_bPoseSynced = false;
  bool m_bGround = false;
  double m_dGroundFilter = 0.0;
  std::uint16_t m_RadioWords[2] = {};
  std::uint8_t m_RadioValue = 0;
  SNetEngineImage m_Engines[ENGINES];
  std::uint8_t m_IgnoreStage = 0;
  double m_dTrailingSmoke = 0.0;
  float m_Sides[SIDES] = {};
  Math::Vector<3, float> m_PrevVelocity{};
  bool m_bNetFuelSystemInit = false;
  bool m_bNetFuelSystem = false;
  // The rebuilt effects: what burns or leaks this step, and how long fuel and any fire have burned.
  bool m_bFuelFire = false;
  bool m_bFuelLeak = false;
  bool m_bEngineFire = false;
  bool m_bFire = false;
  double m_dFuelFireTimer = 0.0;
  double m_dFireTimer = 0.0;
};
} // namespace SimulationSystem
