#pragma once
// The tracker of the mission object: messages the mission posts for recording, the damage of the
// mission's statics, ground images, forest tree bends, the mission's sound commands and the
// landscape time of day.
#include "interfaces/common/AsyncMessageQueue.h"
#include "recording/tracks/ObjectTracker.h"
#include "recording/tracks/PhysicsTracker.h"

#include <map>
#include <set>
#include <utility>

namespace MissionManagerSpace
{
class MissionManager;
}

namespace SimulationSystem
{
class CGameMission;

struct SMissionInit : STrackerInit
{
  std::uint16_t m_uLocalCountry = 0xFFFF;

  void write(CMemStream& stream) const override;
  bool read(CTrackReader& stream) override;
};

struct STreeRotationChange
{
  std::uint32_t m_uBlock = 0;
  std::uint32_t m_uAngle = 0;
  std::uint32_t m_uIndex = 0;
};

class CMissionTracker : public CObjectTracker, public CAsyncMessageQueue
{
public:
  enum : std::uint8_t
  {
    MISSION_MESSAGES = 0x01,
    MISSION_DAMAGE_MAP = 0x02,
    MISSION_DAMAGE_SCAN = 0x04,
    MISSION_IMAGES_ADDED = 0x08,
    MISSION_IMAGES_REMOVED = 0x10,
    MISSION_TREES = 0x20,
  };
  static constexpr std::int32_t COMMAND_PERIOD = 50;
  static constexpr int SCAN_KINDS[3] = {1, 5, 9};

  CMissionTracker(CRecorder* recorder, std::int32_t id) : CObjectTracker(recorder, id) {}
  ~CMissionTracker() override;

  std::int32_t writeState(CMemStream& stream) override;
  bool readState(CTrackReader& stream) override;
  void sampleChannel(std::int8_t key, CQuickVector<std::int32_t>& values) override;
  void applyChannel(std::int8_t key, const CQuickVector<std::int32_t>& values) override;
  void captureInit() override;
  void addChannels() override { addChannel(0, 2, COMMAND_PERIOD); }
  bool init(CTrackReader* stream) override;
  void release() override;
  STrackerInit* getInitRecord() override { return &m_Init; }

  // The landscape time of the last state block, then -1 until the next one.
  float takeLandscapeTime();
  const CQuickVector<STrackArgument>& getCommandList() const { return m_Commands; }
  std::int32_t getStateCount() const { return m_iStates; }
  const SMissionInit& getInit() const { return m_Init; }

private:
  MissionManagerSpace::MissionManager* getManager() const;
  void writeMessages(CMemStream& stream, const SStructMessageList& messages);
  void writeDamageScans(CMemStream& stream);
  void collectTreeChanges();
  bool readMessages(CTrackReader& stream);
  bool readDamageMap(CTrackReader& stream);
  bool readDamageScans(CTrackReader& stream);
  bool readImagesAdded(CTrackReader& stream);
  bool readImagesRemoved(CTrackReader& stream);
  bool readTrees(CTrackReader& stream);

  SMissionInit m_Init;
  CGameMission* m_pMission = nullptr;
  std::int32_t m_iStates = 0;
  // -1 while no time of day is pending.
  float m_fLandscapeTime = -1.0f;
  CQuickVector<STreeRotationChange> m_TreeChanges;
  std::map<std::uint32_t, std::vector<std::uint32_t>> m_TreeCopies;
  CQuickVector<STrackArgument> m_Commands;
};
} // namespace SimulationSystem
