/*
 * Turns a parsed configuration block into a working fuel system on one aircraft. Each element
 * handler fills a specification and a connection on its own stack and passes both to the system
 * through create. Positions are read in aircraft axes and stored in the axes of the item that
 * carries the element. Errors do not stop the reading: keep remembers the first one in m_Result,
 * and the stages after the reading run only while that is still RESULT_OK.
 */
#pragma once
// The aircraft's side of a pipeline fuel system, as far as the tests need it: reads a
// "FUEL_SYSTEM" block into the flight model's descriptions and elements in the builder's order
// (pass 1 elements, pass 2 quantity sensors, then pipes, settings and filling points, assembly,
// init and one tiny step), closing the system on any failure. Answers RESULT_OK or the first
// failure.
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <cstring>
#include <string>
#include <vector>

namespace flighttest
{
using namespace TVK;

// Use one builder per build, since m_Result is not reset between calls. The aircraft and the block
// are held by reference and must outlive the builder.
class CFuelSystemBuilder
{
public:
  CFuelSystemBuilder(CAeroplane& plane, const CFGREADER& block) : m_Plane(plane), m_Block(block) {}

  RESULT build()
  {
    // The aircraft creates and closes the system; the builder just keeps a pointer for the
    // handlers.
    m_pSystem = m_Plane.createFuelSystem();
    // Sensors wait for the second pass because they name a tank by number; a sensor block may
    // therefore stand before its tank in the file.
    for (int pass = 1; pass <= 2; ++pass)
      for (int i = 0; i < m_Block.GetAllBlocks(); ++i)
        element(*m_Block.GetBlock(i), pass);
    CPipelineSystemSpecification description;
    // Variables follow the elements because a pipe joins elements that have to exist by then.
    for (int i = 0; i < m_Block.GetAllVars(); ++i)
      variable(*m_Block.GetVar(i), description);
    if (m_Result == RESULT_OK)
      keep(m_pSystem->assembleSystem());
    if (m_Result == RESULT_OK)
      keep(m_pSystem->init(&description, true));
    // Stepping once here makes a failure of the first step count as a failed build.
    if (m_Result == RESULT_OK)
      keep(m_pSystem->simulate(1.0 / 3600000.0));
    // A failed build leaves no half-built system on the aircraft.
    if (m_Result != RESULT_OK)
      m_Plane.closeFuelSystem();
    return m_Result;
  }

private:
  // The first failure wins: a RESULT_FAULT_24 followed by a RESULT_BAD_INPUT is still answered as
  // RESULT_FAULT_24.
  void keep(RESULT result)
  {
    if (m_Result == RESULT_OK && result != RESULT_OK)
      m_Result = result;
  }

  // The block's parameter serves as the element's number; atoi makes 0 of text that does not start
  // with a number.
  static int parameter(const CFGREADER& block) { return std::atoi(block.GetParam()); }

  // The item holding a named convex, or −1.
  int itemOf(const char* convex) const
  {
    for (int i = 0; i < m_Plane.getNumItems(); ++i)
      for (const SUnitPart& part : m_Plane.getPointersToItems()[i]->getParts())
        if (std::strcmp(part.m_ConvexName.getName(), convex) == 0)
          return i;
    return -1;
  }

  // On the item of a named convex at the block's position.
  bool place(const char* convex, const CFGREADER& block, SConnection& connection)
  {
    // The position is read only once an item is found, so false means either an unknown convex or
    // a position that is absent or cannot be converted.
    connection.m_iItem = itemOf(convex);
    return connection.m_iItem >= 0 && position(block, connection);
  }

  bool position(const CFGREADER& block, SConnection& connection)
  {
    double p[3] = {};
    const CFGVARIABLE* v = block.GetVar("Position", 3);
    if (!v)
      return false;
    for (int k = 0; k < 3; ++k)
      p[k] = v->value(k)->D;
    CVector3D out;
    // With no item (−1) the conversion falls back to item 0, while connection.m_iItem itself stays
    // −1.
    if (m_Plane.calcPosition_icsByPosition_acs(std::max(connection.m_iItem, 0), CVector3D(p), out) != RESULT_OK)
      return false;
    out.toArray(connection.m_Position);
    return true;
  }

  void create(int type, const CFGREADER& block, const CSpecification* description, const SConnection& connection,
              const char* name = "")
  {
    SPipelineSystemElement e;
    e.m_iType = type;
    e.m_iNumber = parameter(block);
    e.m_Name.setName(name);
    e.m_pSpecification = description;
    // The element points at locals of the calling handler, which are gone once that handler
    // returns.
    e.m_pConnection = &connection;
    keep(m_pSystem->createElement(e));
  }

