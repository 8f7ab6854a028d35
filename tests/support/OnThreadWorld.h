#pragma once
// A started world that runs a test's work on the world's own thread, where its lists are read.
#include "base/ThreadBuffer.h"
#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

template <class TWorld>
class TOnThreadWorld : public TWorld
{
public:
  using TWorld::TWorld;

  void onThread(const std::function<void()>& work)
  {
    m_Work = work;
    m_bDone = false;
    ASSERT_TRUE(this->postMessage(RUN_WORK, 0, nullptr));
    for (int i = 0; i < 10000 && !m_bDone.load(); ++i)
      Sleep(1);
    ASSERT_TRUE(m_bDone.load());
  }

protected:
  void handleInboxMessage(const SThreadBufferMessage& message) override
  {
    if (message.m_iType != RUN_WORK)
      return TWorld::handleInboxMessage(message);
    m_Work();
    m_bDone = true;
  }

private:
  // An inbox id no simulation message uses.
  static constexpr std::int32_t RUN_WORK = 9000;
  std::function<void()> m_Work;
  std::atomic<bool> m_bDone{false};
};
