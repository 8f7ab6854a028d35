// The pipeline elements between tanks and engines: valves, taps, selectors, pumps, engine fuel
// ports and air ports. One family: a rule table per member, the shared variable reading, the
// member's placing, then the element.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/fuel/BlockReader.h"
#include "aircraft/systems/fuel/FuelBuilders.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
using TVK::CDebugInfo;
using TVK::RESULT;

// What an element's variables give besides its description.
struct SElementReading
{
  // Filled in two steps: "EngineID" writes m_iEngine while the variables are read, and the placing
  // adds the rest afterwards. createElement gets a pointer to it, so it has to stay in place until
  // that call returns.
  TVK::SConnection m_Connection;
  std::string m_sCollision;
  // Needed where the rule table makes "Collision" optional: the motor pump, the engine fuel port
  // and the air port look at it to decide whether a convex takes part in the placing.
  bool m_bCollision = false;
  // Kept as read, in the aircraft frame. The convex and the engine placing both start from this
  // same value, which lets the second be compared with the first.
  TVK::CVector3D m_Position;
  bool m_bPitot = false;
  TVK::CVector3D m_Pitot;
  // The first failure met while reading. Reading goes on after it, so later variables still get
  // the chance to report their own faults.
  RESULT m_Failure = TVK::RESULT_OK;

  // Takes every result, good or bad, so callers need no test of their own. The results OK,
  // FAULT_14, OK leave FAULT_14: a later success doesn't clear a failure and a later failure
  // doesn't replace it.
  void fail(RESULT result)
  {
    if (m_Failure == TVK::RESULT_OK)
      m_Failure = result;
  }
};

// The bundle handed through reading, placing and creation. The create functions initialise it by
// position, so the order of the members is part of the contract. Except for the reading and the
// type it holds references only; m_Spec refers to a local of the create function, which outlives
// buildElement.
struct SElementBuild
{
  const CPlane& m_Plane;
  const TVK::CAeroplane& m_Aeroplane;
  TVK::CPipelineSystem& m_System;
  const CFGREADER& m_Block;
  int m_iType;
  TVK::CSpecification& m_Spec;
  SElementReading m_Reading;
};

// Reads indices 0 to 2 unchecked, so a variable passed here needs a value count of 3 in its rule
// table, as "Position" and "PitotDirection" have.
TVK::CVector3D vectorOf(const CFGVARIABLE& variable)
{
  return {variable.getFloat(0), variable.getFloat(1), variable.getFloat(2)};
}

// Null for a description that is neither tap, electric pump nor selector. readElementVariable
// dereferences the answer directly, so "ControlID" and the two command variables may stand only in
// the rule tables of these kinds. The hand pump qualifies because it uses the electric pump's
// description.
TVK::SElementControls* controlsOf(TVK::CSpecification& spec)
{
  if (auto* tap = dynamic_cast<TVK::CTapSpecification*>(&spec))
    return &tap->m_Controls;
  if (auto* pump = dynamic_cast<TVK::CElectricPumpSpecification*>(&spec))
    return &pump->m_Controls;
  if (auto* selector = dynamic_cast<TVK::CSelectorSpecification*>(&spec))
    return &selector->m_Controls;
  return nullptr;
}

// The same contract as controlsOf: callers don't test for null, so "QH_Point" and finishCurve
// belong only to elements described as an electric or motor pump.
TVK::CLinearInterpolatedCurve* curveOf(TVK::CSpecification& spec)
{
  if (auto* electric = dynamic_cast<TVK::CElectricPumpSpecification*>(&spec))
    return &electric->m_Curve;
  if (auto* motor = dynamic_cast<TVK::CMotorPumpSpecification*>(&spec))
    return &motor->m_Curve;
  return nullptr;
}

