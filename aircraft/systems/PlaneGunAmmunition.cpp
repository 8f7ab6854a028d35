// The guns' ammunition: the types of the configuration, both belts of every gun, the carried mass
// on the ammunition's part, the bullet sequence and tracer rhythm, the switch between limited and
// unlimited ammunition, and unloading the guns whose parts are gone.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/GunBlocks.h"
#include "base/FixedText.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace SimulationSystem
{
namespace
{
// Gives the guns their rounds and keeps the weight of those rounds on the airframe. Configuration
// blocks fill the ammunition table, the payload variant picks an entry for a gun, and from that
// entry two belts are built, one for limited and one for unlimited fire, while the mass is booked
// on the part that carries it. Rounds that leave take their mass off again and advance the bullet
// and tracer counters. The flag m_bAmmunitionMassLoaded links the stages: first loading needs it
// clear, releasing rounds and switching belts need it set. The table has to be read before any gun
// is loaded.
constexpr const char* AMMUNITIONS_METHOD = "SimulationSystem::CPlane::initGunAmmunitions";
constexpr const char* AMMUNITION_METHOD = "SimulationSystem::CPlane::initGunAmmunition";
constexpr const char* MASS_METHOD = "SimulationSystem::CPlane::setAmmunitionMass";
constexpr const char* RELEASE_METHOD = "SimulationSystem::CPlane::releaseRoundMass";
constexpr const char* COUNTER_METHOD = "SimulationSystem::CPlane::increaseBulletsCounter";
constexpr const char* LOADING_METHOD = "SimulationSystem::CPlane::gunLoading";
constexpr const char* SWITCH_METHOD = "SimulationSystem::CPlane::gunsSwitchUnLimitedAmmo";
constexpr const char* EXIST_METHOD = "SimulationSystem::CPlane::checkGunsExist";
// No rounds left in a gun's ammunition, and a belt already built.
constexpr TVK::RESULT RESULT_NO_ROUNDS = 6;
// Aircraft types whose guns get no belts.
constexpr int NO_BELT_TYPES[] = {78, 100};
constexpr double SAME_CALIBER = 0.001;

// A count key with its least value; below it is reported and the least value kept.
std::int32_t readCount(const CFGREADER& block, const char* key, std::int32_t least, std::int32_t fallback)
{
  // The double is cut towards zero, so 2.9 reads as 2 before it is compared with the least value.
  const std::int32_t value = std::int32_t(block.GetVarDouble(key, fallback));
  if (value >= least)
    return value;
  gunAssertion(__LINE__, AMMUNITIONS_METHOD);
  return least;
}

double readMass(const CFGREADER& block, const char* key)
{
  const double value = block.GetVarDouble(key, 0.0);
  // A negative value, and NaN too, fails this test, is reported and counts as no mass.
  if (value >= 0.0)
    return value;
  gunAssertion(__LINE__, AMMUNITIONS_METHOD);
  return 0.0;
}

// The keys of a family ("object0" .. "object4"), stopping at the first missing one.
void readPaths(const CFGREADER& block, const char* stem, char (&paths)[SGunAmmunition::BULLETS][SGunAmmunition::PATH_TEXT])
{
  for (int i = 0; i < SGunAmmunition::BULLETS; ++i)
  {
    const CFGVARIABLE* variable = block.GetVar((stem + std::to_string(i)).c_str());
    // Paths not reached keep what the fresh entry gave them. The users of the bullet paths take an
    // empty one as the end of the sequence.
    if (!variable)
      return;
    copyFixedText(paths[i], variable->text(0));
  }
}
} // namespace

void CPlane::initGunAmmunitions()
{
  CFGREADER* config = getConfig();
  if (!config)
    return gunAssertion(__LINE__, AMMUNITIONS_METHOD);
  for (int i = 0; i < config->GetAllBlocks(); ++i)
    if (CFGREADER* block = config->GetBlock(i); block && strcasecmp(block->GetName(), "GunAmmunition") == 0)
      readGunAmmunition(block);
}

void CPlane::readGunAmmunition(CFGREADER* block)
{
  const int index = std::atoi(block->GetParam());
  // An index already in use is refused, so of two blocks with the same index the first one read
  // wins.
  if (index < 0 || index >= MAX_GUN_AMMUNITIONS || m_GunAmmunitions[index].m_bUsed)
    return gunAssertion(__LINE__, AMMUNITIONS_METHOD);
  SGunAmmunition& a = m_GunAmmunitions[index];
  a = SGunAmmunition();
  // The guns keep speed and mass of their bullets by ammunition index. The index stays the same
  // while the paths behind it change, so the kept values have to be dropped here.
  forgetKnownBullets();
  a.m_iMaxRoundsInMagazine = readCount(*block, "MaxRoundsInMagazine", 1, 1);
  a.m_iRoundsInMagazine = readCount(*block, "RoundsInMagazine", 0, 0);
  a.m_iReservedMagazines = readCount(*block, "ReservedMagazines", 0, 0);
  a.m_iMaxMisFiresInMagazine = readCount(*block, "maxMisFiresInMagazine", 0, 0);
  a.m_iAmountRoundsWithOneTracer = readCount(*block, "AmountRoundsWithOneTracer", 0, 0);
  const double expendable = readMass(*block, "ExpendableMass");
  a.m_dResidualMass = readMass(*block, "ResidualMass");
  a.m_bUsed = true;
  readPaths(*block, "object", a.m_BulletPath);
  readPaths(*block, "target", a.m_FiringTablePath);
  copyFixedText(a.m_sCaseVisualPath, block->GetVarString("bushconfig", SGunAmmunition::DEFAULT_CASE));
  // The magazine in the gun counts besides the reserved ones: 2 reserved magazines of 60 rounds
  // give (2 + 1) * 60 = 180 rounds, and an expendable mass of 90 then makes 0.5 per round.
  const int rounds = (a.m_iReservedMagazines + 1) * a.m_iRoundsInMagazine;
  if (rounds > 0)
  {
    a.m_dRoundMass = expendable / rounds;
    // A round without mass is reported, but the entry stays in use.
    if (a.m_dRoundMass == 0.0)
      gunAssertion(__LINE__, AMMUNITIONS_METHOD);
  }
  else
  {
    // With no rounds to share the mass there is nothing to divide by. Such an entry cannot be
    // loaded later, as setAmmunitionMass() refuses fewer than one round.
    a.m_dRoundMass = expendable;
    if (expendable > 0.0)
      gunAssertion(__LINE__, AMMUNITIONS_METHOD);
  }
}

void CPlane::initGunsAndAmmunition()
{
  // The guns come first: gunLoading() passes over slots that are not present and reports a present
  // one that has no gun object.
  initGuns();
  gunLoadingAllGuns();
  setWeaponInfoToAeroplaneInstruments();
  m_bPartsCheckPending = false;
}

// Looks up the gun's entry in the current payload variant. The gun index must already be in range.
// The answer is not checked here: -1 stands for a gun without ammunition, and callers test the
// other bounds before they use it.
std::int32_t CPlane::gunAmmunitionIndex(int gun) const
{
  return m_Ammunition[m_iPayloadVariant].m_Guns[gun];
}

// The line and method are the caller's, so the report points to where the bad index was met. The
// result can be returned as it is.
TVK::RESULT CPlane::reportAmmunitionIndex(int line, const char* method, int gun, std::int32_t index) const
{
  return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, line, method,
                                       "iGunAmmunIdx is out of range: [0...%i]!\niGunAmmunIdx = %i\nnumGun = "
                                       "%i\nAirplane model name: \"%s\"",
                                       MAX_GUN_AMMUNITIONS - 1, index, gun, getModelName());
}

