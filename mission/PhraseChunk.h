#pragma once
// A chunk of a radio phrase: the words that one template word stands for, said as speech samples
// (sample form) or as texts (text form). The base chunk says the word it is given.
#include "interfaces/sound/SoundManager.h"
#include "mission/RadioSpeaker.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CFGREADER;
struct SUVarValues;

namespace SimulationSystem
{
class CGameChat;
class CGameMission;

// What one phrase is composed from.
struct SPhraseRequest
{
  const SoundEngine::SRadioTemplate* m_pTemplate = nullptr;
  const SRadioSpeakerInfo* m_pSpeaker = nullptr;
  const SRadioSpeakerInfo* m_pRecipient = nullptr;
  const std::array<double, 4>* m_pVector = nullptr;
  bool m_bTextForm = false;
  const SUVarValues* m_pVariables = nullptr;
};

// Where a chunk's words go.
struct SPhraseOutput
{
  std::vector<std::uint16_t>& m_Samples;
  std::string& m_sText;
};

// A threshold and the word said for values near it; tables list thresholds ascending.
struct SPhraseValue
{
  float m_fThreshold = 0.0f;
  char m_szWord[32] = {};
};
using CPhraseValueTable = std::vector<SPhraseValue>;

// The entry nearest v (a tie takes the lower), the first one for v at or below the first
// threshold, or null when v lies more than 1 past the last one.
const SPhraseValue* findNearestValue(const CPhraseValueTable& table, float v);
// Fills a word list (first values) or a value table (number × scale, word) from the variables
// named exactly key.
void readWordList(const CFGREADER& config, const char* key, std::vector<std::string>& words);
void readValueTable(const CFGREADER& config, const char* key, float scale, CPhraseValueTable& table);

class CPhraseBaseChunk
{
public:
  CPhraseBaseChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat);
  virtual ~CPhraseBaseChunk() = default;
  virtual void readConfig(const CFGREADER& config);
  virtual const char* getToken() const { return "$CHUNK"; }
  virtual void generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request);
  virtual void addSample(const char* word, std::uint16_t actor, std::int32_t country,
                         std::vector<std::uint16_t>& samples);
  virtual void addText(const char* word, std::string& text);
  virtual void setMission(CGameMission* mission) { m_pMission = mission; }

protected:
  // Says one word in the request's form and the speaker's voice.
  void say(const std::string& word, SPhraseOutput& out, const SPhraseRequest& request);
  bool hasSpeaker(const SPhraseRequest& request) const { return request.m_pSpeaker->m_iID != -1; }
  void reportMiss(const char* text) const;

  SoundEngine::ISoundManager* m_pSounds = nullptr;
  CGameMission* m_pMission = nullptr;
  CGameChat* m_pChat = nullptr;
};
} // namespace SimulationSystem
