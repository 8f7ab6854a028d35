/*
 * Models an aircraft's fuel system as elements joined by pipes and works out which tanks can
 * supply each engine. Elements and pipes are created first; assembleSystem then checks the
 * references between them and closes the network. Changing a control, or connecting or dropping a
 * tank, marks the stored feeds as dirty, and the next engine query walks the network again.
 * Engines draw fuel from the tanks that walk finds, while hits, fires, explosions and refuelling
 * act on the tanks directly.
 */
#include "interfaces/flightmodel/PipelineSystem.h"

#include "interfaces/flightmodel/Airframe.h"
#include "interfaces/flightmodel/CockpitIndicators.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TVK
{
struct CPipelineSystem::SElement
{
  int m_iType = 0;
  int m_iNumber = 0;
  std::string m_sName;
  std::unique_ptr<CSpecification> m_pSpecification;
  SConnection m_Connection;
  // For a selector this is the number of its present state; for a switched element 0 is shut or
  // off and other values are open or on. Starting at 1 leaves taps open and pumps running.
  int m_iControl = 1;
  // The element's connectors that pipes reach.
  std::vector<int> m_Connectors;
};

// The ends name elements by number, not by pointer, so a pipe may be created before the elements
// it joins. assembleSystem checks them later.
struct CPipelineSystem::SPipe
{
  CPipelineSystemBranchSpecification m_Branch;
  SPipeConnect m_Ends[2];
};

namespace
{
constexpr const char* ASSEMBLE = "TVK::CPipelineSystem::assembleSystem";
// A hit of at least this damage through the armour may set a tank on fire.
constexpr double IGNITING_DAMAGE = 50.0;

// Which description each element type takes; fittings take none.
bool specificationFits(int type, const CSpecification* s)
{
  // A dynamic_cast of null gives null, so a missing description fits only a fitting. Derived
  // descriptions pass as well: a tap's also fits a valve. The static_casts in createElement,
  // passes and showSensors rely on this check.
  switch (type)
  {
  case PIPELINE_HAND_PUMP_OR_FITTING: return !s || dynamic_cast<const CElectricPumpSpecification*>(s);
  case PIPELINE_SELECTOR: return dynamic_cast<const CSelectorSpecification*>(s);
  case PIPELINE_TAP: return dynamic_cast<const CTapSpecification*>(s);
  case PIPELINE_VALVE:
  case PIPELINE_ENGINE_FUEL_PORT: return dynamic_cast<const CValveSpecification*>(s);
  case PIPELINE_AIR_PORT: return dynamic_cast<const COutPortSpecification*>(s);
  case PIPELINE_ELECTRIC_PUMP: return dynamic_cast<const CElectricPumpSpecification*>(s);
  case PIPELINE_MOTOR_PUMP: return dynamic_cast<const CMotorPumpSpecification*>(s);
  // The capacity comes from the volume data, so a tank described without any is refused here.
  case PIPELINE_TANK: return dynamic_cast<const CTankSpecification*>(s) && static_cast<const CTankSpecification*>(s)->getCapacity() > 0.0;
  case PIPELINE_TANK_PORT: return dynamic_cast<const CTankPortSpecification*>(s);
  case PIPELINE_PRESSURE_SENSOR: return dynamic_cast<const CPressureSensorSpecification*>(s);
  case PIPELINE_FLOW_SENSOR: return dynamic_cast<const CFlowSensorSpecification*>(s);
  case PIPELINE_QUANTITY_SENSOR: return dynamic_cast<const CQuantitySensorSpecification*>(s);
  default: return false;
  }
}

const char* elementKind(int type)
{
  switch (type)
  {
  case PIPELINE_TANK_PORT: return "Tank Port";
  case PIPELINE_QUANTITY_SENSOR: return "Quantity Sensor";
  case PIPELINE_ENGINE_FUEL_PORT: return "Engine Fuel Port";
  case PIPELINE_PRESSURE_SENSOR: return "Pressure Sensor";
  default: return "Element";
  }
}

// The lowest state of a selector: where it starts.
int firstState(const CSpecification* s)
{
  const auto* selector = dynamic_cast<const CSelectorSpecification*>(s);
  // The map is sorted, so begin() holds the lowest number. Without states the 0 matches none, and
  // passes then lets nothing through the selector.
  return selector && !selector->getStates().empty() ? selector->getStates().begin()->first : 0;
}

bool isSwitched(int type)
{
  // These are the types for which control 0 blocks the flow. A plain fitting shares its type with
  // the hand pump, but passes exempts it because it has no description.
  return type == PIPELINE_TAP || type == PIPELINE_VALVE || type == PIPELINE_ELECTRIC_PUMP || type == PIPELINE_MOTOR_PUMP ||
         type == PIPELINE_HAND_PUMP_OR_FITTING;
}
} // namespace

CPipelineSystem::CPipelineSystem(const CAirframe* airframe, int engines) : m_pAirframe(airframe), m_iEngines(engines) {}

// Defined here because destroying the members needs SElement and SPipe to be complete, and they
// are defined in this source file.
CPipelineSystem::~CPipelineSystem() = default;

CPipelineSystem::SElement* CPipelineSystem::findElement(int number)
{
  // Numbers are unique, as createElement refuses a repeated one, so the first match is the only
  // one.
  for (SElement& e : m_Elements)
    if (e.m_iNumber == number)
      return &e;
  return nullptr;
}

const CPipelineSystem::SElement* CPipelineSystem::findElement(int number) const
{
  // The search changes nothing, so the cast merely lets both versions share it; the result is
  // const again on return.
  return const_cast<CPipelineSystem*>(this)->findElement(number);
}

int CPipelineSystem::getElementType(int number) const
{
  const SElement* e = findElement(number);
  return e ? e->m_iType : 0;
}

const CSpecification* CPipelineSystem::getElementSpecification(int number) const
{
  const SElement* e = findElement(number);
  return e ? e->m_pSpecification.get() : nullptr;
}

const SConnection* CPipelineSystem::getElementConnection(int number) const
{
  const SElement* e = findElement(number);
  return e ? &e->m_Connection : nullptr;
}

RESULT CPipelineSystem::createElement(const SPipelineSystemElement& element)
{
  constexpr const char* METHOD = "TVK::CPipelineSystem::createElement";
  // Once assembled, the network is closed: an element added later would miss the reference checks
  // made there.
  if (m_bAssembled)
    return RESULT_NOTHING_TO_DO;
  if (!element.m_pConnection)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "The pointer to the Connection is NULL!\nElement #%i", element.m_iNumber);
  if (!specificationFits(element.m_iType, element.m_pSpecification))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                    "The description does not fit the element type %i!\nElement #%i", element.m_iType,
                                    element.m_iNumber);
  if (findElement(element.m_iNumber))
    return CDebugInfo::errorMessage(RESULT_FAULT_17, 1, 1, __LINE__, METHOD, "The Element #%i is created twice!",
                                    element.m_iNumber);
  SElement e;
  e.m_iType = element.m_iType;
  e.m_iNumber = element.m_iNumber;
  e.m_sName = element.m_Name.getName();
  // The element owns a clone, so the caller's description need not outlive this call.
  e.m_pSpecification = element.m_pSpecification ? element.m_pSpecification->clone() : nullptr;
  e.m_Connection = *element.m_pConnection;
  if (e.m_iType == PIPELINE_SELECTOR)
    e.m_iControl = firstState(e.m_pSpecification.get());
  // The cast holds because specificationFits has accepted the description. The tank is built from
  // the element's clone, whose address stays the same when e is moved into the list below.
  if (e.m_iType == PIPELINE_TANK)
    m_Tanks.emplace_back(e.m_iNumber, e.m_sName.c_str(), static_cast<const CTankSpecification&>(*e.m_pSpecification),
                         e.m_Connection.m_iItem);
  m_Elements.push_back(std::move(e));
  return RESULT_OK;
}

