#pragma once
// The link between two world objects (physics links and ropes build on it). A game object tells
// its listening links when it is released so that they forget it.
namespace SimulationSystem
{
class CGameObject;

class CLink
{
public:
  virtual void onObjectReleased(CGameObject* object) = 0;
  virtual ~CLink() = default;
};
} // namespace SimulationSystem