// Compares the bullets of the sequence by their gage. Empty paths, missing or empty configurations
// and a gage of 0 are passed over, so the answer can be true with caliber still at 0.0.
bool CPlane::ammunitionCaliber(const SGunAmmunition& ammunition, double& caliber) const
{
  caliber = 0.0;
  IObjectWorld* world = getWorld();
  for (const char* path : ammunition.m_BulletPath)
  {
    if (!world || !*path)
      continue;
    const CFGREADER* bullet = world->getObjectConfig(path);
    if (!bullet || (bullet->GetAllVars() == 0 && bullet->GetAllBlocks() == 0))
      continue;
    const double gage = bullet->GetVarDouble("Gage", 0.0);
    if (gage == 0.0)
      continue;
    // The first gage found is the reference. With 12.7 followed by 7.62 the difference of 5.08 is
    // above 0.001 and the set is refused.
    if (caliber == 0.0)
      caliber = gage;
    else if (std::fabs(gage - caliber) > SAME_CALIBER)
      return false;
  }
  return true;
}

// Builds one belt and makes sure the ammunition's mass is booked. The pointer must be empty on
// entry, so an old belt has to be reset first. The result does not tell whether the belt builder
// succeeded, which is why callers look at the pointer afterwards.
TVK::RESULT CPlane::initGunAmmunition(int gun, std::unique_ptr<TVK::CAmmunitionBelt>& belt)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return reportGunIndex(__LINE__, AMMUNITION_METHOD, gun);
  if (belt)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, AMMUNITION_METHOD,
                                         "NULL pointer has found among the arguments of the function!");
  const std::int32_t index = gunAmmunitionIndex(gun);
  // The variant gives this gun nothing, which is a normal case and not reported.
  if (index == -1)
    return TVK::RESULT_NOTHING_TO_DO;
  if (index < 0 || index >= MAX_GUN_AMMUNITIONS)
    return reportAmmunitionIndex(__LINE__, AMMUNITION_METHOD, gun, index);
  const SGunAmmunition& a = m_GunAmmunitions[index];
  double caliber = 0.0;
  if (!ammunitionCaliber(a, caliber))
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, AMMUNITION_METHOD,
                                         "Bulets Caliber for Gun %i is not the same!\n\nAirplane model name: \"%s\"",
                                         gun + 1, getModelName());
  initGunAmmunitionBelt(caliber, a.m_iReservedMagazines, a.m_iRoundsInMagazine,
                        m_Options.m_bNoMisfire ? 0 : a.m_iMaxMisFiresInMagazine, belt);
  if (const int k = a.m_iAmountRoundsWithOneTracer; k > 0)
  {
    // A random start keeps guns with the same rhythm from running in step. With k = 5 a draw of
    // 0.5 gives phase 2; a draw of 1.0 would give 5, outside 0 to 4, and is turned into 0.
    const int phase = int(TVK::CRandomizer::instance()->getRandom() * float(k));
    m_Guns[gun].m_iTracerCounter = phase == k ? 0 : phase;
  }
  // Runs for both belts of a gun, but the mass is added once: the second call finds the loaded
  // flag set and does nothing.
  setAmmunitionMass(gun, true);
  return TVK::RESULT_OK;
}

