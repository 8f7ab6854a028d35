#pragma once
// What a fragment inherits from the aircraft it broke off: the effects it goes on showing while
// they die away, and the aircraft's own code for its exterior, its effect curves, its parts and
// its airscrews, which the aircraft hands over behind this interface.
#include "base/QuickVector.h"
#include "interfaces/flightmodel/Result.h"
#include "objects/AnimationVal.h"

#include <cstdint>
#include <map>

namespace Collision
{
class CConvexInstance;
}

namespace TVK
{
class CAeroplane;
class CAirscrew;
class CEarth_Terrain;
class CEngine;
class CItem;
} // namespace TVK

namespace SimulationSystem
{
class IObjectWorld;

struct SFragmentEffects
{
  static constexpr int ENGINES = 4;
  static constexpr int ITEM_EFFECTS = 8;
  static constexpr int FX_RECORDS = 5;
  static constexpr std::int32_t EXTRA_LEAK = 1;
  static constexpr std::int32_t EXTRA_FIRE = 2;

  // An effect's intensity (0..1) and the value shown for it.
  struct SChannel
  {
    double m_dIntensity = 0.0;
    double m_dOutput = 0.0;
    void clear() { m_dIntensity = m_dOutput = 0.0; }
  };
  struct SEngine
  {
    TVK::CEngine* m_pEngine = nullptr;
    TVK::CAirscrew* m_pAirscrew = nullptr;
    // Below −0.5: not running.
    double m_dAirscrewTimer = -1.0;
    SChannel m_Smoke;
    SChannel m_Effect;
  };
  struct SItemEffect
  {
    // Used from 0.
    std::int32_t m_iSlot = -1;
    std::int32_t m_iItem = -1;
    // 1-based.
    std::int32_t m_iEngine = 0;
    SChannel m_Channel;
  };
  struct SFX
  {
    std::int32_t m_iItem = -1;
    SChannel m_First;
    SChannel m_Second;
  };
  struct SExtra
  {
    std::int32_t m_iType = EXTRA_LEAK;
    // −1: not tied to one item.
    std::int32_t m_iItem = -1;
    SChannel m_Channel;
  };

  std::int32_t m_iPlaneType = 0;
  int m_iEngines = 0;
  SEngine m_Engines[ENGINES];
  SItemEffect m_ItemEffects[2][ITEM_EFFECTS];
  SFX m_FX[FX_RECORDS];
  // By animation argument.
  std::map<std::int32_t, SExtra> m_Extra;
  double m_dSpeed = 0.0;
};

// An aircraft's part values of a convex: its item and the part within it.
struct SFragmentPart
{
  std::int32_t m_iItem = -1;
  std::int32_t m_iPart = 0;
};

class IFragmentExterior
{
public:
  virtual ~IFragmentExterior() = default;

  // The aircraft's exterior animation of the fragment's flight model, showing the effects' values.
  virtual void animate(TVK::CAeroplane& aeroplane, const SFragmentEffects& effects,
                       CQuickVector<SAnimationVal>& list) = 0;
  // The aircraft's effect curves: engine smoke by airflow, and the general effect by airspeed.
  virtual TVK::RESULT engineSmoke(bool flying, double tas, double wind, double intensity, double& out,
                                  double dt) const = 0;
  virtual TVK::RESULT effect(bool flying, double switchTAS, double tas, double intensity, double& out) const = 0;
  // The part a convex of the aircraft's model is (its part map); false when it is none.
  virtual bool partOfConvex(const char* modelName, const Collision::CConvexInstance* convex,
                            SFragmentPart& part) const = 0;
  // The engine (1..4) whose airscrew the convex is, 0 for none.
  virtual int airscrewOfConvex(const Collision::CConvexInstance* convex) const = 0;
  virtual TVK::RESULT collisionByAirscrewItem(TVK::CItem* item, int sub, bool hasSub,
                                              const TVK::CAirscrew* airscrew) const = 0;
  virtual TVK::RESULT damageAirscrewOfEngine(int type, TVK::CEngine* engine, TVK::CAirscrew* airscrew, double speed,
                                             double coefficient) const = 0;
  // The dust or water spray at (x, z), running for the duration, made for the owner (country, id).
  virtual void groundImpact(const TVK::CEarth_Terrain* terrain, IObjectWorld* world, std::int16_t country,
                            std::int32_t owner, double x, double z, float duration) const = 0;
};
} // namespace SimulationSystem
