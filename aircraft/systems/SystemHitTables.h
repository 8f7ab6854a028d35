#pragma once
// The per-type tables of the systems hit: which part of which aircraft type holds a classic fuel
// tank, an ammunition box, a cockpit instrument, access panels or the oxygen system. Every table
// is built once and looked up by whole names; a lookup allocates nothing.
#include <cstdint>

namespace SimulationSystem::SystemHitTables
{
// The type is outside the table (1..100, less the unassigned 85..99 and, for the tanks, 75).
constexpr int OUTSIDE = -2;
constexpr int NO_MATCH = -1;
// An ammunition box that takes the hit without a gun behind it.
constexpr int ABSORBED = -3;

// The classic tank slot 0..4 of the part, NO_MATCH or OUTSIDE.
int tankSlot(int type, const char* part);
// The gun slot 0..11 of the box, ABSORBED, NO_MATCH or OUTSIDE; bit 5 of the weapon modes
// decides for types 13 and 17.
int ammunitionSlot(int type, std::uint32_t weaponMods, const char* part);

struct SInstrumentHit
{
  int m_iIndex = 0;
  double m_dProbability = 0.0;
};
// Null when the part is no instrument of the type; outside set for a type outside the table.
const SInstrumentHit* instrumentHit(int type, const char* part, bool& outside);

enum EPanelRule : std::int32_t
{
  PANEL_CONSTANT,
  // k × the wear of the draw argument: limitValue(d(a) − 0.125, 1).
  PANEL_WEAR,
  // k while the draw argument is above 0.25, else nothing.
  PANEL_WHILE_WORN,
};

struct SPanelHit
{
  static constexpr int MAX_PANELS = 8;
  int m_Panels[MAX_PANELS] = {};
  int m_iCount = 0;
  EPanelRule m_eRule = PANEL_CONSTANT;
  double m_dFactor = 0.0;
  std::int32_t m_iArgument = 0;
};
const SPanelHit* panelHit(int type, const char* part);

// The oxygen system's hit probability w of the part, 0 when it is not one of the type's.
double oxygenProbability(int type, const char* part, bool& outside);
} // namespace SimulationSystem::SystemHitTables
