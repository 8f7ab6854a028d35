#pragma once
// Posts the keep-alive request to the online-services thread every 15 s.
#include "base/Thread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CThreadBuffer;

namespace InetService
{

constexpr std::uint32_t KEEP_ALIVE_INTERVAL_MS = 15000;
constexpr std::int32_t KEEP_ALIVE_INBOX_TYPE = 46;

// Unsigned difference, so the tick count's wrap after 49.7 days changes nothing.
inline bool keepAliveDue(std::uint32_t now, std::uint32_t last)
{
  return std::uint32_t(now - last) >= KEEP_ALIVE_INTERVAL_MS;
}

class CServerKeepAlive : public CThread
{
public:
  explicit CServerKeepAlive(CThreadBuffer* inetService);
  ~CServerKeepAlive() override;

protected:
  bool update() override;
  bool onBeginRun() override;
  void onStopRequested() override;

private:
  CThreadBuffer* m_pInetService;
  std::uint32_t m_uLastPost = 0;
  // The wait until the next post, ended early by a stop.
  std::mutex m_WaitLock;
  std::condition_variable m_StopWake;
};

} // namespace InetService
