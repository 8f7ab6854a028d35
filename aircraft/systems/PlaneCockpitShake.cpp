// Cockpit vibration: running engines, firing guns, the stick shake and the buffeting, smoothed into
// the pilot's two vibration inputs and, for some types, replicated to the clients.
#include "aircraft/object/Plane.h"

#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Timer.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr double RPM_LOW = 200.0;
constexpr double RPM_HIGH = 3000.0;
// Each pair holds the values at RPM_LOW and RPM_HIGH, between which lerp interpolates. Frequencies
// rise with the speed while amplitudes fall.
constexpr double FREQ_A[2] = {10.0, 20.0};
constexpr double FREQ_B[2] = {8.0, 15.0};
constexpr double AMP_A[2] = {0.0018, 0.0001};
constexpr double AMP_B[2] = {0.02, 0.005};
// Heavy types shake their seats less.
constexpr double HEAVY_AMP_A[2] = {0.0005, 0.0002};
constexpr double HEAVY_AMP_B[2] = {0.01, 0.005};
constexpr int HEAVY_TYPES[] = {7, 10, 12, 15, 19, 21, 25, 26, 29, 30, 55, 57, 59, 64, 75, 80, 81, 83, 84};
// Types whose clients are sent the shake.
constexpr int REPLICATED_TYPES[] = {7, 10, 12, 15, 19, 21, 25, 26, 30, 51, 59, 64, 75, 80, 83, 84};
constexpr double FULL_WEIGHT_RPM = 100.0;
constexpr double STOPPED_WEIGHT = 0.2;
constexpr double GUN_AMP_A = 0.0002;
constexpr double GUN_AMP_B = 0.02;
constexpr double GUN_FREQUENCY = 7.0;
constexpr double STICK_GAIN = 3.0;
constexpr double SEAT_SHARE = 0.007;
constexpr double SMOOTHING_RATE = 10.0;
// Different factors per axis keep the three axes from swinging in step.
constexpr float AXIS_FREQUENCIES[3] = {1.57f, 1.0f, 1.27f};
constexpr std::int32_t CMD_SHAKE = 2005;
constexpr std::uint16_t SEND_SHAKE = 8;
// The scales bring each value to the range 0 to 1 for its byte: amplitude A fills it at about
// 0.015, amplitude B at 0.8 and the frequencies at 30. A reader of the command must undo the same
// scales.
constexpr double SHAKE_AMP_A_SCALE = 66.67;
constexpr double SHAKE_AMP_B_SCALE = 1.25;
constexpr double SHAKE_FREQUENCY_RANGE = 30.0;

bool listedIn(const int* first, const int* last, int type)
{
  return std::find(first, last, type) != last;
}

double lerp(double rpm, const double (&values)[2])
{
  return TVK::CInterpolationMethods::linearInterpolation(rpm, RPM_LOW, values[0], RPM_HIGH, values[1]);
}

std::uint32_t shakeByte(double value)
{
  return std::uint32_t(std::clamp(value, 0.0, 1.0) * 255.0);
}
} // namespace

// Adds one engine's term to each channel. The sign of the speed is ignored, and an engine at rest
// adds nothing.
void addEngineShake(int planeType, double rpm, bool running, TVK::CShake& channelA, TVK::CShake& channelB)
{
  rpm = std::abs(rpm);
  if (rpm == 0.0)
    return;
  const bool heavy = listedIn(std::begin(HEAVY_TYPES), std::end(HEAVY_TYPES), planeType);
  // The weight grows with the square of the speed and meets 1.0 exactly at 100 rpm. At 50 rpm it
  // is 0.25, or 0.05 if the engine is only being turned without running.
  double weight = rpm >= FULL_WEIGHT_RPM ? 1.0 : rpm * rpm * 0.0001;
  if (!running)
    weight *= STOPPED_WEIGHT;
  const double ampA = lerp(rpm, heavy ? HEAVY_AMP_A : AMP_A);
  const double ampB = lerp(rpm, heavy ? HEAVY_AMP_B : AMP_B);
  TVK::CShake term;
  term.set(weight * ampA, lerp(rpm, FREQ_A));
  channelA += term;
  term.set(weight * ampB, lerp(rpm, FREQ_B));
  channelB += term;
}

