// Fuel tanks and their ports: "TANK" blocks and their "TANK_PORT" blocks.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/fuel/BlockReader.h"
#include "aircraft/systems/fuel/FuelBuilders.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <cstdlib>
#include <string>

namespace SimulationSystem
{
namespace
{
using TVK::CDebugInfo;
using TVK::RESULT;

// The values are positions in the name list of tankVariables(), counted from 0: "Collision" is the
// third name there and TV_COLLISION is 2. A name added or moved in one must be added or moved at
// the same place in the other, or variables are read as their neighbours.
enum ETankVariable
{
  TV_NAME,
  TV_VIRTUAL,
  TV_COLLISION,
  TV_ATTACH_TO_ITEM,
  TV_VOLUME_COG,
  TV_INLET_POINT,
  TV_DOCKING_STATIONS,
  TV_DROP_COMMAND_ID,
  TV_CONTROL_ID,
  TV_CONTROL_POSITION,
  TV_PROTECTOR,
  TV_FIRE_RATE,
  TV_FIRE_IMPACT_G_LOAD,
  TV_FIRE_IMPACT_PROBABILITY,
  TV_FIRE_IN_COCKPIT,
  TV_LEAK_ARG_IDX,
  TV_FIRE_ARG_IDX,
};

const SCFGList& tankVariables()
{
  // Built on the first call and shared by all later ones, so the list is not parsed again for each
  // variable.
  static const SCFGList names("Name;Virtual;Collision;AttachToItem;Volume_CoG;InletPoint;DockingStations;DropCommandID;"
                              "ControlID;ControlPosition;Protector;FireRate;FireImpactGLoad;FireImpactProbability;"
                              "FireInCockpit;LeakArgIdx;FireArgIdx");
  return names;
}

// Lists what is permitted, so a new tank variable is refused in virtual tanks until it is added
// here. Protector passes, for example, while Collision and FireRate are reported.
bool allowedInVirtualTank(int id)
{
  return id == TV_NAME || id == TV_VIRTUAL || id == TV_ATTACH_TO_ITEM || id == TV_VOLUME_COG || id == TV_DOCKING_STATIONS ||
         id == TV_PROTECTOR;
}

// first is the index of the x value. Volume_CoG uses 1, because its value 0 is the volume, while
// the port's vectors start at 0.
TVK::CVector3D vectorOf(const CFGVARIABLE& variable, int first)
{
  return {variable.getFloat(first), variable.getFloat(first + 1), variable.getFloat(first + 2)};
}

// Keeps the earliest failure: once pending holds one, neither a later success nor another failure
// changes it.
void keepFirst(RESULT& pending, RESULT result)
{
  if (pending == TVK::RESULT_OK)
    pending = result;
}

// Gathers what the variables say before anything is created in the pipeline. m_Pending carries a
// failure from step to step, and createTank looks at it between them. The description and
// connection in here are the ones the new element points to, so the object must outlive
// createElement.
struct STankReading
{
  TVK::CTankSpecification m_Spec;
  TVK::SConnection m_Connection;
  std::string m_sName;
  bool m_bVirtual = false;
  // Set when the part came from AttachToItem, which decides how a convex on another part is
  // reported.
  bool m_bAttached = false;
  RESULT m_Pending = TVK::RESULT_OK;
};

// Expects m_bVirtual to be settled already, since it decides which variables are allowed. Faults
// go to m_Pending and do not stop the caller's loop, so one run can report several.
void readTankVariable(const CFGVARIABLE& variable, int id, STankReading& tank)
{
  TVK::CTankSpecification& spec = tank.m_Spec;
  if (tank.m_bVirtual && !allowedInVirtualTank(id))
  {
    tank.m_Pending = CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, "createTank",
                                              "%sVirtual Tank must not have %s!", blockErrorPrefix(), variable.name());
    return;
  }
  switch (id)
  {
  case TV_NAME: tank.m_sName = variable.text(0); break;
  case TV_COLLISION:
    if (const RESULT result = spec.addConvexName(variable.text(0)); result != TVK::RESULT_OK)
      keepFirst(tank.m_Pending, result);
    break;
  case TV_ATTACH_TO_ITEM:
    tank.m_Connection.m_iItem = variable.getInt(0);
    tank.m_bAttached = true;
    break;
  case TV_INLET_POINT: spec.m_bInletPoint = variable.getBool(0); break;
  case TV_DOCKING_STATIONS:
    spec.m_DockingStations[0] = variable.getInt(0);
    spec.m_DockingStations[1] = variable.getInt(1);
    break;
  case TV_DROP_COMMAND_ID: spec.m_iDropCommandID = variable.getInt(0); break;
  case TV_CONTROL_ID: spec.m_Controls.m_iControlID = variable.getInt(0); break;
  case TV_CONTROL_POSITION:
  {
    TVK::CControlPosition position;
    const RESULT result = position.init(variable.getFloat(0), variable.getFloat(1));
    // Only a position that init has accepted is added to the description; a refused one leaves
    // just its failure behind.
    if (result == TVK::RESULT_OK)
      spec.addControlPosition(position);
    keepFirst(tank.m_Pending, result);
    break;
  }
  case TV_PROTECTOR: spec.m_dProtector = variable.getFloat(0); break;
  case TV_FIRE_RATE: spec.m_dFireRate = variable.getFloat(0); break;
  case TV_FIRE_IMPACT_G_LOAD: spec.m_dFireImpactGLoad = variable.getFloat(0); break;
  case TV_FIRE_IMPACT_PROBABILITY: spec.m_dFireImpactProbability = variable.getFloat(0); break;
  case TV_FIRE_IN_COCKPIT: spec.m_bFireInCockpit = variable.getBool(0); break;
  case TV_LEAK_ARG_IDX: spec.m_iLeakArgIdx = variable.getInt(0); break;
  case TV_FIRE_ARG_IDX: spec.m_iFireArgIdx = variable.getInt(0); break;
  // Virtual and Volume_CoG end here on purpose: the first was read ahead of the loop, and the
  // second needs the tank's part, so addVolumes reads it later.
  default: break;
  }
}

// The tank's convexes on one aircraft part, which becomes the connection's.
void resolveTankPart(const CPlane& plane, STankReading& tank)
{
  constexpr const char* METHOD = "createTank";
  // The convex that decided the part, for the report. It stays null when AttachToItem had already
  // set the part, and then the second form of the report is used.
  const char* remembered = nullptr;
  // A faulty convex does not end the loop, so the others are checked and reported as well.
  for (int i = 0; i < tank.m_Spec.getNumConvexNames(); ++i)
  {
    const char* name = tank.m_Spec.getConvexName(i);
    SPlanePartValue value;
    if (!plane.getPlanePart(name, value) || value.m_iItemIdx < 0)
    {
      tank.m_Pending = CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, METHOD,
                                                "%sThis Aircraft does not have a Convex \"%s\"!", blockErrorPrefix(), name);
      continue;
    }
    // A reference, so that the first convex found writes its part straight into the connection and
    // the following ones are compared with it. With convexes on parts 2, 2 and 5, the first sets
    // 2, the second agrees and the third is reported.
    int& part = tank.m_Connection.m_iItem;
    if (part == -1)
    {
      part = value.m_iItemIdx;
      remembered = name;
    }
    else if (part != value.m_iItemIdx && remembered)
      tank.m_Pending = CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                                "%sA Tank can not belong to different Aircraft Parts!\n\n"
                                                "Convex \"%s\"is on the Item with ID = %i\n"
                                                "Convex \"%s\" is on the Item with ID = %i",
                                                blockErrorPrefix(), remembered, part, name, value.m_iItemIdx);
    else if (part != value.m_iItemIdx && tank.m_bAttached)
      tank.m_Pending = CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                                "%sA Tank can not belong to different Aircraft Parts!\n\n"
                                                "AttachToItem = %i\nConvex \"%s\" is on the Item with ID = %i",
                                                blockErrorPrefix(), part, name, value.m_iItemIdx);
  }
}

