#pragma once
// Descriptions of the pipeline's sensors and of the filters that smooth their output. A sensor
// keeps its range in its configured unit and the factor from the library's unit (pascals, m³/s,
// litres) into that unit. Unit lookups answer RESULT_OK or, for a unit they do not know,
// RESULT_BAD_INPUT without a report (the builder reports).
#include "interfaces/flightmodel/PipelineDescriptions.h"

namespace TVK
{
enum EFilterType : int
{
  FILTER_NONE = 0,
  FILTER_LINEAR = 1,
  FILTER_APERIODIC = 2,
  FILTER_SECOND_ORDER = 3,
};

class CFilterSpecification
{
public:
  virtual ~CFilterSpecification() = default;
  // "NONE", "LINEAR", "APERIODIC", "SECOND_ORDER"; false for anything else.
  static bool parseType(const char* text, int& type);
  // "Unknown" for a type outside the four.
  static const char* getFilterTypeName(int type);
  virtual int getType() const { return FILTER_NONE; }
  virtual std::unique_ptr<CFilterSpecification> clone() const { return std::make_unique<CFilterSpecification>(*this); }
};

class CLinearFilterSpecification : public CFilterSpecification
{
public:
  int getType() const override { return FILTER_LINEAR; }
  std::unique_ptr<CFilterSpecification> clone() const override { return std::make_unique<CLinearFilterSpecification>(*this); }
  double m_dTimeConstant = 0.0;
};

class CAperiodicFilterSpecification : public CFilterSpecification
{
public:
  int getType() const override { return FILTER_APERIODIC; }
  std::unique_ptr<CFilterSpecification> clone() const override
  {
    return std::make_unique<CAperiodicFilterSpecification>(*this);
  }
  double m_dResponseTime = 0.0;
  double m_dOutPrecision = 0.0;
};

class CSecondOrderFilterSpecification : public CAperiodicFilterSpecification
{
public:
  int getType() const override { return FILTER_SECOND_ORDER; }
  std::unique_ptr<CFilterSpecification> clone() const override
  {
    return std::make_unique<CSecondOrderFilterSpecification>(*this);
  }
  double m_dTimePrecision = 0.0;
  int m_iMaxIterations = 0;
};

// The filters a sensor's output passes, in the order they were given.
class CProtectedFilterSpecification
{
public:
  CProtectedFilterSpecification() = default;
  CProtectedFilterSpecification(const CProtectedFilterSpecification& other);
  CProtectedFilterSpecification& operator=(const CProtectedFilterSpecification& other);
  RESULT initFilterSpecification(const CFilterSpecification& filter);
  int getNumFilters() const { return int(m_Filters.size()); }
  const CFilterSpecification* getFilter(int i) const;

private:
  std::vector<std::unique_ptr<CFilterSpecification>> m_Filters;
};

// A sensor's measuring range in its configured unit.
class CSensorSpecification
{
public:
  // RESULT_BAD_INPUT for a non-finite end or an upper end not above the lower.
  RESULT setRange(double lower, double upper);
  double getLower() const { return m_dLower; }
  double getUpper() const { return m_dUpper; }
  // Library unit × this = configured unit.
  void setRate(double rate) { m_dRate = rate; }
  double getRate() const { return m_dRate; }
  CProtectedFilterSpecification& getFilterSpecification() { return m_Filter; }
  const CProtectedFilterSpecification& getFilterSpecification() const { return m_Filter; }

private:
  double m_dLower = 0.0, m_dUpper = 1.0, m_dRate = 1.0;
  CProtectedFilterSpecification m_Filter;
};

enum EPressureType : int
{
  PRESSURE_ABSOLUTE = 0,
  PRESSURE_GAUGE = 1,
  PRESSURE_DIFFERENTIAL = 2,
};

class CPressureSensorSpecification : public TSpecification<CPressureSensorSpecification>, public CSensorSpecification
{
public:
  // "Pa", "kPa", "bar", "atm", "at" (kgf/cm²), "psi", "mmHg".
  static RESULT getUnitsToPascalsRate(const char* unit, double& rate);
  // "ABSOLUTE", "GAUGE", "DIFFERENTIAL".
  static bool parseType(const char* text, int& type);
  int m_iType = PRESSURE_GAUGE;
};

class CFlowSensorSpecification : public TSpecification<CFlowSensorSpecification>, public CSensorSpecification
{
public:
  // "m3/s", "l/s", "l/min", "l/h", "gal/min", "gal/h" (US gallons).
  static RESULT getUnitsToCubMetersPerSecondRate(const char* unit, double& rate);
};

class CQuantitySensorSpecification : public TSpecification<CQuantitySensorSpecification>, public CSensorSpecification
{
public:
  // "l", "m3", "gal" (US), "imp.gal".
  static RESULT getUnitsToLitersRate(const char* unit, double& rate);
  // RESULT_BAD_INPUT for a zero or non-finite direction; kept unit length.
  RESULT setMeasuringDirection(const CVector3D& direction);
  const CVector3D& getMeasuringDirection() const { return m_Direction; }

private:
  CVector3D m_Direction{0.0, -1.0, 0.0};
};

struct STankFillingPoint
{
  int m_iTank = 0;
  double m_dValue = 0.0;
};

// One way to fill the aircraft: how much of its quantity each tank gets.
class CSystemFillingPoint
{
public:
  // RESULT_BAD_INPUT for a negative tank, a value outside 0..1 or a tank given twice.
  RESULT addTankFillingPoint(const STankFillingPoint& point);
  const std::vector<STankFillingPoint>& getPoints() const { return m_Points; }

private:
  std::vector<STankFillingPoint> m_Points;
};

class CPipelineSystemSpecification : public TSpecification<CPipelineSystemSpecification>
{
public:
  // Litres below which the pilot is warned.
  double m_dBingoFuel = 0.0;
  RESULT addFillingPoint(const CSystemFillingPoint& point);
  const std::vector<CSystemFillingPoint>& getFillingPoints() const { return m_FillingPoints; }

private:
  std::vector<CSystemFillingPoint> m_FillingPoints;
};
} // namespace TVK
