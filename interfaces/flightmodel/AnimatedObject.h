#pragma once
// A moving part the exterior draws by its own draw arguments (a rotor, a turning wheel): whether it
// animates now, and the two arguments of its rotation.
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

private:
  int m_Args[2];
};
} // namespace TVK
