/*
 * Decides which tips the pilot gets on each pass and posts them through the sink. The flight,
 * take-off, landing and level-flight rules only raise or clear flags by item code; pass then sends
 * them, so rules must run before the sending steps. Codes 578 to 588 and the two fire codes go out
 * every pass as 1 or 0, while the codes from 641 on are sent when raised and cleared at once.
 * Engine tips bypass the flags and post directly, with their own latches and timers. Timers
 * advance by passTime and not by a count of passes.
 */
#include "aircraft/technochat/TechnoChatTips.h"
#include "base/InList.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
// Sent at every pass with 1 or 0.
constexpr std::int32_t CONTINUOUS_FIRST = 578;
constexpr std::int32_t CONTINUOUS_LAST = 588;
constexpr std::int32_t LOW_FUEL = 589;
constexpr std::int32_t FIRE_HIGH = 637;
constexpr std::int32_t FIRE_LOW = 638;
constexpr std::int32_t EXPLOSION = 640;
constexpr std::int32_t FUEL_LEAK = 635;
constexpr std::int32_t OXYGEN = 636;

// Types whose explosion gets no tip.
constexpr int NO_EXPLOSION_TIP[] = {39, 43, 44, 45, 46, 47, 69, 73, 74, 76, 77, 79, 82, 83};
// Types that advise on the mixture with their own climb and landing items.
constexpr int MIXTURE_ADVICE_TYPES[] = {16, 28, 30, 31, 36, 52, 54, 57, 58, 59, 62, 63, 65, 67, 71};

// Both ends are excluded, so a value exactly on a limit is outside.
bool between(double value, double low, double high) { return value > low && value < high; }
} // namespace

void CTechnoChatTips::pass(const STipsInput& in, const STipsSettings& settings, double passTime,
                           ITipsSink& chat)
{
  if (in.m_dFlightModelTime < START_TIME)
    return;
  flightTips(in, settings, passTime);
  // Taking the order restarts the timer even if a take-off is already running.
  if (m_bTakeOffOrder)
  {
    m_bTakeOffOrder = false;
    m_bTakeOffRunning = true;
    m_dTakeOffTimer = 0.0;
  }
  // The two phases exclude each other: landing rules stay off until the take-off has ended. Both
  // can raise the gear and flap tips 646 and 647.
  if (m_bTakeOffRunning)
    takeOffTips(in, settings, passTime);
  else
    landingTips(in, settings);
  levelFlight(in, passTime);
  for (std::int32_t code = CONTINUOUS_FIRST; code <= CONTINUOUS_LAST; ++code)
    chat.postTip(code, flag(code) ? 1.0f : 0.0f);
  // Cleared as it is sent, but flightTips raises it again on each pass while the fuel stays in its
  // warning band.
  if (flag(LOW_FUEL))
  {
    flag(LOW_FUEL) = 0;
    chat.postTip(LOW_FUEL, 1.0f);
  }
  engineTips(in, settings, passTime, chat);
  // The latch sends a classic leak once, whereas the pipeline notice below is sent on every pass
  // that carries it.
  if (in.m_bClassicFuelLeak && !m_bFuelLeakSent)
  {
    m_bFuelLeakSent = true;
    chat.postTip(FUEL_LEAK, 1.0f);
  }
  if (in.m_bPipelineLeakNotice)
    chat.postTip(FUEL_LEAK, 1.0f);
  if (in.m_bOxygenLow && !m_bOxygenSent)
  {
    m_bOxygenSent = true;
    chat.postTip(OXYGEN, 1.0f);
  }
  chat.postTip(FIRE_HIGH, flag(FIRE_HIGH) ? 1.0f : 0.0f);
  chat.postTip(FIRE_LOW, flag(FIRE_LOW) ? 1.0f : 0.0f);
  oneShots(settings, chat);
}

