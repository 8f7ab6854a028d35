/*
 * Runs a real remote console and lets a test work it from both sides. Clients talk to it over TCP,
 * while post feeds it messages as the rest of the program would, and what it sends out gathers in
 * m_Records. startConsole has to come first, since the other helpers use its console and port.
 * Waiting goes by real time; only the console's own clock is moved by hand.
 */
#pragma once
// Starts a remote console on a free loopback port with a clock the test moves by hand.
#include "app/console/RemoteConsole.h"
#include "platform/WinTime.h"
#include "tests/app/console/ConsoleClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ConsoleTest
{
struct SRecord
{
  int m_iType = 0;
  std::string m_sData;
};

// Builds one record of fixed size. Each text is cut one byte short of its field, 36 of 37 for the
// player id, so a closing zero remains. Each replace swaps equal lengths, which keeps the later
// offsets in place.
inline std::string playerRecord(std::int32_t cid, const std::string& name, const std::string& playerId = "",
                                const std::string& profileId = "", std::int8_t status = 0, std::int16_t ping = 0)
{
  std::string record(NetConsoleSpace::SConsolePlayer::RECORD_SIZE, '\0');
  std::memcpy(&record[0], &cid, 4);
  std::memcpy(&record[8], &status, 1);
  std::memcpy(&record[10], &ping, 2);
  record.replace(26, std::min<std::size_t>(playerId.size(), 36), playerId.substr(0, 36));
  record.replace(63, std::min<std::size_t>(name.size(), 127), name.substr(0, 127));
  record.replace(191, std::min<std::size_t>(profileId.size(), 88), profileId.substr(0, 88));
  return record;
}

class ConsoleFixture : public ::testing::Test
{
protected:
  void startConsole(const std::string& login = "admin", const std::string& password = "pw")
  {
    m_pConsole = std::make_unique<NetConsoleSpace::CRemoteConsole>([this] { return m_uNow.load(); });
    m_pConsole->setCredentials(login, password);
    // Port 0 lets the system pick a free one, so the real number must be asked for afterwards.
    ASSERT_TRUE(m_pConsole->startService("127.0.0.1", 0));
    m_iPort = m_pConsole->getListenPort();
    ASSERT_GT(m_iPort, 0);
    ASSERT_TRUE(m_pConsole->startRun());
  }

  // Tears down with whatever connections are still open.
  void TearDown() override { m_pConsole.reset(); }

  // A connection the console has taken (a new one per 5 s of the test clock).
  std::unique_ptr<CClient> openClient()
  {
    m_uNow += 5000;
    // Log records of earlier clients stay in the list, so only a rise in the count proves that
    // this connection was taken.
    std::size_t before = countLogs("New incoming connection");
    auto client = std::make_unique<CClient>();
    EXPECT_TRUE(client->connectTo(m_iPort));
    EXPECT_TRUE(waitFor([&] { return countLogs("New incoming connection") > before; }));
    return client;
  }

  std::unique_ptr<CClient> openAuthorised()
  {
    auto client = openClient();
    EXPECT_EQ(client->command("auth admin pw"), "STATUS=1");
    return client;
  }

  void collect()
  {
    SStructMessageList list;
    m_pConsole->PeekOutMessages(list);
    for (const SStructMessage& message : list)
      m_Records.push_back({message.m_iType, std::string(reinterpret_cast<const char*>(message.m_pData),
                                                        std::size_t(message.m_iSize))});
    // Safe only after the loop, which has copied the bytes by their length, zeros included.
    CAsyncMessageQueue::freeMessages(list);
  }

  // Leaves the records in place, so repeated calls count from the start of the test unless take
  // has removed the logs.
  std::size_t countLogs(const std::string& part)
  {
    collect();
    std::size_t count = 0;
    for (const SRecord& record : m_Records)
      if (record.m_iType == NetConsoleSpace::RCO_LOG && record.m_sData.find(part) != std::string::npos)
        ++count;
    return count;
  }

  // Records of one type, taken off the list.
  std::vector<SRecord> take(int type)
  {
    collect();
    std::vector<SRecord> out;
    std::vector<SRecord> rest;
    for (SRecord& record : m_Records)
      (record.m_iType == type ? out : rest).push_back(record);
    m_Records.swap(rest);
    return out;
  }

  // Polls about once a millisecond and tries once more after the last sleep.
  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 3000)
  {
    for (int i = 0; i < timeoutMs; ++i)
    {
      if (condition())
        return true;
      Sleep(1);
    }
    return condition();
  }

  // Tries again until the console accepts the message; there is no time-out.
  void post(int id, const std::string& payload)
  {
    while (!m_pConsole->postMessage(id, std::uint32_t(payload.size()), payload.data()))
      Sleep(1);
  }

  void openServer(const std::vector<std::string>& players)
  {
    std::int16_t open = 1;
    post(NetConsoleSpace::RCI_SDS_STATE, std::string(reinterpret_cast<const char*>(&open), 2));
    std::string all;
    for (const std::string& player : players)
      all += player;
    // All players go in a single message as records laid end to end, so each must have the exact
    // record size.
    post(NetConsoleSpace::RCI_PLAYER_LIST, all);
  }

  // Atomic, so the clock can be moved while the console reads it from another thread.
  std::atomic<std::uint32_t> m_uNow{1000};
  std::unique_ptr<NetConsoleSpace::CRemoteConsole> m_pConsole;
  std::vector<SRecord> m_Records;
  int m_iPort = 0;
};
} // namespace ConsoleTest
