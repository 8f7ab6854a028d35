// The guns' sound variables: carriage movements, handling events and the shooting sounds by
// external shot type and internal sound index, whose rate class stays put until the rate of
// fire clearly moves.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr const char* GUN_SOUNDS_METHOD = "SimulationSystem::CPlane::prepareSoundArguments";
constexpr double RATE_CLASSES[] = {225.0, 293.0, 383.0, 500.0, 652.0, 850.0};
constexpr int CLASSES = 6;
constexpr int HANDLING_SOUNDS = 8;
constexpr int GUN_SOUNDS_WWI_CONTENT = 2;
constexpr int SINGLE_SHOT_TYPE = 3;
constexpr double SHOT_JUST_NOW = 1e-6;
constexpr int EXTERNAL_TYPES = SPlaneSoundRecord::SHOT_SOUND_TYPES;
constexpr int INTERNAL_INDICES = SPlaneSoundRecord::INTERNAL_GUN_SOUNDS;

// A carriage moving-sound pass: one trigger for each index 0 and 1, whichever slot has it first.
template <class Query>
void carriagePass(CPlane& plane, Query query, std::int32_t first, std::int32_t second)
{
  // Remembers which index has had its trigger. Without it a second carriage with the same index
  // would draw another random value and write over the first.
  bool done[2] = {};
  for (int n = 0; n < CPlane::MAX_GUNS; ++n)
  {
    const TVK::CCarriage* carriage = plane.getGun(n).m_pCarriage.get();
    if (!carriage || !(carriage->*query)())
      continue;
    const int k = carriage->getGunMovingSoundIdx();
    if (k != 0 && k != 1)
      continue;
    if (!done[k])
      plane.setSoundVariable(k == 0 ? first : second, SoundValue::trigger());
    done[k] = true;
  }
}
} // namespace

// Picks the class nearest to the rate, then holds the old one against small changes. The borders
// are midpoints, such as 441.5 between 383 and 500. From class 2, a rate of 450 is nearest to
// class 3 but has moved 67, less than 0.75 * 117 = 87.75, so class 2 stays; 471 has moved 88 and
// switches. The state is used as an index and must be in 0..5.
int selectRateOfFireClass(double rate, std::int32_t* state)
{
  int j = 0;
  for (int c = 1; c < CLASSES; ++c)
    if (rate >= (RATE_CLASSES[c - 1] + RATE_CLASSES[c]) / 2.0)
      j = c;
  const int old = *state;
  if (j == old)
    return j;
  const double from = RATE_CLASSES[old];
  // The classes are whole numbers, so 1.5 means a jump of two or more, which is taken at once.
  if (std::abs(j - old) > 1.5 || std::abs(rate - from) > 0.75 * std::abs(RATE_CLASSES[j] - from))
  {
    *state = j;
    return j;
  }
  return old;
}

// Must run before the two shooting methods: it stores the rates, sound indices and shot types that
// they read for an owned aircraft's guns.
void CPlane::gunSoundVariables()
{
  carriagePass(*this, &TVK::CCarriage::isGunMovingForwardSound, 5167, 5169);
  carriagePass(*this, &TVK::CCarriage::isGunMovingBackSound, 5168, 5170);
  using Query = bool (TVK::CGun::*)() const;
  static constexpr Query HANDLING[] = {&TVK::CGun::isUnLoadingAmmunitionSound, &TVK::CGun::isLoadingAmmunitionSound,
                                       &TVK::CGun::isMainCockingSound, &TVK::CGun::isReserveCockingSound,
                                       &TVK::CGun::isSnappingSound};
  static constexpr std::int32_t BASES[] = {5171, 5179, 5187, 5195, 5203};
  for (int pass = 0; pass < 5; ++pass)
    for (const SPlaneGun& slot : m_Guns)
    {
      if (!slot.m_pGun || !(slot.m_pGun.get()->*HANDLING[pass])())
        continue;
      const int s = slot.m_pGun->getGunSoundsIdx();
      // The index counts from 1 and each event has eight ids. An index of 9 would run into the
      // next event: 5171 + 8 is 5179, the first loading variable.
      if (s < 1 || s > HANDLING_SOUNDS)
      {
        TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, GUN_SOUNDS_METHOD, "ASSERTE!");
        continue;
      }
      setSoundVariable(BASES[pass] + s - 1, SoundValue::trigger());
    }
  for (int n = 0; n < MAX_GUNS; ++n)
  {
    SPlaneGun& slot = m_Guns[n];
    if (!slot.m_pGun)
      continue;
    const TVK::CGun& gun = *slot.m_pGun;
    // Stored whether or not the gun fires; firingRate turns the rate of an idle gun into 0 later.
    m_Sound.m_GunRates[n] = gun.getRateOfFire();
    slot.m_iGunSoundsIdx = gun.getGunSoundsIdx();
    slot.m_iShotSoundType = gun.getShotSoundType();
    // Several guns firing in the same step set the same flag, so they give one toggle when
    // setShootingExternalSound consumes it.
    if (m_contentType == GUN_SOUNDS_WWI_CONTENT && gun.getShotTimer() < SHOT_JUST_NOW && gun.isShotSound() &&
        slot.m_iShotSoundType == SINGLE_SHOT_TYPE)
      m_Sound.m_SingleShot.m_bPending = 1;
  }
}