// Limits of zero or less switch off the rules that use them. Several clearing steps deliberately
// follow the raising ones, so a flag can be set and dropped within one call.
void CTechnoChatTips::flightTips(const STipsInput& in, const STipsSettings& settings, double passTime)
{
  // Near the ground the airborne warnings are dropped and nothing further is evaluated, including
  // fuel, fire and explosion.
  if (in.m_dHeight <= 10.0)
  {
    for (std::int32_t code : {578, 579, 580, 581, 582, 583, 585, 587, 637, 638})
      flag(code) = 0;
    m_dDiveTimer = 0.0;
    return;
  }
  const double aoa = in.m_dAoA, v = in.m_dSpeed, vy = in.m_dVy, h = in.m_dHeight;
  const double danger = settings.m_fDangerAoA;
  // After two seconds of spin these tips are no longer raised, leaving the spin tips to speak.
  if (m_dSpinTimer < 2.0)
  {
    if (danger > 0.0 && aoa > danger)
      flag(578) = 1;
    if (settings.m_fCriticalAoA > 0.0 && aoa > settings.m_fCriticalAoA && std::abs(in.m_dBank) > 30.0)
      flag(579) = 1;
    // Flaps lower the minimum speed in proportion: with a minimum of 180, a delta of 30 and flaps
    // at 0.5, the tip comes below 165.
    if (settings.m_fMinV > 0.0 && v < settings.m_fMinV - settings.m_fMinVDeltaFlaps * in.m_dFlaps)
      flag(651) = 1;
  }
  // A degree of hysteresis below the danger angle.
  if (aoa < danger - 1.0)
    flag(578) = 0;
  if (danger < 0.0 || aoa < danger || m_dSpinTimer > 2.0)
    flag(579) = 0;
  spinTips(in, settings, passTime);
  flag(584) = in.m_bCowlFlapsShake;
  // The allowed sink rate shrinks with height: at 300 it is 60, which means less than five seconds
  // to the ground.
  if (h < 1500.0 && vy < -0.2 * h)
    flag(582) = 1;
  const double dangerV = settings.m_fDangerV;
  if (dangerV > 0.0)
  {
    // The timer only adds up. A short break in the condition does not restart it; levelling out or
    // coming low does.
    if (v > 0.75 * dangerV && vy < -70.0)
      m_dDiveTimer += passTime;
    if (m_dDiveTimer > 2.0)
    {
      flag(583) = 1;
      if (in.m_bTrimmer1)
        flag(585) = 1;
    }
    // Raised above the limit but cleared only 50 below it: with a limit of 700 the warning holds
    // until the speed is under 650.
    if (v > dangerV)
      flag(586) = 1;
    if (v < dangerV - 50.0)
      flag(586) = 0;
  }
  flag(588) = settings.m_fDangerMach > 0.0 && in.m_dMach > settings.m_fDangerMach;
  // Has to follow the dive rules, so that an aircraft no longer descending fast loses their
  // warnings in the same pass.
  if (vy > -5.0)
  {
    flag(585) = flag(582) = flag(583) = 0;
    m_dDiveTimer = 0.0;
  }
  // A band and not a plain threshold: with a warning level of 100, fuel of 95 raises the tip and
  // 89 does not.
  if (in.m_dFuel < in.m_dFuelWarning && in.m_dFuel > 0.9 * in.m_dFuelWarning)
    flag(LOW_FUEL) = 1;
  flag(587) = settings.m_fMaxny > 0.0 && in.m_dLoadFactor > settings.m_fMaxny;
  // Descending through 2000 while burning replaces the high-altitude tip with the low one.
  if (!in.m_bFireOnBoard)
    flag(FIRE_HIGH) = flag(FIRE_LOW) = 0;
  else if (h > 2000.0)
    flag(FIRE_HIGH) = 1;
  else
  {
    flag(FIRE_LOW) = 1;
    flag(FIRE_HIGH) = 0;
  }
  // Moves from armed to 1, meaning due. Sending sets 0, which is no longer armed, so a fire that
  // burns on does not repeat the tip.
  if (m_uExplosion == EXPLOSION_ARMED && (in.m_bExploded || in.m_bEngineOrFuelFire) &&
      !listed(NO_EXPLOSION_TIP, in.m_iPlaneType))
    m_uExplosion = 1;
}

// Times a spin from sink, yaw rate and angle of attack together. Yaw alone ends it, so the timer
// holds its value when the other conditions lapse.
void CTechnoChatTips::spinTips(const STipsInput& in, const STipsSettings& settings, double passTime)
{
  const double danger = settings.m_fDangerAoA;
  if (in.m_dVy < -20.0 && std::abs(in.m_dYawRate) > 10.0 && danger > 0.0 && in.m_dAoA > danger + 2.0)
    m_dSpinTimer += passTime;
  // Starting needs a yaw rate above 10 but ending needs one below 5, which bridges brief
  // slowdowns. The exact zero written here is what the recovery test below compares with.
  if (std::abs(in.m_dYawRate) < 5.0)
    m_dSpinTimer = 0.0;
  if (m_dSpinTimer > 2.0)
  {
    flag(580) = 1;
    // Low down the pilot is told to get out; higher up, a long spin ends in the dive warning.
    if (m_dSpinTimer > 5.0 && in.m_dHeight < 800.0)
      flag(581) = 1;
    else if (m_dSpinTimer > 6.0)
      m_bSpinEnded = true;
  }
  if (m_dSpinTimer == 0.0)
  {
    flag(580) = flag(581) = 0;
    // Used once per spin: if the aircraft still sinks faster than 20 after recovery, the dive
    // warning takes over.
    if (m_bSpinEnded)
    {
      m_bSpinEnded = false;
      if (in.m_dVy < -20.0)
        flag(583) = 1;
    }
  }
}

