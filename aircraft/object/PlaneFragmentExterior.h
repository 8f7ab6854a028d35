#pragma once
// The aircraft's side of a fragment: a copy of its exterior record and its part map, and the
// aircraft's exterior, effect, airscrew and ground-impact code run for the fragment.
#include "aircraft/object/AeroplaneFragment.h"
#include "aircraft/object/PlaneRecords.h"
#include "effects/batch/FragmentExterior.h"

namespace SimulationSystem
{
class CPlaneFragmentExterior : public IFragmentExterior
{
public:
  // Nothing of the aircraft's own objects is kept: the fragment names its flight model's at each use.
  CPlaneFragmentExterior(const SAeroplaneFragment& record, const CCollisionMap& parts);

  void animate(TVK::CAeroplane& aeroplane, const SFragmentEffects& effects, CQuickVector<SAnimationVal>& list) override;
  TVK::RESULT engineSmoke(bool flying, double tas, double wind, double intensity, double& out,
                          double dt) const override;
  TVK::RESULT effect(bool flying, double switchTAS, double tas, double intensity, double& out) const override;
  bool partOfConvex(const char* modelName, const Collision::CConvexInstance* convex,
                    SFragmentPart& part) const override;
  int airscrewOfConvex(const Collision::CConvexInstance* convex) const override;
  TVK::RESULT collisionByAirscrewItem(TVK::CItem* item, int sub, bool hasSub,
                                      const TVK::CAirscrew* airscrew) const override;
  TVK::RESULT damageAirscrewOfEngine(int type, TVK::CEngine* engine, TVK::CAirscrew* airscrew, double speed,
                                     double coefficient) const override;
  void groundImpact(const TVK::CEarth_Terrain* terrain, IObjectWorld* world, std::int16_t country, std::int32_t owner,
                    double x, double z, float duration) const override;

private:
  SAeroplaneFragment m_Record;
  CCollisionMap m_Parts;
};
} // namespace SimulationSystem
