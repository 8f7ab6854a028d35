#pragma once
// The physiology of a bot: pain, overload and loss of consciousness.
// PLACEHOLDER: the least form until the physiology issue: pain is kept, nothing else is simulated.
#include <cstdint>

class CFGREADER;

namespace SimulationSystem
{
class CBotPhysiology
{
public:
  virtual ~CBotPhysiology() = default;
  virtual bool canBailOut() { return true; }

  bool initPhysiology(CFGREADER* config) { return true; }
  void simulatePhysiology(float dt) {}
  void addPain(float pain) { m_fPain += pain; }
  float getPain() const { return m_fPain; }

private:
  float m_fPain = 0.0f;
};
} // namespace SimulationSystem
