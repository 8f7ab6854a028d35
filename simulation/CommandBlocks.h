#pragma once
// Parameter blocks of the simulation thread's command word, byte for byte as the controller
// fills them (little-endian, no padding).
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
// Command 8, server start.
struct SServerBlock
{
  std::int32_t m_iTcpPort;
  // Passed on to the server start as an unsigned 16-bit value.
  std::int32_t m_iMaxClients;
  char m_sListenAddress[128];
  char m_sPassword[128];
  // The controller's own copy of the rotation entry; the simulation does not read it.
  char m_sMissionFile[256];
  char m_sServerName[256];
};

// Command 1, load mission; the thread keeps the last accepted one.
struct SMissionRecord
{
  char m_sMissionPath[256];
  // Used by modes 2 and 3 (track playback).
  char m_sTrackPath[256];
  // 1 mission; 2 and 3 track playback (3 also writes a camera track).
  std::int32_t m_iMode;
  std::int32_t m_iNetMode;
  std::uint8_t m_uDogfight;
  std::uint8_t m_Reserved1[3];
  // Megabytes.
  std::int32_t m_iTrackSizeLimit;
  std::uint8_t m_uCameraOptions;
  std::uint8_t m_Reserved2[3];
  std::uint32_t m_uMissionCrc;
};

// Command 14, connect; the thread keeps the last one.
struct SConnectRecord
{
  // "address:port"; empty connects to localhost port 28000.
  char m_sServerAddress[128];
  char m_sPassword[128];
  char m_sLocalAddress[128];
  char m_sServerName[128];
};

static_assert(sizeof(SServerBlock) == 776 && offsetof(SServerBlock, m_sListenAddress) == 8 &&
              offsetof(SServerBlock, m_sPassword) == 136 && offsetof(SServerBlock, m_sMissionFile) == 264 &&
              offsetof(SServerBlock, m_sServerName) == 520);
static_assert(sizeof(SMissionRecord) == 536 && offsetof(SMissionRecord, m_iMode) == 512 &&
              offsetof(SMissionRecord, m_iNetMode) == 516 && offsetof(SMissionRecord, m_uDogfight) == 520 &&
              offsetof(SMissionRecord, m_iTrackSizeLimit) == 524 && offsetof(SMissionRecord, m_uCameraOptions) == 528 &&
              offsetof(SMissionRecord, m_uMissionCrc) == 532);
static_assert(sizeof(SConnectRecord) == 512 && offsetof(SConnectRecord, m_sPassword) == 128 &&
              offsetof(SConnectRecord, m_sLocalAddress) == 256 && offsetof(SConnectRecord, m_sServerName) == 384);
} // namespace SimulationSystem
