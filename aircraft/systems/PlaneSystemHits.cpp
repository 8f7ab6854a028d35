// A hit on one part handed on to the on-board systems behind it, stage by stage: engines,
// radiators, the injection tank, fuel, control links, guns, stores, ammunition boxes, cockpit
// instruments, access panels, oxygen and the turbo-superchargers.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/SystemHitTables.h"

#include "effects/ordnance/AttachedObject.h"
#include "effects/ordnance/Ballistics.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/InjectionSystem.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/OxygenSystem.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr const char* SYSTEM_HITS_METHOD = "SimulationSystem::CPlane::hitSystems";
// Compared with less-than, so an energy of exactly 20 still reaches the tank. The other energy
// minimums here are tested with greater-than and must be exceeded.
constexpr double MIN_INJECTION_ENERGY = 20.0;
constexpr double MIN_GUN_ENERGY = 50.0;
constexpr double MIN_BOX_ENERGY = 80.0;
// Close to 1/920, so the box's energy factor runs from 0 at 80 to 1 at 1000.
constexpr double BOX_ENERGY_SCALE = 0.0010869565;
constexpr double MIN_BOX_SHARE = 0.1;
constexpr double BOX_CHANCE = 0.03;
constexpr double MIN_INSTRUMENT_ENERGY = 10.0;
constexpr double MIN_OXYGEN_ENERGY = 20.0;
constexpr double MIN_TURBO_ENERGY = 100.0;
constexpr double MIN_MANIFOLD_ENERGY = 60.0;
constexpr double WEAR_START = 0.125;
constexpr double WORN = 0.25;
constexpr const char* NO_TURBO = "Can not get the pointer to the PistonEngine or TurboSupercharger!";
constexpr const char* AMMO_BOXES[3] = {"LuaScripts\\WorldObjects\\Explosions\\Detonation\\AmmoBox_small.txt",
                                       "LuaScripts\\WorldObjects\\Explosions\\Detonation\\AmmoBox_medium.txt",
                                       "LuaScripts\\WorldObjects\\Explosions\\Detonation\\AmmoBox_large.txt"};

// The chance is narrowed to float and passed on unclamped, so callers multiply their factors with
// no upper limit applied here.
bool isEvent(double p)
{
  return TVK::CRandomizer::instance()->isEvent(float(p));
}

// The tank's part name depends on the plane type, and a type in neither group has no tank part.
// The comparison is exact, including case and the leading tilde.
bool injectionTankOf(int type, const char* part)
{
  if (type == 35 || type == 53 || type == 56 || type == 66)
    return std::strcmp(part, "~MW50tank") == 0;
  return (type == 52 || type == 62) && std::strcmp(part, "~wtank01") == 0;
}

// Chance that a hit on this part reaches the exhaust manifold, for types 52 and 62 only. Type 57
// has its own part names and a fixed 0.03 in hitTurboSuperchargers. A part in neither list yields
// 0.
double exhaustChance(const char* part)
{
  for (const char* name : {"EngCowl_Ctl_1", "EngCowl_Ctl_2", "Fuse_Ctl_5", "Fuse_Ctl_6"})
    if (std::strcmp(part, name) == 0)
      return 0.03;
  for (const char* name : {"Fuse_Ctl_0", "Fuse_Ctl_1", "Fuse_Ctl_2", "Fuse_Ctl_3"})
    if (std::strcmp(part, name) == 0)
      return 0.05;
  return 0.0;
}

void destroyGun(TVK::CGun& gun)
{
  // A gun two stages of one hit reach is destroyed once.
  if (!gun.getDamageModel().isDestroyed())
    gun.getPointerToDamageModel()->damage(1.0);
}
} // namespace

