#pragma once
// A crew bot as the body it sits in sees it: health, human control (local flag bit 0, the local
// human seat), the controller it switches to, the controls its controllers hand it, its head and
// the acceleration it bears; and its list of controllers, one of them current, through which the
// vehicle it occupies reads its controls. Physiology and the head body come with the full crew class.
#include "objects/Controlled.h"
#include "objects/GameObjectTypes.h"

#include <map>
#include <vector>

namespace inputinterface
{
class IControlValue;
struct SControlData;
}

namespace SimulationSystem
{
class CBot : public CControlled, public ICrewMember
{
public:
  static constexpr float MIN_SAFE_ACCELERATION = 385.0f;
  static constexpr std::int32_t LOCAL_HUMAN_SEAT = 0x1;
  // Controller kinds of activateController.
  static constexpr std::int32_t CONTROLLER_VEHICLE = 0;
  static constexpr std::int32_t CONTROLLER_AI = 1;

  CBot(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType = GOT_BOT);
  ~CBot() override;

  // An owner makes one controller per "controller" key and activates the first.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // The controllers leave the bot and the world with it.
  bool deinit() override;
  bool activateController(std::int32_t kind) override;
  // Object messages and notifications also go to every controller, in list order.
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  void notifyChildren(const SBodyNotification* notification) override;

  CControlled* getCrewBody() override { return this; }
  float getHealth() const override { return m_fHealth; }
  void reduceHealth(float amount) override;
  bool isHumanControlled() const override { return (m_LocalFlags & LOCAL_HUMAN_SEAT) != 0; }
  bool hasControllerFor(std::int32_t objectKind) const override { return true; }
  // Kind 0 a button (its first byte), kind 1 an axis (a double).
  void controlInput(std::int32_t kind, std::int32_t control, const void* value16) override;
  void controlQuery(std::int32_t kind, std::int32_t id, CControlled* body) override {}
  const SCrewControl* getControlValue(std::int32_t control) const override;
  // PLACEHOLDER: always inside until the full crew class brings the hatch states.
  bool isOutside() const override { return false; }
  // The head is the body attached to the bot.
  bool hasHead() const override { return !m_Children.empty(); }
  float getSafeAcceleration() const override { return m_fSafeAcceleration; }
  void detachController(CController* controller) override { removeController(controller); }
  void takePlayerInput() override;

  // Appends the controller and binds it to the bot.
  void addController(CController* controller);
  // Unbinds it and takes it off the list (order kept), releasing it first when it is current.
  void removeController(CController* controller);
  // Deactivates the current controller; none is current afterwards.
  void releaseController();
  // Makes current the first controller with that artificial flag that drives the occupied
  // vehicle's type (0 when none) and activates it; false when none matches.
  bool selectController(bool artificial);
  // Gives every controller the type, then selects one of the current one's kind, else the other.
  void setControlledType(std::int32_t type);
  // The current controller's control value object; null without one.
  inputinterface::IControlValue* getControl(std::int32_t type, std::int32_t id) const;
  void sendControl(std::int32_t type, std::int32_t id, const inputinterface::SControlData& value);
  CController* getCurrentController() const { return m_pCurrentController; }
  const std::vector<CController*>& getControllers() const { return m_Controllers; }

  std::int32_t getActiveController() const { return m_iActiveController; }

  // The aiming posture (a gunner at his sight); turret controllers may set it back.
  bool isAiming() const { return m_Aiming != 0; }
  void setAiming(bool aiming) { m_Aiming = aiming ? 1 : 0; }
  // PLACEHOLDER: 0 (conscious) until the bot physiology lands; 1 is unconscious.
  float getLossOfConsciousness() const { return 0.0f; }
  // The head body (the first attached child), or null.
  CPhysicsBody* getHeadBody() const { return m_Children.empty() ? nullptr : m_Children.begin()->first; }

private:
  std::uint8_t m_Aiming = 0;
  float m_fHealth = 1.0f;
  float m_fSafeAcceleration = MIN_SAFE_ACCELERATION;
  std::int32_t m_iActiveController = CONTROLLER_AI;
  std::map<std::int32_t, SCrewControl> m_Controls;
  std::vector<CController*> m_Controllers;
  CController* m_pCurrentController = nullptr;

  void createControllers(CFGREADER* config);
};
} // namespace SimulationSystem