// Confirms that the part carrying the gun's ammunition has a valid index, has an object and still
// exists. A lost part is either a quiet refusal or a reported fault, as lostReported asks:
// setAmmunitionMass() wants the first, releaseRoundMass() the second.
TVK::RESULT CPlane::checkAmmunitionPart(int line, const char* method, int gun, bool lostReported) const
{
  const std::int32_t part = m_Guns[gun].m_iAmmunitionAttachToPart;
  // Without the item array the count is 0, so any index fails the range check and the null array
  // is not read.
  const int count = m_ppItems ? int(m_nItems) : 0;
  if (part < 0 || part >= count || part >= MAX_ITEMS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, line, method,
                                         "iAmmunitionAttachToItem is out of range: [0...%i]!\niAmmunitionAttachToItem "
                                         "= %i\nnumGun = %i\nAirplane model name: \"%s\"",
                                         count - 1, part, gun, getModelName());
  if (!m_ppItems[part])
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, line, method,
                                         "The pointer to the item %i is NULL!\n\nAirplane model name: \"%s\"", part,
                                         getModelName());
  if (m_abItemExists[part])
    return TVK::RESULT_OK;
  if (!lostReported)
    return TVK::RESULT_NOTHING_TO_DO;
  return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_28, 1, 1, line, method,
                                       "The item %i is lost!\n\nAirplane model name: \"%s\"", part, getModelName());
}

// The mass is a change, not a total: a negative one takes weight off the part. The gun index must
// already be checked.
TVK::RESULT CPlane::addAmmunitionMass(int gun, double mass)
{
  const SPlaneGun& g = m_Guns[gun];
  const TVK::CVector3D position(g.m_AmmunitionPosition[0], g.m_AmmunitionPosition[1], g.m_AmmunitionPosition[2]);
  return m_pAeroplane ? m_pAeroplane->addItemPointMass(g.m_iAmmunitionAttachToPart, mass, position)
                      : TVK::RESULT_MISSING_OBJECT;
}