RESULT CPipelineSystem::createPipe(const CPipelineSystemBranchSpecification& branch, const SPipeInstalation& installation)
{
  if (m_bAssembled)
    return RESULT_NOTHING_TO_DO;
  // A branch starts with length and diameter 0, so one whose initGeometry failed or was never
  // called is caught here. Messages count pipes from 1 in order of creation.
  if (branch.getLength() <= 0.0 || branch.getDiameter() <= 0.0)
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CPipelineSystem::createPipe",
                                    "The Pipe #%i has no geometry!", int(m_Pipes.size()) + 1);
  m_Pipes.push_back({branch, {installation.m_First, installation.m_Second}});
  return RESULT_OK;
}

RESULT CPipelineSystem::initDensity(double density)
{
  // feedEngine divides by the density, so 0 must not be stored. A refused value leaves the
  // previous density in place.
  if (!std::isfinite(density) || density <= 0.0)
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CPipelineSystem::initDensity",
                                    "The fuel density must be above 0! (Density = %f)", density);
  m_dDensity = density;
  return RESULT_OK;
}

RESULT CPipelineSystem::createAutoController()
{
  // A second call keeps the existing controller together with the states and procedures it already
  // holds.
  if (m_pAutoController)
    return RESULT_NOTHING_TO_DO;
  m_pAutoController = std::make_unique<CPipelineAutoController>();
  return RESULT_OK;
}

