/*
 * Fills an aeroplane's data from the keys of a configuration file, turning units into those of the
 * model and checking ranges and cross-references. A small reader class wraps the file and keeps
 * the first failure; after that its lookups yield null, numbers come back as zero and the loops
 * end, so the code needs few explicit exits. The sections run in a fixed order: scalars, items,
 * parts, controls, then systems, because later ones check their indices and roles against lists
 * filled earlier. The caller gets the failing key, whether it was missing and its source line.
 */
#include "interfaces/flightmodel/AeroplaneData.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DrawArguments.h"
#include "interfaces/flightmodel/ProcessState.h"

#include <cmath>

namespace TVK
{
namespace
{
// Reads keys one after another and remembers the first one that fails.
class CDataReader
{
public:
  // Keeps references to the caller's three results and clears them, so they must outlive the
  // reader and hold nothing left over from an earlier read.
  CDataReader(const CFGREADER& file, std::string& badKey, bool& missing, unsigned& line)
    : m_File(file), m_sBadKey(badKey), m_bMissing(missing), m_uLine(line)
  {
    m_sBadKey.clear();
    m_bMissing = false;
    m_uLine = 0;
  }

  // The stored key doubles as the failure flag: an empty one means no failure yet, so fail has to
  // be given a key that is not empty.
  bool ok() const { return m_sBadKey.empty(); }
  // A plain lookup for optional keys: an absent key gives null without counting as a failure, and
  // it works even after one.
  const CFGVARIABLE* find(const char* key) const { return m_File.GetVarN(key, 1); }

  // The first occurrence of a key that must stand once with count values (at least count when
  // open), or null after a failure.
  const CFGVARIABLE* single(const char* key, int count, bool open = false)
  {
    if (!ok())
      return nullptr;
    const CFGVARIABLE* variable = m_File.GetVarN(key, 1);
    if (!variable)
      return fail(key, nullptr, true);
    // A duplicate key is refused rather than letting one of the two win. With open set, the count
    // is a minimum; otherwise it must match exactly.
    if (m_File.GetVarCount(key) != 1 || variable->valueCount() < count || (!open && variable->valueCount() != count))
      return fail(key, variable);
    return variable;
  }

  // The n-th occurrence (1-based) of a repeated key with exactly count values, or null.
  const CFGVARIABLE* repeated(const char* key, int occurrence, int count)
  {
    // Running out of occurrences is not a failure, which is how the reading loops end. An earlier
    // failure also gives null here, so those loops stop at once after a bad value.
    const CFGVARIABLE* variable = ok() ? m_File.GetVarN(key, occurrence) : nullptr;
    if (variable && variable->valueCount() != count)
      return fail(key, variable);
    return variable;
  }

  // Accepts whole and fractional numbers alike but refuses text, infinity and NaN. A null variable
  // or a missing value gives 0.0, so callers can go on without testing, and the recorded first
  // failure is not replaced.
  double number(const char* key, const CFGVARIABLE* variable, int index)
  {
    const SCFGValue* value = variable ? variable->value(index) : nullptr;
    if (!value || (value->Type != CFGVAL_INT && value->Type != CFGVAL_FLOAT) || !std::isfinite(value->D))
    {
      fail(key, variable);
      return 0.0;
    }
    return value->D;
  }

  int integer(const char* key, const CFGVARIABLE* variable, int index)
  {
    const SCFGValue* value = variable ? variable->value(index) : nullptr;
    // Stricter than number: a fractional value such as 2.0 is refused where an index, a count or a
    // flag is expected.
    if (!value || value->Type != CFGVAL_INT)
    {
      fail(key, variable);
      return 0;
    }
    return value->I;
  }

  std::string text(const CFGVARIABLE* variable, int index) { return variable ? variable->text(index) : ""; }

