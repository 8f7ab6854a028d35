// The pilot's engine-side commands: start and stop, ignition and blip, boost, airscrew pitch and
// feathering, radiators, the engine levers and the fuel system's switches, passed to the engines
// of the aeroplane the pilot flies.
#include "interfaces/flightmodel/Pilot.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PistonEngine.h"

namespace TVK
{
namespace
{
// The engine a command names; null with a report for a pilot without an aeroplane or an engine
// number out of range.
CEngine* commandedEngine(CAeroplane* plane, int engine, const char* method)
{
  // The aeroplane is tested before the lookup because the power plant is reached through it. The
  // caller's method name travels along so that a report names the public command rather than this
  // helper.
  if (!plane)
  {
    CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, method, "The pointer to the Aeroplane is NULL!");
    return nullptr;
  }
  // The engine number goes on unchecked: the power plant judges its range and gets the method name
  // for the report.
  return plane->getPowerPlant().getEngine(engine, method);
}

// The fuel system of the pilot's aeroplane; null with a report without one.
CFuelSystem* fuelOf(CAeroplane* plane, const char* method)
{
  // There is no early return here; the conditional below handles the null aeroplane after the
  // report.
  if (!plane)
    CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, method, "The pointer to the Aeroplane is NULL!");
  return plane ? plane->getPointerToFuelSystem() : nullptr;
}

// The engine's kind is checked before the static_cast, which itself checks nothing at run time. A
// null engine or one of another kind gives null.
CPistonEngine* pistonOf(CEngine* engine)
{
  return engine && engine->getKind() == ENGINE_KIND_PISTON ? static_cast<CPistonEngine*>(engine) : nullptr;
}

// Runs act on the engine; the answer of a refused command otherwise.
template <class F>
int withEngine(CAeroplane* plane, int engine, const char* method, F act)
{
  // The engine is looked up once and act runs only when there is one, which is why the actions
  // take a reference. What act returns reaches the caller unchanged.
  CEngine* e = commandedEngine(plane, engine, method);
  return e ? act(*e) : CPilot::ENGINE_COMMAND_REFUSED;
}

// Separates two failures: no such engine is refused with a report, while an engine without an
// airscrew quietly answers RESULT_NOTHING_TO_DO.
template <class F>
int withAirscrew(CAeroplane* plane, int engine, const char* method, F act)
{
  return withEngine(plane, engine, method, [&](CEngine& e)
                    { return e.getPointerToAirscrew() ? act(*e.getPointerToAirscrew()) : int(RESULT_NOTHING_TO_DO); });
}

// Works like withAirscrew, but the quiet RESULT_NOTHING_TO_DO is for an engine of another kind.
template <class F>
int withPiston(CAeroplane* plane, int engine, const char* method, F act)
{
  return withEngine(plane, engine, method, [&](CEngine& e)
                    { return pistonOf(&e) ? act(*pistonOf(&e)) : int(RESULT_NOTHING_TO_DO); });
}

int setShutterDirection(CEngineFluidSystem* fluid, int direction)
{
  // A null fluid system means the engine lacks that radiator, which is not an error. Otherwise the
  // direction is passed on as given, without limiting it here.
  if (!fluid)
    return RESULT_NOTHING_TO_DO;
  fluid->setShutterDirectControl(direction);
  return CPilot::ENGINE_COMMAND_DONE;
}

