/*
 * Checks configuration blocks against rule tables, reads valve and filter settings out of them and
 * keeps the path of the block being read for the fault messages. One shared context holds the file
 * name, a root record and a chain of child records; opening or closing a record rebuilds the
 * message prefix from that chain. startBlockRead sets up the root, then each nested block opens a
 * record in its parent's m_pChild and has to close it before the next block of that level can use
 * the slot. Faults go to CDebugInfo::errorMessage, and in many places its answer, not the fault
 * itself, decides whether reading fails.
 */
#include "aircraft/systems/fuel/BlockReader.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/SensorDescriptions.h"

#include <cstdlib>
#include <new>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
using TVK::CDebugInfo;
using TVK::RESULT;

// Names in the rules and the filter parameters match whatever their case.
bool same(const char* a, const char* b)
{
  return strcasecmp(a, b) == 0;
}

// Appends the record and the closing bracket; the caller has already written the opening one. An
// index below 0 is left out, so a root shows as "COCKPIT]" and a child with index 3 as
// "INSTRUMENT=3]".
void appendRecord(std::string& text, const SCFGBlockInfo& record)
{
  text += record.m_sName;
  if (record.m_iIndex >= 0)
    text += "=" + std::to_string(record.m_iIndex);
  text += "]";
}

// Walks to the entry whose name is null, so every rule array must end with one. Null is returned
// for a name without a rule.
const SCFGVarRule* findRule(const SCFGVarRule* rules, const char* name)
{
  for (; rules->m_sName; ++rules)
    if (same(rules->m_sName, name))
      return rules;
  return nullptr;
}

void resetCounters(SCFGVarRule* rules)
{
  for (; rules->m_sName; ++rules)
    rules->m_iCount = 0;
}

// A filter's parameter the filter type takes.
bool filterTakes(int type, const char* name)
{
  // The tests go by name first: "TimeConstant" fits the linear filter alone, "ResponseTime" and
  // "OutPrecision" the aperiodic and the second-order one. Every other name falls through to the
  // last line and counts as a second-order parameter.
  if (same(name, "TimeConstant"))
    return type == TVK::FILTER_LINEAR;
  if (same(name, "ResponseTime") || same(name, "OutPrecision"))
    return type == TVK::FILTER_APERIODIC || type == TVK::FILTER_SECOND_ORDER;
  return type == TVK::FILTER_SECOND_ORDER;
}

// Null means either an unknown type or no memory, since new (std::nothrow) does not throw;
// initFilterSpecification treats both alike. The class made here must agree with the type the
// object reports, because setFilterParameter casts by that type.
std::unique_ptr<TVK::CFilterSpecification> makeFilter(int type)
{
  switch (type)
  {
  case TVK::FILTER_NONE: return std::unique_ptr<TVK::CFilterSpecification>(new (std::nothrow) TVK::CFilterSpecification);
  case TVK::FILTER_LINEAR: return std::unique_ptr<TVK::CFilterSpecification>(new (std::nothrow) TVK::CLinearFilterSpecification);
  case TVK::FILTER_APERIODIC:
    return std::unique_ptr<TVK::CFilterSpecification>(new (std::nothrow) TVK::CAperiodicFilterSpecification);
  case TVK::FILTER_SECOND_ORDER:
    return std::unique_ptr<TVK::CFilterSpecification>(new (std::nothrow) TVK::CSecondOrderFilterSpecification);
  default: return nullptr;
  }
}

// The parameter into the filter; false when its type has no such parameter.
bool setFilterParameter(TVK::CFilterSpecification& filter, const CFGVARIABLE& variable)
{
  const int type = filter.getType();
  // This test has to come before the casts below: they are unchecked and rely on the type having
  // the parameter. "ResponseTime" is written through the aperiodic class for a second-order filter
  // too, which needs that class to be its base.
  if (!filterTakes(type, variable.name()))
    return false;
  const char* name = variable.name();
  const double value = variable.getFloat(0);
  if (same(name, "TimeConstant"))
    static_cast<TVK::CLinearFilterSpecification&>(filter).m_dTimeConstant = value;
  else if (same(name, "ResponseTime"))
    static_cast<TVK::CAperiodicFilterSpecification&>(filter).m_dResponseTime = value;
  else if (same(name, "OutPrecision"))
    static_cast<TVK::CAperiodicFilterSpecification&>(filter).m_dOutPrecision = value;
  else if (same(name, "TimePrecision"))
    static_cast<TVK::CSecondOrderFilterSpecification&>(filter).m_dTimePrecision = value;
  else
    static_cast<TVK::CSecondOrderFilterSpecification&>(filter).m_iMaxIterations = variable.getInt(0);
  return true;
}
} // namespace

