#include "interfaces/flightmodel/CockpitIndicators.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
RESULT CCockpitIndicator::init(const CSpecification* description, bool)
{
  const bool fits = m_iType == COCKPIT_INDICATOR_LAMP ? dynamic_cast<const CLampSpecification*>(description) != nullptr
                                                      : dynamic_cast<const CLinearIndicatorSpecification*>(description) != nullptr;
  if (!fits)
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CCockpitIndicator::init",
                                    "The description does not fit the indicator type %i!\nIndicator #%i", m_iType, m_iID);
  m_pSpecification = description->clone();
  return RESULT_OK;
}

int CCockpitIndicator::getDrawArgument() const
{
  if (const auto* lamp = dynamic_cast<const CLampSpecification*>(m_pSpecification.get()))
    return lamp->m_iDrawArgument;
  if (const auto* linear = dynamic_cast<const CLinearIndicatorSpecification*>(m_pSpecification.get()))
    return linear->m_iDrawArgument;
  return -1;
}

void CCockpitIndicator::setInput(double input)
{
  if (!std::isfinite(input))
    return;
  if (const auto* lamp = dynamic_cast<const CLampSpecification*>(m_pSpecification.get()))
    m_dValue = input >= lamp->m_dLower && input <= lamp->m_dUpper ? 1.0 : 0.0;
  else if (const auto* linear = dynamic_cast<const CLinearIndicatorSpecification*>(m_pSpecification.get());
           linear && linear->m_dUpper != linear->m_dLower)
    m_dValue = std::clamp((input - linear->m_dLower) / (linear->m_dUpper - linear->m_dLower), 0.0, 1.0);
}

RESULT CCockpitInstrument::createIndicator(int id, int type)
{
  constexpr const char* METHOD = "TVK::CCockpitInstrument::createIndicator";
  if (type != COCKPIT_INDICATOR_LAMP && type != COCKPIT_INDICATOR_LINEAR)
    return CDebugInfo::errorMessage(RESULT_TYPE_NOT_RECOGNISED, 1, 1, __LINE__, METHOD,
                                    "Indicator type %i is not recognised!\nIndicator #%i", type, id);
  if (getPointerToIndicatorByID(id))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                    "Indicator %i already exists!\nInstrument: \"%s\"", id, getName().c_str());
  m_Indicators.push_back(std::make_unique<CCockpitIndicator>(id, type));
  return RESULT_OK;
}

CCockpitIndicator* CCockpitInstrument::getPointerToIndicatorByID(int id)
{
  for (const auto& indicator : m_Indicators)
    if (indicator->getID() == id)
      return indicator.get();
  return nullptr;
}
} // namespace TVK
