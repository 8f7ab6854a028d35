// The pipeline's sensors: pressure and flow in the pipes, and the quantity sensor of a tank, built
// in the second pass once every tank exists.
#include "aircraft/systems/fuel/BlockReader.h"
#include "aircraft/systems/fuel/FuelBuilders.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <cstdlib>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
using TVK::CDebugInfo;
using TVK::RESULT;

using UnitRate = RESULT (*)(const char*, double&);

// "Range" (lower, upper, unit) into the sensor's description with the factor from the library's unit;
// an unknown unit fails without a report of its own.
RESULT readRange(const CFGVARIABLE& variable, TVK::CSensorSpecification& spec, UnitRate unitRate)
{
  double rate = 1.0;
  // The unit is looked up only once the range itself was accepted. A zero rate is refused because
  // the next step divides by it.
  if (spec.setRange(variable.getFloat(0), variable.getFloat(1)) != TVK::RESULT_OK ||
      unitRate(variable.text(2), rate) != TVK::RESULT_OK || rate == 0.0)
    return TVK::RESULT_FAULT_12;
  // The looked-up rate leads from the named unit to the library's, and the description needs the
  // way back, hence the reciprocal: a rate of 1000 is stored as 0.001.
  spec.setRate(1.0 / rate);
  return TVK::RESULT_OK;
}

// The variables every sensor shares; false for a variable that is not one of them.
bool readCommonVariable(const CFGVARIABLE& variable, TVK::CSensorSpecification& spec, UnitRate unitRate,
                        TVK::SConnection& connection, RESULT& result)
{
  // result is written only on failure, so a good variable read later does not clear an earlier
  // fault. The caller has to start it at RESULT_OK.
  if (variable.isNamed("Range"))
  {
    if (readRange(variable, spec, unitRate) != TVK::RESULT_OK)
      result = TVK::RESULT_FAULT_12;
  }
  else if (variable.isNamed("PipeConnector"))
    connection.m_PipeConnector[0] = variable.getInt(0), connection.m_PipeConnector[1] = variable.getInt(1);
  else if (variable.isNamed("Indicator"))
    connection.m_Indicators.emplace_back(variable.getInt(0), variable.getInt(1));
  else
    return false;
  // Reached also when Range has failed. The return value tells only whether the name was handled
  // here, so the caller does not take a bad Range for one of its own variables.
  return true;
}

// The filters, then, with nothing failed, the element; result is what the variables left.
template <class Specification>
RESULT finishSensor(TVK::CPipelineSystem& system, const CFGREADER& block, int type, Specification& spec,
                    const TVK::SConnection& connection, SCFGBlockInfo& record, const char* method, RESULT result)
{
  // The filter blocks are read even when a variable has already failed, so both kinds of fault are
  // met in one run. A filter failure replaces the one from the variables.
  if (const RESULT filters = readFilterBlocks(block, spec.getFilterSpecification(), record, method); filters != TVK::RESULT_OK)
    result = filters;
  if (result != TVK::RESULT_OK)
    return result;
  TVK::SPipelineSystemElement element;
  element.m_iType = type;
  // std::atoi gives 0 for a parameter that does not start with a number.
  element.m_iNumber = std::atoi(block.GetParam());
  // The element carries only pointers to the description and the connection. Both are locals of
  // the calling create method, which stay alive until createElement has returned.
  element.m_pSpecification = &spec;
  element.m_pConnection = &connection;
  return system.createElement(element);
}
} // namespace

