#pragma once
// Where a figure hangs its parachute canopy.
// PLACEHOLDER: the fields only, until the parachutes and bail-out issue brings the canopy object.
namespace SimulationSystem
{
class CParachuteHook
{
public:
  virtual ~CParachuteHook() = default;
  // The canopy's mass, kg.
  void setParachuteMass(float mass) { m_fMass = mass; }
  float getParachuteMass() const { return m_fMass; }
  void setParachuteConfigured(bool on) { m_bConfigured = on; }
  bool isParachuteConfigured() const { return m_bConfigured; }

private:
  float m_fMass = 0.0f;
  bool m_bConfigured = false;
};
} // namespace SimulationSystem
