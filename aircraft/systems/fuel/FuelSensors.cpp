// The pipeline's sensors: the quantity sensor of a tank, built in the second pass once every tank
// exists.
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

bool is(const CFGVARIABLE& variable, const char* name)
{
  return strcasecmp(variable.name(), name) == 0;
}

// The sensor's "FILTER" blocks in order; 12 when one failed or another block stands there.
RESULT readSensorFilters(const CFGREADER& block, TVK::CSensorSpecification& spec, SCFGBlockInfo& record,
                         const char* method)
{
  RESULT result = TVK::RESULT_OK;
  for (int i = 1; i <= block.GetAllBlocks(); ++i)
  {
    const CFGREADER* filter = block.GetBlock(i - 1);
    if (!filter)
      result = CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, method,
                                        "%sThe pointer to the Internal Block #%i is NULL!", blockErrorPrefix(), i);
    else if (block.GetBlockID(i - 1, "FILTER") != 0)
    {
      if (CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, method,
                                   "%sUnknown Internal Block #%i found!\nBlock name: \"%s\"", blockErrorPrefix(), i,
                                   filter->GetName()) != TVK::RESULT_OK)
        result = TVK::RESULT_FAULT_12;
    }
    else if (initFilterSpecification(spec.getFilterSpecification(), *filter, record) != TVK::RESULT_OK)
      result = TVK::RESULT_FAULT_12;
  }
  return result;
}
} // namespace

TVK::RESULT createQuantitySensor(const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system, const CFGREADER& block)
{
  constexpr const char* METHOD = "createQuantitySensor";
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
  bool directed = false;
  TVK::CVector3D direction;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    if (is(variable, "Range"))
    {
      // Unknown units fail the sensor without a report of its own.
      double rate = 1.0;
      if (spec.setRange(variable.getFloat(0), variable.getFloat(1)) != TVK::RESULT_OK ||
          TVK::CQuantitySensorSpecification::getUnitsToLitersRate(variable.text(2), rate) != TVK::RESULT_OK)
        result = TVK::RESULT_FAULT_12;
      else
        spec.setRate(1.0 / rate);
    }
    else if (is(variable, "TankID"))
      connection.m_iTank = variable.getInt(0);
    else if (is(variable, "Direction"))
      direction = {variable.getFloat(0), variable.getFloat(1), variable.getFloat(2)}, directed = true;
    else
      connection.m_Indicators.emplace_back(variable.getInt(0), variable.getInt(1));
  }
  if (directed && result == TVK::RESULT_OK)
  {
    TVK::CVector3D local;
    result = aeroplane.calcVector3D_icsByVector3D_acs(system.getTankItemID(connection.m_iTank), direction, local);
    if (result == TVK::RESULT_OK)
      result = spec.setMeasuringDirection(local);
  }
  if (const RESULT filters = readSensorFilters(block, spec, record.info(), METHOD); filters != TVK::RESULT_OK)
    result = filters;
  if (result != TVK::RESULT_OK)
    return result;
  // The part was needed only for the direction.
  connection.m_iItem = -1;
  TVK::SPipelineSystemElement element;
  element.m_iType = TVK::PIPELINE_QUANTITY_SENSOR;
  element.m_iNumber = std::atoi(block.GetParam());
  element.m_pSpecification = &spec;
  element.m_pConnection = &connection;
  return system.createElement(element);
}

// LEAST (waits for the fuel-system sensors issue): a pressure sensor's block is taken and no sensor
// is made.
TVK::RESULT createPressureSensor(const CPlane&, const TVK::CAeroplane&, TVK::CPipelineSystem&, const CFGREADER&)
{
  return TVK::RESULT_OK;
}

// LEAST (waits for the fuel-system sensors issue): a flow sensor's block is taken and no sensor is
// made.
TVK::RESULT createFlowSensor(TVK::CPipelineSystem&, const CFGREADER&)
{
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
