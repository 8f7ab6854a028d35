#pragma once
// Byte budget per second for loss-tolerant traffic; a limit of 0 lets everything through.
class CNetRate
{
public:
  // burstSeconds: how many seconds of the limit may go at once after a quiet time.
  void setLimit(int bytesPerSecond, double burstSeconds = 1.0)
  {
    m_iLimit = bytesPerSecond > 0 ? bytesPerSecond : 0;
    m_dBurst = m_iLimit * burstSeconds;
    m_dTokens = m_dBurst;
  }
  int getLimit() const { return m_iLimit; }

  // True when size bytes fit into the budget at time now (seconds); they are then spent.
  bool take(double size, double now)
  {
    if (m_iLimit == 0)
      return true;
    m_dTokens += (now - m_dLast) * m_iLimit;
    m_dLast = now;
    if (m_dTokens > m_dBurst)
      m_dTokens = m_dBurst;
    if (m_dTokens < size)
      return false;
    m_dTokens -= size;
    return true;
  }

private:
  int m_iLimit = 0;
  double m_dBurst = 0;
  double m_dTokens = 0;
  double m_dLast = 0;
};
