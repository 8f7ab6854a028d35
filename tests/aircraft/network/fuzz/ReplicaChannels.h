#pragma once
// A world on a scratch copy of the data tree with the server's class table, holding network
// images (of peer 5) of bundled objects of one family: bytes go to one of their channels as a
// peer's packet, then the world steps. The path every input of the channel fuzzers and of their
// corpus replays takes.
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ScratchData.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

class CReplicaChannels
{
public:
  enum EFamily
  {
    FAMILY_AIRCRAFT, // a fighter with guns, a bomber with turrets and crew, a twin
    FAMILY_CREW,     // a pilot, a gunner and a parachute canopy
    FAMILY_TURRET,   // an aircraft's dorsal turret and a ground emplacement
  };
  static constexpr std::int32_t OWNER = 5;

  explicit CReplicaChannels(EFamily family);
  ~CReplicaChannels();
  CReplicaChannels(const CReplicaChannels&) = delete;
  CReplicaChannels& operator=(const CReplicaChannels&) = delete;

  std::size_t imageCount() const { return m_Images.size(); }
  // Byte 0 picks the image (its top bit: the packet comes from another peer, 6), byte 1 the
  // channel; the rest is the packet. Whether a handler took it.
  bool read(const std::uint8_t* data, std::size_t size);

private:
  std::filesystem::path m_Old;
  TestSupport::CScratchData m_Data;
  TestSupport::TLoadedWorld<SimulationSystem::CSimulationThread> m_World{nullptr, false, true};
  std::vector<std::int32_t> m_Images;
};
