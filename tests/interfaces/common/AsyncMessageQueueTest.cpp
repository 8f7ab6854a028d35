#include "interfaces/common/AsyncMessageQueue.h"

#include "base/ThreadBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A reader waiting for work wakes at the queue's next post, and at once for a post made before
// its wait; a wait that missed it would run for the hour and the test would time out.
TEST(AsyncMessageQueue, APostWakesTheReadersWait)
{
  constexpr double HOUR = 3600.0;
  CThreadBuffer inbox(64);
  CAsyncMessageQueue queue;
  queue.setReader(&inbox);
  std::atomic<bool> waiting{false};
  std::thread reader([&] {
    waiting = true;
    inbox.waitForPost(HOUR);
  });
  while (!waiting)
    std::this_thread::yield();
  const std::uint8_t payload[3] = {1, 2, 3};
  queue.PostOutMessage(7, payload, 3, 11, 12);
  reader.join();

  queue.PostOutMessage(8, nullptr, 0);
  inbox.waitForPost(HOUR);

  SStructMessageList records;
  ASSERT_TRUE(queue.PeekOutMessages(records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.front().m_iType, 7);
  EXPECT_EQ(records.front().m_iSize, 3);
  EXPECT_EQ(records.front().m_iParam1, 11);
  EXPECT_EQ(records.back().m_iType, 8);
  EXPECT_EQ(records.back().m_pData, nullptr);
  CAsyncMessageQueue::freeMessages(records);
  // Nothing reached the inbox itself.
  EXPECT_EQ(inbox.getMessage(), nullptr);
  EXPECT_EQ(inbox.getMessage(), nullptr);
}