// One context for the whole program, made on the first call. Every reader writes to the same
// chain, so two block reads must not overlap.
SCFGBlockContext& blockContext()
{
  static SCFGBlockContext context;
  return context;
}

// Starts a new path: a null name becomes an empty text, index -1 keeps a number out of the root's
// text, and records left from an earlier read are dropped. The prefix is rebuilt last because it
// is made from these fields.
void startBlockRead(const char* fileName, const char* blockName)
{
  SCFGBlockContext& context = blockContext();
  context.m_sFileName = fileName ? fileName : "";
  context.m_Root.m_sName = blockName ? blockName : "";
  context.m_Root.m_iIndex = -1;
  context.m_Root.m_pChild.reset();
  refreshBlockErrorPrefix();
}

// Writes the path from the root down, such as "Block [COCKPIT]->[INSTRUMENT=3]:" below the file
// name. The text is a copy of the chain's state, so it has to be rebuilt whenever a record is
// added, renamed or removed. The returned reference is to the context's own string, which the next
// call overwrites.
const std::string& refreshBlockErrorPrefix()
{
  SCFGBlockContext& context = blockContext();
  std::string& text = context.m_sErrorPrefix;
  text = "File name:\n\"" + context.m_sFileName + "\"\n\nBlock [";
  appendRecord(text, context.m_Root);
  for (const SCFGBlockInfo* record = context.m_Root.m_pChild.get(); record; record = record->m_pChild.get())
  {
    text += "->[";
    appendRecord(text, *record);
  }
  text += ":\n\n";
  return text;
}

// Opens the record of a nested block in slot, which is normally the enclosing record's m_pChild. A
// failure returned here means the caller has opened nothing and so must not close the slot.
TVK::RESULT createInternalBlockInfo(std::unique_ptr<SCFGBlockInfo>& slot, const CFGREADER& block)
{
  constexpr const char* METHOD = "createInternalBlockInfo";
  if (slot)
  {
    // A filled slot means a record of this level is still open. If the reporter answers RESULT_OK,
    // reading goes on and the old record is overwritten below with the new name and index, while
    // its children stay.
    const RESULT answer =
      CDebugInfo::errorMessage(TVK::RESULT_FAULT_26, 1, 1, __LINE__, METHOD, "%sInternalBlock already exists!", blockErrorPrefix());
    if (answer != TVK::RESULT_OK)
    {
      refreshBlockErrorPrefix();
      return answer;
    }
  }
  else
  {
    slot.reset(new (std::nothrow) SCFGBlockInfo);
    if (!slot)
    {
      CDebugInfo::errorMessage(TVK::RESULT_NOT_CREATED, 1, 1, __LINE__, METHOD, "%sCan not create a new SCFGBlockInfo!",
                               blockErrorPrefix());
      refreshBlockErrorPrefix();
      // Nothing may be read into a record that does not exist, whatever the reporter answered.
      return TVK::RESULT_NOT_CREATED;
    }
  }
  slot->m_sName = block.GetName();
  // A parameter that does not start with a number gives index 0, which shows as "=0" in the path.
  slot->m_iIndex = std::atoi(block.GetParam());
  // Only now is the record complete, so messages from here on can name the new block.
  refreshBlockErrorPrefix();
  return TVK::RESULT_OK;
}

// Closes the record together with all records still open below it. An empty slot is reported, and
// the reporter's answer is returned.
TVK::RESULT closeInternalBlockInfo(std::unique_ptr<SCFGBlockInfo>& slot)
{
  if (!slot)
  {
    const RESULT answer = CDebugInfo::errorMessage(TVK::RESULT_NOTHING_TO_DO, 1, 1, __LINE__, "closeInternalBlockInfo",
                                                   "%sInternalBlock does not exist!", blockErrorPrefix());
    refreshBlockErrorPrefix();
    return answer;
  }
  // The chain goes from the deepest record up, so a long one never recurses.
  while (slot->m_pChild)
  {
    // last points to the owner of the deepest record, so its reset both frees the record and
    // unlinks it from its parent. With A->B->C below one another, the first pass frees C, the
    // second B, and the reset after the loop A.
    std::unique_ptr<SCFGBlockInfo>* last = &slot->m_pChild;
    while ((*last)->m_pChild)
      last = &(*last)->m_pChild;
    last->reset();
  }
  slot.reset();
  refreshBlockErrorPrefix();
  return TVK::RESULT_OK;
}

