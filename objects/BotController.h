#pragma once
// Controllers of a crew member on foot or in a seat that no vehicle controller drives. The AI's
// gives the head yaw, pitch and roll neutral values of its own; the player's adds the head
// translation and the crew member's buttons: moving, lying, running, seats, hand signals and
// weapons. Neither has a control step: the crew member reads the controls by id.
#include "interfaces/input/ControlValue.h"
#include "objects/Controller.h"

namespace SimulationSystem
{
class CBotController : public CController
{
public:
  static constexpr std::int32_t HEAD_TRANS_X = 276;
  static constexpr std::int32_t HEAD_TRANS_Y = 277;
  static constexpr std::int32_t HEAD_TRANS_Z = 278;
  static constexpr std::int32_t HEAD_YAW = 279;
  static constexpr std::int32_t HEAD_PITCH = 280;
  static constexpr std::int32_t HEAD_ROLL = 281;

  CBotController(std::int32_t gid, IObjectWorld* world);
  ~CBotController() override;

  // False when the world has no input buffer.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void registerControls() override;

private:
  inputinterface::ControlValue<double> m_HeadRoll{0.0};
  inputinterface::ControlValue<double> m_HeadYaw{0.0};
  inputinterface::ControlValue<double> m_HeadPitch{0.0};
};

class CBotInputController : public CBotController
{
public:
  CBotInputController(std::int32_t gid, IObjectWorld* world);
  ~CBotInputController() override;

  // Unregisters every control it registered; false when it had no input buffer.
  bool deinit() override;
  void registerControls() override;

private:
  inputinterface::ControlValue<double> m_HeadTranslation{0.0};
};
} // namespace SimulationSystem
