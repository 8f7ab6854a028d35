// The pilot's bomb and rocket buttons and the releases they queue: salvo queues, the cockpit's
// series and cluster sequences; the cargo-unload and smoke-generator use of the release button
// and the pilot control mode.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "crew/bot/Bot.h"
#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "objects/CommandMonitor.h"
#include "objects/Controller.h"
#include "objects/GameObjectTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Turns button presses into pilot commands and release counts, and turns those counts and the
// cockpit's bomb and rocket series into timed releases. The control handlers release nothing
// themselves: they command the flight model's pilot or raise a salvo count, which the two
// simulation steps work off. A running salvo queue is served first and holds back the series of
// its own kind, and for bombs the cluster sequences too. A release marks the holder BHS_RELEASED
// with a delay that covers the door's remaining opening time. Cargo state, smoke switch, queues
// and the published pilot mode are shared through members of the plane.
enum EOrdnanceControl : std::int32_t
{
  OC_BOMB_DOORS = 233,
  OC_BOMB_DOORS_OPEN = 234,
  OC_BOMB_DOORS_CLOSE = 235,
  OC_FUSE = 236,
  OC_THROW_MODE = 237,
  OC_THROW_DELAY_MODE = 238,
  OC_BOMB_SALVO = 239,
  OC_RELEASE = 240,
  OC_ROCKETS_MODE = 241,
  OC_ROCKET_SALVO = 242,
  OC_ROCKETS_LAUNCH = 243,
  OC_JETTISON = 244,
};

// Added once per holder already counted in the same salvo, on top of the door's remaining opening
// time: the first three holders get 0, 0.2 and 0.4.
constexpr float SALVO_STAGGER = 0.2f;
constexpr int NO_INSTRUMENTS_SALVO = 100;
// Wait after the last series entry before the cockpit's series is cleared and a new one can start.
constexpr double SERIES_CLOSE_DELAY = 0.25;
// Upper limit for a door's hold timer. The cluster timer itself is compared with the holder's
// full, unclamped delay.
constexpr float MAX_CLUSTER_HOLD = 10.0f;
constexpr int DOOR_SUSPEND_MODE = 2;
constexpr double UNLOAD_GROUND_TIME = -5.0;
constexpr double UNLOAD_DOORS_OPEN = 0.99;
constexpr double UNLOAD_SPEED_KMH = 1.0;
constexpr std::uint8_t CONTROL_NONE = 0;
constexpr std::uint8_t ORDNANCE_RELEASE_CONTROL_AI = 1;
constexpr std::uint8_t CONTROL_HUMAN = 2;
constexpr std::int32_t BOT_STATE_GONE = 8;

// Types whose racks empty with their primary holders when a modification bit is set.
struct SRackRule
{
  int m_iType;
  // Tested against m_Options.m_iWeaponMods; the rule applies when the bit is set.
  std::int32_t m_iBit;
  // First of two adjacent primary holders, so m_iFirst + 1 is a primary as well.
  int m_iFirst;
  // Racks tied to each primary, found at every second index after it.
  int m_iSteps;
};
// The first row reads: on type 35 with bit 0x20, an empty holder 5 clears 7, 9, 11 and 13, and an
// empty holder 6 clears 8, 10, 12 and 14.
constexpr SRackRule RACK_RULES[] = {
  {35, 0x20, 5, 4}, {37, 0x08, 13, 4}, {52, 0x10, 5, 3}, {62, 0x10, 5, 3}, {54, 0x20, 4, 3},
  {56, 0x10, 6, 4}, {57, 0x10, 14, 3}, {65, 0x02, 8, 3}, {66, 0x20, 5, 4}, {68, 0x20, 12, 4},
};

// On these types a series entry waits until the holder before it is empty, and the bomb salvo
// button drives the throw command instead of the salvo count.
bool isSeriesWaitType(int type)
{
  return type == 12 || type == 64;
}

// Series entries used up per interval, so a rocket series of 6 takes three intervals on type 37
// and six on a type not listed here.
int rocketsPerInterval(int type)
{
  return type == 37 || type == 55 || type == 56 || type == 68 ? 2 : 1;
}
} // namespace

// The index check comes first because callers pass computed indexes, such as u + 3, that may lie
// past the holders.
bool CPlane::isHolderReleasable(int index) const
{
  if (!SBombHolder::isHolderIndex(index))
    return false;
  const SBombHolder& holder = m_BombHolders[index];
  return holder.exists() && !holder.m_bLost && holder.m_iStatus == BHS_LOADED &&
         m_BombDoors.isReadyForRelease(holder.m_iBombDoor) && !isHolderBlocked(index);
}