// The automatic's mode of every engine's oil or water radiator (engineIndex −1), or of one.
template <class F>
int setManualMode(CAeroplane* plane, int engineIndex, bool manual, const char* method, F fluidOf)
{
  // commandedEngine is called only for its report: with a null aeroplane it fails before it looks
  // at the number, so the 1 has no meaning.
  if (!plane)
    return commandedEngine(plane, 1, method), CPilot::ENGINE_COMMAND_REFUSED;
  // Becomes done as soon as one chosen engine has the fluid system, so a mix of engines with and
  // without it still counts as done.
  int done = RESULT_NOTHING_TO_DO;
  // Engines are numbered from 1 but engineIndex counts from 0: index 2 picks n = 3, and a negative
  // index picks every engine. The engine is dereferenced without a test because n stays within the
  // engine count.
  for (int n = 1; n <= plane->getEnginesCount(); ++n)
    if (engineIndex < 0 || n == engineIndex + 1)
      if (CEngineFluidSystem* fluid = fluidOf(*plane->getPowerPlant().getEngine(n, method)))
        fluid->setInbuiltAutomaticRadiatorManualMode(manual), done = CPilot::ENGINE_COMMAND_DONE;
  // An index past the last engine matched nothing in the loop. With two engines, index 2 asks for
  // engine 3, which gets the out-of-range report, and the command is refused instead of answering
  // nothing to do.
  if (engineIndex >= 0 && engineIndex >= plane->getEnginesCount())
    return commandedEngine(plane, engineIndex + 1, method), CPilot::ENGINE_COMMAND_REFUSED;
  return done;
}

// Passed to setManualMode as fluidOf, as is waterOf, so that one loop serves both kinds of
// radiator. The result may be null.
CEngineFluidSystem* oilOf(CEngine& e)
{
  return e.getPointerToOilSystem();
}

CEngineFluidSystem* waterOf(CEngine& e)
{
  return e.getPointerToCoolingSystem();
}
} // namespace

int CPilot::startEngine(int engine)
{
  // The comma expression makes the call and then yields the answer. Done means the command reached
  // the engine, not that the engine runs.
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::startEngine", [](CEngine& e) { return e.startEngine(), ENGINE_COMMAND_DONE; });
}

int CPilot::stopEngine(int engine)
{
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::stopEngine", [](CEngine& e) { return e.stopEngine(), ENGINE_COMMAND_DONE; });
}

int CPilot::switchEngine(int engine)
{
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::switchEngine",
                    [](CEngine& e)
                    {
                      // Starting counts as on, so a second press during the start stops the
                      // engine. Any state but starting and running leads to a start.
                      const int state = e.getPointerToAECS()->getState();
                      if (state == AECS_STATE_STARTING || state == AECS_STATE_RUNNING)
                        e.stopEngine();
                      else
                        e.startEngine();
                      return ENGINE_COMMAND_DONE;
                    });
}

int CPilot::switchEngineIgnition(int engine, bool on)
{
  // The switch knows only both or off.
  return withPiston(m_pAeroplane, engine, "TVK::CPilot::switchEngineIgnition",
                    [on](CPistonEngine& e) { return e.setIgnitionMode(on ? IGNITION_BOTH : IGNITION_OFF), ENGINE_COMMAND_DONE; });
}

int CPilot::blipSwitchEngine(int engine, bool on)
{
  return withPiston(m_pAeroplane, engine, "TVK::CPilot::blipSwitchEngine",
                    [on](CPistonEngine& e) { return e.setBlip(on), ENGINE_COMMAND_DONE; });
}

int CPilot::switchBoost(int engine)
{
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::switchBoost",
                    [](CEngine& e)
                    {
                      // Written as a negated comparison so that a factor of exactly 1.0, a smaller
                      // one or a NaN all count as no boost.
                      if (!(e.getData().m_dBoostFactor > 1.0))
                        return int(RESULT_NOTHING_TO_DO);
                      e.setBoostControl(!e.getBoostControl());
                      return ENGINE_COMMAND_DONE;
                    });
}

int CPilot::switchSupercharger(int engine)
{
  return withPiston(m_pAeroplane, engine, "TVK::CPilot::switchSupercharger",
                    [](CPistonEngine& e)
                    {
                      CSupercharger* supercharger = e.getPointerToSupercharger();
                      // A piston engine may have no supercharger, so this needs its own test after
                      // the one for the engine kind.
                      if (!supercharger)
                        return int(RESULT_NOTHING_TO_DO);
                      supercharger->switchGearSpeed();
                      return ENGINE_COMMAND_DONE;
                    });
}

