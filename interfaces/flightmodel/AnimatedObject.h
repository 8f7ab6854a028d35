#pragma once
// A moving part the exterior draws by its own draw arguments (a rotor, a turning wheel): whether it
// animates now, and the two arguments of its rotation.
#include <algorithm>
#include <cmath>
#include <map>

namespace TVK
{
class CAnimatedObject
{
public:
  virtual ~CAnimatedObject() = default;

  bool isAnimation() const { return m_bAnimation; }
  void setAnimation(bool on) { m_bAnimation = on; }
  // 0 for an argument the part never set.
  float getDrawArg(int id) const
  {
    const auto found = m_Args.find(id);
    return found == m_Args.end() ? 0.0f : found->second;
  }
  void setDrawArg(int id, float value) { m_Args[id] = value; }

private:
  bool m_bAnimation = true;
  std::map<int, float> m_Args;
};

class CAnimatedRotationObject : public CAnimatedObject
{
public:
  // A negative number: the rotation has no such argument.
  CAnimatedRotationObject(int first, int second) : m_Args{first, second} {}

  void getRotationAnimationArgs(int& first, int& second) const
  {
    first = m_Args[0];
    second = m_Args[1];
  }
  bool hasArgs() const { return m_Args[0] >= 0 || m_Args[1] >= 0; }

  // Turns at rpm for dt seconds: the first argument carries the phase (a turn, 0..1), the second
  // the share of full speed.
  void rotate(double rpm, double fullRPM, double dt)
  {
    if (!std::isfinite(rpm) || !std::isfinite(dt))
      return;
    m_dPhase += rpm / 60.0 * dt;
    m_dPhase -= std::floor(m_dPhase);
    if (m_Args[0] >= 0)
      setDrawArg(m_Args[0], float(m_dPhase));
    if (m_Args[1] >= 0)
      setDrawArg(m_Args[1], fullRPM > 0.0 ? float(std::min(std::abs(rpm) / fullRPM, 1.0)) : 0.0f);
  }

private:
  int m_Args[2];
  double m_dPhase = 0.0;
};
} // namespace TVK