// Does not check the index, so callers must have validated the holder. The returned time goes into
// the release delay, which keeps a store from leaving before its door is open.
float CPlane::openDoorForRelease(int index)
{
  const int door = m_BombHolders[index].m_iBombDoor;
  // A negative door number means there is no door to move. A door already pushed open gets no new
  // request.
  if (door >= 0 && !(m_BombDoors.hasDoor(door) && m_BombDoors.getDoor(door).m_bPushedOpen))
    m_BombDoors.requestMove(door);
  return m_BombDoors.getRemainingOpenTime(door);
}

// True means the holder passed the checks, not that a store was marked: releaseHolder still skips
// rockets and kinds it was not asked for.
bool CPlane::releaseIfEligible(int index, float stagger, bool includeContainers)
{
  if (!isHolderReleasable(index))
    return false;
  releaseHolder(index, openDoorForRelease(index) + stagger, includeContainers);
  return true;
}

// The rocket counterpart of releaseIfEligible. It insists on a GOT_ROCKET object and does not
// consult isHolderBlocked.
bool CPlane::launchIfReady(int index)
{
  if (!SBombHolder::isHolderIndex(index))
    return false;
  const SBombHolder& holder = m_BombHolders[index];
  if (!holder.exists() || holder.m_bLost || holder.m_iStatus != BHS_LOADED || !holder.m_pObject ||
      holder.m_pObject->getObjectType() != GOT_ROCKET || !m_BombDoors.isReadyForRelease(holder.m_iBombDoor))
    return false;
  launchRocketHolder(index, openDoorForRelease(index));
  return true;
}

// Marks the holder and leaves the store attached. Since the release checks want BHS_LOADED, a
// marked holder cannot be picked a second time while its delay runs.
void CPlane::markReleased(SBombHolder& holder, CAttachedObject* store, float delay, bool ownSound)
{
  holder.m_fReleaseDelay = delay;
  holder.m_iStatus = BHS_RELEASED;
  holder.m_fPushSpeed = 0.0f;
  holder.m_fPushedDistance = 0.0f;
  store->setLauncherId(getId());
  const int sound = holder.m_iThrowSoundType;
  // Sound types start at 1. Zero or a type past the triggers leaves the store's own sound setting
  // alone and raises no trigger.
  if (sound < 1 || sound > SOrdnanceRelease::SOUND_TRIGGERS)
    return;
  // ownSound means the holder's trigger replaces the store's sound, so the store is silenced.
  // Bombs and containers pass true, rockets false.
  if (ownSound)
    store->setReleaseSound(false);
  // Type 1 sets trigger 0, hence the shift by one.
  m_Release.m_SoundTriggers[sound - 1] = true;
}

// A negative index walks the holders from 0 up to the first that does not exist; otherwise just
// the given holder is handled. Eligibility of door and blocking is the caller's job, here only the
// loaded state and the kind are checked.
void CPlane::releaseHolder(int index, float delay, bool includeContainers)
{
  for (int i = index < 0 ? 0 : index; SBombHolder::isHolderIndex(i) && m_BombHolders[i].exists(); ++i)
  {
    SBombHolder& holder = m_BombHolders[i];
    const bool kindFits = holder.m_iKind == BHK_BOMB || holder.m_iKind == BHK_ROCKET ||
                          (includeContainers && holder.m_iKind == BHK_CONTAINER);
    // The object type rules rockets out even in a holder of kind BHK_ROCKET; those go through
    // launchRocketHolder. The kind test keeps containers in place unless the caller asks for them.
    if (!holder.m_bLost && holder.m_iStatus == BHS_LOADED && holder.m_pObject &&
        holder.m_pObject->getObjectType() != GOT_ROCKET && kindFits)
      for (const auto& [child, link] : getChildren())
      {
        auto* store = dynamic_cast<CAttachedObject*>(child);
        // Stores belong to a holder by attach site, not by child order. The loop does not stop at
        // the first match, so several stores on one site are all marked.
        if (link.m_iAttachSiteID == holder.m_iAttachIdx && store && store->getObjectType() != GOT_ROCKET)
          markReleased(holder, store, delay, true);
      }
    if (index >= 0)
      break;
  }
}