// Order matters, because an early stage can claim the part and end the hit. Engines, radiators and
// the injection tank return at once when the part is theirs. Fuel, controls, guns and stores then
// run one after another without claiming anything. An ammunition box ends the hit, and only parts
// that belong to no box go on to instruments, panels, oxygen and the turbo-superchargers, whose
// result becomes the result of the whole call.
TVK::RESULT CPlane::hitSystems(std::int32_t attacker, const TVK::SUnitPart& unit, const TVK::SDirectHitToArmored* direct,
                               const TVK::SExplosionHitToArmored* explosion)
{
  // A result other than RESULT_OK stops the hit here, except when both records are present. In
  // that case the stages below go on and use both.
  const TVK::RESULT records = reportHitRecords(__LINE__, SYSTEM_HITS_METHOD, direct, explosion);
  if (records != TVK::RESULT_OK && !(direct && explosion))
    return records;
  std::uint32_t hits = 0;
  double energy = 0.0;
  hitStrength(direct, explosion, hits, energy);
  const char* part = unit.m_ConvexName.getName();

  // RESULT_NOTHING_TO_DO means the part is not an engine's. Any other result, errors included,
  // ends the hit.
  if (const TVK::RESULT engines = hitEngines(part, direct, explosion); engines != TVK::RESULT_NOTHING_TO_DO)
    return engines;
  // The oil radiators are asked first. A negative answer means no match, while zero or more is
  // already a result code and is returned as such.
  for (bool oil : {true, false})
    if (const int radiator = hitRadiators(part, hits, energy, direct, explosion, oil); radiator >= 0)
      return TVK::RESULT(radiator);
  if (injectionTankOf(m_planeType, part))
    return hitInjectionTank(part, hits, energy);
  // The two fuel models exclude each other: hitFuelSystem runs only when the flight model supplies
  // no pipeline system, so a hit is not counted in both.
  if (TVK::CPipelineSystem* pipeline = m_pAeroplane ? m_pAeroplane->getPointerToPipelineFuelSystem() : nullptr)
  {
    if (direct)
      pipeline->directHit(part, *direct);
    if (explosion)
      pipeline->explosionHit(part, *explosion);
  }
  else
    hitFuelSystem(attacker, part, direct, explosion);
  // The control system gets the whole unit, not just the part name that the other stages work
  // with.
  if (TVK::CControlSystem* controls = m_pAeroplane ? m_pAeroplane->getPointerToControlSystem() : nullptr)
  {
    if (direct)
      controls->directHit(unit, *direct);
    if (explosion)
      controls->explosionHit(unit, *explosion);
  }
  // Neither guns nor stores report back, so one hit can destroy a gun, drop a store and still
  // reach an ammunition box behind the same part.
  hitGuns(part, energy);
  knockOffStores(part);
  if (hitAmmunitionBox(attacker, part, energy) >= 0)
    return TVK::RESULT_OK;
  hitInstruments(part, energy);
  hitAccessPanels(part);
  hitOxygen(part, hits, energy);
  return hitTurboSuperchargers(part, energy);
}

// Reached only after injectionTankOf has matched the part, so the name is not needed again. The
// energy is tested once for the whole hit, and then every one of the hits counts.
TVK::RESULT CPlane::hitInjectionTank(const char*, std::uint32_t hits, double energy)
{
  if (hits == 0 || energy < MIN_INJECTION_ENERGY)
    return TVK::RESULT_NOTHING_TO_DO;
  // hasEngine counts from 1 and the array from 0. Only the first engine's injection system is
  // asked for.
  TVK::CInjectionSystem* injection = hasEngine(1) ? m_Engines[0].m_pEngine->getPointerToInjectionSystem() : nullptr;
  if (!injection)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SYSTEM_HITS_METHOD,
                                         "Can not get the pointer to the Injection System!");
  for (std::uint32_t i = 0; i < hits; ++i)
    injection->hit();
  return TVK::RESULT_OK;
}

// A part without a name (an unmapped convex) is no gun's and no rack's part.
void CPlane::hitGuns(const char* part, double energy)
{
  if (!*part)
    return;
  // The loop does not stop at a match: guns that share a damage convex are each tested with a roll
  // of their own.
  for (int k = 0; k < MAX_GUNS; ++k)
  {
    SPlaneGun& gun = m_Guns[k];
    if (std::strcmp(gun.m_sDamageConvex, part) != 0)
      continue;
    if (!gun.m_pGun)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SYSTEM_HITS_METHOD,
                                    "Can not get the pointer to the Gun %i!", k + 1);
    else if (energy > MIN_GUN_ENERGY && isEvent(getVulnerable() * gun.m_dProbabilityOfHit))
      destroyGun(*gun.m_pGun);
  }
}

void CPlane::knockOffStores(const char* part)
{
  if (!*part)
    return;
  for (SBombHolder& holder : m_BombHolders)
  {
    // The push chance must be above zero here because the roll below compares with less-or-equal,
    // and a roll of exactly 0 would otherwise release a store whose chance is 0.
    if ((holder.m_iStatus != BHS_LOADED && holder.m_iStatus != BHS_RELEASED) || !(holder.m_fDamagedPushProp > 0.0f) ||
        holder.m_sConvex != part)
      continue;
    // The world's 15-bit generator, so a small chance keeps its size.
    const double r = std::clamp(crtRandom() / 32767.0, 0.0, 1.0);
    // With a chance of 0.25, the generator values 0 to 8191 release the store, since 8191 / 32767
    // is just under 0.25. A chance of 1 releases it on any roll.
    if (r <= holder.m_fDamagedPushProp)
      knockOffStore(holder);
  }
}

