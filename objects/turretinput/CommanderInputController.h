#pragma once
// A vehicle commander's gunner controls with the command menu: while the menu is open, "TC_FIRE"
// takes the highlighted command instead of firing.
#include "ai/aircraft/CommanderSelector.h"
#include "objects/turretinput/TurretInputController.h"

namespace SimulationSystem
{
class CCommanderInputController : public CTurretInputController, public CCommanderSelector
{
public:
  CCommanderInputController(std::int32_t gid, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void controlStep(double dt) override;
  void registerControls() override;
  void setControlledBody(ICrewMember* crew) override;
  void clearControlledBody() override;
  void setControlActive(bool active) override;
  void setSuspended(bool suspended) override;

  void openCommandMenu(bool open);

private:
  void dropOrders();

  inputinterface::IControlValue* m_pCommandMenu = nullptr;
  inputinterface::IControlValue* m_pSavedFire = nullptr;
};
} // namespace SimulationSystem