  void numbers(const char* key, const CFGVARIABLE* variable, int first, double* out, int count, double scale = 1.0)
  {
    // Values are taken from position first onward and each is multiplied by scale, which is how
    // angles in degrees become radians while being read.
    for (int i = 0; i < count; ++i)
      out[i] = number(key, variable, first + i) * scale;
  }

  // Fails the key unless the condition holds.
  void check(bool condition, const char* key, const CFGVARIABLE* variable)
  {
    if (!condition && ok())
      fail(key, variable);
  }

  const CFGVARIABLE* fail(const char* key, const CFGVARIABLE* variable, bool missing = false)
  {
    // Only the first failure is kept. Later ones are mostly consequences of it, such as checks run
    // on the zeros returned after it, and would hide the real cause.
    if (ok())
    {
      m_sBadKey = key;
      m_bMissing = missing;
      m_uLine = variable ? variable->uSrcLine : 0;
    }
    // Returns null so that the lookups above can report and leave in one statement.
    return nullptr;
  }

private:
  const CFGREADER& m_File;
  std::string& m_sBadKey;
  bool& m_bMissing;
  unsigned& m_uLine;
};

void readItemDamage(CDataReader& in, SAeroplaneData& data)
{
  const int items = int(data.m_Items.size());
  // Runs after the item list is complete, so fire may spread to an item with a higher index than
  // its own. Lines may come in any order, and items without one keep their defaults.
  for (int n = 1; const CFGVARIABLE* v = in.repeated("ItemDamage", n, 7); ++n)
  {
    const int index = in.integer("ItemDamage", v, 0);
    const int breakable = in.integer("ItemDamage", v, 1);
    const int spread = in.integer("ItemDamage", v, 5);
    double values[3] = {};
    in.numbers("ItemDamage", v, 2, values, 3);
    const double rate = in.number("ItemDamage", v, 6);
    // The base item never breaks off; shares and chances are 0..1.
    in.check(index >= 0 && index < items && (breakable == 0 || (breakable == 1 && index > 0)) && values[0] >= 0.0 &&
               values[0] <= 1.0 && values[1] >= 0.0 && values[1] <= 1.0 && values[2] >= 0.0 && spread >= -1 &&
               spread < items && spread != index && rate >= 0.0,
             "ItemDamage", v);
    // Leaves before the index is used, since after a failed check it may lie outside the list.
    if (!in.ok())
      return;
    SItemData& item = data.m_Items[std::size_t(index)];
    item.m_bBreakable = breakable == 1;
    item.m_dLiftShare = values[0];
    item.m_dFireChance = values[1];
    item.m_dBurnTime = values[2];
    // −1 means that fire spreads nowhere; the check above also refuses an item that spreads to
    // itself.
    item.m_iFireSpreadItem = spread;
    item.m_dFireSpreadRate = rate;
  }
}

// Turns words joined by '+' into role bits; a lone '-' means no role. For "gun+tank" the first
// word ends at 3, the next starts at 4 and ends at the text's length of 8, and start then becomes
// 9, which ends the loop.
bool readRoles(const std::string& text, std::uint32_t& roles)
{
  static const struct
  {
    const char* m_szName;
    std::uint32_t m_uRole;
  } NAMES[] = {{"wheel", ITEM_ROLE_WHEEL}, {"engine", ITEM_ROLE_ENGINE}, {"gun", ITEM_ROLE_GUN_MOUNT}, {"tank", ITEM_ROLE_TANK}};
  roles = 0;
  if (text == "-")
    return true;
  std::size_t start = 0;
  // The equal sign matters: an empty text or a trailing '+' still yields one empty word, which is
  // unknown and makes the whole entry fail.
  while (start <= text.size())
  {
    const std::size_t end = std::min(text.find('+', start), text.size());
    const std::string word = text.substr(start, end - start);
    bool known = false;
    for (const auto& name : NAMES)
      if (word == name.m_szName)
      {
        roles |= name.m_uRole;
        known = true;
      }
    if (!known)
      return false;
    start = end + 1;
  }
  return true;
}

// Reads the keys that stand once for the type. Angles given in degrees and the top speed are
// converted here, so the rest of the model does not see the file's units.
void readScalars(CDataReader& in, SAeroplaneData& data)
{
  const CFGVARIABLE* v = in.single("Type", 1);
  data.m_iType = in.integer("Type", v, 0);
  v = in.single("ContentType", 1);
  data.m_iContentType = in.integer("ContentType", v, 0);
  // 0 leaves the era unset: such an aircraft is reported and drawn without its exterior.
  in.check(data.m_iContentType == 0 || CContentType::isValid(data.m_iContentType), "ContentType", v);
  v = in.single("ModelName", 1);
  data.m_sModelName = in.text(v, 0);
  in.check(!data.m_sModelName.empty(), "ModelName", v);
  v = in.single("Mass", 1);
  data.m_dMass = in.number("Mass", v, 0);
  in.check(data.m_dMass > 0.0, "Mass", v);
  // An optional key: when it is absent the default stays, but when present it must be valid like
  // the others.
  if (in.find("FuelWarning"))
  {
    v = in.single("FuelWarning", 1);
    data.m_dFuelWarning = in.number("FuelWarning", v, 0);
    in.check(data.m_dFuelWarning >= 0.0, "FuelWarning", v);
  }
  v = in.single("Inertia", 3);
  in.numbers("Inertia", v, 0, data.m_Inertia, 3);
  in.check(data.m_Inertia[0] > 0.0 && data.m_Inertia[1] > 0.0 && data.m_Inertia[2] > 0.0, "Inertia", v);
  v = in.single("WingArea", 1);
  data.m_dWingArea = in.number("WingArea", v, 0);
  in.check(data.m_dWingArea > 0.0, "WingArea", v);
  v = in.single("Span", 1);
  data.m_dSpan = in.number("Span", v, 0);
  in.check(data.m_dSpan > 0.0, "Span", v);
  v = in.single("Oswald", 1);
  data.m_dOswald = in.number("Oswald", v, 0);
  in.check(data.m_dOswald > 0.0 && data.m_dOswald <= 1.0, "Oswald", v);
  v = in.single("LiftPolar", 4);
  in.numbers("LiftPolar", v, 0, data.m_LiftPolar, 4);
  // Only the third value of the polar is an angle in the file, so only that one is converted to
  // radians.
  data.m_LiftPolar[2] *= g_DegToRad;
  v = in.single("DragPolar", 2);
  in.numbers("DragPolar", v, 0, data.m_DragPolar, 2);
  in.check(data.m_DragPolar[0] > 0.0, "DragPolar", v);
  in.numbers("Stability", in.single("Stability", 4), 0, data.m_Stability, 4);
  in.numbers("Damping", in.single("Damping", 3), 0, data.m_Damping, 3);
  in.numbers("Control", in.single("Control", 3), 0, data.m_Control, 3);
  in.numbers("ControlThrows", in.single("ControlThrows", 3), 0, data.m_ControlThrows, 3, g_DegToRad);
  v = in.single("RestAttitude", 2);
  data.m_dRestPitch = in.number("RestAttitude", v, 0) * g_DegToRad;
  data.m_dRestHeight = in.number("RestAttitude", v, 1);
  v = in.single("Performance", 4);
  in.numbers("Performance", v, 0, data.m_Performance, 4);
  // The top speed stands in km/h and is stored in m/s: 540 becomes 150. The air data uses it as
  // the reference for control forces and shake.
  data.m_Performance[0] /= 3.6;
  v = in.single("LoadLimits", 2);
  data.m_LoadLimits[0] = in.number("LoadLimits", v, 0);
  // The negative limit is written with its minus sign and stored as a positive size: −4 becomes 4.
  // A limit written without the sign turns negative here and fails the check.
  data.m_LoadLimits[1] = -in.number("LoadLimits", v, 1);
  in.check(data.m_LoadLimits[0] > 1.0 && data.m_LoadLimits[1] > 0.0, "LoadLimits", v);
  v = in.single("ImpactLimits", 3);
  in.numbers("ImpactLimits", v, 0, data.m_ImpactLimits, 3);
  const double* impact = data.m_ImpactLimits;
  // The three limits must rise strictly, so two equal ones are refused.
  in.check(impact[0] > 0.0 && impact[1] > impact[0] && impact[2] > impact[1], "ImpactLimits", v);
  v = in.single("MachLimits", 2);
  in.numbers("MachLimits", v, 0, data.m_MachLimits, 2);
  in.check(data.m_MachLimits[0] > 0.0 && data.m_MachLimits[1] > data.m_MachLimits[0], "MachLimits", v);
  v = in.single("Spin", 3);
  in.numbers("Spin", v, 0, data.m_Spin, 3);
  in.check(data.m_Spin[0] > 0.0 && data.m_Spin[0] <= 1.0 && data.m_Spin[1] >= 0.0 && data.m_Spin[2] > 0.0, "Spin", v);
  // At least one detent is required, with no upper count. The animation code takes the last one as
  // full flaps, so their order in the file matters.
  v = in.single("FlapDetents", 1, true);
  for (int i = 0; v && i < v->valueCount(); ++i)
    data.m_FlapDetents.push_back(in.number("FlapDetents", v, i) * g_DegToRad);
}

// Builds the item tree. The position in the list is the item's index, which other sections use to
// refer to it.
void readItems(CDataReader& in, SAeroplaneData& data)
{
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Item", n, 12); ++n)
  {
    SItemData item;
    item.m_iIndex = in.integer("Item", v, 0);
    item.m_sName = in.text(v, 1);
    item.m_iParent = in.integer("Item", v, 2);
    in.numbers("Item", v, 3, item.m_Position, 3);
    in.numbers("Item", v, 6, item.m_Axes, 3, g_DegToRad);
    item.m_dMassShare = in.number("Item", v, 9);
    item.m_dLife = in.number("Item", v, 10);
    // The role text is parsed inside the check, so the bits are stored and an unknown word is
    // reported in one step.
    in.check(readRoles(in.text(v, 11), item.m_uRoles), "Item", v);
    // Items stand in index order, a parent before its children.
    in.check(item.m_iIndex == n - 1 && item.m_iParent >= -1 && item.m_iParent < item.m_iIndex, "Item", v);
    in.check(item.m_dMassShare >= 0.0 && item.m_dLife > 0.0, "Item", v);
    // An item that failed is still added, but the next lookup then returns null and ends the loop,
    // and read reports the failure.
    data.m_Items.push_back(item);
  }
  // At least one item is needed. If the list is empty because of an earlier failure, that failure
  // stays the reported one.
  if (data.m_Items.empty())
    in.fail("Item", nullptr, true);
  in.check(int(data.m_Items.size()) <= SAeroplaneData::MAX_ITEMS, "Item", in.find("Item"));
  readItemDamage(in, data);
}

// The bounds are tested before the list is touched, so an index straight from the file can be
// passed in. With several bits in role, having one of them is enough.
bool hasRole(const SAeroplaneData& data, int item, std::uint32_t role)
{
  return item >= 0 && item < int(data.m_Items.size()) && (data.m_Items[std::size_t(item)].m_uRoles & role) != 0;
}

// Needs the items to be read already: named parts refer to them by index, and a wheel has to sit
// on an item with the wheel role.
void readParts(CDataReader& in, SAeroplaneData& data)
{
  const int items = int(data.m_Items.size());
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Part", n, 3); ++n)
  {
    SNamedPartData part{in.integer("Part", v, 0), in.integer("Part", v, 1), in.text(v, 2)};
    in.check(part.m_iItem >= 0 && part.m_iItem < items && part.m_iPart >= 0 && !part.m_sName.empty(), "Part", v);
    data.m_Parts.push_back(part);
  }
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Wheel", n, 8); ++n)
  {
    SWheelData wheel;
    wheel.m_iItem = in.integer("Wheel", v, 0);
    wheel.m_dRadius = in.number("Wheel", v, 1);
    in.numbers("Wheel", v, 2, wheel.m_First, 3);
    in.numbers("Wheel", v, 5, wheel.m_Second, 3);
    in.check(hasRole(data, wheel.m_iItem, ITEM_ROLE_WHEEL) && wheel.m_dRadius > 0.0, "Wheel", v);
    data.m_Wheels.push_back(wheel);
  }
  // Checked once after the loop, so too many wheels is reported without a source line.
  in.check(data.m_Wheels.size() <= 4, "Wheel", nullptr);
}

// Depends on the wheels read before it, since they decide whether a landing gear must or must not
// be described.
void readControls(CDataReader& in, SAeroplaneData& data)
{
  const CFGVARIABLE* v = in.single("ControlSystem", 8);
  SControlSystemData& c = data.m_ControlSystem;
  c.m_dStickTime = in.number("ControlSystem", v, 0);
  c.m_dFlapTime = in.number("ControlSystem", v, 1);
  c.m_dTrimmerTime = in.number("ControlSystem", v, 2);
  // Read as a number and tested below, so values other than 0 and 1 are refused instead of being
  // taken for false.
  const int asAxis = in.integer("ControlSystem", v, 3);
  c.m_bTrimmersAsAxis = asAxis == 1;
  c.m_dAirBrakeTime = in.number("ControlSystem", v, 4);
  c.m_dStabilizerRange = in.number("ControlSystem", v, 5) * g_DegToRad;
  c.m_dStabilizerDefault = in.number("ControlSystem", v, 6) * g_DegToRad;
  c.m_dStabilizerTime = in.number("ControlSystem", v, 7);
  // The default stabilizer angle must lie within the range on either side of zero: with a range of
  // 5 degrees, −3 is accepted and 6 is not.
  in.check((asAxis == 0 || asAxis == 1) && c.m_dStickTime >= 0.0 && c.m_dFlapTime >= 0.0 && c.m_dTrimmerTime >= 0.0 &&
             c.m_dAirBrakeTime >= 0.0 && c.m_dStabilizerRange >= 0.0 && c.m_dStabilizerTime >= 0.0 &&
             std::abs(c.m_dStabilizerDefault) <= c.m_dStabilizerRange,
           "ControlSystem", v);
  // Without wheels, a LandingGear key is reported as an error instead of being ignored; with
  // wheels, the same key is required.
  if (data.m_Wheels.empty())
  {
    // A type without wheels has no landing gear to describe.
    if (const CFGVARIABLE* gear = in.find("LandingGear"))
      in.fail("LandingGear", gear);
    return;
  }
  v = in.single("LandingGear", 3);
  SLandingGearData& gear = data.m_LandingGear;
  gear.m_dRetractionTime = in.number("LandingGear", v, 0);
  gear.m_dBrakingDistance = in.number("LandingGear", v, 1);
  gear.m_iTailWheel = in.integer("LandingGear", v, 2);
  in.check(gear.m_dRetractionTime >= 0.0 && gear.m_dBrakingDistance >= 0.0 && gear.m_iTailWheel >= TAIL_WHEEL_NONE &&
             gear.m_iTailWheel <= TAIL_WHEEL_LOCKABLE,
           "LandingGear", v);
}

// Adds a second set of values to the engines already read, one line per engine in the engines'
// order.
void readEngineSpecs(CDataReader& in, SAeroplaneData& data)
{
  int n = 1;
  for (; const CFGVARIABLE* v = in.repeated("EngineSpec", n, 14); ++n)
  {
    const bool known = n <= int(data.m_Engines.size());
    // A line beyond the last engine is read into this throwaway object, so nothing is written
    // outside the list; the check then fails because the engine is not known.
    SEngineData spare;
    SEngineData& e = known ? data.m_Engines[std::size_t(n - 1)] : spare;
    double numbers[13] = {};
    in.numbers("EngineSpec", v, 1, numbers, 13);
    e.m_dCriticalAltitude = numbers[0], e.m_dDensityExponent = numbers[1], e.m_dIdleRPM = numbers[2];
    e.m_dRPMTimeConstant = numbers[3], e.m_dColdStartTime = numbers[4], e.m_dHotStartTime = numbers[5];
    e.m_dFuelUse = numbers[6], e.m_dOilCapacity = numbers[7], e.m_dWaterCapacity = numbers[8];
    e.m_dBoostFactor = numbers[9], e.m_iRotation = int(numbers[10]), e.m_bGoverned = numbers[11] != 0.0;
    e.m_dInjectionCapacity = numbers[12];
    const bool piston = e.m_sKind == "piston";
    // An idle speed below the maximum is asked of piston engines only. A cold start may not be
    // shorter than a hot one, and the rotation is 1 or −1.
    in.check(known && in.integer("EngineSpec", v, 0) == n && e.m_dCriticalAltitude >= 0.0 &&
               e.m_dDensityExponent > 0.0 && e.m_dIdleRPM >= 0.0 && (!piston || e.m_dIdleRPM < e.m_dMaxRPM) &&
               e.m_dRPMTimeConstant > 0.0 && e.m_dColdStartTime >= e.m_dHotStartTime && e.m_dHotStartTime >= 0.0 &&
               e.m_dFuelUse > 0.0 && e.m_dOilCapacity >= 0.0 && e.m_dWaterCapacity >= 0.0 && e.m_dBoostFactor >= 1.0 &&
               (e.m_iRotation == 1 || e.m_iRotation == -1) && e.m_dInjectionCapacity >= 0.0,
             "EngineSpec", v);
  }
  // After the loop n is one past the last line read. With two engines and one line it ends at 2,
  // and 1 is less than 2, so the key is reported as missing.
  if (in.ok() && n - 1 != int(data.m_Engines.size()))
    in.fail("EngineSpec", nullptr, n - 1 < int(data.m_Engines.size()));
}

// "AirscrewEfficiency" = <engine>, <efficiency at each table advance ratio>: one per airscrew, in
// the airscrews' order.
void readAirscrewEfficiency(CDataReader& in, SAeroplaneData& data)
{
  constexpr int POINTS = SAirscrewData::EFFICIENCY_POINTS;
  int n = 1;
  for (; const CFGVARIABLE* v = in.repeated("AirscrewEfficiency", n, POINTS + 1); ++n)
  {
    const bool known = n <= int(data.m_Airscrews.size());
    SAirscrewData spare;
    SAirscrewData& screw = known ? data.m_Airscrews[std::size_t(n - 1)] : spare;
    in.numbers("AirscrewEfficiency", v, 1, screw.m_Efficiency, POINTS);
    // The engine number must repeat that of the airscrew at the same position, which catches lines
    // given in the wrong order.
    bool valid = known && in.integer("AirscrewEfficiency", v, 0) == screw.m_iEngine;
    for (double efficiency : screw.m_Efficiency)
      valid = valid && efficiency > 0.0 && efficiency <= 1.0;
    in.check(valid, "AirscrewEfficiency", v);
  }
  // An airscrew without its own efficiency line makes the read fail as a missing key, in the same
  // way as for the engine specs.
  if (in.ok() && n - 1 != int(data.m_Airscrews.size()))
    in.fail("AirscrewEfficiency", nullptr, n - 1 < int(data.m_Airscrews.size()));
}

// "EngineRotor" / "TurboRotor" = <engine>, <phase argument>, <speed argument>: a turbo rotor only
// on an engine with a turbo-supercharger; arguments are draw-argument ids or −1.
void readRotors(CDataReader& in, SAeroplaneData& data, const char* key, bool turbo)
{
  for (int n = 1; const CFGVARIABLE* v = in.repeated(key, n, 3); ++n)
  {
    const int engine = in.integer(key, v, 0);
    const bool known = engine >= 1 && engine <= int(data.m_Engines.size());
    SEngineData spare;
    SEngineData& e = known ? data.m_Engines[std::size_t(engine - 1)] : spare;
    int* args = turbo ? e.m_TurboRotorArgs : e.m_RotorArgs;
    args[0] = in.integer(key, v, 1);
    args[1] = in.integer(key, v, 2);
    const auto valid = [](int id) { return id >= -1 && id <= CDrawArguments::MAX_ID; };
    // The turbo flag is set from the TurboSupercharger lines, so those must have been read before
    // this runs with turbo set.
    in.check(known && (!turbo || e.m_bTurboSupercharger) && valid(args[0]) && valid(args[1]), key, v);
  }
}

// Reads engines, airscrews, sirens, tanks, guns and draw arguments. Engines come first because the
// specs, superchargers, rotors and airscrews refer to them by number.
void readSystems(CDataReader& in, SAeroplaneData& data)
{
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Engine", n, 8); ++n)
  {
    SEngineData engine;
    engine.m_iNumber = in.integer("Engine", v, 0);
    engine.m_iItem = in.integer("Engine", v, 1);
    engine.m_sKind = in.text(v, 2);
    // The power in the file is a thousandth of the stored value: 900 becomes 900000.
    engine.m_dPower = in.number("Engine", v, 3) * 1000.0;
    engine.m_dMaxRPM = in.number("Engine", v, 4);
    in.numbers("Engine", v, 5, engine.m_Position, 3);
    const bool kind = engine.m_sKind == "piston" || engine.m_sKind == "jet" || engine.m_sKind == "pulsejet";
    // Engine numbers start at 1 and must follow the order of the lines, so number n is always
    // found at position n − 1.
    in.check(kind && engine.m_iNumber == n && n <= SAeroplaneData::MAX_ENGINES &&
               hasRole(data, engine.m_iItem, ITEM_ROLE_ENGINE) && engine.m_dPower > 0.0,
             "Engine", v);
    data.m_Engines.push_back(engine);
  }
  if (in.ok() && data.m_Engines.empty())
    in.fail("Engine", nullptr, true);
  readEngineSpecs(in, data);
  for (int n = 1; const CFGVARIABLE* v = in.repeated("TurboSupercharger", n, 1); ++n)
  {
    const int engine = in.integer("TurboSupercharger", v, 0);
    const bool known = engine >= 1 && engine <= int(data.m_Engines.size());
    // Only a piston engine may have one. Because known is tested first, the list is not indexed
    // when the number is out of range.
    in.check(known && data.m_Engines[std::size_t(known ? engine - 1 : 0)].m_sKind == "piston", "TurboSupercharger", v);
    if (known)
      data.m_Engines[std::size_t(engine - 1)].m_bTurboSupercharger = true;
  }
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Supercharger", n, 1); ++n)
  {
    const int engine = in.integer("Supercharger", v, 0);
    const bool known = engine >= 1 && engine <= int(data.m_Engines.size());
    in.check(known && data.m_Engines[std::size_t(known ? engine - 1 : 0)].m_sKind == "piston", "Supercharger", v);
    if (known)
      data.m_Engines[std::size_t(engine - 1)].m_bSupercharger = true;
  }
  readRotors(in, data, "EngineRotor", false);
  readRotors(in, data, "TurboRotor", true);
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Airscrew", n, 4); ++n)
  {
    SAirscrewData screw{in.integer("Airscrew", v, 0), in.number("Airscrew", v, 1), in.integer("Airscrew", v, 2),
                        in.number("Airscrew", v, 3)};
    // Several airscrews may name the same engine, as only the range of the number is checked here.
    in.check(screw.m_iEngine >= 1 && screw.m_iEngine <= int(data.m_Engines.size()) && screw.m_dDiameter > 0.0 &&
               screw.m_iBlades > 0 && screw.getBlurData().isValid(),
             "Airscrew", v);
    data.m_Airscrews.push_back(screw);
  }
  // Waits for the full airscrew list, since its lines are matched to the airscrews by position.
  readAirscrewEfficiency(in, data);
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Siren", n, 5); ++n)
  {
    SSirenData siren{in.integer("Siren", v, 0), in.number("Siren", v, 1), in.integer("Siren", v, 2),
                     in.number("Siren", v, 3), in.number("Siren", v, 4)};
    // The upper speed must lie strictly above the lower one, so the band between them has a width
    // greater than zero.
    in.check(siren.m_iItem >= 0 && siren.m_iItem < int(data.m_Items.size()) && siren.m_dDiameter > 0.0 &&
               siren.m_iBlades > 0 && siren.m_dLowerRPM >= 0.0 && siren.m_dUpperRPM > siren.m_dLowerRPM &&
               n <= SAeroplaneData::MAX_SIRENS,
             "Siren", v);
    data.m_Sirens.push_back(siren);
  }
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Tank", n, 6); ++n)
  {
    STankData tank;
    tank.m_iIndex = in.integer("Tank", v, 0);
    tank.m_iItem = in.integer("Tank", v, 1);
    tank.m_dCapacity = in.number("Tank", v, 2);
    in.numbers("Tank", v, 3, tank.m_Position, 3);
    // Tank and gun indices start at 0, unlike engine numbers, and must equal their place in the
    // list. Each must sit on an item that has the fitting role.
    in.check(tank.m_iIndex == n - 1 && hasRole(data, tank.m_iItem, ITEM_ROLE_TANK) && tank.m_dCapacity > 0.0, "Tank", v);
    data.m_Tanks.push_back(tank);
  }
  for (int n = 1; const CFGVARIABLE* v = in.repeated("Gun", n, 7); ++n)
  {
    SGunData gun;
    gun.m_iIndex = in.integer("Gun", v, 0);
    gun.m_iItem = in.integer("Gun", v, 1);
    gun.m_sType = in.text(v, 2);
    in.numbers("Gun", v, 3, gun.m_Position, 3);
    gun.m_iRounds = in.integer("Gun", v, 6);
    in.check(gun.m_iIndex == n - 1 && hasRole(data, gun.m_iItem, ITEM_ROLE_GUN_MOUNT) && gun.m_iRounds >= 0, "Gun", v);
    data.m_Guns.push_back(gun);
  }
  for (int n = 1; const CFGVARIABLE* v = in.repeated("DrawArgument", n, 2); ++n)
  {
    SDrawArgumentData argument{in.integer("DrawArgument", v, 0), in.text(v, 1)};
    // The name is only required to be present. One that the damage code does not animate is
    // accepted here and passed over in initDamage.
    in.check(argument.m_iArgument >= 0 && !argument.m_sName.empty(), "DrawArgument", v);
    data.m_DrawArguments.push_back(argument);
  }
}
} // namespace

// Replaces the whole object, so values from an earlier read do not survive. It returns false after
// the first failure; the object then holds partly read data and zeros, and should not be used.
bool SAeroplaneData::read(const CFGREADER& file, std::string& badKey, bool& missing, unsigned& line)
{
  *this = SAeroplaneData{};
  CDataReader in(file, badKey, missing, line);
  readScalars(in, *this);
  readItems(in, *this);
  readParts(in, *this);
  readControls(in, *this);
  readSystems(in, *this);
  return in.ok();
}
} // namespace TVK