// Goes through the whole block and reports each fault it meets instead of stopping at the first,
// then has the occurrences checked. The rules are writable because their counters are used for the
// counting; the counters are zero again on return.
TVK::RESULT checkBlockVars(const CFGREADER& block, SCFGVarRule* rules)
{
  constexpr const char* METHOD = "checkBlockVars";
  resetCounters(rules);
  RESULT last = TVK::RESULT_OK;
  for (int i = 1; i <= block.GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = block.GetVar(i - 1);
    // A missing variable is reported and passed over without being counted for a rule.
    if (!variable)
    {
      last = CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                      "%sThe pointer to the variable #%i is NULL!", blockErrorPrefix(), i);
      continue;
    }
    auto* rule = const_cast<SCFGVarRule*>(findRule(rules, variable->name()));
    if (!rule)
    {
      last = CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, METHOD,
                                      "%sUnknown variable #%i found!\nVariable name: \"%s\"", blockErrorPrefix(), i,
                                      variable->name());
      continue;
    }
    // Counted before the values are checked, so the message gives the occurrence: a second "Pipe"
    // with five values instead of six is reported as #2. A variable with the wrong number of
    // values still counts as present.
    ++rule->m_iCount;
    // A value count of 0 in the rule accepts any number of values.
    if (rule->m_iValueCount != 0 && rule->m_iValueCount != variable->valueCount())
      last = CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, METHOD,
                                      "%sThe number of parameters of variable \"%s\" #%i is not equal to %i!\n"
                                      "The number of parameters: %i",
                                      blockErrorPrefix(), rule->m_sName, rule->m_iCount, rule->m_iValueCount,
                                      variable->valueCount());
  }
  // The occurrence check also sets the counters back to zero.
  const RESULT occurrences = checkNumberOfVars(rules);
  // The details are in the reports; the caller gets the one code RESULT_FAULT_15 for whatever went
  // wrong.
  return last != TVK::RESULT_OK || occurrences != TVK::RESULT_OK ? TVK::RESULT_FAULT_15 : TVK::RESULT_OK;
}

// Compares the counters with each rule's minimum and maximum, where a maximum of 0 means no limit.
// The counting must be done before, and a second call would see zeros and find every required
// variable absent.
TVK::RESULT checkNumberOfVars(SCFGVarRule* rules)
{
  constexpr const char* METHOD = "checkNumberOfVars";
  RESULT last = TVK::RESULT_OK;
  for (SCFGVarRule* rule = rules; rule->m_sName; ++rule)
  {
    const unsigned count = unsigned(rule->m_iCount), least = rule->m_uMinCount, most = rule->m_uMaxCount;
    const char* name = rule->m_sName;
    const char* prefix = blockErrorPrefix();
    // A fault of the rule itself, not of the block. The check of the count still follows.
    if (most != 0 && most < least)
      last = CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                      "%sThe rule of variable \"%s\" is wrong: its maximum is less than its minimum!\n"
                                      "Minimum: %u\nMaximum: %u",
                                      prefix, name, least, most);
    if (count < least)
    {
      // The wording follows the rule: with limits 1 and 1 a missing variable is "not equal to 1",
      // with 1 and 3 it is out of "[1...3]", and with 1 and no maximum there "should be at least
      // 1".
      if (least == most)
        last = CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, METHOD,
                                        "%sThe number of variables \"%s\" is not equal to %i!\nNumber of variables: %i",
                                        prefix, name, int(least), int(count));
      else if (most != 0)
        last = CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD,
                                        "%sThe number of variables \"%s\" is out of range: [%i...%i]!\nNumber of variables: %i",
                                        prefix, name, int(least), int(most), int(count));
      else
        last = CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, METHOD,
                                        "%sThe number of variables \"%s\" is less than allowed!\nNumber of variables: %i\n"
                                        "There should be at least %i variable(s) \"%s\"",
                                        prefix, name, int(count), int(least), name);
    }
    else if (most != 0 && count > most)
    {
      // Reached only with a maximum. Two variables under limits 0 and 1 are "more than allowed";
      // under 1 and 1 they are "not equal to 1".
      if (least == most)
        last = CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, METHOD,
                                        "%sThe number of variables \"%s\" is not equal to %i!\nNumber of variables: %i",
                                        prefix, name, int(least), int(count));
      else
        last = CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, METHOD,
                                        "%sThe number of variables \"%s\" is more than allowed!\nNumber of variables: %i\n"
                                        "There should be maximum %i variable(s) \"%s\"",
                                        prefix, name, int(count), int(most), name);
    }
    // The fuel system and tank rules are static and serve block after block, so a count left here
    // would be added to the next one.
    rule->m_iCount = 0;
  }
  return last != TVK::RESULT_OK ? TVK::RESULT_FAULT_15 : TVK::RESULT_OK;
}

