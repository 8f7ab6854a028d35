// One hub on 127.0.0.1 and N clients, each owning 20 objects that send a 40-byte position
// (mode 2) at 50 Hz and a 200-byte state (mode 3) at 1 Hz. The clients speak the wire
// protocol directly (a CClient is one per process) from a few driver threads.
// Reported: the hub thread's CPU seconds per second, packets routed per second (in and out),
// the hub's busy time per round that moved traffic (a packet read in a round leaves by its end),
// end-to-end latency of positions from send to receipt (p50, p99; includes the drivers, which
// share the machine) and the share of positions delivered.
#include "interfaces/net/NetProtocol.h"
#include "interfaces/net/NetSocket.h"
#include "interfaces/net/Server.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int OBJECTS = 20;
constexpr int TICK_MS = 20;
constexpr std::size_t POSITION_BYTES = 40;
constexpr std::size_t STATE_BYTES = 200;
constexpr int DRIVERS = 6;

std::int64_t nowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
    .count();
}

double threadCpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

class CBenchPeer
{
public:
  ~CBenchPeer()
  {
    NetSocket::closeSocket(m_iTcp);
    NetSocket::closeSocket(m_iUdp);
  }

  bool join(int tcpPort)
  {
    sockaddr_in hub{};
    NetSocket::resolve("127.0.0.1", tcpPort, hub);
    m_iTcp = NetSocket::connectTcp(hub, 3000);
    if (m_iTcp < 0)
      return false;
    std::vector<std::uint8_t> body;
    if (!readFrame(body) || body[0] != NETMSG_CHALLENGE)
      return false;
    std::vector<std::uint8_t> out;
    encodeJoin(out, SNetJoin());
    NetSocket::sendAll(m_iTcp, out.data(), out.size(), 3000);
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
    for (int tries = 0; tries < 100; ++tries)
    {
      std::vector<std::uint8_t> bind;
      encodeUdpHeader(bind, {NETUDP_BIND, m_uIndex, m_uToken});
      ::send(m_iUdp, bind.data(), bind.size(), 0);
      if (NetSocket::waitReadable(m_iUdp, 20))
      {
        std::uint8_t ack[64];
        if (::recv(m_iUdp, ack, sizeof(ack), 0) >= 12 && ack[0] == NETUDP_BIND_ACK)
          break;
      }
    }
    out.clear();
    encodeSmall(out, NETMSG_ACTIVATE);
    return NetSocket::sendAll(m_iTcp, out.data(), out.size(), 3000);
  }

  void tick(int tickNumber)
  {
    std::vector<std::uint8_t> datagram;
    encodeUdpHeader(datagram, {NETUDP_DATA, m_uIndex, m_uToken});
    std::uint8_t payload[STATE_BYTES] = {};
    std::int64_t stamp = nowNs();
    std::memcpy(payload, &stamp, sizeof(stamp));
    std::vector<std::uint8_t> tcp;
    for (int object = 0; object < OBJECTS; ++object)
    {
      std::uint32_t gid = (std::uint32_t(5 + object) << 10) | m_uIndex;
      SNetPacketFrame position{0xFFFF, SNetPacketHeader::make(gid, 77, 0, NETMODE_POSITION), payload, POSITION_BYTES};
      position.m_Header.setSerial(std::uint16_t(tickNumber));
      CNetWriter(datagram).u16(std::uint16_t(2 + SNetPacketHeader::SIZE + POSITION_BYTES));
      encodePacketBody(datagram, position, true);
      if (tickNumber % 50 == object % 50)
      {
        SNetPacketFrame state{0xFFFF, SNetPacketHeader::make(gid, 77, 1, NETMODE_STATE), payload, STATE_BYTES};
        encodePacket(tcp, state, true);
      }
    }
    ::send(m_iUdp, datagram.data(), datagram.size(), MSG_DONTWAIT);
    m_TcpOut.insert(m_TcpOut.end(), tcp.begin(), tcp.end());
    flushTcp();
  }

  // Never blocks: a driver thread serves several peers.
  void flushTcp()
  {
    if (m_TcpOut.empty())
      return;
    ssize_t sent = ::send(m_iTcp, m_TcpOut.data(), m_TcpOut.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0)
      m_TcpOut.erase(m_TcpOut.begin(), m_TcpOut.begin() + sent);
  }