  void geometry(const CFGREADER& block, CPipelineSystemBranchSpecification& spec)
  {
    // One dimension serves as both arguments of initGeometry, so a volume is all the block has to
    // give.
    const double d = CMathematics::calcIsometricCylinderDimension(block.GetVarDouble("Volume") * 0.001);
    keep(spec.initGeometry(d, d));
  }

  void tank(const CFGREADER& block)
  {
    CTankSpecification spec;
    SConnection connection;
    // Occurrences count from 1 and the loop ends at the first one that GetVarN does not find; the
    // other numbered lists here are read the same way.
    for (int n = 1; const CFGVARIABLE* v = block.GetVarN("Collision", n); ++n)
      keep(spec.addConvexName(v->text(0)));
    for (const char* key : {"FireRate", "FireImpactProbability"})
      (std::strcmp(key, "FireRate") == 0 ? spec.m_dFireRate : spec.m_dFireImpactProbability) = block.GetVarDouble(key);
    spec.m_iLeakArgIdx = block.GetVarInt("LeakArgIdx", -1);
    spec.m_iFireArgIdx = block.GetVarInt("FireArgIdx", -1);
    // The first convex name decides which item carries the tank, and its ports inherit that item.
    connection.m_iItem = spec.getNumConvexNames() > 0 ? itemOf(spec.getConvexName(0)) : -1;
    if (connection.m_iItem < 0)
      keep(RESULT_FAULT_24);
    // Each row holds a volume and then the x, y, z of its centre in aircraft axes, which is moved
    // into the axes of the tank's item.
    for (int n = 1; const CFGVARIABLE* v = block.GetVarN("Volume_CoG", n); ++n)
    {
      CVector3D at;
      m_Plane.calcPosition_icsByPosition_acs(connection.m_iItem, CVector3D(v->value(1)->D, v->value(2)->D, v->value(3)->D), at);
      keep(spec.addVolumeData({v->value(0)->D, at}));
    }
    // The tank is created before its ports, which refer to it by number.
    create(PIPELINE_TANK, block, &spec, connection, block.GetVarString("Name"));
    // Every child block is taken as a port, whatever its name. A port with parameter 1 inside a
    // tank with parameter 2 gets number 1 and m_iTank 2.
    for (int i = 0; i < block.GetAllBlocks(); ++i)
    {
      const CFGREADER& portBlock = *block.GetBlock(i);
      CTankPortSpecification port;
      SConnection portConnection;
      geometry(portBlock, port);
      port.m_dUnusableQuantity = portBlock.GetVarDouble("UnusableQuantity");
      portConnection.m_iItem = connection.m_iItem;
      portConnection.m_iTank = parameter(block);
      if (!position(portBlock, portConnection))
        keep(RESULT_BAD_INPUT);
      create(PIPELINE_TANK_PORT, portBlock, &port, portConnection);
    }
  }

  void selector(const CFGREADER& block)
  {
    CSelectorSpecification spec;
    SConnection connection;
    spec.m_Controls.m_iCommandID = block.GetVarInt("SelectorsCommandID", -1);
    spec.m_Controls.m_iControlID = block.GetVarInt("ControlID", -1);
    // Each child block is one selector state; its parameter ties the connector list to the control
    // position. A state without Connectors is added with an empty list.
    for (int i = 0; i < block.GetAllBlocks(); ++i)
    {
      const CFGREADER& state = *block.GetBlock(i);
      std::vector<int> connectors;
      if (const CFGVARIABLE* v = state.GetVar("Connectors"))
        for (int k = 0; k < v->valueCount(); ++k)
          connectors.push_back(v->value(k)->I);
      keep(spec.addConnetion(parameter(state), connectors));
      CControlPosition position;
      float values[2] = {};
      state.GetVarFloatVector("ControlPosition", values, 2);
      keep(position.init(values[0], values[1]));
      keep(spec.addControlPosition(parameter(state), position));
    }
    if (!place(block.GetVarString("Collision"), block, connection))
      keep(RESULT_FAULT_24);
    create(PIPELINE_SELECTOR, block, &spec, connection);
  }

  void pump(const CFGREADER& block)
  {
    CElectricPumpSpecification spec;
    SConnection connection;
    geometry(block, spec);
    spec.m_dNominalRPM = block.GetVarDouble("NominalRPM");
    spec.m_Controls.m_iCommandID = block.GetVarInt("PumpsCommandID", -1);
    // The first value of a point is scaled by 0.001 and the second is taken as it stands.
    for (int n = 1; const CFGVARIABLE* v = block.GetVarN("QH_Point", n); ++n)
      keep(spec.m_Curve.addPoint(SInterpolatedCurvePoint{v->value(0)->D * 0.001, v->value(1)->D}));
    if (!place(block.GetVarString("Collision"), block, connection))
      keep(RESULT_FAULT_24);
    // The curve is initialised after its last point is in and before the element is created from
    // it.
    keep(spec.m_Curve.init());
    create(PIPELINE_ELECTRIC_PUMP, block, &spec, connection);
  }