// Follows the run by time, speed and height. A flag raised inside a time window is sent and
// cleared in that pass, then raised again by the next pass still inside the window.
void CTechnoChatTips::takeOffTips(const STipsInput& in, const STipsSettings& settings, double passTime)
{
  if (m_bLandingPhase)
    return;
  m_dTakeOffTimer += passTime;
  const double t = m_dTakeOffTimer, v = in.m_dSpeed, h = in.m_dHeight;
  if (t > 0.0)
  {
    // The side of the pedal tip depends on the aircraft; exactly one of the two codes is used.
    const std::int32_t pedal = settings.m_bIsLeftPedal ? 643 : 644;
    if (h < 3.0)
    {
      if (settings.m_bIsTakeOffFlaps)
      {
        if (between(t, 2.0, 3.0))
          flag(641) = 1;
        if (between(t, 8.0, 9.0) || v > 10.0)
          flag(642) = flag(pedal) = 1;
      }
      else if (between(t, 2.0, 3.0) || v > 10.0)
      {
        flag(642) = 1;
        if (in.m_iPlaneType != 29 && in.m_iPlaneType != 57)
          flag(pedal) = 1;
      }
      // Works because sending happens later in the pass: run-up tips raised just above are dropped
      // unsent once the speed is over 25.
      if (v > 25.0)
        flag(641) = flag(642) = flag(643) = flag(644) = 0;
      if (v > settings.m_fTakeOffV)
        flag(645) = 1;
    }
    if (in.m_bRetractableGear)
    {
      // A position up to 0.01 counts as retracted and cancels the reminder. Otherwise height or
      // excess speed raises it.
      if (in.m_dGear <= 0.01)
        flag(646) = 0;
      else if (h > 10.0 || (settings.m_fMaxGearV > 0.0 && v > settings.m_fMaxGearV))
        flag(646) = 1;
    }
    if (settings.m_bIsTakeOffFlaps && h > 30.0 && in.m_dFlaps > 0.0)
      flag(647) = 1;
    if (in.m_dFlaps > 0.01 && settings.m_fMaxFlapV > 0.0 && v > settings.m_fMaxFlapV)
      flag(647) = 1;
    if (h > 100.0)
    {
      if (settings.m_fClimbV > 0.0)
        flag(listed(MIXTURE_ADVICE_TYPES, in.m_iPlaneType) ? 650 : 649) = 1;
      if (in.m_iCriticalMode > 1)
        flag(648) = 1;
    }
  }
  // Above 300 the take-off is over, and landing rules can run from the next pass.
  if (h > 300.0)
  {
    m_bTakeOffRunning = false;
    m_dTakeOffTimer = 0.0;
  }
}

