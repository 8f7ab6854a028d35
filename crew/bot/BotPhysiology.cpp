/*
 * Turns the loads, turn rates, health and poisoning of one bot into its bodily state, step by
 * step, and passes the result to the bot, its head's visual record and the world's messages.
 * initPhysiology must bind the bot first, as a step without one only reports an error. Faints from
 * pain, blood flow and hypoxia meet in lossOfConsciousness, which just sets a countdown;
 * simulateLoc turns that into a level from 0 to 1. A simple mode replaces the blood model with a
 * single memory of the load, and the visual effects then draw on that instead.
 */
#include "crew/bot/BotPhysiology.h"

#include "crew/bot/Bot.h"
#include "crew/bot/CrewComfort.h"
#include "crew/bot/CrewHead.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
using TVK::CAperiodicFilter;
using TVK::CLinearFilter;
using TVK::CMathematics;
using TVK::CSimulatedObject;

constexpr double RA = CAperiodicFilter::s_fAperiodicFilterStandardTimeConstantRate;
constexpr double RS = TVK::CSecondOrderFilter::s_fSecondOrderStandardTimeConstantRate;
constexpr double DEG = std::numbers::pi / 180.0;
// ½ρ₀v² over ρ₀ at 500 and 400 km/h.
constexpr double Q_FACTOR_NEGATIVE_G = 9645.0617;
constexpr double Q_FACTOR_POSITIVE_G = 6172.8395;
constexpr std::int32_t LOCAL_FOCUS = 0x4;
constexpr std::int32_t ROOT_INFO_LOCAL = 0x1;

const char* const ADD_PAIN = "SimulationSystem::CBotPhysiology::addPain";
const char* const LOSS_OF_CONSCIOUSNESS = "SimulationSystem::CBotPhysiology::lossOfConsciousness";
const char* const NO_BOT = "The pointer to Bot is NULL!";

double limit(double value, double bound) { return CMathematics::limitValue(value, bound); }
double clampUnit(double value) { return CMathematics::limitValue(value, 0.0, 1.0); }

// A linear step whose parameter is the seconds a whole unit takes.
void linearOver(double& value, double target, double seconds, double dt)
{
  CLinearFilter::linearIncrement(value, target, 1.0 / seconds, dt, false);
}

double random01() { return TVK::CRandomizer::instance()->getRandom(); }

void report(int level, const char* method, const char* text)
{
  TVK::CDebugInfo::errorMessage(level, 1, 1, __LINE__, method, "%s", text);
}

// A row of the table; the built-in row stays when the line is short.
template <int N>
void readRow(CFGREADER* table, const char* key, double (&out)[N])
{
  float values[N];
  if (table->GetVarFloatVector(key, values, N))
    std::copy(values, values + N, out);
}
} // namespace

// A null bot changes nothing. A null config is reported, but the start values are still set, so
// the model can run without it.
void CBotPhysiology::initPhysiology(CBot* bot, CFGREADER* config)
{
  if (!bot)
  {
    report(TVK::RESULT_MISSING_OBJECT, "SimulationSystem::CBotPhysiology::init", NO_BOT);
    return;
  }
  m_pBot = bot;
  if (!config)
    report(TVK::RESULT_MISSING_OBJECT, "SimulationSystem::CBotPhysiology::init", "The pointer to the CFG-file is NULL!");
  else
  {
    m_Female = config->GetVarBoolean("Female", false) ? 1 : 0;
    m_AntiGSuit = config->GetVarBoolean("AntiGSuit", false) ? 1 : 0;
    m_iOxygenMaskType = config->GetVarInt("OxygenMaskType", 0);
    m_PainLoc = config->GetVarBoolean("PainLOC", true) ? 1 : 0;
    m_Sickness = config->GetVarBoolean("Sickness", true) ? 1 : 0;
  }
  readBreathTable(config);
  const double cap = 30.0 * DEG;
  // A channel starts in the phase that waits for a fall below its lower limit. The first two take
  // turn rates with limits of 30° in radians, the others loads; the third rests at 1 G between 0.5
  // and 1.5.
  m_Channels[0] = {1, TVK::CAperiodicFilter(), 0.0, 0.0, -cap, cap, cap, {0.03, 0.03}};
  m_Channels[1] = {1, TVK::CAperiodicFilter(), 0.0, 0.0, -cap, cap, cap, {0.02, 0.02}};
  m_Channels[2] = {1, TVK::CAperiodicFilter(), 0.0, 1.0, 0.5, 1.5, 2.0, {0.06, 0.02}};
  m_Channels[3] = {1, TVK::CAperiodicFilter(), 0.0, 0.0, -0.3, 0.3, 1.0, {0.02, 0.02}};
  // Starts the vertical load's filter at its resting 1 G; from 0 it would count as a swing below
  // 0.5 at once.
  m_Channels[2].m_Filter.reset(1.0);
  for (SSicknessChannel& channel : m_Channels)
    channel.m_Filter.setTimeConstant(0.1);
  m_Randomizer.init(1.0, 0.0, 1.0);
  m_FilterA.reSet(120.0);
  m_FilterC.reSet(1.0);
  m_FilterD.reSet(1.0);
  m_FilterE.reSet(1.0);
  m_FilterE.setTimeConstant(RS * 5.0);
}

