// The pipeline fuel system of an aircraft whose configuration has a "FUEL_SYSTEM" block: its
// elements, pipes, filling points, settings and automatic controller, assembled and started; any
// fault closes it and the aircraft flies on its classic fuel system.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/fuel/BlockReader.h"
#include "aircraft/systems/fuel/FuelBuilders.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <algorithm>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
using TVK::CDebugInfo;
using TVK::RESULT;

// Builds the pipeline from the configuration and decides whether it takes over from the classic
// tanks. Control enters at initFuelSystem, which sends each inner block through
// buildFuelSystemBlock twice and then reads the block's own variables for pipes, fittings,
// fillings and settings. The order matters: most elements come first, quantity sensors and the
// automatic controller second, pipes after them, and only then assembly, init and one short
// simulated step. The builders hand back a RESULT, and initFuelSystem gathers failures instead of
// stopping at the first, so one run can report several faults.
constexpr const char* INIT_FUEL_SYSTEM = "SimulationSystem::CPlane::initFuelSystem";
// One hour in a millionth: the step that settles the system once.
constexpr double SETTLING_STEP = 2.7777777777777776e-7;

// The values are positions in the name list of internalBlocks: TAP is the third name there, so
// GetBlockID gives 2, which is IB_TAP. A new kind has to go in the same place in both, or the
// blocks after it are built as the wrong kind.
enum EInternalBlock
{
  IB_TANK,
  IB_VALVE,
  IB_TAP,
  IB_SELECTOR,
  IB_HAND_PUMP,
  IB_ELECTRIC_PUMP,
  IB_MOTOR_PUMP,
  IB_ENGINE_FUEL_PORT,
  IB_AIR_PORT,
  IB_PRESSURE_SENSOR,
  IB_FLOW_SENSOR,
  IB_QUANTITY_SENSOR,
  IB_AUTO_CONTROL,
};

const SCFGList& internalBlocks()
{
  // Made on the first call and shared by the later ones, so the list is not built again for each
  // block and pass.
  static const SCFGList names("TANK;VALVE;TAP;SELECTOR;HAND_PUMP;ELECTRIC_PUMP;MOTOR_PUMP;ENGINE_FUEL_PORT;AIR_PORT;"
                              "PRESSURE_SENSOR;FLOW_SENSOR;QUANTITY_SENSOR;AUTO_CONTROL");
  return names;
}

RESULT createPipe(TVK::CPipelineSystem& system, const CFGVARIABLE& variable)
{
  TVK::CPipelineSystemBranchSpecification branch;
  // The second value is scaled by a thousandth, so 25 in the configuration becomes 0.025, while
  // the first is used as written. Geometry that initGeometry refuses ends the work here, before a
  // pipe is asked for.
  const RESULT result = branch.initGeometry(variable.getFloat(0), variable.getFloat(1) * 0.001f);
  if (result != TVK::RESULT_OK)
    return result;
  // Values 2 and 3 describe one end of the pipe, values 4 and 5 the other.
  const TVK::SPipeInstalation installation(TVK::SPipeConnect(variable.getInt(2), variable.getInt(3)),
                                           TVK::SPipeConnect(variable.getInt(4), variable.getInt(5)));
  return system.createPipe(branch, installation);
}

RESULT addFilling(TVK::CPipelineSystemSpecification& spec, const CFGVARIABLE& variable, int occurrence)
{
  constexpr const char* METHOD = "addFilling";
  const int count = variable.valueCount();
  // The loop below reads two values at a time, so an odd count would take it past the last one:
  // with 3 values, k = 2 would ask for value 3.
  if (count % 2 != 0)
    return CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, METHOD,
                                    "%sThe number of parameters of variable \"%s\" #%i is not even!\nThe number of parameters: %i",
                                    blockErrorPrefix(), "Filling", occurrence, count);
  TVK::CSystemFillingPoint point;
  // The pairs are collected in the local point first, so a refused pair leaves the specification
  // without any part of this filling point.
  for (int k = 0; k < count; k += 2)
    if (point.addTankFillingPoint({variable.getInt(k), double(variable.getFloat(k + 1))}) != TVK::RESULT_OK)
      return CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, METHOD, "%sVariable \"%s\" #%i contains wrong data!",
                                      blockErrorPrefix(), "Filling", occurrence);
  return spec.addFillingPoint(point);
}