// Must run after the tank's part is known, because each centre of gravity is converted into that
// part's frame.
RESULT addVolumes(const TVK::CAeroplane& aeroplane, const CFGREADER& block, STankReading& tank)
{
  RESULT first = TVK::RESULT_OK;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    if (block.GetVarID(i, tankVariables()) != TV_VOLUME_COG)
      continue;
    const CFGVARIABLE& variable = *block.GetVar(i);
    TVK::STankVolumeData data;
    data.m_dVolume = variable.getFloat(0);
    RESULT result = aeroplane.calcPosition_icsByPosition_acs(tank.m_Connection.m_iItem, vectorOf(variable, 1),
                                                             data.m_CenterOfGravity);
    // A volume whose centre could not be converted is left out, but the remaining ones are still
    // tried. The first failure is what the caller gets.
    if (result == TVK::RESULT_OK)
      result = tank.m_Spec.addVolumeData(data);
    keepFirst(first, result);
  }
  return first;
}

RESULT createTankPorts(const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system, const CFGREADER& block,
                       const STankReading& tank, SCFGBlockInfo& record)
{
  constexpr const char* METHOD = "createTankPorts";
  bool failed = false;
  // Counts from 1 for the reports and takes 1 off for access, so "Internal Block #1" is
  // GetBlock(0).
  for (int i = 1; i <= block.GetAllBlocks(); ++i)
  {
    const CFGREADER* port = block.GetBlock(i - 1);
    RESULT result = TVK::RESULT_OK;
    if (!port)
      result = CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                                  "%sThe pointer to the Internal Block #%i is NULL!", blockErrorPrefix(), i);
    else if (block.GetBlockID(i - 1, "TANK_PORT") != 0)
      result = CDebugInfo::errorMessage(TVK::RESULT_UNKNOWN_BLOCK_OR_VARIABLE, 1, 1, __LINE__, METHOD,
                                                  "%sUnknown Internal Block #%i found!\nInternal Block name: \"%s\"",
                                                  blockErrorPrefix(), i, port->GetName());
    else
      result = createTankPort(aeroplane, tank.m_Connection.m_iItem, system, std::atoi(block.GetParam()), *port, record);
    // One bad block does not keep the following ports from being created.
    failed = failed || result != TVK::RESULT_OK;
  }
  // Whichever port failed and for whatever reason, the caller gets the same RESULT_FAULT_15; the
  // particular result is not passed on.
  return failed ? TVK::RESULT_FAULT_15 : TVK::RESULT_OK;
}
} // namespace

