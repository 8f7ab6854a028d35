// Hub, in-process client (index 0) and external client processes over 127.0.0.1.
#include "PeerProcess.h"
#include "RawPeer.h"
#include "interfaces/net/Client.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetPacketDepot.h"
#include "interfaces/net/NetSocket.h"
#include "interfaces/net/ServerThread.h"
#include "peer/TestObject.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Runs a hub on a loopback port, one client inside the test process and further peers as child
// processes or bare sockets, and checks what each of them observes. Fixture callbacks turn
// incoming packets, deletions and departures into text lines in m_Events, which the tests search.
// Nothing reaches those callbacks unless the local client receives, so the waiting helpers call
// recv in each round. A hub must be up and m_sAddress set before the local client or a peer
// connects through the fixture. Objects are named by GID, the sequence shifted left ten bits with
// the owner's index below: sequence 5 of client 1 is 5121.
std::string gidText(unsigned sequence, unsigned index)
{
  return std::to_string((sequence << 10) | index);
}

class NetLoopback : public ::testing::Test
{
protected:
  void startHub(const char* password)
  {
    m_pHub = std::make_unique<CServerThread>(SNetInfo("localhost", "127.0.0.1", 0), password);
    m_pHub->setLocalIP("127.0.0.1");
    ASSERT_TRUE(m_pHub->start(0, 16));
    // The hub is started with port 0, so the real port is known only after start and has to be
    // read back here.
    m_sAddress = "127.0.0.1:" + std::to_string(m_pHub->getTcpPort());
  }

  void SetUp() override
  {
    // The client comes first because the deletion handler below is registered together with its
    // object controller.
    m_pClient = std::make_unique<CClient>(SNetInfo("QAV Client", "", 28000));
    CGNetPacketDepot::sm_p->init(&m_Missing);
    CGNetPacketDepot::sm_p->init(&m_Deleted, m_pClient->getObjController());
    m_pClient->initRemoteDisconnectionFunc(new TCFunctor0<NetLoopback, bool>(this, &NetLoopback::onRemote));
  }

  void TearDown() override
  {
    // Replicas are destroyed while the client still exists. The depot is shared by the whole
    // process and its handlers are members of this fixture, so they are unregistered before the
    // fixture goes away.
    m_Objects.clear();
    CGNetPacketDepot::sm_p->init(static_cast<TIFunctor1<bool, CNetPacket*>*>(nullptr));
    CGNetPacketDepot::sm_p->init(nullptr, nullptr);
    m_pClient.reset();
    if (m_pHub)
      m_pHub->stop();
  }

  void connectLocal()
  {
    ASSERT_TRUE(m_pClient->connect(m_sAddress.c_str()));
    ASSERT_EQ(0, m_pClient->getIndex());
    // The process-wide index must agree with the client's own.
    ASSERT_EQ(0, CGNetIndex::sm_p->get());
    m_pClient->activate();
  }

  // Starts a peer and joins it; returns its index line's number or -1.
  int joinPeer(CPeerProcess& peer, const std::string& password = "")
  {
    if (!peer.start(NET_TEST_PEER))
      return -1;
    peer.send("connect " + m_sAddress + (password.empty() ? "" : " " + password));
    std::string line = waitPeer(peer, "index ");
    if (line.empty())
      return -1;
    peer.send("activate");
    // Skips the six characters of the prefix, so "index 2" gives 2.
    return std::stoi(line.substr(6));
  }

