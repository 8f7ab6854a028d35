#pragma once
// Debris rules of a body: numbered "spawn" rules of its "trashspawner" block.
// LEAST (waits for solid debris, the debris spawner, ropes and cables and the tethered balloon):
// the rule numbers are read; a rule spawns nothing.
#include <cstdint>
#include <vector>

class CFGREADER;

namespace SimulationSystem
{
class CTrashSpawner
{
public:
  CTrashSpawner() = default;
  virtual ~CTrashSpawner() = default;

  bool init(CFGREADER* config);
  virtual void update(float /*step*/) {}
  // Runs the rule of that number; whether one exists.
  bool spawn(std::int32_t rule);

private:
  std::vector<std::int32_t> m_Rules;
};
} // namespace SimulationSystem
