#include "interfaces/flightmodel/CockpitInstruments.h"

#include "interfaces/flightmodel/CockpitIndicators.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace TVK
{
namespace
{
bool inRange(int value, int first, int last, const char* method, const char* what)
{
  if (value >= first && value <= last)
    return true;
  CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method, "%s is out of range: [%i...%i]!\n%s = %i", what,
                           first, last, what, value);
  return false;
}
} // namespace

CCockpitElement::CCockpitElement(int type, int id, const SCockpitElementSpecification& description,
                                 const std::string& up, const std::string& down, double returnTime)
  : m_iType(type), m_iID(id), m_sName(description.m_sName), m_iArgument(description.m_iArgument),
    m_sCommandUp(up), m_sCommandDown(down), m_dReturnTime(std::max(0.0, returnTime)),
    m_dValue(type != COCKPIT_ELEMENT_RETURN_LEVER && description.m_bOn ? 1.0 : 0.0)
{
}

RESULT CCockpitElement::switchCommand()
{
  if (m_iType != COCKPIT_ELEMENT_TOGGLE)
    return RESULT_NOTHING_TO_DO;
  m_dValue = m_dValue > 0.5 ? 0.0 : 1.0;
  return RESULT_OK;
}

RESULT CCockpitElement::setPosition(double value)
{
  if (m_iType == COCKPIT_ELEMENT_TOGGLE || !std::isfinite(value))
    return RESULT_NOTHING_TO_DO;
  m_dValue = std::clamp(value, m_iType == COCKPIT_ELEMENT_RETURN_LEVER ? -1.0 : 0.0, 1.0);
  return RESULT_OK;
}

void CCockpitElement::simulate(double dt)
{
  if (m_iType != COCKPIT_ELEMENT_RETURN_LEVER || m_dValue == 0.0)
    return;
  const double step = m_dReturnTime > 0.0 ? dt / m_dReturnTime : 1.0;
  m_dValue = m_dValue > 0.0 ? std::max(0.0, m_dValue - step) : std::min(0.0, m_dValue + step);
}

RESULT CRadioReceiver::setSide(int side)
{
  if (!inRange(side, 1, 2, "TVK::CRadioReceiver::setSide", "side"))
    return RESULT_OUT_OF_RANGE;
  m_iSide = side;
  return RESULT_OK;
}

RESULT CRadioReceiver::setSelector(int selector)
{
  if (!inRange(selector, SELECTOR_FIRST, SELECTOR_LAST, "TVK::CRadioReceiver::setSelector", "selector"))
    return RESULT_OUT_OF_RANGE;
  m_iSelector = selector;
  return RESULT_OK;
}

void CRadioReceiver::setRadioReceiverVolumeControl(double volume)
{
  if (std::isfinite(volume))
    m_dVolume = std::clamp(volume, 0.0, 1.0);
}

RESULT CCockpitInstruments::createElement(const SCockpitElement& element)
{
  const char* method = "TVK::CCockpitInstruments::createElement";
  const SCockpitElementSpecification* spec = element.m_pSpecification;
  if (!spec)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, method,
                                    "The pointer to the Description of the Element %i is NULL!", element.m_iID);
  if (getPointerToElement(element.m_iID))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, method,
                                    "Element %i already exists!\nName: \"%s\"", element.m_iID, spec->m_sName.c_str());
  std::unique_ptr<CCockpitElement> made;
  if (const auto* toggle = dynamic_cast<const SToggleSpecification*>(spec); toggle && element.m_iType == COCKPIT_ELEMENT_TOGGLE)
    made = std::make_unique<CCockpitElement>(element.m_iType, element.m_iID, *spec, toggle->m_sCommand, "", 0.0);
  else if (const auto* lever = dynamic_cast<const SLeverSpecification*>(spec); lever && element.m_iType == COCKPIT_ELEMENT_LEVER)
    made = std::make_unique<CCockpitElement>(element.m_iType, element.m_iID, *spec, lever->m_sCommand, "", 0.0);
  else if (const auto* back = dynamic_cast<const SReturnLeverSpecification*>(spec);
           back && element.m_iType == COCKPIT_ELEMENT_RETURN_LEVER)
    made = std::make_unique<CCockpitElement>(element.m_iType, element.m_iID, *spec, back->m_sCommandUp,
                                             back->m_sCommandDown, back->m_fReturnTime);
  else if (element.m_iType == COCKPIT_ELEMENT_INSTRUMENT && typeid(*spec) == typeid(SCockpitElementSpecification))
    made = std::make_unique<CCockpitInstrument>(element.m_iType, element.m_iID, *spec, "", "", 0.0);
  if (!made)
    return CDebugInfo::errorMessage(RESULT_TYPE_NOT_RECOGNISED, 1, 1, __LINE__, method,
                                    "Element type %i is not recognised for its description!\nName: \"%s\"",
                                    element.m_iType, spec->m_sName.c_str());
  m_Elements.push_back(std::move(made));
  return RESULT_OK;
}

