#pragma once
// The load of the hub benchmark, shared by the benchmark and its client processes: every client
// owns 20 objects that send a 40-byte position (mode 2) at 50 Hz and a 200-byte state (mode 3)
// at 1 Hz. Each position carries the sender's monotonic clock stamp.
#include <cstddef>
#include <cstdint>

namespace NetBenchLoad
{
constexpr int OBJECTS = 20;
// Joining and activating may take this long: a hub run under an instrumenting tool answers slowly.
// Only the setup waits so; the measurement does not.
constexpr int SETUP_BOUND_MS = 120000;
constexpr int TICK_MS = 20;
constexpr std::size_t POSITION_BYTES = 40;
constexpr std::size_t STATE_BYTES = 200;

// Latency histogram: 1 us buckets below 20 ms, then 1 ms buckets up to 10 s.
constexpr std::size_t FINE_BUCKETS = 20000;
constexpr std::size_t COARSE_BUCKETS = 10000;
constexpr std::size_t BUCKETS = FINE_BUCKETS + COARSE_BUCKETS;

inline std::size_t bucketOf(std::int64_t latencyNs)
{
  std::int64_t us = latencyNs < 0 ? 0 : latencyNs / 1000;
  if (us < std::int64_t(FINE_BUCKETS))
    return std::size_t(us);
  std::int64_t ms = us / 1000;
  return FINE_BUCKETS + std::size_t(ms < std::int64_t(COARSE_BUCKETS) ? ms : COARSE_BUCKETS - 1);
}

inline double bucketMs(std::size_t bucket)
{
  return bucket < FINE_BUCKETS ? double(bucket) * 1e-3 : double(bucket - FINE_BUCKETS);
}

// What a client process reports on its standard output when its run is over.
struct SReport
{
  std::uint64_t m_uPositionsSent = 0;
  std::uint64_t m_uPositionsReceived = 0;
  std::uint64_t m_uClients = 0;
  std::uint64_t m_Histogram[BUCKETS] = {};
};
} // namespace NetBenchLoad
