#pragma once
// Work run on a started world's own thread, where its lists are read. The work rides the inbox
// record that sets the interface sound's volume: the world applies it on its thread to the
// interface sound object its sound manager made, and here that object runs the work. The test's
// own sound manager, if it gives one, serves every other sound.
#include "interfaces/sound/SoundManager.h"
#include "platform/WinTime.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>

// The interface sound object whose volume change runs the queued work.
class CWorkRunnerSound : public SoundEngine::ISoundObject
{
public:
  void play(SoundEngine::SOUND_TYPES, bool) override {}
  void stop(SoundEngine::SOUND_TYPES, bool) override {}
  void setLVar(SoundEngine::SOUND_VALUES, float) override
  {
    if (m_Work)
      m_Work();
    m_Work = nullptr;
    m_bDone = true;
  }
  void setTransform(const double*) override {}

  std::function<void()> m_Work;
  std::atomic<bool> m_bDone{false};
};

// Gives the world the runner as its interface sound and passes everything else on to the test's
// manager (or answers as the silent manager does when there is none).
class CWorkRunnerSounds : public SoundEngine::ISoundManager
{
public:
  bool setup(const char* path, int device, bool silent) override { return inner().setup(path, device, silent); }
  void close() override { inner().close(); }
  void resetCloseObjects() override { inner().resetCloseObjects(); }
  void setCloseObject(SoundEngine::ISoundObject* object) override { inner().setCloseObject(object); }
  void setListener(const double* matrix) override { inner().setListener(matrix); }
  void setBankValues(const char* bank, float volume, float lowPass) override
  {
    inner().setBankValues(bank, volume, lowPass);
  }
  SoundEngine::ISoundObject* getSoundObject(const char* scriptName) override
  {
    if (std::strcmp(scriptName, INTERFACE_SOUND) == 0)
      return &m_Runner;
    return inner().getSoundObject(scriptName);
  }
  void releaseSoundObject(SoundEngine::ISoundObject* object) override
  {
    if (object != &m_Runner)
      inner().releaseSoundObject(object);
  }
  SoundEngine::SOUND_TYPES getSoundType(int variable) override { return inner().getSoundType(variable); }
  const SoundEngine::SRadioTemplate* findRadioTextTemplate(const char* name, const char* locale) override
  {
    return inner().findRadioTextTemplate(name, locale);
  }
  const SoundEngine::SRadioTemplate* findRadioTemplate(const char* name, std::int32_t country) override
  {
    return inner().findRadioTemplate(name, country);
  }
  const SoundEngine::SRadioSample* findRadioSample(const char* key, std::uint16_t actor) override
  {
    return inner().findRadioSample(key, actor);
  }
  const char* findRadioText(const char* key, const char* locale) override
  {
    return inner().findRadioText(key, locale);
  }
  std::int32_t getPhraseQueueCapacity() override { return inner().getPhraseQueueCapacity(); }

  SoundEngine::ISoundManager* m_pInner = nullptr;
  CWorkRunnerSound m_Runner;

private:
  static constexpr const char* INTERFACE_SOUND = "LuaScripts\\Sound\\Interface.cfg";
  SoundEngine::ISoundManager& inner() { return m_pInner ? *m_pInner : m_Silent; }
  SoundEngine::CFakeSoundManager m_Silent;
};

// Posts work to the world's inbox as an interface sound volume and waits until the world ran it;
// false when the world never did.
template <class TWorld>
bool runOnWorldThread(TWorld& world, CWorkRunnerSound& runner, std::function<void()> work)
{
  // Inbox record 1: the sound number, then the volume; a positive number with a volume sets it.
  constexpr std::int32_t INTERFACE_SOUND_VOLUME = 1;
  struct
  {
    std::int32_t m_iSound = 1;
    float m_fVolume = 1.0f;
  } record;
  runner.m_Work = std::move(work);
  runner.m_bDone = false;
  if (!world.postMessage(INTERFACE_SOUND_VOLUME, sizeof(record), &record))
    return false;
  for (int i = 0; i < 10000 && !runner.m_bDone.load(); ++i)
    Sleep(1);
  return runner.m_bDone.load();
}

