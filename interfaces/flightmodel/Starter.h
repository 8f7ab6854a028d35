#pragma once
// An engine's starter: an inertia starter whose flywheel is wound up, then clutched to the
// crankshaft. Its rpm and the sound values the aircraft reads.
namespace TVK
{
class CStarter
{
public:
  static constexpr double FLYWHEEL_RPM = 12000.0;
  // The flywheel's winding and run-down time constant, seconds.
  static constexpr double WIND_TIME_CONSTANT = 1.5;
  // How long the start and clutch sounds last, seconds.
  static constexpr double START_SOUND_TIME = 0.5;
  static constexpr double CLUTCH_SOUND_TIME = 0.3;
  // The crankshaft rpm the clutched starter turns the engine at.
  static constexpr double CRANKING_RPM = 150.0;

  // Winding (energising) spins the flywheel up; engaging clutches it to the engine.
  void setEnergising(bool on);
  void setEngaged(bool on);
  bool isEnergising() const { return m_bEnergising; }
  bool isEngaged() const { return m_bEngaged; }
  void reset();
  void simulate(double dt);

  double getStarterRPM() const { return m_dRPM; }
  // 0..1 while the flywheel turns.
  double getStarterSoundVolume() const { return m_dRPM / FLYWHEEL_RPM; }
  // 1 for a moment as the winding begins.
  double getStarterStartSoundVolume() const { return m_dStartSound > 0.0 ? 1.0 : 0.0; }
  bool isStarterClutchSound() const { return m_dClutchSound > 0.0; }
  // The share of the flywheel's full speed: the start reading of the cockpit.
  double getWindingShare() const { return m_dRPM / FLYWHEEL_RPM; }

private:
  bool m_bEnergising = false;
  bool m_bEngaged = false;
  double m_dRPM = 0.0;
  double m_dStartSound = 0.0;
  double m_dClutchSound = 0.0;
};
} // namespace TVK