  void enginePort(const CFGREADER& block)
  {
    CValveSpecification spec;
    SConnection connection;
    geometry(block, spec);
    // EngineID counts from 1 while m_Engines counts from 0, so engine 2 takes its item from
    // m_Engines[1]. An ID outside 1 to the engine count falls back to item 0.
    connection.m_iEngine = block.GetVarInt("EngineID", -1);
    connection.m_iItem = connection.m_iEngine >= 1 && connection.m_iEngine <= m_Plane.getEnginesCount()
                           ? m_Plane.getData().m_Engines[std::size_t(connection.m_iEngine - 1)].m_iItem
                           : 0;
    // The result is not kept, so a port without a Position does not fail the build.
    position(block, connection);
    connection.m_iEngineLink = 1;
    create(PIPELINE_ENGINE_FUEL_PORT, block, &spec, connection);
  }

  void quantitySensor(const CFGREADER& block)
  {
    CQuantitySensorSpecification spec;
    SConnection connection;
    const CFGVARIABLE* range = block.GetVar("Range", 3);
    double rate = 1.0;
    // A missing range, a refused range and an unknown unit text all end as RESULT_FAULT_12, and no
    // sensor is created.
    if (!range || spec.setRange(range->value(0)->D, range->value(1)->D) != RESULT_OK ||
        CQuantitySensorSpecification::getUnitsToLitersRate(range->text(2), rate) != RESULT_OK)
      return keep(RESULT_FAULT_12);
    // The factor read is litres per unit and the sensor takes its inverse: a unit worth 4 litres
    // gives 0.25.
    spec.setRate(1.0 / rate);
    connection.m_iTank = block.GetVarInt("TankID", -1);
    for (int n = 1; const CFGVARIABLE* v = block.GetVarN("Indicator", n); ++n)
      connection.m_Indicators.emplace_back(v->value(0)->I, v->value(1)->I);
    create(PIPELINE_QUANTITY_SENSOR, block, &spec, connection);
  }

  void element(const CFGREADER& block, int pass)
  {
    const std::string name = block.GetName();
    // Both branches have type void, so the conditional can be returned from a void function;
    // blocks other than sensors are passed over in this pass.
    if (pass == 2)
      return name == "QUANTITY_SENSOR" ? quantitySensor(block) : void();
    if (name == "TANK")
      tank(block);
    else if (name == "SELECTOR")
      selector(block);
    else if (name == "ELECTRIC_PUMP")
      pump(block);
    else if (name == "ENGINE_FUEL_PORT")
      enginePort(block);
    else if (name != "QUANTITY_SENSOR")
      keep(RESULT_UNKNOWN_BLOCK_OR_VARIABLE);
  }

  // Unlike an unknown block, a variable with an unknown name is ignored without an error.
  void variable(const CFGVARIABLE& v, CPipelineSystemSpecification& description)
  {
    const std::string name = v.Name;
    if (name == "Pipe")
    {
      CPipelineSystemBranchSpecification branch;
      keep(branch.initGeometry(v.value(0)->D, float(v.value(1)->D) * 0.001f));
      // Values 2 to 5 name the two ends, two numbers each. A branch without a positive length
      // makes no pipe.
      if (branch.getLength() > 0.0)
        keep(m_pSystem->createPipe(branch, SPipeInstalation(SPipeConnect(v.value(2)->I, v.value(3)->I),
                                                            SPipeConnect(v.value(4)->I, v.value(5)->I))));
    }
    else if (name == "BingoFuel")
      description.m_dBingoFuel = v.value(0)->D;
    else if (name == "DefaultDensity")
      keep(m_pSystem->initDensity(v.value(0)->D));
    else if (name == "Filling")
    {
      CSystemFillingPoint point;
      // The values are tank and quantity pairs in one flat list; an odd last value is left out, so
      // five values give two pairs.
      for (int k = 0; k + 1 < v.valueCount(); k += 2)
        keep(point.addTankFillingPoint({v.value(k)->I, v.value(k + 1)->D}));
      keep(description.addFillingPoint(point));
    }
  }

  CAeroplane& m_Plane;
  const CFGREADER& m_Block;
  CPipelineSystem* m_pSystem = nullptr;
  RESULT m_Result = RESULT_OK;
};
} // namespace flighttest
