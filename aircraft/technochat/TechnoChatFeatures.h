#pragma once
// Which engine report families an aircraft type has in the technical chat.
#include <cstdint>

namespace SimulationSystem
{
enum ETechnoChatFeature : std::uint32_t
{
  TCF_INTERLOCKS = 1u << 0,
  TCF_ALTITUDE_THROTTLE = 1u << 1,
  TCF_FEATHERING = 1u << 2,
  TCF_PITCH_POSITION = 1u << 3,
  TCF_PITCH_CONTROL = 1u << 4,
  TCF_MIXTURE = 1u << 5,
  TCF_MIXTURE_STEPS = 1u << 6,
  TCF_TURBO = 1u << 7,
  TCF_SUPERCHARGER_ONE = 1u << 8,
  TCF_SUPERCHARGER_TWO = 1u << 9,
  TCF_RADIATORS = 1u << 10,
  TCF_INNER_COWL = 1u << 11,
  TCF_OUTER_COWL = 1u << 12,
  TCF_OIL_RADIATOR = 1u << 13,
  TCF_OIL_MANUAL = 1u << 14,
  TCF_WATER_MANUAL = 1u << 15,
  TCF_WATER_RADIATOR = 1u << 16,
  TCF_AECS_BOOLEAN = 1u << 17,
  TCF_IGNITION_SWITCHES = 1u << 18,
  TCF_IGNITION_MODE = 1u << 19,
  TCF_AECS_FLAG = 1u << 20,
  // The type has no row: reported, and without engine families.
  TCF_NO_ROW = 1u << 31,
};

// The families of a plane type; weaponMode is the aircraft's weapon-mode mask and twoSpeed
// whether weapon mode 8 is installed (the two-speed supercharger of types 36 and 67).
std::uint32_t technoChatFeatures(int planeType, std::int32_t weaponMode, bool twoSpeed);

// The item blocks of the damage-time and critical-mode reports.
std::int32_t technoChatFirstDamageBlock(int planeType);
std::int32_t technoChatSecondDamageBlock(int planeType);
std::int32_t technoChatCriticalBlock(int planeType);
} // namespace SimulationSystem