void CBotPhysiology::readBreathTable(CFGREADER* config)
{
  const char* path = config ? config->GetVarString("BreathTable", BREATH_TABLE) : BREATH_TABLE;
  CFGHandle handle = CCFGPool::inst()->getConfig(path);
  CFGREADER* table = handle.get();
  // Without a table the built-in breath values stay in use.
  if (!table)
    return;
  readRow(table, "Period", m_Breath.m_Periods);
  readRow(table, "Inhale", m_Breath.m_Inhale);
  readRow(table, "Exhale", m_Breath.m_Exhale);
  m_Breath.m_dStandardLoad = table->GetVarFloat("StandardLoad", float(m_Breath.m_dStandardLoad));
}

void CBotPhysiology::addPain(double increase)
{
  if (increase < 0.0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, ADD_PAIN, "painIncrease < 0!\npainIncrease = %f",
                                  increase);
    return;
  }
  growPain(increase);
}

void CBotPhysiology::growPain(double increase)
{
  const double before = m_dPain;
  // The cap can make change smaller than the increase, and the faint depends on change: 0.7 plus
  // 0.5 stops at 1 with change 0.3, so isEvent gets 0.3 and the longest base time is 27 · 0.3 + 3
  // = 11.1.
  m_dPain = std::min(m_dPain + increase, 1.0);
  const double change = m_dPain - before;
  if (m_PainLoc && m_dPain == 1.0 && TVK::CRandomizer::instance()->isEvent(float(change)))
    lossOfConsciousness(3.0, 27.0 * change + 3.0);
  // Shock is only raised here, at full pain to at least a random value between 0.3 and 0.8;
  // addPainAt lets it fade.
  m_dPainShock = std::max(m_dPainShock, 0.8 * m_dPain - 0.5 * random01());
}

void CBotPhysiology::lossOfConsciousness(double timeMin, double timeMax)
{
  if (timeMin < 0.0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, LOSS_OF_CONSCIOUSNESS,
                                  "time_min < 0!\ntime_min = %f", timeMin);
    return;
  }
  if (timeMin > timeMax)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, LOSS_OF_CONSCIOUSNESS,
                                  "time_min > time_max!\n\ntime_min = %f\ntime_max = %f", timeMin, timeMax);
    return;
  }
  // Every new episode of one figure lasts longer than the one before.
  if (m_dLocTime == 0.0)
    ++m_iLocEpisodes;
  // Scaled by the number of episodes: a range of 5 to 10 gives 15 to 30 in the third. A cause that
  // persists calls this again each step and draws a new time without counting a new episode.
  m_dLocTime = m_iLocEpisodes * (timeMin + random01() * (timeMax - timeMin));
}

double CBotPhysiology::getGreyout() const
{
  // Sickness below 0.2 adds nothing and 0.6 counts as 0.5; the stronger of the two causes wins.
  return std::max(limit((m_dSickness - 0.2) * 1.25, 1.0), m_dGreyout);
}

ICrewComfort* CBotPhysiology::getComfort() const
{
  return m_pBot ? m_ComfortCast.get(m_pBot->getRootBody()) : nullptr;
}

