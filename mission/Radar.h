#pragma once
// The coarse radar picture of every aircraft, ship and submarine that the mission's owner sends
// once a second on channel 32, and the tracks a receiver keeps of it: the clock offset to the
// sender and the update interval are estimated, and each track is extrapolated between pictures.
#include "base/QuickVector.h"
#include "objects/WorldState.h"

#include <cstdint>
#include <map>
#include <memory>

class CNetPacket;

namespace SimulationSystem
{
class CGameMission;
class CPhysicsBody;
class CRadar;
class IMissionHost;

struct SRadarTrack
{
  // Local step of the last sample (0 before the first) and the sample before's sender step.
  std::int32_t m_iLastArrival = 0;
  std::int32_t m_iPrevSenderStep = 0;
  // Local step − sender step, and the steps between samples.
  float m_fOffset = 0.0f;
  float m_fInterval = 50.0f;
  std::int32_t m_iOffsetCount = 0;
  std::int32_t m_iDistantId = -1;
  std::uint8_t m_bDistantLooked = 0;
  std::int32_t m_iSenderStep = 0;
  // Canopy in the low nibble, window in the high one.
  std::uint8_t m_State = 0;
  CRadar* m_pRadar = nullptr;
  std::int32_t m_iCraftId = -1;
  Vec3d m_Position{};
  Vec3d m_Received{};
  Vec3d m_PrevPosition{};
  Vec3f m_Velocity{};
  Vec3f m_PrevVelocity{};
  Vec3f m_Acceleration{};
  Quatf m_Orientation{};
  Quatf m_PrevOrientation{};
  Quatf m_ReceivedOrientation{};
  std::uint8_t m_bHasSample = 0;
};

class CRadar
{
public:
  static constexpr std::int32_t PICTURE_PERIOD = 50;
  static constexpr int RECORDS_PER_PACKET = 2;
  // Craft id, x, y in half metres, z, three velocity bytes, four orientation bytes, state.
  static constexpr std::int32_t RECORD_BYTES = 4 + 4 + 2 + 4 + 3 + 4 + 1;
  static constexpr std::int32_t SILENT_STEPS = 400;
  static constexpr const char* DISTANT_KEY = "DistantLOD";

  CRadar(CGameMission& mission, IMissionHost* host);
  ~CRadar();
  CRadar(const CRadar&) = delete;
  CRadar& operator=(const CRadar&) = delete;

  // Owner side: one record per network-active controlled craft of the bodies, two a packet.
  void sendPicture(const CQuickVector<CPhysicsBody*>& bodies);
  // Channel 32: a picture newer than the last one accepted.
  bool onRadarPacket(CNetPacket* packet);
  // Each step: the display of every track; tracks silent too long go.
  void extrapolateTracks();
  // Every track goes, its distant object marked for removal.
  void clearTracks();
  const SRadarTrack* findTrack(std::int32_t craftId) const;
  std::int32_t getCounter() const { return m_iCounter; }
  std::size_t getTrackCount() const { return m_Tracks.size(); }
  using CTrackMap = std::map<std::int32_t, std::unique_ptr<SRadarTrack>>;
  const CTrackMap& getTracks() const { return m_Tracks; }

  // The wire forms of a velocity component and an orientation component, and back.
  static std::int8_t packVelocity(float v);
  static std::int8_t packOrientation(float q);
  static std::int16_t packAltitude(double y);
  static float unpackVelocity(std::int8_t packed) { return float(packed) * 2.0f; }
  static float unpackOrientation(std::int8_t packed) { return float(packed) * 0.007874016f; }

private:
  SRadarTrack& trackOf(std::int32_t craftId);
  void updateTrack(SRadarTrack& track);
  void findDistantObject(SRadarTrack& track);
  void dropTrack(const SRadarTrack& track);
  void writeRecord(CNetPacket& packet, const CPhysicsBody& craft, SRadarTrack& track);
  bool readRecord(CNetPacket& packet, std::int32_t senderStep);
  void openPacket(CNetPacket& packet);
  std::int32_t now() const;

  CGameMission& m_Mission;
  IMissionHost* m_pHost;
  CTrackMap m_Tracks;
  std::int32_t m_iCounter = 0;
};
} // namespace SimulationSystem