// Holds a landing phase from gear-down until the aircraft is slow, high or has its gear up again.
// The approach tips need the phase; the gear and flap overspeed tips at the end do not.
void CTechnoChatTips::landingTips(const STipsInput& in, const STipsSettings& settings)
{
  const double v = in.m_dSpeed, h = in.m_dHeight, flaps = in.m_dFlaps;
  const bool mixtureType = listed(MIXTURE_ADVICE_TYPES, in.m_iPlaneType);
  if (!m_bLandingPhase && in.m_bRetractableGear && in.m_dGear > 0.95 && v < settings.m_fMaxGearV &&
      between(h, 30.0, 600.0))
  {
    m_bLandingPhase = true;
    // Rearms the two height calls, so each approach gets each of them at most once.
    m_bTouchdownCall = m_bFlareCall = false;
    flag(mixtureType ? 653 : 652) = 1;
  }
  if (m_bLandingPhase)
  {
    if (between(h, 30.0, 500.0))
    {
      if (in.m_bTailWheelUnlocked)
        flag(655) = 1;
      if (in.m_dFuseSwitch != 0.0)
        flag(654) = 1;
    }
    if (between(h, 30.0, 400.0))
    {
      if (flaps < 0.7 && v < settings.m_fMaxFlapV)
        flag(in.m_bRetractableGear ? 657 : 656) = 1;
      // Allows a margin of 10: a descent speed of 200 raises the tip above 210.
      if (flaps > 0.7 && settings.m_fDescendV > 0.0 && v > settings.m_fDescendV + 10.0)
        flag(mixtureType ? 659 : 658) = 1;
      // Less than four seconds of height remain: at 200 the sink must exceed 50.
      if (4.0 * in.m_dVy < -h)
        flag(663) = 1;
    }
    if (between(h, 20.0, 30.0) && !m_bTouchdownCall)
    {
      m_bTouchdownCall = true;
      flag(660) = 1;
    }
    if (between(h, 5.0, 8.0) && !m_bFlareCall)
    {
      m_bFlareCall = true;
      flag(661) = 1;
    }
    if (between(v, 50.0, 130.0) && h < 4.0 && in.m_iContentType == 1)
      flag(662) = 1;
    // Entry stops at 600 and exit starts above 650, so the phase does not flicker at its upper
    // edge. Tips already raised in this pass are still sent.
    if (v < 10.0 || h > 650.0 || in.m_dGear < 0.2)
      m_bLandingPhase = false;
  }
  if (in.m_bRetractableGear && in.m_dGear > 0.01 && settings.m_fMaxGearV > 0.0 && v > settings.m_fMaxGearV)
    flag(646) = 1;
  if (flaps > 0.01 && settings.m_fMaxFlapV > 0.0 && v > settings.m_fMaxFlapV)
    flag(647) = 1;
}

// Level flight needs 30 seconds of calm to begin and a clear manoeuvre to end. Values between the
// two sets of limits neither advance the timer nor reset it.
void CTechnoChatTips::levelFlight(const STipsInput& in, double passTime)
{
  if (in.m_dVy < 5.0 && in.m_dBank < 20.0 && in.m_dLoadFactor < 1.2)
  {
    m_dLevelTimer += passTime;
    if (m_dLevelTimer > 30.0)
      m_bLevelFlight = true;
  }
  if (in.m_dVy > 15.0 || in.m_dBank > 45.0 || in.m_dLoadFactor > 2.5)
  {
    m_dLevelTimer = 0.0;
    m_bLevelFlight = false;
  }
  if (!m_bLevelFlight)
    return;
  m_dCriticalTimer += passTime;
  // Checks the engine mode once per 60 seconds of level flight. The count is kept, not reset, when
  // level flight is interrupted.
  if (m_dCriticalTimer > 60.0)
  {
    if (in.m_iCriticalMode != 0)
      flag(664) = 1;
    m_dCriticalTimer = 0.0;
  }
}

// Failure and leak tips need height above 10, but temperature, mixture and injector checks also
// run on the ground.
void CTechnoChatTips::engineTips(const STipsInput& in, const STipsSettings& settings, double passTime,
                                 ITipsSink& chat)
{
  const int engines = std::min(in.m_nEngines, STipsInput::ENGINES);
  for (int i = 0; i < engines; ++i)
  {
    const STipsEngine& e = in.m_Engines[i];
    if (in.m_dHeight > 10.0)
    {
      const bool dead = e.m_dEfficiency < 0.2;
      // The order fixes the item codes, so entries must not be moved. An efficiency of 0.5 counts
      // as reduced only; 0.1 counts as dead, and the governor tip can join it.
      const bool once[5] = {dead, dead && e.m_bGovernorLow, !dead && e.m_dEfficiency < 0.88, e.m_bWaterLeak,
                            e.m_bOilLeak};
      for (int k = 0; k < 5; ++k)
        if (once[k] && !m_Once[k][i])
        {
          m_Once[k][i] = 1;
          // Each kind has four codes, one per engine: kind 2 on engine 1 gives 590 + 8 + 1 = 599.
          chat.postTip(590 + 4 * k + i, 1.0f);
        }
    }
    temperatureTips(i, e, settings, chat);
    if (e.m_bMixtureAdvice)
      mixtureAdvice(i, in, passTime, chat);
    if (!e.m_bInjector)
      continue;
    if (e.m_dInjectorFlow < 0.7 && e.m_dRPM > 2650.0)
    {
      m_dInjectorTimer += passTime;
      // The restart after sending makes the tip repeat about every 2.5 seconds while the condition
      // lasts.
      if (m_dInjectorTimer > 2.5)
      {
        chat.postTip(631 + i, 1.0f);
        m_dInjectorTimer = 0.0;
      }
    }
    else
      m_dInjectorTimer = 0.0;
  }
}

