#pragma once
// Byte budget per second for loss-tolerant traffic; a limit of 0 lets everything through.
class CNetRate
{
public:
  void setLimit(int bytesPerSecond)
  {
    m_iLimit = bytesPerSecond > 0 ? bytesPerSecond : 0;
    m_dTokens = m_iLimit;
  }
  int getLimit() const { return m_iLimit; }

  // True when size bytes fit into the budget at time now (seconds); they are then spent.
  bool take(double size, double now)
  {
    if (m_iLimit == 0)
      return true;
    m_dTokens += (now - m_dLast) * m_iLimit;
    m_dLast = now;
    if (m_dTokens > m_iLimit)
      m_dTokens = m_iLimit;
    if (m_dTokens < size)
      return false;
    m_dTokens -= size;
    return true;
  }

private:
  int m_iLimit = 0;
  double m_dTokens = 0;
  double m_dLast = 0;
};