// Walks like releaseHolder, but picks CRocket children and ignores the holder's kind. The rockets
// keep their own release sound.
void CPlane::launchRocketHolder(int index, float delay)
{
  for (int i = index < 0 ? 0 : index; SBombHolder::isHolderIndex(i) && m_BombHolders[i].exists(); ++i)
  {
    SBombHolder& holder = m_BombHolders[i];
    if (!holder.m_bLost && holder.m_iStatus == BHS_LOADED)
      for (const auto& [child, link] : getChildren())
        if (auto* rocket = dynamic_cast<CRocket*>(child); rocket && link.m_iAttachSiteID == holder.m_iAttachIdx)
          markReleased(holder, rocket, delay, false);
    if (index >= 0)
      break;
  }
}

// Mode 1 gives 2 and mode 0 the cockpit's salvo setting; every other mode gives 1, which is what
// the salvo queue uses with mode 2.
int CPlane::salvoSize(int mode, bool rockets)
{
  if (mode == 1)
    return 2;
  if (mode != 0)
    return 1;
  const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments();
  if (!instruments)
    return NO_INSTRUMENTS_SALVO;
  const int perSalvo = rockets ? instruments->m_iRocketsPerSalvo : instruments->m_iBombsPerSalvo;
  // A setting of 0 still releases one store.
  return perSalvo == 0 ? 1 : perSalvo;
}

// Picks releasable holders in index order until n are counted, spreading them by SALVO_STAGGER.
void CPlane::throwBombs(int mode)
{
  const int shown = mode == 0 || mode == 1 ? mode : 2;
  TVK::CDebugInfo::errorMessage(TVK::RESULT_OK, 1, 1, "SThrow %d\n", shown);
  const int n = salvoSize(mode, false);
  // Told the requested size before holders are picked, so the figure may exceed what is actually
  // released.
  m_pAeroplane->bombRelease(n);
  // A counted holder whose store is no bomb uses up its place in the salvo unreleased.
  int counted = 0;
  for (int h = 0; h < MAX_BOMB_HOLDERS && m_BombHolders[h].exists() && counted < n; ++h)
    if (isHolderReleasable(h))
    {
      // Containers are left out here, while the series and cluster paths include them.
      releaseHolder(h, openDoorForRelease(h) + SALVO_STAGGER * float(counted), false);
      ++counted;
    }
}

// Mirrors throwBombs for rockets, with one difference in counting: a holder is counted only after
// it is known to hold a rocket.
void CPlane::launchRockets(int mode)
{
  const int shown = mode == 0 || mode == 1 ? mode : 2;
  TVK::CDebugInfo::errorMessage(TVK::RESULT_OK, 1, 1, "SLaunch %d\n", shown);
  const int n = salvoSize(mode, true);
  m_pAeroplane->bombRelease(n);
  int counted = 0;
  for (int h = 0; h < MAX_BOMB_HOLDERS && m_BombHolders[h].exists() && counted < n; ++h)
  {
    const SBombHolder& holder = m_BombHolders[h];
    // Skipped holders take no place in the salvo and add no stagger, so the launched rockets stay
    // evenly spaced.
    if (holder.m_bLost || holder.m_iStatus != BHS_LOADED || !holder.m_pObject ||
        holder.m_pObject->getObjectType() != GOT_ROCKET || !m_BombDoors.isReadyForRelease(holder.m_iBombDoor))
      continue;
    launchRocketHolder(h, openDoorForRelease(h) + SALVO_STAGGER * float(counted));
    ++counted;
  }
}

// One holder with a generator number of 0 or more is enough to turn the release button into the
// smoke switch, provided no cargo is carried.
bool CPlane::hasSmokeGenerator() const
{
  for (int h = 0; h < MAX_BOMB_HOLDERS && m_BombHolders[h].exists(); ++h)
    if (m_BombHolders[h].m_iIsSmokeGenerator >= 0)
      return true;
  return false;
}

void CPlane::bombsControl()
{
  bombsControl(CPilotControls(*this));
}

