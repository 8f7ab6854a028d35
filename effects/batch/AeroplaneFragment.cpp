/*
 * Flies a broken-off part of an aircraft with its own flight model until its life runs out.
 * initFragment must succeed first: it takes over the model and the inherited exterior and effects.
 * Each simulate call then runs the model in sub-steps, moves the world body to the model's
 * position, fades smoke and fire, and raises dust once. getAnimationState passes the same effects
 * to the exterior; its first call drops those whose items are not on this fragment.
 */
#include "effects/batch/AeroplaneFragment.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Terrain.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr const char* SIMULATE = "SimulationSystem::CAeroplaneFragment::simulate";
constexpr const char* ANIMATION = "SimulationSystem::CAeroplaneFragment::getAnimationState";
constexpr const char* NO_AEROPLANE = "The pointer to the Aeroplane is NULL!";
constexpr float DUST_INTENSITY = 0.001f;
// No real speed is negative, so this can stand for an airspeed or wind not known yet.
constexpr double SPEED_UNKNOWN = -1.0;

void append(CQuickVector<SAnimationVal>& list, std::int32_t id, float value)
{
  SAnimationVal argument;
  argument.m_iId = id;
  argument.setValue(value);
  list.push_back(argument);
}
} // namespace

CAeroplaneFragment::CAeroplaneFragment(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_DEBRIS)
{
}

// The flight model, the terrain and the inherited exterior are the fragment's for its whole life.
CAeroplaneFragment::~CAeroplaneFragment() = default;

// Falls back to a fixed text so that the error messages can be formatted without a flight model.
const char* CAeroplaneFragment::modelName() const
{
  return m_pAeroplane ? m_pAeroplane->getModelName().c_str() : "unknown";
}

bool CAeroplaneFragment::initFragment(SFragmentInitData& data)
{
  // Ownership passes here even if the rest fails; clearing the caller's pointer prevents a second
  // delete.
  m_pAeroplane.reset(data.m_pAeroplane);
  data.m_pAeroplane = nullptr;
  m_pExterior = std::move(data.m_pExterior);
  // The order matters: both pointers are tested before init uses them. On failure the model is
  // freed, and simulate then only reports its absence.
  if (!m_pAeroplane || !data.m_pDebris || m_pAeroplane->init(*data.m_pDebris) != TVK::RESULT_OK)
  {
    m_pAeroplane.reset();
    return false;
  }
  // Points into the flight model, which owns it, so it must not outlive m_pAeroplane.
  m_pDynamicBody = m_pAeroplane->getPointerToDynamicBody();
  m_iPlaneType = data.m_iPlaneType;
  m_Effects = data.m_Effects;
  // The count is held to the array size and to the engines this model really has, so later loops
  // over m_iEngines stay in range of both.
  m_Effects.m_iEngines = std::clamp(m_Effects.m_iEngines, 0, std::min(SFragmentEffects::ENGINES, m_pAeroplane->getEnginesCount()));
  // The aircraft's engines stay with the aircraft: the fragment's are its own flight model's.
  for (int e = 0; e < SFragmentEffects::ENGINES; ++e)
  {
    SFragmentEffects::SEngine& engine = m_Effects.m_Engines[e];
    // The flight model numbers engines from 1 and the array from 0. Slots past the count are set
    // to null so that no pointer to the aircraft's engines remains.
    engine.m_pEngine = e < m_Effects.m_iEngines ? m_pAeroplane->getPointerToEngine(e + 1) : nullptr;
    engine.m_pAirscrew = engine.m_pEngine ? m_pAeroplane->getPointerToAirscrew(e + 1) : nullptr;
  }
  m_pAtmosphere = TVK::CAtmosphere::instance();
  // The flight model reads the air per call into its own record: the atmosphere's shared zone
  // stays with whoever selected it on another worker.
  m_pAeroplane->setAtmosphere(m_pAtmosphere);
  if (!m_pTerrain)
  {
    m_pTerrain = std::make_unique<TVK::CEarth_Terrain>();
    m_pTerrain->init();
  }
  m_pAeroplane->setTerrain(m_pTerrain.get());
  setNetworkActive(true);
  // Places the body at the model's position at once, before the first simulate.
  followAeroplane();
  spawnSplinters(*data.m_pDebris);
  return true;
}

