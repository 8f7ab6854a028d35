// The oil and water radiator slots of the aircraft types, and the oil temperature check before
// take-off.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/OilSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace SimulationSystem
{
namespace
{
// The slot's part when the row leaves it as it was.
constexpr int KEEP_PART = -100;
// The oil must be above this value; exactly 40 is not ready.
constexpr double READY_OIL_CELSIUS = 40.0;

// The entry's place in its row is the slot number, which also decides the effect identifier and,
// for oil, the default engine. Reordering entries therefore changes more than their order.
struct SRadiatorSlotRow
{
  int m_iPart;
  // 0: the slot's own engine (oil slot k serves engine k, water slot 1 engine 1).
  int m_iEngine;
  bool m_bCockpit;
  // Names apart by spaces; "~wcooler01:04" stands for ~wcooler01 to ~wcooler04.
  const char* m_sNames;
};

// One layout shared by all the types it lists. A type should stand in one row of a table, as the
// lookup stops at the first match.
struct SRadiatorRow
{
  std::vector<int> m_Types;
  // The 456 set of effect identifiers.
  bool m_b456;
  // An empty list is a valid answer: the type is known and gets no slots, as oil types 55, 81 and
  // 100 do. Entries past RADIATOR_SLOTS are ignored.
  std::vector<SRadiatorSlotRow> m_Slots;
};

// Holds references, so the rows and the default must outlive it. The function statics and
// namespace constants passed in below do.
struct SRadiatorTable
{
  const std::vector<SRadiatorRow>& m_Rows;
  // What every other type of 1..100 gets.
  const SRadiatorRow& m_Default;
  // Identifier of slot 0, with later slots counting up from it: oil slot 1 gets 50611, or 45611 in
  // the 456 set.
  int m_iFirstId;
  int m_iFirstId456;
  // Oil only: type 78 is out of range too.
  bool m_bOil;
};

// Built on the first call and kept for the program's run. Types not listed use OIL_DEFAULT.
const std::vector<SRadiatorRow>& oilRows()
{
  static const std::vector<SRadiatorRow> rows = {
    {{7, 10, 15, 19, 21, 25, 26, 29, 75},
     false,
     {{2, 0, false, "~ocooler01 ~otank01"}, {5, 0, false, "~ocooler02 ~otank02"}}},
    {{9, 24, 37, 68}, false, {{0, 0, true, "~ocooler02:07 ~otank02:07"}}},
    {{12}, false,
     {{2, 0, false, "~ocooler01 ~otank01"}, {0, 0, true, "~ocooler02 ~otank02"}, {5, 0, false, "~ocooler03 ~otank03"}}},
    {{13, 56}, false, {{0, 0, true, "~ocooler01 ~otank01 ~otank02"}}},
    {{17}, false, {{0, 0, true, "~ocooler01 ~ocooler02 ~otank01 ~otank02"}}},
    {{28, 36, 67}, false, {{2, 0, false, "~ocooler01 ~otank01"}}},
    {{30}, false, {{1, 0, false, "~ocooler01 ~otank01"}, {4, 0, false, "~ocooler02 ~otank02"}}},
    {{31}, false, {{0, 0, false, "~ocooler01 ~ocooler02 ~otank02"}}},
    {{39}, true, {{0, 0, true, "~ocooler01 ~otank01"}}},
    {{38, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 69, 70, 72, 73, 74, 76, 77, 79, 82},
     true,
     {{0, 0, true, "~otank01"}}},
    {{52, 62}, false, {{0, 0, true, "~ocooler01 ~ocooler02 ~otank01"}}},
    {{55, 81, 100}, false, {}},
    {{57}, false,
     {{1, 0, false, "~ocooler01 ~ocooler02 ~otank01"}, {4, 0, false, "~ocooler03 ~ocooler04 ~otank02"}}},
    {{59}, false,
     {{4, 0, false, "~ocooler01 ~ocooler02 ~otank01"}, {5, 0, false, "~ocooler03 ~ocooler04 ~otank02"}}},
    {{64}, false, {{2, 0, false, "~ocooler01 ~otank01"}, {6, 0, false, "~ocooler02 ~otank02"}}},
    {{80}, false, {{2, 0, false, "~ocooler01 ~otank01 ~otank03"}, {5, 0, false, "~ocooler02 ~otank02"}}},
    {{83}, true, {{25, 0, false, "~otank01"}, {26, 0, false, "~otank02"}}},
    {{84}, false, {{1, 0, false, "~ocooler01 ~otank01"}, {5, 0, false, "~ocooler02 ~otank02"}}},
  };
  return rows;
}

// An engine of 0 means engine 1 in every water slot, so a second engine has to be written out:
// type 10 gives part 5 to engine 2. On type 45 the third slot keeps its part but still gets its
// engine, identifier and name.
const std::vector<SRadiatorRow>& waterRows()
{
  static const std::vector<SRadiatorRow> rows = {
    {{1, 5, 11, 17, 22, 31, 32, 60, 61}, false, {{0, 0, false, "~wtank01 ~wcooler01"}}},
    {{2, 6, 18, 23, 34, 35, 53, 66}, false, {{0, 0, false, "~wcooler01"}, {0, 1, false, "~wcooler02"}}},
    {{3, 20, 27}, false, {{0, 0, false, "~wcooler01"}}},
    {{4}, false, {{0, 0, false, "~wtank01 ~wcooler01"}, {0, 1, false, "~wcooler02"}}},
    {{7, 21},
     false,
     {{3, 0, false, "~wcooler01"},
      {2, 1, false, "~wcooler02 ~wtank01"},
      {5, 2, false, "~wcooler03 ~wtank02"},
      {6, 2, false, "~wcooler04"}}},
    {{10, 26, 75}, false, {{2, 0, false, "~wcooler01"}, {5, 2, false, "~wcooler02"}}},
    {{14}, false, {{2, 0, false, "~wcooler01"}, {3, 1, false, "~wcooler02"}}},
    {{15, 25},
     false,
     {{3, 0, false, "~wcooler01 ~wtank01:03"}, {6, 2, false, "~wcooler02 ~wtank04:06"}}},
    {{16}, false, {{0, 0, false, "~wcooler02 ~wtank01 ~wcooler01"}}},
    {{19, 80}, false, {{2, 0, false, "~wcooler01:04"}, {5, 2, false, "~wcooler05:08"}}},
    {{28}, false, {{4, 0, false, "~wcooler01 ~wtank01"}}},
    {{36, 67}, false, {{2, 0, false, "~wcooler01"}, {4, 1, false, "~wcooler02 ~wtank01"}}},
    {{39}, true, {{7, 0, false, "~wcooler01 ~wtank01"}}},
    {{40, 50}, true, {{7, 0, false, "~wtank01"}}},
    {{41, 42, 46, 47, 77, 82}, true, {{0, 0, false, "~wcooler01"}}},
    {{43}, true, {{0, 0, false, "~wcooler01 ~wtank01"}}},
    {{45},
     true,
     {{0, 0, false, "~wtank01"}, {0, 1, false, "~wcooler01"}, {KEEP_PART, 1, false, "~wcooler02"}}},
    {{48, 49}, true, {{3, 0, false, "~wcooler01"}}},
    {{54, 65}, false, {{0, 0, false, "~wcooler01 ~wtank01:06"}}},
    {{56}, false, {{0, 0, false, "~wcooler01:04 ~wtank01 ~wtank02"}}},
    {{57},
     false,
     {{1, 0, false, "~wcooler01 ~wcooler02 ~wtank01:03"}, {4, 2, false, "~wcooler03 ~wcooler04 ~wtank04:06"}}},
    {{58, 63, 71}, false, {{0, 0, false, "~wcooler01:04 ~wtank01"}}},
    {{72}, true, {{0, 0, false, "~^2awtank01 ~^2awcooler01"}}},
    {{73, 76}, true, {{4, 0, false, "~wcooler01 ~wtank01"}}},
    {{74}, true, {{0, 0, false, "~fcooler01"}}},
    {{83}, true, {{25, 0, false, "~fcooler01"}, {26, 2, false, "~fcooler02"}}},
  };
  return rows;
}

// An unlisted type in range gets one cockpit oil slot, but no water slot at all.
const SRadiatorRow OIL_DEFAULT = {{}, false, {{0, 0, true, "~ocooler01 ~otank01"}}};
const SRadiatorRow WATER_DEFAULT = {{}, false, {}};

// The names of the list in order, a range "~xname01:04" written out one number at a time.
void appendNames(const char* list, std::vector<std::string>& out)
{
  const char* at = list;
  while (*at)
  {
    const char* end = std::strchr(at, ' ');
    const std::string token(at, end ? std::size_t(end - at) : std::strlen(at));
    // After the last name this lands on the terminating zero, which ends the loop.
    at = end ? end + 1 : at + token.size();
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos)
    {
      out.push_back(token);
      continue;
    }
    // Cuts off the two digits before the colon, so a range must be written with exactly two:
    // "~wcooler01:04" leaves "~wcooler".
    const std::string prefix = token.substr(0, colon - 2);
    const int last = std::atoi(token.c_str() + colon + 1);
    // atoi stops at the colon, so the start is read as 1 and the end as 4, both included.
    for (int n = std::atoi(token.c_str() + colon - 2); n <= last; ++n)
    {
      char digits[8];
      // Padding to two digits keeps the written form, 01 and not 1.
      std::snprintf(digits, sizeof digits, "%02d", n);
      out.push_back(prefix + digits);
    }
  }
}

// The gap from 85 to 99 is refused although type 100 beyond it may be valid. Type 78 is refused
// for oil but has no such limit for water.
bool isOutOfRange(int type, bool oil)
{
  return type < 1 || type > TVK::CAeroplane::getPlaneTypesTotal() || (type >= 85 && type <= 99) || (oil && type == 78);
}

const SRadiatorRow& rowOf(const SRadiatorTable& table, int type)
{
  for (const SRadiatorRow& row : table.m_Rows)
    if (std::find(row.m_Types.begin(), row.m_Types.end(), type) != row.m_Types.end())
      return row;
  return table.m_Default;
}

// False for a type out of range; the slots stay as they are.
bool applyRadiatorTable(const SRadiatorTable& table, int type, SPlaneRadiator* slots)
{
  // A slot that already has a part, 0 included, means the radiators are set up. Leaving here keeps
  // those values and stops the names from being appended twice; it counts as success without
  // checking the type.
  if (std::any_of(slots, slots + CPlane::RADIATOR_SLOTS, [](const SPlaneRadiator& slot) { return slot.nItem >= 0; }))
    return true;
  if (isOutOfRange(type, table.m_bOil))
    return false;
  const SRadiatorRow& row = rowOf(table, type);
  for (std::size_t k = 0; k < row.m_Slots.size() && k < std::size_t(CPlane::RADIATOR_SLOTS); ++k)
  {
    const SRadiatorSlotRow& given = row.m_Slots[k];
    SPlaneRadiator& slot = slots[k];
    if (given.m_iPart != KEEP_PART)
      slot.nItem = given.m_iPart;
    // For type 7, oil slot 1 has no engine given and gets engine 2. The same rule for water gives
    // engine 1 whatever the slot.
    slot.nEngineID = given.m_iEngine ? given.m_iEngine : table.m_bOil ? int(k) + 1 : 1;
    slot.m_iEffectId = (row.m_b456 ? table.m_iFirstId456 : table.m_iFirstId) + int(k);
    slot.m_bCockpit = given.m_bCockpit;
    // Adds to the slot's list instead of replacing it.
    appendNames(given.m_sNames, slot.m_Names);
  }
  return true;
}
} // namespace