// Needs m_pAeroplane and m_pPilot to be set. Its effect on the holders comes later, through the
// pilot's commands or when bombsThrowSimulation works off the salvo count.
void CPlane::bombsControl(const CPilotControls& controls)
{
  TVK::CPilot* pilot = m_pPilot;
  TVK::CCockpitInstruments* cockpit = m_pAeroplane->getPointerToCockpitInstruments();
  // While the cockpit of type 10 or 26 is in this mode, all three door buttons are ignored.
  const bool doorsSuspended =
    (m_planeType == 10 || m_planeType == 26) && cockpit && cockpit->getModeWord() == DOOR_SUSPEND_MODE;
  if (!doorsSuspended)
  {
    forEachControlPress(controls, OC_BOMB_DOORS, [pilot] { pilot->switchBombDoorsOpenCommand(); });
    // The separate open and close buttons set a definite state, unlike the toggle above; any
    // result other than first or second leaves the doors' command unchanged.
    const std::int32_t pair = controls.pair(OC_BOMB_DOORS_OPEN, OC_BOMB_DOORS_CLOSE);
    if (pair == CP_FIRST || pair == CP_SECOND)
      pilot->setBombDoorsOpenCommand(pair == CP_FIRST);
  }
  forEachControlPress(controls, OC_FUSE, [pilot] { pilot->switchBombExplosionCommand(); });
  // The count is nonzero both while a series runs and while it closes at -1, so the throw modes
  // cannot change under a series in progress.
  if (m_Release.m_Bombs.m_iSeriesCount == 0)
  {
    forEachControlPress(controls, OC_THROW_MODE, [pilot] { pilot->switchBombsThrowModeCommand(); });
    forEachControlPress(controls, OC_THROW_DELAY_MODE, [pilot] { pilot->switchBombsThrowDelayModeCommand(); });
  }
  // The release button has one meaning at a time: cargo comes before smoke, and smoke before
  // bombs.
  if (m_Cargo.m_iState != CARGO_NONE)
    forEachControlPress(controls, OC_RELEASE, [this] {
      // A failed unloading can be tried again with another press. While CARGO_UNLOADING is set,
      // presses have no effect.
      if (m_Cargo.m_iState == CARGO_LOADED || m_Cargo.m_iState == CARGO_FAILED)
        m_Cargo.m_iState = canUnloadCargo() ? CARGO_UNLOADING : CARGO_FAILED;
    });
  else if (hasSmokeGenerator())
    forEachControlPress(controls, OC_RELEASE, [this] { m_Release.m_bSmokeOn = !m_Release.m_bSmokeOn; });
  else
    replayControl(controls, OC_RELEASE, [pilot](bool down) { pilot->bombsThrowCommand(down); });
  // The variant is range-checked before it indexes m_Ammunition; an invalid variant counts as not
  // deploying all.
  const bool deployAll = m_iPayloadVariant >= 0 && m_iPayloadVariant < MAX_PAYLOADS &&
                         m_Ammunition[m_iPayloadVariant].m_iDeployAll == 1;
  // Here the salvo button passes both press and release on to the same throw command as the
  // release button.
  if (!deployAll && isSeriesWaitType(m_planeType))
    replayControl(controls, OC_BOMB_SALVO, [pilot](bool down) { pilot->bombsThrowCommand(down); });
  else if (!deployAll)
    forEachControlPress(controls, OC_BOMB_SALVO, [this] { ++m_Release.m_Bombs.m_iSalvoCount; });
  else if (!isSeriesWaitType(m_planeType))
    forEachControlPress(controls, OC_BOMB_SALVO, [this] {
      const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments();
      if (!instruments)
        TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::bombsControl", "ASSERTE!");
      // Sets the count instead of adding to it: with 6 bombs per salvo, a second press halfway
      // through brings the queue back to 6, not to 9.
      m_Release.m_Bombs.m_iSalvoCount = instruments ? instruments->m_iBombsPerSalvo : NO_INSTRUMENTS_SALVO;
    });
  replayControl(controls, OC_JETTISON, [pilot](bool down) { pilot->storesJettisonCommand(down); });
}

void CPlane::rocketsControl()
{
  rocketsControl(CPilotControls(*this));
}