// A tap's two values are two positions on the first axis; a pump's three give (1, 0) and (2, 3).
RESULT addControlPositions(const CFGVARIABLE& variable, int type, TVK::CSpecification& spec)
{
  // With made-up values, a tap's "10 90" gives (10, 0) and (90, 0), while a pump's "10 90 5" gives
  // (10, 0) and (90, 5). Both positions are initialised before either is added, so a refused value
  // leaves the description without a half-filled pair.
  TVK::CControlPosition first, second;
  // Decided by the element type because a tap's rule admits two values only; the conditional below
  // keeps index 2 from being read for it.
  const bool tap = type == TVK::PIPELINE_TAP;
  RESULT result = first.init(variable.getFloat(0), 0.0);
  if (result == TVK::RESULT_OK)
    result = second.init(variable.getFloat(1), tap ? 0.0 : variable.getFloat(2));
  if (result != TVK::RESULT_OK)
    return result;
  if (auto* valve = dynamic_cast<TVK::CTapSpecification*>(&spec))
    valve->addControlPosition(first), valve->addControlPosition(second);
  else if (auto* pump = dynamic_cast<TVK::CElectricPumpSpecification*>(&spec))
    pump->addControlPosition(first), pump->addControlPosition(second);
  return TVK::RESULT_OK;
}

// Catches the names that readElementVariable has no branch for. The last field of each chain is
// the default: "TimeClose" is simply what isn't "TimeOpen". A new number admitted by a rule table
// therefore needs its own branch, or it would overwrite m_dTimeClose or m_dNominalRPM. Other
// descriptions ignore the value.
void readDouble(const CFGVARIABLE& variable, TVK::CSpecification& spec)
{
  const double value = variable.getFloat(0);
  if (auto* tap = dynamic_cast<TVK::CTapSpecification*>(&spec))
    (variable.isNamed("TimeOpen") ? tap->m_dTimeOpen : tap->m_dTimeClose) = value;
  else if (auto* electric = dynamic_cast<TVK::CElectricPumpSpecification*>(&spec))
    (variable.isNamed("TimeOn") ? electric->m_dTimeOn : variable.isNamed("TimeOff") ? electric->m_dTimeOff : electric->m_dNominalRPM) =
      value;
  else if (auto* motor = dynamic_cast<TVK::CMotorPumpSpecification*>(&spec))
    (variable.isNamed("GearRate") ? motor->m_dGearRate : motor->m_dNominalRPM) = value;
}

// The rule table has let through only what the member takes.
void readElementVariable(const CFGVARIABLE& variable, SElementBuild& build)
{
  // The static casts below are unchecked and rest on the rule tables: "Valve" may be listed only
  // for descriptions derived from the valve's, "Type" only for the air port, "Volume" only for
  // branch descriptions.
  SElementReading& reading = build.m_Reading;
  TVK::CSpecification& spec = build.m_Spec;
  if (variable.isNamed("Volume"))
  {
    // The value is scaled by 0.001 first, so 50 in the block enters the calculation as 0.05. The
    // single dimension that comes back serves as both arguments of initGeometry.
    const double d = TVK::CMathematics::calcIsometricCylinderDimension(variable.getFloat(0) * 0.001);
    reading.fail(static_cast<TVK::CPipelineSystemBranchSpecification&>(spec).initGeometry(d, d));
  }
  else if (variable.isNamed("Collision"))
    reading.m_sCollision = variable.text(0), reading.m_bCollision = true;
  else if (variable.isNamed("Position"))
    reading.m_Position = vectorOf(variable);
  else if (variable.isNamed("EngineID"))
    reading.m_Connection.m_iEngine = variable.getInt(0);
  else if (variable.isNamed("Valve"))
    reading.fail(readValveSpecification(variable, static_cast<TVK::CValveSpecification&>(spec)));
  else if (variable.isNamed("ControlID"))
    controlsOf(spec)->m_iControlID = variable.getInt(0);
  else if (variable.isNamed("PumpsCommandID") || variable.isNamed("SelectorsCommandID"))
    controlsOf(spec)->m_iCommandID = variable.getInt(0);
  else if (variable.isNamed("ControlPosition"))
    reading.fail(addControlPositions(variable, build.m_iType, spec));
  else if (variable.isNamed("QH_Point"))
    reading.fail(curveOf(spec)->addPoint(TVK::SInterpolatedCurvePoint{variable.getFloat(0) * 0.001, variable.getFloat(1)}));
  else if (variable.isNamed("Type"))
  {
    // An unknown port type fails the port without a report of its own.
    if (!TVK::COutPortSpecification::parseType(variable.text(0), static_cast<TVK::COutPortSpecification&>(spec).m_iType))
      reading.fail(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE);
  }
  else if (variable.isNamed("PitotDirection"))
    reading.m_Pitot = vectorOf(variable), reading.m_bPitot = true;
  else
    readDouble(variable, spec);
}

