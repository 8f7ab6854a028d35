#pragma once
// Whether the AI may take a body as its target: the mission's Engageable setting of the kinds
// that carry one. The kinds implement it; the AI finds it by a cast of the body.

namespace SimulationSystem
{
class IEngageable
{
public:
  virtual bool isEngageable() const = 0;

protected:
  ~IEngageable() = default;
};
} // namespace SimulationSystem
