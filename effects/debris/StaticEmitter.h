#pragma once
// A fixed effect source (fire, smoke column, dust blow, water spray) that clients draw from an
// effect file: the server keeps its phase, which runs from a start to an end value over a
// duration, once or in a loop, its start and stop by mission command, its removal after a run
// and its two sound variables. The phase and the run's state travel after the placement block.
#include "objects/StaticBody.h"

#include <cstdint>

namespace SimulationSystem
{
class CStaticEmitter : public CStaticBody
{
public:
  static constexpr std::int32_t INTENSITY_COMMAND = 5397;
  static constexpr std::int32_t SOUND_COMMAND = 5398;
  static constexpr std::uint16_t INTENSITY_FLAGS = 256;
  static constexpr std::int32_t EFFECT_COMMAND = 48;
  static constexpr std::int32_t PHASE_ARGUMENT = 0;
  // A restart shows the clients the other of these two intensities.
  static constexpr float FIRST_INTENSITY = 1.0f;
  static constexpr float RESTART_INTENSITY = 0.75f;
  // Shorter durations freeze the phase.
  static constexpr float MIN_DURATION = 0.0001f;
  // Phase, duration, destroy pause, range start and end; loop, destroy-at-end and running.
  static constexpr int STATE_SIZE = 5 * 4 + 3;

  CStaticEmitter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void initSound() override;
  void prepareSoundArguments(float step) override;
  // A replica runs the phase itself between the owner's packets.
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;

  void setRunning(bool running);
  void setDestroyAtEnd(bool destroy);
  void setDuration(float seconds);

  float getPhase() const { return m_fPhase; }
  float getDuration() const { return m_fDuration; }
  float getRangeStart() const { return m_fRangeStart; }
  float getRangeEnd() const { return m_fRangeEnd; }
  float getIntensity() const { return m_fIntensity; }
  float getSoundLevel() const { return m_fSoundLevel; }
  float getDestroyPause() const { return m_fDestroyPause; }
  bool isRunning() const { return m_bRunning; }
  bool isLooping() const { return m_bLoop; }
  bool isDestroying() const { return m_bDestroying; }
  bool getDestroyAtEnd() const { return m_bDestroyAtEnd; }

private:
  // An effect file (".epl" or ".EPL") as the first visual image becomes the body's only image.
  void useEffectImage();
  void stepPhase(float step);
  void start();
  void stop();
  // The phase shown while stopped: "StoppedPhase" when set, else the given value.
  float stoppedPhaseOr(float value) const { return m_fStoppedPhase >= 0.0f ? m_fStoppedPhase : value; }
  void chooseRange(CFGREADER& config);

  float m_fDuration = 1.0f;
  float m_fPhase = 0.0f;
  float m_fRangeStart = 0.0f;
  float m_fRangeEnd = 1.0f;
  bool m_bLoop = false;
  float m_fDestroyPause = 0.5f;
  bool m_bDestroyAtEnd = true;
  bool m_bDestroying = false;
  bool m_bRunning = true;
  float m_fIntensity = 0.75f;
  bool m_bRestartToggle = false;
  float m_fSoundStrength = 0.0f;
  float m_fSoundTime = 1.0f;
  float m_fSoundLeft = 0.0f;
  float m_fSoundLevel = 0.0f;
  float m_fStoppedPhase = -1.0f;
};
} // namespace SimulationSystem