// Each row gives the name, the number of values, the least and the greatest number of occurrences
// and the counter. "Filling" takes any number of values but must appear at least twice; "Pipe"
// needs six values and at least one occurrence. The array is shared by all callers and is written
// to during a check.
SCFGVarRule* fuelSystemVarRules()
{
  static SCFGVarRule rules[] = {
    {"Pipe", 6, 1, 0, 0},
    {"Fitting", 5, 0, 0, 0},
    {"DockingStation", 5, 0, 0, 0},
    {"BingoFuel", 1, 1, 1, 0},
    {"Filling", 0, 2, 0, 0},
    {"ReFuelFlow", 1, 1, 1, 0},
    {"DefaultDensity", 1, 1, 1, 0},
    {"DropTankByBombsControl", 1, 0, 1, 0},
    {nullptr, 0, 0, 0, 0},
  };
  return rules;
}

// Columns as in fuelSystemVarRules. "Volume_CoG" is the only variable a tank must have; it and
// "Collision" may be repeated, the others may appear once at most.
SCFGVarRule* tankVarRules()
{
  static SCFGVarRule rules[] = {
    {"Name", 1, 0, 1, 0},
    {"Virtual", 1, 0, 1, 0},
    {"Collision", 1, 0, 0, 0},
    {"AttachToItem", 1, 0, 1, 0},
    {"Volume_CoG", 4, 1, 0, 0},
    {"InletPoint", 1, 0, 1, 0},
    {"DockingStations", 2, 0, 1, 0},
    {"DropCommandID", 1, 0, 1, 0},
    {"ControlID", 1, 0, 1, 0},
    {"ControlPosition", 2, 0, 1, 0},
    {"Protector", 1, 0, 1, 0},
    {"FireRate", 1, 0, 1, 0},
    {"FireImpactGLoad", 1, 0, 1, 0},
    {"FireImpactProbability", 1, 0, 1, 0},
    {"FireInCockpit", 1, 0, 1, 0},
    {"LeakArgIdx", 1, 0, 1, 0},
    {"FireArgIdx", 1, 0, 1, 0},
    {nullptr, 0, 0, 0, 0},
  };
  return rules;
}

// Reads three values by position: the kind of limit, the pressure and its unit. The limit is
// stored before the unit is looked up, so an unknown unit leaves the valve with the new limit and
// its former pressure.
TVK::RESULT readValveSpecification(const CFGVARIABLE& variable, TVK::CValveSpecification& valve)
{
  int limit = TVK::FLOW_LIMIT_NONE;
  if (!TVK::CValveSpecification::parseLimit(variable.text(0), limit))
    return CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, "readValveSpecification",
                                    "%sUnknown flow limitation type!\n\nCheck this text: \"%s\"", blockErrorPrefix(),
                                    variable.text(0));
  valve.setLimit(limit);
  double rate = 1.0;
  // An unknown unit fails without a report of its own.
  const RESULT result = TVK::CPressureSensorSpecification::getUnitsToPascalsRate(variable.text(2), rate);
  // The rate turns the given unit into pascals: a value of 2 in a unit with a rate of 1000 is
  // stored as 2000.
  if (result == TVK::RESULT_OK)
    valve.setPressure(variable.getFloat(1) * rate);
  return result;
}

