#pragma once
// The cockpit's own switches: canopy, lights, radio receiver, altimeter setting, contact altitude,
// attack siren, dive system and gunsight mode, and how the moving ones move.
namespace TVK
{
class CCockpitControls
{
public:
  // Seconds for the canopy to open or close, and for the radio volume across its range.
  static constexpr double CANOPY_TIME = 3.0;
  static constexpr double RADIO_VOLUME_TIME = 2.0;
  // The contact altitude's rate while set, m/s, and its range, m.
  static constexpr double CONTACT_ALTITUDE_RATE = 100.0;
  static constexpr double MAX_CONTACT_ALTITUDE = 10000.0;
  // Receiver selector positions 1, 2 (channels) and 3 (off).
  static constexpr int RADIO_SELECTOR_POSITIONS = 3;
  static constexpr int GUNSIGHT_MODES = 2;
  // The setting command that lowers a value (as a byte, 255).
  static constexpr int COMMAND_DOWN = 255;

  // Canopy as placement leaves it; lights off, radio on channel 1 at full volume.
  void reset(bool canopyOpen);
  void simulate(double dt);

  // A jammed canopy does not answer its command.
  void switchCanopyCommand()
  {
    if (!m_bCanopyJammed)
      m_bCanopyOpen = !m_bCanopyOpen;
  }
  void setCanopyJammed(bool jammed) { m_bCanopyJammed = jammed; }
  bool isCanopyJammed() const { return m_bCanopyJammed; }
  void removeCanopyCommand() { m_bCanopyRemoved = true; }
  bool getOpenCanopyCommand() const { return m_bCanopyOpen; }
  bool isCanopyRemoved() const { return m_bCanopyRemoved; }
  // 0 shut .. 1 open.
  double getCanopyPosition() const { return m_dCanopy; }
  // How open the cockpit is to the air: 1 without a canopy.
  double getOpenCockpit() const { return m_bCanopyRemoved ? 1.0 : m_dCanopy; }

  void switchCockpitLightsCommand() { m_bCockpitLights = !m_bCockpitLights; }
  void switchLandingLightsCommand() { m_bLandingLights = !m_bLandingLights; }
  void switchNavigationLightsCommand() { m_bNavigationLights = !m_bNavigationLights; }
  void switchFormationLightsCommand() { m_bFormationLights = !m_bFormationLights; }
  bool getCockpitLights() const { return m_bCockpitLights; }
  bool getLandingLights() const { return m_bLandingLights; }
  bool getNavigationLights() const { return m_bNavigationLights; }
  bool getFormationLights() const { return m_bFormationLights; }

  // Steps the selector 1 → 2 → 3 → 1.
  void switchRadioChannelCommand() { m_iRadioSelector = m_iRadioSelector % RADIO_SELECTOR_POSITIONS + 1; }
  int getRadioSelector() const { return m_iRadioSelector; }
  bool isRadioReceiverOn() const { return m_iRadioSelector != RADIO_SELECTOR_POSITIONS; }
  // 0 holds, 1 raises, COMMAND_DOWN (or −1) lowers until told otherwise.
  void setRadioReceiverVolumeCommand(int command) { m_iVolumeCommand = direction(command); }
  double getRadioReceiverVolume() const { return m_dVolume; }

  // The height the altimeter reads zero at, m.
  void switchAltimeterPressureCommand(double height);
  double getAltimeterZeroHeight() const { return m_dAltimeterZero; }
  // As the volume: runs the contact altitude up or down.
  void setContactAltitude(int command) { m_iContactCommand = direction(command); }
  double getContactAltitude() const { return m_dContactAltitude; }

  void switchAttackSirenCommand() { m_bSiren = !m_bSiren; }
  bool getAttackSiren() const { return m_bSiren; }
  void diveSystemCommand(bool on) { m_bDiveSystem = on; }
  bool getDiveSystem() const { return m_bDiveSystem; }
  void switchGunsightModeCommand() { m_iGunsightMode = (m_iGunsightMode + 1) % GUNSIGHT_MODES; }
  int getGunsightMode() const { return m_iGunsightMode; }
  // The gunsight's adjustment and filter switches.
  void switchGunsightAdjustmentCommand() { m_bGunsightAdjustment = !m_bGunsightAdjustment; }
  bool getGunsightAdjustment() const { return m_bGunsightAdjustment; }
  void switchGunsightFilterCommand() { m_bGunsightFilter = !m_bGunsightFilter; }
  bool getGunsightFilter() const { return m_bGunsightFilter; }

private:
  static int direction(int command);

  bool m_bCanopyOpen = false;
  bool m_bCanopyRemoved = false;
  bool m_bCanopyJammed = false;
  double m_dCanopy = 0.0;
  bool m_bCockpitLights = false;
  // Landing and navigation lights side by side: the aircraft's AI reads them as two bytes.
  bool m_bLandingLights = false;
  bool m_bNavigationLights = false;
  bool m_bFormationLights = false;
  int m_iRadioSelector = 1;
  int m_iVolumeCommand = 0;
  double m_dVolume = 1.0;
  double m_dAltimeterZero = 0.0;
  int m_iContactCommand = 0;
  double m_dContactAltitude = 0.0;
  bool m_bSiren = false;
  bool m_bDiveSystem = false;
  int m_iGunsightMode = 0;
  bool m_bGunsightAdjustment = false;
  bool m_bGunsightFilter = false;
};
} // namespace TVK
