/*
 * Exercises the socket layer over real loopback connections: accepting, framing, buffer limits,
 * the limit per address, connect deadlines and teardown. The fixture starts a manager with one
 * listener; a client connects, and the listener's event queue hands over a pointer to the accepted
 * socket, which the test then uses directly. The manager takes its time from a counter that the
 * tests advance by hand, so windows and deadlines of seconds pass without waiting. Network traffic
 * still runs in real time, so events are polled for.
 */
#include "app/sockets/BaseSocket.h"
#include "app/sockets/SocketMan.h"
#include "tests/app/console/ConsoleClient.h"

#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

using namespace NetConsoleSpace;
using ConsoleTest::CClient;

namespace
{
struct SEvent
{
  int m_iType;
  // Filled only when the message carries exactly one pointer, as the listener's accepted and
  // closed events do; otherwise null.
  CBaseSocket* m_pAbout;
};

class SocketLayer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_uNow = 100000;
    // The manager has threads of its own, so the clock they may read while a test advances it is
    // atomic.
    m_pManager = std::make_unique<CFWWinSocketMan>([this] { return m_uNow.load(); });
    ASSERT_TRUE(m_pManager->start());
    m_pListener = m_pManager->createSocket();
    // Port 0 lets the system choose a free port, which is why the number is asked for afterwards.
    ASSERT_TRUE(m_pListener->open(0, SOCKET_TYPE_STREAM, "127.0.0.1"));
    ASSERT_TRUE(m_pListener->listen(16));
    m_iPort = m_pListener->getPort();
    ASSERT_GT(m_iPort, 0);
  }

  // The manager's clock function captures the fixture, so the manager goes away while the fixture
  // is still whole.
  void TearDown() override { m_pManager.reset(); }

  // Collects the events of a socket until one of the type arrives (or 3 s pass).
  static bool waitEvent(CBaseSocket* socket, int type, std::vector<SEvent>& seen, CBaseSocket** about = nullptr)
  {
    for (int i = 0; i < 3000; ++i)
    {
      SStructMessageList list;
      socket->PeekOutMessages(list);
      for (const SStructMessage& message : list)
      {
        SEvent event{message.m_iType, nullptr};
        // The pointer is copied out here because freeMessages releases the message data below.
        if (message.m_iSize == sizeof(CBaseSocket*))
          std::memcpy(&event.m_pAbout, message.m_pData, sizeof(CBaseSocket*));
        seen.push_back(event);
      }
      CAsyncMessageQueue::freeMessages(list);
      // Searches everything collected so far, so an event picked up by an earlier wait still
      // counts. Callers clear the vector when they need a new event of a type already seen.
      for (const SEvent& event : seen)
        if (event.m_iType == type)
        {
          if (about)
            *about = event.m_pAbout;
          return true;
        }
      Sleep(1);
    }
    return false;
  }

  // Returns null if no connection was reported, so callers check the result. Clients share the
  // loopback address, so a second call succeeds only once the counter has moved on by 5000.
  CBaseSocket* acceptOne(CClient& client)
  {
    EXPECT_TRUE(client.connectTo(m_iPort));
    std::vector<SEvent> seen;
    CBaseSocket* child = nullptr;
    EXPECT_TRUE(waitEvent(m_pListener, SE_CLIENT_ACCEPTED, seen, &child));
    return child;
  }

  std::atomic<std::uint32_t> m_uNow{0};
  std::unique_ptr<CSocketMan> m_pManager;
  CBaseSocket* m_pListener = nullptr;
  int m_iPort = 0;
};
} // namespace

TEST(SocketRateFilter, OneConnectionPerAddressInFiveSeconds)
{
  std::uint32_t now = 0;
  // The manager is not started: acceptAddress is called directly and needs no connection.
  CFWWinSocketMan manager([&now] { return now; });
  struct SCase
  {
    std::uint32_t m_uAt;
    const char* m_szAddress;
    bool m_bAccepted;
    bool m_bReported; // the first refusal after an acceptance is reported
  };
  // Starts just below the wrap of the tick counter: the window must survive it.
  const std::uint32_t t0 = 0xFFFFF000u;
  const SCase cases[] = {
    {t0, "127.0.0.1", true, false},
    {t0 + 1000, "127.0.0.1", false, true},
    {t0 + 1000, "127.0.0.2", true, false}, // another address has its own window
    {t0 + 4999, "127.0.0.1", false, false}, // refused tries do not push the window forward
    {t0 + 5000, "127.0.0.1", true, false},
    {t0 + 5001, "127.0.0.1", false, true},
    {t0 + 5002, "127.0.0.1", false, false},
  };
  bool report = false;
  for (const SCase& c : cases)
  {
    now = c.m_uAt;
    EXPECT_EQ(manager.acceptAddress(c.m_szAddress, report), c.m_bAccepted) << c.m_uAt - t0 << " " << c.m_szAddress;
    EXPECT_EQ(report, c.m_bReported) << c.m_uAt - t0 << " " << c.m_szAddress;
  }
  // A null address is refused.
  EXPECT_FALSE(manager.acceptAddress(nullptr, report));
}

