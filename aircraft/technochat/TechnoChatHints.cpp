/*
 * Picks the hint for the current step of an engine start from constant tables and turns it into an
 * item to send only when that hint's state changes. A plane type selects a row, the first entry
 * matching step and start mode wins, and an entry may refer to a ladder that picks the hint from a
 * cockpit reading. The update method then shows or withdraws the hint according to the start mode
 * and records this per engine. The tables are shared and immutable; the flags are the only state.
 */
#include "aircraft/technochat/TechnoChatHints.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <array>
#include <span>

namespace SimulationSystem
{
namespace
{
constexpr int TECHNO_CHAT_HINTS_NONE = CStartHints::NO_HINT;
// Mode 0 serves as the wildcard, so no entry can ask for start mode 0 itself.
constexpr unsigned ANY_MODE = 0;

enum EHintReading : std::uint8_t
{
  READING_X,
  READING_Y,
};

// Takes the first bound that holds; the last hint when none does.
struct SHintLadder
{
  EHintReading m_Reading;
  // Decides where a reading equal to a bound goes: to the rung below it when true, to the one
  // above when false.
  bool m_bInclusive;
  int m_iBounds;
  // Must rise, because the climb stops at the first bound that holds. m_Hints needs one more value
  // than there are bounds, for readings beyond the last.
  double m_Bounds[7];
  int m_Hints[8];
};

struct SHintEntry
{
  unsigned m_uStep = 0;
  int m_iHint = TECHNO_CHAT_HINTS_NONE;
  // Chooses only at this start mode (ANY_MODE: at every mode).
  unsigned m_uMode = ANY_MODE;
  // Set on entries tied to one start mode; the update then shows the hint without testing the mode
  // range.
  bool m_bStarred = false;
  const SHintLadder* m_pLadder = nullptr;
  // Chooses only with weapon mode 7 installed.
  bool m_bWeaponMode7 = false;
};

// X rises through the winding step; the stop reads it falling.
constexpr SHintLadder TYPE_1_WINDING = {READING_X, true, 3, {0.3, 0.7, 0.95}, {TECHNO_CHAT_HINTS_NONE, 24, 23, 26}};
// The silent end moves to the top. A reading of 0.97 gives no hint, 0.8 gives 26, 0.5 gives 23 and
// 0.1 gives 24, whereas the winding ladder gives 24 at 0.5.
constexpr SHintLadder TYPE_1_UNWINDING = {READING_X, false, 3, {0.3, 0.7, 0.95}, {24, 23, 26, TECHNO_CHAT_HINTS_NONE}};
// Step 0 appears once per start mode; in a mode not listed for it, no entry matches and no hint is
// chosen.
constexpr SHintEntry TYPE_1[] = {
  {.m_uStep = 0, .m_iHint = 34, .m_uMode = 2, .m_bStarred = true},
  {.m_uStep = 0, .m_iHint = 36, .m_uMode = 3, .m_bStarred = true},
  {.m_uStep = 0, .m_iHint = 39, .m_uMode = 4, .m_bStarred = true},
  {.m_uStep = 0, .m_iHint = 42, .m_uMode = 5, .m_bStarred = true},
  {.m_uStep = 0, .m_iHint = 41, .m_uMode = 6, .m_bStarred = true},
  {1, 0}, {101, 0}, {205, 0}, {302, 0}, {2, 2}, {206, 2}, {3, 9}, {4, 10}, {7, 19}, {204, 19},
  {.m_uStep = 8, .m_pLadder = &TYPE_1_WINDING},
  {9, 29}, {102, 29}, {201, 29}, {301, 29}, {10, 6}, {11, 31}, {13, 7}, {15, 5}, {207, 5},
  {.m_uStep = 203, .m_pLadder = &TYPE_1_UNWINDING},
};

constexpr SHintLadder TYPE_2_PRIMING = {READING_X, true, 6, {0.15, 0.3, 0.45, 0.6, 0.75, 0.9}, {TECHNO_CHAT_HINTS_NONE, 21, 27, 26, 22, 30, 44}};
// Hints sit one rung lower than in the priming ladder: a reading of 0.5 gives 22 here but 26
// there.
constexpr SHintLadder TYPE_2_DRAINING = {READING_X, false, 6, {0.15, 0.3, 0.45, 0.6, 0.75, 0.9}, {21, 27, 26, 22, 30, 44, TECHNO_CHAT_HINTS_NONE}};
constexpr SHintEntry TYPE_2[] = {
  {.m_uStep = 0, .m_iHint = 34, .m_uMode = 2},
  {1, 20}, {202, 20},
  {.m_uStep = 2, .m_pLadder = &TYPE_2_PRIMING},
  {3, 0}, {101, 0}, {205, 0}, {302, 0}, {4, 13}, {5, 10}, {6, 29}, {102, 29}, {206, 29}, {301, 29},
  {8, 32}, {9, 33}, {12, 14},
  {.m_uStep = 201, .m_pLadder = &TYPE_2_DRAINING},
  {203, 37},
};

constexpr SHintEntry TYPE_12[] = {
  {.m_uStep = 1, .m_iHint = 34, .m_uMode = 2, .m_bStarred = true},
  {.m_uStep = 1, .m_iHint = 39, .m_uMode = 3, .m_bStarred = true},
  {.m_uStep = 1, .m_iHint = 41, .m_uMode = 4, .m_bStarred = true},
  {.m_uStep = 1, .m_iHint = 43, .m_uMode = 5, .m_bStarred = true},
  {3, 19}, {211, 19}, {4, 22}, {208, 22}, {5, 30}, {7, 1}, {8, 9}, {9, 0}, {101, 0}, {205, 0}, {302, 0},
  {12, 12}, {15, 12}, {14, 71}, {17, 71}, {18, 29}, {102, 29}, {202, 29}, {301, 29}, {21, 32}, {22, 33},
  {28, 47},
};

// Hints 21 and 26 appear both unconditionally and behind weapon mode 7, but at different steps.
// Step 200 in mode 201 is a stop, so it withdraws hint 34, which step 7 shows in mode 3.
constexpr SHintEntry TYPE_51[] = {
  {2, 29}, {16, 29}, {102, 29}, {201, 29}, {301, 29}, {4, 26}, {5, 21}, {6, 54}, {103, 54},
  {.m_uStep = 7, .m_iHint = 38, .m_uMode = 2, .m_bStarred = true},
  {.m_uStep = 7, .m_iHint = 34, .m_uMode = 3, .m_bStarred = true},
  {8, 0}, {101, 0}, {202, 0}, {9, 9}, {10, 12},
  {.m_uStep = 12, .m_iHint = 71, .m_uMode = 10},
  {.m_uStep = 14, .m_iHint = 71, .m_uMode = 10},
  {.m_uStep = 15, .m_iHint = 71, .m_uMode = 10},
  {.m_uStep = 19, .m_iHint = 21, .m_bWeaponMode7 = true},
  {.m_uStep = 104, .m_iHint = 21, .m_bWeaponMode7 = true},
  {.m_uStep = 205, .m_iHint = 21, .m_bWeaponMode7 = true},
  {.m_uStep = 20, .m_iHint = 26, .m_bWeaponMode7 = true},
  {.m_uStep = 105, .m_iHint = 26, .m_bWeaponMode7 = true},
  {.m_uStep = 204, .m_iHint = 26, .m_bWeaponMode7 = true},
  {.m_uStep = 22, .m_iHint = 52, .m_uMode = 13},
  {.m_uStep = 100, .m_iHint = 38, .m_uMode = 101},
  {.m_uStep = 107, .m_iHint = 52, .m_uMode = 103},
  {.m_uStep = 200, .m_iHint = 34, .m_uMode = 201},
  {206, 55}, {207, 55},
};

// The bundled bomber and twin: the flight model's inertia-starter procedure (cold: 1, 2, 7, the
// winding at 8, ignition 3, 4, the catch 9, 10; warm: 101, 3, 102; stop: 201, 205, 207).
constexpr SHintLadder TYPE_7_WINDING = {READING_X, true, 3, {0.25, 0.5, 0.9}, {TECHNO_CHAT_HINTS_NONE, 24, 23, 26}};
constexpr SHintEntry TYPE_7[] = {
  {1, 0}, {101, 0}, {205, 0}, {2, 3}, {7, 19},
  {.m_uStep = 8, .m_pLadder = &TYPE_7_WINDING},
  {3, 9}, {4, 11}, {9, 29}, {102, 29}, {201, 29}, {10, 8}, {207, 5},
};

constexpr SHintLadder TYPE_30_WINDING = {READING_X, true, 3, {0.2, 0.6, 0.9}, {TECHNO_CHAT_HINTS_NONE, 24, 23, 26}};
// Y: the share of the start done; the catch runs from three quarters of it.
constexpr SHintLadder TYPE_30_CATCH = {READING_Y, false, 1, {0.8}, {29, 28}};
// At step 9 the second reading decides: below 0.8 the hint is 29, from 0.8 on it is 28.
constexpr SHintEntry TYPE_30[] = {
  {1, 0}, {101, 0}, {205, 0}, {2, 4}, {7, 18},
  {.m_uStep = 8, .m_pLadder = &TYPE_30_WINDING},
  {3, 9}, {4, 10},
  {.m_uStep = 9, .m_pLadder = &TYPE_30_CATCH},
  {102, 29}, {201, 29}, {10, 6}, {207, 5},
};

struct SHintRow
{
  std::span<const SHintEntry> m_Entries;
  bool m_bExists = false;
};

constexpr int NO_HINT_TYPES[] = {38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 59,
                                 64, 69, 70, 72, 73, 74, 76, 77, 78, 79, 82, 83, 84, 100};

// Built at compile time and indexed directly by plane type, so 101 slots are needed to reach type
// 100. A type index outside the array would fail to compile. Types not assigned here keep an empty
// row and choose no hint.
constexpr std::array<SHintRow, 101> makeRows()
{
  std::array<SHintRow, 101> rows{};
  rows[1] = {TYPE_1, true};
  for (int type : {2, 6, 18, 23, 34, 35})
    rows[std::size_t(type)] = {TYPE_2, true};
  rows[7] = {TYPE_7, true};
  rows[12] = {TYPE_12, true};
  rows[30] = {TYPE_30, true};
  rows[51] = {TYPE_51, true};
  for (int type : NO_HINT_TYPES)
    rows[std::size_t(type)] = {{}, true};
  return rows;
}

constexpr std::array<SHintRow, 101> ROWS = makeRows();

// Tests the bounds from the lowest up. With the type 1 winding ladder, 0.5 fails 0.3 and passes
// 0.7, giving the second hint, 24; 0.96 passes none and gives the last, 26.
int climb(const SHintLadder& ladder, const SStartHintInput& input)
{
  const double reading = ladder.m_Reading == READING_X ? input.m_dReadingX : input.m_dReadingY;
  for (int i = 0; i < ladder.m_iBounds; ++i)
    if (ladder.m_bInclusive ? reading <= ladder.m_Bounds[i] : reading < ladder.m_Bounds[i])
      return ladder.m_Hints[i];
  return ladder.m_Hints[ladder.m_iBounds];
}
} // namespace

// Starts at -1 and not 0, because withdraw stays silent on 0: a stop can then send its 0 even for
// a hint that was not shown.
CStartHints::CStartHints()
{
  for (auto& engine : m_Flags)
    for (std::int32_t& flag : engine)
      flag = -1;
}

// Codes step by four to leave room for the engine index. Hint 1 gives 32, 33 gives 160, 35 gives
// 196 and 73 gives 348; hint 34 and the last six fall between 160 and 196. Hint 0 gives 28, and so
// does a number out of range, so callers must check the range first.
std::int32_t CStartHints::getHintCode(int hint)
{
  static constexpr std::int32_t LAST_SIX[] = {164, 188, 168, 192, 172, 184};
  if (hint >= 1 && hint <= 33)
    return 28 + 4 * hint;
  if (hint == 34)
    return 176;
  if (hint >= 35 && hint <= 73)
    return 56 + 4 * hint;
  if (hint >= 74 && hint <= 79)
    return LAST_SIX[hint - 74];
  return 28;
}

// Entry order matters, as the first match ends the search. The type check comes before the row
// lookup and keeps the index within the table.
CStartHints::SChoice CStartHints::chooseHint(const SStartHintInput& input)
{
  const int type = input.m_iPlaneType;
  const bool unassigned = type >= 85 && type <= 99;
  if (type < 1 || type > 100 || unassigned)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::technochat", "ASSERTE!");
    return {};
  }
  for (const SHintEntry& entry : ROWS[std::size_t(type)].m_Entries)
  {
    if (entry.m_uStep != input.m_uStep || (entry.m_uMode != ANY_MODE && entry.m_uMode != input.m_uStartMode))
      continue;
    // Ends the search instead of moving on, so later entries for this step are not tried.
    if (entry.m_bWeaponMode7 && !input.m_bWeaponMode7)
      return {};
    return {entry.m_pLadder ? climb(*entry.m_pLadder, input) : entry.m_iHint, entry.m_bStarred};
  }
  return {};
}

