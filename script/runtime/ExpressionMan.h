#pragma once
// Script manager of the simulation: builds and releases the object scripts of a mission.
// Until the script runtime is wired in, it only remembers how it was made.

namespace SimulationSystem
{
class CExpressionMan
{
public:
  // restricted: the simulation passes the negation of its fast-time flag.
  explicit CExpressionMan(bool restricted) : m_bRestricted(restricted) {}

  CExpressionMan(const CExpressionMan&) = delete;
  CExpressionMan& operator=(const CExpressionMan&) = delete;

  bool isRestricted() const { return m_bRestricted; }

private:
  bool m_bRestricted;
};
} // namespace SimulationSystem