// The "AUTO_CONTROL" block: its states and procedures; its own variables are not read.
RESULT createAutoControlProcedures(const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system, const CFGREADER& block)
{
  constexpr const char* METHOD = "createAutoControlProcedures";
  // The record has to live until the loop is done: its info() is the enclosing level under which
  // the state and procedure builders place their own records.
  CBlockRecord record(blockContext().m_Root.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  RESULT pending = TVK::RESULT_OK;
  // The loop goes on after a failure, so later inner blocks are still built and their faults
  // reported. The list given to GetBlockID here holds a single name, so 0 means that the name
  // matched.
  for (int j = 1; j <= block.GetAllBlocks(); ++j)
  {
    const CFGREADER* inner = block.GetBlock(j - 1);
    RESULT result = TVK::RESULT_OK;
    if (!inner)
      pending = CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "%sThe pointer to the Internal Block #%i is NULL!", blockErrorPrefix(), j);
    else if (block.GetBlockID(j - 1, "STATE") == 0)
      result = createAutoControlState(system, *inner, record.info());
    else if (block.GetBlockID(j - 1, "PROCEDURE") == 0)
      result = createAutoControlProcedure(aeroplane, system, *inner, record.info());
    else
      pending = CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, METHOD,
                                         "%sUnknown Internal Block #%i found!\nInternal Block name: \"%s\"",
                                         blockErrorPrefix(), j, inner->GetName());
    if (pending == TVK::RESULT_OK)
      pending = result;
  }
  // The caller learns only that something in the block failed: whichever code was kept is replaced
  // by RESULT_FAULT_15.
  return pending != TVK::RESULT_OK ? TVK::RESULT_FAULT_15 : TVK::RESULT_OK;
}

// The controller, made on first use; 0 and 5 are both success.
TVK::CPipelineAutoController* autoController(TVK::CPipelineSystem& system, RESULT& result)
{
  // Each state and each procedure asks for the controller, so it may already exist.
  // RESULT_NOTHING_TO_DO is therefore turned into success, and the callers need to test only the
  // returned pointer.
  result = system.createAutoController();
  if (result == TVK::RESULT_NOTHING_TO_DO)
    result = TVK::RESULT_OK;
  return result == TVK::RESULT_OK ? system.getPointerToAutoController() : nullptr;
}
} // namespace

// Serves both the Fitting and the DockingStation variables, which give the element number, a
// collision name and three position values, in that order. No element is created when the position
// cannot be set from the collision name.
TVK::RESULT createFitting(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                          const CFGVARIABLE& variable)
{
  TVK::SConnection connection;
  const TVK::CVector3D position(variable.getFloat(2), variable.getFloat(3), variable.getFloat(4));
  const RESULT result = setPositionByCollisionName(plane, aeroplane, variable.text(1), position, connection);
  if (result != TVK::RESULT_OK)
    return result;
  TVK::SPipelineSystemElement element;
  element.m_iType = TVK::PIPELINE_HAND_PUMP_OR_FITTING;
  element.m_iNumber = variable.getInt(0);
  // The element only points to the connection, which is a local variable, so the element must not
  // be used after this function returns.
  element.m_pConnection = &connection;
  return system.createElement(element);
}

TVK::RESULT createAutoControlState(TVK::CPipelineSystem& system, const CFGREADER& block, SCFGBlockInfo& enclosing)
{
  SCFGVarRule rules[] = {{"State", 1, 1, 1, 0}, {"Element", 2, 1, 0, 0}, {nullptr, 0, 0, 0, 0}};
  CBlockRecord record(enclosing.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  // The check has to come before the loop, which tells only State from the rest and reads whatever
  // else it meets as an Element pair.
  if (const RESULT result = checkBlockVars(block, rules); result != TVK::RESULT_OK)
    return result;
  int state = 0;
  RESULT result = TVK::RESULT_OK;
  TVK::CPipelineSystemControlsConfiguration configuration;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    if (variable.isNamed("State"))
    {
      // The first parse failure is the one returned; a later State that parses well does not cover
      // it up.
      const RESULT parsed = TVK::CAeroplane::parseState(variable.text(0), state);
      if (result == TVK::RESULT_OK)
        result = parsed;
    }
    else
      configuration.addElement(variable.getInt(0), variable.getInt(1));
  }
  if (result != TVK::RESULT_OK)
    return result;
  // The controller is asked for only after the whole block has been read without error, so a
  // faulty state does not bring one into being.
  TVK::CPipelineAutoController* controller = autoController(system, result);
  return controller ? controller->addState(state, configuration) : result;
}