bool CBotPhysiology::canBailOut()
{
  if (!m_pBot)
  {
    report(TVK::RESULT_MISSING_OBJECT, "SimulationSystem::CBotPhysiology::canBailOut", NO_BOT);
    return false;
  }
  if (m_pBot->isDead() || m_dLocLevel > 0.0)
    return false;
  // Only a human's limits shrink with health: at half health 1.5 G upward and 1 G across are
  // allowed instead of 3 and 2.
  const double c = m_pBot->isHumanControlled() ? m_pBot->getHealth() : 1.0;
  const double* a = m_pBot->getAccelerationVector();
  if (a[1] > 3.0 * c || std::sqrt(a[0] * a[0] + a[2] * a[2]) > 2.0 * c)
    return false;
  // The allowed dynamic pressure falls linearly as the load goes from −1 to 1; at 0 the factor is
  // midway, about 7909.
  const double load = CMathematics::limitValue(a[1], -1.0, 1.0);
  const double qMax = TVK::g_AirDensity * TVK::CInterpolationMethods::linearInterpolation(
                                            load, -1.0, Q_FACTOR_NEGATIVE_G, 1.0, Q_FACTOR_POSITIVE_G);
  return m_pBot->getDynamicPressure() <= c * qMax;
}

void CBotPhysiology::simulatePhysiology(double dt)
{
  if (!m_pBot)
  {
    report(TVK::RESULT_MISSING_OBJECT, "SimulationSystem::CBotPhysiology::simulate", NO_BOT);
    return;
  }
  if (m_pBot->getUpdateCount() == 2)
    checkPhysiology();
  for (int i = 0; i < 3; ++i)
  {
    m_Acceleration[i] = m_pBot->getAccelerationVector()[i];
    m_AngularRate[i] = m_pBot->getAngularRateVector()[i];
  }
  simulateBreathing(dt);
  simulateHighG(dt);
  if (m_Sickness && !m_Simple)
    simulateSickness(dt);
  // The blood model, pain and hypoxia can each start an episode, so they run before simulateLoc,
  // which then acts on it in the same step.
  simulateGModel(dt);
  addPainAt(dt);
  simulateHypoxia(dt);
  simulateLoc(dt);
  simulateVisualEffects(dt);
  postMessages();
}

void CBotPhysiology::checkPhysiology()
{
  auto* world = dynamic_cast<ICrewWorld*>(m_pBot->getWorld());
  if (!world)
  {
    report(TVK::RESULT_MISSING_OBJECT, "SimulationSystem::CBotPhysiology::checkPhysiology",
           "SimSettings access error!\nSimplePhysiology attribute cannot be set!");
    return;
  }
  const CPhysicsBody* root = m_pBot->getRootBody();
  if (root && (root->getInfoFlags() & ROOT_INFO_LOCAL))
    m_Simple = world->getDifficultySwitch("simplePhysiology") ? 1 : 0;
}

void CBotPhysiology::simulateHighG(double dt)
{
  const double load = m_Acceleration[1];
  if (m_dLocLevel > 0.0)
  {
    m_HighG = 0;
    m_dHighGTimer = 0.0;
    return;
  }
  // Once set, the flag holds until the load is under 4, while setting it takes a load kept above 5
  // until the timer is full. The gap keeps it from flickering.
  if (m_HighG)
  {
    if (load < 4.0)
      m_HighG = 0;
    return;
  }
  if (load <= 5.0)
    m_dHighGTimer = 0.0;
  else if (CSimulatedObject::simulateValue(m_dHighGTimer, 1.0, 1.0, dt, false))
    m_HighG = 1;
}

void CBotPhysiology::simulateSickness(double dt)
{
  simulateSicknessChannel(m_Channels[0], m_AngularRate[0], dt);
  simulateSicknessChannel(m_Channels[1], m_AngularRate[1], dt);
  simulateSicknessChannel(m_Channels[2], m_Acceleration[1], dt);
  simulateSicknessChannel(m_Channels[3], m_Acceleration[2], dt);
  // Sickness fades by a whole unit per 60 s, so it builds up only when swings add more than that.
  linearOver(m_dSickness, 0.0, 60.0, dt);
  m_dSickness = std::min(m_dSickness, 1.0);
}

