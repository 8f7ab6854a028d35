#pragma once
// A crew bot as the body it sits in sees it: health, human control (local flag bit 0, the local
// human seat), the controller it switches to, the controls its controllers hand it, its head and
// the acceleration it bears. Physiology, controllers and the head body come with the full crew class.
#include "objects/Controlled.h"
#include "objects/GameObjectTypes.h"

#include <map>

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

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool activateController(std::int32_t kind) override;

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

  std::int32_t getActiveController() const { return m_iActiveController; }

private:
  float m_fHealth = 1.0f;
  float m_fSafeAcceleration = MIN_SAFE_ACCELERATION;
  std::int32_t m_iActiveController = CONTROLLER_AI;
  std::map<std::int32_t, SCrewControl> m_Controls;
};
} // namespace SimulationSystem