void CAeroplaneFragment::spawnSplinters(const TVK::SDebris& debris)
{
  // Splinters need a current item above 0 and a piece larger than PUFF_DISTANCE and heavier than
  // PUFF_MASS; a value exactly at either limit gives none.
  if (debris.m_iCurrentItem <= 0 || m_pAeroplane->getContactDistance() <= PUFF_DISTANCE ||
      m_pAeroplane->getMass() <= PUFF_MASS)
    return;
  const double at[3] = {debris.m_Position.x, debris.m_Position.y, debris.m_Position.z};
  spawnSplinters(at, debris.m_Velocity);
}

void CAeroplaneFragment::spawnSplinters(const double point[3], const TVK::CVector3D& velocity)
{
  IObjectWorld* world = getWorld();
  std::int32_t size = 0;
  // The call also fills in the record's size, which setBatchVelocity needs. With no world or no
  // record the splinters are simply left out.
  SBatchObject* record = world ? spawnAnyBatchObject(world, SPLINTERS, &size) : nullptr;
  if (!record)
    return;
  for (int i = 0; i < 3; ++i)
    record->m_Position[i] = point[i];
  float motion[3] = {float(velocity.x), float(velocity.y), float(velocity.z)};
  setBatchVelocity(record, size, motion);
  orientBatchObject(record, motion, true);
}

double CAeroplaneFragment::getLifeLimit() const
{
  const double size = m_pAeroplane ? m_pAeroplane->getContactDistance() : 0.0;
  // Life grows with the contact distance but levels off: once LIFE_PER_METRE * size reaches 1, the
  // limit is BASE_LIFE + SIZE_LIFE. Without a model it is BASE_LIFE.
  return BASE_LIFE + SIZE_LIFE * std::min(LIFE_PER_METRE * size, 1.0);
}

float CAeroplaneFragment::chooseInternalStep(float step) const
{
  // The fine step is used just after the break-up without asking the terrain.
  if (m_dLife < FINE_TIME)
    return FINE_STEP;
  const double reach = m_pAeroplane->getContactDistance() + NEAR_GROUND;
  // Looks two steps ahead, so the step is refined before the fragment reaches the ground, not
  // after. The reach includes the contact distance, so larger pieces switch earlier.
  const double ground = m_pAeroplane->getClosestDistanceToTerrainGeneralSurfaceWithMaxRoughnessDuringTheTime(2.0 * step);
  return ground < reach ? FINE_STEP : step;
}

void CAeroplaneFragment::simulate(float step)
{
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SIMULATE, NO_AEROPLANE);
    return;
  }
  if (!m_pAeroplane->getPointerToBaseItem())
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SIMULATE,
                                  "The pointer to the BaseItem is NULL!\n\nFragment of airplane model name: \"%s\"",
                                  modelName());
    return;
  }
  if (!m_pDynamicBody)
  {
    // The body is null on purpose after a reconnection, so only an unexpected null is reported.
    if (!m_bReconnected)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SIMULATE,
                                    "The pointer to the DynamicBody is NULL!\n\nFragment of airplane model name: \"%s\"",
                                    modelName());
    return;
  }
  // Once the parts are joined again this fragment is finished: the body pointer is dropped, the
  // state flag set, and later calls return quietly at the check above.
  if (m_pAeroplane->isReConnectedParts())
  {
    m_bReconnected = true;
    m_pDynamicBody = nullptr;
    setStateFlag(1);
    return;
  }
  CPhysicsBody::simulate(step);
  m_dLife += step;
  m_dDebrisTimer += step;
  m_iSubSteps = 0;
  // While the update count is below 2, only the base step and the timers run; the flight model
  // stays still.
  if (getUpdateCount() < 2)
    return;
  collisionSimulate();
  // This has to come before the calls below: it sets m_fInternalStep, which fadeEffects uses, and
  // moves the model that followAeroplane copies from.
  runSubSteps(step);
  followAeroplane();
  fadeEffects();
  raiseDust();
  if (m_dLife >= getLifeLimit())
    setStateFlag(1);
}

