#pragma once
// What the mission's set-up gives a camera-operator element's world object. The operator itself
// asks the simulation's cameras, so it sits above the mission and is reached through this.
namespace SimulationSystem
{
class IMissionCameraOperator
{
public:
  virtual void setOrientationAngles(float x, float y, float z) = 0;
  // Degrees.
  virtual void setFov(float degrees) = 0;
  virtual void addCoalition(int coalition) = 0;

protected:
  ~IMissionCameraOperator() = default;
};
} // namespace SimulationSystem
