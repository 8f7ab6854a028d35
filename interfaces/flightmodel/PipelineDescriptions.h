#pragma once
// What the aircraft's fuel-system builder hands the pipeline fuel system, one description per
// element: each stores what it is given and answers it back, refusing values it cannot hold (a
// non-positive geometry, an unknown text or unit) so the builder's fault paths run. Volumes are
// litres, lengths metres, pressures pascals.
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/Vector3D.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TVK
{
class CSpecification
{
public:
  virtual ~CSpecification() = default;
  // Takes what an object needs of a description; reset starts it from scratch.
  virtual RESULT init(const CSpecification* description, bool reset);
  virtual std::unique_ptr<CSpecification> clone() const = 0;
};

template <class T>
class TSpecification : public CSpecification
{
public:
  std::unique_ptr<CSpecification> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

// Two numbers that select a state of a control (a lever's position and its second axis).
class CControlPosition
{
public:
  // RESULT_BAD_INPUT for a non-finite value.
  RESULT init(double first, double second);
  double getFirst() const { return m_dFirst; }
  double getSecond() const { return m_dSecond; }

private:
  double m_dFirst = 0.0, m_dSecond = 0.0;
};

// A pipe, or the pipe-like body of an element: its length and inner diameter, metres.
class CPipelineSystemBranchSpecification : public TSpecification<CPipelineSystemBranchSpecification>
{
public:
  // RESULT_BAD_INPUT unless both are finite and above 0.
  RESULT initGeometry(double length, double diameter);
  double getLength() const { return m_dLength; }
  double getDiameter() const { return m_dDiameter; }
  // Litres.
  double getVolume() const;

private:
  double m_dLength = 0.0, m_dDiameter = 0.0;
};

// One end of a pipe: an element by its number, and the connector of that element.
struct SPipeConnect
{
  SPipeConnect() = default;
  SPipeConnect(int element, int connector) : m_iElement(element), m_iConnector(connector) {}
  int m_iElement = 0;
  int m_iConnector = 0;
};

struct SPipeInstalation
{
  SPipeInstalation(const SPipeConnect& first, const SPipeConnect& second) : m_First(first), m_Second(second) {}
  SPipeConnect m_First, m_Second;
};

enum EFlowLimit : int
{
  // Both ways, first connector to second only, second to first only.
  FLOW_LIMIT_NONE = 0,
  FLOW_LIMIT_FORWARD = 1,
  FLOW_LIMIT_BACKWARD = 2,
};

class CValveSpecification : public CPipelineSystemBranchSpecification
{
public:
  // "NONE", "FORWARD" or "BACKWARD"; false for anything else.
  static bool parseLimit(const char* text, int& limit);
  std::unique_ptr<CSpecification> clone() const override { return std::make_unique<CValveSpecification>(*this); }
  void setLimit(int limit) { m_iLimit = limit; }
  int getLimit() const { return m_iLimit; }
  // The pressure the valve opens at, pascals.
  void setPressure(double pascals) { m_dPressure = pascals; }
  double getPressure() const { return m_dPressure; }

private:
  int m_iLimit = FLOW_LIMIT_NONE;
  double m_dPressure = 0.0;
};

// The controls an element answers to: command and control numbers and control positions.
struct SElementControls
{
  int m_iCommandID = -1;
  int m_iControlID = -1;
  std::vector<CControlPosition> m_Positions;
};

class CTapSpecification : public CValveSpecification
{
public:
  std::unique_ptr<CSpecification> clone() const override { return std::make_unique<CTapSpecification>(*this); }
  double m_dTimeOpen = 0.0, m_dTimeClose = 0.0;
  SElementControls m_Controls;
  void addControlPosition(const CControlPosition& position) { m_Controls.m_Positions.push_back(position); }
};

class CSelectorSpecification : public TSpecification<CSelectorSpecification>
{
public:
  struct SState
  {
    // Lists of connectors the state joins.
    std::vector<std::vector<int>> m_Connections;
    CControlPosition m_Position;
    bool m_bPositioned = false;
  };
  // RESULT_BAD_INPUT for a negative state or connector.
  RESULT addConnetion(int state, const std::vector<int>& connectors);
  RESULT addControlPosition(int state, const CControlPosition& position);
  const std::map<int, SState>& getStates() const { return m_States; }
  SElementControls m_Controls;

private:
  std::map<int, SState> m_States;
};

class CElectricPumpSpecification : public CValveSpecification
{
public:
  std::unique_ptr<CSpecification> clone() const override { return std::make_unique<CElectricPumpSpecification>(*this); }
  void addControlPosition(const CControlPosition& position) { m_Controls.m_Positions.push_back(position); }
  double m_dTimeOn = 0.0, m_dTimeOff = 0.0, m_dNominalRPM = 0.0;
  SElementControls m_Controls;
  // Flow, m³/s, against head.
  CLinearInterpolatedCurve m_Curve;
};

class CMotorPumpSpecification : public CValveSpecification
{
public:
  std::unique_ptr<CSpecification> clone() const override { return std::make_unique<CMotorPumpSpecification>(*this); }
  double m_dGearRate = 1.0, m_dNominalRPM = 0.0;
  CLinearInterpolatedCurve m_Curve;
};

enum EOutPortType : int
{
  OUT_PORT_ATMOSPHERE = 0,
  OUT_PORT_PITOT = 1,
  OUT_PORT_ENGINE = 2,
};

class COutPortSpecification : public CPipelineSystemBranchSpecification
{
public:
  // "ATMOSPHERE", "PITOT" or "ENGINE"; false for anything else.
  static bool parseType(const char* text, int& type);
  std::unique_ptr<CSpecification> clone() const override { return std::make_unique<COutPortSpecification>(*this); }
  int m_iType = OUT_PORT_ATMOSPHERE;
};

struct STankVolumeData
{
  // Litres, and the fuel's centre of gravity at that filling in the tank item's frame.
  double m_dVolume = 0.0;
  CVector3D m_CenterOfGravity;
};

class CTankSpecification : public TSpecification<CTankSpecification>
{
public:
  // RESULT_BAD_INPUT for an empty name or one already given.
  RESULT addConvexName(const char* name);
  int getNumConvexNames() const { return int(m_ConvexNames.size()); }
  // Null out of range.
  const char* getConvexName(int i) const;
  // RESULT_BAD_INPUT for a volume that is not positive or not above the last one.
  RESULT addVolumeData(const STankVolumeData& data);
  const std::vector<STankVolumeData>& getVolumeData() const { return m_Volumes; }
  // Litres: the largest volume given.
  double getCapacity() const { return m_Volumes.empty() ? 0.0 : m_Volumes.back().m_dVolume; }
  void addControlPosition(const CControlPosition& position) { m_Controls.m_Positions.push_back(position); }
  // A tank with a drop command can be dropped.
  bool isDroppable() const { return m_iDropCommandID >= 0; }

  bool m_bInletPoint = false;
  int m_DockingStations[2] = {-1, -1};
  int m_iDropCommandID = -1;
  SElementControls m_Controls;
  double m_dProtector = 0.0;
  // Fire: how fast it burns (litres a second at full fire), the g-load of an impact that sets it
  // burning and that chance, and whether its fire reaches the cockpit.
  double m_dFireRate = 0.0;
  double m_dFireImpactGLoad = 0.0;
  double m_dFireImpactProbability = 0.0;
  bool m_bFireInCockpit = false;
  int m_iLeakArgIdx = -1;
  int m_iFireArgIdx = -1;

private:
  std::vector<std::string> m_ConvexNames;
  std::vector<STankVolumeData> m_Volumes;
};

class CTankPortSpecification : public CValveSpecification
{
public:
  std::unique_ptr<CSpecification> clone() const override { return std::make_unique<CTankPortSpecification>(*this); }
  // Litres the port cannot draw, and below which it no longer draws at its full flow.
  double m_dUnusableQuantity = 0.0;
  double m_dFullFlowQuantity = 0.0;
};
} // namespace TVK