// Needs the same pointers as bombsControl, and like it locks the mode switch while its series runs
// or closes.
void CPlane::rocketsControl(const CPilotControls& controls)
{
  TVK::CPilot* pilot = m_pPilot;
  if (m_Release.m_Rockets.m_iSeriesCount == 0)
    forEachControlPress(controls, OC_ROCKETS_MODE, [pilot] { pilot->switchRocketsLaunchModeCommand(); });
  const bool deployAll = m_iPayloadVariant >= 0 && m_iPayloadVariant < MAX_PAYLOADS &&
                         m_Ammunition[m_iPayloadVariant].m_iDeployAll == 1;
  if (!deployAll)
    forEachControlPress(controls, OC_ROCKET_SALVO, [this] { ++m_Release.m_Rockets.m_iSalvoCount; });
  else
    forEachControlPress(controls, OC_ROCKET_SALVO, [this] {
      const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments();
      if (!instruments)
        TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::rocketsControl", "ASSERTE!");
      // As with bombs, the full salvo replaces whatever is left in the queue, while the branch
      // above adds one per press.
      m_Release.m_Rockets.m_iSalvoCount = instruments ? instruments->m_iRocketsPerSalvo : NO_INSTRUMENTS_SALVO;
    });
  replayControl(controls, OC_ROCKETS_LAUNCH, [pilot](bool down) { pilot->rocketsLaunchCommand(down); });
}

// The order matters: racks and lost holders are emptied first, so that the releases below do not
// choose a store that is about to be removed.
void CPlane::bombsThrowSimulation(double dt)
{
  if (!m_pAeroplane)
    return;
  emptyRacks();
  detachLostHolders();
  // A salvo in progress stops the step here, so the cluster and series timers stand still until
  // the queue has run out.
  if (runSalvoQueue(m_Release.m_Bombs, false, dt))
    return;
  runClusterSequences(dt);
  runSeries(m_Release.m_Bombs, false, dt);
}

// The rack and lost-holder upkeep runs in the bomb step and is not repeated here. A rocket salvo
// delays the rocket series but not the bombs.
void CPlane::rocketsLaunchSimulation(double dt)
{
  if (!m_pAeroplane || runSalvoQueue(m_Release.m_Rockets, true, dt))
    return;
  runSeries(m_Release.m_Rockets, true, dt);
}

void CPlane::emptyRacks()
{
  for (const SRackRule& rule : RACK_RULES)
  {
    if (rule.m_iType != m_planeType || !(m_Options.m_iWeaponMods & rule.m_iBit))
      continue;
    for (int primary = rule.m_iFirst; primary <= rule.m_iFirst + 1; ++primary)
    {
      // A primary that is merely released does not count yet; it must have reached BHS_EMPTY.
      if (m_BombHolders[primary].m_iStatus != BHS_EMPTY)
        continue;
      // With primary 13 and four steps this visits 15, 17, 19 and 21. Racks already empty are
      // passed over, so repeating the rule each step does no further work.
      for (int k = 1; k <= rule.m_iSteps; ++k)
        if (SBombHolder& rack = m_BombHolders[primary + 2 * k]; rack.m_iStatus != BHS_EMPTY)
          removeHolderStore(rack);
    }
  }
}

void CPlane::detachLostHolders()
{
  if (!m_pAeroplane->isBombholdersShouldBeDetached())
    return;
  // A copy, so removing stores cannot alter the list while it is walked.
  const std::vector<signed char> list = m_pAeroplane->getBombholdersToDetach();
  // The value -1 ends the list early. The holder limit bounds the walk when no such mark is found.
  for (std::size_t i = 0; i < list.size() && i < std::size_t(MAX_BOMB_HOLDERS) && list[i] != -1; ++i)
  {
    const int index = list[i];
    if (index < -1)
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::bombsThrowSimulation", "ASSERTE!");
    // Entries past the holders name none.
    else if (SBombHolder::isHolderIndex(index) && m_BombHolders[index].m_iStatus != BHS_EMPTY)
      removeHolderStore(m_BombHolders[index]);
  }
  // Drops the request once its holders have been handled.
  m_pAeroplane->resetBombholdersToDetach();
}

// Returns true for as long as the queue had something to do at the start of the step, including
// steps that just wait and the one that uses the last count. At most one release is made per step.
bool CPlane::runSalvoQueue(SReleaseQueue& queue, bool rockets, double dt)
{
  if (queue.m_iSalvoCount <= 0)
    return false;
  queue.m_dSalvoTimer += dt;
  if (queue.m_dSalvoTimer > queue.m_dSalvoInterval)
  {
    if (rockets)
      launchRockets(2);
    else
      throwBombs(2);
    --queue.m_iSalvoCount;
    // Time past the interval carries over: at 0.5 per release, a timer of 0.6 goes on from 0.1.
    // After the last release the timer is left full, so the next press is served on the first step
    // with a positive dt.
    queue.m_dSalvoTimer = queue.m_iSalvoCount == 0 ? queue.m_dSalvoInterval : queue.m_dSalvoTimer - queue.m_dSalvoInterval;
  }
  return true;
}