// Counts swings rather than loads: phase 0 waits for the filtered input to pass the upper limit,
// phase 1 for the lower, and each crossing adds sickness and switches the phase. A steady load
// therefore counts at most once.
void CBotPhysiology::simulateSicknessChannel(SSicknessChannel& channel, double input, double dt)
{
  channel.m_dTime += dt;
  channel.m_Filter.setIn(input);
  channel.m_Filter.simulate(dt);
  const double out = channel.m_Filter.getOut();
  bool turned = false;
  double reference = 0.0;
  if (channel.m_Phase == 0)
  {
    channel.m_dExtreme = std::max(channel.m_dExtreme, out);
    turned = channel.m_dExtreme > channel.m_dUpper;
    reference = channel.m_dUpper;
  }
  else
  {
    channel.m_dExtreme = std::min(channel.m_dExtreme, out);
    turned = channel.m_dExtreme < channel.m_dLower;
    reference = channel.m_dLower;
  }
  if (!turned)
    return;
  // The time since the last crossing weighs the swing: full from 0.5 to 5 s, half at 0.35 and 7.5
  // s, nothing up to 0.2 or from 10 s.
  const double t = channel.m_dTime;
  double weight = 0.0;
  if (t > 0.2 && t < 0.5)
    weight = 3.3333 * (t - 0.2);
  else if (t >= 0.5 && t <= 5.0)
    weight = 1.0;
  else if (t > 5.0 && t < 10.0)
    weight = 0.2 * (10.0 - t);
  m_dSickness += weight * channel.m_Weights[channel.m_Phase] *
                 std::min(std::abs(channel.m_dExtreme - reference), channel.m_dCap);
  channel.m_Phase ^= 1;
  // Restarts from the present output, so the old peak cannot count for the other side.
  channel.m_dExtreme = out;
  channel.m_dTime = 0.0;
}

void CBotPhysiology::simulateGModel(double dt)
{
  double ax = m_Acceleration[0];
  double ay = m_Acceleration[1];
  const double az = m_Acceleration[2];
  if (m_Simple)
  {
    simulateSimpleG(dt, ay);
    return;
  }
  const ICrewComfort* comfort = getComfort();
  if (comfort && comfort->getSeatBackAngle() > 0.0f)
  {
    // A reclined seat takes part of the vertical load along the spine's normal.
    const double angle = comfort->getSeatBackAngle();
    // Kept aside because the next line still needs the old ax. At 30° a load of ay = 6 alone
    // becomes about 5.2 in ay and −3 in ax.
    const double x = ax * std::cos(angle) - ay * std::sin(angle);
    ay = ax * std::sin(angle) + ay * std::cos(angle);
    ax = x;
  }
  const double suit = comfort && m_AntiGSuit ? 0.15 * comfort->getAntiGSuitPressure() : 0.0;
  CAperiodicFilter::aperiodicIncrement(m_dSuitPressure, suit, 3.0 * RA, dt);
  // Loads from other directions count in part: ay = 4 with ax = az = 1 gives 4.7.
  const double load = ay + 0.2 * std::abs(ax) + 0.5 * std::abs(az);
  const double health = m_pBot->getHealth();
  // The order matters: simulateHeart updates m_dHeartRate, simulatePressure uses it to drive
  // m_FilterA, and simulatePerfusion reads the output of that filter.
  simulateHeart(load, dt);
  simulatePressure(load, health, dt);
  const double heart = (0.8003333 * health + 0.1996667) * m_dHeartRate;
  simulatePerfusion(load, heart, dt);
  const double sat = m_dSaturation;
  const double volume = std::sqrt(std::max(m_dBloodVolume, 0.0));
  // The weakest of four terms decides. With heart rate 120 and saturation 1 the first is about 1,
  // so a rested body is not held back by it.
  const double tolerance =
    std::min({(0.0060606 + 0.0023717 * sat) * m_dHeartRate - 0.0118788,
              std::sqrt(clampUnit((m_FilterD.getOut() - 0.02) * 1.0204082)), volume * sat, 1.0 - m_dKnockout});
  m_FilterE.setIn(limit(tolerance, 1.0));
  m_FilterE.simulate(dt);
  // Between 0 and 1.5 G the target is 0. Elsewhere a loss of up to 0.2 has no effect, and volume ·
  // sat = 0.6 without knockout gives (0.4 − 0.2) · 1.25 = 0.25.
  const double open = load > 0.0 && load < 1.5
                        ? 0.0
                        : clampUnit((1.0 - limit(std::min(1.0 - 0.3 * m_dKnockout, volume * sat), 1.0) - 0.2) * 1.25);
  linearOver(m_dTunnel, open, open > m_dTunnel ? 120.0 : 180.0, dt);
  simulateGloc(dt);
}

