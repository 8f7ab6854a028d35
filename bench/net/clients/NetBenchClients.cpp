// Clients of the hub benchmark in a process of their own: bench_net_clients <tcp port> <clients>
// <seconds> <cpu to avoid, -1: none> <first client> <clients in all>. Joins its clients, writes 'R' (or 'F') to standard output,
// waits for a byte on standard input, runs the load for the given seconds, drains what is still
// on its way and writes its NetBenchLoad::SReport to standard output.
#include "bench/net/NetBenchLoad.h"
#include "interfaces/net/NetProtocol.h"
#include "interfaces/net/NetSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace NetBenchLoad;

namespace
{
constexpr std::size_t READ_BATCH = 64;
constexpr std::size_t READ_SIZE = 2048;

// Sender and receiver may be different processes, so stamps must come from one clock shared across
// the machine. On Linux steady_clock is such a clock, and it does not jump when the wall time is
// set.
std::int64_t nowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
    .count();
}

// One set serves all clients of the process, because they are drained in turn and each batch is
// fully read before the next overwrites it.
struct SReceiveBuffers
{
  std::vector<std::uint8_t> m_Data = std::vector<std::uint8_t>(READ_BATCH * READ_SIZE);
  mmsghdr m_Messages[READ_BATCH] = {};
  iovec m_Parts[READ_BATCH] = {};
};

class CBenchClient
{
public:
  ~CBenchClient()
  {
    NetSocket::closeSocket(m_iTcp);
    NetSocket::closeSocket(m_iUdp);
  }

  // Blocks through the whole handshake: challenge, join and welcome over TCP, then the UDP bind
  // with the index and token from the welcome, and last the activation over TCP. False means that
  // a step failed or ran out of time.
  bool join(int tcpPort)
  {
    sockaddr_in hub{};
    NetSocket::resolve("127.0.0.1", tcpPort, hub);
    m_iTcp = NetSocket::connectTcp(hub, SETUP_BOUND_MS);
    if (m_iTcp < 0)
      return false;
    std::vector<std::uint8_t> body;
    if (!readFrame(body) || body[0] != NETMSG_CHALLENGE)
      return false;
    std::vector<std::uint8_t> out;
    encodeJoin(out, SNetJoin());
    NetSocket::sendAll(m_iTcp, out.data(), out.size(), SETUP_BOUND_MS);
    if (!readFrame(body) || body[0] != NETMSG_WELCOME)
      return false;
    CNetReader in(body.data() + 1, body.size() - 1);
    SNetWelcome welcome;
    decodeWelcome(in, welcome);
    m_uIndex = welcome.m_uIndex;
    m_uToken = welcome.m_uToken;
    int bound = 0;
    m_iUdp = NetSocket::bindUdp("127.0.0.1", 0, bound);
    hub.sin_port = htons(welcome.m_uUdpPort);
    ::connect(m_iUdp, reinterpret_cast<sockaddr*>(&hub), sizeof(hub));
    // The hub answers a bind with a cookie that binds this address once echoed.
    bool acknowledged = false;
    std::vector<std::uint8_t> bind;
    encodeUdpHeader(bind, {NETUDP_BIND, m_uIndex, m_uToken});
    // Datagrams can get lost, so the current bind packet is sent again every 20 ms or so, at most
    // 6000 times. Once a cookie arrives, the packet is replaced by its echo, and later tries
    // repeat that instead.
    for (int tries = 0; tries < SETUP_BOUND_MS / 20 && !acknowledged; ++tries)
    {
      ::send(m_iUdp, bind.data(), bind.size(), 0);
      std::uint8_t reply[64];
      ssize_t got = NetSocket::waitReadable(m_iUdp, 20) ? ::recv(m_iUdp, reply, sizeof(reply), 0) : 0;
      acknowledged = got == ssize_t(NET_UDP_HEADER) && reply[0] == NETUDP_BIND_ACK;
      if (got == ssize_t(NET_UDP_HEADER + 8) && reply[0] == NETUDP_BIND_COOKIE)
      {
        bind.clear();
        encodeUdpHeader(bind, {NETUDP_BIND_ECHO, m_uIndex, m_uToken});
        bind.insert(bind.end(), reply + NET_UDP_HEADER, reply + got);
      }
    }
    out.clear();
    encodeSmall(out, NETMSG_ACTIVATE);
    return acknowledged && NetSocket::sendAll(m_iTcp, out.data(), out.size(), SETUP_BOUND_MS);
  }