TVK::RESULT createAutoControlProcedure(const TVK::CAeroplane&, TVK::CPipelineSystem& system, const CFGREADER& block,
                                       SCFGBlockInfo& enclosing)
{
  SCFGVarRule rules[] = {
    {"EngineProcedure", 2, 0, 1, 0}, {"LandingGear", 1, 0, 1, 0}, {"Element", 2, 1, 0, 0}, {nullptr, 0, 0, 0, 0},
  };
  CBlockRecord record(enclosing.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  // The loop below treats a name it does not recognise as an Element pair, so a new variable needs
  // both a rule above and a branch of its own.
  if (const RESULT result = checkBlockVars(block, rules); result != TVK::RESULT_OK)
    return result;
  TVK::СPipelineSystemControlsProcedure procedure;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    if (variable.isNamed("EngineProcedure"))
      procedure.initEngineProcedure(variable.getInt(0), variable.getInt(1));
    else if (variable.isNamed("LandingGear"))
      procedure.initLandingGearState(variable.getBool(0));
    else
      procedure.addElement(variable.getInt(0), variable.getInt(1));
  }
  RESULT result = TVK::RESULT_OK;
  TVK::CPipelineAutoController* controller = autoController(system, result);
  return controller ? controller->addProcedure(procedure) : result;
}

// The exits before createFuelSystem has succeeded leave the classic tanks as they are and have
// nothing to close. After that point a failure only sets a flag or a result, and all of them meet
// at the one exit that calls closeFuelSystem.
void CPlane::initFuelSystem()
{
  if (!m_pAeroplane)
    return reportNoAeroplane(__LINE__, INIT_FUEL_SYSTEM);
  CFGREADER* block = getPointerToBlock("FUEL_SYSTEM");
  if (!block || SimulationSystem::checkBlockVars(*block, fuelSystemVarRules()) != TVK::RESULT_OK)
    return;
  TVK::CPipelineSystem* system = m_pAeroplane->createFuelSystem();
  if (!system)
    return;
  bool failed = false;
  // Two passes make the order in the configuration unimportant: an AUTO_CONTROL block listed
  // before the TANK blocks is still built after them. The build call stands to the left of ||,
  // because on the right it would be skipped once failed is true and later faults would go
  // unreported.
  for (int pass = 1; pass <= 2; ++pass)
    for (int i = 1; i <= block->GetAllBlocks(); ++i)
      failed = buildFuelSystemBlock(*system, *block, i, pass) != TVK::RESULT_OK || failed;
  TVK::CPipelineSystemSpecification spec;
  // The filling counter rises only for Filling variables, so the number in addFilling's messages
  // is the place among those, not among all variables. Fillings and BingoFuel wait in spec for
  // init, while pipes, fittings and density go straight to the system. The last branch takes
  // whatever name is left, so a variable added to the rules needs its own branch above it.
  for (int i = 0, filling = 0; i < block->GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block->GetVar(i);
    RESULT result = TVK::RESULT_OK;
    if (variable.isNamed("Pipe"))
      result = createPipe(*system, variable);
    else if (variable.isNamed("Fitting") || variable.isNamed("DockingStation"))
      result = createFitting(*this, *m_pAeroplane, *system, variable);
    else if (variable.isNamed("BingoFuel"))
      spec.m_dBingoFuel = variable.getFloat(0);
    else if (variable.isNamed("Filling"))
      result = addFilling(spec, variable, ++filling);
    else if (variable.isNamed("ReFuelFlow"))
      m_fReFuelFlow = std::max(variable.getFloat(0), 0.0f);
    else if (variable.isNamed("DefaultDensity"))
      result = system->initDensity(variable.getFloat(0));
    else
      system->m_bDropTankByBombsControl = variable.getBool(0);
    failed = result != TVK::RESULT_OK || failed;
  }
  // Each step runs only if the one before it succeeded, and a failed block or variable skips
  // assembly altogether. The specification is handed over only once the elements and pipes have
  // been assembled.
  RESULT result = failed ? TVK::RESULT_FAULT_12 : system->assembleSystem();
  if (result == TVK::RESULT_OK)
    result = system->init(&spec, true);
  if (result == TVK::RESULT_OK)
    result = system->simulate(SETTLING_STEP);
  if (result != TVK::RESULT_OK)
  {
    CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, INIT_FUEL_SYSTEM, "%sFuel System is not initialized!",
                             blockErrorPrefix());
    // The return that follows is what keeps the classic slots: without it the loop below would
    // empty them although no pipeline is left.
    m_pAeroplane->closeFuelSystem();
    return;
  }
  // Only a working pipeline takes the tanks from the classic system: a failed one leaves its hits,
  // leaks and fires with the classic slots.
  for (int slot = 0; slot < CLASSIC_TANK_IDS_SLOTS; ++slot)
    m_ClassicTanks[slot] = SClassicTankSlot();
}

