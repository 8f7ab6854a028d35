// The weapon data the flight model's instruments show: the guns' rounds, states and heat, and the
// bombs, rockets and containers on the holders.
#include "aircraft/object/Plane.h"

#include "effects/ordnance/AttachedObject.h"
#include "effects/ordnance/ClusterBallistics.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* WEAPON_INSTRUMENTS_METHOD = "SimulationSystem::CPlane::setWeaponInfoToAeroplaneInstruments";
// Ordnance is not counted until the flight model has run longer than this. The holder list is
// built only once, so a count taken too early would fix it before the holders are settled.
constexpr double ORDNANCE_SETTLE_TIME = 0.1;
// A gun with less life than this is shown as damaged, though it may still fire.
constexpr double DAMAGED_LIFE = 0.5;

// With three or more listed bombs, these types leave two holders out of the count.
bool isSkippedBombHolder(int type, int holder)
{
  // The numbers are indices into m_BombHolders, counted from 0. Other types skip nothing.
  switch (type)
  {
  case 52:
  case 62: return holder == 5 || holder == 6;
  case 54: return holder == 4 || holder == 5;
  case 57: return holder == 14 || holder == 15;
  case 65: return holder == 8 || holder == 9;
  default: return false;
  }
}
} // namespace

// A missing flight model is reported, but an aircraft without cockpit instruments is left quietly.
// Both counting methods dereference these pointers without a test of their own, so they rely on
// the checks made here.
void CPlane::setWeaponInfoToAeroplaneInstruments()
{
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, WEAPON_INSTRUMENTS_METHOD, "ASSERTE!");
    return;
  }
  if (!m_pAeroplane->getPointerToCockpitInstruments())
    return;
  countGunsForInstruments();
  if (m_dFlightModelTime > ORDNANCE_SETTLE_TIME)
    countOrdnanceForInstruments();
}

void CPlane::countGunsForInstruments()
{
  TVK::CCockpitInstruments& cockpit = *m_pAeroplane->getPointerToCockpitInstruments();
  int count = 0;
  int total = 0;
  // Indicators are packed without gaps: guns in slots 0 and 3 become indicators 0 and 1, so an
  // indicator number is not a slot number.
  for (const SPlaneGun& slot : m_Guns)
  {
    if (!slot.m_pGun)
      continue;
    const TVK::CGun& gun = *slot.m_pGun;
    TVK::CCockpitInstruments::SGunIndicator indicator;
    // A gun without a belt still takes an indicator, with default values, and adds nothing to the
    // total.
    if (gun.m_pAmmunitionBelt)
    {
      const int rounds = gun.m_pAmmunitionBelt->getRoundsLeft(gun.m_iAmmunitionBeltPosition);
      // A negative count is left out of the sum but still shown as it is in the gun's own
      // indicator.
      total += rounds > 0 ? rounds : 0;
      indicator.m_iRounds = rounds;
      indicator.m_bDamaged = gun.getDamageModel().getLife() < DAMAGED_LIFE;
      // 1 is ready to fire, 2 reloading and 0 neither. Readiness is asked first and wins if both
      // hold.
      indicator.m_iState = gun.isReadyForFire() ? 1 : gun.isReLoading() ? 2 : 0;
      indicator.m_dOverheat = gun.getBarrelOverheatRate();
    }
    cockpit.setGunIndicator(count++, indicator);
  }
  // Clears the indicators behind the last gun, which would otherwise keep what an earlier call
  // wrote there.
  for (int i = count; i < MAX_GUNS; ++i)
    cockpit.setGunIndicator(i, TVK::CCockpitInstruments::SGunIndicator());
  cockpit.setGunsCount(count);
  m_pAeroplane->getPointerToInstruments()->m_iBullets = total;
}

// The first call lists the loaded holders and counts them in the same pass. Later calls walk only
// those lists, so a holder that was empty at the first call is not picked up afterwards.
void CPlane::countOrdnanceForInstruments()
{
  // The flight model counts an attached object as one store.
  const auto stores = [](const SBombHolder&) { return 1; };
  int bombs = 0;
  int rockets = 0;
  if (!m_bOrdnanceListed)
  {
    m_bOrdnanceListed = true;
    m_BombList.clear();
    m_RocketList.clear();
    m_iContainers = 0;
    // The walk ends at the first holder that does not exist, so the holders in use must come
    // without gaps.
    for (int i = 0; i < MAX_BOMB_HOLDERS && m_BombHolders[i].exists(); ++i)
    {
      const SBombHolder& h = m_BombHolders[i];
      // Drop tanks hang on the same holders but are neither bombs nor rockets for the instruments.
      if (h.m_iStatus != BHS_LOADED || h.m_iKind == BHK_DROP_TANK)
        continue;
      if (h.m_iKind == BHK_ROCKET)
      {
        m_RocketList.push_back({i, 1});
        ++rockets;
        continue;
      }
      // The first number is the holder, the second a loaded flag that the recount clears when the
      // store has gone.
      m_BombList.push_back({i, 1});
      bombs += stores(h);
      // A container is counted twice on purpose of the two totals: as a bomb above and as a
      // container here.
      m_iContainers += h.m_iKind == BHK_CONTAINER ? 1 : 0;
      // A cluster holds the stores of the holders behind the same door too.
      if (dynamic_cast<CClusterBallistics*>(h.m_pObject))
        for (; i + 1 < MAX_BOMB_HOLDERS && m_BombHolders[i + 1].exists() &&
               m_BombHolders[i + 1].m_iBombDoor == h.m_iBombDoor;
             ++i)
          bombs += stores(m_BombHolders[i + 1]);
    }
  }
  else
  {
    // The entries are taken by reference, so clearing the flag lasts until the next call. With
    // three rockets listed and one fired, the count is 2 and that entry's flag turns 0.
    const auto recount = [this](std::vector<std::array<std::int32_t, 2>>& list, bool rocketList, int& count) {
      TVK::SOrdnanceSeries& series = rocketList ? m_pAeroplane->getPointerToCockpitInstruments()->getRocketSeries()
                                                : m_pAeroplane->getPointerToCockpitInstruments()->getBombSeries();
      const SReleaseQueue& queue = rocketList ? m_Release.m_Rockets : m_Release.m_Bombs;
      for (auto& [holder, loaded] : list)
      {
        if (holder < 0 || holder >= MAX_BOMB_HOLDERS)
        {
          TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, WEAPON_INSTRUMENTS_METHOD, "ASSERTE!");
          continue;
        }
        // A skipped holder keeps its flag and does not touch the selection. Rockets and short bomb
        // lists are counted in full.
        if (!rocketList && list.size() >= 3 && isSkippedBombHolder(m_planeType, holder))
          continue;
        if (m_BombHolders[holder].m_iStatus == BHS_LOADED)
        {
          count += 1;
          loaded = 1;
        }
        else if (loaded)
        {
          // Runs once per store, on the first recount after it left, because the flag is 0 from
          // then on. The instrument's selection is reset only when no release series is under way,
          // so a running series keeps its own.
          loaded = 0;
          if (queue.m_iSeriesCount == 0)
            series.m_iSelected = -1;
        }
      }
    };
    recount(m_BombList, false, bombs);
    recount(m_RocketList, true, rockets);
  }
  // LEAST (waits for the flight model's store counts): the bomb and container counts stay the
  // aircraft's own; the rockets reach the flight model.
  m_iInstrumentBombs = bombs;
  m_pAeroplane->setRockets(rockets);
}
} // namespace SimulationSystem