void CBotPhysiology::simulateSimpleG(double dt, double ay)
{
  double low = -2.0;
  double high = -4.5;
  if (ay >= 1.0)
  {
    // At saturation 1 the effects start at 4 G and are complete at 6.5; with the suit the parts
    // above 1 G grow by 30 %, giving 4.9 and 8.15.
    low = 1.5 + 2.5 * m_dSaturation;
    high = 4.0 + 2.5 * m_dSaturation;
    const ICrewComfort* comfort = getComfort();
    if (m_AntiGSuit && comfort && comfort->isAntiGSuitSupported())
    {
      low = (low - 1.0) * 1.3 + 1.0;
      high = (high - 1.0) * 1.3 + 1.0;
    }
  }
  // Position between the two bounds, for either sign of load: 5.25 G at saturation 1 without a
  // suit gives 0.5, and so does −3.25 G.
  const double o = (ay - low) / (high - low);
  if (o > 0.0)
  {
    // Positive loads drive the memory negative; simulateVisualEffects turns the sign round again.
    const double target = ay > 0.0 ? -o : o;
    CLinearFilter::linearIncrement(m_dGRecovery, target, 0.2 * std::abs(o), dt, false);
    m_dGRecovery = limit(m_dGRecovery, 1.5);
    return;
  }
  double rate = 0.2;
  // Recovery slows while the memory and the load pull apart, the more the nearer the bound.
  if ((m_dGRecovery < 0.0) != (ay < 0.0) && low != 0.0)
    rate *= clampUnit(1.0 - std::abs(ay - low) / std::abs(low));
  CLinearFilter::linearIncrement(m_dGRecovery, 0.0, rate, dt, false);
}

void CBotPhysiology::simulateHeart(double load, double dt)
{
  // Outside 0..1.5 G both values decline in proportion to the excess. The square slows the loss as
  // the heart rate sinks: at 120 with an excess of 1 it is about 0.0167 per second.
  if (load > 1.5 || load < 0.0)
  {
    const double e = load > 1.5 ? load - 1.5 : -load;
    CLinearFilter::linearIncrement(m_dExertion, 0.0, e / 300.0, dt, false);
    CLinearFilter::linearIncrement(m_dHeartRate, 0.0, m_dHeartRate * m_dHeartRate * e * 1.1574074e-6, dt, false);
    return;
  }
  // Recovery is full from 0.5 to 1 G, half at 0.25 and 1.25, and zero at 0 and 1.5, so it joins
  // the declining branch without a jump.
  const double q = load < 0.5 ? 2.0 * load : (load <= 1.0 ? 1.0 : -2.0 * (load - 1.5));
  CLinearFilter::linearIncrement(m_dExertion, 1.0, q / 600.0, dt, false);
  CLinearFilter::linearIncrement(m_dHeartRate, 120.0, q / 120.0, dt, false);
}