// Oil is checked on its own. Of water and cylinder head only one is used: water when there is a
// cooling system with a limit, otherwise the head of a piston engine.
void CTechnoChatTips::temperatureTips(int i, const STipsEngine& e, const STipsSettings& settings,
                                      ITipsSink& chat)
{
  // Each overheat is told once, again only after five degrees of cooling below its limit.
  const auto overheat = [&chat](std::int32_t code, std::uint8_t& hot, double temperature, double above, double below)
  {
    if (temperature > above && !hot)
    {
      hot = 1;
      chat.postTip(code, 1.0f);
    }
    else if (temperature < below)
      hot = 0;
  };
  const double oilMax = settings.m_fOilMaxTemperature;
  if (e.m_bOilSystem && oilMax > 0.0)
    overheat(610 + i, m_Overheat[0][i], e.m_dOilTemperature, oilMax, oilMax - 5.0);
  const double waterMax = settings.m_fWaterMaxTemperature, headMax = settings.m_fCylinderHeadMaxTemperature;
  if (e.m_bCoolingSystem && waterMax > 0.0)
  {
    // The boiling point moves with the air's pressure: the limit scales in kelvin.
    constexpr double ABSOLUTE_NULL = -273.15;
    // With a maximum of 100 and a correction of 0.95, 373.15 becomes about 354.49, or 81.34
    // degrees. The tip then comes above 80.34 and can return after cooling below 76.34.
    const double limit = (waterMax - ABSOLUTE_NULL) * e.m_dBoilingCorrection + ABSOLUTE_NULL;
    overheat(614 + i, m_Overheat[1][i], e.m_dWaterTemperature, limit - 1.0, limit - 5.0);
  }
  else if (e.m_bPiston && headMax > 0.0)
    overheat(618 + i, m_Overheat[2][i], e.m_dHeadTemperature, headMax, headMax - 5.0);
}

// The timer doubles as the state: above zero means advice is showing. It is withdrawn with a 0
// once the mixture is close or advice no longer applies; if the time simply runs out, nothing is
// sent and the advice may be given anew. Distances of 0.2 to show and 0.1 to withdraw keep it from
// flickering.
void CTechnoChatTips::mixtureAdvice(int i, const STipsInput& in, double passTime, ITipsSink& chat)
{
  const STipsEngine& e = in.m_Engines[i];
  double& timer = m_MixtureTimers[i];
  // Depends on the starting state stored when the advice was shown, so the 0 reaches the same code
  // even if the start has since finished. Engine index 2 of four gives 625 while starting and 629
  // otherwise; a single engine gives 622 or 627.
  const auto code = [&]
  {
    if (!m_MixtureStarting[i])
      return 627 + i;
    return in.m_nEngines == 1 ? 622 : 623 + i;
  };
  if (timer > 0.0 && (in.m_bAutoMixture || !e.m_bRunning || e.m_dMixtureDistance < 0.1))
  {
    chat.postTip(code(), 0.0f);
    timer = 0.0;
  }
  else if (timer == 0.0 && !in.m_bAutoMixture && e.m_bRunning && e.m_dMixtureDistance > 0.2)
  {
    // Must be stored before code() is called, which reads it.
    m_MixtureStarting[i] = e.m_bStarting;
    chat.postTip(code(), 1.0f);
    timer = MIXTURE_ADVICE_TIME;
  }
  else
    timer = std::max(0.0, timer - passTime);
}

// Runs last in the pass, after the rules have raised or dropped their flags, and sends in
// ascending code order.
void CTechnoChatTips::oneShots(const STipsSettings& settings, ITipsSink& chat)
{
  if (m_uExplosion == 1)
  {
    m_uExplosion = 0;
    chat.postTip(EXPLOSION, 1.0f);
  }
  for (std::int32_t code = 641; code <= LAST_TIP; ++code)
  {
    if (!flag(code))
      continue;
    flag(code) = 0;
    float value = 1.0f;
    // The climb and descent tips carry the speed to fly in place of 1, cut to a whole number:
    // 270.8 is sent as 270.
    if (code == 649 || code == 650)
      value = float(int(settings.m_fClimbV));
    else if (code == 658 || code == 659)
      value = float(int(settings.m_fDescendV));
    chat.postTip(code, value);
  }
}
} // namespace SimulationSystem
