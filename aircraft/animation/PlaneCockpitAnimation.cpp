// The cockpit arguments of an aircraft this server flies: the flight model's draw arguments copied
// into cockpit slots (commands 28000 + group), the smoothed controls and first engine gauges, the
// engine levers' positions, the clock and the trigger buttons.
#include "aircraft/object/Plane.h"
#include "aircraft/animation/CockpitRows.h"
#include "aircraft/animation/CommandBytes.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/EngineLevers.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "objects/ArgumentWord.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace SimulationSystem
{
namespace
{
constexpr const char* COCKPIT_ANIMATION_METHOD = "SimulationSystem::CPlane::getAnimationState";
constexpr int ASSERT_LEVEL = 2;
constexpr std::int32_t NO_ARG = -1;
// An offset that names no draw argument (engine offsets may be negative).
constexpr std::int32_t NO_OFFSET = -100000;
// The single-precision world step, as the smoothing and its threshold use it.
constexpr double SMOOTH_STEP = 0.019999999552965164;
constexpr double PER_60 = 0.016666666666666666;
constexpr double PER_12 = 0.08333333333333333;
// The second hand of the plain clock moves in quarter seconds.
constexpr double SECOND_STEPS = 240.0;
constexpr double PER_SECOND_STEP = 0.004166666666666667;
constexpr int NO_SECOND_HAND_TYPE = 100;
// Types whose clock draws its own second hand; without type 10 also the types of the bomb-door lamp.
constexpr int OWN_SECOND_HAND_TYPES[] = {2,  4,  6,  9,  10, 14, 15, 18, 19, 23, 24, 25,
                                         26, 29, 34, 35, 37, 53, 55, 56, 66, 68, 80, 81};
constexpr int DOOR_LAMP_TYPES[] = {2,  4,  6,  9,  14, 15, 18, 19, 23, 24, 25, 26,
                                   29, 34, 35, 37, 53, 55, 56, 66, 68, 80, 81};
constexpr int OWN_DOOR_CONTROL_TYPES[] = {7, 21};

// A list of types as bits, asked every step with one test instead of a search.
class CTypeSet
{
public:
  template <std::size_t N>
  constexpr explicit CTypeSet(const int (&types)[N])
  {
    for (int type : types)
      m_Bits[std::size_t(type) / 64] |= std::uint64_t(1) << (type % 64);
  }
  constexpr bool has(int type) const
  {
    return type >= 0 && type < TYPES && (m_Bits[std::size_t(type) / 64] >> (type % 64) & 1u) != 0;
  }

private:
  static constexpr int TYPES = 128;
  std::uint64_t m_Bits[TYPES / 64] = {};
};
constexpr CTypeSet OWN_SECOND_HAND(OWN_SECOND_HAND_TYPES);
constexpr CTypeSet DOOR_LAMP(DOOR_LAMP_TYPES);
constexpr CTypeSet OWN_DOOR_CONTROL(OWN_DOOR_CONTROL_TYPES);

// Groups from here hold two 16-bit slots instead of four bytes (withCockpitSlot).
constexpr std::int32_t FIRST_WIDE_GROUP = 1000;

// A cockpit group's slots 0..3 and the draw argument each shows (NO_ARG: not written).
struct SGroupCopy
{
  std::int32_t m_iGroup;
  std::int32_t m_Args[4];
};

// Per engine: the group and the argument as offsets from the engine's bases.
struct SEngineCopy
{
  std::int32_t m_iGroup;
  std::int32_t m_Offsets[4];
};

constexpr SGroupCopy TABLE_A[] = {
  {0, {NO_ARG, 436, 435, 437}},    {5, {NO_ARG, 756, 755, 757}},      {10, {423, 424, 411, 425}},
  {11, {434, 430, 431, NO_ARG}},   {12, {420, 403, 404, NO_ARG}},     {13, {440, 450, 438, 439}},
  {14, {121, 122, NO_ARG, NO_ARG}}, {15, {432, 433, NO_ARG, NO_ARG}}, {21, {705, 706, 730, 700}},
  {20, {701, 702, 703, 704}},      {22, {731, 732, 733, 734}},        {23, {735, 736, NO_ARG, NO_ARG}},
};

// Group c + 0 slot 0 is smoothed and c + 8 holds the levers: both written apart, no row writes c + 8.
constexpr SEngineCopy ENGINE_GAUGES[] = {
  {0, {NO_OFFSET, 11, 18, 10}}, {1, {6, 8, 7, 9}},     {2, {80, 81, 30, 82}},
  {3, {52, 53, 60, 61}},        {4, {12, 13, 16, 17}}, {5, {15, 19, 14, NO_OFFSET}},
  {6, {88, 32, 50, 2}},         {7, {92, 54, NO_OFFSET, NO_OFFSET}},
  {9, {87, NO_OFFSET, NO_OFFSET, NO_OFFSET}},
};
constexpr bool leversApart()
{
  for (const SEngineCopy& row : ENGINE_GAUGES)
    if (row.m_iGroup == 8)
      return false;
  return true;
}
static_assert(leversApart());

constexpr SEngineCopy ENGINE_CONTROLS[] = {
  {1000, {-1, 0, NO_OFFSET, NO_OFFSET}},  {1001, {6, 39, NO_OFFSET, NO_OFFSET}},
  {0, {19, 39, 36, 25}},                  {1, {9, NO_OFFSET, 51, 49}},
  {2, {71, 69, 76, 75}},                  {3, {21, 11, NO_OFFSET, NO_OFFSET}},
  {4, {41, 42, NO_OFFSET, NO_OFFSET}},    {5, {77, 78, NO_OFFSET, NO_OFFSET}},
  {6, {17, 90, NO_OFFSET, NO_OFFSET}},    {1002, {87, 88, NO_OFFSET, NO_OFFSET}},
  {1004, {91, NO_OFFSET, NO_OFFSET, NO_OFFSET}},
};

constexpr SGroupCopy TABLE_B[] = {
  {353, {2410, 2301, 2411, 2361}},        {354, {NO_ARG, NO_ARG, NO_ARG, 2362}},
  {350, {2501, 2511, 2521, 2522}},        {351, {2529, 2540, 2541, 2533}},
  {352, {2550, 2551, 2552, 2560}},        {354, {2530, 2531, 2532, NO_ARG}},
  {1203, {2531, 2532, NO_ARG, NO_ARG}},   {355, {2570, NO_ARG, NO_ARG, NO_ARG}},
  {356, {2574, NO_ARG, NO_ARG, NO_ARG}},
};

constexpr SGroupCopy TABLE_C[] = {
  {1405, {8561, 8571, NO_ARG, NO_ARG}},   {1401, {8011, 8012, NO_ARG, NO_ARG}},
  {401, {8002, 8171, 206, 205}},          {408, {8003, 8173, 216, 215}},
  {402, {8253, 8251, 8256, 8257}},        {1402, {8252, NO_ARG, NO_ARG, NO_ARG}},
  {1406, {8254, 8272, NO_ARG, NO_ARG}},   {1402, {NO_ARG, 8232, NO_ARG, NO_ARG}},
  {1403, {8201, 8255, NO_ARG, NO_ARG}},   {1407, {8262, 8211, NO_ARG, NO_ARG}},
  {1408, {8253, 8260, NO_ARG, NO_ARG}},   {403, {5720, 8572, 8573, NO_ARG}},
  {404, {8100, 8101, 8102, NO_ARG}},      {1404, {8103, 7000, NO_ARG, NO_ARG}},
  {405, {8060, 8063, 8062, NO_ARG}},      {406, {8064, 8273, NO_ARG, NO_ARG}},
  {407, {8290, 8263, 8261, NO_ARG}},      {409, {8264, 8265, NO_ARG, NO_ARG}},
};

constexpr SGroupCopy TABLE_D[] = {
  {435, {4350, 4351, 4352, 4353}},        {434, {6009, 6010, 6011, 6012}},
  {450, {4301, 4302, 4310, 4312}},        {451, {216, 5700, 5701, 7200}},
  {452, {4314, 209, 219, 229}},           {462, {6013, 6014, 6015, 6016}},
  {463, {5710, 5711, 5702, 5703}},        {464, {4315, 4316, 4317, NO_ARG}},
  {465, {5721, NO_ARG, NO_ARG, NO_ARG}},  {466, {4305, 4306, 4307, 4308}},
  {470, {461, 462, 463, NO_ARG}},         {471, {471, 472, 473, NO_ARG}},
  {472, {761, 762, 763, NO_ARG}},         {473, {771, 772, 773, NO_ARG}},
  {551, {4311, 4321, NO_ARG, NO_ARG}},    {552, {4313, NO_ARG, NO_ARG, NO_ARG}},
  {800, {5010, NO_ARG, NO_ARG, NO_ARG}},  {810, {5020, NO_ARG, NO_ARG, NO_ARG}},
  {850, {7000, 7001, 7002, 7003}},        {851, {7004, NO_ARG, NO_ARG, 7007}},
  {860, {7050, NO_ARG, NO_ARG, NO_ARG}},  {500, {22042, 22062, 22072, NO_ARG}},
  {530, {6005, 6006, NO_ARG, NO_ARG}},    {600, {9100, 9101, NO_ARG, NO_ARG}},
  {601, {9102, 9103, 9142, NO_ARG}},      {602, {9104, 9105, 9106, 9107}},
  {1603, {9110, 9111, NO_ARG, NO_ARG}},   {603, {9112, 9122, 9108, 9109}},
  {630, {9130, NO_ARG, NO_ARG, NO_ARG}},  {640, {9006, NO_ARG, NO_ARG, NO_ARG}},
  {641, {4318, 4319, NO_ARG, NO_ARG}},
};

constexpr SGroupCopy TABLE_E[] = {
  {660, {9005, NO_ARG, NO_ARG, NO_ARG}},
  {670, {9070, 9080, 9090, NO_ARG}},
};

// After the guns; 454 slot 3 and groups 480..485 and 490 are written apart.
constexpr SGroupCopy TABLE_F[] = {
  {479, {9020, NO_ARG, NO_ARG, NO_ARG}}, {453, {9040, 9044, 9003, 9042}}, {454, {9140, 9144, 9002, NO_ARG}},
  {455, {9171, 9172, 9173, 9174}},       {456, {9175, 9176, 9043, 2364}}, {457, {9182, 9180, 9181, 9183}},
  {459, {9051, 9052, 9053, 9054}},       {460, {9055, 9056, 9057, 9058}}, {461, {9151, 9152, 9153, 9154}},
};

constexpr unsigned slotMask(const std::int32_t (&entries)[4], std::int32_t none)
{
  return (entries[0] != none ? 1u : 0u) | (entries[1] != none ? 2u : 0u) | (entries[2] != none ? 4u : 0u) |
         (entries[3] != none ? 8u : 0u);
}

// Each row's written slots.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> slotMasks(const SGroupCopy (&table)[N])
{
  std::array<std::uint8_t, N> masks{};
  for (std::size_t i = 0; i < N; ++i)
    masks[i] = std::uint8_t(slotMask(table[i].m_Args, NO_ARG));
  return masks;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> slotMasks(const SEngineCopy (&table)[N])
{
  std::array<std::uint8_t, N> masks{};
  for (std::size_t i = 0; i < N; ++i)
    masks[i] = std::uint8_t(slotMask(table[i].m_Offsets, NO_OFFSET));
  return masks;
}

// A wide group holds two slots: no row writes a third or fourth (the tables' groups from 1000, and
// every engine control group past its base).
template <class TRow, std::size_t N>
constexpr bool wideRowsUseTwoSlots(const TRow (&table)[N])
{
  for (std::size_t i = 0; i < N; ++i)
  {
    const unsigned mask = slotMasks(table)[i];
    if (table[i].m_iGroup >= FIRST_WIDE_GROUP && (mask & 0xC) != 0)
      return false;
  }
  return true;
}

// The most rows a copy takes (the first step's tables A to E together).
constexpr int MAX_TABLE_ROWS = 80;

// The group bases of the first engine's gauges and controls; each further engine's are 10 on.
constexpr std::int32_t GAUGE_BASE = 100;
constexpr std::int32_t CONTROL_BASE = 200;
constexpr std::int32_t ENGINE_GROUPS = 10;
// An engine's gauge group from its base that holds the throttle and airscrew-pitch levers.
constexpr std::int32_t LEVERS_GROUP = 8;

// A row's group is a byte group or a wide one at every base up to the largest it is copied at.
template <class TRow, std::size_t N>
constexpr bool byteRowsStayBelowWide(const TRow (&table)[N], std::int32_t largestBase)
{
  for (std::size_t i = 0; i < N; ++i)
    if (table[i].m_iGroup < FIRST_WIDE_GROUP && table[i].m_iGroup + largestBase >= FIRST_WIDE_GROUP)
      return false;
  return true;
}

// A table row as the writer takes it: the group from the table's base and the slots written.
struct SRowSpec
{
  std::int32_t m_iGroup;
  std::uint8_t m_uMask;
};

template <class TRow, std::size_t N>
constexpr std::array<SRowSpec, N> rowSpecs(const TRow (&table)[N])
{
  std::array<SRowSpec, N> specs{};
  for (std::size_t i = 0; i < N; ++i)
    specs[i] = {table[i].m_iGroup, slotMasks(table)[i]};
  return specs;
}

// The draw arguments of a table, four a row in its order (NONE where a slot is not written).
void listReads(CDrawArgumentReads& reads, std::span<const SGroupCopy> table)
{
  for (const SGroupCopy& row : table)
    for (std::int32_t arg : row.m_Args)
      reads.add(arg == NO_ARG ? CDrawArgumentReads::NONE : arg);
}

void listReads(CDrawArgumentReads& reads, std::span<const SEngineCopy> table, std::int32_t argBase)
{
  for (const SEngineCopy& row : table)
    for (std::int32_t offset : row.m_Offsets)
      reads.add(offset == NO_OFFSET ? CDrawArgumentReads::NONE : argBase + offset);
}

// The tables' rows one after another, as one copy takes them.
template <const auto&... TABLES>
constexpr auto joinedRowSpecs()
{
  std::array<SRowSpec, (std::size(TABLES) + ...)> specs{};
  std::size_t at = 0;
  (
    [&] {
      for (const SRowSpec& spec : rowSpecs(TABLES))
        specs[at++] = spec;
    }(),
    ...);
  return specs;
}

// The table's rows at every engine's base, the engines one after another as the reads list them.
template <const auto& TABLE, std::int32_t FIRST_BASE>
constexpr auto engineRowSpecs()
{
  std::array<SRowSpec, std::size(TABLE) * SCockpitSmoothing::ENGINES> specs{};
  std::size_t at = 0;
  for (int e = 0; e < SCockpitSmoothing::ENGINES; ++e)
    for (const SRowSpec& spec : rowSpecs(TABLE))
      specs[at++] = {FIRST_BASE + ENGINE_GROUPS * e + spec.m_iGroup, spec.m_uMask};
  return specs;
}

// Groups the cockpit steps write apart between their tables, at every engine base.
constexpr bool writtenBetweenTables(std::int32_t group)
{
  for (std::int32_t single : {105, 399, 400, 1400, 430, 431, 432, 433, 454, 650})
    if (group == single)
      return true;
  for (std::int32_t e = 0; e < SCockpitSmoothing::ENGINES; ++e)
  {
    const std::int32_t gauges = GAUGE_BASE + ENGINE_GROUPS * e, controls = CONTROL_BASE + ENGINE_GROUPS * e;
    if (group == gauges || group == gauges + 8)
      return true;
    for (const SEngineCopy& row : ENGINE_GAUGES)
      if (group == gauges + row.m_iGroup)
        return true;
    for (const SEngineCopy& row : ENGINE_CONTROLS)
      if (group == controls + row.m_iGroup)
        return true;
  }
  return false;
}

// Groups 480.. with four consecutive arguments each, copied after table F.
constexpr SGroupCopy TABLE_LOOSE[] = {
  {480, {9500, 9501, 9502, 9503}}, {481, {9504, 9505, 9506, 9507}}, {482, {9508, 9509, 9510, 9511}},
  {483, {9512, 9513, 9514, 9515}}, {484, {9516, 9517, 9518, 9519}}, {485, {9520, 9521, 9522, 9523}},
};

// The groups the steps write one at a time, each at its own place among the kept entries; the
// engines' gauge and lever groups follow, two places an engine.
constexpr std::int32_t WRITTEN_GROUPS[] = {0, 1000, 105, 1400, 430, 431, 432, 433, 650, 400, 399, 454, 490};
constexpr int ENGINE_WRITE_PLACES = int(std::size(WRITTEN_GROUPS));
static_assert(ENGINE_WRITE_PLACES + 2 * SCockpitSmoothing::ENGINES <= SCommandHints::WRITE_PLACES);

constexpr int writePlace(std::int32_t group)
{
  for (int i = 0; i < ENGINE_WRITE_PLACES; ++i)
    if (WRITTEN_GROUPS[i] == group)
      return i;
  return -1;
}

// One write of a run: a group the steps write one at a time, its place among the kept entries, and
// the slots in the mask.
struct SGroupWrite
{
  int m_iPlace;
  std::int32_t m_iGroup;
  float m_Values[4];
  unsigned m_uMask;
};

template <std::int32_t GROUP>
SGroupWrite groupWrite(const float (&values)[4], unsigned mask)
{
  static_assert(writePlace(GROUP) >= 0);
  return {writePlace(GROUP), GROUP, {values[0], values[1], values[2], values[3]}, mask};
}

// Writes cockpit groups, each found in the command map through the aircraft's hint for it; the
// tables' draw arguments are read through the places listed for them, in the order they are copied,
// and their rows are written as recorded once their entries are known.
class CCockpitWriter
{
public:
  CCockpitWriter(CControlled& body, SCommandHints& hints) : m_Body(body), m_Commands(body.getCommands()), m_Hints(hints)
  {
  }
  CCockpitWriter(CControlled& body, SCommandHints& hints, CDrawArgumentReads& reads, CCockpitRows& rows,
                 const TVK::CAeroplane& aeroplane)
    : CCockpitWriter(body, hints)
  {
    m_pReads = &reads;
    m_pRows = &rows;
    m_pStore = &aeroplane.getDrawArguments();
  }

  // The slots in the mask of one of the groups the steps write one at a time.
  template <std::int32_t GROUP>
  void write(const float (&values)[4], unsigned mask)
  {
    static_assert(writePlace(GROUP) >= 0);
    writeAt(writePlace(GROUP), GROUP, values, mask);
  }
  // Writes one after another in their order, the kept entries checked once for them all.
  template <std::size_t N>
  void writeRun(const SGroupWrite (&writes)[N])
  {
    writeRun(writes, writes + N);
  }
  void writeRun(std::span<const SGroupWrite> writes) { writeRun(writes.data(), writes.data() + writes.size()); }
  // A write of engine e's (from 0) smoothed gauge group or its levers' group.
  static SGroupWrite gaugeWrite(int e, const float (&values)[4], unsigned mask)
  {
    return {ENGINE_WRITE_PLACES + 2 * e, GAUGE_BASE + ENGINE_GROUPS * e, {values[0], values[1], values[2], values[3]}, mask};
  }
  static SGroupWrite leversWrite(int e, const float (&values)[4], unsigned mask)
  {
    return {ENGINE_WRITE_PLACES + 2 * e + 1, GAUGE_BASE + ENGINE_GROUPS * e + LEVERS_GROUP,
            {values[0], values[1], values[2], values[3]}, mask};
  }

  // The table's rows for the first engines, in one pass.
  template <const auto& TABLE, std::int32_t FIRST_BASE>
  void copyEngines(int engines)
  {
    static constexpr auto ROWS = engineRowSpecs<TABLE, FIRST_BASE>();
    static_assert(ROWS.size() <= MAX_TABLE_ROWS);
    static_assert(wideRowsUseTwoSlots(TABLE));
    static_assert(byteRowsStayBelowWide(TABLE, FIRST_BASE + ENGINE_GROUPS * (SCockpitSmoothing::ENGINES - 1)));
    copyRows(0, ROWS.data(), engines * int(std::size(TABLE)));
  }

  // Tables listed one after another in the reads, in one pass: a copy's fixed cost once. Their rows
  // keep their order; the groups the step writes between them are none of the later tables'.
  template <const auto& FIRST, const auto&... LATER>
  void copyTogether()
  {
    static constexpr auto ROWS = joinedRowSpecs<FIRST, LATER...>();
    static_assert(ROWS.size() <= MAX_TABLE_ROWS);
    static_assert(wideRowsUseTwoSlots(FIRST) && (wideRowsUseTwoSlots(LATER) && ...));
    static_assert(byteRowsStayBelowWide(FIRST, 0) && (byteRowsStayBelowWide(LATER, 0) && ...));
    static_assert(std::none_of(ROWS.begin() + std::size(FIRST), ROWS.end(),
                               [](const SRowSpec& row) { return writtenBetweenTables(row.m_iGroup); }));
    copyRows(0, ROWS.data(), int(ROWS.size()));
  }

private:
  static constexpr float ZEROS[4] = {};

  // A command not made yet is made by the body's own write, which gives it the flags its
  // configuration asks for. One copy for every group: the step's code is read anew from memory each
  // step, so its size costs more than a call. The entries kept by place sit side by side.
  [[gnu::noinline]] void writeAt(int place, std::int32_t group, const float (&values)[4], unsigned mask)
  {
    SAnimationVal* entry = m_Hints.m_WriteEntries[std::size_t(place)];
    if (!m_Hints.holdsCockpitEntries(m_Commands) || !entry || entry->m_iId != CControlled::COCKPIT_COMMAND_BASE + group)
      return writeFirst(place, group, values, mask);
    writeEntry(*entry, group, values, mask);
  }

  // From the first group whose entry is not kept, one write at a time: a first write may move the
  // entries.
  [[gnu::noinline]] void writeRun(const SGroupWrite* write, const SGroupWrite* end)
  {
    if (m_Hints.holdsCockpitEntries(m_Commands))
      for (; write != end; ++write)
      {
        SAnimationVal* entry = m_Hints.m_WriteEntries[std::size_t(write->m_iPlace)];
        if (!entry || entry->m_iId != CControlled::COCKPIT_COMMAND_BASE + write->m_iGroup)
          break;
        writeEntry(*entry, write->m_iGroup, write->m_Values, write->m_uMask);
      }
    for (; write != end; ++write)
      writeAt(write->m_iPlace, write->m_iGroup, write->m_Values, write->m_uMask);
  }

  [[gnu::noinline]] void copyRows(std::int32_t groupBase, const SRowSpec* specs, int count)
  {
    const int first = m_iRead / 4;
    const float* const* places = m_pReads->places(*m_pStore);
    m_iRead += 4 * count;
    if (m_pRows->isRecorded(first, m_Commands, *m_pReads))
      m_pRows->apply(first, places, stamp(), m_Hints);
    else
      recordRows(first, groupBase, specs, count, places);
  }

  // Both counts only grow: their sum stays only while neither changes.
  std::uint32_t stamp() const { return m_Body.getCockpitCommandWrites() + m_Hints.m_uWrittenGroups; }

  // The rows written one by one, each found through its hint (and made when missing), then recorded
  // unless a command was made meanwhile (the entries may have moved: the next step records them).
  [[gnu::noinline]] void recordRows(int first, std::int32_t groupBase, const SRowSpec* specs, int count,
                                    const float* const* places)
  {
    const std::uint8_t* unwritten = m_pReads->unwrittenFours() + first;
    const int commands = m_Commands.size();
    std::array<CCockpitRows::SRow, MAX_TABLE_ROWS> rows{};
    for (int i = 0; i < count; ++i)
    {
      const std::int32_t group = groupBase + specs[i].m_iGroup;
      const unsigned mask = specs[i].m_uMask;
      m_Hints.keepCockpitEntries(m_Commands);
      if (unwritten[i])
        writeRow(group, ZEROS, mask);
      else
      {
        const float* const* at = places + 4 * (first + i);
        m_Hints.markWritten(group);
        writeRow(group, {*at[0], *at[1], *at[2], *at[3]}, mask);
      }
      m_Hints.keepCockpitEntries(m_Commands);
      rows[std::size_t(i)] = {entryOf(group), std::uint8_t(mask), group >= FIRST_WIDE_GROUP, unwritten[i] != 0};
    }
    if (m_Commands.size() == commands)
      m_pRows->record(first, rows.data(), count);
  }

  // The group's command, or null before one is made; the kept entry is tried inline.
  [[gnu::always_inline]] SAnimationVal* entryOf(std::int32_t group)
  {
    const std::int32_t key = CControlled::COCKPIT_COMMAND_BASE + group;
    if (SAnimationVal* entry = m_Hints.m_CockpitEntries[std::size_t(group)]; entry && entry->m_iId == key)
      return entry;
    return m_Hints.cockpitEntry(m_Commands, key, group);
  }

  // A group's write where its entry is not known yet, or the map changed: out of the steps' way, so
  // that the write every step takes keeps no registers for it.
  [[gnu::cold, gnu::noinline]] void writeFirst(int place, std::int32_t group, const float (&values)[4], unsigned mask)
  {
    m_Hints.keepCockpitEntries(m_Commands);
    m_Hints.markWritten(group);
    writeRow(group, values, mask);
    m_Hints.m_WriteEntries[std::size_t(place)] = entryOf(group);
  }

  // The entries found stay current while no command is made; one made here renews them.
  [[gnu::always_inline]] void writeRow(std::int32_t group, const float (&values)[4], unsigned mask)
  {
    SAnimationVal* entry = entryOf(group);
    if (!entry)
      return writeNew(group, values, mask);
    writeEntry(*entry, group, values, mask);
  }

  [[gnu::always_inline]] static void writeEntry(SAnimationVal& entry, std::int32_t group, const float (&values)[4],
                                                unsigned mask)
  {
    std::uint32_t word = entry.m_uValue;
    if (group < FIRST_WIDE_GROUP)
      word = withBytes(word, values, mask);
    else
      for (int slot = 0; slot < 4; ++slot)
        if (mask & (1u << slot))
          word = withCockpitSlot(word, group, slot, values[slot]);
    entry.m_uPrevValue = entry.m_uValue;
    entry.m_uValue = word;
  }

  void writeNew(std::int32_t group, const float (&values)[4], unsigned mask)
  {
    for (int slot = 0; slot < 4; ++slot)
      if (mask & (1u << slot))
        m_Body.setCockpitArg(group, slot, values[slot]);
    m_Hints.keepCockpitEntries(m_Commands);
  }

  CControlled& m_Body;
  CPhysicsBody::CCommandMap& m_Commands;
  SCommandHints& m_Hints;
  CDrawArgumentReads* m_pReads = nullptr;
  CCockpitRows* m_pRows = nullptr;
  const TVK::CDrawArguments* m_pStore = nullptr;
  int m_iRead = 0;
};

// The lever's position, −1 for a lever without controller.
double leverPosition(const SInputAxisData& lever)
{
  return lever.m_pController ? lever.m_pController->getResult(lever) : -1.0;
}
} // namespace

double CPlane::cockpitSmoothingRate() const
{
  const double factor = m_fSmoothControlFactor;
  return factor > SMOOTH_STEP ? SMOOTH_STEP / factor : 1.0;
}

void CPlane::cockpitAnimationFirst(CQuickVector<SAnimationVal>&)
{
  if (!m_pAeroplane)
    return;
  const TVK::CAeroplane& aeroplane = *m_pAeroplane;
  listCockpitReads();
  const double alpha = cockpitSmoothingRate();
  smoothCockpitControls(alpha);
  CCockpitWriter out(*this, m_CommandHints, m_CockpitReads[0], m_CockpitRows[0], aeroplane);
  out.copyTogether<TABLE_A, TABLE_B, TABLE_C, TABLE_D, TABLE_E>();
  engineGaugesAnimation(alpha);
  out.write<105>({0.0f, 0.0f, 0.0f, aeroplane.getDrawArgument(1030)}, 0x8);
  engineControlsAnimation();
  cockpitClockAnimation();
  const double* v = aeroplane.m_CockpitValues;
  out.writeRun({
    groupWrite<1400>({0.0f, aeroplane.getDrawArgument(m_contentType == TVK::CContentType::CONTENT_WWI ? 204 : 8551)}, 0x2),
    groupWrite<430>({float(v[8]), float(v[10]), aeroplane.getDrawArgument(4510), float(v[11])}, 0xF),
    groupWrite<431>({float(v[0]), float(v[1]), float(v[2]), float(v[3])}, 0xF),
    groupWrite<432>({aeroplane.getDrawArgument(4325), float(v[9])}, 0x3),
    groupWrite<433>({aeroplane.getDrawArgument(4328)}, 0x1),
  });
  float triggers[4] = {};
  unsigned existing = 0;
  for (int k = 0; k < SGunFiringState::GROUPS; ++k)
    if (const SWeaponGroupTrigger& trigger = m_GunFiring.m_Groups[k]; trigger.m_bExists)
    {
      triggers[k] = float(trigger.m_dButtonPosition);
      existing |= 1u << k;
    }
  if (existing)
    out.write<650>(triggers, existing);
}

void CPlane::listCockpitReads()
{
  const int engines = std::min(m_nEngines, SCockpitSmoothing::ENGINES);
  if (!m_CockpitReads[0].empty() && engines == m_iCockpitReadEngines)
    return;
  for (CDrawArgumentReads& reads : m_CockpitReads)
    reads = CDrawArgumentReads();
  for (CCockpitRows& rows : m_CockpitRows)
    rows = CCockpitRows();
  m_iCockpitReadEngines = engines;
  for (std::span<const SGroupCopy> table : {std::span<const SGroupCopy>(TABLE_A), std::span<const SGroupCopy>(TABLE_B),
                                            std::span<const SGroupCopy>(TABLE_C), std::span<const SGroupCopy>(TABLE_D),
                                            std::span<const SGroupCopy>(TABLE_E)})
    listReads(m_CockpitReads[0], table);
  for (int e = 1; e <= engines; ++e)
  {
    listReads(m_CockpitReads[1], ENGINE_GAUGES, 1000 + 100 * e);
    listReads(m_CockpitReads[2], ENGINE_CONTROLS, 3003 + 100 * e);
  }
  listReads(m_CockpitReads[3], TABLE_F);
  listReads(m_CockpitReads[3], TABLE_LOOSE);
}

void CPlane::smoothCockpitControls(double alpha)
{
  CCockpitWriter out(*this, m_CommandHints);
  SCockpitSmoothing& s = m_CockpitSmoothing;
  if (TVK::CControlSystem* controls = m_pAeroplane->getPointerToControlSystem())
  {
    const double positions[SCockpitSmoothing::CONTROLS] = {
      controls->getPedalsPosition(), controls->getStickPitchPosition(), controls->getStickRollPosition()};
    for (int i = 0; i < SCockpitSmoothing::CONTROLS; ++i)
      SCockpitSmoothing::follow(s.m_Controls[i], (positions[i] + 1.0) * 0.5, alpha);
  }
  out.writeRun({
    groupWrite<0>({float(s.m_Controls[SCockpitSmoothing::CSC_PEDALS][1])}, 0x1),
    groupWrite<1000>({float(s.m_Controls[SCockpitSmoothing::CSC_STICK_PITCH][1]),
                      float(s.m_Controls[SCockpitSmoothing::CSC_STICK_ROLL][1])},
                     0x3),
  });
}

void CPlane::engineGaugesAnimation(double alpha)
{
  const TVK::CAeroplane& aeroplane = *m_pAeroplane;
  CCockpitWriter out(*this, m_CommandHints, m_CockpitReads[1], m_CockpitRows[1], aeroplane);
  const int engines = std::min(m_nEngines, SCockpitSmoothing::ENGINES);
  if (engines <= 0)
    return;
  // Each engine's smoothed gauge first, its table's rows after it (their groups are apart but the
  // gauge's): the engines' rows go in one copy.
  SGroupWrite writes[SCockpitSmoothing::ENGINES];
  for (int e = 1; e <= engines; ++e)
  {
    const double gauge = SCockpitSmoothing::follow(m_CockpitSmoothing.m_Engines[e - 1],
                                                   aeroplane.getDrawArgument(1000 + 100 * e), alpha);
    writes[e - 1] = CCockpitWriter::gaugeWrite(e - 1, {float(gauge)}, 0x1);
  }
  out.writeRun(std::span(writes, std::size_t(engines)));
  out.copyEngines<ENGINE_GAUGES, GAUGE_BASE>(engines);
  // The engines' throttle and airscrew-pitch levers where the pilot's levers put them.
  for (int e = 1; e <= engines; ++e)
    writes[e - 1] = CCockpitWriter::leversWrite(
      e - 1,
      {float(leverPosition(m_ControllersBank.getAxis(e, TVK::ENGINE_AXIS_THROTTLE))),
       float(leverPosition(m_ControllersBank.getAxis(e, TVK::ENGINE_AXIS_PROP_PITCH)))},
      0x3);
  out.writeRun(std::span(writes, std::size_t(engines)));
}

void CPlane::engineControlsAnimation()
{
  CCockpitWriter out(*this, m_CommandHints, m_CockpitReads[2], m_CockpitRows[2], *m_pAeroplane);
  const int engines = std::min(m_nEngines, SCockpitSmoothing::ENGINES);
  if (engines > 0)
    out.copyEngines<ENGINE_CONTROLS, CONTROL_BASE>(engines);
}

void CPlane::cockpitClockAnimation()
{
  IObjectWorld* world = getWorld();
  if (!world)
  {
    TVK::CDebugInfo::errorMessage(ASSERT_LEVEL, 1, 1, __LINE__, COCKPIT_ANIMATION_METHOD, "ASSERTE!");
    return;
  }
  if (world != m_pClockWorld)
  {
    m_pClockWorld = world;
    m_pClockHost = dynamic_cast<IMissionHost*>(world);
  }
  const IMissionHost* host = m_pClockHost;
  const CGameMission* mission = host ? host->getMission() : nullptr;
  double m = 0.0, h = 0.0, c = 0.0;
  if (!mission)
    TVK::CDebugInfo::errorMessage(ASSERT_LEVEL, 1, 1, __LINE__, COCKPIT_ANIMATION_METHOD, "ASSERTE!");
  else
  {
    m = double(mission->getSecond()) * PER_60;
    h = (mission->getMinute() + m) * PER_60;
    c = (mission->getHour() + h) * PER_12;
    if (c > 1.0)
      c -= 1.0;
  }
  const TVK::CAeroplane& aeroplane = *m_pAeroplane;
  CCockpitWriter out(*this, m_CommandHints);
  const SGroupWrite hours = groupWrite<400>({float(c), float(h), aeroplane.getDrawArgument(8515), aeroplane.getDrawArgument(8514)}, 0xF);
  const SGroupWrite lamps = groupWrite<399>({aeroplane.getDrawArgument(8518), aeroplane.getDrawArgument(8520)}, 0x3);
  if (m_planeType == NO_SECOND_HAND_TYPE)
  {
    out.writeRun({hours, lamps});
    return;
  }
  const float second = OWN_SECOND_HAND.has(m_planeType) ? aeroplane.getDrawArgument(8513)
                                                         : float(std::trunc(m * SECOND_STEPS) * PER_SECOND_STEP);
  out.writeRun({hours, groupWrite<1400>({second}, 0x1), lamps});
}

void CPlane::cockpitAnimationSecond(CQuickVector<SAnimationVal>&)
{
  if (!m_pAeroplane)
    return;
  const TVK::CAeroplane& aeroplane = *m_pAeroplane;
  listCockpitReads();
  CCockpitWriter out(*this, m_CommandHints, m_CockpitReads[3], m_CockpitRows[3], aeroplane);
  out.copyTogether<TABLE_F, TABLE_LOOSE>();
  const SGroupWrite lamp = groupWrite<454>({0.0f, 0.0f, 0.0f, bombDoorLamp()}, 0x8);
  const float control = OWN_DOOR_CONTROL.has(m_planeType) ? aeroplane.getDrawArgument(9061)
                                                                    : m_BombDoors.getWatchedPosition();
  if (m_contentType == TVK::CContentType::CONTENT_WWI)
    out.writeRun({lamp, groupWrite<490>({aeroplane.getDrawArgument(9004), control, aeroplane.getDrawArgument(9204)}, 0x7)});
  else
    out.writeRun({lamp, groupWrite<490>({aeroplane.getDrawArgument(9060), control}, 0x3)});
}

float CPlane::bombDoorLamp() const
{
  if (!DOOR_LAMP.has(m_planeType))
    return m_pAeroplane->getDrawArgument(9041);
  // A set without doors has no timer running: it reads as never started.
  const float timer = m_BombDoors.getCount() > 0 ? m_BombDoors.getDoor(0).m_fHoldTimer : -1.0f;
  if (timer == 0.0f)
    return 0.4f;
  return timer > 2.0f ? 0.2f : 0.8f;
}
} // namespace SimulationSystem
