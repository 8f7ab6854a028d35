/*
 * Registers named controls, counts their registrations and turns what is written to them into the
 * values that controllers read. Each control is the linked source of its own value objects, so a
 * write to a value comes back to the control, which then updates the stored value: an axis at
 * once, a button at the next update(). Failed registrations leave the control map unchanged and go
 * through fail(), which keeps the reason.
 */
#include "interfaces/input/InputBuffer.h"

#include "interfaces/input/ResponseCurve.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cmath>

namespace inputinterface
{
namespace
{
// Counts of the state byte hold 0..7.
constexpr int MAX_EVENTS = 7;

// Null gives an empty string, which matches no control because regControl() refuses empty names.
// Only A to Z are folded, whatever the locale.
std::string lowered(const char* text)
{
  std::string result = text ? text : "";
  for (char& c : result)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return result;
}

// Configuration texts may write paths with '\\'.
std::string slashed(const char* path)
{
  std::string result = path;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool isKnownKind(int kind)
{
  return kind == ICK_AXIS || kind == ICK_BUTTON || kind == ICK_RELATIVE_AXIS || kind == ICK_UNIPOLAR_AXIS ||
         kind == ICK_TURRET_AXIS || kind == ICK_GOPRO_AXIS;
}
} // namespace

// Holds both a button and an axis value, but getValue() hands out only the one that fits the kind.
class InputBuffer::Control final : public IControl, public IControlSource
{
public:
  Control(int kind, const char* name, std::string curveFile, std::string curveKey, std::unique_ptr<ResponseCurve> curve)
    : m_iKind(kind), m_sName(name), m_sCurveFile(std::move(curveFile)), m_sCurveKey(std::move(curveKey)),
      m_pCurve(std::move(curve))
  {
    // Linking takes a reading through convert() at once, so the curve must already be in place; a
    // curve that does not give 0 at 0 shows from the start.
    m_Button.linkSource(this);
    m_Axis.linkSource(this);
  }

  IControlValue* getValue() override
  {
    return m_iKind == ICK_BUTTON ? static_cast<IControlValue*>(&m_Button) : &m_Axis;
  }
  const std::string& getName() const override { return m_sName; }
  int getKind() const override { return m_iKind; }
  const std::string& getCurveFile() const override { return m_sCurveFile; }

  void setData(const SControlData& data) override { write(data.m_dValue); }
  const SControlData* getData() const override { return &m_Data; }
  double convert(float stored) const override { return m_pCurve ? m_pCurve->evaluate(stored) : stored; }
  void setValue(float value) override { write(value); }
  // A server's controls have no device that would take a parameter.
  void setParam(int, int) override {}

  void update()
  {
    if (m_iKind == ICK_BUTTON)
    {
      // A button that was up, was pressed once and is still held gives 0x80 | 1 << 3 = 0x88; the
      // next update without a change gives 0x80 | 0x40 = 0xC0.
      int state = (m_bDown ? BS_DOWN : 0) | (m_bWasDown ? BS_WAS_DOWN : 0) | (m_iPresses << 3) | m_iReleases;
      m_Button.setStored(char(state));
      m_Data.m_iState = state;
      // Copied only after the state byte is made, so that the next step compares with the end of
      // this one.
      m_bWasDown = m_bDown;
      m_iPresses = m_iReleases = 0;
    }
    else if (m_iKind == ICK_RELATIVE_AXIS)
      write(0.0);
  }

  const std::string& getCurveKey() const { return m_sCurveKey; }
  // Starts at 1 because creating the control is its first registration.
  int m_iRegistrations = 1;

private:
  // A button is held while the value is not 0; an axis takes the value within its range.
  void write(double value)
  {
    // A NaN from a faulty source must not reach the readers: it rests.
    if (std::isnan(value))
      value = 0.0;
    // The raw value is kept: after writing 1.5 to an axis getData() shows 1.5, while the stored
    // axis value is 1.0.
    m_Data.m_dValue = value;
    if (m_iKind != ICK_BUTTON)
    {
      m_Axis.setStored(std::clamp(value, m_iKind == ICK_UNIPOLAR_AXIS ? 0.0 : -1.0, 1.0));
      return;
    }
    bool down = value != 0.0;
    // Only a change counts as an event: writing 0.2 and then 0.9 to a released button is one
    // press.
    if (down == m_bDown)
      return;
    m_bDown = down;
    int& events = down ? m_iPresses : m_iReleases;
    // Held at 7 because an eighth press, shifted by three, would run into the BS_WAS_DOWN bit.
    events = std::min(events + 1, MAX_EVENTS);
  }

