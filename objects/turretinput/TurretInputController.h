#pragma once
// The player's gunner controls turned into turret operations each step: aiming along the
// player's view, the two triggers, the gunsight and visor axes, hatch, window, reload, gun
// switching and the next gunner position.
#include "objects/turretcontrollers/TurretController.h"

namespace SimulationSystem
{
class CTurretInputController : public CTurretController
{
public:
  static constexpr std::int32_t CONTROL_CANOPY = 159;
  static constexpr std::int32_t CONTROL_WINDOW = 161;
  static constexpr std::int32_t CONTROL_GS_DISTANCE = 184;
  static constexpr std::int32_t CONTROL_GS_YAW = 185;
  static constexpr std::int32_t CONTROL_GS_RESET = 186;
  static constexpr std::int32_t CONTROL_VISOR_YAW = 187;
  static constexpr std::int32_t CONTROL_VISOR_PITCH = 188;
  static constexpr std::int32_t CONTROL_GUARD = 257;
  static constexpr std::int32_t CONTROL_RELOAD = 263;
  static constexpr std::int32_t CONTROL_FIRE = 264;
  static constexpr std::int32_t CONTROL_FIRE_SECONDARY = 265;
  static constexpr std::int32_t CONTROL_SWITCHGUN = 266;
  // Seconds of a gunsight reset.
  static constexpr float SIGHT_RESET_TIME = 0.5f;

  CTurretInputController(std::int32_t gid, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void controlStep(double dt) override;
  void registerControls() override;
  void setControlActive(bool active) override;
  void setActiveType(std::int32_t type) override;

private:
  void loadSight(CTurret* turret);
  void rememberAiming(CBot* gunner, bool& aiming, bool allowed);
  void aimTurret(CBot* gunner, bool aiming, bool allowed, bool ready, float dt);
  void aimAlongView(CBot* gunner);
  void fire();
  void resetSight(float dt);
  void replayButtons();
  void setAxis(std::int32_t control, float value);
  float readAxis(std::int32_t control) const;

  std::uint8_t m_HatchOpen = 0;
  std::uint8_t m_WindowOpen = 0;
  std::uint8_t m_LoadSight = 1;
  std::uint8_t m_AimRequest = 0;
  std::uint8_t m_RememberedAiming = 0;
  std::uint8_t m_LastAiming = 0;
  std::int32_t m_iAimCountdown = 0;
};
} // namespace SimulationSystem
