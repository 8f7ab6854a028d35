#pragma once
// One drawn part of a gun that moves through a service (snapping, cocking, reloading): per gun
// mode a curve of value over the service's progress, shown on an animation argument.
#include "interfaces/flightmodel/Result.h"

#include <vector>

namespace TVK
{
struct SGunDrawAnimationPoint
{
  int m_iMode = 0;
  double m_dX = 0.0;
  double m_dY = 0.0;
};

class CGunDrawAnimation
{
public:
  static constexpr int MODE_FIRST = 1;
  static constexpr int MODE_LAST = 5;

  RESULT setID(int id);
  int getID() const { return m_iID; }
  // mode 1 snapping .. 5 reloading, x the progress 0..1; a mode out of range is reported.
  RESULT addGunDrawAnimationPoint(int mode, double x, double y);
  void setDrawArgumentIdx(int index) { m_iArgumentIdx = index; }
  int getDrawArgumentIdx() const { return m_iArgumentIdx; }
  // The value of mode's curve at progress (its ends held); a mode without points leaves it.
  void simulate(int mode, double progress);
  double getValue() const { return m_dValue; }
  bool hasMode(int mode) const;

  // Smoothed as a periodic value by the viewer (the animation's flag byte).
  bool m_bSmoothAsPeriodic = false;
  bool m_bRePlayIfCocked = false;

private:
  int m_iID = -1;
  int m_iArgumentIdx = -1;
  double m_dValue = 0.0;
  // Sorted by x within each mode.
  std::vector<SGunDrawAnimationPoint> m_Points;
};
} // namespace TVK