  // Waits for a peer line while the local client keeps receiving.
  std::string waitPeer(CPeerProcess& peer, const std::string& prefix, int timeoutMs = 10000)
  {
    // Each round counts as 5 ms whatever recv costs, so the real wait can be longer than
    // timeoutMs. An empty string means the line did not come.
    for (int waited = 0; waited < timeoutMs; waited += 5)
    {
      m_pClient->recv(0.0f);
      std::string line = peer.expect(prefix, 5);
      if (!line.empty())
        return line;
    }
    return "";
  }

  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
  {
    for (int waited = 0; waited < timeoutMs; ++waited)
    {
      // Receiving precedes the check, so a condition that depends on a callback can become true in
      // the same round.
      m_pClient->recv(0.0f);
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  bool hasEvent(const std::string& event) const
  {
    for (const auto& e : m_Events)
      if (e == event)
        return true;
    return false;
  }
  int countEvents(const std::string& prefix) const
  {
    int count = 0;
    for (const auto& e : m_Events)
      count += e.compare(0, prefix.size(), prefix) == 0;
    return count;
  }

  CTestObject::Sink sink()
  {
    // The callback holds this fixture, so an object using it must not outlive the fixture. Value 7
    // on slot 1 of object 5121 is recorded as "recv 5121 1 7".
    return [this](unsigned gid, int slot, std::uint32_t value) {
      m_Events.push_back("recv " + std::to_string(gid) + " " + std::to_string(slot) + " " + std::to_string(value));
    };
  }
  bool onMissing(CNetPacket* packet)
  {
    unsigned gid = packet->header().getGid();
    m_Events.push_back("missing " + std::to_string(gid));
    auto& object = m_Objects[gid];
    // An entry already held under this GID is replaced, which destroys the older replica.
    object = std::make_unique<CTestObject>(gid, sink());
    // The packet that revealed the object also carries its first value, so the new replica has to
    // parse it or that value would be lost.
    return object->parse(packet);
  }
  bool onDeleted(unsigned gid)
  {
    m_Events.push_back("deleted " + std::to_string(gid));
    // The map owns the replica, so erasing it destroys the object; a GID that is not in the map is
    // ignored.
    m_Objects.erase(gid);
    return true;
  }
  bool onRemote()
  {
    // The index of the client that left is asked for inside the callback, while it is the current
    // one.
    m_Events.push_back("remote " + std::to_string(m_pClient->getCurrRemouteIndex()));
    return true;
  }

  std::unique_ptr<CServerThread> m_pHub;
  std::unique_ptr<CClient> m_pClient;
  std::string m_sAddress;
  // Nothing clears this during a test, so hasEvent also finds old lines and countEvents gives
  // totals since the start.
  std::vector<std::string> m_Events;
  std::map<unsigned, std::unique_ptr<CTestObject>> m_Objects;
  TCFunctor1<NetLoopback, bool, CNetPacket*> m_Missing{this, &NetLoopback::onMissing};
  TCFunctor1<NetLoopback, bool, unsigned> m_Deleted{this, &NetLoopback::onDeleted};
};
} // namespace

TEST_F(NetLoopback, ReplicatesAnObjectBetweenProcesses)
{
  startHub(nullptr);
  connectLocal();
  CPeerProcess a, b, late;
  ASSERT_EQ(1, joinPeer(a));
  ASSERT_EQ(2, joinPeer(b));
  // The host, a and b must all be active before a sends, so that b sees the packets as live
  // traffic.
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getNumActivClients() == 3; }));
  std::string gid = gidText(5, 1);

  // The first packet creates the replica once; the state packet is kept for later joiners.
  a.send("create 5");
  a.send("send 5 1 7");
  ASSERT_TRUE(pumpUntil([&] { return hasEvent("recv " + gid + " 1 7"); }));
  a.send("send 5 0 8");
  a.send("send 5 2 9 0"); // a message for the host only
  ASSERT_TRUE(pumpUntil([&] { return hasEvent("recv " + gid + " 0 8") && hasEvent("recv " + gid + " 2 9"); }));
  // Three packets of the object have arrived by now, but only the first found no replica.
  EXPECT_EQ(1, countEvents("missing "));
  EXPECT_EQ("missing " + gid + " 1", waitPeer(b, "missing "));
  EXPECT_EQ("recv " + gid + " 1 7", waitPeer(b, "recv " + gid + " 1"));
  EXPECT_EQ("recv " + gid + " 0 8", waitPeer(b, "recv " + gid + " 0"));

  ASSERT_EQ(3, joinPeer(late));
  // The late peer's first value is the one of slot 1, although slot 0 was written after it: the
  // hub replays the state and not the position.
  EXPECT_EQ("recv " + gid + " 1 7", waitPeer(late, "recv "));

  // Another peer's GID: the hub drops the packet and counts it.
  std::uint64_t foreignBefore = m_pHub->getStats().m_uForeignDropped.load();
  // The GID ends in index 1 while b is client 2, so the hub sees that b does not own the object.
  b.send("foreign " + gid + " 1 666");
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getStats().m_uForeignDropped.load() > foreignBefore; }));
  EXPECT_FALSE(hasEvent("recv " + gid + " 1 666"));
  EXPECT_FALSE(b.seen("recv " + gid + " 1 666"));

  a.send("delete 5");
  ASSERT_TRUE(pumpUntil([&] { return hasEvent("deleted " + gid); }));
  EXPECT_EQ("deleted " + gid, waitPeer(b, "deleted "));
  // A position that arrives after the deletion does not bring the object back.
  std::uint64_t routed = m_pHub->getStats().m_uPacketsOut.load();
  a.send("send 5 0 77");
  // The late position goes to the host, b and the late peer, which makes three packets. Without
  // this wait the checks below could pass merely because the hub had not routed it yet.
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getStats().m_uPacketsOut.load() >= routed + 3; }));
  // No line with this prefix is expected; the call just gives b 100 ms to print anything it
  // received.
  waitPeer(b, "never", 100);
  EXPECT_EQ(1, countEvents("missing "));
  EXPECT_FALSE(b.seen("missing " + gid + " 0"));
  // Slot 2 was addressed to client 0, so b must not have seen any value of it.
  EXPECT_FALSE(b.seen("recv " + gid + " 2"));

  // The peer gets no chance to leave properly, so the hub has to notice the lost connection and
  // tell the others.
  b.kill();
  ASSERT_TRUE(pumpUntil([&] { return hasEvent("remote 2"); }));
  EXPECT_EQ("remote 2", waitPeer(a, "remote "));

  // The message payload is the bare 16-bit index of the client to remove, here the late peer.
  std::int16_t index = 3;
  m_pHub->postMessage(SRVMSG_KICK, sizeof(index), &index);
  EXPECT_EQ("kicked", waitPeer(late, "kicked"));
  ASSERT_TRUE(pumpUntil([&] { return hasEvent("remote 3"); }));
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getNumActivClients() == 2; }));
}

