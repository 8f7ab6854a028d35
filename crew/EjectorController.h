#pragma once
// The AI's hand on a crew member's eject control: it decides when the figure bails out of its place
// and keeps the control pressed from then on; the figure's own bail-out does the rest.
#include "interfaces/input/ControlValue.h"
#include "objects/Controller.h"

#include <cstdint>

namespace SimulationSystem
{
class CControlled;

class CEjectorController : public CController
{
public:
  static constexpr std::int32_t BC_EJECT = 285;
  // Pressed and held: 0x08 is one of the presses the place and the figure react to.
  static constexpr char EJECT_VALUE = char(136);
  // Steps between two looks at the vehicle.
  static constexpr std::uint32_t CHECK_PERIOD = 64;
  static constexpr float MIN_PRE_EJECT = 0.1f;
  static constexpr float MAX_PRE_EJECT = 60.0f;
  static constexpr std::uint16_t SEAT_ARG_FLAGS = 9;

  CEjectorController(std::int32_t gid, IObjectWorld* world);
  ~CEjectorController() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void registerControls() override;
  void controlStep(double dt) override;
  float getDefaultArgValue(std::int32_t argId) override;
  std::uint16_t getDefaultArgFlags(std::int32_t argId) override;
  void onNotification(const SBodyNotification* notification) override;

  bool isEjecting() const { return m_bEjecting; }
  float getEjectProgress() const { return m_fProgress; }
  float getPreEjectDuration() const { return m_fPreEjectDuration; }
  bool isAlwaysEject() const { return m_bAlwaysEject; }
  std::uint32_t getStepCount() const { return m_uSteps; }
  char getEjectValue() const { return m_Eject.getStored(); }

private:
  // The vehicle the figure's place hangs on, when the place is attached to one.
  CControlled* seatVehicle() const;
  // The figure's own seat.
  CPhysicsBody* seat() const;
  bool shouldEject() const;
  void startEjecting();

  inputinterface::ControlValue<char> m_Eject{0};
  std::uint32_t m_uSteps = 0;
  float m_fProgress = 0.0f;
  float m_fPreEjectDuration = 1.0f;
  bool m_bEjecting = false;
  bool m_bAlwaysEject = false;
};
} // namespace SimulationSystem
