/*
 * Lets a broken-off fragment be drawn and damaged by the aircraft's own code without holding on to
 * the aircraft. The constructor copies the exterior record and the part map and drops the pointers
 * to the aircraft's objects. On each animate call the record is refilled from the fragment's
 * effects and its flight model's engines, then passed to the aircraft's exterior animation, which
 * writes to the caller's list. The remaining methods are thin adapters that forward to CPlane or
 * to the ground-impact effect and leave the record alone.
 */
#include "aircraft/object/PlaneFragmentExterior.h"

#include "aircraft/object/Plane.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/debris/GroundImpactEffect.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

namespace SimulationSystem
{
namespace
{
// The fragment raises the smallest dust or spray.
constexpr int IMPACT_SIZE = 0;

// Sorts one engine into the typed pointers: the pointer that matches its kind is set and the other
// two stay null. The kind is tested before each static_cast, because the cast itself checks
// nothing. A null engine leaves all three null.
SEngineObjects objectsOf(TVK::CEngine* engine, TVK::CAirscrew* airscrew)
{
  SEngineObjects objects;
  objects.m_pEngine = engine;
  objects.m_pAirscrew = airscrew;
  // The piston value for a null engine is only a filler; every test below asks for the engine as
  // well.
  const TVK::EEngineKind kind = engine ? engine->getKind() : TVK::ENGINE_KIND_PISTON;
  objects.m_pPistonEngine = engine && kind == TVK::ENGINE_KIND_PISTON ? static_cast<TVK::CPistonEngine*>(engine) : nullptr;
  objects.m_pTurboJetEngine =
    engine && kind == TVK::ENGINE_KIND_TURBOJET ? static_cast<TVK::CTurboJetEngine*>(engine) : nullptr;
  objects.m_pPulseJetEngine =
    engine && kind == TVK::ENGINE_KIND_PULSEJET ? static_cast<TVK::CPulseJetEngine*>(engine) : nullptr;
  return objects;
}
} // namespace

CPlaneFragmentExterior::CPlaneFragmentExterior(const SAeroplaneFragment& record, const CCollisionMap& parts)
  : m_Record(record), m_Parts(parts)
{
  // The copied record still points at the aircraft's objects, which the fragment may outlive, so
  // these pointers are cleared at once.
  m_Record.m_pOutput = nullptr;
  m_Record.m_pAeroplane = nullptr;
  // The cast selects the base part that holds the object pointers. Assigning an empty one clears
  // them and keeps the smoke and fire values of the derived engine record.
  for (SAeroplaneFragment::SEngine& engine : m_Record.m_Engines)
    static_cast<SEngineObjects&>(engine) = SEngineObjects();
  for (SAeroplaneFragment::SSiren& siren : m_Record.m_Sirens)
    siren.m_pImpeller = nullptr;
}

void CPlaneFragmentExterior::animate(TVK::CAeroplane& aeroplane, const SFragmentEffects& effects,
                                     CQuickVector<SAnimationVal>& list)
{
  m_Record.m_pOutput = &list;
  m_Record.m_pAeroplane = &aeroplane;
  m_Record.m_dSpeed = effects.m_dSpeed;
  m_Record.m_uEngines = std::uint32_t(effects.m_iEngines);
  // Goes through all slots, not only the engines counted in m_iEngines, so an unused slot takes
  // over the state of its effects entry too.
  for (int e = 0; e < SFragmentEffects::ENGINES; ++e)
  {
    const SFragmentEffects::SEngine& from = effects.m_Engines[e];
    SAeroplaneFragment::SEngine& engine = m_Record.m_Engines[e];
    static_cast<SEngineObjects&>(engine) = objectsOf(from.m_pEngine, from.m_pAirscrew);
    engine.m_dSmokeTarget = from.m_Smoke.m_dIntensity;
    engine.m_dSmoke = from.m_Smoke.m_dOutput;
    engine.m_dFireLevel = from.m_Effect.m_dIntensity;
    engine.m_dFire = from.m_Effect.m_dOutput;
  }
  for (int r = 0; r < SFragmentEffects::ITEM_EFFECTS; ++r)
  {
    // Index 0 holds the oil radiators and index 1 the water radiators. A negative slot means that
    // no effect was inherited, and the value copied from the aircraft at construction then stays.
    if (effects.m_ItemEffects[0][r].m_iSlot >= 0)
      m_Record.m_OilRadiators[r].m_dValue = effects.m_ItemEffects[0][r].m_Channel.m_dOutput;
    if (effects.m_ItemEffects[1][r].m_iSlot >= 0)
      m_Record.m_WaterRadiators[r].m_dValue = effects.m_ItemEffects[1][r].m_Channel.m_dOutput;
  }
  for (int d = 0; d < SFragmentEffects::FX_RECORDS; ++d)
  {
    // In a tank's effects record the first channel is the fire and the second the leak, the order
    // in which inheritedEffects fills them.
    m_Record.m_FuelTanks[d].m_dFire = effects.m_FX[d].m_First.m_dOutput;
    m_Record.m_FuelTanks[d].m_dLeak = effects.m_FX[d].m_Second.m_dOutput;
  }
  // Rebuilt on each call, so that an argument no longer among the extra effects does not keep its
  // last value.
  m_Record.m_PipelineEffects.clear();
  for (const auto& [argument, extra] : effects.m_Extra)
    m_Record.m_PipelineEffects[argument] = extra.m_Channel.m_dOutput;
  CPlane::exteriorShapeAnimation(m_Record);
  // The list belongs to the caller, so the pointer to it is not kept beyond the call.
  m_Record.m_pOutput = nullptr;
}

TVK::RESULT CPlaneFragmentExterior::engineSmoke(bool flying, double tas, double wind, double intensity, double& out,
                                                double dt) const
{
  return CPlane::engineSmokeSimulation(flying, tas, wind, intensity, out, dt);
}

TVK::RESULT CPlaneFragmentExterior::effect(bool flying, double switchTAS, double tas, double intensity,
                                           double& out) const
{
  return CPlane::FX_animation(flying, switchTAS, tas, intensity, out);
}

// Returns false, with the output part untouched, when there is no convex or its node matches no
// part in the copied map.
bool CPlaneFragmentExterior::partOfConvex(const char* modelName, const Collision::CConvexInstance* convex,
                                          SFragmentPart& part) const
{
  SPlanePartValue value;
  if (!convex || !CPlane::getPlanePartOfConvex(modelName, m_Parts, convex->getNode(), value))
    return false;
  part.m_iItem = value.m_iItemIdx;
  part.m_iPart = value.m_iPartIdx;
  return true;
}

int CPlaneFragmentExterior::airscrewOfConvex(const Collision::CConvexInstance* convex) const
{
  // A missing convex or node gives 0, and the name is read only after both have been checked.
  return convex && convex->getNode() ? CPlane::airscrewNumberOfConvex(convex->getNode()->getName().c_str()) : 0;
}

TVK::RESULT CPlaneFragmentExterior::collisionByAirscrewItem(TVK::CItem* item, int sub, bool hasSub,
                                                            const TVK::CAirscrew* airscrew) const
{
  return CPlane::collisionByAirscrewItem(item, sub, hasSub, airscrew);
}

TVK::RESULT CPlaneFragmentExterior::damageAirscrewOfEngine(int type, TVK::CEngine* engine, TVK::CAirscrew* airscrew,
                                                           double speed, double coefficient) const
{
  return CPlane::damageAirscrewOfEngine(type, engine, airscrew, speed, coefficient);
}

void CPlaneFragmentExterior::groundImpact(const TVK::CEarth_Terrain* terrain, IObjectWorld* world, std::int16_t country,
                                          std::int32_t owner, double x, double z, float duration) const
{
  calcGroundImpactEffect(terrain, world, {country, owner}, x, z, IMPACT_SIZE, duration, false);
}
} // namespace SimulationSystem