// Needs the convex name, so it is used directly only where the table demands "Collision";
// elsewhere m_bCollision is tested first.
RESULT placeOnConvex(SElementBuild& build)
{
  SElementReading& reading = build.m_Reading;
  return setPositionByCollisionName(build.m_Plane, build.m_Aeroplane, reading.m_sCollision.c_str(), reading.m_Position,
                                    reading.m_Connection);
}

// On the named convex when one is given, then on the engine.
RESULT placeOnEngine(SElementBuild& build)
{
  // When both are given they must agree: the convex fills the connection first, and the engine
  // placing then refuses a part or position that differs from it. Without "Collision" the engine
  // alone decides. "EngineID" is mandatory in the tables of both elements placed this way.
  SElementReading& reading = build.m_Reading;
  if (reading.m_bCollision)
    if (const RESULT result = placeOnConvex(build); result != TVK::RESULT_OK)
      return result;
  return setPositionByEngine(build.m_Aeroplane, &reading.m_Position, reading.m_Connection);
}

using CPlacing = std::function<RESULT(SElementBuild&)>;
using CBeforeReading = std::function<RESULT(SElementBuild&, SCFGBlockInfo&)>;

// The common path of the elements: open the record, check the variables, run the optional step,
// read, place, create. Creation comes last, so a failure at an earlier step leaves the system
// without the element. The rules and the description belong to the caller.
RESULT buildElement(SElementBuild& build, SCFGVarRule* rules, const CPlacing& place, const CBeforeReading& before = {})
{
  // Opened directly below the top-level block. The destructor closes it on each return below, so
  // faults reported in between carry this block's path.
  CBlockRecord record(blockContext().m_Root.m_pChild, build.m_Block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  // Has to precede the reading, which indexes values and casts the description on the strength of
  // this check.
  if (const RESULT result = checkBlockVars(build.m_Block, rules); result != TVK::RESULT_OK)
    return result;
  // Runs while the record is open, because nested blocks hang their own records below it. Only the
  // selector passes such a step.
  if (before)
    if (const RESULT result = before(build, record.info()); result != TVK::RESULT_OK)
      return result;
  // Doesn't stop at a failure; the first one is returned after the loop.
  for (int i = 0; i < build.m_Block.GetAllVars(); ++i)
    if (const CFGVARIABLE* variable = build.m_Block.GetVar(i))
      readElementVariable(*variable, build);
  if (build.m_Reading.m_Failure != TVK::RESULT_OK)
    return build.m_Reading.m_Failure;
  // Placing waits until all variables are read, so "Position", "Collision" and "EngineID" may come
  // in any order in the block.
  if (const RESULT result = place(build); result != TVK::RESULT_OK)
    return result;
  TVK::SPipelineSystemElement element;
  element.m_iType = build.m_iType;
  // atoi answers 0 for a parameter that doesn't begin with a number.
  element.m_iNumber = std::atoi(build.m_Block.GetParam());
  // This pointer and the next lead to objects on the stack of the create function, valid for the
  // duration of createElement.
  element.m_pSpecification = &build.m_Spec;
  element.m_pConnection = &build.m_Reading.m_Connection;
  return build.m_System.createElement(element);
}

// Called from the placing step because the curve can be initialised only once the loop has added
// every "QH_Point". The tables of both pumps using it demand at least one.
RESULT finishCurve(SElementBuild& build)
{
  return curveOf(build.m_Spec)->init();
}

// The selector's "STATE" blocks, before its own variables.
RESULT readSelectorStates(SElementBuild& build, SCFGBlockInfo& record)
{
  // Reports name the public function, not this helper.
  constexpr const char* METHOD = "createSelectorStates";
  const CFGREADER& block = build.m_Block;
  // Only remembered, so one bad state doesn't keep the following ones from being read and
  // reported.
  bool failed = false;
  // Counts from 1 for the messages, while the reader's block indices start at 0; hence i - 1 in
  // the calls.
  for (int i = 1; i <= block.GetAllBlocks(); ++i)
  {
    const CFGREADER* state = block.GetBlock(i - 1);
    RESULT result = TVK::RESULT_OK;
    if (!state)
      result = CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                        "%sThe pointer to the Internal Block #%i is NULL!", blockErrorPrefix(), i);
    else if (block.GetBlockID(i - 1, "STATE") != 0)
      result = CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, METHOD,
                                        "%sUnknown Internal Block #%i found!\nInternal Block name: \"%s\"",
                                        blockErrorPrefix(), i, state->GetName());
    else
      result = createSelectorState(*state, static_cast<TVK::CSelectorSpecification&>(build.m_Spec), record);
    failed = failed || result != TVK::RESULT_OK;
  }
  // The separate codes of the states are merged into this one; the details are in their reports.
  return failed ? TVK::RESULT_FAULT_15 : TVK::RESULT_OK;
}
} // namespace

