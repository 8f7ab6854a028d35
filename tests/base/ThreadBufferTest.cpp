#include "base/ThreadBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string payloadOf(const SThreadBufferMessage& message)
{
  return std::string(reinterpret_cast<const char*>(message.m_pBegin), message.size());
}
} // namespace

TEST(ThreadBuffer, RecordBytesAreLengthTypePayload)
{
  CThreadBuffer inbox(64);
  ASSERT_TRUE(inbox.postMessage(0x01020304, 2, "AB"));
  ASSERT_EQ(inbox.getMessage(), nullptr); // swap
  const SThreadBufferMessage* message = inbox.getMessage();
  ASSERT_NE(message, nullptr);
  const std::uint8_t* record = message->m_pBegin - 6;
  std::vector<std::uint8_t> bytes(record, message->m_pEnd);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x08, 0x00, 0x04, 0x03, 0x02, 0x01, 0x41, 0x42}));
  EXPECT_EQ(message->m_iType, 0x01020304);
}

TEST(ThreadBuffer, RefusesWhatDoesNotFitWithItsText)
{
  CThreadBuffer inbox(32);
  std::vector<char> payload(27, 'x');
  EXPECT_FALSE(inbox.postMessage(-7, 27, payload.data()));
  EXPECT_EQ(inbox.getLastError(), "Can`t insert message [-7], exceeded buffer deptht [27]!");
  EXPECT_TRUE(inbox.isEmpty());
  EXPECT_TRUE(inbox.postMessage(1, 26, payload.data())); // exactly fills
  EXPECT_FALSE(inbox.postMessage(2, 0, nullptr));
  EXPECT_EQ(inbox.getLastError(), "Can`t insert message [2], exceeded buffer deptht [0]!");
}

TEST(ThreadBuffer, DrainsInOrderAndKeepsPostsMadeDuringADrain)
{
  CThreadBuffer inbox(128);
  for (int i = 1; i <= 3; ++i)
    inbox.postMessage(i, 1, std::to_string(i).c_str());
  EXPECT_EQ(inbox.getMessage(), nullptr);
  const SThreadBufferMessage* first = inbox.getMessage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_iType, 1);
  inbox.postMessage(4, 0, nullptr); // goes to the other buffer
  EXPECT_EQ(payloadOf(*inbox.getMessage()), "2");
  EXPECT_EQ(inbox.getMessage()->m_iType, 3);
  EXPECT_EQ(inbox.getMessage(), nullptr);
  const SThreadBufferMessage* late = inbox.getMessage();
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->m_iType, 4);
  EXPECT_EQ(late->m_pBegin, late->m_pEnd);
  EXPECT_EQ(inbox.getMessage(), nullptr);
  EXPECT_TRUE(inbox.isEmpty());
}

TEST(ThreadBuffer, ValuesAndTextsAreReadWithinThePayload)
{
  const std::uint8_t payload[] = {1, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 'e'};
  SThreadBufferMessage message{5, payload, payload + sizeof(payload)};
  std::int32_t value = -1;
  ASSERT_TRUE(message.read(0, value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(message.read(7, value));
  EXPECT_FALSE(message.read(11, value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(message.text(4), "ab");
  EXPECT_EQ(message.text(4, 1), "a");
  // A text without its NUL ends with the payload.
  EXPECT_EQ(message.text(7), "cde");
  EXPECT_EQ(message.text(10), "");
}

// The owner's wait ends at a post or a wake from another thread, and at once for one made before
// it; a wait that missed them would run for the hour and the test would time out.
TEST(ThreadBuffer, TheOwnersWaitEndsAtAPostOrAWake)
{
  constexpr double HOUR = 3600.0;
  CThreadBuffer inbox(64);
  for (const bool post : {true, false})
  {
    std::atomic<bool> waiting{false};
    std::thread owner([&] {
      waiting = true;
      inbox.waitForPost(HOUR);
    });
    while (!waiting)
      std::this_thread::yield();
    if (post)
      EXPECT_TRUE(inbox.postMessage(9, 1, "x"));
    else
      inbox.wake();
    owner.join();
  }
  ASSERT_EQ(inbox.getMessage(), nullptr); // swap
  ASSERT_NE(inbox.getMessage(), nullptr);

  // Made before the wait, each ends the next wait at once.
  EXPECT_TRUE(inbox.postMessage(10, 0, nullptr));
  inbox.waitForPost(HOUR);
  inbox.wake();
  inbox.waitForPost(HOUR);
}