// The order matters: variables first, then the part from the convexes, then the volumes in that
// part's frame, then the tank element, and last its ports, which need the part and the tank's
// number. A failure returned by the ports comes after the tank itself has been created.
TVK::RESULT createTank(const CPlane& plane, const TVK::CAeroplane& aeroplane, TVK::CPipelineSystem& system,
                       const CFGREADER& block)
{
  CBlockRecord record(blockContext().m_Root.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT result = checkBlockVars(block, tankVarRules()); result != TVK::RESULT_OK)
    return result;
  STankReading tank;
  // Read ahead of all the others because Virtual may stand anywhere in the block, and
  // readTankVariable needs it from the first variable on. If it occurs more than once, the last
  // one counts.
  for (int n = 1; const CFGVARIABLE* variable = block.GetVarN("Virtual", n); ++n)
    tank.m_bVirtual = variable->getBool(0);
  for (int i = 0; i < block.GetAllVars(); ++i)
    if (const CFGVARIABLE* variable = block.GetVar(i))
      readTankVariable(*variable, block.GetVarID(i, tankVariables()), tank);
  // Checked only after the whole loop, so that the faults of all variables have been met before
  // the tank is given up.
  if (tank.m_Pending != TVK::RESULT_OK)
    return tank.m_Pending;
  // For a droppable tank the convexes are not looked up on this aircraft, and the connection keeps
  // the part from AttachToItem or its initial value.
  if (!tank.m_Spec.isDroppable())
    resolveTankPart(plane, tank);
  if (tank.m_Pending != TVK::RESULT_OK)
    return tank.m_Pending;
  // Only a virtual tank may do without a Collision. The answer of the report decides: creation
  // goes on if it is RESULT_OK.
  if (!tank.m_bVirtual && tank.m_Spec.getNumConvexNames() == 0)
    if (const RESULT answer = CDebugInfo::errorMessage(TVK::RESULT_FAULT_17, 1, 1, __LINE__, "createTank",
                                                       "%sThe number of variables \"%s\" is less than allowed!\n"
                                                       "Number of variables: %i\nThere should be at least %i variable(s) \"%s\"",
                                                       blockErrorPrefix(), "Collision", 0, 1, "Collision");
        answer != TVK::RESULT_OK)
      return answer;
  if (const RESULT result = addVolumes(aeroplane, block, tank); result != TVK::RESULT_OK)
    return result;
  TVK::SPipelineSystemElement element;
  element.m_iType = TVK::PIPELINE_TANK;
  element.m_iNumber = std::atoi(block.GetParam());
  element.m_Name.setName(tank.m_sName.c_str());
  element.m_pSpecification = &tank.m_Spec;
  element.m_pConnection = &tank.m_Connection;
  if (const RESULT result = system.createElement(element); result != TVK::RESULT_OK)
    return result;
  return createTankPorts(aeroplane, system, block, tank, record.info());
}