// Each slot stands for a bomb door and stores the holder due next. Zero can mean idle because a
// sequence is always started at holder + 1, never at holder 0.
void CPlane::runClusterSequences(double dt)
{
  for (int s = 0; s < SOrdnanceRelease::DOORS; ++s)
  {
    const int h = m_Release.m_ClusterSequence[s];
    if (h == 0)
      continue;
    if (!SBombHolder::isHolderIndex(h) || !m_BombHolders[h].exists())
      break;
    m_Release.m_ClusterTimer[s] += dt;
    const double delay = m_BombHolders[h].m_fBombThrowDelay;
    if (!(m_Release.m_ClusterTimer[s] > delay))
      continue;
    // Subtracting the delay keeps the surplus time for the next holder instead of stretching the
    // sequence.
    m_Release.m_ClusterTimer[s] -= delay;
    // The result is not used: a holder that cannot release is passed over and the sequence moves
    // on.
    releaseIfEligible(h, 0.0f, true);
    // The sequence runs through neighbouring holders and ends at the first that does not exist or
    // hangs behind another door.
    const int next = h + 1;
    if (SBombHolder::isHolderIndex(next) && m_BombHolders[next].exists() &&
        m_BombHolders[next].m_iBombDoor == m_BombHolders[h].m_iBombDoor)
    {
      m_Release.m_ClusterSequence[s] = next;
      // Renews the door's hold for the wait before the next holder.
      if (m_BombDoors.hasDoor(m_BombHolders[next].m_iBombDoor))
        m_BombDoors.door(m_BombHolders[next].m_iBombDoor).m_fHoldTimer =
          std::clamp(m_BombHolders[next].m_fBombThrowDelay, 0.0f, MAX_CLUSTER_HOLD);
    }
    else
    {
      m_Release.m_ClusterSequence[s] = 0;
      m_Release.m_ClusterTimer[s] = 0.0;
    }
  }
}

// Starts a sequence after a series entry, if that holder carries a CClusterBallistics and its
// neighbour shares the door. runClusterSequences does the rest from the next step on.
void CPlane::continueCluster(int holder)
{
  const int next = holder + 1;
  const SBombHolder& current = m_BombHolders[holder];
  if (!dynamic_cast<CClusterBallistics*>(current.m_pObject) || !SBombHolder::isHolderIndex(next) ||
      !m_BombHolders[next].exists() || m_BombHolders[next].m_iBombDoor != current.m_iBombDoor)
    return;
  const int door = current.m_iBombDoor;
  if (door >= SOrdnanceRelease::DOORS)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::bombsThrowSimulation", "ASSERTE!");
    return;
  }
  // Sequences are kept per door, so a holder without one has no slot to use.
  if (door < 0)
    return;
  if (m_BombDoors.hasDoor(door))
    m_BombDoors.door(door).m_fHoldTimer = std::clamp(m_BombHolders[next].m_fBombThrowDelay, 0.0f, MAX_CLUSTER_HOLD);
  m_Release.m_ClusterSequence[door] = next;
}