void CBotPhysiology::simulatePressure(double load, double health, double dt)
{
  // Surplus over the resting 98 after each G has taken 22. Without suit pressure and with
  // m_FilterA at 120, 1 G gives 120 − 22 − 98 = 0 and 3 G gives −44.
  const double p = std::max(m_FilterA.getOut() + m_dSuitPressure - 22.0 * load, 0.0) - 98.0;
  const double lossIn = limit(1.0 - load, 1.0);
  m_FilterB.setTimeConstant(RS * (lossIn > m_FilterB.getOut() ? 30.0 : 20.0));
  m_FilterB.setIn(lossIn);
  m_FilterB.simulate(dt);
  if (load > 1.5)
    CLinearFilter::linearIncrement(m_dBreathRateGain, 1.0, 1.0, dt, false);
  else
    CLinearFilter::linearIncrement(m_dBreathRateGain, 10.0, load > 1.0 ? -0.3 * (load - 1.5) : 0.15, dt, false);
  CAperiodicFilter::aperiodicIncrement(m_dBreathRateTarget, 60.0 - 55.0 * limit(-p / 22.0, 1.0),
                                       m_dBreathRateGain * RA, dt);
  const double h = (0.8003333 * health + 0.1996667) * m_dHeartRate;
  double k = 1.0;
  // The response works against the deviation: a surplus lowers the drive and a deficit raises it.
  // p = −44 with exertion and health at 1 gives k ≈ 1.18.
  if (p > 0.0 && h > 0.0)
    k = 1.0 - limit(0.8 * p / h * m_dExertion * health, 1.0);
  else if (p < 0.0)
    k = 1.0 - 0.0040746911 * p * m_dExertion * health;
  const double input = k * h;
  const bool falling = input < m_FilterA.getOut();
  m_FilterA.setTimeConstant(falling ? RS * (60.0 - 58.0 * limit(p / 22.0, 1.0)) : RS * m_dBreathRateTarget);
  m_FilterA.setIn(input);
  m_FilterA.simulate(dt);
}

void CBotPhysiology::simulatePerfusion(double load, double heart, double dt)
{
  const double pressure = std::max(m_FilterA.getOut() + m_dSuitPressure - 22.0 * load, 0.0);
  m_dEyePressure = pressure;
  // At rest this is 98 + 120 − 120 = 98, well above the 43 that divides refilling from draining.
  // With no pressure and heart at 120 it is 0, and a full volume is gone in about 11 s.
  const double q = pressure + 120.0 - heart;
  if (q > 43.0)
    CAperiodicFilter::aperiodicIncrement(m_dBloodVolume, 1.0, 30.0 * RA / std::min((q - 43.0) / 55.0, 1.0), dt);
  else
    CLinearFilter::linearIncrement(m_dBloodVolume, 0.0, (43.0 - q) * 0.0021428571, dt, false);
  const double constant = RS * (7.0 - 5.0 * m_FilterB.getOut());
  m_FilterC.setTimeConstant(constant);
  m_FilterD.setTimeConstant(constant);
  m_FilterC.setIn(std::max(120.0 - m_dHeartRate, 0.0) / 98.0 + pressure / 98.0);
  // The factors multiply, so losing any one of them starves the flow; at rest the input is 1.
  m_FilterD.setIn(std::sqrt(std::max(m_dBloodVolume, 0.0)) * m_dSaturation * pressure / 98.0);
  m_FilterC.simulate(dt);
  m_FilterD.simulate(dt);
  const double z = pressure / 98.0;
  // Knockout builds up only while the pressure is over 1.239 times the resting 98 and fades below
  // that; the limit of 0.4 bounds how fast it can build.
  if (z > 1.239)
  {
    const double drive = (z - 1.239) * 0.145 + (z > 1.54 ? 0.53 * std::sqrt(z - 1.54) : 0.0);
    CAperiodicFilter::aperiodicIncrement(m_dKnockout, 1.0, RA / limit(drive, 0.4), dt);
  }
  else if (z < 1.239)
    CAperiodicFilter::aperiodicIncrement(m_dKnockout, 0.0, 60.0 * RA / ((1.239 - z) * 4.1841004), dt);
}

void CBotPhysiology::simulateGloc(double dt)
{
  const double d = m_FilterD.getOut();
  // Runs each step while the cause lasts, so the countdown can only run out afterwards. The flag
  // then stays until the level is back at 0.
  if (d < 0.02 || m_dKnockout > 0.98)
  {
    lossOfConsciousness(5.0, 10.0);
    m_GlocFlag = 1;
  }
  else if (m_dLocLevel == 0.0)
    m_GlocFlag = 0;
  if (m_GlocFlag)
    CAperiodicFilter::aperiodicIncrement(m_dGreyout, 1.0, 2.0 * RA, dt);
  else
  {
    double perfusion = 0.0;
    const double rate = dt > 0.0 ? (d - m_dPreviousPerfusion) / dt : 0.0;
    // Looks ahead while the flow falls: (0.02 − d) / rate is the time left until the faint, and
    // the warning grows over the last 5 s. d = 0.04 falling by 0.02 per second leaves 1 s and
    // gives 0.67 · 0.8 ≈ 0.53.
    if (rate < 0.0)
      perfusion = clampUnit((0.06 - d) * 33.33) * (1.0 - clampUnit((0.02 - d) / rate * 0.2));
    const double target = perfusion + clampUnit((m_FilterC.getOut() - 1.4) * 5.0);
    if (target > m_dGreyout)
      linearOver(m_dGreyout, target, 8.0, dt);
    else
      CAperiodicFilter::aperiodicIncrement(m_dGreyout, target, 5.0 * RA, dt);
  }
  m_dPreviousPerfusion = d;
  // The perfusion memory only falls while an episode runs.
  m_dGlocMemory = m_dLocTime > 0.0 ? std::min(m_dGlocMemory, d) : d;
}