RESULT CPipelineSystem::reportMissing(int line, const char* what, int number, int missing) const
{
  // Pipes refer to elements, the other callers to tanks, so the word is chosen by comparing the
  // text of what. The line comes from the caller, so the report points at the check that failed.
  return CDebugInfo::errorMessage(RESULT_NOT_CREATED, 1, 1, line, ASSEMBLE, "The %s #%i refers to the %s #%i that was never created!",
                                  what, number, std::strcmp(what, "Pipe") == 0 ? "Element" : "Tank", missing);
}

RESULT CPipelineSystem::assembleSystem()
{
  // The checks go on after a fault, so one run reports each broken reference; result keeps the
  // last one.
  RESULT result = RESULT_OK;
  for (std::size_t p = 0; p < m_Pipes.size(); ++p)
    for (const SPipeConnect& end : m_Pipes[p].m_Ends)
      if (!findElement(end.m_iElement))
        result = reportMissing(__LINE__, "Pipe", int(p) + 1, end.m_iElement);
  for (const SElement& e : m_Elements)
  {
    const bool tankLink = e.m_iType == PIPELINE_TANK_PORT || e.m_iType == PIPELINE_QUANTITY_SENSOR;
    if (tankLink && !std::any_of(m_Tanks.begin(), m_Tanks.end(), [&](const CTank& t) { return t.getNumber() == e.m_Connection.m_iTank; }))
      result = reportMissing(__LINE__, elementKind(e.m_iType), e.m_iNumber, e.m_Connection.m_iTank);
    // Engines count from 1. updateFeeds uses this number minus 1 as an index without testing it
    // again, so it depends on this range.
    if (e.m_iType == PIPELINE_ENGINE_FUEL_PORT && (e.m_Connection.m_iEngine < 1 || e.m_Connection.m_iEngine > m_iEngines))
      result = CDebugInfo::errorMessage(RESULT_NOT_CREATED, 1, 1, __LINE__, ASSEMBLE,
                                        "The Engine Fuel Port #%i refers to the Engine #%i the aircraft does not have!",
                                        e.m_iNumber, e.m_Connection.m_iEngine);
  }
  if (m_pAutoController)
    for (int number : m_pAutoController->getElementNumbers())
      if (!findElement(number))
        result = CDebugInfo::errorMessage(RESULT_NOT_CREATED, 1, 1, __LINE__, ASSEMBLE,
                                          "The Auto Controller refers to the Element #%i that was never created!", number);
  // On failure the system stays unassembled, so missing elements can still be created and the
  // assembly tried again.
  if (result != RESULT_OK)
    return result;
  for (const SPipe& pipe : m_Pipes)
    for (const SPipeConnect& end : pipe.m_Ends)
    {
      std::vector<int>& connectors = findElement(end.m_iElement)->m_Connectors;
      // Several pipes may meet at one connector; it is listed once.
      if (std::find(connectors.begin(), connectors.end(), end.m_iConnector) == connectors.end())
        connectors.push_back(end.m_iConnector);
    }
  m_bAssembled = true;
  m_bFeedsDirty = true;
  return RESULT_OK;
}

