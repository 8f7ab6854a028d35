// Throughput of the file service on loopback: one client fetching a large file, and many
// clients fetching smaller files at once.
#include "app/downloader/FileServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr std::size_t BIG_SIZE = 64u << 20;
constexpr std::size_t SMALL_SIZE = 1u << 20;
constexpr int CLIENTS = 16;

// A data folder with the files and a running service, for the whole program.
struct SFixture
{
  SFixture()
    : m_Folder(makeFolder()), m_Server(m_Folder.string())
  {
    writeFile("big.bin", BIG_SIZE);
    for (int i = 0; i < CLIENTS; ++i)
      writeFile("small" + std::to_string(i) + ".bin", SMALL_SIZE);
    // The service logs every request to the standard output: filter the figures from it.
    if (!m_Server.start(0))
      std::abort();
    m_iPort = m_Server.getPort();
  }

  ~SFixture()
  {
    m_Server.stop();
    fs::remove_all(m_Folder);
  }

  static fs::path makeFolder()
  {
    char folder[] = "/tmp/kalvex_bench_downloader_XXXXXX";
    if (!::mkdtemp(folder))
      std::abort();
    return folder;
  }

  void writeFile(const std::string& name, std::size_t size)
  {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      data[i] = char(i * 131 + (i >> 10));
    std::ofstream(m_Folder / name, std::ios::binary) << data;
  }

  fs::path m_Folder;
  nr_FileServer m_Server;
  int m_iPort = 0;
};

SFixture& fixture()
{
  static SFixture instance;
  return instance;
}

struct SFetch
{
  std::size_t m_uBytes = 0;
  // From the request to the reply header: mostly the package manager's open.
  double m_fFirstByteSeconds = 0;
  double m_fSeconds = 0;
};

// Connects and fetches one file.
SFetch fetch(int port, const std::string& name)
{
  SFetch result;
  auto begin = std::chrono::steady_clock::now();
  int handle = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
  {
    std::vector<std::uint8_t> request(16 + name.size(), 0);
    request[0] = 1;
    request[4] = std::uint8_t(name.size());
    std::copy(name.begin(), name.end(), request.begin() + 16);
    ::send(handle, request.data(), request.size(), MSG_NOSIGNAL);
    std::vector<char> buffer(1 << 20);
    std::size_t expected = 0;
    bool headerRead = false;
    std::size_t total = 0;
    while (!headerRead || total < expected + 16)
    {
      ssize_t got = ::recv(handle, buffer.data(), buffer.size(), 0);
      if (got <= 0)
        break;
      if (!headerRead)
      {
        result.m_fFirstByteSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::uint32_t size;
        std::memcpy(&size, buffer.data() + 4, 4);
        expected = size;
        headerRead = true;
      }
      total += std::size_t(got);
    }
    result.m_uBytes = total >= 16 ? total - 16 : 0;
    result.m_fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  ::close(handle);
  return result;
}

void BM_OneClient64MiB(benchmark::State& state)
{
  SFixture& f = fixture();
  double firstByte = 0;
  double total = 0;
  for (auto _ : state)
  {
    SFetch result = fetch(f.m_iPort, "big.bin");
    if (result.m_uBytes != BIG_SIZE)
      state.SkipWithError("short transfer");
    firstByte += result.m_fFirstByteSeconds;
    total += result.m_fSeconds;
  }
  double n = double(state.iterations());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BIG_SIZE));
  state.counters["first_byte_ms"] = benchmark::Counter(firstByte * 1000 / n);
  // The socket path alone, without the package manager's open.
  state.counters["transfer_MBps"] = benchmark::Counter(n * double(BIG_SIZE) / (total - firstByte) / 1e6);
}
BENCHMARK(BM_OneClient64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SixteenClients1MiB(benchmark::State& state)
{
  SFixture& f = fixture();
  // The longest wait for a reply header in a round, on average: the opens are served one
  // after another.
  double lastFirstByte = 0;
  for (auto _ : state)
  {
    std::vector<SFetch> received(CLIENTS);
    std::vector<std::thread> clients;
    for (int i = 0; i < CLIENTS; ++i)
      clients.emplace_back([&, i] { received[i] = fetch(f.m_iPort, "small" + std::to_string(i) + ".bin"); });
    for (auto& client : clients)
      client.join();
    double last = 0;
    for (const SFetch& result : received)
    {
      if (result.m_uBytes != SMALL_SIZE)
        state.SkipWithError("short transfer");
      last = std::max(last, result.m_fFirstByteSeconds);
    }
    lastFirstByte += last;
  }
  state.counters["last_first_byte_ms"] = benchmark::Counter(lastFirstByte * 1000 / double(state.iterations()));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * CLIENTS * std::int64_t(SMALL_SIZE));
}
BENCHMARK(BM_SixteenClients1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