// The series count doubles as state: 0 is idle, above 0 the entries still due, and below 0 the
// closing wait. The timer's -1 means not started.
void CPlane::runSeries(SReleaseQueue& queue, bool rockets, double dt)
{
  TVK::CCockpitInstruments* cockpit = m_pAeroplane->getPointerToCockpitInstruments();
  if (!cockpit)
    return;
  TVK::SOrdnanceSeries& series = rockets ? cockpit->getRocketSeries() : cockpit->getBombSeries();
  const int c = series.m_uCount;
  if (c == 0)
    return;
  queue.m_dSeriesInterval = queue.m_iSeriesCount < 0 ? SERIES_CLOSE_DELAY : series.m_dInterval;
  const bool positive = queue.m_dSeriesInterval > 0.0;
  int first = 0;
  int last = 0;
  // Without a positive interval the whole series goes in one step; the count stays 0 and the end
  // of the method then starts the closing wait.
  if (!positive && queue.m_iSeriesCount >= 0)
    last = c;
  else
  {
    if (queue.m_iSeriesCount == 0)
      queue.m_iSeriesCount = c;
    // Fills the timer of a fresh series, so its first entry goes without waiting an interval.
    if (queue.m_dSeriesTimer < -0.5)
      queue.m_dSeriesTimer = queue.m_dSeriesInterval;
    queue.m_dSeriesTimer += dt;
    if (!(queue.m_dSeriesTimer > queue.m_dSeriesInterval))
      return;
    if (queue.m_iSeriesCount < 0)
    {
      // Clearing the cockpit's count ends the series, since the next step returns early on zero.
      queue.m_iSeriesCount = 0;
      series.m_uCount = 0;
      series.m_iSelected = -1;
      queue.m_dSeriesTimer = -1.0;
      return;
    }
    const int per = rockets ? rocketsPerInterval(m_planeType) : 1;
    // The position is worked out from what is left. With 5 entries taken in pairs, the steps cover
    // 0-1, 2-3 and 4, and the count goes 5, 3, 1, -1.
    first = c - queue.m_iSeriesCount;
    last = std::min(first + per, c);
    queue.m_iSeriesCount -= per;
  }
  // The lower bound guards against a cockpit count that has dropped below the entries still due,
  // which would make first negative.
  for (int e = std::max(first, 0); e < last && e < TVK::SOrdnanceSeries::MAX_ENTRIES; ++e)
  {
    const int u = series.m_Holders[e];
    // An unused entry is skipped but has still used its place in the interval.
    if (u == -1)
      continue;
    if (!SBombHolder::isHolderIndex(u) || !m_BombHolders[u].exists())
      break;
    if (!handleSeriesEntry(e, u, rockets, positive))
      break;
  }
  if (queue.m_iSeriesCount < 1)
  {
    queue.m_iSeriesCount = -1;
    // Restarts the timer from zero to measure SERIES_CLOSE_DELAY.
    queue.m_dSeriesTimer = 0.0;
  }
  else
    queue.m_dSeriesTimer -= queue.m_dSeriesInterval;
}

// Returns false to stop the current interval's entries. Rocket entries are launched with their
// type's extras and never stop it.
bool CPlane::handleSeriesEntry(int entry, int u, bool rockets, bool positive)
{
  if (rockets)
  {
    launchIfReady(u);
    launchTypeExtras(u);
    return true;
  }
  const SBombHolder& holder = m_BombHolders[u];
  if (!holder.m_bLost && holder.m_iStatus == BHS_LOADED)
  {
    // These types hand out their series one store at a time: the next waits for the one before.
    if (isSeriesWaitType(m_planeType) && positive && entry != 0 && u >= 1 &&
        m_BombHolders[u - 1].m_iStatus != BHS_EMPTY)
    {
      // Gives back the entry runSeries has already taken off: with 4 entries, entry 1 lowers the
      // count from 3 to 2 and this restores 3, so the next interval comes to entry 1 again. It
      // applies to positive intervals alone, because without one nothing was taken off.
      ++m_Release.m_Bombs.m_iSeriesCount;
      return false;
    }
    releaseIfEligible(u, 0.0f, true);
  }
  continueCluster(u);
  releaseTypeExtras(u);
  return true;
}

// Some entries stand for a group. On type 19, entry 36 also releases 37, and entry 13 also
// releases 14 to 16.
void CPlane::releaseTypeExtras(int u)
{
  if (m_planeType == 19)
  {
    if (u == 36 || u == 38 || u == 45 || u == 47)
      releaseIfEligible(u + 1, 0.0f, true);
    if (u == 13 || u == 17 || u == 21 || u == 25)
      for (int k = 1; k <= 3; ++k)
        releaseIfEligible(u + k, 0.0f, true);
  }
  else if (m_planeType == 64 && u == 0)
  {
    // Holder 21 is a fallback, tried when 20 is not eligible, so one call accepts at most one of
    // the two.
    if (!releaseIfEligible(20, 0.0f, true))
      releaseIfEligible(21, 0.0f, true);
  }
}

// On type 55, entry 2 also launches 10 and 18. launchIfReady rejects sums past the holders, so no
// range check is needed here.
void CPlane::launchTypeExtras(int u)
{
  if (m_planeType == 55)
  {
    launchIfReady(u + 8);
    launchIfReady(u + 16);
  }
  else if (m_planeType == 56)
  {
    launchIfReady(u + 10);
    // On type 56, entries 22 to 25 launch no store at u + 20, just the one at u + 10.
    if (u < 22 || u > 25)
      launchIfReady(u + 20);
  }
}