TVK::RESULT createPressureSensor(const CPlane&, const TVK::CAeroplane&, TVK::CPipelineSystem& system,
                                 const CFGREADER& block)
{
  SCFGVarRule rules[] = {
    {"Type", 1, 1, 1, 0},      {"PipeConnector", 2, 1, 1, 0}, {"Range", 3, 1, 1, 0},
    {"EngineID", 1, 0, 1, 0},  {"Indicator", 2, 0, 0, 0},     {nullptr, 0, 0, 0, 0},
  };
  // The record must exist before the inner blocks are read, because finishSensor hands
  // record.info() on to the filter reading.
  CBlockRecord record(blockContext().m_Root.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT result = checkBlockVars(block, rules); result != TVK::RESULT_OK)
    return result;
  TVK::CPressureSensorSpecification spec;
  TVK::SConnection connection;
  RESULT result = TVK::RESULT_OK;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    // The shared names are tried first. What is neither shared nor "Type" falls to the last branch
    // and is read as EngineID, so a new variable in the rules also needs its own branch in this
    // loop.
    if (readCommonVariable(variable, spec, &TVK::CPressureSensorSpecification::getUnitsToPascalsRate, connection,
                           result))
      continue;
    // An unknown pressure type fails the sensor without a report of its own.
    if (variable.isNamed("Type"))
    {
      // A bad type only marks the result, and the loop goes on, so the remaining variables are
      // still read before the sensor is given up in finishSensor.
      if (!TVK::CPressureSensorSpecification::parseType(variable.text(0), spec.m_iType))
        result = TVK::RESULT_FAULT_12;
    }
    else
      connection.m_iEngine = variable.getInt(0);
  }
  return finishSensor(system, block, TVK::PIPELINE_PRESSURE_SENSOR, spec, connection, record.info(),
                      "createPressureSensor", result);
}

TVK::RESULT createFlowSensor(TVK::CPipelineSystem& system, const CFGREADER& block)
{
  SCFGVarRule rules[] = {
    {"Range", 3, 1, 1, 0},
    {"PipeConnector", 2, 1, 1, 0},
    {"Indicator", 2, 0, 0, 0},
    {nullptr, 0, 0, 0, 0},
  };
  CBlockRecord record(blockContext().m_Root.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT result = checkBlockVars(block, rules); result != TVK::RESULT_OK)
    return result;
  TVK::CFlowSensorSpecification spec;
  TVK::SConnection connection;
  RESULT result = TVK::RESULT_OK;
  // All three variables of a flow sensor are shared ones, so the return value is not needed. A
  // variable added to the rules for this sensor alone would be passed over here without notice.
  for (int i = 0; i < block.GetAllVars(); ++i)
    readCommonVariable(*block.GetVar(i), spec, &TVK::CFlowSensorSpecification::getUnitsToCubMetersPerSecondRate,
                       connection, result);
  return finishSensor(system, block, TVK::PIPELINE_FLOW_SENSOR, spec, connection, record.info(),
                      "createFlowSensor", result);
}

// When a Direction is given, the tank named by TankID must already be in the pipeline, because its
// part supplies the frame for the direction.
TVK::RESULT createQuantitySensor(const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system, const CFGREADER& block)
{
  SCFGVarRule rules[] = {
    {"Range", 3, 1, 1, 0},     {"TankID", 1, 1, 1, 0},  {"Direction", 3, 0, 1, 0},
    {"Indicator", 2, 0, 0, 0}, {nullptr, 0, 0, 0, 0},
  };
  CBlockRecord record(blockContext().m_Root.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT result = checkBlockVars(block, rules); result != TVK::RESULT_OK)
    return result;
  TVK::CQuantitySensorSpecification spec;
  TVK::SConnection connection;
  RESULT result = TVK::RESULT_OK;
  // Tells a missing Direction from one given as (0, 0, 0): a missing one leaves the description's
  // own direction alone, a given one is passed on even when it is zero.
  bool directed = false;
  TVK::CVector3D direction;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    if (readCommonVariable(variable, spec, &TVK::CQuantitySensorSpecification::getUnitsToLitersRate, connection,
                           result))
      continue;
    if (variable.isNamed("TankID"))
      connection.m_iTank = variable.getInt(0);
    else
      direction = {variable.getFloat(0), variable.getFloat(1), variable.getFloat(2)}, directed = true;
  }
  // The conversion waits until the loop is over because Direction may stand before TankID in the
  // block; inside the loop the tank might not be known yet. After an earlier fault it is skipped.
  if (directed && result == TVK::RESULT_OK)
  {
    TVK::CVector3D local;
    result = aeroplane.calcVector3D_icsByVector3D_acs(system.getTankItemID(connection.m_iTank), direction, local);
    if (result == TVK::RESULT_OK)
      result = spec.setMeasuringDirection(local);
  }
  // The part was needed only for the direction.
  connection.m_iItem = -1;
  return finishSensor(system, block, TVK::PIPELINE_QUANTITY_SENSOR, spec, connection, record.info(),
                      "createQuantitySensor", result);
}
} // namespace SimulationSystem
