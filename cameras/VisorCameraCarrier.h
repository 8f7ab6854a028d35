#pragma once
// A crew station that carries visor cameras: their list and whether they go while it is open.
// The station answers the three operations.
#include <vector>

namespace SimulationSystem
{
class CPhysicsBody;

class CVisorCameraCarrier
{
public:
  CVisorCameraCarrier() = default;

  virtual void addVisorCamera(CPhysicsBody* camera) { m_Cameras.push_back(camera); }
  virtual void removeVisorCamera(CPhysicsBody* camera);
  virtual bool isVisorCameraAllowed() { return true; }

  const std::vector<CPhysicsBody*>& getVisorCameras() const { return m_Cameras; }
  bool m_bNoVisorCameraWhenOpened = false;

protected:
  ~CVisorCameraCarrier() = default;

private:
  std::vector<CPhysicsBody*> m_Cameras;
};
} // namespace SimulationSystem