TVK::RESULT createValve(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                        const CFGREADER& block)
{
  // A local table, made anew for each call, because checkBlockVars counts occurrences in its last
  // column. Each of the four variables must appear exactly once.
  SCFGVarRule rules[] = {
    {"Volume", 1, 1, 1, 0}, {"Collision", 1, 1, 1, 0}, {"Position", 3, 1, 1, 0}, {"Valve", 3, 1, 1, 0}, {nullptr, 0, 0, 0, 0},
  };
  TVK::CValveSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_VALVE, spec, {}};
  return buildElement(build, rules, placeOnConvex);
}

TVK::RESULT createTap(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                      const CFGREADER& block)
{
  // A missing optional variable leaves the description's own default untouched. "ControlPosition"
  // takes two values here, against three for the pumps.
  SCFGVarRule rules[] = {
    {"Volume", 1, 1, 1, 0},    {"Collision", 1, 1, 1, 0},          {"Position", 3, 1, 1, 0},
    {"TimeOpen", 1, 0, 1, 0},  {"TimeClose", 1, 0, 1, 0},          {"SelectorsCommandID", 1, 0, 1, 0},
    {"ControlID", 1, 0, 1, 0}, {"ControlPosition", 2, 0, 1, 0},    {nullptr, 0, 0, 0, 0},
  };
  TVK::CTapSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_TAP, spec, {}};
  return buildElement(build, rules, placeOnConvex);
}

TVK::RESULT createSelectorStates(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                                 const CFGREADER& block)
{
  // No "Volume" here, and the control variables are mandatory, unlike the tap's. "ControlPosition"
  // is absent because it belongs to each "STATE" block.
  SCFGVarRule rules[] = {
    {"Collision", 1, 1, 1, 0}, {"Position", 3, 1, 1, 0}, {"SelectorsCommandID", 1, 1, 1, 0},
    {"ControlID", 1, 1, 1, 0}, {nullptr, 0, 0, 0, 0},
  };
  TVK::CSelectorSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_SELECTOR, spec, {}};
  return buildElement(build, rules, placeOnConvex, readSelectorStates);
}

