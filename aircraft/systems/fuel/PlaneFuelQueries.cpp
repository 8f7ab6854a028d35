// The classic fuel system's tank slots of the aircraft types, and the fuel questions the mission
// and the AI ask of either fuel system.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/InjectionSystem.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <algorithm>
#include <vector>

namespace SimulationSystem
{
namespace
{
// The way a row's slots get their identifiers, two for each slot; initClassicFuelTanks carries it
// out.
enum EClassicTankIds
{
  // Each of the first slots that has a part gets a pair counted by its slot number: slot 0 has
  // 50600/50601 and slot 3 has 50606/50607, whatever the slots between hold.
  CTI_STANDARD,
  // Slot 0 45600/45601, slot 1 (where the row gives its part) 45602/45603.
  CTI_456,
  // Slot 0 alone 45600/45601.
  CTI_456_FIRST,
};

struct SClassicTankRow
{
  // A type belongs in one row only, because the search stops at the first row that has it.
  std::vector<int> m_Types;
  // Parts of slots 0.. in order.
  std::vector<int> m_Parts;
  EClassicTankIds m_eIds;
  // Parts of slots 5..9, without identifiers.
  std::vector<int> m_MoreParts;
};

constexpr int STANDARD_FIRST_ID = 50600;
constexpr int FIRST_ID_456 = 45600;

const std::vector<SClassicTankRow>& classicTankRows()
{
  // The place in the part list is the slot number, and a part may occur more than once: type 31
  // has slot 0 on part 2, slots 1 and 2 both on part 0, and slot 3 on part 4.
  static const std::vector<SClassicTankRow> rows = {
    {{1, 4, 5, 8, 17, 22, 58, 63, 71}, {0, 2, 4}, CTI_STANDARD, {}},
    {{7, 10, 12, 19, 21, 26, 80}, {0, 2, 5, 3, 6}, CTI_STANDARD, {}},
    {{15, 25}, {2, 5}, CTI_STANDARD, {}},
    {{29}, {0, 2, 5}, CTI_STANDARD, {}},
    {{30}, {0, 1, 4, 2, 5}, CTI_STANDARD, {}},
    {{31}, {2, 0, 0, 4}, CTI_STANDARD, {}},
    {{32}, {2, 0, 0, 3}, CTI_STANDARD, {}},
    {{33, 54, 60, 61, 65}, {0, 0, 0}, CTI_STANDARD, {}},
    {{57}, {0, 3, 1, 4, 6}, CTI_STANDARD, {}},
    {{59}, {0, 2, 3, 2, 3}, CTI_STANDARD, {}},
    {{64}, {0, 2, 6}, CTI_STANDARD, {}},
    {{75}, {3, 2, 0, 5, 6}, CTI_STANDARD, {}},
    {{84}, {1, 1, 1, 1, 2}, CTI_STANDARD, {5, 5, 5, 5, 6}},
    {{38, 40, 41, 42, 44, 45, 46, 47, 69, 70, 79, 82}, {0}, CTI_456, {}},
    {{39, 50}, {0, 7}, CTI_456, {}},
    {{43}, {0, 9}, CTI_456, {}},
    {{48, 49}, {0, 3}, CTI_456, {}},
    {{73, 76, 83}, {0, 4}, CTI_456, {}},
    {{74}, {0, 5}, CTI_456, {}},
    {{72}, {0, 7}, CTI_456_FIRST, {}},
  };
  return rows;
}

// For types without a row: a single tank in slot 0 on part 0, with the identifiers 50600/50601.
const SClassicTankRow CLASSIC_DEFAULT = {{}, {0}, CTI_STANDARD, {}};

// The returned reference is to a row that lives until the program ends, so callers may keep it. An
// unlisted type is not an error.
const SClassicTankRow& classicTankRow(int type)
{
  for (const SClassicTankRow& row : classicTankRows())
    if (std::find(row.m_Types.begin(), row.m_Types.end(), type) != row.m_Types.end())
      return row;
  return CLASSIC_DEFAULT;
}

void setIds(SClassicTankSlot& slot, int first)
{
  slot.m_aiIds[0] = first;
  slot.m_aiIds[1] = first + 1;
}

// Takes one argument, the model name; every report that uses it has to pass one.
constexpr const char* NO_FUEL_SYSTEM = "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"";
} // namespace

void CPlane::initClassicFuelTanks()
{
  // Set before the row is applied, so slot 0 would have a part even if a row came with an empty
  // part list.
  m_ClassicTanks[0].m_iPart = 0;
  const SClassicTankRow& row = classicTankRow(m_planeType);
  // Bounded by the row and by the number of slots with identifiers, so parts beyond that number
  // are ignored and slots the row does not reach keep their part.
  for (std::size_t k = 0; k < row.m_Parts.size() && k < std::size_t(CLASSIC_TANK_IDS_SLOTS); ++k)
    m_ClassicTanks[k].m_iPart = row.m_Parts[k];
  // These parts go to the slots after the ones with identifiers. For type 84 that puts slots 5 to
  // 8 on part 5 and slot 9 on part 6.
  for (std::size_t k = 0; k < row.m_MoreParts.size() && k + CLASSIC_TANK_IDS_SLOTS < std::size_t(CLASSIC_TANK_SLOTS); ++k)
    m_ClassicTanks[k + CLASSIC_TANK_IDS_SLOTS].m_iPart = row.m_MoreParts[k];
  switch (row.m_eIds)
  {
  case CTI_STANDARD:
    // A negative part marks a slot that is not in use, and it gets no identifiers.
    for (int k = 0; k < CLASSIC_TANK_IDS_SLOTS; ++k)
      if (m_ClassicTanks[k].m_iPart >= 0)
        setIds(m_ClassicTanks[k], STANDARD_FIRST_ID + 2 * k);
    break;
  case CTI_456:
    setIds(m_ClassicTanks[0], FIRST_ID_456);
    // Type 39 has two parts, so slot 1 gets 45602/45603; type 38 has one, and only slot 0 gets a
    // pair.
    if (row.m_Parts.size() > 1)
      setIds(m_ClassicTanks[1], FIRST_ID_456 + 2);
    break;
  case CTI_456_FIRST:
    // Type 72 has slot 1 on part 7 as well, but that slot is left without identifiers from here.
    setIds(m_ClassicTanks[0], FIRST_ID_456);
    break;
  }
}

// The pipeline, while the type has one, holds the fuel instead of the classic system (which the
// flight model always keeps).
float CPlane::getFuelCapacity() const
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::getFuelCapacity";
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, METHOD);
    return 0.0f;
  }
  double quantity = 0.0;
  double capacity = 0.0;
  // The pipeline has to be asked first: the classic system is there in either case, so the other
  // order would never reach the pipeline.
  if (const TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
    quantity = pipeline->getQuantity(), capacity = pipeline->getCapacity();
  else if (const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
    quantity = fuel->getFuel(), capacity = fuel->getFuelSystemCapacity();
  else
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD, NO_FUEL_SYSTEM, m_pAeroplane->getModelName().c_str());
    return 0.0f;
  }
  // The result is the filled share and not an amount: 300 of 1200 gives 0.25. A capacity of zero
  // gives 0 instead of a division by zero.
  return capacity > 0.0 ? float(quantity / capacity) : 0.0f;
}