// The config is just required to be present; the slots come from the table and the plane type. An
// error leaves them unchanged.
void CPlane::initOilRadiators(CFGREADER* config)
{
  if (!config)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, "SimulationSystem::CPlane::initOilRadiators",
                                  "The pointer to the CFG-file is NULL!");
    return;
  }
  const SRadiatorTable table{oilRows(), OIL_DEFAULT, 50610, 45610, true};
  if (!applyRadiatorTable(table, m_planeType, m_OilRadiators))
    TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::initOilRadiators",
                                  "Plane type is out of range: [1...%i]!\nm_planeType = %i",
                                  TVK::CAeroplane::getPlaneTypesTotal(), m_planeType);
}

// Works like the oil version with its own rows and identifier ranges, and type 78 is allowed.
void CPlane::initWaterRadiators(CFGREADER* config)
{
  if (!config)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1,
                                  "Error inside CPlane::initWaterRadiators(pCFG):\n\nthe pointer to the CFG-file is NULL!");
    return;
  }
  const SRadiatorTable table{waterRows(), WATER_DEFAULT, 50650, 45650, false};
  if (!applyRadiatorTable(table, m_planeType, m_WaterRadiators))
    TVK::CDebugInfo::errorMessage(
      21, 1, 1, "Error inside CPlane::initWaterRadiators(pCFG):\n\nPlane type is out of range: [1...%i]!\nm_planeType = %i",
      TVK::CAeroplane::getPlaneTypesTotal(), m_planeType);
}

// Every engine that has a flight model must have warm oil. Engines without one are skipped, and if
// none could be checked the answer is false.
bool CPlane::isOilTemperatureReadyForTakeOff() const
{
  bool looked = false;
  for (int engine = 1; engine <= m_nEngines && engine <= MAX_ENGINES; ++engine)
  {
    const TVK::CEngine* fm = m_Engines[engine - 1].m_pEngine;
    if (!fm)
      continue;
    // An engine without an oil system counts as not ready and ends the check.
    const TVK::COilSystem* oil = fm->getPointerToOilSystem();
    if (!oil)
    {
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::isOilTemperatureReadyForTakeOff",
                                    "ASSERTE!");
      return false;
    }
    // The added constant shifts the reading to Celsius. Written as a negated comparison, the test
    // also turns down a reading that is not a number.
    if (!(oil->getOilTemperature() + TVK::g_AbsoluteNullTemperature > READY_OIL_CELSIUS))
      return false;
    looked = true;
  }
  return looked;
}
} // namespace SimulationSystem