TEST_F(NetLoopback, LateJoinerGetsNoStateOfDeletedObjects)
{
  startHub(nullptr);
  connectLocal();
  CTestObject own(5u << 10, sink());
  ASSERT_TRUE(own.sendValue(1, 41));
  CTestObject gone(6u << 10, sink());
  ASSERT_TRUE(gone.sendValue(1, 42));
  ASSERT_TRUE(gone.deinit());
  // Both states and the deletion are pushed out before the peer joins, so what the peer gets of
  // them comes from the hub's memory.
  m_pClient->flush();
  CPeerProcess peer;
  ASSERT_EQ(1, joinPeer(peer));
  EXPECT_EQ("recv " + gidText(5, 0) + " 1 41", waitPeer(peer, "recv "));
  EXPECT_FALSE(peer.seen("recv " + gidText(6, 0)));

  // Both ends bind their datagram endpoint; positions then travel by UDP.
  ASSERT_TRUE(pumpUntil([&] { return m_pClient->isUdpBound(); }));
  // A bind takes two round trips (the hub's cookie, then its acknowledgement): ask for a while.
  std::string bound;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (bound != "udp 1" && std::chrono::steady_clock::now() < deadline)
  {
    peer.send("udp");
    bound = waitPeer(peer, "udp ");
    if (bound != "udp 1")
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ("udp 1", bound);
  std::uint64_t datagrams = m_pClient->getStats().m_uDatagramsSent;
  ASSERT_TRUE(own.sendValue(0, 43));
  EXPECT_EQ("recv " + gidText(5, 0) + " 0 43", waitPeer(peer, "recv "));
  // Exactly one more datagram shows that the position went by UDP and was not also split or
  // repeated.
  EXPECT_EQ(datagrams + 1, m_pClient->getStats().m_uDatagramsSent);
}

TEST_F(NetLoopback, IndexZeroOnlyForTheInProcessClient)
{
  startHub(nullptr);
  CPeerProcess first;
  // The peer joins an empty hub and still gets 1, so 0 is not simply the first index handed out.
  ASSERT_EQ(1, joinPeer(first));
  connectLocal();
}

TEST_F(NetLoopback, PasswordIsProvenNotSent)
{
  startHub("s3cret");
  connectLocal(); // the in-process client proves its process instead
  struct
  {
    const char* password;
    bool joins;
  } cases[] = {{"", false}, {"wrong", false}, {"s3cret", true}};
  for (const auto& c : cases)
  {
    CPeerProcess peer;
    ASSERT_TRUE(peer.start(NET_TEST_PEER));
    peer.send(std::string("connect ") + m_sAddress + " " + c.password);
    std::string line;
    // The wait is for the line this case should produce. joinPeer would look only for an index and
    // sit out its whole timeout on a refusal.
    for (int i = 0; i < 2000 && line.empty(); ++i)
    {
      m_pClient->recv(0.0f);
      line = peer.expect(c.joins ? "index " : "refused", 5);
    }
    EXPECT_FALSE(line.empty()) << c.password;
  }
  // The empty and the wrong password are counted; the local client and the peer with the right one
  // are not.
  EXPECT_EQ(2u, m_pHub->getStats().m_uRefused.load());
}

TEST_F(NetLoopback, UserCommandsAnswerOnlyWithThePassword)
{
  startHub(nullptr);
  SNetBuffer reply;
  std::uint32_t crc = 0xC0FFEE;
  reply.assign(&crc, 4);
  struct SReply
  {
    SNetBuffer* m_pBuffer;
    SNetBuffer* answer() { return m_pBuffer; }
  } replier{&reply};
  TCFunctor0<SReply, SNetBuffer*> answer(&replier, &SReply::answer);
  // Command 10 is guarded by a password and command 8 is open. Both return the same four bytes,
  // 0xC0FFEE, which the peer prints as 12648430.
  ASSERT_TRUE(m_pClient->initUserCommand("Protected Mission CRC", 10, &answer, nullptr, "pw"));
  ASSERT_TRUE(m_pClient->initUserCommand("Mission name", 8, &answer, nullptr, nullptr));
  connectLocal();
  CPeerProcess peer;
  ASSERT_EQ(1, joinPeer(peer));
  struct
  {
    const char* request;
    const char* expected;
  } cases[] = {
    {"request 10 pw", "answer 1 4 12648430"},
    {"request 10 nope", "answer 0 0 0"},
    {"request 10", "answer 0 0 0"},
    {"request 8", "answer 1 4 12648430"},
    {"request 99", "answer 0 0 0"},
  };
  for (const auto& c : cases)
  {
    peer.send(c.request);
    // An unknown command gives the same empty answer as a missing or wrong password.
    EXPECT_EQ(c.expected, waitPeer(peer, "answer ")) << c.request;
  }
}

TEST_F(NetLoopback, BrokenFrameClosesOnlyThatConnection)
{
  startHub(nullptr);
  connectLocal();
  const std::vector<std::vector<std::uint8_t>> attacks = {
    {0xFF, 0xFF, 0xFF, 0xFF, 1},       // longer than any frame
    {0, 0, 0, 0},                      // empty frame
    {1, 0, 0, 0, NETMSG_PACKET},       // object traffic before the join
  };
  for (const auto& bytes : attacks)
  {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(m_pHub->getTcpPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size()));
    // If the hub kept the connection open, read would fail after three seconds and return -1, so
    // the test reports an error instead of hanging.
    timeval timeout{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::uint8_t buffer[256];
    ssize_t got;
    // The hub may send its challenge before it closes, so those bytes are drained until read
    // reports the end of the stream.
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
      ;
    EXPECT_EQ(0, got); // the hub closed it
    close(fd);
  }
  CTestObject own(5u << 10, sink());
  own.sendValue(1, 1);
  CPeerProcess peer;
  // Index 1 shows that the three broken connections used up no client index.
  ASSERT_EQ(1, joinPeer(peer));
  EXPECT_EQ("recv " + gidText(5, 0) + " 1 1", waitPeer(peer, "recv "));
}

TEST_F(NetLoopback, HubVanishingIsConnectionLostAndDropIsDisconnection)
{
  // A hand-made hub: challenge, welcome, then it goes away without a word.
  int boundPort = 0;
  int listener = NetSocket::listenTcp("127.0.0.1", 0, boundPort);
  ASSERT_GE(listener, 0);
  // The handshake needs its own thread because connect below waits for the other side's answers.
  // The socket is closed as soon as the handshake returns, which is the silent disappearance under
  // test.
  std::thread hub([&] { close(acceptAsHandMadeHub(listener, 17)); });
  int lost = 0, dropped = 0;
  struct SCount
  {
    int* m_pCount;
    bool hit()
    {
      ++*m_pCount;
      return true;
    }
  } onLost{&lost}, onDropped{&dropped};
  m_pClient->initConnectionLostFunc(new TCFunctor0<SCount, bool>(&onLost, &SCount::hit));
  m_pClient->initDisconnectionFunc(new TCFunctor0<SCount, bool>(&onDropped, &SCount::hit));
  ASSERT_TRUE(m_pClient->connect((":" + std::to_string(boundPort)).c_str()));
  EXPECT_EQ(17, CGNetIndex::sm_p->get());
  hub.join();
  close(listener);
  ASSERT_TRUE(pumpUntil([&] { return !m_pClient->isConnected(); }));
  EXPECT_EQ(1, lost);
  EXPECT_EQ(0, dropped);
  // Losing the connection also resets the process-wide index.
  EXPECT_EQ(-1, CGNetIndex::sm_p->get());

  // The real hub shutting down drops its clients: that is a disconnection.
  startHub(nullptr);
  connectLocal();
  // TearDown calls stop on this hub again, so stopping twice has to be harmless.
  m_pHub->stop();
  ASSERT_TRUE(pumpUntil([&] { return !m_pClient->isConnected(); }));
  // Both counters run through the whole test, so lost stays at the 1 from the hand-made hub.
  EXPECT_EQ(1, lost);
  EXPECT_EQ(1, dropped);
}

namespace
{
// Joins the hub with the bare protocol and then never reads: a client that falls behind.
int joinSilently(int port)
{
  sockaddr_in hub{};
  NetSocket::resolve("127.0.0.1", port, hub);
  int fd = NetSocket::connectTcp(hub, 3000);
  CNetFrameBuffer in;
  auto readFrame = [&](std::uint8_t type) {
    for (int round = 0; round < 300; ++round)
    {
      const std::uint8_t* body = nullptr;
      std::size_t size = 0;
      // Only the next complete frame is examined, and one of another type counts as failure. Bytes
      // received beyond it stay in the buffer for the next call.
      if (in.next(body, size))
        return body[0] == type;
      std::uint8_t buffer[512];
      ssize_t got = NetSocket::waitReadable(fd, 10) ? ::recv(fd, buffer, sizeof(buffer), 0) : 0;
      if (got > 0)
        in.push(buffer, std::size_t(got));
    }
    return false;
  };
  std::vector<std::uint8_t> out;
  encodeJoin(out, SNetJoin());
  // The order is the protocol's: the join is sent only after the challenge has arrived. A failed
  // step skips the rest.
  if (fd < 0 || !readFrame(NETMSG_CHALLENGE) || !NetSocket::sendAll(fd, out.data(), out.size(), 1000) ||
      !readFrame(NETMSG_WELCOME))
    return -1;
  out.clear();
  encodeSmall(out, NETMSG_ACTIVATE);
  NetSocket::sendAll(fd, out.data(), out.size(), 1000);
  // A small receive buffer lets the kernel absorb less, so unread data backs up into the hub's
  // queue sooner.
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  return fd;
}
} // namespace

TEST_F(NetLoopback, HubLimits)
{
  startHub(nullptr);
  EXPECT_EQ("127.0.0.1", m_pHub->getMyIp());
  EXPECT_EQ(m_pHub->getTcpPort(), m_pHub->getNetInfo().m_iPort);
  m_pHub->addHostOnlyType(CTestObject::TYPE_ID);
  m_pHub->setPingPeriod(0.05);
  connectLocal();
  CPeerProcess peer;
  ASSERT_EQ(1, joinPeer(peer));

  // A type reserved for the host: the host's object goes out, a client's is dropped.
  CTestObject own(5u << 10, sink());
  own.sendValue(1, 5);
  EXPECT_EQ("recv " + gidText(5, 0) + " 1 5", waitPeer(peer, "recv "));
  std::uint64_t foreign = m_pHub->getStats().m_uForeignDropped.load();
  // The peer uses a GID of its own here, so the reserved type is the reason for the drop and not
  // the ownership.
  peer.send("send 9 1 9");
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getStats().m_uForeignDropped.load() > foreign; }));
  EXPECT_EQ(0, countEvents("missing "));

  // Loss-tolerant traffic over the send limit set through the inbox is dropped; state is not.
  std::int16_t all = -1;
  std::uint8_t limit[6];
  std::int32_t bytesPerSecond = 1;
  // The two values are copied separately to give six packed bytes; a struct of both would normally
  // be padded to eight. Index -1 addresses all clients.
  std::memcpy(limit, &all, 2);
  std::memcpy(limit + 2, &bytesPerSecond, 4);
  m_pHub->postMessage(SRVMSG_SEND_LIMIT, sizeof(limit), limit);
  std::uint64_t rateDropped = m_pHub->getStats().m_uRateDropped.load();
  ASSERT_TRUE(pumpUntil([&] {
    // The hub takes posted messages in its own time, so positions are repeated until one is
    // dropped under the new limit.
    own.sendValue(0, 6); // until the hub has taken the limit in
    return m_pHub->getStats().m_uRateDropped.load() > rateDropped;
  }));
  own.sendValue(0, 66);
  own.sendValue(1, 7);
  EXPECT_EQ("recv " + gidText(5, 0) + " 1 7", waitPeer(peer, "recv " + gidText(5, 0) + " 1"));
  // The position could travel by UDP and arrive after the state sent later over TCP, so its
  // absence is checked only after a further pause.
  waitPeer(peer, "never", 50);
  EXPECT_FALSE(peer.seen("recv " + gidText(5, 0) + " 0 66"));

  // Pings are measured and shared with every client.
  ASSERT_TRUE(pumpUntil([&] { return m_pClient->getPing(0) > 0 && m_pClient->getPing(1) > 0; }));

  // A client that stops reading is dropped before its queue grows without bound.
  int silent = joinSilently(m_pHub->getTcpPort());
  ASSERT_GE(silent, 0);
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getNumActivClients() == 3; }));
  std::vector<std::uint8_t> big(60000, 0x5A);
  std::uint64_t droppedPeers = m_pHub->getStats().m_uPeersDropped.load();
  // At most 400 packets of 60000 bytes, 24,000,000 bytes, are sent; the loop ends early once the
  // hub has dropped a client.
  for (int i = 0; i < 400 && m_pHub->getStats().m_uPeersDropped.load() == droppedPeers; ++i)
  {
    CNetPacket* packet = own.getPacket(SNetPacketHeader::make(own.getGid(), CTestObject::TYPE_ID, 1, 3));
    packet->open();
    packet->add(int(big.size()), big.data());
    packet->close();
    own.send(packet, 0xFFFF, 500);
    m_pClient->recv(0.0f);
  }
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getStats().m_uPeersDropped.load() > droppedPeers; }));
  close(silent);
}