// Returns false without touching code and value when there is nothing to send. The engine and hint
// checks must precede any use of m_Flags; the hint check also drops NO_HINT.
bool CStartHints::update(int engine, const SStartHintInput& input, std::int32_t& code, float& value)
{
  if (engine < 0 || engine >= MAX_ENGINES)
    return false;
  const SChoice choice = chooseHint(input);
  if (choice.m_iHint < 0 || choice.m_iHint >= HINTS)
    return false;
  const unsigned mode = input.m_uStartMode;
  if (choice.m_bStarred)
    return set(engine, choice.m_iHint, mode, code, value);
  if (mode < 1 || mode > LAST_MODE)
    return false;
  // Modes 1 to 199 show the hint, 200 to 399 withdraw it.
  return mode < FIRST_STOP_MODE ? set(engine, choice.m_iHint, mode, code, value)
                                : withdraw(engine, choice.m_iHint, code, value);
}

// A hint already showing is not sent again during a start. One that was withdrawn can be shown
// again by a later start.
bool CStartHints::set(int engine, int hint, unsigned mode, std::int32_t& code, float& value)
{
  if (m_Flags[engine][hint] == 1)
    return mode >= FIRST_STOP_MODE && withdraw(engine, hint, code, value);
  m_Flags[engine][hint] = 1;
  // For hint 9 on the third engine, index 2, this is 64 + 2 = 66.
  code = getHintCode(hint) + engine;
  value = 1.0f;
  return true;
}

// Silent only when the flag is already 0, so a stop that stays on its step sends a single item.
bool CStartHints::withdraw(int engine, int hint, std::int32_t& code, float& value)
{
  if (m_Flags[engine][hint] == 0)
    return false;
  m_Flags[engine][hint] = 0;
  code = getHintCode(hint) + engine;
  value = 0.0f;
  return true;
}
} // namespace SimulationSystem