CCockpitElement* CCockpitInstruments::getPointerToElement(int id)
{
  for (const auto& e : m_Elements)
    if (e->getID() == id)
      return e.get();
  return nullptr;
}

void CCockpitInstruments::simulate(double dt)
{
  for (const auto& e : m_Elements)
    e->simulate(dt);
}

RESULT CCockpitInstruments::signal(int number)
{
  if (!inRange(number, 0, MAX_SIGNALS - 1, "TVK::CCockpitInstruments::signal", "signal"))
    return RESULT_OUT_OF_RANGE;
  m_uSignals |= 1u << number;
  return RESULT_OK;
}

bool CCockpitInstruments::isSignal(int number) const
{
  return number >= 0 && number < MAX_SIGNALS && (m_uSignals >> number & 1u) != 0;
}

bool CCockpitInstruments::fuelNeedToRefresh()
{
  return std::exchange(m_bFuelNeedToRefresh, false);
}

RESULT CCockpitInstruments::switchEngineIgnitionCommand(int engine)
{
  if (!inRange(engine, 1, MAX_ENGINES, "TVK::CCockpitInstruments::switchEngineIgnitionCommand", "engine"))
    return RESULT_OUT_OF_RANGE;
  m_Ignition[engine - 1] = !m_Ignition[engine - 1];
  return RESULT_OK;
}

double CCockpitInstruments::getEngineIgnitionSwitchPosition(int engine) const
{
  return engine >= 1 && engine <= MAX_ENGINES && m_Ignition[engine - 1] ? 1.0 : 0.0;
}

void CCockpitInstruments::setGunsightDistanceSignal(double value)
{
  if (std::isfinite(value))
    m_dGunsightDistance = std::clamp(value, -1.0, 1.0);
}

void CCockpitInstruments::setGunsightBaseSignal(double value)
{
  if (std::isfinite(value))
    m_dGunsightBase = std::clamp(value, -1.0, 1.0);
}

void CCockpitInstruments::setGunsightAngleSignal(double value)
{
  if (std::isfinite(value))
    m_dGunsightAngle = std::clamp(value, -1.0, 1.0);
}

RESULT CCockpitInstruments::setGunIndicator(int gun, const SGunIndicator& indicator)
{
  if (!inRange(gun, 0, MAX_GUNS - 1, "TVK::CCockpitInstruments::setGunIndicator", "gun"))
    return RESULT_OUT_OF_RANGE;
  m_Guns[gun] = indicator;
  m_Guns[gun].m_iRounds = std::max(0, indicator.m_iRounds);
  return RESULT_OK;
}

const CCockpitInstruments::SGunIndicator* CCockpitInstruments::getGunIndicator(int gun) const
{
  return gun >= 0 && gun < MAX_GUNS ? &m_Guns[gun] : nullptr;
}

void CCockpitInstruments::setGunsCount(int count)
{
  m_iGuns = std::clamp(count, 0, MAX_GUNS);
}

void CCockpitInstruments::setDeviceFlag(int flag, bool on)
{
  if (flag >= 0 && flag < DEVICE_FLAGS)
    m_DeviceFlags[flag] = on;
}

bool CCockpitInstruments::getDeviceFlag(int flag) const
{
  return flag >= 0 && flag < DEVICE_FLAGS && m_DeviceFlags[flag];
}
} // namespace TVK
