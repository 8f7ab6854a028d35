/*
 * Maps a plane type to the engine reports it gets and to the item code blocks its damage and
 * critical-mode reports use. Everything is a stateless lookup: the feature mask comes from one
 * switch, the block bases from short membership lists. Two weapon-related arguments adjust the
 * mask for a few types.
 */
#include "aircraft/technochat/TechnoChatFeatures.h"
#include "base/InList.h"

#include <initializer_list>

namespace SimulationSystem
{
namespace
{
constexpr std::uint32_t PC = TCF_PITCH_CONTROL;
constexpr std::uint32_t PP = TCF_PITCH_POSITION;
constexpr std::uint32_t MIX = TCF_MIXTURE;
constexpr std::uint32_t STEPS = TCF_MIXTURE_STEPS;
constexpr std::uint32_t RAD = TCF_RADIATORS;
constexpr std::uint32_t OIL = TCF_OIL_RADIATOR;
// Already contains the plain oil radiator bit, so a row names either OIL or OIL_MANUAL, not both.
// The water pair works the same way.
constexpr std::uint32_t OIL_MANUAL = TCF_OIL_RADIATOR | TCF_OIL_MANUAL;
constexpr std::uint32_t WATER = TCF_WATER_RADIATOR;
constexpr std::uint32_t WATER_MANUAL = TCF_WATER_RADIATOR | TCF_WATER_MANUAL;
constexpr std::uint32_t SC1 = TCF_SUPERCHARGER_ONE;
constexpr std::uint32_t SC2 = TCF_SUPERCHARGER_TWO;
constexpr std::uint32_t FEATHER = TCF_FEATHERING;
constexpr std::uint32_t IN = TCF_INNER_COWL;
constexpr std::uint32_t OUT = TCF_OUTER_COWL;
constexpr std::uint32_t AECS = TCF_AECS_FLAG;

} // namespace

// Each case lists types that share a mask. weaponMode is read only for types 24 and 68, and
// twoSpeed only for 36 and 67; for other types they have no effect.
std::uint32_t technoChatFeatures(int type, std::int32_t weaponMode, bool twoSpeed)
{
  switch (type)
  {
  case 1: case 5: case 21: case 22: case 32: case 60: case 61:
    return PC | MIX | SC2 | RAD | OIL | WATER;
  case 2: case 18: case 23: case 34: case 35: case 53: case 66: case 6:
    return PP | RAD | WATER_MANUAL;
  case 3: case 17: case 20: case 27:
    return PC | MIX | RAD | OIL | WATER;
  case 4:
    return PC | SC1 | RAD | OIL | WATER;
  case 7:
    return PC | MIX | SC2 | RAD | WATER;
  case 8:
    return PC | MIX | SC2 | RAD | IN | OUT | OIL | AECS;
  case 9:
    return PP;
  case 10: case 26:
    return FEATHER | PC | SC1 | RAD | OIL | WATER;
  case 11:
    return PP | RAD | OIL | WATER | AECS;
  case 12:
    return MIX | RAD | IN | OIL;
  case 13:
    return PC | MIX | SC2 | RAD | IN | OIL | AECS;
  case 14:
    return PP | RAD | OIL | WATER;
  case 15: case 25:
    return FEATHER | PP | RAD | OIL | WATER;
  case 16:
    return PP | PC | STEPS | RAD | OUT;
  case 19: case 80:
    return FEATHER | PC | SC1 | RAD | OUT;
  case 24:
    // Only bit 0x40 counts: a mask of 0x48 adds the AECS report, 0x08 does not.
    return PP | RAD | OUT | ((weaponMode & 0x40) ? AECS : 0);
  case 37:
    return PP | RAD | OUT | AECS;
  case 68:
    // Either of the bits 0x04 and 0x08 is enough here.
    return PP | RAD | OUT | ((weaponMode & 0x0C) ? AECS : 0);
  case 28:
    return PC | STEPS | RAD | WATER | AECS;
  case 29:
    return FEATHER | PP | MIX | AECS;
  case 30:
    return FEATHER | PC | STEPS | SC2 | RAD | IN | OUT;
  case 31:
    return PP | PC | STEPS | RAD | OIL | WATER;
  case 33:
    return PC | SC2 | RAD | IN | OUT | OIL;
  case 36: case 67:
    // Exactly one supercharger family is chosen, never both or neither.
    return PC | (twoSpeed ? SC2 : SC1) | RAD | WATER_MANUAL;
  case 38: case 44: case 70: case 73: case 79: case 51:
    return MIX;
  case 39: case 43: case 45: case 46: case 47: case 74: case 76: case 77: case 83:
    return MIX | RAD | WATER;
  case 40: case 41: case 48: case 49: case 50:
    return RAD | WATER;
  case 42: case 72:
    return TCF_ALTITUDE_THROTTLE | RAD | WATER;
  case 52:
    return TCF_INTERLOCKS | PP | PC | STEPS | TCF_TURBO | RAD | IN | OUT | OIL | AECS;
  case 54:
    return PC | STEPS | SC1 | RAD | OIL_MANUAL | WATER_MANUAL;
  case 55: case 78: case 81:
    return TCF_AECS_BOOLEAN | TCF_IGNITION_SWITCHES;
  case 56:
    return TCF_AECS_BOOLEAN | RAD | WATER | AECS;
  case 57:
    return FEATHER | PP | PC | STEPS | SC1 | RAD | OIL_MANUAL | WATER_MANUAL;
  case 58: case 71:
    return PC | STEPS | SC2 | RAD | WATER;
  case 59:
    return FEATHER | PC | MIX | SC2 | RAD | OUT | OIL;
  case 62:
    return TCF_INTERLOCKS | PC | STEPS | TCF_TURBO | RAD | IN | OUT | OIL | AECS;
  case 63: case 75:
    return PC | SC2 | RAD | WATER | AECS;
  case 64:
    return FEATHER | PC | MIX | SC1 | RAD | OUT | OIL;
  case 65:
    return PC | STEPS | SC1 | RAD | OIL_MANUAL | WATER_MANUAL | AECS;
  case 69:
    return TCF_IGNITION_MODE | MIX;
  case 82: case 84: case 100:
    // An empty mask is a valid row: these types are known and simply have no engine families.
    return 0;
  default:
    // A separate high bit keeps an unknown type distinguishable from a known type whose mask is 0.
    return TCF_NO_ROW;
  }
}

// Returns the first code of a block; the bases lie at least four apart. Type 4 gives 442, type 8
// gives 446, and a type in neither list, such as 1, gives 450.
std::int32_t technoChatFirstDamageBlock(int type)
{
  if (isIn(type, {4, 10, 12, 19, 26, 51, 59, 80}))
    return 442;
  if (isIn(type, {3, 8, 13, 17, 20, 27, 29, 33, 52, 62}))
    return 446;
  // Type 63 is the exception and starts in the block that others use for their second damage
  // report.
  return type == 63 ? 458 : 450;
}

// Must stay in step with the first block. Type 63 is in this list because its first report already
// uses 458, so its second takes 454; type 8 has 446 and then 458.
std::int32_t technoChatSecondDamageBlock(int type)
{
  return isIn(type, {4, 10, 12, 19, 26, 51, 59, 63, 80}) ? 454 : 458;
}

// Uses the same list as block 442 of the first damage report. Type 63 is not in it and gets 466.
std::int32_t technoChatCriticalBlock(int type)
{
  return isIn(type, {4, 10, 12, 19, 26, 51, 59, 80}) ? 462 : 466;
}
} // namespace SimulationSystem
