/*
 * Builds a radio phrase from a named template. The constructor fills a map from token to chunk,
 * each chunk reading its words from the shared config. Both generateText forms first make sure a
 * mission is bound, then find the template, split its word list and let expandWord pass every word
 * to a chunk, which appends to the shared output in template order. The sample form copies the
 * collected ids to the caller's buffer, while the text form tidies spaces and commas at the end.
 */
#include "mission/PhraseChunkTable.h"

#include "interfaces/common/CfgReader.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "mission/PhraseChunks.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace SimulationSystem
{
void reportRadioAssert(const char* text)
{
  MessageBox(text, "Radio debug ASSERT", MB_OK);
}

CPhraseChunkTable::CPhraseChunkTable(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat,
                                     const char* configPath)
  : m_pSounds(sounds)
  , m_pMission(mission)
  , m_pChat(chat)
  , m_Config(std::make_unique<CFGREADER>(configPath, true, false))
{
  addChunk(std::make_unique<CPhraseBaseChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseAltChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseDistanceChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseDirectionChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseAbsDirectionChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseCompasDirectionChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseDirectionHeightChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseWindChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseMyIdChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseAMyIdChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseMySubIdChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseAMySubIdChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseRecipientIdChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseRecipientNumIdChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseARecipientIdChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseMapChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseSubAbsDirectionChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseSubDirectionClockChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseSubTDistanceChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseTGTChunk>(sounds, mission, chat));
  addChunk(std::make_unique<CPhraseCoordsChunk>(sounds, mission, chat));
  for (const char* name : {"road", "speed", "angleNum", "direction", "interval", "ammo", "formation", "ammotype",
                           "ammoleft"})
    addChunk(std::make_unique<CPhraseArgChunk>(sounds, mission, chat, name));
}

CPhraseChunkTable::~CPhraseChunkTable() = default;

void CPhraseChunkTable::addChunk(std::unique_ptr<CPhraseBaseChunk> chunk)
{
  // Called on the finished chunk because readConfig and getToken are virtual: from the base
  // constructor they would not reach the subclass.
  chunk->readConfig(*m_Config);
  std::string token = chunk->getToken();
  // emplace keeps an entry that is already present, so of two chunks with the same token the first
  // one added stays and the second is destroyed.
  m_Chunks.emplace(std::move(token), std::move(chunk));
}

CPhraseBaseChunk* CPhraseChunkTable::findChunk(const std::string& token) const
{
  auto found = m_Chunks.find(token);
  return found == m_Chunks.end() ? nullptr : found->second.get();
}

// Finds the mission late, through the chat's world, when none was given at construction. The
// chunks hold their own mission pointer, so a newly found one is handed to all of them. Once set
// it is not looked up again, and while it is missing both generateText forms produce nothing.
bool CPhraseChunkTable::bindMission()
{
  if (m_pMission)
    return true;
  IMissionHost* host = m_pChat ? dynamic_cast<IMissionHost*>(m_pChat->getWorld()) : nullptr;
  CGameMission* mission = host ? host->getMission() : nullptr;
  if (!mission)
    return false;
  m_pMission = mission;
  for (auto& [token, chunk] : m_Chunks)
    chunk->setMission(mission);
  return true;
}

std::vector<std::string> CPhraseChunkTable::splitWords(const char* list)
{
  std::vector<std::string> words;
  std::string word;
  for (const char* c = list;; ++c)
  {
    // The terminator is treated as a separator too, so the last word is stored before the loop
    // ends.
    if (*c == '\0' || *c == '\t' || *c == ' ')
    {
      if (!word.empty())
        words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before it collects the next
      // word.
      word.clear();
      if (*c == '\0')
        break;
    }
    else if (word.size() < MAX_WORD)
      word += *c;
  }
  return words;
}

void CPhraseChunkTable::expandAll(const SPhraseRequest& request, SPhraseOutput& out)
{
  const std::size_t size = sizeof(request.m_pTemplate->m_szWords);
  // The length is bounded by the array size, so a word list that fills the whole array without a
  // terminator is not read past its end.
  const std::string list(request.m_pTemplate->m_szWords, strnlen(request.m_pTemplate->m_szWords, size));
  for (const std::string& word : splitWords(list.c_str()))
    expandWord(word.c_str(), out, request);
}

void CPhraseChunkTable::generateText(std::uint8_t* buffer, std::int32_t capacity, std::int32_t& byteCount,
                                     std::int32_t& priority, const char* name, const SRadioSpeakerInfo& speaker,
                                     const SRadioSpeakerInfo& recipient, const std::array<double, 4>* vector,
                                     const SUVarValues* variables)
{
  if (buffer && capacity > 0)
    buffer[0] = 0;
  byteCount = 0;
  if (!m_pSounds || !bindMission())
    return;
  const SoundEngine::SRadioTemplate* record = m_pSounds->findRadioTemplate(name, speaker.m_iCountry);
  if (!record)
  {
    if (m_pChat && m_pChat->isRadioDebug())
    {
      char text[256];
      std::snprintf(text, sizeof(text), "RADIO: generateText() Template %s (%d) NOT FOUND\n", name,
                    int(speaker.m_iCountry));
      reportRadioAssert(text);
    }
    return;
  }
  // Set as soon as the template is found, so the caller gets a priority even when the ids do not
  // fit the buffer. On the earlier returns it keeps the caller's value.
  priority = record->m_uPriority;
  std::vector<std::uint16_t> samples;
  std::string unused;
  SPhraseOutput out{samples, unused};
  expandAll({record, &speaker, &recipient, vector, false, variables}, out);
  // Each id takes two bytes: three samples need 6, so a capacity of 5 copies nothing and leaves
  // byteCount at 0. A phrase is never cut short.
  const std::size_t n = samples.size() * 2;
  if (!buffer || n > std::size_t(capacity))
    return;
  if (n != 0)
    std::memcpy(buffer, samples.data(), n);
  byteCount = std::int32_t(n);
}

void CPhraseChunkTable::generateText(std::string& text, const char* name, const SRadioSpeakerInfo& speaker,
                                     const SRadioSpeakerInfo& recipient, const std::array<double, 4>* vector,
                                     const SUVarValues* variables)
{
  text.clear();
  if (!m_pSounds || !bindMission())
    return;
  const char* locale = m_pChat ? m_pChat->getLocaleName() : "";
  const SoundEngine::SRadioTemplate* record = m_pSounds->findRadioTextTemplate(name, locale);
  if (!record)
  {
    if (m_pChat && m_pChat->isRadioDebug())
    {
      char report[256];
      std::snprintf(report, sizeof(report), "RADIO: generateText() Template %s (%s) NOT FOUND\n", name, locale);
      reportRadioAssert(report);
    }
    return;
  }
  std::vector<std::uint16_t> unused;
  SPhraseOutput out{unused, text};
  expandAll({record, &speaker, &recipient, vector, true, variables}, out);
  tidyText(text);
}

void CPhraseChunkTable::expandWord(const char* word, SPhraseOutput& out, const SPhraseRequest& request)
{
  // A word without a chunk of its own falls back to the base chunk, which says it literally. That
  // includes a word that looks like a token but was not registered.
  CPhraseBaseChunk* chunk = findChunk(word);
  if (!chunk)
    chunk = findChunk("$CHUNK");
  if (chunk)
    chunk->generate(word, out, request);
}

// Drops leading spaces, shrinks runs of spaces to one, removes spaces before a comma and merges
// commas separated only by spaces. "Tank  , , go" becomes "Tank, go": the second comma removes the
// space before it, meets the first comma and is skipped. One trailing space can remain.
void CPhraseChunkTable::tidyText(std::string& text)
{
  std::string out;
  out.reserve(text.size());
  std::size_t i = text.find_first_not_of(' ');
  for (; i != std::string::npos && i < text.size(); ++i)
  {
    const char c = text[i];
    if (c == ' ' && !out.empty() && out.back() == ' ')
      continue;
    if (c == ',')
    {
      while (!out.empty() && out.back() == ' ')
        out.pop_back();
      if (!out.empty() && out.back() == ',')
        continue;
    }
    out += c;
  }
  text = std::move(out);
}

std::uint16_t CPhraseChunkTable::chooseActor(const SoundEngine::SRadioTemplate& record,
                                             const SRadioSpeakerInfo& speaker)
{
  if (speaker.m_iID == -1)
    return 0;
  const std::size_t first = speaker.m_bAltVoice ? SoundEngine::SRadioTemplate::ALT_ACTORS : 0;
  const std::uint16_t* list = record.m_Actors + first;
  // The actor list ends at the first zero or at the end of the array, and an empty list gives
  // actor 0.
  std::size_t count = 0;
  while (first + count < std::size(record.m_Actors) && list[count] != 0)
    ++count;
  if (count == 0)
    return 0;
  // The choice depends only on the speaker and the list, so a speaker keeps the same voice from
  // phrase to phrase. Call number 2, object id 7 and name hash 9 add up to 18, which with 4 actors
  // picks index 2.
  const std::uint32_t i =
    (std::uint32_t(speaker.m_uCallNumber) + std::uint32_t(speaker.m_iObjectID) + speaker.m_uNameHash) % count;
  return i < 16 ? list[i] : 0;
}
} // namespace SimulationSystem
