#pragma once
// Ejects a crew station's crew when its carrier is lost.
// LEAST (waits for parachutes, bail-out, ejection places, the crew ejector and parachuted
// containers): "ForceDropByDecline" is read; nobody is ejected.
class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;

class CCrewEjector
{
public:
  CCrewEjector() = default;
  virtual ~CCrewEjector() = default;

  bool init(CFGREADER* config, CPhysicsBody* owner);
  virtual void update() {}

  bool isForceDropByDecline() const { return m_bForceDropByDecline; }

private:
  CPhysicsBody* m_pOwner = nullptr;
  bool m_bForceDropByDecline = false;
};
} // namespace SimulationSystem