void CAeroplaneFragment::runSubSteps(float step)
{
  // Chosen once per call and kept for all its sub-steps, even if the ground comes near in between.
  m_fInternalStep = chooseInternalStep(step);
  if (!m_pAtmosphere)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SIMULATE,
                                  "The pointer to the Atmosphere is NULL!\n\nFragment of airplane model name: \"%s\"",
                                  modelName());
  // At least one sub-step; the sum reaches the step.
  for (float done = 0.0f; step > 0.0f && (m_iSubSteps == 0 || done < step - 1e-6f); done += m_fInternalStep)
  {
    // With a step of 0.02 and an internal step of 0.005 this runs four times; the 1e-6 tolerance
    // keeps rounding from adding a fifth. The last sub-step is not shortened: an internal step of
    // 0.008 runs three times and covers 0.024.
    m_pAeroplane->simulate(m_fInternalStep);
    ++m_iSubSteps;
  }
  // An airscrew timer at -0.5 or below is not running and stays as it is.
  for (int e = 0; e < m_Effects.m_iEngines; ++e)
    if (m_Effects.m_Engines[e].m_pEngine && m_Effects.m_Engines[e].m_dAirscrewTimer > -0.5)
      m_Effects.m_Engines[e].m_dAirscrewTimer += m_fInternalStep;
}

void CAeroplaneFragment::fadeEffects()
{
  const double dt = m_fInternalStep;
  // Fire anywhere on the fragment changes the fade rate of item effects and leaks, but not of
  // engine smoke or of the fires themselves.
  const double others = m_bBurning ? BURNING_FADE : SMOKE_FADE;
  const bool flying = m_pAeroplane->getInFlightTimer() > FLYING_TIME;
  // One pair of speeds per engine, handed to the calls for its smoke, its fire and the item
  // effects tied to it. They start as unknown on every call.
  double engineTAS[SFragmentEffects::ENGINES], engineWind[SFragmentEffects::ENGINES];
  std::fill(std::begin(engineTAS), std::end(engineTAS), SPEED_UNKNOWN);
  std::fill(std::begin(engineWind), std::end(engineWind), SPEED_UNKNOWN);
  for (int e = 0; e < m_Effects.m_iEngines; ++e)
  {
    SFragmentEffects::SEngine& engine = m_Effects.m_Engines[e];
    if (!engine.m_pEngine)
      continue;
    decreaseEngineFX(e + 1, SMOKE_FADE, dt, flying, 0.0, engineTAS[e], engineWind[e], engine.m_Smoke.m_dIntensity,
                     engine.m_Smoke.m_dOutput, true);
    decreaseEngineFX(e + 1, FIRE_FADE, dt, flying, 10.0, engineTAS[e], engineWind[e], engine.m_Effect.m_dIntensity,
                     engine.m_Effect.m_dOutput, false);
  }
  for (auto& row : m_Effects.m_ItemEffects)
    for (SFragmentEffects::SItemEffect& effect : row)
    {
      // A negative slot marks an unused entry.
      if (effect.m_iSlot < 0)
        continue;
      // Engine numbers start at 1, so number 2 uses entry 1. The clamp sends an effect with number
      // 0 to entry 0 instead of before the array.
      const int e = std::clamp(effect.m_iEngine - 1, 0, SFragmentEffects::ENGINES - 1);
      decreaseEngineFX(effect.m_iEngine, others, dt, flying, 10.0, engineTAS[e], engineWind[e],
                       effect.m_Channel.m_dIntensity, effect.m_Channel.m_dOutput, false);
    }
  double tas = SPEED_UNKNOWN;
  for (SFragmentEffects::SFX& fx : m_Effects.m_FX)
  {
    decreaseFX(FIRE_FADE, dt, flying, 10.0, tas, fx.m_First.m_dIntensity, fx.m_First.m_dOutput);
    // The second channel and the leaks pass false for flying, so the in-flight time has no
    // influence on them.
    decreaseFX(others, dt, false, 20.0, tas, fx.m_Second.m_dIntensity, fx.m_Second.m_dOutput);
  }
  for (auto& [argument, extra] : m_Effects.m_Extra)
  {
    if (extra.m_iType == SFragmentEffects::EXTRA_LEAK)
      decreaseFX(others, dt, false, 20.0, tas, extra.m_Channel.m_dIntensity, extra.m_Channel.m_dOutput);
    else if (extra.m_iType == SFragmentEffects::EXTRA_FIRE)
      decreaseFX(FIRE_FADE, dt, flying, 10.0, tas, extra.m_Channel.m_dIntensity, extra.m_Channel.m_dOutput);
    else
      TVK::CDebugInfo::errorMessage(TVK::RESULT_TYPE_NOT_RECOGNISED, 1, 1, __LINE__, SIMULATE,
                                    "Unknown type of effect!\n\nArgIdx = %i\n\nFragment of airplane model name: \"%s\"",
                                    argument, modelName());
  }
}