// Without a store or a body nothing changes, not even the holder's status. Otherwise the store
// leaves with the aircraft's speed plus the holder's push, and the holder ends up empty.
void CPlane::knockOffStore(SBombHolder& holder)
{
  CAttachedObject* store = holder.m_pObject;
  if (!store || !m_pBody)
    return;
  // Position and orientation are read while the store still hangs on the carrier, because the
  // launch below starts from this pose.
  const Vec3d position = store->getStoreWorldPosition();
  float orientation[3][3];
  store->getStoreOrientation(orientation);
  const TVK::COrientation& frame = m_pBody->getOrientation();
  TVK::CVector3D velocity = frame.calcVector3D_bcsByVector3D_ocs(m_pBody->calcSpeed_ocsInPoint_ocs(TVK::CVector3D()));
  TVK::CVector3D push(holder.m_PushRange[0], holder.m_PushRange[1], holder.m_PushRange[2]);
  // Only the direction of the push range counts; its size comes from m_fPushSpeed. A range of (0,
  // -2, 0) with speed 3 adds (0, -3, 0) before the turn into the body's orientation. A zero range
  // is not divided and adds nothing.
  if (const double length = push.length(); length > 0.0)
    push = push * (1.0 / length);
  velocity = velocity + frame.calcVector3D_bcsByVector3D_ocs(push * double(holder.m_fPushSpeed));
  store->setOriginatorId(getRootBody()->getId());
  store->detachFromCarrier();
  holder.m_PredictionValid[0] = false;
  // An empty holder fails the status test in knockOffStores, so a later hit does not try to
  // release it again.
  holder.m_iStatus = BHS_EMPTY;
  // The store falls in the pose it hung in, without a spin.
  const Vec3d forward{orientation[0][0], orientation[0][1], orientation[0][2]};
  store->launch(position, Vec3d{velocity.x, velocity.y, velocity.z}, forward, hangingRoll(orientation));
  holder.m_pObject = nullptr;
}

// Returns -1 when the part is no ammunition box, which lets hitSystems go on. Any other outcome is
// RESULT_OK and ends the hit, also when the box is empty, the energy too low or the roll fails.
int CPlane::hitAmmunitionBox(std::int32_t attacker, const char* part, double energy)
{
  const int k = SystemHitTables::ammunitionSlot(m_planeType, std::uint32_t(m_Options.m_iWeaponMods), part);
  // The error is only reported here; the value then goes through the same checks as any other
  // slot.
  if (k == SystemHitTables::OUTSIDE)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, SYSTEM_HITS_METHOD, "ASSERTE!");
  if (k == SystemHitTables::ABSORBED)
    return TVK::RESULT_OK;
  if (k < 0 || k >= MAX_GUNS)
    return -1;
  const SPlaneGun& gun = m_Guns[k];
  if (!gun.m_pGun || gun.m_iRounds <= 0 || energy <= MIN_BOX_ENERGY)
    return TVK::RESULT_OK;
  // An energy of 540 gives (540 - 80) / 920 = 0.5, and from about 1000 upwards the factor stays at
  // 1.
  const double s = TVK::CMathematics::limitValue((energy - MIN_BOX_ENERGY) * BOX_ENERGY_SCALE, 1.0);
  const std::int32_t index = gunAmmunitionIndex(k);
  if (index < 0 || index >= MAX_GUN_AMMUNITIONS)
  {
    // An index of -1 is the ordinary case of a gun without an ammunition entry and is passed over
    // silently. Other values outside the array are reported.
    if (index != -1)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, SYSTEM_HITS_METHOD, "ASSERTE!");
    return TVK::RESULT_OK;
  }
  const SGunAmmunition& ammunition = m_GunAmmunitions[index];
  // The magazine in the gun is added to the reserve: 3 reserve magazines of 50 rounds make 200, so
  // 100 rounds left give a share of 0.5. A total of zero gives a share of 0, which fails the test
  // below and avoids the division.
  const int loaded = (ammunition.m_iReservedMagazines + 1) * ammunition.m_iRoundsInMagazine;
  const double f = loaded > 0 ? double(gun.m_iRounds) / loaded : 0.0;
  // A share of one tenth or less does not explode. With share 0.5 and energy factor 0.5 the chance
  // is 0.5 * 0.5 * 0.03 = 0.0075, times getVulnerable().
  if (!(f > MIN_BOX_SHARE) || !isEvent(f * s * BOX_CHANCE * getVulnerable()))
    return TVK::RESULT_OK;
  explodeAmmunitionBox(attacker, k, f);
  return TVK::RESULT_OK;
}

