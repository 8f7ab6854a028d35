// Rearming at an airfield: which guns and holders need it, and the service that unloads, reloads
// and cocks the guns one after another, then reloads the holders by kind.
#include "aircraft/object/Plane.h"

#include "crew/character/BotCharacter.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Constants.h"
#include "turrets/Turret.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// Values of a gun's m_iServiceState: reArm takes up only an idle gun, marks it 11 while working on
// it and sets it back to -1 afterwards.
constexpr int GUN_IDLE = -1;
constexpr int GUN_REARMING = 11;
// Values of m_RearmPhase, worked in rising order, with 0 for no rearming under way. Phase 4, the
// bombs, is written PHASE_CONTAINERS + 1, so the holder phases must stay consecutive.
constexpr std::uint8_t PHASE_GUNS = 1;
constexpr std::uint8_t PHASE_TURRETS = 2;
constexpr std::uint8_t PHASE_CONTAINERS = 3;
constexpr std::uint8_t PHASE_ROCKETS = 5;
// A turret or figure that does not get on with its rearming holds the aircraft's phase this many
// of the slowest one's rearm times at most.
constexpr double TURRET_WAIT_TIMES = 5.0;
constexpr const char* GUN_NEED_METHOD = "SimulationSystem::CPlane::isGunNeedToReArm";
constexpr const char* HOLDER_NEED_METHOD = "SimulationSystem::CPlane::isBombHolderNeedToReArm";

std::int32_t holderKindOfPhase(std::uint8_t phase)
{
  switch (phase)
  {
  case PHASE_CONTAINERS:
    return BHK_CONTAINER;
  case PHASE_CONTAINERS + 1:
    return BHK_BOMB;
  default:
    return BHK_ROCKET;
  }
}
struct SBoardRearm
{
  std::int32_t m_iWaiting = 0;
  // Seconds at rate 1 of the slowest of them.
  double m_dSlowest = 0.0;

  // The rate is the share of a rearm done per second, so its reciprocal is the duration: rates 0.1
  // and 0.05 give 10 and 20 seconds, and 20 is kept. A rate of zero or less still counts as
  // waiting but adds no time.
  void add(bool needed, float rate)
  {
    if (!needed)
      return;
    ++m_iWaiting;
    if (rate > 0.0f)
      m_dSlowest = std::max(m_dSlowest, 1.0 / double(rate));
  }
  // A null body or one that is not a CBotCharacter fails the cast and adds nothing, so an empty
  // seat needs no test by the caller.
  void addFigure(CPhysicsBody* body)
  {
    if (auto* figure = dynamic_cast<CBotCharacter*>(body))
      add(figure->needsRearm(), figure->getRearmRate());
  }
};

// The turrets and crew figures on board that rearm themselves in the aircraft's turret phase.
SBoardRearm boardRearm(const CPhysicsBody& plane)
{
  SBoardRearm board;
  // Only direct children are looked at. A turret is counted by its own need without asking its
  // crew, a seat through the crew member it holds.
  for (const auto& [child, link] : plane.getChildren())
  {
    if (auto* turret = dynamic_cast<CTurret*>(child))
      board.add(turret->isNeedToReArm(), turret->getReArmRate());
    else if (dynamic_cast<CBotCharacter*>(child))
      board.addFigure(child);
    else if (auto* seat = dynamic_cast<CControlled*>(child))
      board.addFigure(dynamic_cast<CPhysicsBody*>(seat->getCrewMember()));
  }
  return board;
}
} // namespace

