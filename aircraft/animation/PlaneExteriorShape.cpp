// The exterior shape animation: the dispatch by content type, and the steps both content types
// take alike.
#include "aircraft/animation/ExteriorShape.h"

#include "aircraft/animation/PropBlurCalculator.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/ProcessState.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* EXTERIOR_SHAPE_METHOD = "SimulationSystem::CPlane::exteriorShapeAnimation";

constexpr std::int32_t ARG_STATE = 1;
// At or above this the aeroplane's own state value goes out unchanged; below it the value is
// replaced.
constexpr float STATE_OUT = 0.999f;
constexpr double STATE_INHERITED = 0.95;
constexpr std::int32_t ARG_DAMAGE_GROUPS = 22000;
constexpr int DAMAGE_GROUPS = 10;
constexpr int DAMAGE_PARTS = 10;
// Shares the hundreds of the damage groups without clashing: those ids end in 1 and 2 after the
// group's own, these in 3, 4 and 5.
constexpr std::int32_t ARG_BAYS = 22003;
constexpr int BAYS = 9;
constexpr int BAY_PARTS = 9;
constexpr std::int32_t ARG_PROP_BLADES = 15000;
constexpr std::int32_t ARG_PROP_PHASE = 14030;
constexpr std::int32_t ARG_PROP_PITCH = 14032;
constexpr std::int32_t ARG_PROP_BLUR = 14034;
constexpr double BLADE_DAMAGED = 0.001;
// The list keeps 16-bit ids on the wire.
constexpr std::int32_t MAX_LIST_ID = 0xFFFF;
} // namespace

// Both pointers are checked before the content type is read through the aeroplane. A null pointer
// or a content type other than the two handled reports an error and runs no shape step.
void CPlane::exteriorShapeAnimation(SAeroplaneFragment& fragment)
{
  if (!fragment.m_pOutput || !fragment.m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, EXTERIOR_SHAPE_METHOD, "ASSERTE!");
    return;
  }
  switch (fragment.m_pAeroplane->getContentType().getContentType())
  {
  case TVK::CContentType::CONTENT_WWII:
    exteriorShapeAnimation_WW2(fragment);
    break;
  case TVK::CContentType::CONTENT_WWI:
    exteriorShapeAnimation_WW1(fragment);
    break;
  default:
    TVK::CDebugInfo::errorMessage(9, 1, 1, __LINE__, EXTERIOR_SHAPE_METHOD, "The content type is not initialized!");
    break;
  }
}

// The check compares the record's unsigned count, not the int copy, so a huge count that would
// turn negative as an int is still cut to ENGINES. The record itself keeps its count, so loops
// must go by m_iEngines.
CExteriorShape::CExteriorShape(SAeroplaneFragment& record, TVK::CAeroplane& aeroplane, const char* method)
  : m_Record(record), m_Aeroplane(aeroplane), m_pList(record.m_pOutput), m_iEngines(int(record.m_uEngines))
{
  // A fragment's record may come from outside data: never index past the engine records.
  if (record.m_uEngines > std::uint32_t(SAeroplaneFragment::ENGINES))
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, method, "ASSERTE!");
    m_iEngines = SAeroplaneFragment::ENGINES;
  }
}

// An id of zero or below marks a radiator or tank slot without an argument, and it is skipped.
// Pipeline effects differ: there id 0 is accepted.
void CExteriorShape::effectRecords() const
{
  for (const SAeroplaneFragment::SRadiatorEffect& radiator : m_Record.m_OilRadiators)
    if (radiator.m_iArgument > 0)
      put(radiator.m_iArgument, radiator.m_dValue, PLAIN);
  for (const SAeroplaneFragment::SRadiatorEffect& radiator : m_Record.m_WaterRadiators)
    if (radiator.m_iArgument > 0)
      put(radiator.m_iArgument, radiator.m_dValue, PLAIN);
  // Two passes over the tanks put every fire value ahead of the first leak value.
  for (const SAeroplaneFragment::SFuelTankEffect& tank : m_Record.m_FuelTanks)
    if (tank.m_iSecondArgument > 0)
      put(tank.m_iSecondArgument, tank.m_dFire, PLAIN);
  for (const SAeroplaneFragment::SFuelTankEffect& tank : m_Record.m_FuelTanks)
    if (tank.m_iFirstArgument > 0)
      put(tank.m_iFirstArgument, tank.m_dLeak, PLAIN);
  for (const auto& [id, value] : m_Record.m_PipelineEffects)
    if (id >= 0 && id <= MAX_LIST_ID)
      put(id, value, PLAIN);
}