int CPilot::switchPropPitchControlMode(int engine)
{
  return withAirscrew(m_pAeroplane, engine, "TVK::CPilot::switchPropPitchControlMode",
                      [](CAirscrew& a)
                      {
                        // Without a governor there is no mode to switch, and the pitch state stays
                        // untouched.
                        if (!a.getPitch().m_bGovernor)
                          return int(RESULT_NOTHING_TO_DO);
                        SPropPitch& p = a.getPitch();
                        // Any mode other than automatic turns into automatic.
                        p.m_iMode = p.m_iMode == PROP_PITCH_MODE_AUTOMATIC ? PROP_PITCH_MODE_MANUAL : PROP_PITCH_MODE_AUTOMATIC;
                        // A coarser or finer command given before the switch must not carry over
                        // into the new mode.
                        p.m_iDirectControl = 0;
                        return ENGINE_COMMAND_DONE;
                      });
}

int CPilot::setPropPitchDirectControl(int engine, int direction)
{
  return withAirscrew(m_pAeroplane, engine, "TVK::CPilot::setPropPitchDirectControl",
                      [direction](CAirscrew& a)
                      {
                        if (!a.getPitch().m_bGovernor)
                          return int(RESULT_NOTHING_TO_DO);
                        // Only the sign counts: -5 is stored as -1 and 7 as 1. The mode is not
                        // checked, so the value is stored in automatic mode as well, until
                        // switchPropPitchControlMode zeroes it.
                        a.getPitch().m_iDirectControl = direction < 0 ? -1 : (direction > 0 ? 1 : 0);
                        return ENGINE_COMMAND_DONE;
                      });
}

int CPilot::switchPropFeathering(int engine)
{
  return withAirscrew(m_pAeroplane, engine, "TVK::CPilot::switchPropFeathering",
                      [](CAirscrew& a)
                      {
                        if (!a.getPitch().m_bGovernor)
                          return int(RESULT_NOTHING_TO_DO);
                        // Only the feathering flag flips; the pitch mode and the direct control
                        // keep their values.
                        a.getPitch().m_bFeathered = !a.getPitch().m_bFeathered;
                        return ENGINE_COMMAND_DONE;
                      });
}

// Opening and closing set a direction and never send 0, so holding the shutter takes
// setOilRadiatorDirectControl with direction 0.
int CPilot::oilRadiatorOpen(int engine)
{
  return setOilRadiatorDirectControl(engine, 1);
}

int CPilot::oilRadiatorClose(int engine)
{
  return setOilRadiatorDirectControl(engine, -1);
}

int CPilot::setOilRadiatorDirectControl(int engine, int direction)
{
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::setOilRadiatorDirectControl",
                    [direction](CEngine& e) { return setShutterDirection(e.getPointerToOilSystem(), direction); });
}

int CPilot::setWaterRadiatorDirectControl(int engine, int direction)
{
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::setWaterRadiatorDirectControl",
                    [direction](CEngine& e) { return setShutterDirection(e.getPointerToCoolingSystem(), direction); });
}

int CPilot::setInbuiltAutomaticOilRadiatorManualMode(bool manual)
{
  // The -1 stands for every engine in setManualMode.
  return setManualMode(m_pAeroplane, -1, manual, "TVK::CPilot::setInbuiltAutomaticOilRadiatorManualMode", oilOf);
}

int CPilot::setInbuiltAutomaticOilRadiatorManualMode(bool manual, int engineIndex)
{
  // A negative index has to stop here, since setManualMode would take it for every engine. Index
  // -1 becomes engine number 0, below the first engine, so the lookup reports it.
  if (engineIndex < 0)
    return commandedEngine(m_pAeroplane, engineIndex + 1, "TVK::CPilot::setInbuiltAutomaticOilRadiatorManualMode"),
           ENGINE_COMMAND_REFUSED;
  return setManualMode(m_pAeroplane, engineIndex, manual, "TVK::CPilot::setInbuiltAutomaticOilRadiatorManualMode", oilOf);
}

int CPilot::setInbuiltAutomaticWaterRadiatorManualMode(bool manual)
{
  return setManualMode(m_pAeroplane, -1, manual, "TVK::CPilot::setInbuiltAutomaticWaterRadiatorManualMode", waterOf);
}