double CPlane::getFuelLeakRemainingTime() const
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::getFuelLeakRemainingTime";
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, METHOD);
    return 0.0;
  }
  double quantity = 0.0;
  double leak = 0.0;
  if (const TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
    quantity = pipeline->getQuantity(), leak = pipeline->getLeak();
  else if (const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
    quantity = fuel->getFuel(), leak = fuel->getFuelLeak();
  else
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD, NO_FUEL_SYSTEM, m_pAeroplane->getModelName().c_str());
    return 0.0;
  }
  // Quantity over leak rate, so 600 with a leak of 2 gives 300. 0 is also the answer without a
  // leak, without a flight model and without a fuel system, so callers cannot take it to mean that
  // the tanks are empty.
  return leak > 0.0 ? quantity / leak : 0.0;
}

void CPlane::setUnlimFuel(bool unlimited)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::setUnlimFuel";
  // Stored before the flight model is checked, so the choice is kept in the options even when
  // there is no flight model to pass it to.
  m_Options.m_bUnlimFuel = unlimited;
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, METHOD);
    return;
  }
  // Only the system that holds the fuel is told. If neither exists, that is reported and the
  // engines' injection below is still set.
  if (TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
    pipeline->setUnlimitedQuantity(unlimited);
  else if (TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
    fuel->setUnlimitedFuel(unlimited);
  else
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD, NO_FUEL_SYSTEM, m_pAeroplane->getModelName().c_str());
  // The engines' power injection keeps its fluid alike.
  for (int engine = 1; engine <= m_pAeroplane->getEnginesCount(); ++engine)
    if (TVK::CEngine* fm = m_pAeroplane->getPointerToEngine(engine))
      if (TVK::CInjectionSystem* injection = fm->getPointerToInjectionSystem())
        injection->setUnlimFluid(unlimited);
}
} // namespace SimulationSystem
