#pragma once
// The cockpit's working parts that the flight model keeps for the aircraft: toggles and levers
// made from the aircraft's configuration, signal lamps, the radio receiver, the altimeter setting,
// ignition switches, selectors, the gunsight settings, the guns' indicator list, the oxygen valve
// and the device flags. Needles and sounds are the client's: neutral values here.
#include "interfaces/flightmodel/OrdnanceControls.h"
#include "interfaces/flightmodel/Result.h"

#include <memory>
#include <string>
#include <vector>

namespace TVK
{
enum ECockpitElementType : int
{
  COCKPIT_ELEMENT_TOGGLE = 1,
  COCKPIT_ELEMENT_LEVER = 2,
  // A lever that springs back to rest when let go.
  COCKPIT_ELEMENT_RETURN_LEVER = 3,
  // Holds lamps and indicators (CCockpitInstrument); its description gives only the name.
  COCKPIT_ELEMENT_INSTRUMENT = 4,
};

struct SCockpitElementSpecification
{
  virtual ~SCockpitElementSpecification() = default;
  std::string m_sName;
  int m_iArgument = -1;
  bool m_bOn = false;
};

// Toggle and lever: name, animation argument, command, starting on (toggle) or at its end (lever).
struct SToggleSpecification : SCockpitElementSpecification
{
  std::string m_sCommand;
};

struct SLeverSpecification : SCockpitElementSpecification
{
  std::string m_sCommand;
};

// Name, the commands that move it up and down, animation argument, seconds back to rest, on.
struct SReturnLeverSpecification : SCockpitElementSpecification
{
  std::string m_sCommandUp;
  std::string m_sCommandDown;
  float m_fReturnTime = 0.0f;
};

struct SCockpitElement
{
  int m_iType = 0;
  int m_iID = -1;
  // The caller's; createElement copies what it keeps.
  const SCockpitElementSpecification* m_pSpecification = nullptr;
};

class CCockpitElement
{
public:
  CCockpitElement(int type, int id, const SCockpitElementSpecification& description, const std::string& up,
                  const std::string& down, double returnTime);
  virtual ~CCockpitElement() = default;

  int getType() const { return m_iType; }
  int getID() const { return m_iID; }
  const std::string& getName() const { return m_sName; }
  int getArgument() const { return m_iArgument; }
  // The up (or only) and down commands.
  const std::string& getCommand() const { return m_sCommandUp; }
  const std::string& getCommandDown() const { return m_sCommandDown; }
  // Toggle 0 or 1, lever 0..1, return lever −1..1.
  double getValue() const { return m_dValue; }

  // A toggle flips; other elements take no switch.
  RESULT switchCommand();
  // Levers only, limited to their range.
  RESULT setPosition(double value);
  // A return lever moves back to rest by 1 / return time a second.
  void simulate(double dt);

private:
  int m_iType;
  int m_iID;
  std::string m_sName;
  int m_iArgument;
  std::string m_sCommandUp;
  std::string m_sCommandDown;
  double m_dReturnTime;
  double m_dValue;
};

class CRadioReceiver
{
public:
  static constexpr int SELECTOR_FIRST = 1;
  static constexpr int SELECTOR_LAST = 3;

  // 1 or 2; other sides are refused.
  RESULT setSide(int side);
  int getSide() const { return m_iSide; }
  void setOn(bool on) { m_bOn = on; }
  bool isOn() const { return m_bOn; }
  RESULT setSelector(int selector);
  int getSelector() const { return m_iSelector; }
  void setChannel(signed char channel) { m_cChannel = channel; }
  signed char getChannel() const { return m_cChannel; }
  // 0..1.
  void setRadioReceiverVolumeControl(double volume);
  double getRadioReceiverVolumeControl() const { return m_dVolume; }

private:
  int m_iSide = 1;
  bool m_bOn = false;
  int m_iSelector = SELECTOR_FIRST;
  signed char m_cChannel = 0;
  double m_dVolume = 1.0;
};

class CCockpitInstruments
{
public:
  static constexpr int MAX_SIGNALS = 32;
  static constexpr int MAX_ENGINES = 4;
  static constexpr int MAX_GUNS = 12;
  static constexpr int DEVICE_FLAGS = 12;

  // One gun's indicators.
  struct SGunIndicator
  {
    double m_dOverheat = 0.0;
    bool m_bDamaged = false;
    int m_iRounds = 0;
    // 1 ready for fire, 2 reloading, else 0.
    int m_iState = 0;
  };

  virtual ~CCockpitInstruments() = default;

  // A Toggle, Lever, ReturnLever or instrument with an id not taken; anything else is reported and not made.
  RESULT createElement(const SCockpitElement& element);
  CCockpitElement* getPointerToElement(int id);
  int getElementsCount() const { return int(m_Elements.size()); }
  void simulate(double dt);

  // A lamp the crew lights (0..MAX_SIGNALS − 1; others reported).
  virtual RESULT signal(int number);
  bool isSignal(int number) const;
  void clearSignals() { m_uSignals = 0; }
  // The fuel gauges read the tanks again at the next look.
  virtual void fuelRefresh() { m_bFuelNeedToRefresh = true; }
  // True once after a refresh was asked for.
  bool fuelNeedToRefresh();
  // An order to the gunners passed to the cockpit (its lamp code).
  virtual void gunnerOrder(int value) { m_iGunnerOrder = value; }
  int getGunnerOrder() const { return m_iGunnerOrder; }