  // Packs the positions of all 20 objects into one datagram under one sequence number and one time
  // stamp, while states are queued for TCP.
  void tick(int tickNumber)
  {
    std::vector<std::uint8_t> datagram;
    encodeUdpHeader(datagram, {NETUDP_DATA, m_uIndex, m_uToken, ++m_uSequence});
    std::uint8_t payload[STATE_BYTES] = {};
    std::int64_t stamp = nowNs();
    std::memcpy(payload, &stamp, sizeof(stamp));
    for (int object = 0; object < OBJECTS; ++object)
    {
      // The object number sits above the low ten bits and the client index in them: object 0 of
      // client 3 gets (5 << 10) | 3 = 5123.
      std::uint32_t gid = (std::uint32_t(5 + object) << 10) | m_uIndex;
      SNetPacketFrame position{0xFFFF, SNetPacketHeader::make(gid, 77, 0, NETMODE_POSITION), payload, POSITION_BYTES};
      position.m_Header.setSerial(std::uint16_t(tickNumber));
      CNetWriter(datagram).u16(std::uint16_t(2 + SNetPacketHeader::SIZE + POSITION_BYTES));
      encodePacketBody(datagram, position, true);
      // Spreads the states over the second instead of sending them in one burst: object 3 sends on
      // ticks 3, 53, 103 and so on.
      if (tickNumber % 50 == object % 50)
      {
        SNetPacketFrame state{0xFFFF, SNetPacketHeader::make(gid, 77, 1, NETMODE_STATE), payload, STATE_BYTES};
        encodePacket(m_TcpOut, state, true);
      }
    }
    // With a full socket buffer the datagram is dropped, not retried, and its 20 positions stay
    // out of the sent count.
    if (::send(m_iUdp, datagram.data(), datagram.size(), MSG_DONTWAIT) > 0)
      m_uSent += OBJECTS;
    flushTcp();
  }