RESULT CPipelineSystem::init(const CSpecification* description, bool reset)
{
  // A null pointer and a description of another class both come out null here and get the same
  // report.
  const auto* spec = dynamic_cast<const CPipelineSystemSpecification*>(description);
  if (!spec)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, "TVK::CPipelineSystem::init",
                                    "The pointer to the Pipeline System Description is NULL!");
  // Bingo fuel and filling points are replaced on each call, while the fuel in the tanks changes
  // only with reset.
  m_dBingoFuel = spec->m_dBingoFuel;
  m_FillingPoints = spec->getFillingPoints();
  // A drop tank comes full when it is connected.
  if (reset)
    for (CTank& tank : m_Tanks)
      tank.setQuantity(tank.isFitted() ? tank.getCapacity() : 0.0);
  return RESULT_OK;
}

RESULT CPipelineSystem::setElementControl(int number, int value)
{
  SElement* e = findElement(number);
  if (!e)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CPipelineSystem::setElementControl",
                                    "The Element #%i does not exist!", number);
  // A repeated value costs no new walk. The value itself is not checked: a selector set to a state
  // it does not have joins nothing.
  if (e->m_iControl != value)
    e->m_iControl = value, m_bFeedsDirty = true;
  return RESULT_OK;
}

int CPipelineSystem::getElementControl(int number) const
{
  const SElement* e = findElement(number);
  return e ? e->m_iControl : 0;
}

RESULT CPipelineSystem::setAutoControlState(int state)
{
  const CPipelineSystemControlsConfiguration* configuration =
    m_pAutoController ? m_pAutoController->getState(state) : nullptr;
  if (!configuration)
    return RESULT_NOTHING_TO_DO;
  // If an element does not exist, setElementControl reports it and the remaining ones are still
  // set.
  for (const SElementControl& control : configuration->getElements())
    setElementControl(control.first, control.second);
  return RESULT_OK;
}

bool CPipelineSystem::passes(const SElement& element, int from, int to) const
{
  // Closed taps and valves and pumps that are off pass nothing.
  if (isSwitched(element.m_iType) && element.m_pSpecification && element.m_iControl == 0)
    return false;
  // The descriptions of taps, pumps and ports derive from the valve's, so the limit applies to
  // them too. Take a FORWARD valve with connectors 0 and 1: a walk entering at 1 and leaving at 0
  // means fuel running from 0 to 1, which passes; entering at 0 and leaving at 1 is refused.
  const auto* valve = dynamic_cast<const CValveSpecification*>(element.m_pSpecification.get());
  // Fuel runs from the exit to the entry of the walk back from the engine.
  if (valve && ((valve->getLimit() == FLOW_LIMIT_FORWARD && to > from) || (valve->getLimit() == FLOW_LIMIT_BACKWARD && to < from)))
    return false;
  if (element.m_iType != PIPELINE_SELECTOR)
    return true;
  // A selector joins the connectors listed together in its present state.
  const auto& states = static_cast<const CSelectorSpecification&>(*element.m_pSpecification).getStates();
  const auto state = states.find(element.m_iControl);
  if (state == states.end())
    return false;
  // With lists {0, 1} and {2, 3}, 0 to 1 passes and 0 to 2 does not. Going out by the connector of
  // entry does not count as a passage through a selector.
  for (const std::vector<int>& list : state->second.m_Connections)
    if (from != to && std::find(list.begin(), list.end(), from) != list.end() &&
        std::find(list.begin(), list.end(), to) != list.end())
      return true;
  return false;
}

