// One hub on 127.0.0.1 and N clients of NetBenchLoad, run by bench_net_clients in processes of
// their own, pinned away from the hub's core where the machine has more than one. Arguments:
// clients, UDP segmentation offload (1 on, 0 off).
// Reported: the hub thread's CPU seconds per second and per position delivered, packets routed per
// second (in and out), the hub's busy time per round that moved traffic, the times the hub thread
// was preempted (others on its core), end-to-end latency of positions from the sender's stamp to
// receipt (p50, p99, p99.9; the client processes share the machine) and the share of sent
// positions delivered to every other client.
#include "bench/net/NetBenchLoad.h"
#include "interfaces/net/Server.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace NetBenchLoad;

namespace
{
constexpr int SECONDS = 3;
constexpr int HUB_CPU = 0;

// CPU seconds of the calling thread and the times it was preempted.
std::pair<double, long> threadUsage()
{
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
          usage.ru_nivcsw};
}

int usableCpus()
{
  cpu_set_t set;
  return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

bool readAll(int fd, void* data, std::size_t size)
{
  auto* p = static_cast<std::uint8_t*>(data);
  while (size)
  {
    ssize_t got = ::read(fd, p, size);
    if (got <= 0)
      return false;
    p += got;
    size -= std::size_t(got);
  }
  return true;
}

// One process of clients: its pipes in both directions.
class CClientProcess
{
public:
  ~CClientProcess()
  {
    if (m_iPid > 0)
    {
      ::kill(m_iPid, SIGKILL);
      waitpid(m_iPid, nullptr, 0);
    }
    if (m_iGo >= 0)
      close(m_iGo);
    if (m_iResult >= 0)
      close(m_iResult);
  }

  bool start(int port, int clients, int avoidCpu, int first, int all)
  {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
      return false;
    std::vector<std::string> args = {NET_BENCH_CLIENTS, std::to_string(port), std::to_string(clients),
                                     std::to_string(SECONDS), std::to_string(avoidCpu), std::to_string(first),
                                     std::to_string(all)};
    m_iPid = fork();
    if (m_iPid == 0)
    {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      std::vector<char*> argv;
      for (auto& arg : args)
        argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    m_iGo = toChild[1];
    m_iResult = fromChild[0];
    return m_iPid > 0;
  }

  bool waitJoined()
  {
    char answer = 0;
    return readAll(m_iResult, &answer, 1) && answer == 'R';
  }

  void go() { (void)!::write(m_iGo, "G", 1); }

  bool collect(SReport& report)
  {
    bool ok = readAll(m_iResult, &report, sizeof(report));
    waitpid(m_iPid, nullptr, 0);
    m_iPid = -1;
    return ok;
  }

private:
  pid_t m_iPid = -1;
  int m_iGo = -1;
  int m_iResult = -1;
};

double percentile(const SReport& total, double p)
{
  std::uint64_t count = 0;
  for (std::uint64_t n : total.m_Histogram)
    count += n;
  std::uint64_t rank = std::uint64_t(p * double(count));
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < BUCKETS; ++b)
  {
    seen += total.m_Histogram[b];
    if (seen > rank)
      return bucketMs(b);
  }
  return 0;
}

void BM_HubFanOut(benchmark::State& state)
{
  const int clients = int(state.range(0));
  const bool pinned = usableCpus() > 1;
  const int processes = std::min(clients, std::max(1, usableCpus() - 1));
  signal(SIGPIPE, SIG_IGN); // a client process that died is reported, not fatal
  for (auto _ : state)
  {
    CServer hub(SNetInfo("bench", "127.0.0.1", 0), nullptr);
    hub.setLocalIP("127.0.0.1");
    hub.setUdpSegmentOffload(state.range(1) != 0);
    // As the server runs it: every packet of a client passes its object budget.
    hub.setObjectLimits(NET_CLIENT_OBJECT_LIMITS);
    if (!hub.start(0, std::uint16_t(clients)))
    {
      state.SkipWithError("hub did not start");
      return;
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
    std::atomic<double> hubCpu{0};
    std::atomic<long> hubPreempted{0};
    std::vector<float> rounds; // busy time of rounds that moved traffic, ms
    std::thread hubThread([&] {
      pthread_setname_np(pthread_self(), "hub");
      if (pinned)
      {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(HUB_CPU, &set);
        pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
      }
      std::pair<double, long> startUsage{-1, 0};
      while (!stop.load())
      {
        bool on = measuring.load();
        if (on && startUsage.first < 0)
          startUsage = threadUsage();
        if (!on && startUsage.first >= 0 && hubCpu.load() == 0)
        {
          auto usage = threadUsage();
          hubPreempted = usage.second - startUsage.second;
          hubCpu = usage.first - startUsage.first;
        }
        int busy = hub.pump(1);
        if (on && busy > 20)
          rounds.push_back(float(busy) * 1e-3f);
      }
    });
    auto fail = [&](const char* why) {
      stop = true;
      hubThread.join();
      state.SkipWithError(why);
    };
    std::vector<std::unique_ptr<CClientProcess>> children;
    for (int p = 0, first = 0; p < processes; ++p)
    {
      int mine = clients / processes + (p < clients % processes ? 1 : 0);
      children.push_back(std::make_unique<CClientProcess>());
      if (!children.back()->start(hub.getTcpPort(), mine, pinned ? HUB_CPU : -1, first, clients) ||
          !children.back()->waitJoined())
        return fail("a client could not join");
      first += mine;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SETUP_BOUND_MS);
    while (hub.getNumActivClients() < clients && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (hub.getNumActivClients() < clients)
      return fail("a client did not become active");
    std::uint64_t inBefore = hub.getStats().m_uPacketsIn.load();
    std::uint64_t outBefore = hub.getStats().m_uPacketsOut.load();
    std::uint64_t datagramsBefore = hub.getStats().m_uDatagramsOut.load();
    std::uint64_t replacedBefore = hub.getStats().m_uPositionsReplaced.load();
    auto start = std::chrono::steady_clock::now();
    measuring = true;
    for (auto& child : children)
      child->go();
    std::this_thread::sleep_for(std::chrono::seconds(SECONDS));
    measuring = false;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint64_t packetsIn = hub.getStats().m_uPacketsIn.load() - inBefore;
    std::uint64_t packetsOut = hub.getStats().m_uPacketsOut.load() - outBefore;
    std::uint64_t datagrams = hub.getStats().m_uDatagramsOut.load() - datagramsBefore;
    std::uint64_t replaced = hub.getStats().m_uPositionsReplaced.load() - replacedBefore;
    auto total = std::make_unique<SReport>();
    auto part = std::make_unique<SReport>();
    for (auto& child : children)
    {
      if (!child->collect(*part))
        return fail("a client process did not report");
      total->m_uPositionsSent += part->m_uPositionsSent;
      total->m_uPositionsReceived += part->m_uPositionsReceived;
      for (std::size_t b = 0; b < BUCKETS; ++b)
        total->m_Histogram[b] += part->m_Histogram[b];
    }
    while (hubCpu.load() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    hubThread.join();

    std::sort(rounds.begin(), rounds.end());
    auto roundAt = [&](double p) { return rounds.empty() ? 0.0 : double(rounds[std::size_t(p * double(rounds.size() - 1))]); };
    double expected = double(total->m_uPositionsSent) * double(clients - 1);
    state.counters["hub_cpu_per_s"] = hubCpu.load() / elapsed;
    double received = double(total->m_uPositionsReceived);
    state.counters["hub_ns_per_delivered"] = received > 0 ? hubCpu.load() * 1e9 / received : 0.0;
    state.counters["pkts_in_per_s"] = double(packetsIn) / elapsed;
    state.counters["hub_ns_per_pkt_in"] = packetsIn > 0 ? hubCpu.load() * 1e9 / double(packetsIn) : 0.0;
    state.counters["pkts_out_per_s"] = double(packetsOut) / elapsed;
    state.counters["dgrams_out_per_s"] = double(datagrams) / elapsed;
    state.counters["round_p50_ms"] = roundAt(0.50);
    state.counters["round_p99_ms"] = roundAt(0.99);
    state.counters["lat_p50_ms"] = percentile(*total, 0.50);
    state.counters["lat_p99_ms"] = percentile(*total, 0.99);
    state.counters["lat_p999_ms"] = percentile(*total, 0.999);
    state.counters["delivered_ratio"] = expected > 0 ? received / expected : 0.0;
    state.counters["sent_ratio"] = double(total->m_uPositionsSent) / (double(clients) * OBJECTS * SECONDS * 1000 / TICK_MS);
    state.counters["dgrams_lost"] = double(hub.getStats().m_uDatagramsLost.load());
    state.counters["replaced"] = double(replaced); // a newer position of the object left instead
    state.counters["hub_preempted"] = double(hubPreempted.load());
    state.counters["peers_dropped"] = double(hub.getStats().m_uPeersDropped.load());
    state.SetIterationTime(elapsed);
  }
}

// The hub's check of one incoming packet against its sender's object budget: a client's objects
// in turn, as their positions arrive, so that the last-GID shortcut never answers. The figure to
// set beside hub_ns_per_pkt_in of the fan-out.
void BM_HubObjectBudgetCheck(benchmark::State& state)
{
  CNetObjectBudget budget(NET_CLIENT_OBJECT_LIMITS);
  std::vector<std::uint32_t> gids;
  for (std::uint32_t i = 1; i <= std::uint32_t(OBJECTS); ++i)
    gids.push_back((i << 10) | 5u);
  for (std::uint32_t gid : gids)
    budget.admit(gid, 0.0);
  std::size_t at = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(budget.admit(gids[at], 1.0));
    at = at + 1 == gids.size() ? 0 : at + 1;
  }
}
} // namespace

BENCHMARK(BM_HubObjectBudgetCheck);

BENCHMARK(BM_HubFanOut)
  ->ArgNames({"clients", "segment_offload"})
  ->ArgsProduct({{8, 32, 85}, {1, 0}})
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);