void CExteriorShape::inheritedArgument() const
{
  const float state = da(ARG_STATE);
  if (state >= STATE_OUT)
    put(ARG_STATE, state, SHOWN);
  else
    put(ARG_STATE, m_Record.m_InheritedState ? STATE_INHERITED : 0.0, SHOWN);
}

// Each group puts its own argument, then ten cached part values, then ten values read directly.
// For g = 2 and i = 3 the cache entry is PARTS_CACHE + 23 and goes out as 22231, while the direct
// one is 22232.
void CExteriorShape::damageGroups() const
{
  for (int g = 0; g < DAMAGE_GROUPS; ++g)
  {
    const std::int32_t group = ARG_DAMAGE_GROUPS + 100 * g;
    putDA(group, SHOWN);
    for (int i = 0; i < DAMAGE_PARTS; ++i)
      putCache(SAeroplaneFragment::PARTS_CACHE + DAMAGE_PARTS * g + i, group + 1 + 10 * i, CACHED);
    for (int i = 0; i < DAMAGE_PARTS; ++i)
      putDA(group + 2 + 10 * i, SHOWN);
  }
}

// For g = 1 the bay is 22103, its parts are 22105 to 22185 in tens, and its door is 22104. Doors
// come from the record, and bays beyond BOMB_DOORS put none.
void CExteriorShape::bombBays() const
{
  for (int g = 0; g < BAYS; ++g)
  {
    const std::int32_t bay = ARG_BAYS + 100 * g;
    putDA(bay, SHOWN);
    for (int i = 0; i < BAY_PARTS; ++i)
      putDA(bay + 2 + 10 * i, SHOWN);
    if (g < SAeroplaneFragment::BOMB_DOORS)
      put(bay + 1, m_Record.m_BombDoors[g], STATE);
  }
}

// Here k counts from zero and is not checked, so the caller must keep it within the engine
// records; the argument ids count engines and blades from one. Without an airscrew or its blur
// data nothing is put.
void CExteriorShape::propeller(int k, int blades, bool pitch) const
{
  SAeroplaneFragment::SEngine& engine = m_Record.m_Engines[k];
  const TVK::CAirscrew* airscrew = engine.m_pAirscrew;
  const TVK::SAirscrewBlurData* blur = airscrew ? airscrew->getAirscrewBlurData() : nullptr;
  if (!blur)
    return;
  const std::int32_t offset = ENGINE_STRIDE * (k + 1);
  bool damaged = false;
  // One blade above the threshold is enough, so the search stops at the first.
  for (int b = 1; b <= blades && !damaged; ++b)
    damaged = da(ARG_PROP_BLADES + offset + b) > BLADE_DAMAGED;
  CPlane::CPropBlurCalculator_forVR::calcPropBlurPhase(isVRDeviceInUse(), airscrew->getRPM(), airscrew->getPhaseAngle(),
                                                       *blur, engine.m_dBlurTimer, engine.m_fPropellerPhase,
                                                       engine.m_fPropellerBlur);
  // This must follow the calculation, so that a damaged propeller shows no blur whatever was
  // computed. The phase still goes out, and the zero stays in the record because engine is a
  // reference into it.
  if (damaged)
    engine.m_fPropellerBlur = 0.0f;
  put(ARG_PROP_PHASE + offset, engine.m_fPropellerPhase, PHASE);
  put(ARG_PROP_BLUR + offset, engine.m_fPropellerBlur, PLAIN);
  // A null mechanism, or a caller that asks for no pitch, leaves the pitch argument out. An angle
  // of 0 maps to 0.5 and 45 degrees to 0.75; nothing clamps angles outside the range.
  const TVK::SPropPitch* mechanism = pitch ? airscrew->getPitchMechanism() : nullptr;
  // −90..+90 degrees of blade angle over 0..1.
  if (mechanism)
    put(ARG_PROP_PITCH + offset, (mechanism->m_dBladeAngle / TVK::g_Pi05 + 1.0) * 0.5, TRAIL);
}

// Each override goes both to the aeroplane's draw argument and to the list, so the two agree. If
// an id occurs twice, the later entry is the one the aeroplane is set to last.
void CExteriorShape::overrides() const
{
  for (const auto& [id, value] : m_Record.m_Overrides)
  {
    m_Aeroplane.setDrawArgument(id, value);
    put(id, value, SHOWN);
  }
}
} // namespace SimulationSystem
