#pragma once
// Common base of the hub (CServer) and the client (CClient), plus the library clock.
#include "interfaces/net/NetTypes.h"

#include <atomic>
#include <string>

// Seconds since the process first asked, from the monotonic clock.
class CNetTimer
{
public:
  double getTime() const;
};

class CNet
{
public:
  explicit CNet(const SNetInfo& info);
  virtual ~CNet() = default;

  CNet(const CNet&) = delete;
  CNet& operator=(const CNet&) = delete;

  const SNetInfo& getNetInfo() const { return m_Info; }
  // Local address to bind (hub listener, or client source); set before start/connect.
  void setLocalIP(const char* ip);
  const std::string& getLocalIP() const { return m_sLocalIP; }
  CNetTimer* getTimer() { return &m_Timer; }
  // Ping samples count only while valid (a world loading does not answer in time).
  void setNetPingValid(bool valid);
  bool isNetPingValid() const { return m_bPingValid.load(); }

  // True once a hub was started in this process; its own client then skips the mission check.
  static std::atomic<bool> sm_bSrvInit;

protected:
  SNetInfo m_Info;
  std::string m_sLocalIP;
  CNetTimer m_Timer;
  std::atomic<bool> m_bPingValid{true};
};
