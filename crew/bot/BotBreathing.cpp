// The breathing of a figure in an aircraft: the blood's oxygen from the mask or the air, and the
// breaths the cockpit sound plays, strained under sustained load.
#include "crew/bot/Bot.h"
#include "crew/bot/BotPhysiology.h"
#include "crew/bot/CrewComfort.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Advances the saturation toward the oxygen source, works out the effort from the exertion and
// counts the breath timer down, once per simulateBreathing call that finds a comfort interface.
// While time remains, only the envelope of the current breath is shaped. When it runs out, the
// mask flag is read afresh and startBreath fixes period, index, volume and selector for the next
// breath. A change of load or mask therefore takes effect at a breath boundary.
constexpr double AIR_OXYGEN = 1.5202097e-5;
constexpr double SIMPLE_AIR_FLOOR = 47217.6;
constexpr double SIMPLE_AIR_OXYGEN = 5.3871183e-5;
constexpr double FULL_BREATH_PERIOD = 0.816;
constexpr int LAST_INDEX = 6;

double unit(double value) { return TVK::CMathematics::limitValue(value, 0.0, 1.0); }

// A 4-point curve at 0..1.
double curve(const double* points, double at)
{
  // The index is held at 2 so that at = 1 gives x = 3 and a fraction of 1, which yields points[3]
  // without reading past the array. At 0.5, x is 1.5 and the result lies midway between points[1]
  // and points[2].
  const double x = unit(at) * 3.0;
  const int i = std::min(int(x), 2);
  return points[i] + (points[i + 1] - points[i]) * (x - i);
}
} // namespace

double CBotPhysiology::breathPeriodOf(int index) const
{
  return index >= 1 && index <= 7 ? m_Breath.m_Periods[index - 1] : m_dBreathPeriod;
}

void CBotPhysiology::simulateBreathing(double dt)
{
  if (!getComfort())
    return;
  auto* vehicle = dynamic_cast<CControlled*>(m_pBot->getSeat());
  const double supply = vehicle ? vehicle->getOxygenSupply() : 0.0;
  double source = supply;
  if (source == 0.0)
  {
    const double p = m_pBot->getAirPressure();
    // Both formulas reach 1 at a pressure of about 65780. The simple one is already 0 at 47217.6,
    // where the other still gives about 0.72.
    source = m_Simple ? unit((p - SIMPLE_AIR_FLOOR) * SIMPLE_AIR_OXYGEN) : unit(p * AIR_OXYGEN);
  }
  // The rate passed is 1/60 when falling and 1/180 when rising, so oxygen is lost three times as
  // fast as it is regained.
  TVK::CLinearFilter::linearIncrement(m_dSaturation, source, 1.0 / (source > m_dSaturation ? 180.0 : 60.0), dt,
                                      false);
  // The effort of breathing grows as the body tires under load.
  m_dBreathEffort = unit(1.0 - m_dExertion);
  m_dBreathTimer -= dt;
  if (m_dBreathTimer > 0.0)
  {
    // Without the mask the envelope keeps the 0 that startBreath gave it.
    if (!m_MaskFlag)
      return;
    const bool strain = m_iBreathIndex == STRAIN_INDEX;
    const double period = strain ? STRAIN_INDEX_PERIOD : m_dBreathPeriod;
    const double split = strain ? 0.35 : 0.3;
    // The timer started at m_dBreathPeriod, so the difference is the time since the breath began.
    // An ordinary breath divides by that same period and stays below 1; a strained one has its own
    // shorter or longer sound period, and the envelope rests at 0 once that has passed.
    const double phase = (m_dBreathPeriod - m_dBreathTimer) / period;
    if (phase >= 1.0)
      m_dBreathEnvelope = 0.0;
    else if (phase < split)
      m_dBreathEnvelope = curve(m_Breath.m_Inhale, phase / split) * m_dBreathVolume;
    else
      m_dBreathEnvelope = curve(m_Breath.m_Exhale, (phase - split) / (1.0 - split)) * m_dBreathVolume;
    return;
  }
  m_MaskFlag = m_iOxygenMaskType != 0 && supply > 0.0 ? 1 : 0;
  startBreath();
}

void CBotPhysiology::startBreath()
{
  m_BreathAlternate ^= 1;
  const ICrewComfort* comfort = getComfort();
  if (m_HighG && comfort && comfort->getBreathingMode() != ICrewComfort::BREATHING_NO_STRAIN)
  {
    m_dBreathPeriod = STRAIN_PERIOD;
    m_iBreathIndex = STRAIN_INDEX;
    m_dBreathSelector = m_BreathAlternate ? 0.90625 : 0.96875;
    m_dBreathVolume = 1.0;
  }
  else if (m_dBreathEffort > 0.0 || m_MaskFlag)
  {
    // Effort 0 gives 16 breaths a minute, or 3.75 s each; effort 1 gives 70, or about 0.86 s.
    const double rate = 16.0 + 54.0 * m_dBreathEffort;
    m_dBreathPeriod = 60.0 / rate;
    const double at = std::max((m_dBreathEffort - m_Breath.m_dStandardLoad) * 6.0, 0.0);
    int index = int(at);
    // The fraction is rounded by a random draw: 2.3 becomes 2 or 3, which mixes neighbouring
    // breaths instead of switching at a fixed effort.
    if (TVK::CRandomizer::instance()->getRandom() < at - index)
      ++index;
    index = std::max(index, 1);
    // Moves on to a higher index until its breath fits the period with 0.1 to spare. If none below
    // LAST_INDEX fits, the period is fixed and the index falls back to 5.
    while (index < LAST_INDEX && m_dBreathPeriod < breathPeriodOf(index) + 0.1)
      ++index;
    if (index >= LAST_INDEX)
    {
      m_dBreathPeriod = FULL_BREATH_PERIOD;
      index = LAST_INDEX - 1;
    }
    m_iBreathIndex = index;
    m_dBreathSelector = 0.125 * index + (m_BreathAlternate ? 0.15625 : 0.21875);
    m_dBreathVolume = 0.8 * unit(3.0 * m_dBreathEffort);
    if (m_MaskFlag)
      m_dBreathVolume = std::max(m_dBreathVolume, 0.5);
  }
  else
  {
    m_dBreathPeriod = 60.0 / 16.0;
    m_dBreathVolume = 1.0;
    m_iBreathIndex = 0;
    m_dBreathSelector = 0.0;
  }
  if (m_dBreathSelector > 0.0)
  {
    // The selector is squeezed into one sixth, then shifted by half for a female voice and by a
    // sixth per mask type. Index 2 with the alternate flag set gives 0.40625, then about 0.068,
    // and about 0.568 for a female without a mask. A selector of 0 is left as it is.
    m_dBreathSelector /= 6.0;
    if (m_Female)
      m_dBreathSelector += 0.5;
    if (m_MaskFlag)
      m_dBreathSelector += m_iOxygenMaskType / 6.0;
  }
  m_dBreathTimer = m_dBreathPeriod;
  m_dBreathEnvelope = 0.0;
}
} // namespace SimulationSystem
