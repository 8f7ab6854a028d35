#pragma once
// The aircraft's exterior record: what the exterior animation reads of the whole aircraft, and
// what each broken-off fragment inherits when the aircraft breaks up.
#include "base/QuickVector.h"
#include "objects/AnimationVal.h"

#include <cstdint>
#include <map>

namespace TVK
{
class CAeroplane;
class CEngine;
class CPistonEngine;
class CPulseJetEngine;
class CTurboJetEngine;
class CAirscrew;
class CImpeller;
} // namespace TVK

namespace SimulationSystem
{
// An engine's objects in the flight model (any may be null).
struct SEngineObjects
{
  TVK::CEngine* m_pEngine = nullptr;
  TVK::CPistonEngine* m_pPistonEngine = nullptr;
  TVK::CTurboJetEngine* m_pTurboJetEngine = nullptr;
  TVK::CPulseJetEngine* m_pPulseJetEngine = nullptr;
  TVK::CAirscrew* m_pAirscrew = nullptr;
};

struct SAeroplaneFragment
{
  static constexpr int SIRENS = 2;
  static constexpr int ENGINES = 4;
  static constexpr int RADIATORS = 8;
  static constexpr int FUEL_TANKS = 5;
  static constexpr int BOMB_DOORS = 4;
  // Replicated argument caches, in order: 13300..13390 step 10, 13100 + 10g + i, 12600..12619,
  // 12620..12639, 12860..12879 and 22001 + 10k.
  static constexpr int CACHE_NOSE = 10;
  static constexpr int CACHE_GROUPS = 50;
  static constexpr int CACHE_RANGE = 20;
  static constexpr int CACHE_PARTS = 100;
  static constexpr int CACHES = CACHE_NOSE + CACHE_GROUPS + 3 * CACHE_RANGE + CACHE_PARTS;
  static_assert(CACHES == 220);
  static constexpr int RANGE_CACHE = CACHE_NOSE + CACHE_GROUPS;
  static constexpr int PARTS_CACHE = CACHES - CACHE_PARTS;
  // The cache of 13100 + 10g + i (g = 0..9, i = 0..4).
  static constexpr int groupCache(int g, int i) { return CACHE_NOSE + 5 * g + i; }

  struct SSiren
  {
    std::uint8_t m_bSound = 0;
    TVK::CImpeller* m_pImpeller = nullptr;
    double m_dRotationSpeed = 0.0;
    double m_dPhase = 0.0;
    double m_dTimer = 0.0;
    double m_dWail = 0.0;
    double m_dLevel = 0.0;
  };

  struct SEngine : SEngineObjects
  {
    float m_fPropellerPhase = 0.0f;
    float m_fPropellerBlur = 0.0f;
    std::uint8_t m_bFireReachesPilot = 0;
    // −1 while not started.
    double m_dBlurTimer = -1.0;
    double m_dSmokeTarget = 0.0;
    double m_dSmoke = 0.0;
    double m_dFireLevel = 0.0;
    double m_dFire = 0.0;
    double m_dContrail = 0.0;
  };

  struct SRadiatorEffect
  {
    std::uint8_t m_bInUse = 0;
    std::int32_t m_iArgument = -1;
    double m_dValue = 0.0;
  };

  struct SFuelTankEffect
  {
    // −1: not in use.
    std::int32_t m_iFirstArgument = -1;
    std::int32_t m_iSecondArgument = -1;
    double m_dFire = 0.0;
    double m_dLeak = 0.0;
  };

  SAeroplaneFragment();

  CQuickVector<SAnimationVal>* m_pOutput = nullptr;
  TVK::CAeroplane* m_pAeroplane = nullptr;
  std::uint32_t m_uPlaneType = 0;
  std::uint32_t m_uEngines = 0;
  std::uint8_t m_InheritedState = 0;
  double m_dSpeed = 0.0;
  SSiren m_Sirens[SIRENS];
  SEngine m_Engines[ENGINES];
  SRadiatorEffect m_OilRadiators[RADIATORS];
  SRadiatorEffect m_WaterRadiators[RADIATORS];
  SFuelTankEffect m_FuelTanks[FUEL_TANKS];
  // −1: no value yet.
  double m_ArgCaches[CACHES];
  double m_BombDoors[BOMB_DOORS] = {};
  // setAnimationArg's overrides, by argument id.
  std::map<std::int32_t, float> m_Overrides;
  std::map<std::int32_t, double> m_PipelineEffects;
};

// A siren's starting phase: a 15-bit draw of the flight model's random stream over 32767, so
// the phase is seedable and stays within 0..1.
double drawSirenPhase();
} // namespace SimulationSystem