// Reads one filter block in three steps: check the variables, make the filter object for its
// "Type", then fill in the other parameters. The record opened at the start is closed on every way
// out after that, or the next block in the same enclosing record would find the slot taken.
TVK::RESULT initFilterSpecification(TVK::CProtectedFilterSpecification& target, const CFGREADER& block,
                                    SCFGBlockInfo& enclosing)
{
  constexpr const char* METHOD = "initFilterSpecification";
  SCFGVarRule rules[] = {
    {"Type", 1, 1, 1, 0},          {"TimeConstant", 1, 0, 1, 0},  {"ResponseTime", 1, 0, 1, 0},
    {"OutPrecision", 1, 0, 1, 0},  {"TimePrecision", 1, 0, 1, 0}, {"MaxIterations", 1, 0, 1, 0},
    {nullptr, 0, 0, 0, 0},
  };
  RESULT result = createInternalBlockInfo(enclosing.m_pChild, block);
  // No close here: when opening fails because the slot was filled, the record in it belongs to
  // another block.
  if (result != TVK::RESULT_OK)
    return result;
  result = checkBlockVars(block, rules);
  if (result != TVK::RESULT_OK)
  {
    closeInternalBlockInfo(enclosing.m_pChild);
    return result;
  }
  int type = -1;
  const bool parsed = TVK::CFilterSpecification::parseType(block.GetVarString("Type", ""), type);
  std::unique_ptr<TVK::CFilterSpecification> filter = parsed ? makeFilter(type) : nullptr;
  // A type that was parsed but lies beyond the known ones gets this report with its name and then
  // the general one below; a text that could not be parsed gets the general one alone.
  if (parsed && type > TVK::FILTER_SECOND_ORDER)
    CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, "%sUnknown Filter Type!\n\nFilter Type = %s",
                             blockErrorPrefix(), TVK::CFilterSpecification::getFilterTypeName(type));
  if (!filter)
  {
    CDebugInfo::errorMessage(TVK::RESULT_NOT_CREATED, 1, 1, __LINE__, METHOD, "%sCan not create a new Filter Specification!",
                             blockErrorPrefix());
    closeInternalBlockInfo(enclosing.m_pChild);
    // No filter is read into a description that does not exist, whatever the reporter answered.
    return TVK::RESULT_NOT_CREATED;
  }
  RESULT last = TVK::RESULT_OK;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = block.GetVar(i);
    // GetVarID answers 0 for a match. "Type" has already been read and is skipped, and
    // setFilterParameter comes last because it stores the value as well as testing it. What
    // remains does not fit the filter, such as "OutPrecision" in a linear one.
    if (!variable || block.GetVarID(i, "Type") == 0 || setFilterParameter(*filter, *variable))
      continue;
    last = CDebugInfo::errorMessage(TVK::RESULT_TYPE_NOT_RECOGNISED, 1, 1, __LINE__, METHOD,
                                    "%s%s Filter does not have a parameter %s!", blockErrorPrefix(),
                                    TVK::CFilterSpecification::getFilterTypeName(type), variable->name());
  }
  // The target is touched only at this point, so a refused parameter leaves it as it was, unless
  // the reporter answered RESULT_OK.
  if (last == TVK::RESULT_OK)
    last = target.initFilterSpecification(*filter);
  closeInternalBlockInfo(enclosing.m_pChild);
  return last;
}

// Gives two answers. The return value says whether the caller may read block i as the expected
// kind; result carries the fault of the whole read and is left alone when there is none. i counts
// from 1, as in the messages, while the block is fetched with i - 1.
TVK::RESULT checkInternalBlock(const CFGREADER& block, int i, const char* expected, const char* method,
                               TVK::RESULT& result)
{
  const CFGREADER* inner = block.GetBlock(i - 1);
  if (!inner)
  {
    result = TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, method,
                                           "%sThe pointer to the Internal Block #%i is NULL!", blockErrorPrefix(), i);
    return TVK::RESULT_FAULT_12;
  }
  if (block.GetBlockID(i - 1, expected) == 0)
    return TVK::RESULT_OK;
  // An unknown block is skipped in any case, but it makes the whole read fail only when the
  // reporter's answer is not RESULT_OK.
  if (TVK::CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, method,
                                    "%sUnknown Internal Block #%i found!\nBlock name: \"%s\"", blockErrorPrefix(), i,
                                    inner->GetName()) != TVK::RESULT_OK)
    result = TVK::RESULT_FAULT_12;
  return TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE;
}

// Reads every inner block as a filter into the same target and goes on after a fault, so one pass
// reports them all. A block without inner blocks gives RESULT_OK and leaves the target unchanged.
// record is the enclosing block's record, whose m_pChild each filter uses in turn.
TVK::RESULT readFilterBlocks(const CFGREADER& block, TVK::CProtectedFilterSpecification& target, SCFGBlockInfo& record,
                             const char* method)
{
  TVK::RESULT result = TVK::RESULT_OK;
  for (int i = 1; i <= block.GetAllBlocks(); ++i)
    if (checkInternalBlock(block, i, "FILTER", method, result) == TVK::RESULT_OK &&
        initFilterSpecification(target, *block.GetBlock(i - 1), record) != TVK::RESULT_OK)
      result = TVK::RESULT_FAULT_12;
  return result;
}
} // namespace SimulationSystem