TEST_F(NetLoopback, FullHubRefusesAndAddressesParse)
{
  m_pHub = std::make_unique<CServerThread>(SNetInfo("localhost", "", 0), nullptr);
  m_pHub->setLocalIP("127.0.0.1");
  ASSERT_TRUE(m_pHub->start(0, 1));
  m_sAddress = ":" + std::to_string(m_pHub->getTcpPort()); // empty host: loopback
  connectLocal(); // not counted against the limit
  CPeerProcess first, second;
  // This peer takes the only place, so the next one has to be refused.
  ASSERT_EQ(1, joinPeer(first));
  ASSERT_TRUE(second.start(NET_TEST_PEER));
  second.send("connect " + m_sAddress);
  EXPECT_EQ("refused", waitPeer(second, "refused"));

  struct
  {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {{":28000", true, "", 28000},           {"localhost", true, "localhost", 28000},
               {"10.1.2.3:28100", true, "10.1.2.3", 28100}, {"host:", false, "", 0},
               {"host:70000", false, "", 0},           {"host:12a", false, "", 0}};
  for (const auto& c : cases)
  {
    std::string host;
    int port = 0;
    // A missing port falls back to 28000, while an empty port, 70000 (above 65535) and trailing
    // letters are rejected. Host and port are compared only for addresses that parse.
    EXPECT_EQ(c.ok, NetSocket::parseAddress(c.text, 28000, host, port)) << c.text;
    if (c.ok)
    {
      EXPECT_EQ(c.host, host);
      EXPECT_EQ(c.port, port);
    }
  }
}

TEST_F(NetLoopback, AddressedMessagesCarryTheSenderTheHubSaw)
{
  startHub(nullptr);
  m_pHub->addHostOnlyType(CTestObject::TYPE_ID);
  connectLocal();
  CTestObject own(5u << 10, sink());
  CRawPeer raw;
  ASSERT_EQ(1, raw.join(m_pHub->getTcpPort(), false));
  std::vector<std::uint8_t> out;
  encodeSmall(out, NETMSG_ACTIVATE);
  ASSERT_TRUE(raw.send(out));
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getNumActivClients() == 2; }));

  // A client writes to the host's object of a host-only type: an addressed message passes, with
  // the serial it forged replaced by its own index; a state packet of the same object does not.
  auto forge = [&](int slot, int mode, std::uint32_t value) {
    SNetPacketHeader header = SNetPacketHeader::make(own.getGid(), CTestObject::TYPE_ID, slot, mode);
    header.setSerial(0x3FF);
    // Target 0 addresses the host alone. The frame only points at value, so it must be encoded
    // before the lambda returns.
    SNetPacketFrame frame{0, header, reinterpret_cast<const std::uint8_t*>(&value), 4};
    out.clear();
    encodePacket(out, frame, true);
    return raw.send(out);
  };
  std::uint64_t foreign = m_pHub->getStats().m_uForeignDropped.load();
  ASSERT_TRUE(forge(1, NETMODE_STATE, 41));
  // Waiting for the drop first settles the fate of the state packet, so the later check for 41
  // cannot pass too early.
  ASSERT_TRUE(pumpUntil([&] { return m_pHub->getStats().m_uForeignDropped.load() > foreign; }));
  ASSERT_TRUE(forge(2, NETMODE_MESSAGE, 42));
  ASSERT_TRUE(pumpUntil([&] { return hasEvent("recv " + gidText(5, 0) + " 2 42"); }));
  // The packet carried serial 1023, yet the object sees sender 1, the index the hub gave this
  // connection.
  EXPECT_EQ(1, own.lastSender());
  EXPECT_FALSE(hasEvent("recv " + gidText(5, 0) + " 1 41"));

  // The world's value 8 opens a frequent channel.
  CNetObject other(6u << 10, 1);
  // The alias is translated on the way in, so both the returned header and the stored channel mode
  // hold the regular value.
  SNetPacketHeader header = other.init(NETMODE_FREQUENT_ALIAS, false, 0, false, nullptr, nullptr);
  EXPECT_EQ(NETMODE_FREQUENT, header.getMode());
  EXPECT_EQ(NETMODE_FREQUENT, other.getChannelMode(0));
}