void CBotPhysiology::addPainAt(double dt)
{
  const double health = m_pBot->getHealth();
  const double drop = m_dLastHealth - health;
  m_dLastHealth = health;
  // Slow loss draws pain toward the missing health, at most 0.8. A drop of more than 0.05 in one
  // step adds to it instead, 0.2 giving 0.26, and may cause a faint.
  if (drop <= 0.05)
    CAperiodicFilter::aperiodicIncrement(m_dPain, std::min(1.0 - health, 0.8), RA * 20.0, dt);
  else
    growPain(1.3 * drop);
  // The effect first climbs to twice the shock, at most 1, within a second. Only then does the
  // shock fade, and the effect sits at 1 until the shock is below about 0.19.
  const double x = std::min(2.0 * m_dPainShock, 1.0);
  if (x <= m_dPainEffect)
  {
    linearOver(m_dPainShock, 0.0, 10.0, dt);
    m_dPainEffect = std::min((std::numbers::pi + 2.0) * m_dPainShock, 1.0);
  }
  else
    linearOver(m_dPainEffect, x, 1.0, dt);
}

void CBotPhysiology::simulateHypoxia(double dt)
{
  auto* vehicle = dynamic_cast<CControlled*>(m_pBot->getSeat());
  if (!vehicle)
    return;
  const double poison = vehicle->getPoisoningLevel();
  if (poison > 0.0)
    CSimulatedObject::simulateValue(m_dHypoxia, 1.0, poison * vehicle->getPoisoningRate(), dt, false);
  else
    CSimulatedObject::simulateValue(m_dHypoxia, 0.0, double(vehicle->getRecoveryRate()), dt, false);
  // Latches at 1 and releases below 0.75, so the first bit of recovery does not yet end the cause.
  if (m_dHypoxia >= 1.0)
    m_HypoxiaFlag = 1;
  else if (m_dHypoxia < 0.75)
    m_HypoxiaFlag = 0;
  if (m_HypoxiaFlag)
    lossOfConsciousness(5.0, 10.0);
}

void CBotPhysiology::simulateLoc(double dt)
{
  // Going out takes a second, coming round five. The exact comparisons with 0 and 1 in other
  // methods rely on the level reaching its ends.
  if (m_dLocTime > 0.0)
    linearOver(m_dLocLevel, 1.0, 1.0, dt);
  else
    linearOver(m_dLocLevel, 0.0, 5.0, dt);
  // Stops at exactly 0, which lossOfConsciousness takes as the sign that the next faint is a new
  // episode.
  m_dLocTime = std::max(m_dLocTime - dt, 0.0);
  m_pBot->setKnockedOut(m_dLocLevel == 1.0);
}

void CBotPhysiology::simulateVisualEffects(double dt)
{
  const double d = m_FilterD.getOut();
  const double c = m_FilterC.getOut();
  // In the full model low flow is tested first and wins over high pressure: d = 0.2 gives about
  // 0.5, whatever c is.
  if (m_Simple)
    m_dGIndicator = limit(-m_dGRecovery, 1.0);
  else if (d < 0.35)
    m_dGIndicator = limit((0.35 - d) * 3.333, 1.0);
  else if (c > 1.1)
    m_dGIndicator = -limit(2.0 * (c - 1.1), 1.0);
  else
    m_dGIndicator = 0.0;
  // The indicator above is kept up without local focus too; the dizziness and the head's record
  // are not.
  if (!(m_pBot->getLocalFlags() & LOCAL_FOCUS))
    return;
  m_Randomizer.simulate(dt);
  CAperiodicFilter::aperiodicIncrement(m_dDizziness, (0.2 + 0.8 * m_Randomizer.getRandomValue()) * getGreyout(), RA,
                                       dt);
  ICrewHead* head = m_pBot->getHead();
  if (head && head->getPhysioArgs())
    writeVisualEffects(head->getPhysioArgs());
}