// Gathers every source into two fresh channels, smooths them into m_CockpitShake and hands the
// result to the pilot. Without a pilot bot nothing is updated or sent, and the smoothed state
// stays as it was.
void CPlane::cockpitShakeSimulate(double dt)
{
  ICrewMember* member = getPilotBot();
  CBot* pilot = member ? dynamic_cast<CBot*>(member->getCrewBody()) : nullptr;
  if (!pilot)
    return;
  TVK::CShake channelA, channelB, term;
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
    if (const TVK::CEngine* engine = m_Engines[i].m_pEngine)
      addEngineShake(m_planeType, engine->getRPM(1), m_abEngineRunning[i], channelA, channelB);
  // A gun counts only if it exists, its part is intact and it is firing.
  int firing = 0;
  for (const SPlaneGun& gun : m_Guns)
    firing += gun.m_pGun && gun.m_bPartIntact && gun.m_pGun->m_bFiring ? 1 : 0;
  if (firing > 0)
  {
    // Amplitude and frequency both grow with the count: three guns give 0.0006 at 21 on channel A
    // and 0.06 at 21 on channel B.
    term.set(GUN_AMP_A * firing, GUN_FREQUENCY * firing);
    channelA += term;
    term.set(GUN_AMP_B * firing, GUN_FREQUENCY * firing);
    channelB += term;
  }
  if (m_pAeroplane)
  {
    TVK::CShake stick;
    if (const TVK::CControlSystem* controls = m_pAeroplane->getPointerToControlSystem())
    {
      term.set(controls->getPitchStickShake().m_dAmplitude, controls->getPitchStickShake().m_dFrequency);
      stick += term;
      term.set(controls->getRollStickShake().m_dAmplitude, controls->getRollStickShake().m_dFrequency);
      stick += term;
      // The gain must come before the buffeting is added, or that would be tripled too.
      stick.multiplyAmplitude(STICK_GAIN);
    }
    // The flight model gives its buffeting as a level; it shakes at the stick shake's frequency.
    const double buffet = m_pAeroplane->getAerodynamicShake();
    term.set(buffet, TVK::CControlSystem::SHAKE_FREQUENCY + TVK::CControlSystem::SHAKE_FREQUENCY_RISE * buffet);
    stick += term;
    // Channel B takes the full sum first, because the next call scales it in place for the small
    // share that goes to channel A.
    channelB += stick;
    stick.multiplyAmplitude(SEAT_SHARE);
    channelA += stick;
  }
  SCockpitShake& s = m_CockpitShake;
  // At a dt of 0.02 each value covers a fifth of its remaining difference. The cap at 1 stops
  // steps longer than 0.1 s from overshooting.
  const double a = std::min(SMOOTHING_RATE * dt, 1.0);
  s.m_dAmpA += (channelA.getAmplitude() - s.m_dAmpA) * a;
  s.m_dFreqA += (channelA.getFrequency() - s.m_dFreqA) * a;
  s.m_dAmpB += (channelB.getAmplitude() - s.m_dAmpB) * a;
  s.m_dFreqB += (channelB.getFrequency() - s.m_dFreqB) * a;
  const double channels[2][2] = {{s.m_dAmpA, s.m_dFreqA}, {s.m_dAmpB, s.m_dFreqB}};
  // channels has two rows, so VIBRATION_INPUTS must not exceed 2.
  for (int input = 0; input < CBot::VIBRATION_INPUTS; ++input)
  {
    float amplitudes[3], frequencies[3];
    for (int k = 0; k < 3; ++k)
    {
      // m_dScale applies only to the pilot's own inputs; the replicated values below are taken
      // without it.
      amplitudes[k] = float(s.m_dScale * channels[input][0]);
      frequencies[k] = float(AXIS_FREQUENCIES[k] * channels[input][1]);
    }
    pilot->setVibration(input, amplitudes, frequencies);
  }
  if (listedIn(std::begin(REPLICATED_TYPES), std::end(REPLICATED_TYPES), m_planeType))
  {
    const double values[4] = {s.m_dAmpA * SHAKE_AMP_A_SCALE, s.m_dFreqA / SHAKE_FREQUENCY_RANGE,
                              s.m_dAmpB * SHAKE_AMP_B_SCALE, s.m_dFreqB / SHAKE_FREQUENCY_RANGE};
    // The lowest byte holds amplitude A, followed by frequency A, amplitude B and frequency B. A
    // frequency A of 15 becomes 127 in the second byte.
    std::uint32_t packed = 0;
    for (int k = 0; k < 4; ++k)
      packed |= shakeByte(values[k]) << (8 * k);
    setCommandI(CMD_SHAKE, packed, SEND_SHAKE);
  }
}
} // namespace SimulationSystem
