/*
 * Turns single words into radio speech, as sample ids or as text, and holds the config readers and
 * the table lookup that chunks share. A chunk picks a word and passes it to say, which takes the
 * sample path or the text path by the request's form. The sound manager resolves the word and the
 * result is appended to the output, so the order of calls is the order of speech. A word that
 * cannot be resolved adds nothing.
 */
#include "mission/PhraseChunk.h"

#include "interfaces/common/CfgReader.h"
#include "mission/GameChat.h"
#include "mission/PhraseChunkTable.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
const SPhraseValue* findNearestValue(const CPhraseValueTable& table, float v)
{
  if (table.empty())
    return nullptr;
  // The negated test also sends a NaN value to the first entry, because comparisons with NaN are
  // false.
  if (!(v > table.front().m_fThreshold))
    return &table.front();
  for (std::size_t i = 0; i < table.size(); ++i)
  {
    const float lo = table[i].m_fThreshold;
    const bool last = i + 1 == table.size();
    // The last entry has no upper neighbour, so v + 1 serves as its upper bound: the distance to
    // that bound is 1, and the entry wins only while v is at most 1 above its threshold. With a
    // last threshold of 200, 200.5 finds it and 202 gives null.
    const float hi = last ? v + 1.0f : table[i + 1].m_fThreshold;
    if (lo <= v && v < hi)
    {
      if (std::fabs(v - lo) > std::fabs(hi - v))
        return last ? nullptr : &table[i + 1];
      return &table[i];
    }
  }
  return nullptr;
}

void readWordList(const CFGREADER& config, const char* key, std::vector<std::string>& words)
{
  for (int i = 0; i < config.GetAllVars(); ++i)
  {
    const CFGVARIABLE* var = config.GetVar(i);
    if (var && std::strcmp(var->name(), key) == 0)
      words.emplace_back(var->text(0));
  }
}

void readValueTable(const CFGREADER& config, const char* key, float scale, CPhraseValueTable& table)
{
  for (int i = 0; i < config.GetAllVars(); ++i)
  {
    const CFGVARIABLE* var = config.GetVar(i);
    if (!var || std::strcmp(var->name(), key) != 0)
      continue;
    SPhraseValue entry;
    entry.m_fThreshold = var->getFloat(0) * scale;
    std::snprintf(entry.m_szWord, sizeof(entry.m_szWord), "%s", var->text(1));
    table.push_back(entry);
  }
}

CPhraseBaseChunk::CPhraseBaseChunk(SoundEngine::ISoundManager* sounds, CGameMission* mission, CGameChat* chat)
  : m_pSounds(sounds)
  , m_pMission(mission)
  , m_pChat(chat)
{
}

void CPhraseBaseChunk::readConfig(const CFGREADER&) {}

void CPhraseBaseChunk::generate(const char* word, SPhraseOutput& out, const SPhraseRequest& request)
{
  say(word, out, request);
}

void CPhraseBaseChunk::say(const std::string& word, SPhraseOutput& out, const SPhraseRequest& request)
{
  if (request.m_bTextForm)
    addText(word.c_str(), out.m_sText);
  else
    addSample(word.c_str(), CPhraseChunkTable::chooseActor(*request.m_pTemplate, *request.m_pSpeaker),
              request.m_pSpeaker->m_iCountry, out.m_Samples);
}

void CPhraseBaseChunk::addSample(const char* word, std::uint16_t actor, std::int32_t country,
                                 std::vector<std::uint16_t>& samples)
{
  if (!word || !*word || !m_pSounds)
    return;
  // The country is part of the lookup key: the word "tank" for country 1 is looked up as "tank1".
  const std::string key = word + std::to_string(country);
  if (const SoundEngine::SRadioSample* sample = m_pSounds->findRadioSample(key.c_str(), actor))
  {
    samples.push_back(sample->m_uId);
    return;
  }
  char text[192];
  std::snprintf(text, sizeof(text), "RADIO SAMPLE NOT FOUD:[%s] ACTOR:[%d]\n", key.c_str(), int(actor));
  reportMiss(text);
}

void CPhraseBaseChunk::addText(const char* word, std::string& text)
{
  if (!word || !*word || !m_pSounds)
    return;
  const char* locale = m_pChat ? m_pChat->getLocaleName() : "";
  if (const char* found = m_pSounds->findRadioText(word, locale))
  {
    // No separator is added, so the spaces between words have to come from the texts themselves.
    text += found;
    return;
  }
  char report[192];
  std::snprintf(report, sizeof(report), "RADIO TEXT NOT FOUD:[%s] LOCALE:[%s]\n", word, locale);
  reportMiss(report);
}

void CPhraseBaseChunk::reportMiss(const char* text) const
{
  if (m_pChat && m_pChat->isRadioDebug())
    reportRadioAssert(text);
}
} // namespace SimulationSystem
