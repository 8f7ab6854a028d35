/*
 * Keeps a stored button byte or axis position together with the reading that users of the value
 * see. The reading is refreshed when the stored value or the source changes, so getValue() costs
 * no conversion. With a source linked, setValue() only passes the value on, and the stored value
 * changes when setStored() is called.
 */
#include "interfaces/input/ControlValue.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

// Fractions are cut and large values held at 255: 2.7 is stored as 2, and 300 as 255.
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

namespace
{
template <class T>
constexpr IControlValue::EKind kindOf()
{
  return std::is_same_v<T, char> ? IControlValue::CVK_BUTTON : IControlValue::CVK_AXIS;
}
} // namespace

template <class T>
ControlValue<T>::ControlValue(T value) : IControlValue(kindOf<T>()), m_Value(value)
{
  takeReading();
}

template <class T>
void ControlValue<T>::linkSource(IControlSource* source)
{
  // The source must be set first, because the reading is taken through it.
  setSource(source);
  takeReading();
}

template <class T>
void ControlValue<T>::setStored(T value)
{
  // The same bits keep their reading: the source reads a value the same while it is linked.
  if (std::memcmp(&value, &m_Value, sizeof value) == 0)
    return;
  m_Value = value;
  takeReading();
}

template <class T>
void ControlValue<T>::setValue(double value)
{
  if (getSource())
    getSource()->setValue(float(value));
  else
  {
    store(m_Value, value);
    takeReading();
  }
}

template <class T>
void ControlValue<T>::takeReading()
{
  // Through a source the value is narrowed to float before conversion; without one an axis keeps
  // its full double precision.
  m_dRead = getSource() ? getSource()->convert(storedOf(m_Value)) : plainOf(m_Value);
}

// The template bodies are in this file, so a further value type needs its own instantiation here.
template class ControlValue<char>;
template class ControlValue<double>;

namespace
{
template <class T>
const ControlValue<T>* controlValueOf(const IControlValue* value)
{
  return value && value->getKind() == kindOf<T>() ? static_cast<const ControlValue<T>*>(value) : nullptr;
}
} // namespace

bool isDown(const IControlValue* value)
{
  // For the byte 0x88 the mask 0x38 leaves 0x08, one press, so this is true.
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