void CAeroplaneFragment::raiseDust()
{
  if (m_bDust)
    return;
  TVK::CVector3D point;
  // Written as a negated comparison so that a NaN intensity also returns here.
  if (!(m_pAeroplane->getDust(point) > DUST_INTENSITY))
    return;
  // Set even without an exterior, so the dust is tried only once in the fragment's life.
  m_bDust = true;
  if (m_pExterior)
    m_pExterior->groundImpact(m_pTerrain.get(), getWorld(), getAttr().m_CountryID, getId(), point.x, point.z,
                              DUST_DURATION);
}

// Runs once, from the first getAnimationState, and fits the inherited effects to what this
// fragment really carries. Any fire left on it sets the burning flag that fadeEffects reads. It is
// const because its caller is, yet it changes m_Effects.
void CAeroplaneFragment::animationInit() const
{
  m_bAnimationInit = true;
  for (int e = 0; e < m_Effects.m_iEngines; ++e)
  {
    SFragmentEffects::SEngine& engine = m_Effects.m_Engines[e];
    engine.m_pEngine = m_pAeroplane->getPointerToEngine(e + 1);
    if (!engine.m_pEngine)
    {
      // The slot of a missing engine is reset to defaults, but its airscrew timer is carried over.
      const double timer = engine.m_dAirscrewTimer;
      engine = SFragmentEffects::SEngine();
      engine.m_dAirscrewTimer = timer;
      continue;
    }
    engine.m_pAirscrew = m_pAeroplane->getPointerToAirscrew(e + 1);
    if (engine.m_Effect.m_dIntensity > 0.0)
      m_bBurning = true;
  }
  const bool* exists = m_pAeroplane->getExistsItems();
  const int count = std::min(m_pAeroplane->getNumItems(), MAX_ITEMS);
  // A null table, a negative item and an item past the count all mean not present, so effects
  // without a valid item are cleared below.
  const auto present = [&](int item) { return exists && item >= 0 && item < count && exists[item]; };
  for (auto& row : m_Effects.m_ItemEffects)
    for (SFragmentEffects::SItemEffect& effect : row)
      if (!present(effect.m_iItem))
        effect.m_Channel.clear();
  for (SFragmentEffects::SFX& fx : m_Effects.m_FX)
  {
    if (!present(fx.m_iItem))
    {
      fx.m_First.clear();
      fx.m_Second.clear();
    }
    else if (fx.m_First.m_dIntensity > 0.0)
      m_bBurning = true;
  }
  // An entry tied to no one item stays with every fragment of the aircraft.
  for (auto& [argument, extra] : m_Effects.m_Extra)
  {
    if (extra.m_iItem >= 0 && !present(extra.m_iItem))
      extra.m_Channel.clear();
    else if (extra.m_iType == SFragmentEffects::EXTRA_FIRE && extra.m_Channel.m_dIntensity > 0.0)
      m_bBurning = true;
  }
}

