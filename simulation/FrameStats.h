#pragma once
// Frame statistics of the world: the once-a-second timing report, the decaying peak timers of
// the graph window, and the overload watch behind the players' notice.
#include <cstdint>

namespace SimulationSystem
{
// Out-queue message 35, 16 bytes.
struct STimingReport
{
  float m_fFramesPerSecond = 0.0f;
  float m_fAverage = 0.0f;
  float m_fShortest = 0.0f;
  float m_fLongest = 0.0f;
};
static_assert(sizeof(STimingReport) == 16);

enum
{
  FSP_NETWORK = 0,
  FSP_MISSION = 1,
  FSP_BODIES = 2,
  FSP_POST_STEPS = 3,
  FSP_LOCKED = 4,
  FSP_FRAME = 5,
  FSP_COUNT = 6,
};

class CFrameStats
{
public:
  // Starts a new run: nothing counted, the report clock starts at now.
  void reset(double now);
  // Counts one frame; true (report filled, count restarted at 1) once more than a second of wall
  // time has passed since the last report.
  bool countFrame(double now, STimingReport& report);
  // The wall duration of a finished frame.
  void addDuration(double duration);
  // Peaks decay by 0.95 per frame and jump to any larger value.
  void raisePeak(int which, double seconds);

  float getAverage() const { return m_fAverage; }
  float getShortest() const { return m_fShortest; }
  float getLongest() const { return m_fLongest; }
  float getFramesPerSecond() const { return m_fFramesPerSecond; }
  float getPeak(int which) const { return m_Peaks[which]; }
  std::int32_t getCountedFrames() const { return m_iCounted; }

private:
  float m_fAverage = 0.0f;
  float m_fShortest = 0.0f;
  float m_fLongest = 0.0f;
  float m_fFramesPerSecond = 0.0f;
  std::int32_t m_iCounted = 0;
  double m_LastReport = 0.0;
  float m_Peaks[FSP_COUNT] = {};
};

// More than 0.5 s of continuous smoothed frame time above 20 ms, at most one notice per 10 s.
class COverloadWatch
{
public:
  static constexpr double WARM_UP = 5.0;
  static constexpr double LIMIT = 0.02;
  static constexpr double SPAN = 0.5;
  static constexpr double REPEAT = 10.0;

  void reset(double now);
  // One check per frame; true when the notice is due now.
  bool check(double now, double clockStart, float average);

  double getAccumulated() const { return m_Accumulated; }

private:
  double m_PreviousCheck = 0.0;
  double m_Accumulated = 0.0;
  double m_LastNotice = -1.0e9;
};
} // namespace SimulationSystem
