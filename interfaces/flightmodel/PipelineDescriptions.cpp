/*
 * Checks the values that describe pipes, valves, selectors, ports, tanks, filters, sensors and
 * filling points before storing them, and turns configuration words and unit names into codes and
 * conversion rates. The word and unit parsers share one exact table search, which leaves the
 * caller's output untouched when nothing matches. Methods that can refuse a value test first and
 * write afterwards, so a refused call changes nothing. Tank volumes also depend on the order of
 * calls, as each is compared with the one before.
 */
#include "interfaces/flightmodel/PipelineDescriptions.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/SensorDescriptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TVK
{
namespace
{
struct SNamed
{
  const char* m_szName;
  double m_dValue;
};

// The value of a name in a table, matched exactly.
template <std::size_t N>
bool lookUp(const SNamed (&table)[N], const char* name, double& out)
{
  // A null name matches no entry, because strcmp is reached only for a non-null one. Case counts:
  // "KPA" does not find "kPa".
  for (const SNamed& entry : table)
    if (name && std::strcmp(entry.m_szName, name) == 0)
      return out = entry.m_dValue, true;
  return false;
}

template <std::size_t N>
bool parseCode(const SNamed (&table)[N], const char* text, int& out)
{
  double value = 0.0;
  if (!lookUp(table, text, value))
    return false;
  // The tables hold doubles so that codes and rates can share lookUp; a small enum value survives
  // the trip to double and back exactly.
  out = int(value);
  return true;
}

template <std::size_t N>
RESULT rate(const SNamed (&table)[N], const char* unit, double& out)
{
  return lookUp(table, unit, out) ? RESULT_OK : RESULT_BAD_INPUT;
}

constexpr double US_GALLON = 3.785411784;
constexpr double IMPERIAL_GALLON = 4.54609;
} // namespace

// The base version accepts any description, null included, and keeps nothing of it.
RESULT CSpecification::init(const CSpecification*, bool)
{
  return RESULT_OK;
}

RESULT CControlPosition::init(double first, double second)
{
  if (!std::isfinite(first) || !std::isfinite(second))
    return RESULT_BAD_INPUT;
  m_dFirst = first, m_dSecond = second;
  return RESULT_OK;
}

RESULT CPipelineSystemBranchSpecification::initGeometry(double length, double diameter)
{
  if (!std::isfinite(length) || !std::isfinite(diameter) || length <= 0.0 || diameter <= 0.0)
    return RESULT_BAD_INPUT;
  m_dLength = length, m_dDiameter = diameter;
  return RESULT_OK;
}

double CPipelineSystemBranchSpecification::getVolume() const
{
  // Litres are 1000 * pi * d² / 4 * length, hence the 250. A 2 m pipe of 0.02 m diameter holds 250
  // * 3.1416 * 0.0004 * 2 = 0.63 litres.
  return 250.0 * g_Pi * m_dDiameter * m_dDiameter * m_dLength;
}

bool CValveSpecification::parseLimit(const char* text, int& limit)
{
  static const SNamed LIMITS[] = {{"NONE", FLOW_LIMIT_NONE}, {"FORWARD", FLOW_LIMIT_FORWARD}, {"BACKWARD", FLOW_LIMIT_BACKWARD}};
  return parseCode(LIMITS, text, limit);
}

RESULT CSelectorSpecification::addConnetion(int state, const std::vector<int>& connectors)
{
  if (state < 0 || std::any_of(connectors.begin(), connectors.end(), [](int c) { return c < 0; }))
    return RESULT_BAD_INPUT;
  // The state is created when first mentioned, and each call adds one more list, so a state can
  // join several separate groups of connectors.
  m_States[state].m_Connections.push_back(connectors);
  return RESULT_OK;
}

RESULT CSelectorSpecification::addControlPosition(int state, const CControlPosition& position)
{
  if (state < 0)
    return RESULT_BAD_INPUT;
  // This too may create the state, which then has a position but joins nothing until addConnetion
  // is called for it. A later position replaces the earlier one.
  SState& s = m_States[state];
  s.m_Position = position;
  s.m_bPositioned = true;
  return RESULT_OK;
}

bool COutPortSpecification::parseType(const char* text, int& type)
{
  static const SNamed TYPES[] = {{"ATMOSPHERE", OUT_PORT_ATMOSPHERE}, {"PITOT", OUT_PORT_PITOT}, {"ENGINE", OUT_PORT_ENGINE}};
  return parseCode(TYPES, text, type);
}

RESULT CTankSpecification::addConvexName(const char* name)
{
  if (!name || !*name || std::find(m_ConvexNames.begin(), m_ConvexNames.end(), name) != m_ConvexNames.end())
    return RESULT_BAD_INPUT;
  m_ConvexNames.emplace_back(name);
  return RESULT_OK;
}

const char* CTankSpecification::getConvexName(int i) const
{
  return i >= 0 && i < getNumConvexNames() ? m_ConvexNames[std::size_t(i)].c_str() : nullptr;
}

RESULT CTankSpecification::addVolumeData(const STankVolumeData& data)
{
  const CVector3D& c = data.m_CenterOfGravity;
  // Volumes must rise strictly, because getCapacity takes the last one as the largest: after 100
  // litres another 100 is refused and 150 is accepted.
  if (!std::isfinite(data.m_dVolume) || data.m_dVolume <= 0.0 || !std::isfinite(c.x) || !std::isfinite(c.y) ||
      !std::isfinite(c.z) || (!m_Volumes.empty() && data.m_dVolume <= m_Volumes.back().m_dVolume))
    return RESULT_BAD_INPUT;
  m_Volumes.push_back(data);
  return RESULT_OK;
}

bool CFilterSpecification::parseType(const char* text, int& type)
{
  static const SNamed TYPES[] = {
    {"NONE", FILTER_NONE}, {"LINEAR", FILTER_LINEAR}, {"APERIODIC", FILTER_APERIODIC}, {"SECOND_ORDER", FILTER_SECOND_ORDER}};
  return parseCode(TYPES, text, type);
}

const char* CFilterSpecification::getFilterTypeName(int type)
{
  // The type itself is the index, so the names must stay in the order of the FILTER_ values.
  static const char* const NAMES[] = {"None", "Linear", "Aperiodic", "Second Order"};
  return type >= FILTER_NONE && type <= FILTER_SECOND_ORDER ? NAMES[type] : "Unknown";
}

CProtectedFilterSpecification::CProtectedFilterSpecification(const CProtectedFilterSpecification& other)
{
  *this = other;
}

CProtectedFilterSpecification& CProtectedFilterSpecification::operator=(const CProtectedFilterSpecification& other)
{
  // Without this test clear() would destroy the very filters that are to be cloned.
  if (this == &other)
    return *this;
  m_Filters.clear();
  // Each filter is cloned, so the two objects share none and either can be destroyed alone.
  for (const auto& filter : other.m_Filters)
    m_Filters.push_back(filter->clone());
  return *this;
}

RESULT CProtectedFilterSpecification::initFilterSpecification(const CFilterSpecification& filter)
{
  m_Filters.push_back(filter.clone());
  return RESULT_OK;
}

const CFilterSpecification* CProtectedFilterSpecification::getFilter(int i) const
{
  return i >= 0 && i < getNumFilters() ? m_Filters[std::size_t(i)].get() : nullptr;
}

RESULT CSensorSpecification::setRange(double lower, double upper)
{
  if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= lower)
    return RESULT_BAD_INPUT;
  m_dLower = lower, m_dUpper = upper;
  return RESULT_OK;
}

