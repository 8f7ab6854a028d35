#pragma once
// What the WWI and WWII exterior shapes share: appends of a record's draw arguments and caches to
// its list, and the steps both content types take alike. Reads the record only, so a broken-off
// fragment's record animates as the aircraft's does.
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"

#include <cstdint>
#include <initializer_list>

namespace SimulationSystem
{
class CExteriorShape
{
public:
  // Flag words of the list's records.
  static constexpr std::uint16_t PLAIN = 0;
  static constexpr std::uint16_t PHOTO = 1;
  static constexpr std::uint16_t SHOWN = 2;
  static constexpr std::uint16_t STATE = 3;
  static constexpr std::uint16_t TRAIL = 8;
  static constexpr std::uint16_t CACHED = 9;
  static constexpr std::uint16_t PHASE = 0x80;
  static constexpr std::uint16_t PHASE_TRAIL = 0x88;
  static constexpr std::int32_t ENGINE_STRIDE = 100;

  // The engine count is clamped to the record's engine records, with one report when it had to.
  CExteriorShape(SAeroplaneFragment& record, TVK::CAeroplane& aeroplane, const char* method);

  float da(std::int32_t id) const { return m_Aeroplane.getDrawArgument(id); }
  // The appender's check inline: a value outside 0..1 (or NaN) stays out, a missing list reports.
  void put(std::int32_t id, double value, std::uint16_t flags) const
  {
    const float v = float(value);
    if (!m_pList)
    {
      CPlane::animationArg_push_back(m_pList, id, v, flags);
      return;
    }
    if (!(v >= 0.0f && v <= 1.0f))
      return;
    SAnimationVal record;
    record.m_iId = id;
    record.setValue(v);
    record.m_uFlags = flags;
    m_pList->push_back(record);
  }
  void putDA(std::int32_t id, std::uint16_t flags) const { put(id, da(id), flags); }
  // 1 − DA: a draw argument above 1 gives a negative value, which the list leaves out.
  void putInverse(std::int32_t id, std::uint16_t flags) const { put(id, 1.0 - double(da(id)), flags); }
  void putRange(std::int32_t first, std::int32_t last, std::uint16_t flags) const
  {
    for (std::int32_t id = first; id <= last; ++id)
      putDA(id, flags);
  }
  void putList(std::initializer_list<std::int32_t> ids, std::uint16_t flags) const
  {
    for (std::int32_t id : ids)
      putDA(id, flags);
  }
  // A cache entry still at −1 has not arrived yet and stays out.
  void putCache(int index, std::int32_t id, std::uint16_t flags) const
  {
    const double value = m_Record.m_ArgCaches[index];
    if (value > -0.5)
      put(id, value, flags);
  }

  int engines() const { return m_iEngines; }
  SAeroplaneFragment& record() const { return m_Record; }

  // The effect records the effects steps keep: radiators, fuel tanks and the pipeline map.
  void effectRecords() const;
  // Argument 1: read when fully out, else held at 0.95 while the body inherits its state.
  void inheritedArgument() const;
  // The ten damage groups 22000 + 100g with their cached parts 22001 + 100g + 10i.
  void damageGroups() const;
  // The nine bay groups 22003 + 100g and the first four bomb doors' openings.
  void bombBays() const;
  // Engine e's propeller phase and blur (14030/14034 + 100e) when its airscrew has a blur
  // description; a blade argument above 0.001 among the first `blades` marks a damaged propeller
  // that shows no blur. The pitch 14032 + 100e when asked and the airscrew has a pitch mechanism.
  void propeller(int k, int blades, bool pitch) const;
  // setAnimationArg's overrides, written to the flight model and appended as stored.
  void overrides() const;

private:
  SAeroplaneFragment& m_Record;
  TVK::CAeroplane& m_Aeroplane;
  CQuickVector<SAnimationVal>* m_pList;
  int m_iEngines;
};
} // namespace SimulationSystem