  // Never blocks: one process serves several clients.
  void flushTcp()
  {
    if (m_TcpOut.empty())
      return;
    ssize_t sent = ::send(m_iTcp, m_TcpOut.data(), m_TcpOut.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A partial send removes only what the kernel took. The rest keeps its order and goes first at
    // the next flush, from tick or drain.
    if (sent > 0)
      m_TcpOut.erase(m_TcpOut.begin(), m_TcpOut.begin() + sent);
  }

  void drain(SReceiveBuffers& buffers, SReport& report)
  {
    for (;;)
    {
      for (std::size_t i = 0; i < READ_BATCH; ++i)
      {
        buffers.m_Parts[i] = {&buffers.m_Data[i * READ_SIZE], READ_SIZE};
        // recvmmsg writes lengths and flags back into these headers, so they are set up afresh
        // before every call.
        buffers.m_Messages[i] = {};
        buffers.m_Messages[i].msg_hdr.msg_iov = &buffers.m_Parts[i];
        buffers.m_Messages[i].msg_hdr.msg_iovlen = 1;
      }
      int got = recvmmsg(m_iUdp, buffers.m_Messages, unsigned(READ_BATCH), MSG_DONTWAIT, nullptr);
      if (got <= 0)
        break;
      // Taken once per batch, before decoding, so that the time spent on earlier datagrams of the
      // batch does not count as latency of later ones.
      std::int64_t now = nowNs();
      for (int i = 0; i < got; ++i)
        readDatagram(&buffers.m_Data[std::size_t(i) * READ_SIZE], buffers.m_Messages[i].msg_len, now, report);
      // A batch that is not full means the socket was emptied, which saves a further call.
      if (std::size_t(got) < READ_BATCH)
        break;
    }
    // Reading comes before flushing, so a pong queued here can leave in the same drain.
    readTcp();
    flushTcp();
  }

  std::uint64_t sent() const { return m_uSent; }
  int udpFd() const { return m_iUdp; }
  int tcpFd() const { return m_iTcp; }

private:
  void readDatagram(const std::uint8_t* data, std::size_t size, std::int64_t now, SReport& report)
  {
    CNetReader in(data, size);
    SNetUdpHeader header;
    if (!decodeUdpHeader(in, header) || header.m_uKind != NETUDP_DATA)
      return;
    while (in.remaining() >= 2)
    {
      std::size_t length = in.u16();
      const std::uint8_t* record = in.skip(length);
      if (!record)
        break;
      if (length < SNetPacketHeader::SIZE + sizeof(std::int64_t))
        continue; // fill between records
      ++report.m_uPositionsReceived;
      std::int64_t stamp = 0;
      std::memcpy(&stamp, record + SNetPacketHeader::SIZE, sizeof(stamp));
      // A latency of 1.5 ms lands in bucket 1500, one of 25 ms in bucket 20000 + 25 = 20025.
      ++report.m_Histogram[bucketOf(now - stamp)];
    }
  }

  // Reliable state and pings: answered only so far as to keep the hub content.
  void readTcp()
  {
    std::uint8_t buffer[65536];
    ssize_t got;
    while ((got = ::recv(m_iTcp, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
    {
      m_In.push(buffer, std::size_t(got));
      const std::uint8_t* body = nullptr;
      std::size_t size = 0;
      while (m_In.next(body, size))
      {
        // Five bytes are the message type and a 32-bit serial, which the pong returns. Other
        // messages are taken off the buffer and ignored.
        if (body[0] == NETMSG_PING && size == 5)
        {
          std::uint32_t serial = 0;
          std::memcpy(&serial, body + 1, 4);
          encodeU32(m_TcpOut, NETMSG_PONG, serial);
        }
      }
    }
  }

  // Waits for one whole frame during the join, for about 120 s at most (12000 rounds of 10 ms).
  // Bytes beyond that frame stay in m_In, where a later readFrame or readTcp finds them.
  bool readFrame(std::vector<std::uint8_t>& body)
  {
    for (int round = 0; round < SETUP_BOUND_MS / 10; ++round)
    {
      const std::uint8_t* data = nullptr;
      std::size_t size = 0;
      if (m_In.next(data, size))
      {
        body.assign(data, data + size);
        return true;
      }
      if (!NetSocket::waitReadable(m_iTcp, 10))
        continue;
      std::uint8_t buffer[4096];
      ssize_t got = ::recv(m_iTcp, buffer, sizeof(buffer), 0);
      if (got > 0)
        m_In.push(buffer, std::size_t(got));
    }
    return false;
  }

  int m_iTcp = -1;
  int m_iUdp = -1;
  std::uint16_t m_uIndex = 0;
  std::uint64_t m_uToken = 0;
  std::uint32_t m_uSequence = 0;
  CNetFrameBuffer m_In;
  std::vector<std::uint8_t> m_TcpOut;
  std::uint64_t m_uSent = 0;
};

void avoidCpu(int cpu)
{
  cpu_set_t set;
  // With a single usable CPU the mask stays as it is, since clearing that CPU would leave an empty
  // set.
  if (cpu < 0 || sched_getaffinity(0, sizeof(set), &set) != 0 || CPU_COUNT(&set) < 2)
    return;
  CPU_CLR(cpu, &set);
  sched_setaffinity(0, sizeof(set), &set);
}

// Clients tick at phases spread over the tick, as independent machines would: phase is this
// process's share of the spread, offset the first client's place in it.
void run(std::vector<std::unique_ptr<CBenchClient>>& clients, int seconds, double phase, double offset, SReport& report)
{
  using Clock = std::chrono::steady_clock;
  std::vector<pollfd> fds;
  for (auto& client : clients)
  {
    fds.push_back({client->udpFd(), POLLIN, 0});
    fds.push_back({client->tcpFd(), POLLIN, 0});
  }
  SReceiveBuffers buffers;
  // Three seconds make 3000 / 20 = 150 ticks per client.
  const int ticks = seconds * 1000 / TICK_MS;
  const auto tickLength = std::chrono::milliseconds(TICK_MS);
  auto begin = Clock::now();
  std::vector<Clock::time_point> next;
  std::vector<int> tick(clients.size(), 0);
  // With 8 clients in all and first client 3, phase is 1/8 and offset 3/8, so this process's
  // clients start at 7.5 ms, 10 ms, 12.5 ms and so on.
  for (std::size_t i = 0; i < clients.size(); ++i)
    next.push_back(begin + std::chrono::duration_cast<Clock::duration>(tickLength * (offset + phase * double(i))));
  auto end = begin + tickLength * (ticks + 1) + std::chrono::milliseconds(500); // the last positions still arrive
  for (auto now = begin; now < end; now = Clock::now())
  {
    auto wake = now + std::chrono::milliseconds(1);
    for (std::size_t i = 0; i < clients.size(); ++i)
    {
      if (tick[i] < ticks && now >= next[i])
      {
        clients[i]->tick(++tick[i]);
        next[i] += tickLength;
        if (next[i] < now)
          next[i] = now + tickLength; // behind: skip rather than burst
      }
      // Clients that have sent all their ticks no longer shorten the wait; the loop then just
      // receives until the end.
      if (tick[i] < ticks)
        wake = std::min(wake, next[i]);
    }
    // Receiving is never starved by sending.
    int waitUs = int(std::chrono::duration_cast<std::chrono::microseconds>(wake - Clock::now()).count());
    // Sending may have run past the wake time, and ppoll rejects a negative timeout, so it is held
    // at zero. The wait is at most 1 ms, so the nanoseconds stay below one second.
    timespec timeout{0, long(std::max(waitUs, 0)) * 1000};
    ppoll(fds.data(), fds.size(), &timeout, nullptr);
    for (auto& client : clients)
      client->drain(buffers, report);
  }
  for (auto& client : clients)
    report.m_uPositionsSent += client->sent();
}

// A pipe may take only part of a write, and the report, with 30000 counters of 8 bytes, is larger
// than a pipe usually holds.
bool writeAll(const void* data, std::size_t size)
{
  auto* p = static_cast<const std::uint8_t*>(data);
  while (size)
  {
    ssize_t done = ::write(STDOUT_FILENO, p, size);
    if (done <= 0)
      return false;
    p += done;
    size -= std::size_t(done);
  }
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 7)
    return 2;
  int port = std::atoi(argv[1]);
  int count = std::atoi(argv[2]);
  int seconds = std::atoi(argv[3]);
  avoidCpu(std::atoi(argv[4]));
  std::vector<std::unique_ptr<CBenchClient>> clients;
  for (int i = 0; i < count; ++i)
  {
    clients.push_back(std::make_unique<CBenchClient>());
    if (!clients.back()->join(port))
    {
      writeAll("F", 1);
      return 1;
    }
  }
  // Sent only after every client has joined, because the benchmark takes it as leave to start the
  // next process and later the measurement.
  writeAll("R", 1);
  char go = 0;
  // If the benchmark closes the pipe without writing, read returns 0 and the process exits without
  // running the load.
  if (::read(STDIN_FILENO, &go, 1) != 1)
    return 1;
  auto report = std::make_unique<SReport>();
  report->m_uClients = std::uint64_t(count);
  // At least 1, so the shares below never divide by zero, and a double, so that they stay
  // fractions.
  double all = std::max(1, std::atoi(argv[6]));
  run(clients, seconds, 1.0 / all, std::atoi(argv[5]) / all, *report);
  return writeAll(report.get(), sizeof(SReport)) ? 0 : 1;
}