bool CPlane::canUnloadCargo() const
{
  if (!m_pAeroplane || !m_pBody)
    return false;
  const TVK::CVector3D& v = m_pBody->getSpeed_bcs();
  // Length of the whole velocity vector, so sideways or vertical motion blocks unloading as well.
  const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // All three conditions must hold at the moment of the press. The speed is converted from m/s, so
  // the limit is about 0.28 m/s.
  return m_pAeroplane->getInFlightTimer() < UNLOAD_GROUND_TIME &&
         m_pAeroplane->getDoorsPosition() > UNLOAD_DOORS_OPEN && speed * 3.6 < UNLOAD_SPEED_KMH;
}

// Tells the flight model who flies, but sends presence and mode only on a change or when they have
// not been sent yet.
void CPlane::updatePilotControlMode(double)
{
  if (!m_pAeroplane)
    return;
  // Consumes the change flag and makes the presence go out again even if the pilot is the same.
  if (TVK::g_bSimpleFM_changed)
  {
    TVK::g_bSimpleFM_changed = false;
    m_Release.m_bPresenceSent = false;
  }
  ICrewMember* crew = getPilotBot();
  auto* bot = crew ? dynamic_cast<CBot*>(crew->getCrewBody()) : nullptr;
  std::uint8_t mode = CONTROL_NONE;
  if (bot)
  {
    const bool human = bot->isHumanControlled();
    if (human != m_Release.m_bHumanControlled || !m_Release.m_bPresenceSent)
    {
      m_Release.m_bHumanControlled = human;
      m_pAeroplane->setPlayerPresence(human);
      m_Release.m_bPresenceSent = true;
    }
    // The mode needs a living bot with a controller, while the presence above does not. A dead
    // human pilot therefore gives CONTROL_NONE with the presence still set.
    if (!bot->isDead() && bot->getState() != BOT_STATE_GONE && bot->getCurrentController())
      mode = bot->isControllerArtificial() ? ORDNANCE_RELEASE_CONTROL_AI : CONTROL_HUMAN;
  }
  else if (m_Release.m_bHumanControlled || !m_Release.m_bPresenceSent)
  {
    m_Release.m_bHumanControlled = false;
    m_pAeroplane->setPlayerPresence(false);
    m_Release.m_bPresenceSent = true;
  }
  // The controls step reads whether a player flies the aircraft (radio, altimeter, force feedback).
  m_bPlayerAboard = m_Release.m_bHumanControlled;
  // The published flag lets the first mode through even when it equals the stored one.
  if (mode == m_Release.m_uPilotControlMode && m_Release.m_bModePublished)
    return;
  m_Release.m_uPilotControlMode = mode;
  m_pAeroplane->setControlledByAI(mode == ORDNANCE_RELEASE_CONTROL_AI);
  if (m_pPilot)
    m_pPilot->setSwitch(TVK::PILOT_SWITCH_AI_CONTROLLED, mode == ORDNANCE_RELEASE_CONTROL_AI);
  m_Release.m_bModePublished = true;
}
// Sends one order to the turret controllers of every gunner bot among the plane's children,
// skipping turrets whose state flag is not 0.
void CPlane::sendGunnerOrder(std::int32_t code)
{
  // {int 0, int code, byte 1, 8 zero bytes, byte 0}.
  static constexpr int RECORD_SIZE = 18;
  std::uint8_t record[RECORD_SIZE] = {};
  // Copying bytes places the code at offset 4 without relying on the buffer's alignment.
  std::memcpy(record + 4, &code, sizeof(code));
  record[8] = 1;
  SObjectMessage message;
  message.m_iSize = RECORD_SIZE;
  // Points into this call's stack, so a receiver that keeps the order must copy it.
  message.m_pData = record;
  for (const auto& [child, link] : getChildren())
  {
    auto* turret = dynamic_cast<CControlled*>(child);
    if (!turret || turret->getObjectType() != GOT_VEHICLE_TURRET || turret->getStateFlag() != 0)
      continue;
    ICrewMember* crew = turret->getCrewMember();
    auto* gunner = crew ? dynamic_cast<CBot*>(crew->getCrewBody()) : nullptr;
    if (!gunner)
      continue;
    for (CController* controller : gunner->getControllers())
      if (controller && controller->isControlledType(GOT_VEHICLE_TURRET))
        controller->onObjectMessage(getId(), message);
  }
}
} // namespace SimulationSystem