TVK::RESULT createSelectorState(const CFGREADER& block, TVK::CSelectorSpecification& selector, SCFGBlockInfo& enclosing)
{
  // "Connectors" may appear any number of times with any number of values, or not at all;
  // "ControlPosition" exactly once.
  SCFGVarRule rules[] = {{"Connectors", 0, 0, 0, 0}, {"ControlPosition", 2, 1, 1, 0}, {nullptr, 0, 0, 0, 0}};
  // Hangs below the selector's record, so the fault path shows both the selector and the state.
  CBlockRecord record(enclosing.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT result = checkBlockVars(block, rules); result != TVK::RESULT_OK)
    return result;
  const int state = std::atoi(block.GetParam());
  TVK::CControlPosition position;
  // Used without a null test because the check above demands one "ControlPosition" with two
  // values.
  const CFGVARIABLE* control = block.GetVar("ControlPosition", 2);
  // A failure is held back rather than returned, so the connector lists are still tried.
  RESULT failure = position.init(control->getFloat(0), control->getFloat(1));
  bool listed = false;
  // Each occurrence becomes a connection of its own: lines "1 2" and "3 4" add {1, 2} and {3, 4}
  // to the same state. The loop ends when no nth occurrence is found.
  for (int n = 1; const CFGVARIABLE* connectors = block.GetVarN("Connectors", n); ++n)
  {
    std::vector<int> list;
    for (int k = 0; k < connectors->valueCount(); ++k)
      list.push_back(connectors->getInt(k));
    // Called even after an earlier failure, but only the first failure is kept.
    if (const RESULT result = selector.addConnetion(state, list); failure == TVK::RESULT_OK)
      failure = result;
    listed = true;
  }
  if (failure != TVK::RESULT_OK)
    return failure;
  // A state without any "Connectors" is still entered, with an empty list, before its position is
  // added.
  if (!listed)
    if (const RESULT result = selector.addConnetion(state, {}); result != TVK::RESULT_OK)
      return result;
  return selector.addControlPosition(state, position);
}

TVK::RESULT createHandPump(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                           const CFGREADER& block)
{
  SCFGVarRule rules[] = {
    {"Collision", 1, 1, 1, 0}, {"Position", 3, 1, 1, 0},        {"PumpsCommandID", 1, 0, 1, 0},
    {"ControlID", 1, 0, 1, 0}, {"ControlPosition", 3, 0, 1, 0}, {nullptr, 0, 0, 0, 0},
  };
  // Shares the electric pump's description, so the control variables work unchanged. Only the
  // element type tells the two apart; there is no curve to finish, as the table admits no
  // "QH_Point".
  TVK::CElectricPumpSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_HAND_PUMP_OR_FITTING, spec, {}};
  return buildElement(build, rules, placeOnConvex);
}

TVK::RESULT createElectricPump(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                               const CFGREADER& block)
{
  // "QH_Point" has minimum 1 and maximum 0, meaning at least one and no upper limit.
  SCFGVarRule rules[] = {
    {"Volume", 1, 1, 1, 0},          {"Collision", 1, 1, 1, 0},       {"Position", 3, 1, 1, 0},
    {"TimeOn", 1, 0, 1, 0},          {"TimeOff", 1, 0, 1, 0},         {"PumpsCommandID", 1, 0, 1, 0},
    {"ControlID", 1, 0, 1, 0},       {"ControlPosition", 3, 0, 1, 0}, {"NominalRPM", 1, 1, 1, 0},
    {"Valve", 3, 0, 1, 0},           {"QH_Point", 2, 1, 0, 0},        {nullptr, 0, 0, 0, 0},
  };
  TVK::CElectricPumpSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_ELECTRIC_PUMP, spec, {}};
  // The curve is finished only after a successful placing, so a placing fault is the one returned.
  return buildElement(build, rules, [](SElementBuild& b) {
    const RESULT result = placeOnConvex(b);
    return result != TVK::RESULT_OK ? result : finishCurve(b);
  });
}

