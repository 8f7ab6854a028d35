#pragma once
// The radio part of an aircraft gunner: the gunner's radio reports, stepped beside its controller.
// PLACEHOLDER: the radio step is empty until the gunner radio reports of the ground and turret AI
// issue land.
#include <cstdint>

namespace SimulationSystem
{
class CPhysicsBody;
}

namespace AI
{
class CRadioAI
{
public:
  virtual ~CRadioAI() = default;
  virtual void radioStep(float dt) = 0;
};

class CRadioPlaneTurretAI : public CRadioAI
{
public:
  void radioStep(float dt) override {}

  void setLinkedBody(SimulationSystem::CPhysicsBody* body) { m_pLinkedBody = body; }
  SimulationSystem::CPhysicsBody* getLinkedBody() const { return m_pLinkedBody; }

private:
  SimulationSystem::CPhysicsBody* m_pLinkedBody = nullptr;
  std::int32_t m_iStepCounter = 0;
  std::uint32_t m_uFlags = 0;
};
} // namespace AI
