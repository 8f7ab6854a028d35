#include "interfaces/input/ControlValue.h"

#include <algorithm>
#include <typeinfo>

namespace inputinterface
{
namespace
{
// The byte as an unsigned number: 0x88 is 136, never -120.
float storedOf(char value)
{
  return float(std::uint8_t(value));
}

float storedOf(double value)
{
  return float(value);
}

double plainOf(char value)
{
  return double(std::uint8_t(value));
}

double plainOf(double value)
{
  return value;
}

void store(char& target, double value)
{
  // NaN and negatives give 0.
  target = char(std::uint8_t(value > 0.0 ? std::min(value, 255.0) : 0.0));
}

void store(double& target, double value)
{
  target = value;
}
} // namespace

void IControlValue::set(const SControlData& data)
{
  if (m_pSource)
    m_pSource->setData(data);
}

const SControlData* IControlValue::get() const
{
  return m_pSource ? m_pSource->getData() : nullptr;
}

template <class T>
void ControlValue<T>::setValue(double value)
{
  if (getSource())
    getSource()->setValue(float(value));
  else
    store(m_Value, value);
}

template <class T>
double ControlValue<T>::getValue() const
{
  return getSource() ? getSource()->convert(storedOf(m_Value)) : plainOf(m_Value);
}

template class ControlValue<char>;
template class ControlValue<double>;

namespace
{
template <class T>
const ControlValue<T>* controlValueOf(const IControlValue* value)
{
  // Value objects are nearly always exactly the class: a type comparison is cheaper than the cast
  // that aircraft read their controls with many times a step.
  if (!value)
    return nullptr;
  if (typeid(*value) == typeid(ControlValue<T>))
    return static_cast<const ControlValue<T>*>(value);
  return dynamic_cast<const ControlValue<T>*>(value);
}
} // namespace

std::uint8_t getButtonState(const IControlValue* value)
{
  auto* button = controlValueOf<char>(value);
  // A curve may give any float: only what fits a byte is a state.
  double state = button ? button->getValue() : 0.0;
  return state > 0.0 && state < 256.0 ? std::uint8_t(state) : 0;
}

double getCurvedAxisValue(const IControlValue* value)
{
  auto* axis = controlValueOf<double>(value);
  return axis ? axis->getValue() : 0.0;
}

bool isDown(const IControlValue* value)
{
  return (getButtonState(value) & BS_PRESSES) != 0;
}

bool isUp(const IControlValue* value)
{
  return (getButtonState(value) & BS_RELEASES) != 0;
}

bool isPressed(const IControlValue* value)
{
  return (getButtonState(value) & BS_DOWN) != 0;
}
} // namespace inputinterface