void CPipelineSystem::updateFeeds()
{
  // Walk back from each engine port through the elements that pass fuel; the tank ports reached
  // feed it. A step of the walk is an element entered at one of its connectors.
  m_Feeds.assign(std::size_t(std::max(m_iEngines, 0)), {});
  // Cleared even when the system is not assembled, which leaves the lists empty; assembleSystem
  // sets the flag again, so the walk runs once the network is complete.
  m_bFeedsDirty = false;
  if (!m_bAssembled)
    return;
  for (const SElement& port : m_Elements)
  {
    if (port.m_iType != PIPELINE_ENGINE_FUEL_PORT)
      continue;
    std::vector<int>& feeds = m_Feeds[std::size_t(port.m_Connection.m_iEngine - 1)];
    // What passes depends on where an element was entered, so a step is an element with its
    // connector, and one element may be visited once for each. The port starts with entry -1,
    // which skips passes for it.
    std::vector<std::pair<const SElement*, int>> visited, open{{&port, -1}};
    while (!open.empty())
    {
      // This must be a copy, because pop_back destroys the entry it was read from.
      const auto [at, entry] = open.back();
      open.pop_back();
      if (at->m_iType == PIPELINE_TANK_PORT)
      {
        // Feeds hold indices into m_Tanks. A tank reached through two ports is listed once, so
        // feedEngine gives it a single share.
        for (int t = 0; t < int(m_Tanks.size()); ++t)
          if (m_Tanks[std::size_t(t)].getNumber() == at->m_Connection.m_iTank &&
              std::find(feeds.begin(), feeds.end(), t) == feeds.end())
            feeds.push_back(t);
        // The walk ends at a tank port and does not go on to other pipes joined to it.
        continue;
      }
      for (const SPipe& pipe : m_Pipes)
        for (int side = 0; side < 2; ++side)
        {
          const SPipeConnect& near = pipe.m_Ends[side];
          if (near.m_iElement != at->m_iNumber || (entry >= 0 && !passes(*at, entry, near.m_iConnector)))
            continue;
          const SPipeConnect& far = pipe.m_Ends[1 - side];
          // The element is found for certain, as assembleSystem checked both ends of each pipe.
          // The far connector becomes the entry of the next step.
          const std::pair<const SElement*, int> next(findElement(far.m_iElement), far.m_iConnector);
          // Each pair is queued once only, which makes the walk end when pipes form a loop.
          if (std::find(visited.begin(), visited.end(), next) == visited.end())
            visited.push_back(next), open.push_back(next);
        }
    }
  }
}

bool CPipelineSystem::isEngineFed(int engine) const
{
  // The walk waits until a query needs it, so a series of control changes costs one walk. The cast
  // is needed because this const method refreshes the stored feeds.
  if (m_bFeedsDirty)
    const_cast<CPipelineSystem*>(this)->updateFeeds();
  if (engine < 1 || engine > int(m_Feeds.size()))
    return false;
  // With unlimited fuel a path to a tank is enough, even to an empty one, but a closed tap on the
  // only path still starves the engine.
  for (int t : m_Feeds[std::size_t(engine - 1)])
    if (m_bUnlimited || m_Tanks[std::size_t(t)].getQuantity() > 0.0)
      return true;
  return false;
}

double CPipelineSystem::feedEngine(int engine, double kilograms)
{
  // isEngineFed must come first: it refuses an engine number out of range and refreshes m_Feeds,
  // which is read directly below.
  if (!isEngineFed(engine) || !std::isfinite(kilograms) || kilograms <= 0.0)
    return 0.0;
  if (m_bUnlimited)
    return kilograms;
  // Each feeding tank with fuel gives its share; what one cannot give the next makes up.
  double litres = kilograms / m_dDensity, given = 0.0;
  const std::vector<int>& feeds = m_Feeds[std::size_t(engine - 1)];
  // Empty tanks are left out of the count, so the demand is split only among those that can give
  // something.
  int left = int(std::count_if(feeds.begin(), feeds.end(), [&](int t) { return m_Tanks[std::size_t(t)].getQuantity() > 0.0; }));
  for (int t : feeds)
  {
    CTank& tank = m_Tanks[std::size_t(t)];
    if (tank.getQuantity() <= 0.0 || left <= 0)
      continue;
    // Asked for 10 litres from tanks holding 2 and 100, in that order, the first gives min(2, 10 /
    // 2) = 2 and the second min(100, 8 / 1) = 8. Lowering left with each tank splits what remains
    // among those still to come.
    const double take = std::min(tank.getQuantity(), (litres - given) / left--);
    tank.setQuantity(tank.getQuantity() - take);
    given += take;
  }
  // The result is in kilograms again and may be less than was asked for when the tanks run low.
  return given * m_dDensity;
}

