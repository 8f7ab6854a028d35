/*
 * Writes the input to a scratch file and plays it through two kinds of recorder factory in turn,
 * each with its own fresh world.
 */
#include "fuzz/ReadTrack.h"
#include "fuzz/ReplayWorld.h"

#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackWorld.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace
{
using namespace SimulationSystem;

constexpr int MAX_TICKS = 4096;

template <class Factory>
int play(const std::string& path)
{
  // Declared before the factory, which is given its address, so that it is destroyed after it.
  CReplayWorld world;
  Factory factory(&world);
  if (!factory.open(path.c_str(), true))
    return -1;
  int ticks = 0;
  while (ticks < MAX_TICKS && factory.tick())
    ++ticks;
  // A rewind and the first tick again, as a seek back does.
  factory.rewind();
  factory.tick();
  factory.close();
  return ticks;
}
} // namespace

int playTrackBytes(const std::uint8_t* data, std::size_t size)
{
  // The process id keeps parallel runs from overwriting one another's file.
  const std::string path = "/tmp/kalvex_track_fuzz_" + std::to_string(getpid()) + ".trk";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return -1;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  play<CRecorderFactoryCameras>(path);
  const int ticks = play<CRecorderFactorySim>(path);
  std::remove(path.c_str());
  return ticks;
}
