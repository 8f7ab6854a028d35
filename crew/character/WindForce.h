#pragma once
// The air's push on a light body hanging in the wind.
// PLACEHOLDER: the binding only, until the parachutes and bail-out issue brings the wind model.
namespace SimulationSystem
{
class CPhysicsBody;

class CWindForce
{
public:
  virtual ~CWindForce() = default;
  void bindWindForce(CPhysicsBody* body) { m_pBody = body; }
  CPhysicsBody* getWindBody() const { return m_pBody; }

private:
  CPhysicsBody* m_pBody = nullptr;
};
} // namespace SimulationSystem