void CPipelineSystem::setAirData(double equivalentAirspeed, double sideslip)
{
  // The rate is kept between calls: simulate and isFireEndless both use the last one set here.
  m_dKnockDown = CTank::calcFlameKnockingDownRate(equivalentAirspeed, sideslip);
}

RESULT CPipelineSystem::simulate(double dt)
{
  // A step of 0 is accepted; NaN, infinite and negative steps are refused before any tank is
  // touched.
  if (!std::isfinite(dt) || dt < 0.0)
    return RESULT_BAD_INPUT;
  if (!m_bAssembled)
    return RESULT_NOTHING_TO_DO;
  for (CTank& tank : m_Tanks)
    tank.simulate(dt, m_dKnockDown, m_bUnlimited);
  return RESULT_OK;
}

void CPipelineSystem::showSensors(CCockpitInstruments& cockpit) const
{
  for (const SElement& e : m_Elements)
  {
    if (e.m_iType != PIPELINE_QUANTITY_SENSOR || e.m_Connection.m_Indicators.empty())
      continue;
    const auto tank = std::find_if(m_Tanks.begin(), m_Tanks.end(),
                                   [&](const CTank& t) { return t.getNumber() == e.m_Connection.m_iTank; });
    if (tank == m_Tanks.end())
      continue;
    // One reading serves all indicators of the sensor's connection. Instruments or indicators the
    // cockpit does not have are skipped without a report.
    const double reading = tank->getQuantity() * static_cast<const CQuantitySensorSpecification&>(*e.m_pSpecification).getRate();
    for (const auto& [instrument, number] : e.m_Connection.m_Indicators)
      if (auto* shown = dynamic_cast<CCockpitInstrument*>(cockpit.getPointerToElement(instrument)))
        if (CCockpitIndicator* indicator = shown->getPointerToIndicatorByID(number))
          indicator->setInput(reading);
  }
}

double CPipelineSystem::getQuantity() const
{
  double sum = 0.0;
  for (const CTank& tank : m_Tanks)
    sum += tank.getQuantity();
  return sum;
}

double CPipelineSystem::getCapacity() const
{
  double sum = 0.0;
  // An exploded tank, or one that is not fitted, adds nothing, so the sum falls as tanks are lost.
  for (const CTank& tank : m_Tanks)
    sum += tank.isExploded() || !tank.isFitted() ? 0.0 : tank.getCapacity();
  return sum;
}

double CPipelineSystem::getLeak() const
{
  double sum = 0.0;
  // A holed tank that has run dry loses nothing more, so its leak is not counted.
  for (const CTank& tank : m_Tanks)
    sum += tank.getQuantity() > 0.0 ? tank.getLeak() : 0.0;
  return sum;
}

RESULT CPipelineSystem::filling(double litres)
{
  if (!std::isfinite(litres))
    return RESULT_BAD_INPUT;
  // Shares of the first filling point, or of the capacities.
  std::vector<double> shares(m_Tanks.size(), 0.0);
  double total = 0.0;
  for (std::size_t t = 0; t < m_Tanks.size(); ++t)
  {
    if (!m_Tanks[t].isFitted())
      continue;
    shares[t] = m_Tanks[t].getCapacity();
    if (!m_FillingPoints.empty())
    {
      // Once there is a filling point, a tank it does not name gets no fuel.
      shares[t] = 0.0;
      for (const STankFillingPoint& p : m_FillingPoints.front().getPoints())
        if (p.m_iTank == m_Tanks[t].getNumber())
          shares[t] = p.m_dValue * m_Tanks[t].getCapacity();
    }
    total += shares[t];
  }
  // This keeps the division below from dividing by zero. With tanks of 300 and 200 litres and
  // point values of 1.0 and 0.5 the shares are 300 and 100, so 200 litres are split into 150 and
  // 50.
  if (total <= 0.0)
    return RESULT_NOTHING_TO_DO;
  // The amount is added to what each tank holds. A negative one is not refused and lowers the
  // quantities in the same proportions.
  for (std::size_t t = 0; t < m_Tanks.size(); ++t)
    m_Tanks[t].setQuantity(m_Tanks[t].getQuantity() + litres * shares[t] / total);
  return RESULT_OK;
}

