#pragma once
// The radio phrase composer: splits a template's word list, hands each word to the chunk of its
// token (or to the literal-word chunk) and collects speech-sample ids or the display text.
#include "mission/PhraseChunk.h"

#include <map>
#include <memory>

namespace SimulationSystem
{
// A missing radio template, sample or text, reported when radio debugging is on (logged; the
// box never blocks the simulation).
void reportRadioAssert(const char* text);

class CPhraseChunkTable
{
public:
  static constexpr const char* CONFIG_PATH = "LuaScripts/SoundEngine.cfg";
  // A word of a template holds at most this many characters; longer ones are cut.
  static constexpr std::size_t MAX_WORD = 63;

  CPhraseChunkTable(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat,
                    const char* configPath = CONFIG_PATH);
  ~CPhraseChunkTable();
  CPhraseChunkTable(const CPhraseChunkTable&) = delete;
  CPhraseChunkTable& operator=(const CPhraseChunkTable&) = delete;

  bool bindMission();
  // Sample form: the ids into buffer (byteCount 0 when they do not fit), the template's priority.
  void generateText(std::uint8_t* buffer, std::int32_t capacity, std::int32_t& byteCount, std::int32_t& priority,
                    const char* name, const SRadioSpeakerInfo& speaker, const SRadioSpeakerInfo& recipient,
                    const std::array<double, 4>* vector, const SUVarValues* variables);
  // Text form, in the world's locale.
  void generateText(std::string& text, const char* name, const SRadioSpeakerInfo& speaker,
                    const SRadioSpeakerInfo& recipient, const std::array<double, 4>* vector,
                    const SUVarValues* variables);
  void expandWord(const char* word, SPhraseOutput& out, const SPhraseRequest& request);

  static void tidyText(std::string& text);
  static std::uint16_t chooseActor(const SoundEngine::SRadioTemplate& record, const SRadioSpeakerInfo& speaker);
  // The words of a word list: split at blanks, tabs and the end, empty ones skipped, each cut to
  // MAX_WORD characters.
  static std::vector<std::string> splitWords(const char* list);

  CGameMission* getMission() const { return m_pMission; }
  std::size_t getChunkCount() const { return m_Chunks.size(); }
  CPhraseBaseChunk* findChunk(const std::string& token) const;

private:
  void addChunk(std::unique_ptr<CPhraseBaseChunk> chunk);
  void expandAll(const SPhraseRequest& request, SPhraseOutput& out);

  SoundEngine::ISoundManager* m_pSounds = nullptr;
  CGameMission* m_pMission = nullptr;
  CGameChat* m_pChat = nullptr;
  std::unique_ptr<CFGREADER> m_Config;
  std::map<std::string, std::unique_ptr<CPhraseBaseChunk>> m_Chunks;
};
} // namespace SimulationSystem
