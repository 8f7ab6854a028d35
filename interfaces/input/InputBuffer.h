#pragma once
// An input buffer of named controls. There are no devices on a server: a control rests (button
// up, axis 0) until something writes its value object: a test, an AI source, or a caller that
// has a real source. update() closes a step: button state bytes are made from the step's
// presses and releases, and relative axes return to 0.
#include "interfaces/input/ControlValue.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace inputinterface
{
// Kinds of regControl.
enum
{
  ICK_AXIS = 1,           // absolute axis, -1..1
  ICK_BUTTON = 3,         // push button
  ICK_RELATIVE_AXIS = 4,  // a motion, -1..1, back to 0 at each update
  ICK_UNIPOLAR_AXIS = 7,  // absolute axis, 0..1
  ICK_TURRET_AXIS = 8,    // the camera's turret axes: absolute, -1..1
  ICK_GOPRO_AXIS = 9,     // the GoPro camera's turn: absolute, -1..1
};

// A registered control.
class IControl
{
public:
  virtual ~IControl() = default;
  // The value object a controller keeps in its slot: ControlValue<char> for a button,
  // ControlValue<double> for an axis; its linked source is this control.
  virtual IControlValue* getValue() = 0;
  virtual const std::string& getName() const = 0;
  virtual int getKind() const = 0;
  // The response-curve file of the first registration ('\\' written as '/'); empty for none.
  virtual const std::string& getCurveFile() const = 0;
};

class InputBuffer
{
public:
  InputBuffer();
  ~InputBuffer();
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

  // Names match without regard to case. A name already registered with the same kind and curve
  // gives the same control and counts one registration more. Null (the reason in getLastError)
  // for an empty name, an unknown kind, another kind or curve than the first registration, or a
  // curve file that is missing or malformed.
  IControl* regControl(int kind, const char* name, const char* curveFile);
  // Takes back one registration; the control goes with the last. False for an unknown name.
  bool unRegControl(const char* name);
  IControl* findControl(const char* name) const;
  int getRegistrationCount(const char* name) const;
  std::size_t getControlCount() const { return m_Controls.size(); }

  // A numbered parameter for the buffer's own use (0 when never set).
  void setParam(int param, int value);
  int getParam(int param) const;
  // A numbered parameter of several values; the last call's values are kept.
  void setParam(int param, const float* values, int count);
  const std::vector<float>& getParamValues(int param) const;
  // Per-seat control snaps: a server keeps no snap files, it only notes what was asked.
  void loadBotSnaps(const char* fileName) { m_sLoadedSnaps = fileName ? fileName : ""; }
  void saveLoadedSnaps() { ++m_iSnapSaves; }
  const std::string& getLoadedSnaps() const { return m_sLoadedSnaps; }
  int getSnapSaveCount() const { return m_iSnapSaves; }

  void update(float step);
  // Whether the view's absolute-snap mode is on; a server's buffer only keeps it.
  void setAbsSnap(bool on) { m_bAbsSnap = on; }
  bool getAbsSnap() const { return m_bAbsSnap; }

  const std::string& getLastError() const { return m_sLastError; }

private:
  class Control;
  void fail(std::string error);

  std::map<std::string, std::unique_ptr<Control>> m_Controls;
  std::map<int, int> m_Params;
  std::map<int, std::vector<float>> m_ParamValues;
  std::string m_sLoadedSnaps;
  int m_iSnapSaves = 0;
  bool m_bAbsSnap = false;
  std::string m_sLastError;
  std::set<std::string> m_Reported;
};
} // namespace inputinterface