// The number counts from 1 for the messages, so the index is one less. Each block comes here
// twice, and a null or unknown one is reported in pass 1 only. The RESULT_OK it gets in pass 2
// hides nothing, because the caller's flag does not go back to false.
TVK::RESULT CPlane::buildFuelSystemBlock(TVK::CPipelineSystem& system, const CFGREADER& block, int number, int pass)
{
  const CFGREADER* inner = block.GetBlock(number - 1);
  if (!inner)
    return pass == 1 ? CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, INIT_FUEL_SYSTEM,
                                                "%sThe pointer to the Internal Block #%i is NULL!", blockErrorPrefix(), number)
                     : TVK::RESULT_OK;
  const int kind = block.GetBlockID(number - 1, internalBlocks());
  const bool late = kind == IB_QUANTITY_SENSOR || kind == IB_AUTO_CONTROL;
  if (pass == 2)
  {
    if (kind == IB_QUANTITY_SENSOR)
      return createQuantitySensor(*m_pAeroplane, system, *inner);
    return kind == IB_AUTO_CONTROL ? createAutoControlProcedures(*m_pAeroplane, system, *inner) : TVK::RESULT_OK;
  }
  const TVK::CAeroplane& aeroplane = *m_pAeroplane;
  switch (kind)
  {
  case IB_TANK: return createTank(*this, aeroplane, system, *inner);
  case IB_VALVE: return createValve(*this, aeroplane, system, *inner);
  case IB_TAP: return createTap(*this, aeroplane, system, *inner);
  case IB_SELECTOR: return createSelectorStates(*this, aeroplane, system, *inner);
  case IB_HAND_PUMP: return createHandPump(*this, aeroplane, system, *inner);
  case IB_ELECTRIC_PUMP: return createElectricPump(*this, aeroplane, system, *inner);
  case IB_MOTOR_PUMP: return createMotorPump(*this, aeroplane, system, *inner);
  case IB_ENGINE_FUEL_PORT: return createEngineFuelPort(*this, aeroplane, system, *inner);
  case IB_AIR_PORT: return createOutPort(*this, aeroplane, system, *inner);
  case IB_PRESSURE_SENSOR: return createPressureSensor(*this, aeroplane, system, *inner);
  case IB_FLOW_SENSOR: return createFlowSensor(system, *inner);
  default:
    // In pass 1 a late kind is known but too early. Without this test it would be reported as an
    // unknown block and the whole system would fail.
    if (late)
      return TVK::RESULT_OK;
    return CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, INIT_FUEL_SYSTEM,
                                    "%sUnknown Internal Block #%i found!\nBlock name: \"%s\"", blockErrorPrefix(), number,
                                    inner->GetName());
  }
}
} // namespace SimulationSystem