int CPilot::setInbuiltAutomaticWaterRadiatorManualMode(bool manual, int engineIndex)
{
  // The same guard as for the oil radiators: a negative index must not reach setManualMode.
  if (engineIndex < 0)
    return commandedEngine(m_pAeroplane, engineIndex + 1, "TVK::CPilot::setInbuiltAutomaticWaterRadiatorManualMode"),
           ENGINE_COMMAND_REFUSED;
  return setManualMode(m_pAeroplane, engineIndex, manual, "TVK::CPilot::setInbuiltAutomaticWaterRadiatorManualMode", waterOf);
}

int CPilot::setEngineAxisSignal(int engine, int axis, double value, bool locked)
{
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::setEngineAxisSignal",
                    [&](CEngine& e)
                    {
                      // This test comes after the engine lookup, so a wrong engine number is
                      // reported and refused even when the lever is locked or the pilot's hands
                      // are off.
                      if (locked || !isControlling())
                        return int(RESULT_NOTHING_TO_DO);
                      return CEngineLevers::setSignal(e, axis, value) ? ENGINE_COMMAND_DONE : int(RESULT_NOTHING_TO_DO);
                    });
}

int CPilot::setEngineAxisSignals(int engine, const double (&values)[ENGINE_LEVERS], const bool (&locked)[ENGINE_LEVERS])
{
  // The loop below uses its counter as the lever's axis number, so the array size must match the
  // number of axes.
  static_assert(ENGINE_LEVERS == ENGINE_AXES_COUNT, "one signal for each lever");
  return withEngine(m_pAeroplane, engine, "TVK::CPilot::setEngineAxisSignals",
                    [&](CEngine& e)
                    {
                      // One answer covers all the levers: a single accepted signal makes it done,
                      // and the caller cannot tell which lever took it.
                      int result = RESULT_NOTHING_TO_DO;
                      // Whether the pilot has hands on the controls is the same for every lever,
                      // so it is asked once before the loop.
                      if (!isControlling())
                        return result;
                      for (int axis = 0; axis < ENGINE_LEVERS; ++axis)
                        if (!locked[axis] && CEngineLevers::setSignal(e, axis, values[axis]))
                          result = ENGINE_COMMAND_DONE;
                      return result;
                    });
}

double CPilot::getEngineAxisLimit_min(int engine, int axis) const
{
  const CEngine* e = commandedEngine(m_pAeroplane, engine, "TVK::CPilot::getEngineAxisLimit_min");
  // A missing engine gives 0.0 for the minimum and the maximum alike. That can also be a real
  // limit, so only the report tells them apart.
  return e ? CEngineLevers::getLimitMin(*e, axis) : 0.0;
}

double CPilot::getEngineAxisLimit_max(int engine, int axis) const
{
  const CEngine* e = commandedEngine(m_pAeroplane, engine, "TVK::CPilot::getEngineAxisLimit_max");
  return e ? CEngineLevers::getLimitMax(*e, axis) : 0.0;
}

double CPilot::getEngineAxisControl(int engine, int axis) const
{
  const CEngine* e = commandedEngine(m_pAeroplane, engine, "TVK::CPilot::getEngineAxisControl");
  return e ? CEngineLevers::getControl(*e, axis) : 0.0;
}

bool CPilot::isEngineAxisReSet(int engine, int axis)
{
  CEngine* e = commandedEngine(m_pAeroplane, engine, "TVK::CPilot::isEngineAxisReSet");
  // A missing engine answers false after its report. The question goes through takeAxisReSet on a
  // non-const engine, whereas isAnyEngineAxisReSet only looks through a const power plant.
  return e && e->takeAxisReSet(axis);
}