namespace
{
// A slot's firing rate: an owned gun's own, an image's replayed one.
double firingRate(const CPlane& plane, int n, const double* rates)
{
  const SPlaneGun& slot = plane.getGun(n);
  // A replica's rate comes from the slot itself, so it counts even when the slot holds no gun
  // object.
  if (plane.isNetworkReplica())
    return slot.m_dNetRate;
  return slot.m_pGun && slot.m_pGun->m_bFiring ? rates[n] : 0.0;
}
} // namespace

// Gathers the firing guns by shot type, the fastest standing for its type, and writes three
// variables per type. Guns of 500 and 652 sharing a type sound as 652.
std::int32_t CPlane::setShootingExternalSound()
{
  double rates[EXTERNAL_TYPES] = {};
  for (int n = 0; n < MAX_GUNS; ++n)
  {
    const double rate = firingRate(*this, n, m_Sound.m_GunRates);
    if (rate <= 0.0)
      continue;
    const int t = m_Guns[n].m_iShotSoundType;
    if (t < 0 || t >= EXTERNAL_TYPES)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1,
                                    "Error inside CPlane::setShootingExternalSound(...):\n\nGun %i is shooting but "
                                    "ShotSoundType is out of range [0...%i]!\nGunSoundsIdx = %i",
                                    n + 1, EXTERNAL_TYPES - 1, t);
      continue;
    }
    rates[t] = std::max(rates[t], rate);
  }
  for (int t = 0; t < EXTERNAL_TYPES; ++t)
  {
    const std::int32_t base = 5235 + 3 * t;
    if (rates[t] > 0.0)
    {
      const int c = selectRateOfFireClass(rates[t], &m_Sound.m_ExternalClasses[t]);
      setSoundVariable(base, SoundValue::ON);
      setSoundVariable(base + 1, 1.0f);
      // The last type has no rate class variable; its third id would lie past the end of the
      // block.
      if (t + 1 < EXTERNAL_TYPES)
        setSoundVariable(base + 2, float(c));
    }
    else
    {
      // With the class back at 0, the next burst is judged from the lowest class and not from the
      // rate of the last one.
      m_Sound.m_ExternalClasses[t] = 0;
      setSoundVariable(base, SoundValue::OFF);
    }
  }
  // Type 3 in the loop above owns 5244 as well (5235 + 3 * 3) and sets it to OFF when it has no
  // rate. The single shot must come after the loop, or its toggled value would be lost.
  if (m_Sound.m_SingleShot.m_bPending)
  {
    m_Sound.m_SingleShot.m_bPending = 0;
    setSoundVariable(5244, SoundValue::toggle(m_Sound.m_SingleShot));
    setSoundVariable(5245, 1.0f);
  }
  return 0;
}

// Works like the external method but groups by gun sound index, which counts from 1, hence the k -
// 1. There are two variables per index, the switch and the rate class, with no level between them.
std::int32_t CPlane::setShootingInternalSound()
{
  double rates[INTERNAL_INDICES] = {};
  for (int n = 0; n < MAX_GUNS; ++n)
  {
    const double rate = firingRate(*this, n, m_Sound.m_GunRates);
    if (rate <= 0.0)
      continue;
    const int k = m_Guns[n].m_iGunSoundsIdx;
    if (k < 1 || k > INTERNAL_INDICES)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1,
                                    "Error inside CPlane::setShootingInternalSound(...):\n\nGun %i is shooting but "
                                    "GunSoundsIdx is out of range [0...%i]!\nGunSoundsIdx = %i",
                                    n + 1, INTERNAL_INDICES - 1, k - 1);
      continue;
    }
    rates[k - 1] = std::max(rates[k - 1], rate);
  }
  for (int k = 0; k < INTERNAL_INDICES; ++k)
  {
    const std::int32_t base = 5211 + 2 * k;
    if (rates[k] > 0.0)
    {
      const int c = selectRateOfFireClass(rates[k], &m_Sound.m_InternalClasses[k]);
      setSoundVariable(base, SoundValue::ON);
      setSoundVariable(base + 1, float(c));
    }
    else
    {
      m_Sound.m_InternalClasses[k] = 0;
      setSoundVariable(base, SoundValue::OFF);
    }
  }
  return 0;
}
} // namespace SimulationSystem