  CRadioReceiver* getPointerToRadioReceiver() { return &m_Radio; }

  // −1 while unset, else the setting byte.
  void setAltimeterSetting(signed char setting) { m_cAltimeterSetting = setting; }
  signed char getAltimeterSetting() const { return m_cAltimeterSetting; }
  // The height the contact altimeter is set to, metres.
  void setContactAltitude(double metres) { m_dContactAltitude = metres; }
  double getContactAltitude() const { return m_dContactAltitude; }

  // Engines 1..MAX_ENGINES; others reported (0 for the query).
  RESULT switchEngineIgnitionCommand(int engine);
  double getEngineIgnitionSwitchPosition(int engine) const;

  // −1 while unset.
  void setSelectorA(int value) { m_iSelectorA = value; }
  int getSelectorA() const { return m_iSelectorA; }
  void setSelectorB(int value) { m_iSelectorB = value; }
  int getSelectorB() const { return m_iSelectorB; }

  // Gunsight axes −1..1 and its mode (cycling 0..GUNSIGHT_MODES − 1).
  static constexpr int GUNSIGHT_MODES = 3;
  void setGunsightDistanceSignal(double value);
  void setGunsightBaseSignal(double value);
  void setGunsightAngleSignal(double value);
  double getGunsightDistance() const { return m_dGunsightDistance; }
  double getGunsightBase() const { return m_dGunsightBase; }
  double getGunsightAngle() const { return m_dGunsightAngle; }
  void switchGunsightModeCommand() { m_iGunsightMode = (m_iGunsightMode + 1) % GUNSIGHT_MODES; }
  int getGunsightMode() const { return m_iGunsightMode; }

  // Guns 0..MAX_GUNS − 1; others reported and not written.
  RESULT setGunIndicator(int gun, const SGunIndicator& indicator);
  const SGunIndicator* getGunIndicator(int gun) const;
  void setGunsCount(int count);
  int getGunsCount() const { return m_iGuns; }

  void switchOxygenValveCommand() { m_bOxygenValve = !m_bOxygenValve; }
  bool isOxygenValveOpen() const { return m_bOxygenValve; }

  // Flags 0..DEVICE_FLAGS − 1 (others read false and are not written).
  void setDeviceFlag(int flag, bool on);
  bool getDeviceFlag(int flag) const;
  // Stores still aboard (the caller keeps it).
  bool m_bOrdnanceAboard = false;
  // The release series the pilot's last release command selected, bombs and rockets apart.
  SOrdnanceSeries& getBombSeries() { return m_BombSeries; }
  SOrdnanceSeries& getRocketSeries() { return m_RocketSeries; }
  // The two start gauges, 0..1: the starter flywheel's winding (X) and how far the start has come
  // (Y), of the engine furthest along; 0 with no start running.
  double getStartReadingX() const { return m_dStartReadingX; }
  double getStartReadingY() const { return m_dStartReadingY; }
  void setStartReadings(double x, double y)
  {
    m_dStartReadingX = x;
    m_dStartReadingY = y;
  }
  // The panel's mode word (its meaning is the type's).
  int getModeWord() const { return m_iModeWord; }
  void setModeWord(int mode) { m_iModeWord = mode; }

  // Sounds and needles are the client's.
  bool isLeverMovementSound() const { return false; }
  bool isWheelMovementSound() const { return false; }
  bool isRadioAmbientSound() const { return false; }
  double getRadioReceiverVolume() const { return 0.0; }
  double getGyroSoundRPM() const { return 0.0; }
  int getLandingGearBuzzerSound() const { return 0; }
  bool isToggleSwitchSound() const { return false; }
  bool isRotarySwitchSound() const { return false; }
  bool isPushButtonSound() const { return false; }
  bool isReleaseButtonSound() const { return false; }
  bool isSwitchGroupSound1() const { return false; }
  bool isSwitchGroupSound2() const { return false; }
  bool isSwitchGroupSound3() const { return false; }
  bool isFuelValveSound1() const { return false; }
  bool isFuelValveSound2() const { return false; }
  bool isAirValveSound1() const { return false; }
  bool isAirValveSound2() const { return false; }

private:
  std::vector<std::unique_ptr<CCockpitElement>> m_Elements;
  unsigned m_uSignals = 0;
  bool m_bFuelNeedToRefresh = false;
  int m_iGunnerOrder = 0;
  CRadioReceiver m_Radio;
  signed char m_cAltimeterSetting = -1;
  double m_dContactAltitude = 0.0;
  bool m_Ignition[MAX_ENGINES] = {};
  int m_iSelectorA = -1;
  int m_iSelectorB = -1;
  double m_dGunsightDistance = 0.0;
  double m_dGunsightBase = 0.0;
  double m_dGunsightAngle = 0.0;
  int m_iGunsightMode = 0;
  SGunIndicator m_Guns[MAX_GUNS];
  int m_iGuns = 0;
  bool m_bOxygenValve = false;
  bool m_DeviceFlags[DEVICE_FLAGS] = {};
  SOrdnanceSeries m_BombSeries;
  SOrdnanceSeries m_RocketSeries;
  int m_iModeWord = 0;
  double m_dStartReadingX = 0.0;
  double m_dStartReadingY = 0.0;
};
} // namespace TVK
