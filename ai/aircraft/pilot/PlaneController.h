#pragma once
// The controller base of an aircraft crew member, player or AI pilot: 349 control slots, the crew
// member bound together with the aircraft it occupies, default animation arguments taken from
// that aircraft while the crew member sits in it, and the pilot's exchange with the tower.
#include "ai/aircraft/pilot/TowerExchange.h"
#include "objects/Controller.h"

#include <memory>

namespace SimulationSystem
{
class CControlled;

class CPlaneController : public CController
{
public:
  // Flags of every default argument while the crew member occupies a vehicle.
  static constexpr std::uint16_t OCCUPANT_ARG_FLAGS = 9;

  CPlaneController(std::int32_t gid, IObjectWorld* world);
  ~CPlaneController() override;

  // The controller's configuration with 349 slots; false without an input buffer.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void setControlledBody(ICrewMember* crew) override;
  void clearControlledBody() override;
  // The tower exchange's step.
  void controlStep(double dt) override;
  // Mission commands passed down to the crew member reach the tower exchange while active.
  void onNotification(const SBodyNotification* notification) override;
  // Object messages to the pilot's body go to the tower exchange.
  void onObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  // The occupied vehicle's own value of the argument when it has one of 0 or more.
  float getDefaultArgValue(std::int32_t argId) override;
  std::uint16_t getDefaultArgFlags(std::int32_t argId) override;

  // The aircraft the bound crew member sat in when it was bound, or null.
  CControlled* getPlane() const { return m_pPlane; }
  STowerExchange& getTowerExchange() { return *m_pTower; }
  const STowerExchange& getTowerExchange() const { return *m_pTower; }

private:
  CControlled* m_pPlane = nullptr;
  std::unique_ptr<STowerExchange> m_pTower;
};
} // namespace SimulationSystem
