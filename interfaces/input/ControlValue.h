#pragma once
// Control value objects: what a controller keeps in its control slots. A value may carry a linked
// source (a registered control of an input buffer, or an AI's own source); readers then see the
// stored value through the source's reading (its response curve), and writes go to the source.
#include <cstdint>

namespace inputinterface
{
// The record that a value object's set and get carry; all zero is neutral (button up, axis 0).
struct SControlData
{
  double m_dValue = 0.0;      // axis position, or non-zero while a button is held
  std::int32_t m_iState = 0;  // a button's state byte after the last update
  std::int32_t m_iReserved = 0;
};
static_assert(sizeof(SControlData) == 16, "control values carry 16 bytes");

// Button state byte: down now, down at the start of the step, presses and releases in the step.
enum : std::uint8_t
{
  BS_DOWN = 0x80,
  BS_WAS_DOWN = 0x40,
  BS_PRESSES = 0x38,
  BS_RELEASES = 0x07,
};

class IControlSource
{
public:
  virtual void setData(const SControlData& data) = 0;
  virtual const SControlData* getData() const = 0;
  // What a reader sees of a stored value: the same for the same value as long as the source is
  // linked (values keep the reading of their stored value).
  virtual double convert(float stored) const = 0;
  virtual void setValue(float value) = 0;
  // A numbered parameter for the source's own use.
  virtual void setParam(int param, int value) = 0;

protected:
  ~IControlSource() = default;
};

class IControlValue
{
public:
  // What a value object is: readers ask this many times a step, cheaper than a type check.
  enum EKind : std::uint8_t
  {
    CVK_OTHER,
    CVK_BUTTON,
    CVK_AXIS,
  };

  IControlValue() = default;
  virtual ~IControlValue() = default;

  IControlSource* getSource() const { return m_pSource; }
  EKind getKind() const { return m_Kind; }

  // Both go to the linked source; without one, set does nothing and get gives null.
  void set(const SControlData& data);
  const SControlData* get() const;

protected:
  explicit IControlValue(EKind kind) : m_Kind(kind) {}
  void setSource(IControlSource* source) { m_pSource = source; }

private:
  IControlSource* m_pSource = nullptr;
  const EKind m_Kind = CVK_OTHER;
};

// A button (char: the state byte) or an axis (double).
template <class T>
class ControlValue : public IControlValue
{
public:
  explicit ControlValue(T value = T());

  void linkSource(IControlSource* source);
  T getStored() const { return m_Value; }
  void setStored(T value);
  // With a source the value goes to it and the stored one stays; without one it is stored.
  void setValue(double value);
  // The stored value, through the source's reading when one is linked.
  double getValue() const { return m_dRead; }

private:
  // Read far more often than written: the reading is taken when the value or source changes.
  void takeReading();

  T m_Value;
  double m_dRead = 0.0;
};

// Null, or not a button: false.
bool isDown(const IControlValue* value);     // went down in the step
bool isUp(const IControlValue* value);       // went up in the step
bool isPressed(const IControlValue* value);  // held now

// A button's state byte as readers see it (0 for null or an axis).
inline std::uint8_t getButtonState(const IControlValue* value);
// An axis value through its response curve (0 for null or a button).
inline double getCurvedAxisValue(const IControlValue* value);

extern template class ControlValue<char>;
extern template class ControlValue<double>;

// Inline: aircraft read dozens of buttons a step.
std::uint8_t getButtonState(const IControlValue* value)
{
  const double state = value && value->getKind() == IControlValue::CVK_BUTTON
                         ? static_cast<const ControlValue<char>*>(value)->getValue()
                         : 0.0;
  // A curve may give any float: only what fits a byte is a state.
  return state > 0.0 && state < 256.0 ? std::uint8_t(state) : 0;
}

double getCurvedAxisValue(const IControlValue* value)
{
  const bool axis = value && value->getKind() == IControlValue::CVK_AXIS;
  return axis ? static_cast<const ControlValue<double>*>(value)->getValue() : 0.0;
}
} // namespace inputinterface