CTank* CPipelineSystem::getPointerToTankByID(int number)
{
  for (CTank& tank : m_Tanks)
    if (tank.getNumber() == number)
      return &tank;
  return nullptr;
}

int CPipelineSystem::getTankItemID(int number) const
{
  for (const CTank& tank : m_Tanks)
    if (tank.getNumber() == number)
      return tank.getItem();
  return -1;
}

RESULT CPipelineSystem::connectTank(int number, int item)
{
  CTank* tank = getPointerToTankByID(number);
  if (!tank || !m_pAirframe || !m_pAirframe->validItem(item))
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CPipelineSystem::connectTank",
                                    "The Tank #%i or the Item %i does not exist!", number, item);
  tank->setItem(item);
  // Only a tank that was not fitted comes full. Connecting one that already is changes its item
  // but leaves its fuel alone.
  if (!tank->isFitted())
  {
    tank->setFitted(true);
    tank->setQuantity(tank->getCapacity());
  }
  m_bFeedsDirty = true;
  return RESULT_OK;
}

RESULT CPipelineSystem::dropTank(int number)
{
  CTank* tank = getPointerToTankByID(number);
  if (!tank)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CPipelineSystem::dropTank",
                                    "The Tank #%i does not exist!", number);
  tank->drop();
  m_bFeedsDirty = true;
  return RESULT_OK;
}

void CPipelineSystem::holeTanks(const char* partName, double area, bool ignite)
{
  for (CTank& tank : m_Tanks)
  {
    const CTankSpecification& spec = *tank.getConstPointerToTankSpecification();
    // The loop stops at the first matching name, so a hit makes one hole per tank; several tanks
    // that name the same part are each holed.
    for (int i = 0; i < spec.getNumConvexNames(); ++i)
      if (partName && std::strcmp(spec.getConvexName(i), partName) == 0 && !tank.isExploded())
      {
        // In the condition below the draw stands before the quantity test, so an empty tank uses
        // up a random number too, and later draws do not depend on how much fuel was left.
        tank.hitHole(area * HOLE_LEAK_RATE);
        // One draw per hit tank that can burn: the same hits and seed give the same fires.
        if (ignite && spec.m_dFireImpactProbability > 0.0 &&
            CRandomizer::instance()->isEvent(float(spec.m_dFireImpactProbability)) && tank.getQuantity() > 0.0)
          tank.setFire(1.0);
        break;
      }
  }
}

RESULT CPipelineSystem::directHit(const char* partName, const SDirectHitToArmored& hit)
{
  // This is the circle pi * d² / 4 with a calibre in millimetres turned into square metres: 0.25 *
  // 1e-6 = 2.5e-7. A 20 mm round gives 3.1416 * 400 * 2.5e-7 = 3.14e-4 m².
  const double area = g_Pi * hit.m_dCalibre * hit.m_dCalibre * 2.5e-7;
  if (!std::isfinite(area) || area <= 0.0)
    return RESULT_NOTHING_TO_DO;
  holeTanks(partName, area, hit.getEffectiveDamage() >= IGNITING_DAMAGE);
  return RESULT_OK;
}

RESULT CPipelineSystem::explosionHit(const char* partName, const SExplosionHitToArmored& hit)
{
  if (hit.m_iFragmentHits <= 0)
    return RESULT_NOTHING_TO_DO;
  // The projected areas of the fragments are added up and treated as one hole in each tank hit.
  holeTanks(partName, hit.m_iFragmentHits * CDamageModel::getSteelFragmentProjectionArea(hit.m_dFragmentMass),
            hit.getEffectiveDamage() >= IGNITING_DAMAGE);
  return RESULT_OK;
}

void CPipelineSystem::fireExtinguish()
{
  for (CTank& tank : m_Tanks)
    tank.setFire(0.0);
}