TVK::RESULT createTankPort(const TVK::CAeroplane& aeroplane, int tankPart, TVK::CPipelineSystem& system, int tankNumber,
                           const CFGREADER& block, SCFGBlockInfo& tank)
{
  SCFGVarRule rules[] = {
    {"Volume", 1, 1, 1, 0},           {"Position", 3, 1, 1, 0},     {"UnusableQuantity", 1, 0, 1, 0},
    {"FullFlowQuantity", 1, 0, 1, 0}, {"OutDirection", 3, 0, 1, 0}, {"Valve", 3, 0, 1, 0},
    {nullptr, 0, 0, 0, 0},
  };
  // The case labels below are positions in this list, from 0 for Volume to 5 for Valve, so a new
  // name belongs at the end together with a new case.
  static const SCFGList names("Volume;Position;UnusableQuantity;FullFlowQuantity;OutDirection;Valve");
  // The port is recorded under its tank's record, not under the root as the tank is.
  CBlockRecord record(tank.m_pChild, block);
  if (record.result() != TVK::RESULT_OK)
    return record.result();
  if (const RESULT result = checkBlockVars(block, rules); result != TVK::RESULT_OK)
    return result;
  TVK::CTankPortSpecification spec;
  TVK::SConnection connection;
  RESULT pending = TVK::RESULT_OK;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    switch (block.GetVarID(i, names))
    {
    case 0:
    {
      // The volume is scaled by 0.001 before one dimension is derived from it, which then serves
      // for both arguments of the geometry: a Volume of 2 goes in as 0.002.
      const double d = TVK::CMathematics::calcIsometricCylinderDimension(variable.getFloat(0) * 0.001);
      keepFirst(pending, spec.initGeometry(d, d));
      break;
    }
    case 1:
    {
      TVK::CVector3D position;
      // The position is given for the aircraft and stored in the frame of the tank's part. A
      // failure here replaces an earlier one, while success leaves pending alone.
      if (const RESULT result = aeroplane.calcPosition_icsByPosition_acs(tankPart, vectorOf(variable, 0), position);
          result != TVK::RESULT_OK)
        pending = result;
      else
        position.toArray(connection.m_Position);
      break;
    }
    case 2: spec.m_dUnusableQuantity = variable.getFloat(0); break;
    case 3: spec.m_dFullFlowQuantity = variable.getFloat(0); break;
    case 4:
    {
      TVK::CVector3D direction;
      RESULT result = aeroplane.calcVector3D_icsByVector3D_acs(tankPart, vectorOf(variable, 0), direction);
      // A zero vector has no direction to store. The length is tested only after a successful
      // conversion, so a failed one is not also reported as zero.
      if (result == TVK::RESULT_OK && direction.length() == 0.0)
        result = CDebugInfo::errorMessage(TVK::RESULT_FAULT_14, 1, 1, __LINE__, "createTankPort",
                                          "%sOutDirection vector is zero!", blockErrorPrefix());
      if (result == TVK::RESULT_OK)
        direction.toArray(connection.m_Direction);
      keepFirst(pending, result);
      break;
    }
    case 5:
      // A later good valve does not hide an earlier fault.
      if (const RESULT result = readValveSpecification(variable, spec); result != TVK::RESULT_OK)
        pending = result;
      break;
    default: break;
    }
  }
  if (pending != TVK::RESULT_OK)
    return pending;
  // Part and tank number come from the caller, not from the port's block, so a port always sits on
  // the same part as its tank.
  connection.m_iItem = tankPart;
  connection.m_iTank = tankNumber;
  TVK::SPipelineSystemElement element;
  element.m_iType = TVK::PIPELINE_TANK_PORT;
  element.m_iNumber = std::atoi(block.GetParam());
  element.m_pSpecification = &spec;
  element.m_pConnection = &connection;
  return system.createElement(element);
}
} // namespace SimulationSystem
