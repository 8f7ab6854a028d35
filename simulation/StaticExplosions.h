#pragma once
// A scenery object that keeps spawning short-lived effects (distant bursts, splashes) at random
// places in the sector ahead of the world's view: on land from one script, on water from another.
// Only the owner spawns; the spawned objects replicate themselves. It reads the simulation's view,
// hence its place beside the simulation.
#include "objects/StaticBody.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CStaticExplosions : public CStaticBody
{
public:
  static constexpr std::int32_t SPAWN_PERIOD = 10;
  // ±0.785 rad about the view's heading: 2 × 0.785 / 32767 per step of rand().
  static constexpr float BEARING_STEP = 4.7914062e-05f;
  static constexpr float BEARING_SPREAD = 0.785f;
  static constexpr float HEIGHT_STEP = 6.103702e-06f;
  static constexpr float DEFAULT_RANGE = 1000.0f;

  struct SEmitter
  {
    float m_fProbability = 1.0f;
    float m_fLeast = 0.0f;
    float m_fGreatest = DEFAULT_RANGE;
    float m_fAltitude = 0.0f;
    std::string m_sObject;
    std::string m_sWaterObject;
  };

  CStaticExplosions(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;

  const std::vector<SEmitter>& getEmitters() const { return m_Emitters; }
  std::int8_t getRenderId() const { return m_iRenderId; }
  std::int32_t getSpawnCount() const { return m_iSpawned; }

private:
  void spawnAmbient();
  bool onForestRenderer(double x, double z) const;
  void spawnFrom(const SEmitter& emitter, double x, double z, float height);

  std::vector<SEmitter> m_Emitters;
  std::int8_t m_iRenderId = 0;
  std::int32_t m_iSpawned = 0;
};
} // namespace SimulationSystem