  const int m_iKind;
  const std::string m_sName;
  const std::string m_sCurveFile;
  const std::string m_sCurveKey;
  const std::unique_ptr<ResponseCurve> m_pCurve;
  ControlValue<char> m_Button;
  ControlValue<double> m_Axis;
  SControlData m_Data;
  bool m_bDown = false;
  bool m_bWasDown = false;
  int m_iPresses = 0;
  int m_iReleases = 0;
};

InputBuffer::InputBuffer() = default;

// Defined here because destroying the map needs the complete Control type, which the header only
// declares.
InputBuffer::~InputBuffer() = default;

IControl* InputBuffer::regControl(int kind, const char* name, const char* curveFile)
{
  if (!name || !*name)
  {
    fail("Input control without a name refused");
    return nullptr;
  }
  if (!isKnownKind(kind))
  {
    fail("Input control \"" + std::string(name) + "\" of unknown kind " + std::to_string(kind) + " refused");
    return nullptr;
  }
  std::string key = lowered(name);
  // Null and empty both mean no curve.
  std::string file = curveFile ? slashed(curveFile) : std::string();
  // Two spellings of one curve file give one key.
  std::string curve = lowered(file.c_str());
  auto found = m_Controls.find(key);
  if (found != m_Controls.end())
  {
    Control& control = *found->second;
    // The curve is compared by its case-folded key, while the file itself is opened under the
    // spelling given.
    if (control.getKind() != kind || control.getCurveKey() != curve)
    {
      fail("Input control \"" + std::string(name) + "\" is registered with another kind or curve");
      return nullptr;
    }
    ++control.m_iRegistrations;
    return &control;
  }
  std::unique_ptr<ResponseCurve> response;
  if (!file.empty())
  {
    // The curve is read before the control is created, so a bad file adds nothing to the map.
    // Later registrations of the same control do not read it again.
    response = std::make_unique<ResponseCurve>();
    std::string error;
    if (!response->load(file, error))
    {
      fail(error);
      return nullptr;
    }
  }
  auto control = std::make_unique<Control>(kind, name, file, std::move(curve), std::move(response));
  return m_Controls.emplace(std::move(key), std::move(control)).first->second.get();
}

bool InputBuffer::unRegControl(const char* name)
{
  auto found = m_Controls.find(lowered(name));
  if (found == m_Controls.end())
    return false;
  // Erasing destroys the control and its value objects, so pointers obtained from them must no
  // longer be used after the last registration is taken back.
  if (--found->second->m_iRegistrations == 0)
    m_Controls.erase(found);
  return true;
}

IControl* InputBuffer::findControl(const char* name) const
{
  auto found = m_Controls.find(lowered(name));
  return found == m_Controls.end() ? nullptr : found->second.get();
}

int InputBuffer::getRegistrationCount(const char* name) const
{
  auto found = m_Controls.find(lowered(name));
  return found == m_Controls.end() ? 0 : found->second->m_iRegistrations;
}

void InputBuffer::setParam(int param, int value)
{
  m_Params[param] = value;
}

int InputBuffer::getParam(int param) const
{
  auto found = m_Params.find(param);
  return found == m_Params.end() ? 0 : found->second;
}

void InputBuffer::setParam(int param, const float* values, int count)
{
  // Null values or a negative count store an empty list.
  m_ParamValues[param].assign(values, values + (values ? std::max(count, 0) : 0));
}

const std::vector<float>& InputBuffer::getParamValues(int param) const
{
  // Static, so that the returned reference outlives the call.
  static const std::vector<float> none;
  auto found = m_ParamValues.find(param);
  return found == m_ParamValues.end() ? none : found->second;
}

void InputBuffer::update(float)
{
  // Must run once per step, after the step's writes: a second call would replace the button bytes
  // with ones that show no presses or releases.
  for (auto& [key, control] : m_Controls)
    control->update();
}

void InputBuffer::fail(std::string error)
{
  // Kept even when the message was already shown; a later success does not clear it.
  m_sLastError = std::move(error);
  // Each controller of each crew member asks again: the operator hears of a fault once.
  if (m_Reported.insert(m_sLastError).second)
    MessageBox(m_sLastError, "Error", MB_OK | MB_ICONERROR);
}
} // namespace inputinterface