// RESULT_OK means that the gun does need rearming, RESULT_NOTHING_TO_DO that it does not; other
// codes report bad data. reArm compares with RESULT_OK only, so a gun with bad data is passed over
// and does not stop the service.
TVK::RESULT CPlane::isGunNeedToReArm(int gun)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, GUN_NEED_METHOD,
                                         "Gun index is out of range: [0...%i]!\niGun = %i\nAirplane model name: \"%s\"",
                                         MAX_GUNS - 1, gun, getModelName());
  const SPlaneGun& g = m_Guns[gun];
  // Payload variant -1 has to be sorted out before the range test below, which would report it as
  // an error.
  if (m_iPayloadVariant == -1 || !g.m_bPresent)
    return TVK::RESULT_NOTHING_TO_DO;
  if (m_iPayloadVariant < 0 || m_iPayloadVariant >= MAX_PAYLOADS)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, GUN_NEED_METHOD,
      "Payload Variant is out of range: [0...%i]!\nPayloadVariant = %i\nAirplane model name: \"%s\"",
      MAX_PAYLOADS - 1, m_iPayloadVariant, getModelName());
  const std::int32_t part = g.m_iAmmunitionAttachToPart;
  const int count = m_ppItems ? std::min(int(m_nItems), MAX_ITEMS) : 0;
  if (part < 0 || part >= count)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, GUN_NEED_METHOD,
                                         "iAmmunitionAttachToItem is out of range: [0...%i]!\niAmmunitionAttachToItem "
                                         "= %i\niGun = %i\nAirplane model name: \"%s\"",
                                         count - 1, part, gun, getModelName());
  if (!m_ppItems[part])
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, GUN_NEED_METHOD,
                                         "The pointer to the item %i is NULL!\n\nAirplane model name: \"%s\"", part,
                                         getModelName());
  // -1 passes the range test and is turned away further down, before it could index
  // m_GunAmmunitions.
  const std::int32_t type = gunAmmunitionIndex(gun);
  if (type < -1 || type >= MAX_GUN_AMMUNITIONS)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, GUN_NEED_METHOD,
      "Ammunition Type is out of range: [-1...%i]!\nAmmunitionType = %i\niGun = %i\nAirplane model name: \"%s\"",
      MAX_GUN_AMMUNITIONS - 1, type, gun, getModelName());
  if (!g.m_bPartIntact || type < 0 || !m_abItemExists[part] || g.m_dReArmTime < 0.0)
    return TVK::RESULT_NOTHING_TO_DO;
  const SGunAmmunition& a = m_GunAmmunitions[type];
  // One magazine counts on top of the reserves: 3 reserves of 100 rounds make 400. A count above
  // that asks for rearming just as a lower one does.
  const int full = (a.m_iReservedMagazines + 1) * a.m_iRoundsInMagazine;
  return g.m_iRounds != full ? TVK::RESULT_OK : TVK::RESULT_NOTHING_TO_DO;
}

// Follows the result convention of isGunNeedToReArm. A reload timer above zero makes the answer
// no, so a holder already reloading is not served again.
TVK::RESULT CPlane::isBombHolderNeedToReArm(int index)
{
  if (index < 0 || index >= MAX_BOMB_HOLDERS)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, HOLDER_NEED_METHOD,
      "BombHolder index is out of range: [0...%i]!\niBombHolder = %i\nAirplane model name: \"%s\"",
      MAX_BOMB_HOLDERS - 1, index, getModelName());
  if (m_iPayloadVariant == -1)
    return TVK::RESULT_NOTHING_TO_DO;
  if (m_iPayloadVariant < 0 || m_iPayloadVariant >= MAX_PAYLOADS)
    return TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, HOLDER_NEED_METHOD,
      "Payload Variant is out of range: [0...%i]!\nPayloadVariant = %i\nAirplane model name: \"%s\"",
      MAX_PAYLOADS - 1, m_iPayloadVariant, getModelName());
  const SBombHolder& holder = m_BombHolders[index];
  // A holder whose convex is no longer collidable is lost.
  if (!holder.exists() || holder.m_iStatus != BHS_EMPTY || holder.m_fReloadTimer > 0.0f || holder.m_bLost)
    return TVK::RESULT_NOTHING_TO_DO;
  const SAmmunitionRecord& variant = m_Ammunition[m_iPayloadVariant];
  // An empty holder is due only if the current payload variant lists it.
  for (const std::int32_t slot : variant.m_Bombs)
    if (slot == index)
      return TVK::RESULT_OK;
  return TVK::RESULT_NOTHING_TO_DO;
}

