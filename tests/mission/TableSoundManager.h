/*
 * Answers sound lookups from tables that a test fills beforehand, so radio code can run without
 * real sound data. The add methods store entries by name or key, and the find methods return
 * pointers into those same maps, or null for an unknown name. Some lookups also leave a trace of
 * what was asked, which a test can compare afterwards.
 */
#pragma once
// A sound manager that holds radio templates, samples and texts in tables, and records the keys
// it was asked for: the radio tests and the composition benchmark use it.
#include "interfaces/sound/SoundManager.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CTableSoundManager : public SoundEngine::CFakeSoundManager
{
public:
  // A template of both forms; the actor lists are given whole (0 ends each).
  void addTemplate(const std::string& name, const char* words, std::uint8_t priority = 0,
                   std::vector<std::uint16_t> actors = {}, std::vector<std::uint16_t> altActors = {})
  {
    SoundEngine::SRadioTemplate& record = m_Templates[name];
    // Clearing first keeps actors of an earlier template with the same name from surviving when
    // the new lists are shorter.
    record = {};
    record.m_uPriority = priority;
    std::snprintf(record.m_szWords, sizeof(record.m_szWords), "%s", words);
    // At most 16 actors and 8 alternatives are copied and the rest are dropped. Three actors fill
    // entries 0 to 2, and the cleared entry 3 ends the list.
    for (std::size_t i = 0; i < actors.size() && i < 16; ++i)
      record.m_Actors[i] = actors[i];
    for (std::size_t i = 0; i < altActors.size() && i < 8; ++i)
      record.m_Actors[SoundEngine::SRadioTemplate::ALT_ACTORS + i] = altActors[i];
  }
  void addSample(const std::string& key, std::uint16_t id) { m_Samples[key].m_uId = id; }
  void addText(const std::string& key, const std::string& text) { m_Texts[key] = text; }

  const SoundEngine::SRadioTemplate* findRadioTextTemplate(const char* name, const char* locale) override
  {
    // The locale is only recorded; it does not affect which template is found.
    m_sLastLocale = locale;
    auto found = m_Templates.find(name);
    return found == m_Templates.end() ? nullptr : &found->second;
  }
  const SoundEngine::SRadioTemplate* findRadioTemplate(const char* name, std::int32_t) override
  {
    auto found = m_Templates.find(name);
    return found == m_Templates.end() ? nullptr : &found->second;
  }
  const SoundEngine::SRadioSample* findRadioSample(const char* key, std::uint16_t actor) override
  {
    // Recorded before the lookup, so asks for missing samples are listed as well.
    m_SampleAsks.emplace_back(key, actor);
    auto found = m_Samples.find(key);
    return found == m_Samples.end() ? nullptr : &found->second;
  }
  const char* findRadioText(const char* key, const char*) override
  {
    auto found = m_Texts.find(key);
    // The pointer refers to the stored string, so it holds only until that text is replaced or the
    // manager is destroyed.
    return found == m_Texts.end() ? nullptr : found->second.c_str();
  }
  std::int32_t getPhraseQueueCapacity() override { return m_iCapacity; }

  std::map<std::string, SoundEngine::SRadioTemplate> m_Templates;
  std::map<std::string, SoundEngine::SRadioSample> m_Samples;
  std::map<std::string, std::string> m_Texts;
  std::vector<std::pair<std::string, std::uint16_t>> m_SampleAsks;
  std::string m_sLastLocale;
  std::int32_t m_iCapacity = 4;
};