void CAeroplaneFragment::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, ANIMATION, NO_AEROPLANE);
    return;
  }
  const Vec3f v = getVelocity();
  // Stored before animate, which receives it as part of m_Effects.
  m_Effects.m_dSpeed = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  if (!m_bAnimationInit)
    animationInit();
  if (m_pExterior)
    m_pExterior->animate(*m_pAeroplane, m_Effects, list);
  // Erased only after animate has run, so an entry that has faded to zero is still shown to the
  // exterior once.
  std::erase_if(m_Effects.m_Extra, [](const auto& entry) { return entry.second.m_Channel.m_dIntensity == 0.0; });
  // From here on the arguments are fixed values, the same for every fragment apart from the engine
  // count and the content type, and they follow whatever the exterior added.
  append(list, 20100, 0.0f);
  append(list, 60205, 0.0f);
  for (int k = 0; k < 3; ++k)
    append(list, 60220 + 10 * k, 0.0f);
  append(list, 50070, 0.0f);
  append(list, 50071, 0.0f);
  for (int i = 0; i < m_Effects.m_iEngines; ++i)
  {
    // Each engine's arguments lie 100 apart: the second engine gets 14231, 14236 and 14239.
    append(list, 14131 + 100 * i, 0.0f);
    append(list, 14136 + 100 * i, 0.0f);
    append(list, 14139 + 100 * i, 0.4f);
  }
  // Content type 2 uses 45400 to 45402, the others 50400 to 50402.
  const std::int32_t marks = m_pAeroplane->getContentType().getContentType() == 2 ? 45400 : 50400;
  for (int k = 0; k < 3; ++k)
    append(list, marks + k, 0.0f);
  append(list, 50010, 0.0f);
  append(list, 50011, 0.0f);
}

void CAeroplaneFragment::getWorldState(SWorldState& state)
{
  // Without a body the caller's state is left untouched; after a reconnection this is expected and
  // not reported.
  if (!m_pDynamicBody)
  {
    if (!m_bReconnected)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                    "SimulationSystem::CAeroplaneFragment::getWorldState",
                                    "The pointer to DynamicBody is NULL!");
    return;
  }
  const TVK::CDynamicBody& body = *m_pDynamicBody;
  const TVK::CVector3D& at = body.getPosition();
  const TVK::CVector3D& velocity = body.getSpeed_bcs();
  const TVK::CVector3D& spin = body.getRotationSpeed_bcs();
  state.m_Position = Vec3d{at.x, at.y, at.z};
  state.m_Velocity = Vec3f{float(velocity.x), float(velocity.y), float(velocity.z)};
  state.m_AngularVelocity = Vec3f{float(spin.x), float(spin.y), float(spin.z)};
  const double(&q)[4] = body.getOrientation().getQuaternion();
  // The flight model's element 0 goes last here: (1, 0, 0, 0) becomes Quatf(0, 0, 0, 1). Copying
  // the four in order would turn the fragment wrongly.
  state.m_Orientation = Quatf(float(q[1]), float(q[2]), float(q[3]), float(q[0]));
}

// Copies the position alone, with no null check, so it may be called only while the flight model
// exists. The orientation is read from the model in getWorldState.
void CAeroplaneFragment::followAeroplane()
{
  const TVK::CVector3D& at = m_pAeroplane->getDynamicBody().getPosition();
  setPosition(at.x, at.y, at.z);
}
} // namespace SimulationSystem