RESULT CPressureSensorSpecification::getUnitsToPascalsRate(const char* unit, double& out)
{
  // Pascals in one of each unit. For psi the value goes to kgf/cm² first, which is the technical
  // atmosphere, and then to pascals.
  static const SNamed UNITS[] = {{"Pa", 1.0},        {"kPa", 1000.0}, {"bar", 100000.0},   {"atm", g_AirPressure},
                                 {"at", g_AtToPascals}, {"psi", g_AtToPascals * g_LbfSqInToKgSqCm}, {"mmHg", g_HgToPascals}};
  return rate(UNITS, unit, out);
}

bool CPressureSensorSpecification::parseType(const char* text, int& type)
{
  static const SNamed TYPES[] = {{"ABSOLUTE", PRESSURE_ABSOLUTE}, {"GAUGE", PRESSURE_GAUGE}, {"DIFFERENTIAL", PRESSURE_DIFFERENTIAL}};
  return parseCode(TYPES, text, type);
}

RESULT CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate(const char* unit, double& out)
{
  // One gal/min is 3.785411784 * 0.001 / 60 = 6.309e-5 m³/s; the 0.001 takes litres to cubic
  // metres.
  static const SNamed UNITS[] = {{"m3/s", 1.0},          {"l/s", 0.001},
                                 {"l/min", 0.001 / 60.0}, {"l/h", 0.001 / 3600.0},
                                 {"gal/min", US_GALLON * 0.001 / 60.0}, {"gal/h", US_GALLON * 0.001 / 3600.0}};
  return rate(UNITS, unit, out);
}

RESULT CQuantitySensorSpecification::getUnitsToLitersRate(const char* unit, double& out)
{
  static const SNamed UNITS[] = {{"l", 1.0}, {"m3", 1000.0}, {"gal", US_GALLON}, {"imp.gal", IMPERIAL_GALLON}};
  return rate(UNITS, unit, out);
}

RESULT CQuantitySensorSpecification::setMeasuringDirection(const CVector3D& direction)
{
  const double length = direction.length();
  // A zero vector has no direction and would divide by zero below. Other lengths are scaled to 1:
  // (0, 0, 2) is stored as (0, 0, 1).
  if (!std::isfinite(length) || length <= 0.0)
    return RESULT_BAD_INPUT;
  m_Direction = direction * (1.0 / length);
  return RESULT_OK;
}

RESULT CSystemFillingPoint::addTankFillingPoint(const STankFillingPoint& point)
{
  // The value is a share of the tank's capacity. A tank may appear once only, since
  // CPipelineSystem::filling would let a second entry override the first.
  if (point.m_iTank < 0 || !std::isfinite(point.m_dValue) || point.m_dValue < 0.0 || point.m_dValue > 1.0 ||
      std::any_of(m_Points.begin(), m_Points.end(), [&](const STankFillingPoint& p) { return p.m_iTank == point.m_iTank; }))
    return RESULT_BAD_INPUT;
  m_Points.push_back(point);
  return RESULT_OK;
}

RESULT CPipelineSystemSpecification::addFillingPoint(const CSystemFillingPoint& point)
{
  // An empty point would give each tank a share of 0, and filling would have nothing to
  // distribute.
  if (point.getPoints().empty())
    return RESULT_BAD_INPUT;
  m_FillingPoints.push_back(point);
  return RESULT_OK;
}
} // namespace TVK
