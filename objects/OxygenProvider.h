#pragma once
// What a crew place tells its crew figure about breathable air and poisoning gas. Every
// controlled body carries it as a virtual base; aircraft, turrets and platforms answer for
// themselves, an attached place asks its root.
class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;

class COxygenProvider
{
public:
  COxygenProvider() = default;
  virtual ~COxygenProvider() = default;
  COxygenProvider(const COxygenProvider&) = delete;
  COxygenProvider& operator=(const COxygenProvider&) = delete;

  // The configuration is for providers that read their gas settings from it.
  virtual void setLinkedObject(CPhysicsBody* owner, CFGREADER* config);
  // 0..1; an attached place answers its root's supply.
  virtual float getOxygenSupply();
  virtual float getPoisoningLevel() { return 0.0f; }
  // Per second.
  virtual float getPoisoningRate() { return 0.0f; }
  virtual float getRecoveryRate() { return 0.0f; }
  virtual float getVentilation() { return 1.0f; }
  // The first argument is passed on unread by the providers that take gun gas.
  virtual int addGunGas(void* source, float amount) { return 0; }

  CPhysicsBody* getLinkedObject() const { return m_pOwner; }

private:
  CPhysicsBody* m_pOwner = nullptr;
};
} // namespace SimulationSystem