bool CPilot::isAnyEngineAxisReSet() const
{
  // Unlike the query for a single lever, this one stays silent without an aeroplane.
  if (!m_pAeroplane)
    return false;
  const CPowerPlant& plant = m_pAeroplane->getPowerPlant();
  // The numbers come from the plant's own count, so the engine is used without a null test. The
  // search ends at the first engine with a re-set lever.
  for (int engine = 1; engine <= plant.getEnginesCount(); ++engine)
    if (plant.getEngine(engine, "TVK::CPilot::isAnyEngineAxisReSet")->hasAxisReSet())
      return true;
  return false;
}

int CPilot::setFuelSelector(int selector)
{
  CFuelSystem* fuel = fuelOf(m_pAeroplane, "TVK::CPilot::setFuelSelector");
  return fuel ? (fuel->setFuelSelector(selector), ENGINE_COMMAND_DONE) : ENGINE_COMMAND_REFUSED;
}

int CPilot::switchFuelPump()
{
  CFuelSystem* fuel = fuelOf(m_pAeroplane, "TVK::CPilot::switchFuelPump");
  // The new state is derived from the fuel system's own, so the pilot keeps no copy that could
  // drift from it.
  return fuel ? (fuel->setFuelPump(!fuel->isFuelPump()), ENGINE_COMMAND_DONE) : ENGINE_COMMAND_REFUSED;
}

int CPilot::switchFuelDump()
{
  CFuelSystem* fuel = fuelOf(m_pAeroplane, "TVK::CPilot::switchFuelDump");
  return fuel ? (fuel->setFuelDump(!fuel->isFuelDump()), ENGINE_COMMAND_DONE) : ENGINE_COMMAND_REFUSED;
}

// The fuel system is fetched only to tell a missing aeroplane, refused with a report, from nothing
// to do.
int CPilot::jettisonFuelTanks()
{
  // The shipped types carry no drop tanks.
  return fuelOf(m_pAeroplane, "TVK::CPilot::jettisonFuelTanks") ? int(RESULT_NOTHING_TO_DO) : ENGINE_COMMAND_REFUSED;
}

int CPilot::setFuelIndicator(int tank)
{
  CFuelSystem* fuel = fuelOf(m_pAeroplane, "TVK::CPilot::setFuelIndicator");
  // Both a missing fuel system and a tank the fuel system does not accept end as refused.
  return fuel && fuel->setFuelIndicator(tank) == RESULT_OK ? ENGINE_COMMAND_DONE : ENGINE_COMMAND_REFUSED;
}

int CPilot::selectFuelSelectorCommand()
{
  return fuelOf(m_pAeroplane, "TVK::CPilot::selectFuelSelectorCommand") ? int(RESULT_NOTHING_TO_DO) : ENGINE_COMMAND_REFUSED;
}

int CPilot::turnFuelSelectorCommand()
{
  CFuelSystem* fuel = fuelOf(m_pAeroplane, "TVK::CPilot::turnFuelSelectorCommand");
  if (!fuel)
    return ENGINE_COMMAND_REFUSED;
  // Any selector other than off turns to off, and the next press gives all rather than the earlier
  // selection.
  fuel->setFuelSelector(fuel->getFuelSelector() == FUEL_SELECTOR_OFF ? FUEL_SELECTOR_ALL : FUEL_SELECTOR_OFF);
  return ENGINE_COMMAND_DONE;
}

int CPilot::selectFuelPumpCommand()
{
  return fuelOf(m_pAeroplane, "TVK::CPilot::selectFuelPumpCommand") ? int(RESULT_NOTHING_TO_DO) : ENGINE_COMMAND_REFUSED;
}

int CPilot::switchFuelIndicatorCommand()
{
  CFuelSystem* fuel = fuelOf(m_pAeroplane, "TVK::CPilot::switchFuelIndicatorCommand");
  if (!fuel)
    return ENGINE_COMMAND_REFUSED;
  // The indicator steps from all (-1) through the tank indices and back. With three tanks it goes
  // -1, 0, 1, 2, then next is 3, which is not below the count, so it returns to -1. Without tanks
  // it stays at -1.
  const int next = fuel->getFuelIndicator() + 1;
  fuel->setFuelIndicator(next < fuel->getTanksCount() ? next : -1);
  return ENGINE_COMMAND_DONE;
}
} // namespace TVK
