/*
 * Holds what hub and client have in common, including a monotonic clock.
 */
#include "interfaces/net/Net.h"

#include <chrono>

std::atomic<bool> CNet::sm_bSrvInit{false};

double CNetTimer::getTime() const
{
  // Shared by all timers and set before the subtraction, so no result is negative.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CNet::CNet(const SNetInfo& info) : m_Info(info)
{
}

void CNet::setLocalIP(const char* ip)
{
  m_sLocalIP = ip ? ip : "";
}

void CNet::setNetPingValid(bool valid)
{
  m_bPingValid.store(valid);
}