// Books the whole load on the part or takes the rest of it off. The round count and the flag
// change only after the flight model has answered 0, so they keep matching the weight that the
// airframe really carries.
TVK::RESULT CPlane::setAmmunitionMass(int gun, bool loaded)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return reportGunIndex(__LINE__, MASS_METHOD, gun);
  SPlaneGun& g = m_Guns[gun];
  const std::int32_t index = gunAmmunitionIndex(gun);
  // Asking for the state the gun already has does nothing, so the load cannot be booked or removed
  // twice.
  if (!g.m_bPresent || g.m_bAmmunitionMassLoaded == loaded || index == -1)
    return TVK::RESULT_NOTHING_TO_DO;
  if (index < 0 || index >= MAX_GUN_AMMUNITIONS)
    return reportAmmunitionIndex(__LINE__, MASS_METHOD, gun, index);
  if (const TVK::RESULT part = checkAmmunitionPart(__LINE__, MASS_METHOD, gun, false); part != TVK::RESULT_OK)
    return part;
  const SGunAmmunition& a = m_GunAmmunitions[index];
  if (!loaded)
  {
    // Takes off what is still there: a residual mass of 20 with 40 rounds of 0.5 left gives -(20 +
    // 20) = -40. The round mass comes from the entry of the present payload variant, so unload
    // before the variant changes.
    if (addAmmunitionMass(gun, -(a.m_dResidualMass + g.m_iRounds * a.m_dRoundMass)) != 0)
      return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, MASS_METHOD,
                                           "No ammo mass unloaded!\n\nAirplane model name: \"%s\"", getModelName());
    g.m_iRounds = 0;
    g.m_bAmmunitionMassLoaded = false;
    return TVK::RESULT_OK;
  }
  const int rounds = (a.m_iReservedMagazines + 1) * a.m_iRoundsInMagazine;
  if (rounds < 1)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, MASS_METHOD,
                                         "Number of rounds in the Gun %i ammunition is <= 0\niRounds = %i\nAirplane "
                                         "model name: \"%s\"",
                                         gun + 1, rounds, getModelName());
  // Magazines and other fixed parts count once, the rounds singly: 180 rounds of 0.5 and a
  // residual mass of 20 add 110.
  if (addAmmunitionMass(gun, rounds * a.m_dRoundMass + a.m_dResidualMass) != 0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, MASS_METHOD,
                                         "No ammo mass added!\n\nAirplane model name: \"%s\"", getModelName());
  g.m_iRounds = rounds;
  g.m_bAmmunitionMassLoaded = true;
  return TVK::RESULT_OK;
}

// Takes one round's weight off the airframe. With unlimited ammunition it returns at once, so the
// aircraft keeps its weight however long it fires.
TVK::RESULT CPlane::releaseRoundMass(int gun)
{
  if (m_Options.m_bUnlimAmmo)
    return TVK::RESULT_NOTHING_TO_DO;
  if (gun < 0 || gun >= MAX_GUNS)
    return reportGunIndex(__LINE__, RELEASE_METHOD, gun);
  SPlaneGun& g = m_Guns[gun];
  if (!g.m_bPresent || !g.m_bAmmunitionMassLoaded)
    return TVK::RESULT_NOTHING_TO_DO;
  const std::int32_t index = gunAmmunitionIndex(gun);
  // Here -1 is an error too: the loaded flag is only set for a gun that had a valid entry.
  if (index < 0 || index >= MAX_GUN_AMMUNITIONS)
    return reportAmmunitionIndex(__LINE__, RELEASE_METHOD, gun, index);
  if (const TVK::RESULT part = checkAmmunitionPart(__LINE__, RELEASE_METHOD, gun, true); part != TVK::RESULT_OK)
    return part;
  if (g.m_iRounds <= 0)
    return TVK::CDebugInfo::errorMessage(RESULT_NO_ROUNDS, 1, 1, __LINE__, RELEASE_METHOD,
                                         "There is no rounds any more in the Gun %i ammunition!\niRounds = "
                                         "%i\nAirplane model name: \"%s\"",
                                         gun + 1, g.m_iRounds, getModelName());
  if (addAmmunitionMass(gun, -m_GunAmmunitions[index].m_dRoundMass) != 0)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, RELEASE_METHOD,
                                         "No round mass released!\n\nAirplane model name: \"%s\"", getModelName());
  // Counted down only after the mass has gone, so that a refused change leaves count and weight
  // equal.
  --g.m_iRounds;
  return TVK::RESULT_OK;
}