bool CPlane::isTurretNeedToReArm()
{
  return boardRearm(*this).m_iWaiting > 0;
}

// The index is not checked here, so the caller must pass a valid one. The loaded flag turns a
// repeated call into a no-op, which reArm relies on: it calls this on each step past half the
// gun's time.
TVK::RESULT CPlane::gunUnLoading(int gun)
{
  SPlaneGun& g = m_Guns[gun];
  if (!g.m_bPresent || !g.m_bPartIntact || !g.m_bAmmunitionMassLoaded)
    return TVK::RESULT_NOTHING_TO_DO;
  setAmmunitionMass(gun, false);
  // The flight-model gun lets go of the belt before the belts go.
  if (g.m_pGun && g.m_pGun->m_pAmmunitionBelt)
    g.m_pGun->unLoadAmmunitionBelt();
  g.m_pBelt.reset();
  g.m_pUnlimitedBelt.reset();
  g.m_bAmmunitionMassLoaded = false;
  // Belts, mass and flag are already cleared, so a missing flight-model gun is reported but the
  // gun still counts as unloaded.
  if (!g.m_pGun)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                         "SimulationSystem::CPlane::gunUnLoading",
                                         "The pointer to the Gun #%i is NULL!\n\nAirplane model name: \"%s\"", gun + 1,
                                         getModelName());
  return TVK::RESULT_OK;
}

// Leaves m_bRearmRequested and m_RearmState to the caller. Guns in another service state keep it.
void CPlane::clearRearmProgress()
{
  m_Maintenance.m_RearmPhase = 0;
  m_Maintenance.m_iRearmIndex = 0;
  m_Maintenance.m_dRearmTime = 0.0;
  for (SPlaneGun& g : m_Guns)
    if (g.m_iServiceState == GUN_REARMING)
      g.m_iServiceState = GUN_IDLE;
}

