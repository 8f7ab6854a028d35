#pragma once
// Work run on a started world's own thread, where its lists are read. The work rides the inbox
// record that sets the interface sound's volume: the world applies it on its thread to the
// interface sound object its sound manager made, and here that object runs the work. The test's
// own sound manager, if it gives one, serves every other sound.
#include "interfaces/sound/SoundManager.h"
#include "platform/WinTime.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>

// The interface sound object whose volume change runs the queued work. Work is taken under the
// lock, so a caller that gives up can tell whether the world has started it: queued work is
// withdrawn, started work is waited for, and nothing of a caller's frame is touched after it left.
class CWorkRunnerSound : public SoundEngine::ISoundObject
{
public:
  void play(SoundEngine::SOUND_TYPES, bool) override {}
  void stop(SoundEngine::SOUND_TYPES, bool) override {}
  void setLVar(SoundEngine::SOUND_VALUES, float) override
  {
    std::function<void()> work;
    std::uint64_t serial = 0;
    {
      std::lock_guard lock(m_Lock);
      // A volume change of a post whose work was withdrawn or already run carries nothing.
      if (!m_Work)
        return;
      work = std::move(m_Work);
      m_Work = nullptr;
      serial = m_uQueued;
      m_uStarted = serial;
    }
    work();
    {
      std::lock_guard lock(m_Lock);
      m_uFinished = serial;
    }
    m_Changed.notify_all();
  }
  void setTransform(const double*) override {}

  // Queues work for the next volume change; its serial.
  std::uint64_t queue(std::function<void()> work)
  {
    std::lock_guard lock(m_Lock);
    m_Work = std::move(work);
    return ++m_uQueued;
  }
  // True once the work of serial ran. Work the world has not started within the bound is
  // withdrawn (false); work it has started is waited for to its end.
  bool wait(std::uint64_t serial, std::chrono::milliseconds bound)
  {
    std::unique_lock lock(m_Lock);
    if (m_Changed.wait_for(lock, bound, [&] { return m_uFinished >= serial; }))
      return true;
    if (m_uStarted < serial)
    {
      m_Work = nullptr;
      return false;
    }
    m_Changed.wait(lock, [&] { return m_uFinished >= serial; });
    return true;
  }
  // Withdraws the work of serial unless the world has started it.
  void withdraw(std::uint64_t serial)
  {
    std::lock_guard lock(m_Lock);
    if (m_uStarted < serial && m_uQueued == serial)
      m_Work = nullptr;
  }

private:
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  std::function<void()> m_Work;
  std::uint64_t m_uQueued = 0;
  std::uint64_t m_uStarted = 0;
  std::uint64_t m_uFinished = 0;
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
// false when the world never started it (the work is then withdrawn and never runs). Work the
// world has started is always waited for: it may hold references into the caller's frame.
// The bound is generous: a loaded or instrumented world may take long over a frame before it reads
// its inbox.
template <class TWorld>
bool runOnWorldThread(TWorld& world, CWorkRunnerSound& runner, std::function<void()> work,
                      std::chrono::milliseconds startBound = std::chrono::minutes(2))
{
  // Inbox record 1: the sound number, then the volume; a positive number with a volume sets it.
  constexpr std::int32_t INTERFACE_SOUND_VOLUME = 1;
  struct
  {
    std::int32_t m_iSound = 1;
    float m_fVolume = 1.0f;
  } record;
  const std::uint64_t serial = runner.queue(std::move(work));
  if (!world.postMessage(INTERFACE_SOUND_VOLUME, sizeof(record), &record))
  {
    runner.withdraw(serial);
    return false;
  }
  return runner.wait(serial, startBound);
}