// Moves the gun on by one round, in the bullet sequence and in the tracer rhythm. It is called for
// a fired bullet and for a cartridge thrown out whole. A gun without ammunition is answered with
// OK.
TVK::RESULT CPlane::increaseBulletsCounter(int gun)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return reportGunIndex(__LINE__, COUNTER_METHOD, gun);
  const std::int32_t index = gunAmmunitionIndex(gun);
  if (index >= MAX_GUN_AMMUNITIONS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, COUNTER_METHOD,
                                         "Error inside CPlane::increaseBulletsCounter(numGun):\n\niGunAmmunIdx of Gun "
                                         "%i is out of range: [0...%i]!\niGunAmmunIdx = %i\nAirplane model name: \"%s\"",
                                         gun, MAX_GUN_AMMUNITIONS - 1, index, getModelName());
  if (index < 0)
    return TVK::RESULT_OK;
  const SGunAmmunition& a = m_GunAmmunitions[index];
  SPlaneGun& g = m_Guns[gun];
  const int next = g.m_iBulletIndex + 1;
  // The bound is tested before the path, so the array is not read past its end. With three paths
  // set the index runs 0, 1, 2, 0.
  g.m_iBulletIndex = next < SGunAmmunition::BULLETS && *a.m_BulletPath[next] ? next : 0;
  // The counter stays within 0 to k - 1: with k = 5 it goes 3, 4, 0.
  if (const int k = a.m_iAmountRoundsWithOneTracer; k > 0 && ++g.m_iTracerCounter >= k)
    g.m_iTracerCounter = 0;
  return TVK::RESULT_OK;
}

// The gun index must be in range and both belts empty, as initGunAmmunition() reports a belt that
// is already there and leaves it alone.
void CPlane::buildGunBelts(int gun)
{
  SPlaneGun& g = m_Guns[gun];
  initGunAmmunition(gun, g.m_pBelt);
  initGunAmmunition(gun, g.m_pUnlimitedBelt);
}

// First loading of a gun: builds both belts, books the mass and hands over the belt that the
// option selects. A gun whose mass is already booked is left as it is; gunsSwitchUnLimitedAmmo()
// changes the belt of such a gun.
TVK::RESULT CPlane::gunLoading(int gun, int position)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return reportGunIndex(__LINE__, LOADING_METHOD, gun);
  SPlaneGun& g = m_Guns[gun];
  if (!g.m_bPresent || !g.m_bPartIntact || g.m_bAmmunitionMassLoaded)
    return TVK::RESULT_NOTHING_TO_DO;
  if (!g.m_pGun)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, LOADING_METHOD,
                                         "The pointer to the Gun #%i is NULL!\n\nAirplane model name: \"%s\"", gun + 1,
                                         getModelName());
  if (g.m_pBelt || g.m_pUnlimitedBelt)
    return TVK::CDebugInfo::errorMessage(RESULT_NO_ROUNDS, 1, 1, __LINE__, LOADING_METHOD,
                                         "Can not call initGunAmmunition(...) for the Gun #%i because the "
                                         "AmmunitionBelt is already initialized!\n\nAirplane model name: \"%s\"",
                                         gun + 1, getModelName());
  // Both belts are built whatever the option says, because a later switch needs the two of them.
  const TVK::RESULT built = initGunAmmunition(gun, g.m_pBelt);
  initGunAmmunition(gun, g.m_pUnlimitedBelt);
  // Without any belt the gun stays empty: nothing to do when the variant gives it no ammunition,
  // else the failed build's level (the belt builder's own assertion when it answered done).
  if (!g.m_pBelt && !g.m_pUnlimitedBelt)
    return built == TVK::RESULT_OK ? TVK::RESULT_ASSERTE : built;
  TVK::CAmmunitionBelt* belt = m_Options.m_bUnlimAmmo ? g.m_pUnlimitedBelt.get() : g.m_pBelt.get();
  return g.m_pGun->loadAmmunitionBelt(belt, position) < 0 ? TVK::RESULT_FAULT_15 : TVK::RESULT_OK;
}

void CPlane::gunLoadingAllGuns()
{
  for (const int type : NO_BELT_TYPES)
    if (m_planeType == type)
      return;
  // The results are dropped, so an empty or faulty slot does not keep the others from being
  // loaded.
  for (int i = 0; i < MAX_GUNS; ++i)
    gunLoading(i, 0);
}

