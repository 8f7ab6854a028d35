#pragma once
// An instrument of the cockpit and its indicators: lamps that light while their input lies within
// a band, and linear indicators that turn their input within a range into a draw argument's
// position 0..1. The aircraft's sensors set the inputs; the needles themselves are the client's.
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/SensorDescriptions.h"

namespace TVK
{
enum ECockpitIndicatorType : int
{
  COCKPIT_INDICATOR_LAMP = 0,
  COCKPIT_INDICATOR_LINEAR = 1,
};

// A lamp lit while the input lies within lower..upper; its draw argument.
class CLampSpecification : public TSpecification<CLampSpecification>
{
public:
  double m_dLower = 0.0;
  double m_dUpper = 0.0;
  int m_iDrawArgument = -1;
};

// Input lower..upper shown as 0..1 on the draw argument; electric ones need the aircraft's power.
class CLinearIndicatorSpecification : public TSpecification<CLinearIndicatorSpecification>
{
public:
  double m_dLower = 0.0;
  double m_dUpper = 1.0;
  int m_iDrawArgument = -1;
  bool m_bElectric = false;
  CProtectedFilterSpecification& getFilterSpecification() { return m_Filter; }
  const CProtectedFilterSpecification& getFilterSpecification() const { return m_Filter; }

private:
  CProtectedFilterSpecification m_Filter;
};

class CCockpitIndicator : public TSpecification<CCockpitIndicator>
{
public:
  CCockpitIndicator(int id, int type) : m_iID(id), m_iType(type) {}
  int getID() const { return m_iID; }
  int getType() const { return m_iType; }
  // A lamp takes a lamp description, a linear indicator a linear one; anything else is refused.
  RESULT init(const CSpecification* description, bool reset) override;
  const CSpecification* getSpecification() const { return m_pSpecification.get(); }
  int getDrawArgument() const;
  void setInput(double input);
  // Lamp 0 or 1, linear indicator 0..1.
  double getValue() const { return m_dValue; }

private:
  int m_iID;
  int m_iType;
  std::shared_ptr<const CSpecification> m_pSpecification;
  double m_dValue = 0.0;
};

class CCockpitInstrument : public CCockpitElement
{
public:
  using CCockpitElement::CCockpitElement;
  // A lamp or linear indicator with a number not taken on this instrument.
  RESULT createIndicator(int id, int type);
  CCockpitIndicator* getPointerToIndicatorByID(int id);
  int getIndicatorsCount() const { return int(m_Indicators.size()); }

private:
  std::vector<std::unique_ptr<CCockpitIndicator>> m_Indicators;
};
} // namespace TVK
