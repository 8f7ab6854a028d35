#include "interfaces/input/ControlValue.h"

#include <algorithm>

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

std::uint8_t getButtonState(const IControlValue* value)
{
  auto* button = dynamic_cast<const ControlValue<char>*>(value);
  // A curve may give any float: only what fits a byte is a state.
  double state = button ? button->getValue() : 0.0;
  return state > 0.0 && state < 256.0 ? std::uint8_t(state) : 0;
}

double getCurvedAxisValue(const IControlValue* value)
{
  auto* axis = dynamic_cast<const ControlValue<double>*>(value);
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
