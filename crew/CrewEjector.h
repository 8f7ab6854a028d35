#pragma once
// Forces a body's crew out when the body tilts past "ForceDropByDecline" degrees from upright: a
// turret or vehicle on its side, an ejection place turned over.
class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;

class CCrewEjector
{
public:
  static constexpr float DEGREE = 0.017453292f;
  // Limits above this (angles below about 2.6°) never act.
  static constexpr float MAX_LIMIT = 0.999f;

  CCrewEjector() = default;
  virtual ~CCrewEjector() = default;

  bool init(CFGREADER* config, CPhysicsBody* owner);
  // One check of the tilt; tells the crew to leave at once while the body is past the limit.
  virtual void update();

  // Whether a tilt limit was configured.
  bool isForceDropByDecline() const { return m_fLimit >= 0.0f; }
  float getDeclineLimit() const { return m_fLimit; }
  bool isEjectorDone() const { return m_bDone; }

private:
  float m_fLimit = -1.0f;
  bool m_bDone = false;
  CPhysicsBody* m_pOwner = nullptr;
};
} // namespace SimulationSystem
