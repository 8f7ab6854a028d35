#pragma once
// Composed radio phrases waiting to be played, one sample at a time, through the mission object.
#include "mission/RadioSpeaker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CPhrasePlayer
{
public:
  virtual ~CPhrasePlayer() = default;
  virtual void showPhraseText(const SRadioSpeakerInfo& speaker, const char* text) = 0;
  virtual void playPhraseSample(std::uint16_t sample, std::int32_t kind, const SRadioSpeakerInfo& speaker) = 0;
  virtual void beginPhrase(std::int32_t kind, const SRadioSpeakerInfo& speaker) = 0;
  virtual void endPhrase() = 0;
};

struct SPhraseEntry
{
  std::string m_sText;
  std::string m_sTemplate;
  std::vector<std::uint16_t> m_Samples;
  std::uint16_t m_uSize = 0; // bytes
  SRadioSpeakerInfo m_Speaker;
  std::int8_t m_iPriority = 0;
  std::int16_t m_iOffset = -2; // byte offset of the sample playing; -2 before the start
  float m_fTimer = 0.0f;       // seconds left of the sample playing
  std::int32_t m_iKind = 3;    // 1 the listener speaks, 2 a body on the listener, 3 anyone else
  CPhrasePlayer* m_pPlayer = nullptr;

  bool isPlaying() const;
  bool isFinished() const;
};

class CPhraseQueue
{
public:
  static constexpr std::int32_t GAP_UPDATES = 5;
  // The longest a sample plays without an end report.
  static constexpr float SAMPLE_TIMEOUT = 5.0f;

  void setPlayer(CPhrasePlayer* player) { m_pPlayer = player; }
  void setCapacity(std::int32_t capacity) { m_iCapacity = capacity; }
  std::int32_t getCapacity() const { return m_iCapacity; }
  void addPhrase(std::int32_t kind, const std::uint16_t* samples, std::uint16_t byteCount, const char* text,
                 const SRadioSpeakerInfo& speaker, std::int8_t priority, const char* templateName);
  void update(float step);
  void purgeOthers();
  void onSampleFinished();
  const std::vector<std::unique_ptr<SPhraseEntry>>& getEntries() const { return m_Entries; }

private:
  void stepEntry(SPhraseEntry& entry, float step);

  CPhrasePlayer* m_pPlayer = nullptr;
  std::vector<std::unique_ptr<SPhraseEntry>> m_Entries;
  std::int32_t m_iCapacity = 4;
  std::int32_t m_iGapReset = GAP_UPDATES;
  std::int32_t m_iGap = GAP_UPDATES;
};
} // namespace SimulationSystem
