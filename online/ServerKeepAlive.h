#pragma once
// Posts the keep-alive request to the online-services thread every 15 s.
#include "base/Thread.h"

#include <cstdint>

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

private:
  CThreadBuffer* m_pInetService;
  std::uint32_t m_uLastPost = 0;
};

} // namespace InetService