  // Reads what arrived; samples position latency (every 8th packet).
  void drain(std::vector<float>& latencies)
  {
    std::uint8_t buffer[65536];
    ssize_t got;
    while ((got = ::recv(m_iUdp, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
    {
      CNetReader in(buffer, std::size_t(got));
      SNetUdpHeader header;
      if (!decodeUdpHeader(in, header) || header.m_uKind != NETUDP_DATA)
        continue;
      std::int64_t now = nowNs();
      while (in.remaining() >= 2)
      {
        std::size_t size = in.u16();
        const std::uint8_t* record = in.skip(size);
        if (!record)
          break;
        ++m_uReceived;
        if ((m_uReceived & 7) == 0 && size >= 16 + 8)
        {
          std::int64_t stamp = 0;
          std::memcpy(&stamp, record + SNetPacketHeader::SIZE, sizeof(stamp));
          latencies.push_back(float(double(now - stamp) * 1e-6));
        }
      }
    }
    while ((got = ::recv(m_iTcp, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
    {
      // Reliable state and pings: answered only so far as to keep the hub content.
      m_In.push(buffer, std::size_t(got));
      const std::uint8_t* body = nullptr;
      std::size_t size = 0;
      while (m_In.next(body, size))
      {
        if (body[0] == NETMSG_PING && size == 5)
        {
          std::uint32_t serial = 0;
          std::memcpy(&serial, body + 1, 4);
          encodeU32(m_TcpOut, NETMSG_PONG, serial);
        }
      }
    }
    flushTcp();
  }

  std::uint64_t received() const { return m_uReceived; }
  int udpFd() const { return m_iUdp; }
  int tcpFd() const { return m_iTcp; }

private:
  bool readFrame(std::vector<std::uint8_t>& body)
  {
    for (int round = 0; round < 300; ++round)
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
  CNetFrameBuffer m_In;
  std::vector<std::uint8_t> m_TcpOut;
  std::uint64_t m_uReceived = 0;
};

void runDriver(std::vector<CBenchPeer*> peers, int ticks, std::atomic<bool>& go, std::vector<float>& latencies)
{
  std::vector<pollfd> fds;
  for (CBenchPeer* peer : peers)
  {
    fds.push_back({peer->udpFd(), POLLIN, 0});
    fds.push_back({peer->tcpFd(), POLLIN, 0});
  }
  // The drivers stand in for the clients' machines: the hub thread gets the CPU first.
  setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
  while (!go.load())
    std::this_thread::yield();
  auto next = std::chrono::steady_clock::now();
  int tick = 0;
  while (tick < ticks)
  {
    auto now = std::chrono::steady_clock::now();
    if (now >= next)
    {
      ++tick;
      for (CBenchPeer* peer : peers)
        peer->tick(tick);
      next += std::chrono::milliseconds(TICK_MS);
      if (next < now)
        next = now + std::chrono::milliseconds(TICK_MS); // behind: skip rather than burst
    }
    // Receiving is never starved by sending.
    poll(fds.data(), fds.size(), 1);
    for (CBenchPeer* peer : peers)
      peer->drain(latencies);
  }
}

void BM_HubFanOut(benchmark::State& state)
{
  const int clients = int(state.range(0));
  const int seconds = 3;
  for (auto _ : state)
  {
    CServer hub(SNetInfo("bench", "127.0.0.1", 0), nullptr);
    hub.setLocalIP("127.0.0.1");
    if (!hub.start(0, std::uint16_t(clients)))
    {
      state.SkipWithError("hub did not start");
      return;
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::atomic<double> hubCpu{0};
    std::vector<float> rounds; // busy time of rounds that moved traffic, ms
    std::thread hubThread([&] {
      pthread_setname_np(pthread_self(), "hub");
      double startCpu = -1;
      while (!stop.load())
      {
        if (startCpu < 0 && go.load())
          startCpu = threadCpuSeconds();
        if (startCpu >= 0 && done.load() && hubCpu.load() == 0)
          hubCpu = threadCpuSeconds() - startCpu;
        int busy = hub.pump(1);
        if (startCpu >= 0 && !done.load() && busy > 20)
          rounds.push_back(float(busy) * 1e-3f);
      }
    });
    std::vector<std::unique_ptr<CBenchPeer>> peers;
    for (int i = 0; i < clients; ++i)
    {
      peers.push_back(std::make_unique<CBenchPeer>());
      if (!peers.back()->join(hub.getTcpPort()))
      {
        stop = true;
        hubThread.join();
        state.SkipWithError("a client could not join");
        return;
      }
    }
    while (hub.getNumActivClients() < clients)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::uint64_t inBefore = hub.getStats().m_uPacketsIn.load();
    std::uint64_t outBefore = hub.getStats().m_uPacketsOut.load();
    std::vector<std::vector<float>> latencies(DRIVERS);
    std::vector<std::thread> drivers;
    for (int d = 0; d < DRIVERS; ++d)
    {
      std::vector<CBenchPeer*> mine;
      for (int i = d; i < clients; i += DRIVERS)
        mine.push_back(peers[std::size_t(i)].get());
      drivers.emplace_back(runDriver, mine, seconds * 1000 / TICK_MS, std::ref(go), std::ref(latencies[std::size_t(d)]));
    }
    auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& driver : drivers)
      driver.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    while (hubCpu.load() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    hubThread.join();

    std::vector<float> all;
    for (auto& part : latencies)
      all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    auto percentile = [&](double p) { return all.empty() ? 0.0 : double(all[std::size_t(p * double(all.size() - 1))]); };
    state.counters["hub_cpu_per_s"] = hubCpu.load() / elapsed;
    state.counters["pkts_in_per_s"] = double(hub.getStats().m_uPacketsIn.load() - inBefore) / elapsed;
    state.counters["pkts_out_per_s"] = double(hub.getStats().m_uPacketsOut.load() - outBefore) / elapsed;
    std::sort(rounds.begin(), rounds.end());
    auto roundAt = [&](double p) { return rounds.empty() ? 0.0 : double(rounds[std::size_t(p * double(rounds.size() - 1))]); };
    state.counters["round_p50_ms"] = roundAt(0.50);
    state.counters["round_p99_ms"] = roundAt(0.99);
    state.counters["lat_p50_ms"] = percentile(0.50);
    state.counters["lat_p99_ms"] = percentile(0.99);
    std::uint64_t received = 0;
    for (auto& peer : peers)
      received += peer->received();
    double expected = double(clients) * double(clients - 1) * OBJECTS * (seconds * 1000 / TICK_MS);
    state.counters["delivered_ratio"] = double(received) / expected;
    state.counters["lat_samples"] = double(all.size());
    state.counters["dgrams_out"] = double(hub.getStats().m_uDatagramsOut.load());
    state.counters["dgrams_lost"] = double(hub.getStats().m_uDatagramsLost.load());
    state.counters["peers_dropped"] = double(hub.getStats().m_uPeersDropped.load());
    state.SetIterationTime(elapsed);
  }
}
} // namespace

BENCHMARK(BM_HubFanOut)->Arg(4)->Arg(16)->Arg(32)->Arg(64)->Arg(85)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