// Puts the loaded guns on the belt that m_bUnlimAmmo asks for, so the option has to be changed
// before the call. A gun with a missing belt is reported and passed over, and the rest still
// switch.
void CPlane::gunsSwitchUnLimitedAmmo()
{
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& g = m_Guns[i];
    if (!g.m_bPresent || !g.m_bPartIntact || !g.m_bAmmunitionMassLoaded)
      continue;
    if (!g.m_pGun)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SWITCH_METHOD,
                                    "The pointer to the Gun #%i is NULL!\n\nAirplane model name: \"%s\"", i + 1,
                                    getModelName());
      continue;
    }
    const auto missingBelt = [&](int line) {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, line, SWITCH_METHOD,
                                    "The pointer to the AmmunitionBelt of the Gun #%i is NULL!\n\nAirplane model name: "
                                    "\"%s\"",
                                    i + 1, getModelName());
    };
    if (!g.m_pBelt || !g.m_pUnlimitedBelt)
    {
      missingBelt(__LINE__);
      continue;
    }
    const bool unlimited = m_Options.m_bUnlimAmmo;
    // The position is saved only on the way to unlimited ammunition. The way back loads the
    // limited belt at that same place: a gun that left it at 41 goes on at 41, whatever it fired
    // in between.
    if (unlimited)
      g.m_iSavedBeltPosition = g.m_pGun->m_pAmmunitionBelt ? std::max(0, g.m_pGun->m_iAmmunitionBeltPosition) : 0;
    // The gun has to let go of its belt first, since the unlimited belt may be destroyed and
    // rebuilt below.
    if (g.m_pGun->m_pAmmunitionBelt)
      g.m_pGun->unLoadAmmunitionBelt();
    TVK::CAmmunitionBelt* belt = g.m_pBelt.get();
    if (unlimited)
    {
      // Looks at the cartridge where firing would begin, at element 1 at the lowest. A status
      // below 2 there means the belt is replaced by a new one.
      const int probe = g.m_iSavedBeltPosition <= 0 ? 1 : g.m_iSavedBeltPosition;
      if (g.m_pUnlimitedBelt->getCartridgeStatus(probe) < 2)
      {
        g.m_pUnlimitedBelt.reset();
        initGunAmmunition(i, g.m_pUnlimitedBelt);
        if (!g.m_pUnlimitedBelt)
        {
          missingBelt(__LINE__);
          continue;
        }
      }
      // Empties the places before the start, so that the unlimited belt looks as far used as the
      // limited one: a saved position of 41 clears 1 to 40.
      for (int e = 1; e < g.m_iSavedBeltPosition; ++e)
        if (g.m_pUnlimitedBelt->clearElement(e) < 0)
          TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, SWITCH_METHOD,
                                        "Error calling clearElement() for the AmmunitionBelt of the Gun #%i is "
                                        "NULL!\n\nAirplane model name: \"%s\"",
                                        i + 1, getModelName());
      belt = g.m_pUnlimitedBelt.get();
    }
    if (g.m_pGun->loadAmmunitionBelt(belt, g.m_iSavedBeltPosition) < 0)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, SWITCH_METHOD,
                                    "Can not loadAmmunitionBelt of the Gun #%i is NULL!\n\nAirplane model name: \"%s\"",
                                    i + 1, getModelName());
  }
}

// Takes over which gun parts still exist and takes the belt from a gun that has lost its own part
// or its ammunition's part.
void CPlane::checkGunsExist()
{
  if (!m_bGunsInitialised)
    return;
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, EXIST_METHOD,
                                  "The pointer to the Aeroplane is NULL!");
    return;
  }
  const int count = m_ppItems ? std::min(int(m_nItems), MAX_ITEMS) : 0;
  const auto intact = [&](int gun, std::int32_t part, bool& flag) {
    // An index outside the items leaves the flag as it was. For the gun's part that is the earlier
    // state; for the ammunition it is the false set before the call, so the gun is unloaded.
    if (part >= 0 && part < count)
      return void(flag = m_abItemExists[part]);
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, EXIST_METHOD,
                                  "The Gun %i is not initialized properly!\n\nAirplane model name: \"%s\"", gun,
                                  getModelName());
  };
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& g = m_Guns[i];
    // A slot without carriage is on no part.
    if (!g.m_bPresent || !g.m_pCarriage)
      continue;
    intact(i, g.m_iAttachToPart, g.m_bPartIntact);
    bool ammunitionIntact = false;
    intact(i, g.m_iAmmunitionAttachToPart, ammunitionIntact);
    // Only the belt is taken away. The booked mass, the round count and the loaded flag stay
    // untouched.
    if ((!g.m_bPartIntact || !ammunitionIntact) && g.m_pGun && g.m_pGun->m_pAmmunitionBelt)
      g.m_pGun->unLoadAmmunitionBelt();
  }
  // Cleared only after a full pass; the early returns above leave a pending check pending.
  m_bPartsCheckPending = false;
}
} // namespace SimulationSystem