void CBotPhysiology::writeVisualEffects(float* record)
{
  record[ICrewHead::PA_PAIN] = float(m_dPain);
  record[ICrewHead::PA_PAIN_EFFECT] = float(m_dPainEffect);
  record[ICrewHead::PA_DIZZINESS] = float(m_dDizziness);
  record[ICrewHead::PA_HYPOXIA] = float(m_dHypoxia > 0.5 ? 2.0 * (m_dHypoxia - 0.5) : 0.0);
  record[ICrewHead::PA_G_INDICATOR] = float(m_dGIndicator);
  double redout = 0.0, tunnel = 0.0, blackout = 0.0, deep = 0.0, blur = 0.0, shock = m_dPainShock;
  if (m_Simple)
  {
    // Fixed pictures of the indicator: a negative one is a red-out, a positive one a black-out.
    const double g = m_dGIndicator;
    // With g = −0.6 the red-out is 1 and the others 0.2; with 0.6 the tunnel and blackout are 0.6,
    // deep and blur 0.2.
    redout = g < 0.0 ? 1.0 : 0.0;
    const double third = std::abs(g) / 3.0;
    tunnel = g > 0.0 ? g : third;
    blackout = g > 0.0 ? g : third;
    deep = third;
    blur = third;
  }
  else
  {
    const double d = m_FilterD.getOut();
    const double memory = m_dGlocMemory;
    redout = 1.2 * clampUnit(2.0 * (m_FilterC.getOut() - 1.1));
    // Vision goes in stages: the tunnel from 0.35 to 0.1, the blackout from 0.15 to 0.1, then the
    // deep one down to 0.05. The last two read the memory, which does not rise during an episode,
    // so the view stays dark even if the flow recovers first.
    tunnel = clampUnit((0.35 - d) * 4.0);
    blackout = clampUnit((0.15 - memory) * 20.0);
    deep = clampUnit((0.1 - memory) * 20.0) + 0.3 * redout;
    blur = std::min(0.4 * clampUnit((0.5 - 2.0 * d) * 5.0) + 0.7 * clampUnit((0.15 - d) * 7.6923) * (1.0 - m_dTunnel) +
                      0.5 * redout,
                    1.0);
    // Fills only a share of what is left up to 1, so the blur cannot pass it.
    if (m_dKnockout > 0.9)
      blur += (1.0 - blur) * clampUnit(10.0 * (m_dKnockout - 0.9));
    shock = std::max(shock, 0.5 * clampUnit((0.15 - d) * 10.0));
  }
  record[ICrewHead::PA_PAIN_SHOCK] = float(shock);
  record[ICrewHead::PA_REDOUT] = float(redout);
  record[ICrewHead::PA_TUNNEL] = float(tunnel);
  record[ICrewHead::PA_BLACKOUT] = float(blackout);
  record[ICrewHead::PA_BLACKOUT_DEEP] = float(deep);
  record[ICrewHead::PA_BLUR] = float(blur);
}

void CBotPhysiology::postMessages()
{
  if (!m_pBot->isHumanControlled() || m_pBot->isDead())
    return;
  auto* world = dynamic_cast<ICrewWorld*>(m_pBot->getWorld());
  if (!world)
  {
    report(TVK::RESULT_MISSING_OBJECT, "SimulationSystem::CBotPhysiology::GuiMessages",
           "The pointer to Owner of Bot is NULL!");
    return;
  }
  const std::uint8_t out = m_dLocLevel == 1.0 ? 1 : 0;
  // Only changes are sent. The earlier returns leave m_MessageFlag alone, so a change missed there
  // can still go out in a later step.
  if (out == m_MessageFlag)
    return;
  m_MessageFlag = out;
  world->postControlValue(LOC_INDICATOR, float(out), 0.0f);
}
} // namespace SimulationSystem