TVK::RESULT createMotorPump(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                            const CFGREADER& block)
{
  SCFGVarRule rules[] = {
    {"Volume", 1, 1, 1, 0},   {"EngineID", 1, 1, 1, 0},   {"Collision", 1, 0, 1, 0}, {"Position", 3, 1, 1, 0},
    {"GearRate", 1, 0, 1, 0}, {"NominalRPM", 1, 1, 1, 0}, {"Valve", 3, 0, 1, 0},     {"QH_Point", 2, 1, 0, 0},
    {nullptr, 0, 0, 0, 0},
  };
  TVK::CMotorPumpSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_MOTOR_PUMP, spec, {}};
  return buildElement(build, rules, [](SElementBuild& b) {
    RESULT result = placeOnEngine(b);
    if (result == TVK::RESULT_OK)
      result = finishCurve(b);
    // Set whatever the result; after a failure buildElement returns before the connection is used.
    b.m_Reading.m_Connection.m_iEngineLink = 1;
    return result;
  });
}

TVK::RESULT createEngineFuelPort(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                                 const CFGREADER& block)
{
  SCFGVarRule rules[] = {
    {"Volume", 1, 1, 1, 0}, {"EngineID", 1, 1, 1, 0}, {"Collision", 1, 0, 1, 0}, {"Position", 3, 1, 1, 0},
    {"Valve", 3, 0, 1, 0},  {nullptr, 0, 0, 0, 0},
  };
  TVK::CValveSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_ENGINE_FUEL_PORT, spec, {}};
  // Placed like the motor pump, on the engine with an optional convex, but with no curve to
  // finish.
  return buildElement(build, rules, [](SElementBuild& b) {
    const RESULT result = placeOnEngine(b);
    b.m_Reading.m_Connection.m_iEngineLink = 1;
    return result;
  });
}

TVK::RESULT createOutPort(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                          const CFGREADER& block)
{
  SCFGVarRule rules[] = {
    {"Type", 1, 1, 1, 0},     {"Volume", 1, 1, 1, 0},           {"Collision", 1, 0, 1, 0},
    {"Position", 3, 1, 1, 0}, {"PitotDirection", 3, 0, 1, 0}, {"EngineID", 1, 0, 1, 0},
    {nullptr, 0, 0, 0, 0},
  };
  TVK::COutPortSpecification spec;
  SElementBuild build{plane, aeroplane, system, block, TVK::PIPELINE_AIR_PORT, spec, {}};
  return buildElement(build, rules, [](SElementBuild& b) {
    SElementReading& reading = b.m_Reading;
    // Convex and engine are both optional here. When both are given the convex goes first and the
    // engine placing has to agree with it.
    RESULT result = reading.m_bCollision ? placeOnConvex(b) : TVK::RESULT_OK;
    // -1 stands for no "EngineID" given.
    if (result == TVK::RESULT_OK && reading.m_Connection.m_iEngine != -1)
      result = setPositionByEngine(b.m_Aeroplane, &reading.m_Position, reading.m_Connection);
    if (result != TVK::RESULT_OK || !reading.m_bPitot)
      return result;
    TVK::CVector3D direction;
    // Needs the part number in m_iItem, which the placing has just set; the direction is turned
    // from the aircraft frame for that part.
    result = b.m_Aeroplane.calcVector3D_icsByVector3D_acs(reading.m_Connection.m_iItem, reading.m_Pitot, direction);
    // The rule table checks only that three values are there, so "0 0 0" gets this far and is
    // refused here, having no direction.
    if (result == TVK::RESULT_OK && direction.length() == 0.0)
      return CDebugInfo::errorMessage(TVK::RESULT_FAULT_14, 1, 1, __LINE__, "createOutPort", "%sPitotDirection vector is zero!",
                                      blockErrorPrefix());
    if (result == TVK::RESULT_OK)
      direction.toArray(reading.m_Connection.m_Direction);
    return result;
  });
}
} // namespace SimulationSystem
