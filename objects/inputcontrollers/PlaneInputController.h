#pragma once
// The player controller of an aircraft crew member: registers the aircraft's named controls, one
// per control id, with the world's input buffer, and, while no head-view button is held, turns
// the head yaw, pitch and roll controls towards the cockpit camera's target.
#include "ai/aircraft/pilot/PlaneController.h"
#include "interfaces/input/ControlValue.h"

#include <vector>

namespace SimulationSystem
{
class CPhysicsBody;

class CPlaneInputController : public CPlaneController
{
public:
  static constexpr std::int32_t HEAD_YAW = 279;
  static constexpr std::int32_t HEAD_PITCH = 280;
  static constexpr std::int32_t HEAD_ROLL = 281;
  // Input buffer parameter that hears whether the head follows the target.
  static constexpr int HEAD_FOLLOW_PARAM = 0x20000;

  CPlaneInputController(std::int32_t gid, IObjectWorld* world);

  // Succeeds whatever the configuration read gave.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // Unregisters every name it registered.
  bool deinit() override;
  // Counts the head-view buttons once per step.
  void controlStep(double dt) override;
  void registerControls() override;
  // Zeroes every control on deactivation.
  void onPlayerActivation(bool active) override;
  inputinterface::IControlValue* getControlledObject(std::int32_t type, std::int32_t id) override;
  virtual bool isHeadViewButtonHeld();

  // The names registered, in registration order.
  std::int32_t getHeldButtonCount() const { return m_iHeldButtons; }
  bool isHeadFollowing() const { return m_bHeadFollow != 0; }

private:
  inputinterface::IControlValue* getHeadFollowControl(std::int32_t type, std::int32_t id);
  void setHeadFollow(bool on);
  void readNeckLimits(CPhysicsBody& crew);
  void countHeadViewButtons();

  std::vector<inputinterface::IControlValue*> m_HeadViewButtons;
  std::int32_t m_iHeldButtons = 0;
  // Head follow: the viewing crew member and its target, as the cockpit camera left them.
  CPhysicsBody* m_pViewer = nullptr;
  CPhysicsBody* m_pTarget = nullptr;
  // Minimum x, y, z, maximum x, y, z (radians).
  float m_NeckLimits[6] = {};
  inputinterface::ControlValue<double> m_HeadYaw;
  inputinterface::ControlValue<double> m_HeadPitch;
  inputinterface::ControlValue<double> m_HeadRoll;
  double m_dYaw = 0.0;
  double m_dPitch = 0.0;
  std::uint8_t m_bHeadFollow = 0;
};
} // namespace SimulationSystem