// The caller must have checked that slot k holds a gun, as it is dereferenced at once. The gun is
// destroyed before anything else is looked up, so it is lost even when the explosion cannot be
// placed or spawned.
TVK::RESULT CPlane::explodeAmmunitionBox(std::int32_t attacker, int k, double share)
{
  SPlaneGun& gun = m_Guns[k];
  destroyGun(*gun.m_pGun);
  const int item = gun.m_iAmmunitionAttachToPart;
  const int items = int(std::min(m_nItems, unsigned(MAX_ITEMS)));
  if (item < 0 || item >= items)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, SYSTEM_HITS_METHOD,
                                         "iAmmunitionAttachToItem is out of range: [0...%i]!\n\niAmmunitionAttachToItem "
                                         "= %i\nGunIdx = %i\n\nAirplane model name: \"%s\"",
                                         items - 1, item, k, getModelName());
  if (!m_ppItems || !m_ppItems[item])
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SYSTEM_HITS_METHOD,
                                         "The pointer to the item[%i] is NULL!\n\nAirplane model name: \"%s\"", item,
                                         getModelName());
  // The ammunition position is stored relative to the item it is attached to, so the item's
  // current pose is needed to find the point in the world.
  const TVK::CVector3D at = m_ppItems[item]->calcPosition_wcsByPosition_ics(
    TVK::CVector3D(gun.m_AmmunitionPosition[0], gun.m_AmmunitionPosition[1], gun.m_AmmunitionPosition[2]));
  int size = 1;
  if (m_contentType == 1 && m_planeType != 51)
  {
    const double r = TVK::CRandomizer::instance()->getRandom();
    // The product is zero or negative for r up to 1, and trunc cuts towards zero. With a full box,
    // r = 0.5 gives -2.25, cut to -2, and size 3, while r = 0.8 gives -1.08 and size 2. At r = 0
    // the sum would be 4, hence the clamp, which also keeps the index into AMMO_BOXES valid.
    size = std::clamp(1 - int(std::trunc((r * r - 1.0) * share * 3.0)), 1, 3);
  }
  IObjectWorld* world = getWorld();
  if (m_bExploded || !world)
    return TVK::RESULT_OK;
  double point[3] = {at.x, at.y, at.z};
  // Corrects the point in place, so it has to run before the point is used for the setup and the
  // inherited velocity.
  explosionPositionCorrection(point);
  auto* explosion =
    static_cast<SBatchExplosionRecord*>(world->spawnBatchObject(AMMO_BOXES[size - 1], SBatchExplosionRecord::SIZE));
  if (!explosion)
    return TVK::RESULT_OK;
  const Vec3f v = getWorldVelocity();
  const float direction[3] = {-v.x, -v.y, -v.z};
  setupExplosionObject(explosion, direction, point, 0.0f, nullptr);
  // The explosion is credited to whoever fired the hit, not to this aircraft.
  explosion->m_iOwner = attacker;
  inheritBodyVelocity(this, point, explosion);
  return TVK::RESULT_OK;
}

void CPlane::hitInstruments(const char* part, double energy)
{
  bool outside = false;
  const SystemHitTables::SInstrumentHit* hit = SystemHitTables::instrumentHit(m_planeType, part, outside);
  if (outside)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, SYSTEM_HITS_METHOD, "ASSERTE!");
  // The roll comes last, so a random number is drawn only when the part has an instrument, the
  // energy suffices and the flight model exists.
  if (hit && energy > MIN_INSTRUMENT_ENERGY && m_pAeroplane && isEvent(getDamageable() * hit->m_dProbability))
    m_pAeroplane->addCockpitDamage(hit->m_iIndex, energy);
}

// Three rules set the chance: a constant factor, the full factor once the draw argument exceeds
// 0.25, or a factor that scales with the argument above 0.125. An argument of 0.625 gives 0.5 and
// so half the factor.
void CPlane::hitAccessPanels(const char* part)
{
  const SystemHitTables::SPanelHit* hit = SystemHitTables::panelHit(m_planeType, part);
  if (!hit)
    return;
  double p = hit->m_dFactor;
  if (hit->m_eRule != SystemHitTables::PANEL_CONSTANT)
  {
    // Without a flight model the argument counts as 0, so a panel that needs wear is left alone.
    const double d = m_pAeroplane ? m_pAeroplane->getDrawArgument(hit->m_iArgument) : 0.0;
    if (hit->m_eRule == SystemHitTables::PANEL_WHILE_WORN && !(d > WORN))
      return;
    if (hit->m_eRule == SystemHitTables::PANEL_WEAR)
      p *= TVK::CMathematics::limitValue(d - WEAR_START, 1.0);
  }
  for (int i = 0; i < hit->m_iCount; ++i)
    accessDoorDamage(hit->m_Panels[i], p);
}