CVector3D CPipelineSystem::tankPosition(const CTank& tank) const
{
  // The last volume entry is used, so the point is the centre of gravity of the full tank whatever
  // it holds now. If the tank's item is not valid, the base item's frame is used; without an
  // airframe the point is returned unconverted.
  const auto& volumes = tank.getConstPointerToTankSpecification()->getVolumeData();
  const CVector3D at = volumes.empty() ? CVector3D() : volumes.back().m_CenterOfGravity;
  const CItem* item = m_pAirframe && m_pAirframe->validItem(tank.getItem())
                        ? m_pAirframe->getPointersToItems()[tank.getItem()]
                        : (m_pAirframe ? m_pAirframe->getPointerToBaseItem() : nullptr);
  return item ? item->calcPosition_wcsByPosition_ics(at) : at;
}

RESULT CPipelineSystem::explodeTanks(int)
{
  for (CTank& tank : m_Tanks)
  {
    if (tank.isExploded())
      continue;
    // Even an empty tank explodes with a least share of its capacity. Position and charge are
    // taken before setExploded, so nothing that call does to the tank can alter them.
    const double litres = std::max(EXPLOSION_LEAST_SHARE * tank.getCapacity(), tank.getQuantity());
    m_Explosions.push_back({tankPosition(tank), litres * m_dDensity * g_PetrolTNT, tank.getNumber()});
    tank.setExploded();
  }
  return RESULT_OK;
}

bool CPipelineSystem::isBurning() const
{
  return std::any_of(m_Tanks.begin(), m_Tanks.end(), [](const CTank& t) { return t.isBurning(); });
}

const std::vector<SPipelineVFX>& CPipelineSystem::getVFX()
{
  // An effect stays listed once it showed, at 0 when it ended: the aircraft mirrors the list, and
  // an entry that left it would keep its last fire or leak on every machine.
  for (SPipelineVFX& effect : m_VFX)
    effect.m_dIntensity = 0.0;
  // Kind 1 is a leak and kind 2 a fire. The type is the tank's index in m_Tanks, not its number,
  // and tanks from index MAX_TANKS_VFX on get no effect.
  for (int kind = 1; kind <= 2; ++kind)
    for (int t = 0; t < std::min(int(m_Tanks.size()), MAX_TANKS_VFX); ++t)
    {
      const CTank& tank = m_Tanks[std::size_t(t)];
      const CTankSpecification& spec = *tank.getConstPointerToTankSpecification();
      const double intensity =
        kind == 1 ? tank.getLeakAnimation(FULL_LEAK_VFX) : (tank.isBurning() ? tank.getFireAnimation() : 0.0);
      const auto listed = std::find_if(m_VFX.begin(), m_VFX.end(), [&](const SPipelineVFX& effect) {
        return effect.m_iKind == kind && effect.m_iType == t;
      });
      // An entry is added when its intensity first rises above 0; after that it is updated in
      // place, so existing entries keep their order.
      if (listed != m_VFX.end())
        listed->m_dIntensity = intensity;
      else if (intensity > 0.0)
        m_VFX.push_back({kind, t, kind == 1 ? spec.m_iLeakArgIdx : spec.m_iFireArgIdx, intensity});
    }
  return m_VFX;
}

bool CPipelineSystem::isFireInCockpit() const
{
  return std::any_of(m_Tanks.begin(), m_Tanks.end(),
                     [](const CTank& t) { return t.isBurning() && t.getConstPointerToTankSpecification()->m_bFireInCockpit; });
}

bool CPipelineSystem::isFireEndless() const
{
  // The last rate from setAirData must be 0 or less, so this can change with the airflow as well
  // as with the fuel left.
  return m_dKnockDown <= 0.0 && std::any_of(m_Tanks.begin(), m_Tanks.end(), [](const CTank& t) {
           return t.isBurning() && t.getQuantity() > 0.0;
         });
}

bool CPipelineSystem::isIntactTankDamaged() const
{
  // Exploded and empty tanks do not count, so the answer turns false again once the holed tanks
  // run dry.
  return std::any_of(m_Tanks.begin(), m_Tanks.end(),
                     [](const CTank& t) { return !t.isExploded() && t.getLeak() > 0.0 && t.getQuantity() > 0.0; });
}
} // namespace TVK
