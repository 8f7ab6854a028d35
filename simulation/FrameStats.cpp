/*
 * Smooths frame durations into an average, keeps extremes for each report period, and turns a
 * lasting high average into a notice. Callers pass in the time, so no clock is read here, and both
 * classes need a reset with the current time before their first frame.
 */
#include "simulation/FrameStats.h"

namespace SimulationSystem
{
void CFrameStats::reset(double now)
{
  *this = CFrameStats();
  m_LastReport = now;
}

bool CFrameStats::countFrame(double now, STimingReport& report)
{
  double elapsed = now - m_LastReport;
  if (elapsed <= 1.0)
  {
    ++m_iCounted;
    return false;
  }
  m_fFramesPerSecond = float(double(m_iCounted) / elapsed);
  report.m_fFramesPerSecond = m_fFramesPerSecond;
  report.m_fAverage = m_fAverage;
  report.m_fShortest = m_fShortest;
  report.m_fLongest = m_fLongest;
  m_LastReport = now;
  m_iCounted = 1;
  // Back to the unset mark addDuration looks for; the average carries on across reports.
  m_fShortest = 0.0f;
  m_fLongest = 0.0f;
  return true;
}

void CFrameStats::addDuration(double duration)
{
  float value = float(duration);
  // Moves a tenth of the way: an average of 0.010 and a frame of 0.020 give 0.011.
  m_fAverage += (value - m_fAverage) * 0.1f;
  if (value > m_fLongest)
    m_fLongest = value;
  // 0 counts as unset.
  if (m_fShortest == 0.0f || value < m_fShortest)
    m_fShortest = value;
  raisePeak(FSP_FRAME, duration);
}

void CFrameStats::raisePeak(int which, double seconds)
{
  float decayed = m_Peaks[which] * 0.95f;
  float value = float(seconds);
  m_Peaks[which] = value > decayed ? value : decayed;
}

void COverloadWatch::reset(double now)
{
  m_PreviousCheck = now;
  m_Accumulated = 0.0;
  m_LastNotice = -1.0e9;
}

bool COverloadWatch::check(double now, double clockStart, float average)
{
  bool notice = false;
  if (now - clockStart > WARM_UP)
  {
    if (average > float(LIMIT) && now - m_LastNotice > REPEAT)
    {
      m_Accumulated += now - m_PreviousCheck;
      if (m_Accumulated > SPAN)
      {
        notice = true;
        m_LastNotice = now;
      }
    }
    else
    {
      // Also reached within REPEAT of a notice, so the next one needs a fresh SPAN after that.
      m_Accumulated = 0.0;
    }
  }
  // Remembered on every frame, so the first overloaded check adds one frame, not the time since
  // the watch was reset.
  m_PreviousCheck = now;
  return notice;
}
} // namespace SimulationSystem