void CPlane::hitOxygen(const char* part, std::uint32_t hits, double energy)
{
  bool outside = false;
  const double w = SystemHitTables::oxygenProbability(m_planeType, part, outside);
  if (outside)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, SYSTEM_HITS_METHOD, "ASSERTE!");
  // Zero marks a part with no oxygen behind it. Testing it before the lookup keeps a missing
  // oxygen system from being reported on unrelated parts.
  if (w == 0.0)
    return;
  TVK::COxygenSystem* oxygen = m_pAeroplane ? m_pAeroplane->getPointerToOxygenSystem() : nullptr;
  if (!oxygen)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SYSTEM_HITS_METHOD,
                                  "Can not get the pointer to the Oxygen System!");
    return;
  }
  // Every hit rolls separately: at a chance of 0.1, three hits have 1 - 0.9 * 0.9 * 0.9 = 0.271 of
  // damaging the system at least once.
  for (std::uint32_t i = 0; i < hits; ++i)
    if (energy > MIN_OXYGEN_ENERGY && isEvent(getDamageable() * w))
      oxygen->hit();
}

TVK::RESULT CPlane::hitTurboSuperchargers(const char* part, double energy)
{
  // Engines are counted from 1. The comparison with m_nEngines comes before the array access, and
  // a missing piston engine or turbo-supercharger is reported and returned as null.
  const auto turbo = [this](int engine) -> TVK::CTurboSupercharger* {
    TVK::CPistonEngine* piston = engine <= m_nEngines ? m_Engines[engine - 1].m_pPistonEngine : nullptr;
    TVK::CTurboSupercharger* found = piston ? piston->getPointerToTurboSupercharger() : nullptr;
    if (!found)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SYSTEM_HITS_METHOD, "%s", NO_TURBO);
    return found;
  };
  // Both types use the first engine's turbo-supercharger. It is looked up before the part is
  // compared, so its absence is reported for any part that gets this far. RESULT_NOTHING_TO_DO is
  // returned even after damage.
  if (m_planeType == 52 || m_planeType == 62)
  {
    TVK::CTurboSupercharger* first = turbo(1);
    if (!first)
      return TVK::RESULT_NOTHING_TO_DO;
    if (std::strcmp(part, "~turbocomp") == 0)
    {
      if (energy > MIN_TURBO_ENERGY)
        first->turboSuperchargerHit();
    }
    else if (energy > MIN_MANIFOLD_ENERGY && isEvent(getDamageable() * exhaustChance(part)))
      first->exhaustManifoldHit();
    return TVK::RESULT_NOTHING_TO_DO;
  }
  if (m_planeType != 57)
    return TVK::RESULT_NOTHING_TO_DO;
  const bool compressor1 = std::strcmp(part, "~turbocomp01") == 0;
  // The energy belongs to the condition: a weak hit on a compressor falls through, matches no beam
  // and ends as RESULT_NOTHING_TO_DO. A strong one needs no roll.
  if ((compressor1 || std::strcmp(part, "~turbocomp02") == 0) && energy > MIN_TURBO_ENERGY)
  {
    if (TVK::CTurboSupercharger* found = turbo(compressor1 ? 1 : 2))
      found->turboSuperchargerHit();
    return TVK::RESULT_OK;
  }
  const bool left = std::strcmp(part, "Beam_Lft_0") == 0 || std::strcmp(part, "Beam_Lft_1") == 0;
  const bool right = std::strcmp(part, "Beam_Rgt_0") == 0 || std::strcmp(part, "Beam_Rgt_1") == 0;
  if (!left && !right)
    return TVK::RESULT_NOTHING_TO_DO;
  // The left beams stand for engine 1 and the right ones for engine 2. The lookup follows the
  // roll, so a missing turbo-supercharger is reported only when the manifold would have been hit.
  if (energy > MIN_MANIFOLD_ENERGY && isEvent(getDamageable() * 0.03))
  {
    if (TVK::CTurboSupercharger* found = turbo(left ? 1 : 2))
      found->exhaustManifoldHit();
    return TVK::RESULT_OK;
  }
  return TVK::RESULT_NOTHING_TO_DO;
}
} // namespace SimulationSystem
