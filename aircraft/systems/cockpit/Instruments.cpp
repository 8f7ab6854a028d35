/*
 * Builds one cockpit instrument with its lamps and linear indicators from a configuration block.
 * createInstrument checks the variables, creates the element, fetches it again by its number and
 * hangs lamps and "INDICATOR" blocks on it; createIndicator works the same way one level down and
 * also reads the indicator's filter. Each opens a block record below that of the enclosing block,
 * so the enclosing one has to be there first.
 */
#include "aircraft/systems/cockpit/Instruments.h"

#include "aircraft/systems/fuel/BlockReader.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/CockpitIndicators.h"

#include <cstdlib>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
using TVK::RESULT;

// One "Lamp" (number, lower, upper, draw argument) on the instrument.
RESULT createLamp(TVK::CCockpitInstrument& instrument, const CFGVARIABLE& variable)
{
  // The four values are read by position; the rule for "Lamp" in createInstrument asks for exactly
  // four. The number is also the key by which the new lamp is fetched again for its init.
  const int number = variable.getInt(0);
  if (const RESULT made = instrument.createIndicator(number, TVK::COCKPIT_INDICATOR_LAMP); made != TVK::RESULT_OK)
    return made;
  TVK::CCockpitIndicator* lamp = instrument.getPointerToIndicatorByID(number);
  if (!lamp)
    return TVK::RESULT_MISSING_OBJECT;
  TVK::CLampSpecification spec;
  spec.m_dLower = variable.getFloat(1);
  spec.m_dUpper = variable.getFloat(2);
  spec.m_iDrawArgument = variable.getInt(3);
  return lamp->init(&spec, true);
}
} // namespace

TVK::RESULT createInstrument(TVK::CCockpitInstruments& instruments, const CFGREADER& block)
{
  constexpr const char* METHOD = "createInstrument";
  // "Name" may appear once at most, "Lamp" any number of times, since a maximum of 0 means no
  // limit.
  SCFGVarRule rules[] = {{"Name", 1, 0, 1, 0}, {"Lamp", 4, 0, 0, 0}, {nullptr, 0, 0, 0, 0}};
  CBlockRecord record(blockContext().m_Root.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT checked = checkBlockVars(block, rules); checked != TVK::RESULT_OK)
    return checked;
  TVK::SCockpitElementSpecification spec;
  if (const CFGVARIABLE* name = block.GetVar("Name"))
    spec.m_sName = name->text(0);
  TVK::SCockpitElement element;
  element.m_iType = TVK::COCKPIT_ELEMENT_INSTRUMENT;
  // atoi gives 0 for a parameter that does not start with a number, so such a block becomes
  // element 0.
  element.m_iID = std::atoi(block.GetParam());
  element.m_pSpecification = &spec;
  RESULT result = instruments.createElement(element);
  if (result != TVK::RESULT_OK)
    return result;
  // The cast yields null both when no element has this number and when it is of another class.
  auto* instrument = dynamic_cast<TVK::CCockpitInstrument*>(instruments.getPointerToElement(element.m_iID));
  if (!instrument)
    return TVK::RESULT_MISSING_OBJECT;
  // A failing lamp does not stop the others; the first fault is the one kept.
  for (int i = 0; i < block.GetAllVars(); ++i)
    if (const CFGVARIABLE& variable = *block.GetVar(i); variable.isNamed("Lamp"))
      if (const RESULT lamp = createLamp(*instrument, variable); lamp != TVK::RESULT_OK && result == TVK::RESULT_OK)
        result = lamp;
  // Here a failing indicator sets RESULT_FAULT_12 even over a lamp's fault, and the remaining
  // blocks are still read.
  for (int i = 1; i <= block.GetAllBlocks(); ++i)
    if (checkInternalBlock(block, i, "INDICATOR", METHOD, result) == TVK::RESULT_OK &&
        createIndicator(*instrument, *block.GetBlock(i - 1), record.info()) != TVK::RESULT_OK)
      result = TVK::RESULT_FAULT_12;
  return result;
}

TVK::RESULT createIndicator(TVK::CCockpitInstrument& target, const CFGREADER& block, SCFGBlockInfo& instrument)
{
  SCFGVarRule rules[] = {
    {"Range", 2, 1, 1, 0}, {"DrawArgIdx", 1, 1, 1, 0}, {"Electric", 1, 0, 1, 0}, {nullptr, 0, 0, 0, 0}};
  CBlockRecord record(instrument.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT checked = checkBlockVars(block, rules); checked != TVK::RESULT_OK)
    return checked;
  TVK::CLinearIndicatorSpecification spec;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    // Only two names are tested; whatever is left is read as "Electric".
    if (variable.isNamed("Range"))
      spec.m_dLower = variable.getFloat(0), spec.m_dUpper = variable.getFloat(1);
    else if (variable.isNamed("DrawArgIdx"))
      spec.m_iDrawArgument = variable.getInt(0);
    else
      spec.m_bElectric = variable.getBool(0);
  }
  // The filter goes into spec before the indicator is created, so a faulty filter leaves no
  // half-made indicator in the instrument.
  RESULT result = readFilterBlocks(block, spec.getFilterSpecification(), record.info(), "createIndicator");
  if (result != TVK::RESULT_OK)
    return result;
  const int number = std::atoi(block.GetParam());
  result = target.createIndicator(number, TVK::COCKPIT_INDICATOR_LINEAR);
  if (result == TVK::RESULT_OK)
  {
    TVK::CCockpitIndicator* indicator = target.getPointerToIndicatorByID(number);
    result = indicator ? indicator->init(&spec, true) : TVK::RESULT_MISSING_OBJECT;
  }
  return result;
}
} // namespace SimulationSystem