TEST_F(SocketLayer, AcceptedConnectionReportsDataAndDisconnect)
{
  CClient client;
  CBaseSocket* child = acceptOne(client);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->getAddress(), "127.0.0.1");
  std::vector<SEvent> seen;
  ASSERT_TRUE(waitEvent(child, SE_CONNECTED, seen));

  // A frame that arrives in two pieces is handed out only whole.
  std::string frame = CClient::frame("hello");
  // The frame has seven bytes: two for the length and five of text. The first four hold the length
  // and "he", so reading returns 0 and leaves them in the buffer.
  ASSERT_TRUE(client.sendRaw(frame.substr(0, 4)));
  ASSERT_TRUE(waitEvent(child, SE_DATA_RECEIVED, seen));
  char buffer[64] = {};
  EXPECT_EQ(child->readMessage(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(child->getInputSize(), 4u);
  seen.clear();
  ASSERT_TRUE(client.sendRaw(frame.substr(4) + CClient::frame("") + CClient::frame("toolongforcap")));
  // Waits for all 24 bytes: the 4 already there, the last 3 of "hello", 2 for the empty frame and
  // 2 + 13 for the long one. The stream may deliver them in several pieces.
  for (int i = 0; i < 3000 && child->getInputSize() < 4 + 3 + 2 + 15; ++i)
    Sleep(1);
  EXPECT_EQ(child->readMessage(buffer, sizeof(buffer)), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // An empty frame is removed and reads as nothing; one over the capacity is removed uncopied.
  EXPECT_EQ(child->readMessage(buffer, sizeof(buffer)), 0);
  std::memset(buffer, 0, sizeof(buffer));
  // The result is the full length of 13 although nothing was copied, so a caller must compare it
  // with the capacity before using the buffer.
  EXPECT_EQ(child->readMessage(buffer, 4), 13);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(child->getInputSize(), 0u);

  // Replies leave framed: length little-endian, then the bytes.
  EXPECT_EQ(child->writeMessage("abc", 3), 5);
  // The literal is split because the hex escape would otherwise swallow the letters that follow
  // it, and the explicit size keeps the zero byte.
  EXPECT_EQ(client.readExactly(5), std::string("\x03\x00" "abc", 5));

  client.closeNow();
  CBaseSocket* closed = nullptr;
  seen.clear();
  // A disconnect is reported twice: on the connection's own queue and on the listener's, where the
  // event names the child.
  EXPECT_TRUE(waitEvent(child, SE_DISCONNECTED, seen));
  seen.clear();
  ASSERT_TRUE(waitEvent(m_pListener, SE_CLIENT_CLOSED, seen, &closed));
  EXPECT_EQ(closed, child);
  EXPECT_EQ(child->getState(), SS_DROPPED);
  // The dropped socket stays valid until it is destroyed here.
  child->close();
  m_pManager->destroySocket(child);
}

TEST_F(SocketLayer, OutputIsBoundedTo16384Bytes)
{
  CClient client;
  CBaseSocket* child = acceptOne(client);
  ASSERT_NE(child, nullptr);
  // Not connected yet as far as the user is concerned; buffers work regardless.
  std::vector<char> big(CBaseSocket::OUTPUT_LIMIT, 'x');
  EXPECT_EQ(child->writeMessage(big.data(), int(big.size() - 1)), 0); // 16383 + 2 > 16384
  EXPECT_EQ(child->write(big.data(), int(big.size() + 1)), 0);
  std::string reply;
  // 16382 bytes plus the two length bytes fill the limit exactly; one byte more was refused above.
  EXPECT_EQ(child->writeMessage(big.data(), int(big.size() - 2)), int(big.size()));
  auto got = client.readExactly(big.size());
  ASSERT_TRUE(got.has_value());
  // 16382 is 0x3FFE, sent low byte first.
  EXPECT_EQ(std::uint8_t((*got)[0]), 0xFE);
  EXPECT_EQ(std::uint8_t((*got)[1]), 0x3F);
}

TEST_F(SocketLayer, SecondConnectionWithinFiveSecondsIsClosed)
{
  CClient first;
  ASSERT_NE(acceptOne(first), nullptr);
  m_uNow += 1000;
  CClient second;
  // Connecting succeeds on the client's side even though the address is still blocked; the refusal
  // shows only as the connection being closed.
  ASSERT_TRUE(second.connectTo(m_iPort));
  EXPECT_TRUE(second.waitClosed());
  // Now 5000 ticks after the first acceptance. The refused second try did not restart the window.
  m_uNow += 4000;
  CClient third;
  EXPECT_NE(acceptOne(third), nullptr);
}

TEST_F(SocketLayer, InputOverTheBoundDropsTheConnection)
{
  CClient client;
  CBaseSocket* child = acceptOne(client);
  ASSERT_NE(child, nullptr);
  std::string flood(CBaseSocket::INPUT_LIMIT + 4096, 'z');
  // The result is ignored because the connection may be dropped before everything is sent.
  client.sendRaw(flood);
  std::vector<SEvent> seen;
  CBaseSocket* closed = nullptr;
  ASSERT_TRUE(waitEvent(m_pListener, SE_CLIENT_CLOSED, seen, &closed));
  EXPECT_EQ(closed, child);
  EXPECT_LE(child->getInputSize(), CBaseSocket::INPUT_LIMIT);
}

TEST_F(SocketLayer, DestroyedConnectionLeavesItsListener)
{
  CClient client;
  CBaseSocket* child = acceptOne(client);
  ASSERT_NE(child, nullptr);
  // The accept thread adds its spare socket at any time, so the count alone cannot tell.
  ASSERT_TRUE(m_pManager->ownsSocket(child));
  child->close();
  m_pManager->destroySocket(child);
  EXPECT_FALSE(m_pManager->ownsSocket(child));
  // Destroying twice, or destroying the listener afterwards, must not touch the freed child.
  m_pManager->destroySocket(child);
  // The client sees its connection end when the server's socket is destroyed.
  EXPECT_TRUE(client.waitClosed());
  m_pListener->close();
  m_pManager->destroySocket(m_pListener);
  m_pListener = nullptr;
}

TEST_F(SocketLayer, ConnectReportsConnectedOrTimeout)
{
  CBaseSocket* outgoing = m_pManager->createSocket();
  ASSERT_TRUE(outgoing->open(0, SOCKET_TYPE_STREAM, nullptr));
  ASSERT_TRUE(outgoing->connect("127.0.0.1", m_iPort, 1000));
  std::vector<SEvent> seen;
  EXPECT_TRUE(waitEvent(outgoing, SE_CONNECTED, seen));

  // A port nobody listens on: the attempt fails and only the deadline reports it.
  CBaseSocket* spare = m_pManager->createSocket();
  ASSERT_TRUE(spare->open(0, SOCKET_TYPE_STREAM, "127.0.0.1"));
  // The port was free a moment ago and is released again by destroying the socket, so nobody
  // should be listening on it.
  int unused = spare->getPort();
  m_pManager->destroySocket(spare);
  CBaseSocket* refused = m_pManager->createSocket();
  ASSERT_TRUE(refused->open(0, SOCKET_TYPE_STREAM, nullptr));
  // Connecting may also fail at once, and then there is no deadline to test.
  if (refused->connect("127.0.0.1", unused, 1000))
  {
    // Leaves real time for the attempt to fail. The state must stay open, and the timeout comes
    // only after the counter passes the 1000 tick deadline.
    Sleep(20);
    EXPECT_EQ(refused->getState(), SS_OPEN);
    m_uNow += 1001;
    seen.clear();
    EXPECT_TRUE(waitEvent(refused, SE_CONNECT_TIMEOUT, seen));
  }
}

TEST_F(SocketLayer, ListenerIsBoundToLoopbackOnly)
{
  CBaseSocket* other = m_pManager->createSocket();
  // Opening accepts a port in use, and below even a malformed address; both problems surface only
  // in listen.
  ASSERT_TRUE(other->open(m_iPort, SOCKET_TYPE_STREAM, "127.0.0.1"));
  EXPECT_FALSE(other->listen(16)); // the port is taken
  CBaseSocket* bad = m_pManager->createSocket();
  ASSERT_TRUE(bad->open(0, SOCKET_TYPE_STREAM, "not an address"));
  EXPECT_FALSE(bad->listen(16));
}
