#pragma once
// The replay of the recorded mission object: it passes the recorded mission messages on to the
// controller, keeps the mission's sound commands, and follows the recorded time of day.
#include "base/QuickVectorMap.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "objects/Simulated.h"

namespace SoundEngine
{
class ISoundObject;
}

namespace SimulationSystem
{
class CMissionTracker;

struct STrackCommand
{
  float m_fValue = 0.0f;
  float m_fPrevValue = 0.0f;
  std::uint16_t m_uFlags = 0;
};

class CTrackMission : public CSimulated
{
public:
  // The out-queue message that names the recorded player's coalition.
  static constexpr std::int32_t OUT_TRACK_COALITION = 44;
  static constexpr std::int32_t SOUND_BASE = 5000;
  // Commands of the viewpoint's height above ground and of the water under it.
  static constexpr std::int32_t COMMAND_HEIGHT = 5013;
  static constexpr std::int32_t COMMAND_WATER = 5015;
  static constexpr std::int32_t COMMAND_HEIGHT_TOO = 5017;

  CTrackMission(std::int32_t gid, IObjectWorld* world);
  ~CTrackMission() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void update(double dt) override;
  virtual void updateCommands();
  virtual void updateSoundVars();
  virtual void dispatchSoundEvents(std::int32_t base);

  void setTracker(CMissionTracker* tracker) { m_pTracker = tracker; }
  // A known id keeps its flag word; its value moves to the previous value.
  void setCommand(std::int32_t id, float value, std::uint16_t flags);
  // False when the id is not stored.
  bool getCommand(std::int32_t id, float& value) const;
  std::int32_t getUpdateCount() const override { return m_iUpdates; }

private:
  void announceCoalition();
  void followTimeOfDay(float dt);
  void followSky();

  CMissionTracker* m_pTracker = nullptr;
  SoundEngine::ISoundObject* m_pSound = nullptr;
  CQuickVectorMap<std::int32_t, STrackCommand, 3, 16, nullptr> m_Commands;
  SStructMessageList m_Messages;
  std::int32_t m_iUpdates = 0;
};
} // namespace SimulationSystem
