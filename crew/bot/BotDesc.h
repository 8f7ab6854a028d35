#pragma once
// What the mission hands a crew member when it sets it up; the kinds of figure add their own.
namespace SimulationSystem
{
struct SBotDesc
{
  virtual ~SBotDesc() = default;
};
} // namespace SimulationSystem