// Advances the service by one step from the phase, index and time kept in m_Maintenance. RESULT_OK
// comes back while work goes on as well as at the end; the end shows in m_RearmState 4 and the
// cleared request.
TVK::RESULT CPlane::reArm(double rate, double dt)
{
  // The negated comparison refuses NaN along with zero and negative rates.
  if (!(rate > 0.0))
  {
    m_Maintenance.m_bRearmRequested = false;
    clearRearmProgress();
    m_Maintenance.m_RearmState = 0;
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, "SimulationSystem::CPlane::reArm",
                                         "Rate of reArm <= 0!\nrate = %f\nAirplane model name: \"%s\"", rate,
                                         getModelName());
  }
  // Each finished item hands the rest of the step on to the next one.
  for (;;)
  {
    if (m_Maintenance.m_RearmPhase == 0)
    {
      m_Maintenance.m_RearmPhase = PHASE_GUNS;
      m_Maintenance.m_dRearmTime = 0.0;
      continue;
    }
    if (m_Maintenance.m_RearmPhase == PHASE_GUNS)
    {
      while (m_Maintenance.m_iRearmIndex < MAX_GUNS && isGunNeedToReArm(m_Maintenance.m_iRearmIndex) != TVK::RESULT_OK)
        ++m_Maintenance.m_iRearmIndex;
      if (m_Maintenance.m_iRearmIndex >= MAX_GUNS)
      {
        m_Maintenance.m_RearmPhase = PHASE_TURRETS;
        m_Maintenance.m_iRearmIndex = 0;
        m_Maintenance.m_dRearmTime = 0.0;
        continue;
      }
      SPlaneGun& g = m_Guns[m_Maintenance.m_iRearmIndex];
      // A gun in some other service state holds the phase here, and its rearm time does not run
      // until that state is idle again.
      if (g.m_iServiceState == GUN_IDLE)
        g.m_iServiceState = GUN_REARMING;
      else if (g.m_iServiceState != GUN_REARMING)
        return TVK::RESULT_OK;
      m_Maintenance.m_dRearmTime += rate * dt;
      // The old belt comes out past half the time and the new one goes in at the end: with 10
      // seconds at rate 2, unloading follows after 2.5 seconds and loading at about 5.
      if (m_Maintenance.m_dRearmTime > 0.5 * g.m_dReArmTime)
        gunUnLoading(m_Maintenance.m_iRearmIndex);
      if (m_Maintenance.m_dRearmTime <= g.m_dReArmTime - TVK::g_NQ)
        return TVK::RESULT_OK;
      // A gun that could not be loaded is not cocked and still needs rearming.
      if (gunLoading(m_Maintenance.m_iRearmIndex, 0) == TVK::RESULT_OK)
        gunCockingCommand(m_Maintenance.m_iRearmIndex);
      // The gun is released and the index moves on even when loading failed; otherwise such a gun
      // would hold the service in this phase.
      g.m_iServiceState = GUN_IDLE;
      ++m_Maintenance.m_iRearmIndex;
      m_Maintenance.m_dRearmTime = 0.0;
      continue;
    }
    if (m_Maintenance.m_RearmPhase == PHASE_TURRETS)
    {
      // The index keeps how many still wait, the time how long that number stood still.
      const SBoardRearm board = boardRearm(*this);
      if (board.m_iWaiting != m_Maintenance.m_iRearmIndex)
      {
        m_Maintenance.m_iRearmIndex = board.m_iWaiting;
        m_Maintenance.m_dRearmTime = 0.0;
      }
      else
        m_Maintenance.m_dRearmTime += rate * dt;
      // With the slowest at 20 seconds the limit is 5 * 20 = 100, or 50 real seconds at rate 2,
      // counted anew when the number waiting changes. If none of those waiting has a positive
      // rate, the limit is 0 and the phase ends at once.
      if (board.m_iWaiting > 0 && m_Maintenance.m_dRearmTime < TURRET_WAIT_TIMES * board.m_dSlowest)
        return TVK::RESULT_OK;
      m_Maintenance.m_RearmPhase = PHASE_CONTAINERS;
      m_Maintenance.m_iRearmIndex = 0;
      m_Maintenance.m_dRearmTime = 0.0;
      continue;
    }
    const std::int32_t kind = holderKindOfPhase(m_Maintenance.m_RearmPhase);
    while (m_Maintenance.m_iRearmIndex < MAX_BOMB_HOLDERS &&
           (m_BombHolders[m_Maintenance.m_iRearmIndex].m_iKind != kind ||
            isBombHolderNeedToReArm(m_Maintenance.m_iRearmIndex) != TVK::RESULT_OK))
      ++m_Maintenance.m_iRearmIndex;
    if (m_Maintenance.m_iRearmIndex < MAX_BOMB_HOLDERS)
    {
      m_Maintenance.m_dRearmTime += rate * dt;
      if (m_Maintenance.m_dRearmTime <= double(m_fBombHolderReArmTime))
        return TVK::RESULT_OK;
      // Nothing is loaded here: the holder's reload timer is set, and the service goes on to the
      // next holder without waiting for it.
      m_BombHolders[m_Maintenance.m_iRearmIndex].m_fReloadTimer = SBombHolder::FIRST_RELOAD;
      ++m_Maintenance.m_iRearmIndex;
      m_Maintenance.m_dRearmTime = 0.0;
      continue;
    }
    m_Maintenance.m_iRearmIndex = 0;
    m_Maintenance.m_dRearmTime = 0.0;
    if (m_Maintenance.m_RearmPhase < PHASE_ROCKETS)
    {
      ++m_Maintenance.m_RearmPhase;
      continue;
    }
    m_Maintenance.m_bRearmRequested = false;
    m_Maintenance.m_RearmPhase = 0;
    m_Maintenance.m_RearmState = 4;
    return TVK::RESULT_OK;
  }
}
} // namespace SimulationSystem
