#pragma once
// What the aircraft's effects pass keeps between steps: the fire and leak flags and their
// durations, each classic tank's fire and leak, the pipeline's effect entries, the engines'
// contrails and the smoke generators.
#include "effects/batch/FreeEffect.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/flightmodel/Terrain.h"

#include <cstdint>
#include <map>
#include <memory>

namespace SimulationSystem
{
// An entry of the pipeline fuel system's effect list as the aircraft last saw it.
struct SPipelineEffect
{
  static constexpr std::int32_t KIND_LEAK = 1;
  static constexpr std::int32_t KIND_FIRE = 2;
  std::int32_t m_iKind = KIND_LEAK;
  std::int32_t m_iArgument = -1;
  double m_dIntensity = 0.0;
  double m_dValue = 0.0;
};

struct SPlaneEffectsState
{
  static constexpr int TANKS = 5;
  static constexpr int SMOKE_GENERATORS = 3;
  static constexpr int ENGINES = 4;

  bool m_bFuelFire = false;
  bool m_bFuelLeak = false;
  bool m_bEngineFire = false;
  bool m_bFireOnBoard = false;
  double m_dClock = 0.0;
  double m_dFuelFireDuration = 0.0;
  double m_dFireOnBoardDuration = 0.0;
  // Classic tanks: fire intensity and leak level (the effect values are the exterior record's).
  double m_TankFire[TANKS] = {};
  double m_TankLeak[TANKS] = {};
  // Pipeline entries by the key the list gives them.
  std::map<std::int32_t, SPipelineEffect> m_Pipeline;
  double m_Contrails[ENGINES] = {};
  std::unique_ptr<TVK::CSimulatedRandomizer> m_pContrailRandomizer;
  // Smoke generators: holders scanned, trails made, the level the bomb release's switch ramps.
  bool m_bHoldersScanned = false;
  bool m_bSmokeActive = false;
  double m_dSmokeLevel = 0.0;
  std::int32_t m_iGenerators = 0;
  std::int32_t m_Holders[SMOKE_GENERATORS] = {-1, -1, -1};
  bool m_Active[SMOKE_GENERATORS] = {};
  CFreeEffectHandle m_SmokeTrails[SMOKE_GENERATORS];
  // The ground trail, its check timer and the ground last found under it.
  float m_fTrail = 0.0f;
  double m_dTrailTimer = 0.1;
  TVK::STerrainProperties m_TrailTerrain;
  CFreeEffectHandle m_GroundTrail;
};
} // namespace SimulationSystem
