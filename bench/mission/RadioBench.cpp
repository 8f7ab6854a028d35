// Composing a radio phrase of ten words, five of them chunks, in both forms (sample ids and text)
// on the loaded example mission with the repository's radio configuration, beside a reference in
// the same run: the same ten words looked up directly in the same tables.
#include "mission/PhraseChunkTable.h"
#include "tests/mission/MissionWorld.h"
#include "tests/mission/TableSoundManager.h"

#include <benchmark/benchmark.h>

using namespace SimulationSystem;

namespace
{
constexpr const char* WORDS = "$MYID tally $ALT $DIST bandits $DIRABS heading $ARG_road over out";
constexpr const char* SAID[] = {"cs_blue", "num_3", "tally", "alt_1000", "dist_2000", "bandits",
                                "east",    "heading", "road_right", "over", "out"};

struct SRadioWorld
{
  CMissionWorld world;
  CTableSoundManager sounds;
  std::unique_ptr<CPhraseChunkTable> composer;
  SRadioSpeakerInfo speaker;
  SRadioSpeakerInfo recipient;
  std::array<double, 4> vector{0, 1100, 2000, 0};
  SUVarValues variables;

  SRadioWorld()
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    CGameObjectFactory::setClassTable(&registerMissionClasses);
    if (loadServerMission(world) != 1)
      std::abort();
    sounds.addTemplate("report", WORDS, 3, {1, 2});
    std::uint16_t id = 1;
    for (const char* word : SAID)
    {
      sounds.addSample(std::string(word) + "101", id++);
      sounds.addText(word, std::string(word) + " ");
    }
    composer = std::make_unique<CPhraseChunkTable>(&sounds, world.getMission(), world.getChatObject());
    speaker.m_iID = 7;
    speaker.m_iCountry = 101;
    speaker.m_uCallsign = 1;
    speaker.m_uCallNumber = 2;
    recipient.m_iID = 8;
    variables.set("road", 1);
  }
  ~SRadioWorld()
  {
    composer.reset();
    closeServerMission(world);
    CGameObjectFactory::setClassTable(nullptr);
  }
};

SRadioWorld& radioWorld()
{
  static SRadioWorld world;
  return world;
}

void BM_ComposeBothForms(benchmark::State& state)
{
  SRadioWorld& w = radioWorld();
  std::uint8_t buffer[128];
  std::int32_t bytes = 0, priority = 0;
  std::string text;
  for (auto _ : state)
  {
    w.sounds.m_SampleAsks.clear();
    w.composer->generateText(buffer, sizeof(buffer), bytes, priority, "report", w.speaker, w.recipient, &w.vector,
                             &w.variables);
    w.composer->generateText(text, "report", w.speaker, w.recipient, &w.vector, &w.variables);
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  if (bytes != 2 * int(std::size(SAID)))
    state.SkipWithError(("composed " + std::to_string(bytes) + " bytes: " + text).c_str());
}
BENCHMARK(BM_ComposeBothForms)->Iterations(10000);

// Reference: the eleven spoken words looked up directly, sample and text, with the same tables.
void BM_DirectLookups(benchmark::State& state)
{
  SRadioWorld& w = radioWorld();
  std::vector<std::uint16_t> ids;
  std::string text;
  for (auto _ : state)
  {
    w.sounds.m_SampleAsks.clear();
    ids.clear();
    text.clear();
    for (const char* word : SAID)
    {
      const std::string key = std::string(word) + "101";
      if (const SoundEngine::SRadioSample* sample = w.sounds.findRadioSample(key.c_str(), 1))
        ids.push_back(sample->m_uId);
      if (const char* found = w.sounds.findRadioText(word, ""))
        text += found;
    }
    benchmark::DoNotOptimize(ids.data());
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_DirectLookups)->Iterations(10000);
} // namespace
